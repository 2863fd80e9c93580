// Name to IPv4 address: a dotted address as it stands, then the scanner
// service's list of discovered network scanners, then an A-record query to
// the system resolver.  The resolver library is loaded at run time, so that
// the driver links nothing beyond the C run time and only name queries fail
// where it is missing.
#ifndef OS_COSDNSRESOLVER_H
#define OS_COSDNSRESOLVER_H

#include <cstddef>

#include "os/os_types.h"

class COsDnsResolver {
 public:
  COsDnsResolver();
  ~COsDnsResolver();
  COsDnsResolver(const COsDnsResolver&) = delete;
  COsDnsResolver& operator=(const COsDnsResolver&) = delete;

  // 0 when the output holds an IPv4 address in dotted text, else 1.
  EOSSTS QueryA(const char* a_szName, char* a_szOut, size_t a_size);
  // The same with a resolver of its own.
  static EOSSTS DnsLookup(const char* a_szName, char* a_szAddress, size_t a_size);
  // Nothing is kept between resolvers.
  static void COsDnsResolverCleanupStatic();

  // The first A record of a DNS answer in dotted text: true when one was
  // found.
  // a_piCount, when given, receives the number of answer records.
  bool AnswerA(const unsigned char* a_pu8Answer, int a_iLength, char* a_szOut, size_t a_size,
               int* a_piCount = nullptr);
  // The address of the network scanner with that mDNS name (or that name
  // with ".local") in the service's "net.list"; empty output when none.
  static void FromServiceList(const char* a_szName, char* a_szOut, size_t a_size);
  // The same on a list text already read.
  static void FromServiceListText(const char* a_szList, const char* a_szName, char* a_szOut, size_t a_size);
  bool HasLibrary() const { return m_pfnresquery != nullptr; }

 private:
  typedef int (*ResQuery)(const char*, int, int, unsigned char*, int);
  typedef unsigned int (*NsGet16)(const unsigned char*);
  typedef unsigned long (*NsGet32)(const unsigned char*);
  typedef int (*NsInitParse)(const unsigned char*, int, void*);
  typedef int (*NsNameUncompress)(const unsigned char*, const unsigned char*, const unsigned char*, char*, size_t);
  typedef int (*NsParseRr)(void*, int, int, void*);

  void* m_pvLibrary = nullptr;
  ResQuery m_pfnresquery = nullptr;
  NsGet16 m_pfnnsget16 = nullptr;
  NsGet32 m_pfnnsget32 = nullptr;
  NsInitParse m_pfnnsinitparse = nullptr;
  NsNameUncompress m_pfnnsnameuncompress = nullptr;
  NsParseRr m_pfnnsparserr = nullptr;
};

#endif
