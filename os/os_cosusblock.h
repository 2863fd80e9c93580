// One lock exchange with a scanner: the ping lock, the lock pipes and their
// echo test, the resourcelock request and its answer, and the data pipes
// that the answer names.
#ifndef OS_COSUSBLOCK_H
#define OS_COSUSBLOCK_H

#include <cstddef>

#include "os/os_types.h"

class COsUsbImpl;
struct OsUsbFind;
struct OsUsbState;

// "usb" + "%04x%04x%s.lock"; false when the name would not be one safe file
// name.
bool OsUsbLockFileName(const OsUsbFind* a_pfind, char* a_szName, size_t a_size);

enum EOSUSBIOCTL : unsigned int;
// A transfer on a lock pipe (the ioctl is the lock pipe's), over the
// sockets for a network device and over USB otherwise.
EOSSTS OsUsbLockIo(COsUsbImpl* a_pimpl, bool a_blNetwork, EOSUSBIOCTL a_ioctl, unsigned char* a_pbData,
                   size_t a_sizeData, size_t* a_psizeTransferred, bool a_blAssumeConnected);

// The host-wide ping lock that serialises the lock exchanges of every
// process and facade with network scanners: 0 held (or no ping file), 4
// busy.
EOSSTS OsUsbPingLock(OsUsbState* a_pst);
void OsUsbPingUnlock(OsUsbState* a_pst);

class OsUsbLockExchange {
 public:
  OsUsbLockExchange(COsUsbImpl* a_pimpl, bool a_blReconnect, unsigned short* a_pu16Vid, unsigned short* a_pu16Pid);
  // 0 locked; on failure the reference is dropped and everything released.
  EOSSTS Run();

 private:
  enum class Next { kDone, kAgain, kFail };
  Next Pass(EOSSTS* a_psts);
  EOSSTS LockPipes();
  EOSSTS ConnectPipe(unsigned a_pipe, unsigned a_port, unsigned a_slot, const char* a_szName, unsigned a_tagConnect,
                     unsigned a_tagEcho, int a_iTries);
  EOSSTS Echo(unsigned a_pipe, unsigned a_tagEcho, const char* a_szPipeName);
  Next OnReply(const char* a_szReply, EOSSTS* a_psts);
  EOSSTS OnSuccess(const char* a_szReply);
  EOSSTS ConnectDataPipes();
  EOSSTS Fail(EOSSTS a_sts, const char* a_szWhat);
  void Retry();

  COsUsbImpl* m_pimpl;
  OsUsbState* m_pst;
  bool m_blReconnect;
  bool m_blConnected;
  unsigned short* m_pu16Vid;
  unsigned short* m_pu16Pid;
  int m_iBusy;
  int m_iOffline;
  int m_iWaking;
  char m_szToken[32];
};

#endif
