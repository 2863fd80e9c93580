// Name to IPv4 address through the system resolver library, loaded at run
// time so that the driver links nothing beyond the C run time.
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

  // A dotted IPv4 address is copied unchanged; anything else is looked up as
  // an A record.  0 when the output holds an address, else 1 and an empty
  // output.
  EOSSTS QueryA(const char* a_szName, char* a_szOut, size_t a_size);
  // The same with a resolver of its own.
  static EOSSTS DnsLookup(const char* a_szName, char* a_szAddress, size_t a_size);

 private:
  typedef int (*ResQuery)(const char*, int, int, unsigned char*, int);
  typedef int (*NsInitParse)(const unsigned char*, int, void*);
  typedef int (*NsParseRr)(void*, int, int, void*);
  bool LookUpA(const char* a_szName, char* a_szOut, size_t a_size);

  void* m_pvLibrary = nullptr;
  ResQuery m_pfnresquery = nullptr;
  NsInitParse m_pfnnsinitparse = nullptr;
  NsParseRr m_pfnnsparserr = nullptr;
};

#endif
