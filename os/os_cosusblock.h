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

// A data pipe's row of the table the lock reply's ports are connected by.
struct OsUsbDataPipe;

class OsUsbLockExchange {
 public:
  OsUsbLockExchange(COsUsbImpl* a_pimpl, bool a_blReconnect, unsigned short* a_pu16Vid, unsigned short* a_pu16Pid);
  // 0 locked; on failure the reference is dropped and everything released.
  EOSSTS Run();

 private:
  enum class Next { kDone, kAgain, kFail };
  // A lock pipe to connect: its port, names (the log's label, the socket's
  // name, the echo test's pipe name) and configuration tags.
  struct LockPipeTarget {
    unsigned pipe;
    unsigned port;
    unsigned slot;
    const char* szLabel;
    const char* szSocket;
    const char* szEcho;
    unsigned tagTimeout;
    unsigned tagConnect;
    unsigned tagEcho;
    int iTries;
  };
  Next Pass(EOSSTS* a_psts);
  EOSSTS LockPipes();
  EOSSTS LockPipe(const LockPipeTarget& a_target);
  EOSSTS ConnectPipe(unsigned a_pipe, unsigned a_port, unsigned a_slot, const char* a_szName, unsigned a_tagConnect,
                     int a_iTries, bool* a_pblNoSocket);
  EOSSTS Echo(unsigned a_pipe, unsigned a_tagEcho, const char* a_szPipeName);
  Next OnReply(const char* a_szReply, EOSSTS* a_psts);
  EOSSTS OnSuccess(const char* a_szReply);
  EOSSTS ConnectDataPipes();
  EOSSTS ConnectDataPipe(const OsUsbDataPipe& a_pipe);
  unsigned DataPort(const OsUsbDataPipe& a_pipe);
  void LogPort(const char* a_szLabel, unsigned a_slot, unsigned a_port);
  // Drops the reference this acquisition counted; the count left.
  int Drop();
  // Releases everything a failed acquisition holds; the status given.
  EOSSTS Release(EOSSTS a_sts);
  // Drop, the failure's "...(ref=%d)...%d" line, Release.
  EOSSTS Fail(EOSSTS a_sts, const char* a_szWhat);
  const char* LockPath() const;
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
