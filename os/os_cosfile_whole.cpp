// Whole files by name: read, replace, wait for, test, create folder chains,
// copy and rename.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_cosfile_impl.h"
#include "os/os_cosfile_steps.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_costhread.h"


namespace {

using osfile::TemporaryFile;

// "Quiet" failures are written only at debug level, as information.
#define QUIETLOG(quiet, ...)                                        \
  do {                                                              \
    if (quiet) FILELOGDBG(OS_LOG_INFO, __VA_ARGS__);                \
    else FILELOG(OS_LOG_ERROR, __VA_ARGS__);                        \
  } while (0)

const unsigned long kCopyChunk = 2097152;

// Folders this layer creates: the umask may narrow them further.
const mode_t kNewFolderMode = 0755;
const mode_t kNewFileMode = 0644;

// Waits one period of WaitForFile; 8 when the thread has been told to stop.
// The thread's event is set with the halt command, so a stop ends the wait
// at once.
EOSSTS WaitOnePeriod(COsThread* a_posthread, int a_iPeriodMs) {
  if (a_posthread) {
    if (a_posthread->GetCommand() != OS_THREADCMD_NONE) return OS_STS_CANCELLED;
    a_posthread->WaitForEvent(a_iPeriodMs, __FILE__, __LINE__);
    return a_posthread->GetCommand() != OS_THREADCMD_NONE ? OS_STS_CANCELLED : OS_STS_SUCCESS;
  }
  COsTime::Sleep(a_iPeriodMs);
  return OS_STS_SUCCESS;
}

bool SizeHolds(const char* a_szOperator, unsigned long a_u64Size, unsigned long a_u64Value) {
  if (!strcmp(a_szOperator, "<=")) return a_u64Size <= a_u64Value;
  if (!strcmp(a_szOperator, "<")) return a_u64Size < a_u64Value;
  if (!strcmp(a_szOperator, "=")) return a_u64Size == a_u64Value;
  if (!strcmp(a_szOperator, "!=")) return a_u64Size != a_u64Value;
  if (!strcmp(a_szOperator, ">")) return a_u64Size > a_u64Value;
  if (!strcmp(a_szOperator, ">=")) return a_u64Size >= a_u64Value;
  if (!strcmp(a_szOperator, "empty-or-notfound")) return a_u64Size <= a_u64Value;
  return false;
}

bool IsKnownOperator(const char* a_szOperator) {
  static const char* const s_aszOperators[] = {"<=", "<", "=", "!=", ">", ">="};
  for (const char* op : s_aszOperators)
    if (!strcmp(a_szOperator, op)) return true;
  return !strcasecmp(a_szOperator, "empty-or-notfound");
}

// The creation trace named by VSQ_TRACE_COSFILE_CREATE, read once.
const char* CreationTrace() {
  static std::once_flag s_once;
  static char s_szTrace[OS_PATH_SIZE];
  std::call_once(s_once, [] {
    if (COsCfg::GetEnv("VSQ_TRACE_COSFILE_CREATE", "", sizeof s_szTrace, s_szTrace) != OS_STS_SUCCESS)
      s_szTrace[0] = 0;
  });
  return s_szTrace;
}

void TraceExistingFolder(const char* a_szDirectory) {
  const char* trace = CreationTrace();
  if (!*trace) return;
  int fd = open(trace, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kNewFileMode);
  if (fd < 0) return;
  char line[OS_PATH_SIZE + 64];
  int n = COsString::SStrPrintf(line, sizeof line, "exists: %15.15s %15.15s %s\r\n", "", "", a_szDirectory);
  if (n > 0 && write(fd, line, (size_t)n) == n) fsync(fd);
  close(fd);
}

ssize_t ReadSome(int a_fd, char* a_pBuffer, size_t a_count) {
  for (;;) {
    ssize_t n = read(a_fd, a_pBuffer, a_count);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// The bytes the file object's stream still holds handed to the file; with
// a_blDisk forced to disk as well.  False when either fails.
bool FlushToFile(COsFile* a_posfile, bool a_blDisk) {
  FILE* stream = a_posfile->Body()->m_pstate->pfile;
  if (!stream || fflush(stream) != 0) return false;
  return !a_blDisk || fsync(fileno(stream)) == 0;
}

}  // namespace

bool OsFileWriteAll(int a_iFd, const void* a_pvData, unsigned long a_u64Length) {
  const char* data = static_cast<const char*>(a_pvData);
  while (a_u64Length) {
    ssize_t n = write(a_iFd, data, a_u64Length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    a_u64Length -= (unsigned long)n;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Reading and replacing whole files

EOSSTS COsFile::ReadFile(const char* a_szFilename, char** a_pszResult, bool a_blQuiet, unsigned long a_u64Size,
                         unsigned long* a_pu64Read, int a_iLockTimeoutMs) {
  FILELOGDBG(OS_LOG_INFO, "OsLogReadFile(%s)", a_szFilename ? a_szFilename : "");
  if (!a_szFilename || !a_pszResult) {
    FILELOG(OS_LOG_ERROR, "null argument...");
    return OS_STS_FAIL;
  }
  // With a size the "result" is the caller's buffer itself.
  char* callerBuffer = a_u64Size ? reinterpret_cast<char*>(a_pszResult) : nullptr;
  if (callerBuffer) memset(callerBuffer, 0, a_u64Size);
  else *a_pszResult = nullptr;
  if (a_pu64Read) *a_pu64Read = 0;
  if (!Exists(a_szFilename)) return OS_STS_FILE_NOT_FOUND;

  TemporaryFile file;
  if (!file.p) return OS_STS_FAIL;
  // Only a regular file has a whole to read: a FIFO put in its place must
  // not hold the reader until some writer comes.
  if (file.p->OpenRegular(a_szFilename, OS_FILEACCESS_READ) != OS_STS_SUCCESS) {
    QUIETLOG(a_blQuiet, "Open failed...<%s>", a_szFilename);
    return OS_STS_FAIL;
  }
  if (a_iLockTimeoutMs >= 0) {
    EOSSTS sts = file.p->Lock(0, 1, a_iLockTimeoutMs, nullptr, true);
    if (sts != OS_STS_SUCCESS) {
      FILELOG(OS_LOG_ERROR, "Lock failed...<%s> %d", a_szFilename, (int)sts);
      return sts;
    }
  }
  EOSSTS result = OS_STS_SUCCESS;
  unsigned long size = 0;
  if (file.p->Size(&size) != OS_STS_SUCCESS) {
    QUIETLOG(a_blQuiet, "Size failed...<%s>", a_szFilename);
    result = OS_STS_FAIL;
  } else if (callerBuffer && size >= a_u64Size) {
    // The content and its terminating zero byte must fit the caller's buffer.
    QUIETLOG(a_blQuiet, "buffer too small...%lu %lu <%s>", a_u64Size, size, a_szFilename);
    result = OS_STS_BUFFER_TOO_SMALL;
  } else {
    char* block = callerBuffer;
    if (!block) {
      block = g_posmem ? (char*)g_posmem->Alloc(size + 1, __FILE__, __LINE__, OS_LOG_MEM) : nullptr;
      if (!block) FILELOG(OS_LOG_ERROR, "OsMemAlloc failed...");
      else memset(block, 0, size + 1);
    }
    unsigned long got = 0;
    if (!block) {
      result = OS_STS_FAIL;
    } else if (size && (file.p->Read(block, size, &got) != OS_STS_SUCCESS || got != size)) {
      QUIETLOG(a_blQuiet, "Read failed...<%s>", a_szFilename);
      if (!callerBuffer) g_posmem->Free(block, __FILE__, __LINE__, OS_LOG_MEM);
      result = OS_STS_FAIL;
    } else {
      if (!callerBuffer) *a_pszResult = block;
      if (a_pu64Read) *a_pu64Read = size;
    }
  }
  if (a_iLockTimeoutMs >= 0) file.p->Unlock(0, 1);
  file.p->Close();
  return result;
}

EOSSTS COsFile::WriteFile(const char* a_szFilename, const char* a_szData, bool a_blQuiet, bool a_blFlush,
                          int a_iLockTimeoutMs, unsigned long a_u64Length) {
  FILELOGDBG(OS_LOG_INFO, "OsLogWriteFile(%s)", a_szFilename ? a_szFilename : "");
  if (!a_szFilename || !a_szData) {
    FILELOG(OS_LOG_ERROR, "null argument...");
    return OS_STS_FAIL;
  }
  if (!a_u64Length) a_u64Length = strlen(a_szData);
  TemporaryFile file;
  if (!file.p) return OS_STS_FAIL;
  // Open always: an existing file is emptied only once the lock is held.
  if (file.p->Open(a_szFilename, OS_FILEOPEN_ALWAYS, OS_FILEACCESS_WRITE, OS_FILESHARE_READWRITE) != OS_STS_SUCCESS) {
    QUIETLOG(a_blQuiet, "Open failed...<%s>", a_szFilename);
    return OS_STS_FAIL;
  }
  if (a_iLockTimeoutMs >= 0) {
    EOSSTS sts = file.p->Lock(0, 1, a_iLockTimeoutMs, nullptr, true);
    if (sts != OS_STS_SUCCESS) {
      FILELOG(OS_LOG_ERROR, "Lock failed...<%s> %d", a_szFilename, (int)sts);
      return sts;
    }
  }
  file.p->SetFilePointer64(OS_FILEPOINTER_BEGIN, 0);
  file.p->SetEndOfFile();
  // A death from here to the write's end leaves the file emptied or cut:
  // only files that may be so (removed at every start, living only while
  // one call runs, or written in place by another writer too) take this
  // road.
  OsFileStep("in place: emptied");
  EOSSTS result = OS_STS_SUCCESS;
  if (a_u64Length) {
    unsigned long put = 0;
    if (file.p->Write(a_szData, a_u64Length, &put) != OS_STS_SUCCESS || put != a_u64Length) {
      QUIETLOG(a_blQuiet, "Write failed...<%s>", a_szFilename);
      result = OS_STS_FAIL;
    }
  }
  // The stream keeps the tail of the text until it is flushed: it must reach
  // the file before the lock goes, or a reader that takes the lock next
  // reads the text cut short, or the file empty.
  if (result == OS_STS_SUCCESS && !FlushToFile(file.p, a_blFlush)) {
    QUIETLOG(a_blQuiet, "Write failed...<%s>", a_szFilename);
    result = OS_STS_FAIL;
  }
  if (a_iLockTimeoutMs >= 0) file.p->Unlock(0, 1);
  file.p->Close();
  if (result == OS_STS_SUCCESS) OsFileStep("in place: written");
  return result;
}

EOSSTS COsFile::WaitForFile(const char* a_szFilename, int a_iTimeoutMs, int a_iPeriodMs, char** a_pszText,
                            unsigned long* a_pu64Size, const char* a_szOperator, unsigned long a_u64Value,
                            COsThread* a_posthread) {
  if (a_pszText) *a_pszText = nullptr;
  if (a_pu64Size) *a_pu64Size = 0;
  if (!a_szFilename || !*a_szFilename || a_iTimeoutMs < 1 || a_iPeriodMs < 1) {
    FILELOG(OS_LOG_PROGRAM, "bad argument...");
    return OS_STS_BAD_ARGUMENT;
  }
  if (!a_szOperator) {
    FILELOG(OS_LOG_PROGRAM, "null argument");
    return OS_STS_BAD_ARGUMENT;
  }
  if (!IsKnownOperator(a_szOperator)) {
    FILELOG(OS_LOG_PROGRAM, "We don't support %s", a_szOperator);
    return OS_STS_BAD_ARGUMENT;
  }
  bool emptyOrNotFound = !strcasecmp(a_szOperator, "empty-or-notfound");
  long waited = 0;
  for (;;) {
    char* text = nullptr;
    unsigned long size = 0;
    EOSSTS sts = ReadFile(a_szFilename, &text, true, 0, &size, a_iPeriodMs);
    if (sts == OS_STS_SUCCESS) {
      if (SizeHolds(a_szOperator, size, a_u64Value)) {
        if (a_pszText) *a_pszText = text;
        else if (text && g_posmem) g_posmem->Free(text, __FILE__, __LINE__, OS_LOG_MEM);
        if (a_pu64Size) *a_pu64Size = size;
        return OS_STS_SUCCESS;
      }
      if (text && g_posmem) g_posmem->Free(text, __FILE__, __LINE__, OS_LOG_MEM);
    } else if (sts != OS_STS_BUSY && sts != OS_STS_TIMEOUT && emptyOrNotFound && !Exists(a_szFilename)) {
      return OS_STS_SUCCESS;
    }
    EOSSTS waitSts = WaitOnePeriod(a_posthread, a_iPeriodMs);
    if (waitSts != OS_STS_SUCCESS) return waitSts;
    waited += a_iPeriodMs;
    if (waited >= a_iTimeoutMs) return OS_STS_FILE_NOT_FOUND;
  }
}

bool COsFile::Exists(const char* a_szFilename) {
  if (!a_szFilename) {
    FILELOG(OS_LOG_ERROR, "a_szFilename is NULL");
    return false;
  }
  OsFileInfo* info = new (std::nothrow) OsFileInfo();
  if (!info) return false;
  bool found = FindFirst(a_szFilename, info) == OS_STS_SUCCESS;
  FindClose(info);
  delete info;
  return found;
}

// ---------------------------------------------------------------------------
// Folder chains

EOSSTS COsFile::Create(const char* a_szDirectory, const void*) {
  if (!a_szDirectory) {
    FILELOG(OS_LOG_ERROR, "a_szDirectory is NULL...");
    return OS_STS_FAIL;
  }
  if (Exists(a_szDirectory)) {
    TraceExistingFolder(a_szDirectory);
    return OS_STS_ALREADY_EXISTS;
  }
  FILELOGDBG(OS_LOG_INFO, "Creating directory...<%s>", a_szDirectory);
  char path[OS_PATH_SIZE];
  PathSet(path, sizeof path, a_szDirectory);
  if (!path[0]) return OS_STS_ALREADY_EXISTS;
  size_t start = strspn(path, "./");
  if (!path[start]) return OS_STS_ALREADY_EXISTS;

  // Each prefix that ends a component is made in turn; the first component
  // keeps the leading dots and slashes; at most 64 components are split off.
  int components = 1;
  for (size_t i = start;; ++i) {
    bool end = path[i] == 0;
    if (!end && (path[i] != '/' || components >= 64)) continue;
    if (!end) ++components;
    if (i > 0 && path[i - 1] != '/') {
      char saved = path[i];
      path[i] = 0;
      int rc = mkdir(path, kNewFolderMode);
      int err = errno;
      path[i] = saved;
      if (rc != 0 && err != EEXIST) {
        if (err == ENOENT) return OS_STS_FILE_NOT_FOUND;
        if (err == EACCES) return OS_STS_ACCESS_DENIED;
        return OS_STS_FAIL;
      }
    }
    if (end) break;
  }
  errno = 0;
  return OS_STS_SUCCESS;
}

// ---------------------------------------------------------------------------
// Copy and rename

EOSSTS COsFile::Copy(const char* a_szFilename, const char* a_szNewFilename) {
  if (!a_szFilename) {
    FILELOG(OS_LOG_ERROR, "a_szFilename is null...");
    return OS_STS_BAD_ARGUMENT;
  }
  if (!a_szNewFilename) {
    FILELOG(OS_LOG_ERROR, "a_szNewFilename is NULL...");
    return OS_STS_BAD_ARGUMENT;
  }
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kCopyChunk]());
  if (!buffer) return OS_STS_FAIL;
  // A copy is of one regular file into another: a FIFO at either name
  // would hold the copy until its other end came, and is refused.
  int in = OsFileOpenRegular(a_szFilename, O_RDONLY, 0);
  int out = in >= 0 ? OsFileOpenRegular(a_szNewFilename, O_WRONLY | O_CREAT | O_TRUNC, kNewFileMode) : -1;
  if (in < 0 || out < 0) {
    FILELOGDBG(OS_LOG_INFO, "CopyFile failed...");
    FILELOGDBG(OS_LOG_INFO, "src: %s", a_szFilename);
    FILELOGDBG(OS_LOG_INFO, "dst: %s", a_szNewFilename);
    if (in >= 0) close(in);
    return OS_STS_FAIL;
  }
  EOSSTS result = OS_STS_SUCCESS;
  for (;;) {
    ssize_t got = ReadSome(in, buffer.get(), kCopyChunk);
    if (got == 0) break;
    if (got < 0) {
      FILELOG(OS_LOG_ERROR, "CopyFile read failed...<%s>", a_szFilename);
      result = OS_STS_FAIL;
      break;
    }
    if (!OsFileWriteAll(out, buffer.get(), (unsigned long)got)) {
      FILELOG(OS_LOG_ERROR, "CopyFile write failed...<%s>", a_szNewFilename);
      result = OS_STS_FAIL;
      break;
    }
  }
  close(in);
  // A delayed write error can surface only when the file is closed.
  if (close(out) != 0 && result == OS_STS_SUCCESS) {
    FILELOG(OS_LOG_ERROR, "CopyFile write failed...<%s>", a_szNewFilename);
    result = OS_STS_FAIL;
  }
  return result;
}

EOSSTS COsFile::ProtectedModeCopy(const char* a_szFilename, const char* a_szNewFilename) {
  if (!a_szFilename) {
    FILELOG(OS_LOG_PROGRAM, "a_szFilename is null...");
    return OS_STS_BAD_ARGUMENT;
  }
  if (!a_szNewFilename) {
    FILELOG(OS_LOG_PROGRAM, "a_szNewFilename is NULL...");
    return OS_STS_BAD_ARGUMENT;
  }
  return Copy(a_szFilename, a_szNewFilename);
}

EOSSTS COsFile::Move(const char* a_szFilename, const char* a_szNewFilename) {
  if (!a_szFilename) {
    FILELOG(OS_LOG_ERROR, "a_szFilename is null...");
    return OS_STS_BAD_ARGUMENT;
  }
  if (!a_szNewFilename) {
    FILELOG(OS_LOG_ERROR, "a_szNewFilename is NULL...");
    return OS_STS_BAD_ARGUMENT;
  }
  if (rename(a_szFilename, a_szNewFilename) != 0) {
    FILELOG(OS_LOG_ERROR, "rename failed...");
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

namespace {

// The first failure is the one reported; the copy goes on after it.
void KeepFirst(EOSSTS* a_pResult, EOSSTS a_sts) {
  if (*a_pResult == OS_STS_SUCCESS && a_sts != OS_STS_SUCCESS) *a_pResult = a_sts;
}

bool IsLink(const char* a_szPath) {
  struct stat sb;
  return lstat(a_szPath, &sb) == 0 && S_ISLNK(sb.st_mode);
}

EOSSTS CreateDestination(const char* a_szDestination) {
  EOSSTS sts = COsFile::Create(a_szDestination);
  if (sts == OS_STS_SUCCESS || sts == OS_STS_ALREADY_EXISTS) return OS_STS_SUCCESS;
  FILELOG(OS_LOG_ERROR, "OsFileCreateDirectory failed...<%s>", a_szDestination);
  return sts;
}

}  // namespace

EOSSTS COsFile::CopyDirectory(const char* a_szSource, const char* a_szDestination, bool a_blRecursive,
                              OsFileCopyDirectoryCallback a_pfnCallback, void* a_pvArgument) {
  if (!a_szSource || !a_szDestination) {
    FILELOG(OS_LOG_ERROR, "null argument...");
    return OS_STS_BAD_ARGUMENT;
  }
  // A source whose pattern does not fit would be searched as the folder
  // itself, which then copies into itself without end.
  char pattern[OS_PATH_SIZE];
  if (!OsFilePathJoin(pattern, sizeof pattern, a_szSource, "*")) {
    FILELOG(OS_LOG_ERROR, "CopyDirectory: path too long...<%s>", a_szSource);
    return OS_STS_BAD_ARGUMENT;
  }
  EOSSTS result = OS_STS_SUCCESS;
  bool created = false;
  if (!a_pfnCallback) {
    KeepFirst(&result, CreateDestination(a_szDestination));
    created = true;
  }
  std::unique_ptr<OsFileInfo> info(new (std::nothrow) OsFileInfo());
  if (!info) return OS_STS_FAIL;
  if (FindFirst(pattern, info.get()) != OS_STS_SUCCESS) return result;
  do {
    char target[OS_PATH_SIZE];
    if (!OsFilePathJoin(target, sizeof target, a_szDestination, info->szName)) {
      FILELOG(OS_LOG_ERROR, "CopyDirectory: path too long...<%s/%s>", a_szDestination, info->szName);
      KeepFirst(&result, OS_STS_BAD_ARGUMENT);
      continue;
    }
    if (info->eosfiletype == OS_FILETYPE_DIRECTORY) {
      if (!strcmp(info->szName, ".") || !strcmp(info->szName, "..") || !a_blRecursive) continue;
      // A link to a folder is never followed: one that points at its own
      // folder, or above it, would recurse until the stack runs out.
      if (IsLink(info->szAbsolutePath)) {
        FILELOGDBG(OS_LOG_INFO, "CopyDirectory: folder link passed over...<%s>", info->szAbsolutePath);
        continue;
      }
      if (!a_pfnCallback) {
        KeepFirst(&result, CopyDirectory(info->szAbsolutePath, target, true, nullptr, nullptr));
        continue;
      }
      OsFileCopyDirectoryInfo record = {32, nullptr, info->szAbsolutePath, a_pvArgument};
      EOSSTS answer = a_pfnCallback(&record);
      if (answer == OS_STS_SUCCESS)
        KeepFirst(&result, CopyDirectory(info->szAbsolutePath, target, true, a_pfnCallback, a_pvArgument));
      else if (answer == OS_STS_NO_SUCH_ITEM)
        KeepFirst(&result, CopyDirectory(info->szAbsolutePath, target, true, nullptr, nullptr));
      else if (answer != OS_STS_CANCELLED) {
        FILELOG(OS_LOG_PROGRAM, "Unexpected callback status: %d", (int)answer);
        KeepFirst(&result, answer);
      }
      continue;
    }
    if (!a_pfnCallback) {
      Copy(info->szAbsolutePath, target);
      continue;
    }
    OsFileCopyDirectoryInfo record = {32, info->szName, info->szAbsolutePath, a_pvArgument};
    EOSSTS answer = a_pfnCallback(&record);
    if (answer == OS_STS_CANCELLED) continue;
    if (answer != OS_STS_SUCCESS) {
      FILELOG(OS_LOG_PROGRAM, "Unexpected callback status: %d", (int)answer);
      FILELOG(OS_LOG_ERROR, "OsFileCopy failed...<%s> <%s>", info->szAbsolutePath, target);
      KeepFirst(&result, answer);
      continue;
    }
    if (!created) {
      KeepFirst(&result, CreateDestination(a_szDestination));
      created = true;
    }
    EOSSTS sts = Copy(info->szAbsolutePath, target);
    if (sts != OS_STS_SUCCESS) {
      FILELOG(OS_LOG_ERROR, "OsFileCopy failed...<%s> <%s>", info->szAbsolutePath, target);
      KeepFirst(&result, sts);
    }
  } while (FindNext(info.get()) == OS_STS_SUCCESS);
  FindClose(info.get());
  return result;
}
