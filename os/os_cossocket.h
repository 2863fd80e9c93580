// One endpoint of a point-to-point byte channel: a TCP stream, a pair of
// shared-memory rings, or POSIX message queues.  One process creates the
// server side and hands the address texts (GetAddress) to its peer, which
// connects with them.  The same object also makes one-shot HTTP requests
// and, as a class operation, ICMP echo requests.
#ifndef OS_COSSOCKET_H
#define OS_COSSOCKET_H

#include "os/os_types.h"

enum EOSSOCKETTYPE : int {
  OS_SOCKETTYPE_NONE = 0,
  OS_SOCKETTYPE_TCP = 1,
  OS_SOCKETTYPE_UNSUPPORTED = 2,
  OS_SOCKETTYPE_SHAREDMEMORY_READONLY = 3,
  OS_SOCKETTYPE_SHAREDMEMORY_WRITEONLY = 4,
  OS_SOCKETTYPE_SHAREDMEMORY = 5,
  OS_SOCKETTYPE_MESSAGEQUEUE_READONLY = 6,
  OS_SOCKETTYPE_MESSAGEQUEUE_WRITEONLY = 7,
  OS_SOCKETTYPE_MESSAGEQUEUE = 8,
};

// The TLS choice of a connection, as device records carry it (0 undefined,
// 1 off, 2 on, 3 try).  Accepted by Connect for its callers; connections
// never use TLS.
enum EOSSOCKETTLS : int {
  OS_SOCKETTLS_NONE = 0,
  OS_SOCKETTLS_UNDEFINED = 0,
  OS_SOCKETTLS_OFF = 1,
  OS_SOCKETTLS_ON = 2,
  OS_SOCKETTLS_TRY = 3,
};

class COsThread;
class COsSync;
class COsSocketImpl;

class COsSocket {
 public:
  COsSocket();
  ~COsSocket();
  COsSocket(const COsSocket&) = delete;
  COsSocket& operator=(const COsSocket&) = delete;

  // The channel.  The port is a decimal text for TCP ("0" lets the system
  // choose) and an object name or path text for the local transports.
  EOSSTS Create(const char* a_szAddress, const char* a_szPort, EOSSOCKETTYPE a_eType, const char* a_szName);
  EOSSTS Listen(int a_iBacklog);
  EOSSTS Accept(unsigned long a_u32TimeoutMs, COsThread* a_posthread, COsSync* a_possync);
  EOSSTS Connect(const char* a_szAddress, const char* a_szPort, const char* a_szName, unsigned long long a_u64Pid,
                 bool a_blFlag, int a_iNumber, bool a_blLogError, bool a_blFurther, EOSSOCKETTLS a_eTls);
  EOSSTS Read(void* a_pvBuffer, unsigned long a_u32Size, unsigned long* a_pu32Count, unsigned long a_u32TimeoutMs,
              unsigned long a_u32Number, COsThread* a_posthread, COsSync* a_possync, bool a_blQuiet);
  EOSSTS ReadString(char* a_szBuffer, unsigned long a_u32Size, unsigned long* a_pu32Count,
                    unsigned long a_u32TimeoutMs, unsigned long a_u32Number);
  EOSSTS Write(const void* a_pvBuffer, unsigned long a_u32Size, unsigned long* a_pu32Count,
               unsigned long a_u32TimeoutMs, unsigned long a_u32Number, bool a_blLog);
  EOSSTS WriteString(const char* a_szText, unsigned long* a_pu32Count, bool a_blLog);
  void Close(bool a_blGraceful);
  void CancelSelect();
  EOSSTS GetAddress(char* a_szAddress, unsigned long a_u32AddressSize, char* a_szPort, unsigned long a_u32PortSize);
  EOSSTS SetBufferSizes(int a_iSend, int a_iReceive);
  EOSSTS GetBufferSizes(int* a_piSend, int* a_piReceive);
  EOSSTS MonitorChildProcess(unsigned long long a_u64Pid);
  void SetRetry(int a_iRetry);
  int GetRetry();
  void SetSleepTime(int a_iMilliseconds);
  int GetSleepTime();
  bool IsSecure();
  void HttpCancel(bool a_blFlag);
  static EOSSTS FirewallAddApplication(const char* a_sz1, const char* a_sz2, const char* a_sz3, const char* a_sz4,
                                       const char* a_sz5, bool a_blFlag);
  static EOSSOCKETTYPE GetPreferredSocketType();

  // One-shot network operations.  The reply buffer handed out belongs to
  // the caller, who frees it with COsMem::Free.
  EOSSTS HttpRequest(const char* a_szUrl, const char* a_szMethod, const void* a_pvBody, unsigned long a_u64BodyLength,
                     char** a_pszReply, unsigned long long* a_pu64ReplyLength, unsigned long a_u32TimeoutMs,
                     void* a_pvCallback, void* a_pvCallbackArg, long* a_plStatus);
  static EOSSTS Ping(const char* a_szHost, int a_iAttempts, int a_iTimeoutMs);

 private:
  COsSocketImpl* m_possocketimpl;
};

// Process-wide hooks of the platform start and stop.
void OsSocketOsServicesStart();
void OsSocketCleanupStatic();
bool OsSocketInitializeStatic();

#endif
