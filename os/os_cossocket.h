// Local and network transports.  The TCP kind is what the platform core
// uses (the log collector's loopback channel).
#ifndef OS_COSSOCKET_H
#define OS_COSSOCKET_H

#include "os/os_types.h"

enum EOSSOCKETTYPE : int {
  OS_SOCKETTYPE_NONE = 0,
  OS_SOCKETTYPE_TCP = 1,
};

class COsThread;
class COsSync;
class COsSocketImpl;

class COsSocket {
 public:
  COsSocket();
  ~COsSocket();

  EOSSTS Create(const char* a_szAddress, unsigned short a_u16Port, EOSSOCKETTYPE a_eType, const char* a_szName);
  EOSSTS Listen(int a_iBacklog);
  EOSSTS Accept(unsigned long a_u32TimeoutMs, COsThread* a_posthread, COsSync* a_possync);
  EOSSTS Connect(const char* a_szAddress, unsigned short a_u16Port, const char* a_szName, unsigned long a_u32Size,
                 bool a_blFlag, int a_iNumber, bool a_blLogError, bool a_blFurther, int a_iTls);
  EOSSTS Read(void* a_pvBuffer, unsigned long a_u32Size, unsigned long* a_pu32Count, unsigned long a_u32TimeoutMs,
              unsigned long a_u32Second, COsThread* a_posthread, COsSync* a_possync, bool a_blQuiet);
  EOSSTS Write(const void* a_pvBuffer, unsigned long a_u32Size, unsigned long* a_pu32Count,
               unsigned long a_u32TimeoutMs, unsigned long a_u32Second, bool a_blLog);
  EOSSTS WriteString(const char* a_szText, unsigned long* a_pu32Count, bool a_blLog);
  void CancelSelect();
  void Close(bool a_blGraceful);
  // The port the socket is bound to (0 when none): lets a server bind port 0.
  unsigned short GetPort();

 private:
  COsSocketImpl* m_possocketimpl;
};

void OsSocketOsServicesStart();
void OsSocketCleanupStatic();

#endif
