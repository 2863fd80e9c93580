// A file that one writer replaces whole while readers read it under the
// byte-0 lock: the new text goes to a file of its own, renamed over the
// name while the writer holds byte 0 of the file it replaces.
#include "os/os_cosfile.h"

#include "os/os_coscfgfiles.h"
#include "os/os_cosfile_hostfile.h"
#include "os/os_cosfile_impl.h"

EOSSTS OsFileReplaceLocked(const char* a_szFilename, const char* a_pData, unsigned long a_u64Length,
                           int a_iLockTimeoutMs) {
  if (!a_szFilename || !a_pData) {
    FILELOG(OS_LOG_ERROR, "null argument...");
    return OS_STS_FAIL;
  }
  if (!OsFileMayReplace(a_szFilename)) return OS_STS_FAIL;
  osfile::TemporaryFile current;
  if (!current.p) return OS_STS_FAIL;
  // The first write finds nothing to hold.  A reader that holds the lock
  // of the current file reads it to its end before the name moves on; one
  // that opened it and waits for the lock reads it whole after the rename,
  // as nobody writes into it any more.
  if (a_iLockTimeoutMs >= 0 && current.p->OpenRegular(a_szFilename, OS_FILEACCESS_READWRITE) == OS_STS_SUCCESS) {
    EOSSTS sts = current.p->Lock(0, 1, a_iLockTimeoutMs, nullptr, true);
    if (sts != OS_STS_SUCCESS) {
      FILELOG(OS_LOG_ERROR, "Lock failed...<%s> %d", a_szFilename, (int)sts);
      return sts;
    }
  }
  const oscfgfiles::WriteResult written = oscfgfiles::WriteWholeFile(a_szFilename, a_pData, a_u64Length, 0644);
  if (current.p->IsOpen()) {
    current.p->Unlock(0, 1);
    current.p->Close();
  }
  if (written == oscfgfiles::kWritten) return OS_STS_SUCCESS;
  FILELOG(OS_LOG_ERROR, "Write failed...%d <%s>", (int)written, a_szFilename);
  return OS_STS_FAIL;
}
