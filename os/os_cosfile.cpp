// The file object: one open file with reads, writes, seeks, byte-range
// locks that other processes respect, and file times.
#include "os/os_cosfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "os/os_coscfg.h"
#include "os/os_cosfile_impl.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_costime.h"

namespace {

// The same kind is passed when the Printf buffer is allocated and when it is freed.
const unsigned int kPrintfKind = OS_LOG_MEM_SHARED;

// Ranges are asked for without waiting and retried in steps of this size.
const int kLockStepMs = 100;

// Files this layer creates are private: the umask may narrow them further.
const mode_t kNewFileMode = 0644;

// The stream mode for an access and a disposition; empty when the platform
// has no mode for the pair.
const char* StreamMode(EOSFILEACCESS a_eosfileaccess, EOSFILEOPEN a_eosfileopen) {
  // The empty mode is turned into EINVAL by OpenStream, so these pairs fail in Open with the
  // general failure status and touch no file.
  if (a_eosfileopen == OS_FILEOPEN_TRUNCATE || a_eosfileaccess == OS_FILEACCESS_EXECUTE) return "";
  bool existing = a_eosfileopen == OS_FILEOPEN_EXISTING;
  switch (a_eosfileaccess) {
    case OS_FILEACCESS_READ: return existing ? "r" : "r+";
    // Writing to an existing file uses "r+" because "w" would empty it; the other dispositions
    // that reach this point start with an empty file.
    case OS_FILEACCESS_WRITE: return existing ? "r+" : "w";
    case OS_FILEACCESS_READWRITE: return existing ? "r+" : "w+";
    default: return "";
  }
}

// Opens a stream with the descriptor close-on-exec and new files created
// private; errno tells why it failed.
FILE* OpenStream(const char* a_szName, const char* a_szMode) {
  int flags;
  // The open flags have to spell out what the mode means, because fdopen neither creates nor
  // truncates a file.
  if (!strcmp(a_szMode, "r")) flags = O_RDONLY;
  else if (!strcmp(a_szMode, "r+")) flags = O_RDWR;
  else if (!strcmp(a_szMode, "w")) flags = O_WRONLY | O_CREAT | O_TRUNC;
  else if (!strcmp(a_szMode, "w+")) flags = O_RDWR | O_CREAT | O_TRUNC;
  else {
    errno = EINVAL;
    return nullptr;
  }
  int fd = open(a_szName, flags | O_CLOEXEC, kNewFileMode);
  if (fd < 0) return nullptr;
  FILE* pfile = fdopen(fd, a_szMode);
  if (!pfile) {
    // close may overwrite errno, and Open derives its status from the value that fdopen left.
    int saved = errno;
    close(fd);
    errno = saved;
  }
  return pfile;
}

// Files under the writeable root follow the configured creation mask, which
// may only take permission bits away: it never widens a file and never
// touches the umask.
void ApplyCreationMask(FILE* a_pfile, const char* a_szName) {
  const char* root = osfile::CfgIdentity(OS_CFGTAG_ROOTPATH);
  const char* mask = osfile::CfgIdentity(OS_CFGTAG_FORCE_FILECREATIONMASK);
  // Without both settings, or when the root does not occur in the name, the file keeps the mode it
  // was opened with.
  if (!root || !*root || !mask || !*mask || !strstr(a_szName, root)) return;
  char* end = nullptr;
  // Base 0 lets the prefix choose the notation: "0640", "0x1A0" and "416" all give the same bits.
  // Text that does not start with a number leaves end at mask and is ignored.
  unsigned long bits = strtoul(mask, &end, 0);
  if (end == mask) return;
  int fd = fileno(a_pfile);
  struct stat st;
  // Only a file owned by the effective user is changed; one that belongs to somebody else keeps
  // its mode.
  if (fstat(fd, &st) != 0 || st.st_uid != geteuid()) return;
  // The AND can only clear bits: mode 0644 with mask 0600 gives 0600, while mode 0600 with mask
  // 0666 stays 0600 and needs no fchmod.
  mode_t wanted = (st.st_mode & 07777) & (mode_t)bits;
  if (wanted != (st.st_mode & 07777)) fchmod(fd, wanted);
}

}  // namespace

// ---------------------------------------------------------------------------
// Body

COsFileImpl::COsFileImpl(COsFile* a_posfileOwner) : m_pstate(new (std::nothrow) OsFileState()) {
  // The allocation reports failure by a null state instead of throwing, and the COsFile
  // constructor checks for that before it keeps the body.
  if (!m_pstate) {
    FILELOG(OS_LOG_PROGRAM, "Nope nope nope...");
    return;
  }
  m_pstate->u32PrintfSize = OS_FILE_PRINTF_SIZE;
  m_pstate->posfileOwner = a_posfileOwner;
}

COsFileImpl::~COsFileImpl() { delete m_pstate; }

COsFile::COsFile() : m_posfileimpl(nullptr) {
  COsFileImpl* pimpl = new (std::nothrow) COsFileImpl(this);
  if (!pimpl) return;
  // Without its state the body is of no use: the handle stays null, so every
  // operation answers as for a missing body.
  if (!pimpl->IsValid()) {
    delete pimpl;
    return;
  }
  m_posfileimpl = pimpl;
  FILELOGDBG(OS_LOG_INFO, "mem>>> addr:%p  size:%7d  new %s", (void*)m_posfileimpl, 8, "COsFileImpl");
}

COsFile::~COsFile() {
  // The body is deleted last because each of the steps before it still works on its state. Close
  // comes first, so a temporary file is removed from disk here even if the caller never closed it.
  if (!m_posfileimpl) return;
  FILELOGDBG(OS_LOG_INFO, "mem>>> addr:%p delete-object", (void*)m_posfileimpl);
  Close();
  SharedLibraryFree();
  MonitorStop();
  osfile::MonitorFree(m_posfileimpl->m_pstate);
  EditLineCleanup();
  osfile::SoundFree(m_posfileimpl->m_pstate);
  delete m_posfileimpl;
  m_posfileimpl = nullptr;
}

// Leaves the calling method with the given status when no file is open. It expects a local
// variable st that points to the state, so it has to follow that declaration.
#define FILE_OPEN_OR(result)                                 \
  do {                                                       \
    if (!st->pfile) {                                        \
      FILELOG(OS_LOG_ERROR, "Need to open a file first..."); \
      return result;                                         \
    }                                                        \
  } while (0)

void COsFile::CleanStatic() {}
void COsFile::Shutdown() {}

// ---------------------------------------------------------------------------
// Open and close

EOSSTS COsFile::Open(const char* a_szFilename, EOSFILEOPEN a_eosfileopen, EOSFILEACCESS a_eosfileaccess,
                     EOSFILESHARE a_eosfileshare) {
  FILE_BODY_OR(OS_STS_FAIL);
  OsFileState* st = m_posfileimpl->m_pstate;
  if (!a_szFilename) {
    FILELOG(OS_LOG_ERROR, "a_szFilename is null...");
    return OS_STS_BAD_ARGUMENT;
  }
  // The range tests here and below rely on the enumerators being declared in ascending order, with
  // the two named values at the ends.
  if (a_eosfileopen < OS_FILEOPEN_CREATE || a_eosfileopen > OS_FILEOPEN_TRUNCATE) {
    FILELOG(OS_LOG_ERROR, "a_eosfileopen is bad...");
    return OS_STS_BAD_ARGUMENT;
  }
  if (a_eosfileaccess < OS_FILEACCESS_READ || a_eosfileaccess > OS_FILEACCESS_EXECUTE) {
    FILELOG(OS_LOG_ERROR, "a_eosfileaccess is bad...");
    return OS_STS_BAD_ARGUMENT;
  }
  if (a_eosfileshare < OS_FILESHARE_EXCLUSIVE || a_eosfileshare > OS_FILESHARE_READWRITE) {
    FILELOG(OS_LOG_ERROR, "a_eosfileshare is bad...");
    return OS_STS_BAD_ARGUMENT;
  }

  // The probe serves two purposes: it gives an early, exact status for a missing or forbidden
  // existing file, and it decides below what OS_FILEOPEN_ALWAYS means.
  int readable = access(a_szFilename, R_OK);
  if (readable != 0 && a_eosfileopen == OS_FILEOPEN_EXISTING) {
    // errno is copied before the log call, which could change it.
    int err = errno;
    FILELOGDBG(OS_LOG_INFO, "access failed...%d <%s>", readable, a_szFilename);
    return err == ENOENT ? OS_STS_FILE_NOT_FOUND : err == EACCES ? OS_STS_ACCESS_DENIED : OS_STS_FAIL;
  }

  // The state keeps the disposition the caller asked for, not the resolved one, because Close
  // looks for OS_FILEOPEN_TEMPORARY in it to decide whether to delete the file.
  st->eosfileopen = a_eosfileopen;
  EOSFILEOPEN disposition = a_eosfileopen;
  // From here on "always" is gone: a file that passed the probe is opened with its contents kept,
  // and otherwise the create modes apply.
  if (disposition == OS_FILEOPEN_ALWAYS) disposition = readable == 0 ? OS_FILEOPEN_EXISTING : OS_FILEOPEN_CREATE;
  const char* mode = StreamMode(a_eosfileaccess, disposition);

  EOSSTS result = OS_STS_SUCCESS;
  // The retry below tests errno, so a value left by the earlier probe must not be mistaken for the
  // result of this open.
  errno = 0;
  st->pfile = OpenStream(a_szFilename, mode);
  if (!st->pfile && errno == ENOENT && disposition == OS_FILEOPEN_EXISTING &&
      (a_eosfileaccess == OS_FILEACCESS_WRITE || a_eosfileaccess == OS_FILEACCESS_READWRITE)) {
    // The file vanished between the test and the open.
    mode = "w+";
    st->pfile = OpenStream(a_szFilename, mode);
  }
  if (!st->pfile) {
    int err = errno;
    result = osfile::StatusFromErrno(err);
    FILELOGDBG(OS_LOG_INFO, "fopen failed...%s <%s>", mode, a_szFilename);
    // Logging may have changed errno; it is put back so that the caller can read the cause as well
    // as the status.
    errno = err;
  } else {
    // LOCK_NB makes a second exclusive opener fail at once instead of waiting. Only EWOULDBLOCK
    // counts as in use; with any other flock error, such as a file system without such locks, the
    // file stays open without one. Closing the stream releases the lock.
    if (a_eosfileshare == OS_FILESHARE_EXCLUSIVE && flock(fileno(st->pfile), LOCK_EX | LOCK_NB) != 0 &&
        errno == EWOULDBLOCK) {
      // Another holder has it: give the stream back without the delete that
      // Close does for temporary files, which would remove the holder's file.
      fclose(st->pfile);
      st->pfile = nullptr;
      // With the disposition reset, a later Close on this object does not unlink the file either.
      st->eosfileopen = OS_FILEOPEN_CREATE;
      FILELOGDBG(OS_LOG_INFO, "file inuse...<%s>", a_szFilename);
      return OS_STS_FILE_IN_USE;
    }
    ApplyCreationMask(st->pfile, a_szFilename);
  }
  // Close needs the name to delete a temporary file, and GetName and the log messages report it.
  COsString::SStrCpy(st->szName, sizeof st->szName, a_szFilename);
  return result;
}

EOSSTS COsFile::OpenRegular(const char* a_szFilename, EOSFILEACCESS a_eosfileaccess) {
  FILE_BODY_OR(OS_STS_FAIL);
  if (!a_szFilename) {
    FILELOG(OS_LOG_ERROR, "a_szFilename is null...");
    return OS_STS_BAD_ARGUMENT;
  }
  if (a_eosfileaccess != OS_FILEACCESS_READ && a_eosfileaccess != OS_FILEACCESS_READWRITE) {
    FILELOG(OS_LOG_ERROR, "a_eosfileaccess is bad...");
    return OS_STS_BAD_ARGUMENT;
  }
  // The object holds one stream at a time; opening over it would lose the only pointer to the
  // first one.
  if (m_posfileimpl->m_pstate->pfile) {
    FILELOG(OS_LOG_PROGRAM, "close the open file first...<%s>", m_posfileimpl->m_pstate->szName);
    return OS_STS_FAIL;
  }
  int fd = OsFileOpenRegular(a_szFilename, a_eosfileaccess == OS_FILEACCESS_READ ? O_RDONLY : O_RDWR, 0);
  if (fd < 0) {
    int err = errno;
    // Both codes would map to the general failure anyway; the branch is there to log the real
    // reason, that the name is no regular file.
    if (err == ENXIO || err == EISDIR) {
      FILELOGDBG(OS_LOG_INFO, "not a regular file...<%s>", a_szFilename);
      return OS_STS_FAIL;
    }
    FILELOGDBG(OS_LOG_INFO, "open failed...%d <%s>", err, a_szFilename);
    return osfile::StatusFromErrno(err);
  }
  // The descriptor now belongs to OpenFromDescriptor, which closes it on failure, so it must not
  // be closed here again.
  return OpenFromDescriptor(fd, a_szFilename, a_eosfileaccess);
}

// Takes ownership of the descriptor whatever the outcome: on success the stream closes it later,
// and every failure path closes it before returning. A caller must not use or close it after this
// call.
EOSSTS COsFile::OpenFromDescriptor(int a_iFd, const char* a_szFilename, EOSFILEACCESS a_eosfileaccess) {
  if (!m_posfileimpl || !a_szFilename || a_iFd < 0 ||
      (a_eosfileaccess != OS_FILEACCESS_READ && a_eosfileaccess != OS_FILEACCESS_READWRITE)) {
    FILELOG(OS_LOG_ERROR, "bad argument...%p %d", (const void*)a_szFilename, a_iFd);
    if (a_iFd >= 0) close(a_iFd);
    return OS_STS_BAD_ARGUMENT;
  }
  OsFileState* st = m_posfileimpl->m_pstate;
  if (st->pfile) {
    FILELOG(OS_LOG_PROGRAM, "close the open file first...<%s>", st->szName);
    close(a_iFd);
    return OS_STS_FAIL;
  }
  st->pfile = fdopen(a_iFd, a_eosfileaccess == OS_FILEACCESS_READ ? "r" : "r+");
  if (!st->pfile) {
    close(a_iFd);
    return OS_STS_FAIL;
  }
  // Marked as an existing file so that Close leaves it on disk.
  st->eosfileopen = OS_FILEOPEN_EXISTING;
  COsString::SStrCpy(st->szName, sizeof st->szName, a_szFilename);
  return OS_STS_SUCCESS;
}

EOSSTS COsFile::OpenTemp(const char* a_szFolder, const char* a_szPrefix, char* a_szName, unsigned long a_u32Size) {
  FILE_BODY_OR(OS_STS_FAIL);
  OsFileState* st = m_posfileimpl->m_pstate;
  if (!a_szFolder || !a_szPrefix || !a_szName) {
    FILELOG(OS_LOG_ERROR, "null argument...%p %p %p", (const void*)a_szFolder, (const void*)a_szPrefix,
            (void*)a_szName);
    return OS_STS_BAD_ARGUMENT;
  }
  if (st->pfile) {
    FILELOG(OS_LOG_PROGRAM, "close the open file first...<%s>", st->szName);
    return OS_STS_FAIL;
  }
  char path[OS_PATH_SIZE];
  size_t len = strlen(a_szFolder);
  // A separator is added only where the folder lacks one: "/tmp" and "/tmp/" with the prefix
  // "scan" both give "/tmp/scanXXXXXX". An empty folder gets none, which keeps the name relative.
  bool slash = len && a_szFolder[len - 1] != '/' && a_szFolder[len - 1] != '\\';
  if (COsString::SStrPrintf(path, sizeof path, "%s%s%sXXXXXX", a_szFolder, slash ? "/" : "", a_szPrefix) < 0)
    return OS_STS_BUFFER_TOO_SMALL;
  // Checked before the file is made, so that a caller whose buffer cannot take the name leaves no
  // file behind. The terminating zero needs room too: the 15 characters of "/tmp/scanXXXXXX"
  // require a size of at least 16.
  if (strlen(path) >= a_u32Size) {
    FILELOG(OS_LOG_ERROR, "a_szName is too small...%lu <%s>", a_u32Size, path);
    return OS_STS_BUFFER_TOO_SMALL;
  }
  // Held while it is open, so that a sweep of what dead writers left
  // never takes it.
  int fd = OsFileMakeHeldTemporary(path, 0);
  if (fd < 0) {
    FILELOG(OS_LOG_ERROR, "mkstemp failed...<%s>", path);
    return osfile::StatusFromErrno(errno);
  }
  st->pfile = fdopen(fd, "w+");
  if (!st->pfile) {
    close(fd);
    // The file already exists at this point and its name was not yet handed out, so nobody else
    // could remove it.
    unlink(path);
    return OS_STS_FAIL;
  }
  // Not OS_FILEOPEN_TEMPORARY: Close leaves the file in place, and the caller, who receives the
  // name, decides when it goes.
  st->eosfileopen = OS_FILEOPEN_CREATE;
  COsString::SStrCpy(st->szName, sizeof st->szName, path);
  COsString::SStrCpy(a_szName, a_u32Size, path);
  return OS_STS_SUCCESS;
}

// Closing an object without an open file succeeds, so it can be called repeatedly and from the
// destructor. It still runs the steps after the stream, which do not depend on one being open.
EOSSTS COsFile::Close() {
  FILE_BODY_OR(OS_STS_FAIL);
  OsFileState* st = m_posfileimpl->m_pstate;
  if (st->pfile) {
    fclose(st->pfile);
    st->pfile = nullptr;
    // Closing drops every range of this file at the system level; a slot
    // left behind would claim a range the next file does not hold.
    std::lock_guard<std::mutex> guard(st->slotLock);
    memset(st->aslot, 0, sizeof st->aslot);
  }
  if (st->eosfileopen == OS_FILEOPEN_TEMPORARY) {
    unlink(st->szName);
    // Clearing the disposition makes the delete happen once; a second Close would otherwise remove
    // a newer file of the same name.
    st->eosfileopen = (EOSFILEOPEN)0;
  }
  // The buffer goes with the file, but its configured size stays, so the next VPrintf allocates
  // one of the same size.
  if (st->pszPrintf) {
    if (g_posmem) g_posmem->Free(st->pszPrintf, __FILE__, __LINE__, kPrintfKind);
    st->pszPrintf = nullptr;
  }
  return OS_STS_SUCCESS;
}

bool COsFile::IsOpen() {
  if (!m_posfileimpl) {
    FILELOG(OS_LOG_ERROR, "m_posfileimpl is null...");
    return false;
  }
  return m_posfileimpl->m_pstate->pfile != nullptr;
}

EOSSTS COsFile::GetName(char* a_szName, unsigned long a_u32Size) {
  FILE_BODY_OR(OS_STS_FAIL);
  OsFileState* st = m_posfileimpl->m_pstate;
  if (!a_szName) {
    FILELOG(OS_LOG_PROGRAM, "a_szName is null...");
    return OS_STS_FAIL;
  }
  // The stored name outlives the stream, so without this test a closed object would report its
  // previous file.
  if (!st->pfile) {
    FILELOG(OS_LOG_ERROR, "file must be open to get the name...");
    return OS_STS_FAIL;
  }
  COsString::SStrCpy(a_szName, a_u32Size, st->szName);
  return OS_STS_SUCCESS;
}

// ---------------------------------------------------------------------------
// Reading and writing

EOSSTS COsFile::Read(void* a_pBuffer, unsigned long a_u64Count, unsigned long* a_pu64Read) {
  FILE_BODY_OR(OS_STS_FAIL);
  OsFileState* st = m_posfileimpl->m_pstate;
  FILE_OPEN_OR(OS_STS_BAD_ARGUMENT);
  if (!a_pBuffer) {
    FILELOG(OS_LOG_ERROR, "a_pBuffer is NULL...");
    return OS_STS_BAD_ARGUMENT;
  }
  size_t got = fread(a_pBuffer, 1, a_u64Count, st->pfile);
  if (a_pu64Read) *a_pu64Read = got;
  // A short read is terminated after its last byte, which lets text be used as a string: 20 bytes
  // read of 100 asked for put a zero at index 20. A full read has no room for it, so the caller
  // must add its own terminator.
  if (got < a_u64Count) static_cast<char*>(a_pBuffer)[got] = 0;
  // Reaching the end of the file is a success with a count of 0, so a reading loop must end on the
  // count and not on the status.
  if (got == 0 && a_u64Count) return ferror(st->pfile) ? OS_STS_FAIL : OS_STS_SUCCESS;
  return OS_STS_SUCCESS;
}

EOSSTS COsFile::Write(const void* a_pBuffer, unsigned long a_u64Count, unsigned long* a_pu64Written) {
  FILE_BODY_OR(OS_STS_FAIL);
  OsFileState* st = m_posfileimpl->m_pstate;
  FILE_OPEN_OR(OS_STS_BAD_ARGUMENT);
  if (!a_pBuffer) {
    FILELOG(OS_LOG_ERROR, "a_pBuffer is NULL...");
    return OS_STS_BAD_ARGUMENT;
  }
  // The bytes go into the stream's buffer first, so a success does not yet mean they are on the
  // disk; Flush forces that.
  size_t put = fwrite(a_pBuffer, 1, a_u64Count, st->pfile);
  if (a_pu64Written) *a_pu64Written = put;
  // Bytes that did not go (a full disk, a file too large) fail the write;
  // the count tells how far it got.
  if (put != a_u64Count) {
    FILELOG(OS_LOG_ERROR, "Write failed...<%s> %lu of %lu", st->szName, (unsigned long)put, a_u64Count);
    return OS_STS_IO_ERROR;
  }
  return OS_STS_SUCCESS;
}

int COsFile::VPrintf(const char* a_szFormat, va_list a_valist) {
  if (!m_posfileimpl) {
    FILELOG(OS_LOG_PROGRAM, "m_posfileimpl is null...");
    return -1;
  }
  OsFileState* st = m_posfileimpl->m_pstate;
  if (!a_szFormat) {
    FILELOG(OS_LOG_ERROR, "a_szFormat is null...");
    return -1;
  }
  // The buffer is allocated at the first use and kept for later calls, until Close or
  // SetPrintfBufferSize drops it.
  if (!st->pszPrintf) {
    st->pszPrintf = g_posmem ? (char*)g_posmem->Alloc(st->u32PrintfSize, __FILE__, __LINE__, kPrintfKind) : nullptr;
    if (!st->pszPrintf) {
      FILELOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
      return -1;
    }
  }
  int length = COsString::SStrVprintf(st->pszPrintf, st->u32PrintfSize, a_szFormat, a_valist);
  // Output of no characters also returns -1, so a format that can expand to an empty string looks
  // like a failure to the caller.
  if (length <= 0) return -1;
  unsigned long written = 0;
  if (Write(st->pszPrintf, (unsigned long)length, &written) != OS_STS_SUCCESS || written == 0) return -1;
  st->pszPrintf[written] = 0;
  return (int)written;
}

int COsFile::Printf(const char* a_szFormat, ...) {
  if (!m_posfileimpl) {
    FILELOG(OS_LOG_PROGRAM, "m_posfileimpl is null...");
    return -1;
  }
  if (!a_szFormat) {
    FILELOG(OS_LOG_ERROR, "a_szFormat is null...");
    return -1;
  }
  va_list ap;
  va_start(ap, a_szFormat);
  int n = VPrintf(a_szFormat, ap);
  va_end(ap);
  return n;
}

unsigned int COsFile::SetPrintfBufferSize(int a_iSize) {
  if (!m_posfileimpl) {
    FILELOG(OS_LOG_ERROR, "m_posfileimpl is null...");
    return 0xFFFFFFFFu;
  }
  OsFileState* st = m_posfileimpl->m_pstate;
  unsigned int previous = st->u32PrintfSize;
  st->u32PrintfSize = (unsigned int)a_iSize;
  // An existing buffer has the old size and must go; the next VPrintf allocates one with the new
  // size. Keeping it would let the formatter write beyond its end after an increase.
  if (st->pszPrintf) {
    if (g_posmem) g_posmem->Free(st->pszPrintf, __FILE__, __LINE__, kPrintfKind);
    st->pszPrintf = nullptr;
  }
  return previous;
}

EOSSTS COsFile::Flush() {
  FILE_BODY_OR(OS_STS_FAIL);
  OsFileState* st = m_posfileimpl->m_pstate;
  FILE_OPEN_OR(OS_STS_BAD_ARGUMENT);
  fflush(st->pfile);
  // The order matters: fsync covers only what the kernel already has, so the stream's own buffer
  // must be emptied into it first.
  fsync(fileno(st->pfile));
  return OS_STS_SUCCESS;
}

// ---------------------------------------------------------------------------
// Size and position: offsets are 64-bit throughout.

EOSSTS COsFile::Size64(unsigned long* a_pu64Bytes) {
  FILE_BODY_OR(OS_STS_FAIL);
  OsFileState* st = m_posfileimpl->m_pstate;
  if (!a_pu64Bytes) {
    FILELOG(OS_LOG_PROGRAM, "a_pu64Bytes is null...");
    return OS_STS_FAIL;
  }
  FILE_OPEN_OR(OS_STS_BAD_ARGUMENT);
  // A regular file's size is its status once pending writes are out: no
  // seek, so a stream that has not read or written yet gets no buffer.
  struct stat status;
  // The flush makes buffered bytes count: with 100 bytes in the file and 20 more appended but
  // still buffered, fstat alone would say 100 and not 120.
  if (fflush(st->pfile) == 0 && fstat(fileno(st->pfile), &status) == 0 && S_ISREG(status.st_mode)) {
    *a_pu64Bytes = (unsigned long)status.st_size;
    return OS_STS_SUCCESS;
  }
  // What is no regular file, such as a block device, has no useful size in its status, so the end
  // is found by seeking. A pipe cannot seek and fails here.
  off_t here = ftello(st->pfile);
  if (here < 0 || fseeko(st->pfile, 0, SEEK_END) != 0) return OS_STS_FAIL;
  off_t end = ftello(st->pfile);
  // The position is restored before the result is examined, so a failed ftello does not leave the
  // stream at its end.
  fseeko(st->pfile, here, SEEK_SET);
  if (end < 0) return OS_STS_FAIL;
  *a_pu64Bytes = (unsigned long)end;
  return OS_STS_SUCCESS;
}

EOSSTS COsFile::Size(unsigned long* a_psizetBytes) {
  FILE_BODY_OR(OS_STS_FAIL);
  if (!a_psizetBytes) {
    FILELOG(OS_LOG_PROGRAM, "a_psizetBytes is null...");
    return OS_STS_FAIL;
  }
  return Size64(a_psizetBytes);
}

EOSSTS COsFile::SetFilePointer64(EOSFILEPOINTER a_eosfilepointer, unsigned long a_u64Offset) {
  FILE_BODY_OR(OS_STS_FAIL);
  OsFileState* st = m_posfileimpl->m_pstate;
  FILE_OPEN_OR(OS_STS_BAD_ARGUMENT);
  int whence;
  switch (a_eosfilepointer) {
    case OS_FILEPOINTER_BEGIN: whence = SEEK_SET; break;
    case OS_FILEPOINTER_CURRENT: whence = SEEK_CUR; break;
    case OS_FILEPOINTER_END: whence = SEEK_END; break;
    default:
      FILELOG(OS_LOG_PROGRAM, "Unrecognized a_eosfilepointer...%d", (int)a_eosfilepointer);
      return OS_STS_FAIL;
  }
  // The unsigned offset is reinterpreted as signed, which is how a caller moves backwards:
  // 0xFFFFFFFFFFFFFFF6 is -10, so with OS_FILEPOINTER_END the position becomes ten bytes before
  // the end.
  return fseeko(st->pfile, (off_t)(long)a_u64Offset, whence) == 0 ? OS_STS_SUCCESS : OS_STS_FAIL;
}

EOSSTS COsFile::SetFilePointer(EOSFILEPOINTER a_eosfilepointer, unsigned long a_sizetOffset) {
  return SetFilePointer64(a_eosfilepointer, a_sizetOffset);
}

EOSSTS COsFile::GetFilePointer64(unsigned long* a_pu64Bytes) {
  FILE_BODY_OR(OS_STS_FAIL);
  OsFileState* st = m_posfileimpl->m_pstate;
  if (!a_pu64Bytes) {
    FILELOG(OS_LOG_PROGRAM, "a_pu64Bytes is NULL...");
    return OS_STS_FAIL;
  }
  FILE_OPEN_OR(OS_STS_FAIL);
  // ftello accounts for buffered data, so the result is the caller's logical position and may
  // differ from that of the descriptor.
  off_t here = ftello(st->pfile);
  if (here < 0) return OS_STS_FAIL;
  *a_pu64Bytes = (unsigned long)here;
  return OS_STS_SUCCESS;
}

EOSSTS COsFile::GetFilePointer(unsigned long* a_psizetBytes) {
  FILE_BODY_OR(OS_STS_FAIL);
  OsFileState* st = m_posfileimpl->m_pstate;
  // Both conditions are tested here although GetFilePointer64 repeats them, because this method
  // answers with OS_STS_BAD_ARGUMENT where the other returns OS_STS_FAIL.
  FILE_OPEN_OR(OS_STS_BAD_ARGUMENT);
  if (!a_psizetBytes) {
    FILELOG(OS_LOG_ERROR, "a_sizetBytes is NULL...");
    return OS_STS_BAD_ARGUMENT;
  }
  return GetFilePointer64(a_psizetBytes);
}

EOSSTS COsFile::SetEndOfFile() {
  FILE_BODY_OR(OS_STS_FAIL);
  OsFileState* st = m_posfileimpl->m_pstate;
  FILE_OPEN_OR(OS_STS_BAD_ARGUMENT);
  // Buffered bytes must reach the file before it is cut.
  fflush(st->pfile);
  off_t here = ftello(st->pfile);
  // The current position becomes the length: at position 50 a file of 200 bytes is cut to 50. A
  // position beyond the end extends the file with zero bytes instead.
  if (here < 0 || ftruncate(fileno(st->pfile), here) != 0) {
    FILELOGDBG(OS_LOG_INFO, "ftruncate failed...");
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

// ---------------------------------------------------------------------------
// Byte-range locks: the system's record locks, held by the open file rather
// than by the process.  Two objects of one process then exclude each other
// as two processes do (a reader on one thread is kept out while another
// writes), and closing some other descriptor of the same file, which drops
// every process lock on it, leaves them held.  They conflict with the
// process locks of other programs all the same.

namespace {

// Separates the answer that is worth another try, kHeld, from the one that ends Lock at once,
// kFailed.
enum class RangeAnswer { kGranted, kHeld, kFailed };

RangeAnswer AskForRange(int a_fd, unsigned long a_u64Offset, unsigned long a_u64Region) {
  // The zeroed structure matters beyond tidiness: locks held by the open file require l_pid to be
  // 0, or fcntl rejects the call.
  struct flock fl = {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = (off_t)a_u64Offset;
  fl.l_len = (off_t)a_u64Region;
  // This command returns at once when the range is taken; the waiting is done by the loop in Lock.
  int rc = fcntl(a_fd, F_OFD_SETLK, &fl);
  if (rc != 0 && errno == EBADF) {
    // Open for reading only: a read lock shares with readers and still
    // keeps a writer out.
    fl.l_type = F_RDLCK;
    rc = fcntl(a_fd, F_OFD_SETLK, &fl);
  }
  if (rc == 0) return RangeAnswer::kGranted;
  // Either code may report a conflicting lock, so both count as held by someone else.
  return (errno == EAGAIN || errno == EACCES) ? RangeAnswer::kHeld : RangeAnswer::kFailed;
}

}  // namespace

EOSSTS COsFile::Lock(unsigned long a_u64Offset, unsigned long a_u64Region, int a_iTimeoutMs, const char* a_szName,
                     bool a_blLogWhenHeld) {
  FILE_BODY_OR(OS_STS_FAIL);
  OsFileState* st = m_posfileimpl->m_pstate;
  FILE_OPEN_OR(OS_STS_FAIL);
  // A length of 0 means "to the end of the file" to fcntl and marks a free slot in the table, so
  // it cannot be accepted as a range.
  if (a_u64Region == 0) {
    FILELOG(OS_LOG_ERROR, "a_sizetRegion must be greater than zero...");
    return OS_STS_FAIL;
  }
  int freeSlot = -1;
  {
    std::lock_guard<std::mutex> guard(st->slotLock);
    for (unsigned i = 0; i < OS_FILE_LOCK_SLOTS; ++i) {
      const OsFileLockSlot& slot = st->aslot[i];
      // Asking again for a range this object holds succeeds without using a second slot. No count
      // is kept, so a single Unlock releases it. Only an exact match counts: offset 0 length 10
      // and offset 0 length 20 are different entries.
      if (slot.u64Length && slot.u64Offset == a_u64Offset && slot.u64Length == a_u64Region) return OS_STS_SUCCESS;
      if (!slot.u64Length && freeSlot < 0) freeSlot = (int)i;
    }
    if (freeSlot < 0) {
      FILELOG(OS_LOG_ERROR, "lock slots are all full...");
      return OS_STS_FAIL;
    }
  }
  // The range is asked for at least once, even with a timeout of 0. With 250 the requests come at
  // about 0, 100 and 200 ms: remaining goes 250, 150, 50, and the third refusal returns
  // OS_STS_BUSY.
  int remaining = a_iTimeoutMs > kLockStepMs ? a_iTimeoutMs : kLockStepMs;
  for (;;) {
    RangeAnswer answer = AskForRange(fileno(st->pfile), a_u64Offset, a_u64Region);
    if (answer == RangeAnswer::kGranted) {
      // The slot is filled only after the system granted the range, so a refused or failed request
      // leaves the table as it was.
      st->aslot[freeSlot].u64Offset = a_u64Offset;
      st->aslot[freeSlot].u64Length = a_u64Region;
      return OS_STS_SUCCESS;
    }
    if (answer == RangeAnswer::kFailed) {
      FILELOGDBG(OS_LOG_INFO, "We have a problem...");
      return OS_STS_FAIL;
    }
    if (remaining <= kLockStepMs) {
      if (a_blLogWhenHeld) FILELOGDBG(OS_LOG_INFO, "File is already locked...<%s>", a_szName ? a_szName : "(not specified)");
      return OS_STS_BUSY;
    }
    COsTime::Sleep(kLockStepMs);
    remaining -= kLockStepMs;
  }
}

EOSSTS COsFile::Unlock(unsigned long a_u64Offset, unsigned long a_u64Region) {
  FILE_BODY_OR(OS_STS_FAIL);
  OsFileState* st = m_posfileimpl->m_pstate;
  FILE_OPEN_OR(OS_STS_FAIL);
  if (a_u64Region == 0) {
    FILELOG(OS_LOG_ERROR, "a_sizetRegion must be greater than zero...");
    return OS_STS_FAIL;
  }
  for (unsigned i = 0; i < OS_FILE_LOCK_SLOTS; ++i) {
    OsFileLockSlot& slot = st->aslot[i];
    // Offset and length must both equal those given to Lock; a part of a locked range cannot be
    // released. A range that is not in the table is no error and the method still returns success.
    if (!slot.u64Length || slot.u64Offset != a_u64Offset || slot.u64Length != a_u64Region) continue;
    struct flock fl = {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = (off_t)a_u64Offset;
    fl.l_len = (off_t)a_u64Region;
    fcntl(fileno(st->pfile), F_OFD_SETLK, &fl);
    slot.u64Offset = 0;
    slot.u64Length = 0;
    break;
  }
  return OS_STS_SUCCESS;
}

EOSSTS COsFile::TestLock(unsigned long a_u64Offset, unsigned long a_u64Region) {
  // A timeout of 0 makes this a single request without sleeping. The answer describes that moment
  // only, since another holder may take the range right after it; code that needs the range should
  // call Lock and keep it.
  EOSSTS sts = Lock(a_u64Offset, a_u64Region, 0, nullptr, true);
  if (sts == OS_STS_SUCCESS) Unlock(a_u64Offset, a_u64Region);
  return sts;
}

// ---------------------------------------------------------------------------
// File times

namespace {

unsigned long HundredNanoseconds(const struct timespec& a_ts) {
  // One second is 10,000,000 units and the rest below 100 ns is cut off: 2 s and 345 ns give
  // 20,000,003. The count starts at the Unix epoch, as the source value does.
  return (unsigned long)a_ts.tv_sec * 10000000UL + (unsigned long)a_ts.tv_nsec / 100UL;
}

}  // namespace

EOSSTS COsFile::GetFileTimes(unsigned long* a_pu64Accessed, unsigned long* a_pu64Modified) {
  FILE_BODY_OR(OS_STS_FAIL);
  OsFileState* st = m_posfileimpl->m_pstate;
  FILE_OPEN_OR(OS_STS_BAD_ARGUMENT);
  struct stat sb;
  if (fstat(fileno(st->pfile), &sb) != 0) return OS_STS_FAIL;
  // Either pointer may be null when the caller wants just one of the times.
  if (a_pu64Accessed) *a_pu64Accessed = HundredNanoseconds(sb.st_atim);
  if (a_pu64Modified) *a_pu64Modified = HundredNanoseconds(sb.st_mtim);
  return OS_STS_SUCCESS;
}

EOSSTS COsFile::GetFileTimes(OsTimeRecord* a_postrAccessed, OsTimeRecord* a_postrModified) {
  FILE_BODY_OR(OS_STS_FAIL);
  OsFileState* st = m_posfileimpl->m_pstate;
  FILE_OPEN_OR(OS_STS_BAD_ARGUMENT);
  struct stat sb;
  if (fstat(fileno(st->pfile), &sb) != 0) return OS_STS_FAIL;
  // Only the seconds are passed on, so these records lose the fraction that the overload with
  // plain numbers keeps.
  if (a_postrAccessed) COsTime::ConvertTimetToSystem(&sb.st_atim.tv_sec, a_postrAccessed);
  if (a_postrModified) COsTime::ConvertTimetToSystem(&sb.st_mtim.tv_sec, a_postrModified);
  return OS_STS_SUCCESS;
}

// The records are converted as UTC (the time service's conversion, no
// process-wide TZ change) and applied to the open descriptor.
EOSSTS COsFile::SetFileTimes(const OsTimeRecord* a_postrAccessed, const OsTimeRecord* a_postrModified) {
  FILE_BODY_OR(OS_STS_FAIL);
  OsFileState* st = m_posfileimpl->m_pstate;
  FILE_OPEN_OR(OS_STS_BAD_ARGUMENT);
  struct timespec times[2] = {};
  if (a_postrAccessed) COsTime::ConvertSystemToTimet(a_postrAccessed, &times[0].tv_sec);
  // UTIME_OMIT tells futimens to leave that time alone, so a null record means "unchanged" and not
  // the epoch. Entry 0 is the access time and entry 1 the modification time, an order fixed by
  // futimens.
  times[0].tv_nsec = a_postrAccessed ? 0 : UTIME_OMIT;
  if (a_postrModified) COsTime::ConvertSystemToTimet(a_postrModified, &times[1].tv_sec);
  times[1].tv_nsec = a_postrModified ? 0 : UTIME_OMIT;
  // Bytes still buffered would stamp a new modification time when written.
  fflush(st->pfile);
  futimens(fileno(st->pfile), times);
  return OS_STS_SUCCESS;
}

// ---------------------------------------------------------------------------
// Helpers shared by the file layer's sources

namespace osfile {

bool HasWildcards(const char* a_szName) { return strpbrk(a_szName, "*?") != nullptr; }

// Translates a system error into the layer's status. Codes not listed become the general failure,
// so a caller that must tell them apart has to look at errno itself.
EOSSTS StatusFromErrno(int a_iErrno) {
  switch (a_iErrno) {
    case ENOENT: return OS_STS_FILE_NOT_FOUND;
    case EACCES: return OS_STS_ACCESS_DENIED;
    case EIO: return OS_STS_IO_ERROR;
    case EAGAIN: return OS_STS_FILE_IN_USE;
    default: return OS_STS_FAIL;
  }
}

const char* CfgIdentity(unsigned int a_u32Tag) {
  // The result is null when no configuration object exists, so callers have to test it, as
  // ApplyCreationMask does.
  return g_poscfg ? g_poscfg->Get(OS_CFG_SECTION_IDENTITY, a_u32Tag) : nullptr;
}

}  // namespace osfile
