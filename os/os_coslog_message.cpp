// Writing one line of the debug log: gates, the thread's slot, the filter,
// opening the file (with its fall-backs), the prefix and the line itself.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslogimpl.h"
#include "os/os_costhread.h"
#include "os/os_cosstring.h"

namespace {

// The finished line, shared by the whole process and used only under the
// line lock; two bytes beyond the text's room for the CR LF.
char s_szLine[OS_LOG_LINE_SIZE + 2];

char KindLetter(unsigned int a_eFlag) {
  switch (a_eFlag) {
    case OS_LOG_ERROR:
      return 'E';
    case OS_LOG_PROGRAM:
      return 'A';
    case OS_LOG_TASK:
      return 'P';
    default:
      return '.';
  }
}

bool IsMemoryKind(unsigned int a_eFlag) {
  return a_eFlag == OS_LOG_MEM || a_eFlag == OS_LOG_MEM_SHARED || a_eFlag == (OS_LOG_MEM | OS_LOG_MEM_NOTOWNER) ||
         a_eFlag == (0x200 | OS_LOG_MEM_NOTOWNER);
}

// The caller's source file as the line shows it: no folder, no extension,
// lower case.
void SetSourceName(OsLogSlot* a_pslot, const char* a_szFile) {
  a_pslot->szSource[0] = 0;
  if (!a_szFile) return;
  const char* slash = strrchr(a_szFile, '/');
  COsString::SStrCpy(a_pslot->szSource, sizeof a_pslot->szSource, slash ? slash + 1 : a_szFile);
  if (char* dot = strrchr(a_pslot->szSource, '.')) *dot = 0;
  for (char* p = a_pslot->szSource; *p; ++p) *p = (char)tolower((unsigned char)*p);
}

}  // namespace

int COsLogImpl::DataSourceState() { return __atomic_load_n(m_piDsState.load(), __ATOMIC_RELAXED) & 0xff; }

void COsLogImpl::MessageV(const char* a_szFile, int a_iLine, unsigned int a_eFlag, const char* a_szFormat,
                          va_list a_args) {
  int savedErrno = errno;
  OsTimeRecord now;
  COsTime::GetLocalTime(&now, 0, nullptr);

  OsLogSlot* slot = nullptr;
  bool entered = false;
  do {
    if (!PassesGates(a_eFlag)) break;
    slot = FindSlot();
    // A thread already inside Message (a service the log called logs):
    // the inner line is dropped.
    if (!slot || slot->blBusy.load(std::memory_order_relaxed)) break;
    slot->blBusy.store(true, std::memory_order_relaxed);
    entered = true;
    slot->iErrno = savedErrno;
    slot->cKind = KindLetter(a_eFlag);
    SetSourceName(slot, a_szFile);
    slot->iLine = a_iLine;
    if (a_eFlag != OS_LOG_ERROR && !PassesFilter(slot->szSource)) break;
    if (m_iLevel.load(std::memory_order_relaxed) & OS_LOG_LEVEL_FLUSHEVERY) {
      m_iLevel.fetch_and(~OS_LOG_LEVEL_FLUSHEVERY);
      m_iFlushing = 1;
    }
    slot->time = now;
    slot->i64ExtraTime = 0;
    CopyPath(slot->szPath, sizeof slot->szPath);
    if (!VerifyDirectory(slot)) break;
    ApplyDebugDirectory(slot);
    if (!OpenLogFile(slot)) break;
    if (m_iBannerPending.exchange(0)) WriteBanner(slot);
    StampLine(slot);
    FormatPrefix(slot, slot->szPrefix, sizeof slot->szPrefix, false);
    WriteLine(slot, a_eFlag, a_szFormat, a_args);
    close(slot->iFd);
    slot->iFd = -1;
  } while (false);
  if (entered) slot->blBusy.store(false, std::memory_order_release);
  FinishMessage(a_szFile, a_iLine, a_eFlag, a_szFormat);
  errno = savedErrno;
}

bool COsLogImpl::PassesGates(unsigned int a_eFlag) {
  if (m_iHopeless.load(std::memory_order_relaxed)) return false;
  if (a_eFlag == OS_LOG_LOOKUP) return m_iFind.load(std::memory_order_relaxed) != 0;
  if (m_blErrorsOnly.load(std::memory_order_relaxed)) {
    if (a_eFlag == OS_LOG_PROGRAM) return true;
    if (a_eFlag != OS_LOG_ERROR && a_eFlag != OS_LOG_TASK) return false;
  }
  if (a_eFlag == OS_LOG_ERROR || a_eFlag == OS_LOG_PROGRAM) return true;
  int level = m_iLevel.load(std::memory_order_relaxed);
  if (level & OS_LOG_LEVEL_WIREONLY) return a_eFlag == OS_LOG_DEVICE;
  if (level & OS_LOG_LEVEL_MEMONLY) return IsMemoryKind(a_eFlag);
  return true;
}

OsLogSlot* COsLogImpl::FindSlot() {
  unsigned long long self = COsThread::GetThreadId();
  for (auto& slot : m_aslot)
    if (slot.u64Owner.load(std::memory_order_relaxed) == self) return &slot;
  std::lock_guard<std::mutex> guard(m_mutexSlot);
  for (auto& slot : m_aslot) {
    unsigned long long owner = slot.u64Owner.load(std::memory_order_relaxed);
    if (owner != 0 && COsThread::IsThreadRunning(owner)) continue;
    // A slot left by an ended thread starts clean for its new owner; the
    // acquiring read pairs with the old owner's last release.
    slot.blBusy.load(std::memory_order_acquire);
    slot.blBusy.store(false, std::memory_order_relaxed);
    slot.iFd = -1;
    slot.u64Owner.store(self, std::memory_order_relaxed);
    return &slot;
  }
  return nullptr;
}

bool COsLogImpl::PassesFilter(const char* a_szSource) {
  if (m_iFilterWords.load(std::memory_order_relaxed) == 0) return true;
  std::lock_guard<std::mutex> config(m_mutexConfig);
  bool anyWanted = false, wanted = false;
  for (char** word = m_apszFilter; *word; ++word) {
    if ((*word)[0] == '~') {
      if (strstr(a_szSource, *word + 1)) return false;
    } else {
      anyWanted = true;
      if (strstr(a_szSource, *word)) wanted = true;
    }
  }
  return !anyWanted || wanted;
}

// Lines are dropped until the log's folder exists; the configuration layer
// creates it, not the log.
bool COsLogImpl::VerifyDirectory(OsLogSlot* a_pslot) {
  if (m_blDirectoryVerified.load(std::memory_order_relaxed)) return true;
  if (m_iHopeless) return false;
  m_iHopeless = 1;
  memcpy(a_pslot->szBuild, a_pslot->szPath, sizeof a_pslot->szBuild);
  char* slash = strrchr(a_pslot->szBuild, '/');
  if (slash == a_pslot->szBuild)
    slash[1] = 0;
  else if (slash)
    *slash = 0;
  else
    COsString::SStrCpy(a_pslot->szBuild, sizeof a_pslot->szBuild, ".");
  bool exists = COsFile::Exists(a_pslot->szBuild);
  m_iHopeless = 0;
  if (exists) m_blDirectoryVerified = true;
  return exists;
}

// With VSQ_DEBUGDIR set, the first line after construction and after each
// Setup starts a time-stamped file of its own in that folder.
void COsLogImpl::ApplyDebugDirectory(OsLogSlot* a_pslot) {
  if (!m_blFirstLine.load(std::memory_order_relaxed) || m_iHopeless) return;
  if (!m_blFirstLine.exchange(false)) return;
  m_iHopeless = 1;  // nothing this step calls may log
  char folder[512];
  if (COsCfg::GetEnv("VSQ_DEBUGDIR", nullptr, sizeof folder, folder) == OS_STS_SUCCESS && folder[0]) {
    COsFile::Create(folder);
    OsTimeRecord now;
    COsTime::GetLocalTime(&now, 0, nullptr);
    char stamp[32] = "";
    COsTime::GetStringTime(&now, stamp, sizeof stamp);
    COsString::SStrCat(stamp, sizeof stamp, ".log");
    // Room for the folder, a separator and the stamp, so that the path is
    // never a cut one.
    if (strlen(folder) + 1 + strlen(stamp) < sizeof a_pslot->szBuild) {
      COsFile::PathSet(a_pslot->szBuild, sizeof a_pslot->szBuild, folder);
      COsFile::PathAppend(a_pslot->szBuild, sizeof a_pslot->szBuild, stamp);
      SetPath(a_pslot->szBuild, false);
      memcpy(a_pslot->szPath, a_pslot->szBuild, sizeof a_pslot->szPath);
    }
  }
  m_iHopeless = 0;
}

// Appending, creating with the log's file mode under the process umask.
// Only a regular file is written: a FIFO or a device named as the log file
// would hold every line's writer until a reader came.  Our private
// fall-back file is reopened without following links and only while it
// still belongs to us.
int COsLogImpl::OpenForAppend(const char* a_szPath, bool a_blReadToo) {
  bool fallback = m_blPrivateFallback.load();
  int flags = (a_blReadToo ? O_RDWR : O_WRONLY) | O_APPEND | O_CREAT;
  if (fallback) flags |= O_NOFOLLOW;
  int fd = OsFileOpenRegular(a_szPath, flags, fallback ? 0600 : oslogplatform::FileMode());
  if (fd < 0 || !fallback) return fd;
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_uid != geteuid()) {
    close(fd);
    return -1;
  }
  return fd;
}

bool COsLogImpl::OpenLogFile(OsLogSlot* a_pslot) {
  int fd = OpenForAppend(a_pslot->szPath, false);
  if (fd < 0) {
    CreateDirectoryChain(a_pslot);
    fd = OpenForAppend(a_pslot->szPath, true);
  }
  if (fd < 0) fd = OpenPrivateFallback(a_pslot);
  if (fd < 0) {
    // Logging stays off until a Setup names a log file again.
    m_iHopeless = 1;
    return false;
  }
  a_pslot->iFd = fd;
  return true;
}

// The last resort when the log file cannot be opened: a file of our own,
// created 0600 under a name nobody can guess in advance, in the user's
// temporary folder.  All later lines go there until the next Setup.
int COsLogImpl::OpenPrivateFallback(OsLogSlot* a_pslot) {
  const char* folder = getenv("TMPDIR");
  if (!folder || !folder[0]) folder = "/tmp";
  if (snprintf(a_pslot->szBuild, sizeof a_pslot->szBuild, "%s/vsq_XXXXXX.log", folder) >=
      (int)sizeof a_pslot->szBuild)
    return -1;
  int fd = mkostemps(a_pslot->szBuild, 4, O_APPEND | O_CLOEXEC);
  if (fd < 0) return -1;
  SetPath(a_pslot->szBuild, true);
  memcpy(a_pslot->szPath, a_pslot->szBuild, sizeof a_pslot->szPath);
  return fd;
}

// Creates every leading folder of the path in turn (the file name is not a
// folder); a prefix that ends in ':' is skipped, existing folders stay.
void COsLogImpl::CreateDirectoryChain(OsLogSlot* a_pslot) {
  unsigned int mode = oslogplatform::FolderMode();
  memcpy(a_pslot->szBuild, a_pslot->szPath, sizeof a_pslot->szBuild);
  for (char* p = a_pslot->szBuild + 1; *p; ++p) {
    if (*p != '/') continue;
    *p = 0;
    if (p[-1] != ':') mkdir(a_pslot->szBuild, mode);
    *p = '/';
  }
}

void COsLogImpl::StampLine(OsLogSlot* a_pslot) {
  a_pslot->u32Number = m_u32Counter.fetch_add(1) + 1;
  if (m_iLevel.load(std::memory_order_relaxed) & OS_LOG_LEVEL_COMPARABLE) {
    // Output that compares equal from run to run.
    m_u32Counter = 0;
    a_pslot->u32Number = 0;
    a_pslot->time.u16Hour = a_pslot->time.u16Minute = a_pslot->time.u16Second = 0;
    a_pslot->time.u16Milliseconds = 0;
    a_pslot->iErrno = 0;
  }
}

int COsLogImpl::FormatPrefix(OsLogSlot* a_pslot, char* a_szOut, unsigned long a_u32Size, bool a_blExtraTime) {
  const OsTimeRecord& t = a_pslot->time;
  long counter = (long)a_pslot->u32Number;
  if (a_blExtraTime)
    return LogSStrPrintf(a_szOut, a_u32Size, "%05ld %02d%02d%02d%03d%03lld %-32.32s %5d %5d T%04llu S%d V%c ",
                         counter, t.u16Hour, t.u16Minute, t.u16Second, t.u16Milliseconds, a_pslot->i64ExtraTime,
                         a_pslot->szSource, a_pslot->iLine, a_pslot->iErrno, a_pslot->u64Owner.load(),
                         DataSourceState(), a_pslot->cKind);
  return LogSStrPrintf(a_szOut, a_u32Size, "%05ld %02d%02d%02d%03d %-32.32s %5d %5d T%04llu S%d V%c ", counter,
                       t.u16Hour, t.u16Minute, t.u16Second, t.u16Milliseconds, a_pslot->szSource, a_pslot->iLine,
                       a_pslot->iErrno, a_pslot->u64Owner.load(), DataSourceState(), a_pslot->cKind);
}

void COsLogImpl::WriteLine(OsLogSlot* a_pslot, unsigned int a_eFlag, const char* a_szFormat, va_list a_args) {
  std::lock_guard<std::mutex> line(m_mutexLine);
  size_t prefix = strlen(a_pslot->szPrefix);
  memcpy(s_szLine, a_pslot->szPrefix, prefix);
  va_list args;
  va_copy(args, a_args);
  int text = COsString::SStrVprintf(s_szLine + prefix, OS_LOG_LINE_SIZE - prefix, a_szFormat, args);
  va_end(args);
  // A text that does not fit leaves only the prefix, without its last blank.
  size_t length = text >= 0 ? prefix + (size_t)text : prefix ? prefix - 1 : 0;
  s_szLine[length++] = '\r';
  s_szLine[length++] = '\n';
  OsFileWriteAll(a_pslot->iFd, s_szLine, length);
  if (m_iFlushing || (a_eFlag & (OS_LOG_FLUSH | OS_LOG_ERROR | OS_LOG_PROGRAM))) fsync(a_pslot->iFd);
}

// For every line, written or dropped: a programming error is echoed on
// standard error (assertion mode bit 2, level not zero) and the file is
// forced to disk.
void COsLogImpl::FinishMessage(const char* a_szFile, int a_iLine, unsigned int a_eFlag, const char* a_szFormat) {
  if (a_eFlag != OS_LOG_PROGRAM) return;
  int mode = m_iAssertMode.load();
  if (mode == 0) return;
  if (m_iLevel.load() != 0 && (mode & 2)) {
    fprintf(stderr, "<%s> <%d> <%s>\r\n", a_szFile ? a_szFile : "(null)", a_iLine, a_szFormat ? a_szFormat : "(null)");
    fflush(stderr);
  }
  Flush();
}

void COsLogImpl::Flush() {
  char path[512];
  CopyPath(path, sizeof path);
  if (!path[0]) return;
  int fd = OpenForAppend(path, false);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}
