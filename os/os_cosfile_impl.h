// The file object's body and the helpers its sources share.  Internal to
// the os_cosfile sources.
#ifndef OS_COSFILE_IMPL_H
#define OS_COSFILE_IMPL_H

#include <cstdio>
#include <ctime>
#include <mutex>

#include "os/os_cosfile.h"
#include "os/os_coslog.h"

// Every line of the file layer carries the same source name, whichever of
// its sources writes it.
#define FILELOG(flag, ...) OSLOG_AS("os_cosfile.cpp", flag, __VA_ARGS__)
#define FILELOGDBG(flag, ...) OSLOGDBG_AS("os_cosfile.cpp", flag, __VA_ARGS__)

// The test a file object's operation starts with: without a body it logs
// and returns what follows (nothing for a void operation).
#define FILE_BODY_OR(...)                                 \
  do {                                                    \
    if (!m_posfileimpl) {                                 \
      FILELOG(OS_LOG_ERROR, "m_posfileimpl is null..."); \
      return __VA_ARGS__;                                 \
    }                                                     \
  } while (0)

enum : unsigned int {
  OS_FILE_LOCK_SLOTS = 64,
  OS_FILE_PRINTF_SIZE = 65536,
};

struct OsFileLockSlot {
  unsigned long long u64Offset;
  unsigned long long u64Length;  // 0: free
};

// The state of one file object, zero-filled when the body is built.
struct OsFileMonitor;
struct OsFileEditLine;

struct OsFileState {
  char szName[OS_PATH_SIZE];
  OsFileLockSlot aslot[OS_FILE_LOCK_SLOTS];
  unsigned int u32PrintfSize;
  char* pszPrintf;
  COsFile* posfileOwner;
  FILE* pfile;
  EOSFILEOPEN eosfileopen;
  std::mutex slotLock;
  void* pvLibrary;
  OsFileMonitor* pmonitor;      // made by the first MonitorStart
  OsFileEditLine* peditline;    // made by EditLineInit
  COsThread* posthreadSound;    // the sound player's child, made on first use
};

class COsFileImpl {
 public:
  explicit COsFileImpl(COsFile* a_posfileOwner);
  ~COsFileImpl();
  bool IsValid() const { return m_pstate != nullptr; }
  OsFileState* m_pstate;
};

namespace osfile {

bool HasWildcards(const char* a_szName);
// The status for an errno of a failed open or creation.
EOSSTS StatusFromErrno(int a_iErrno);
// A configuration value of the identity section, or null without a store.
const char* CfgIdentity(unsigned int a_u32Tag);
// Releases what the monitor, the sound player and the line editor keep in
// the body; the object's destructor runs it after stopping them.
void MonitorFree(OsFileState* a_pstate);
void SoundFree(OsFileState* a_pstate);
// Tries the names on one line of lsof's output; true when it filled the
// entry at a_iCount of the list.
bool FilesInUseMatchLine(const char* a_szLine, const char** a_aszNames, OsFileAndProcess* a_plist, int a_iCount,
                         bool a_blOnePerProcess);

}  // namespace osfile

#endif
