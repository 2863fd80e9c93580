// Shared memory segments: files mapped into memory, recorded in the memory
// table, with a non-blocking lock on the first byte of the backing file.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_cosmemimpl.h"

namespace {

const unsigned long long kRemapCutUnit = 65536;

// Clears the low bits, which needs a page size that is a power of two: 10000 with 4096 gives 8192.
uintptr_t PageDown(uintptr_t a_u, unsigned long a_u64Page) { return a_u & ~(uintptr_t)(a_u64Page - 1); }

// The first-byte lock belongs to the open file description, so two mappings
// of one file exclude each other even inside one process, and the kernel
// drops it when its holder closes the file or dies.
bool TryFirstByteLock(FILE* a_pfile) {
  // False covers every case without a lock: no file, a byte held elsewhere, or a descriptor not
  // open for writing, which F_WRLCK requires. F_OFD_SETLK returns at once instead of waiting.
  if (!a_pfile) return false;
  struct flock fl;
  // The kernel rejects the F_OFD commands unless l_pid is 0, so the structure is cleared before
  // the fields are set.
  memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  return fcntl(fileno(a_pfile), F_OFD_SETLK, &fl) == 0;
}

void ReleaseFirstByteLock(FILE* a_pfile) {
  if (!a_pfile) return;
  struct flock fl;
  memset(&fl, 0, sizeof fl);
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  fcntl(fileno(a_pfile), F_OFD_SETLK, &fl);
}

// The start and length of the pages that hold a mapping's view.
void MappedExtent(const OsMemInfo& a_e, unsigned long a_u64Page, void** a_ppvStart, size_t* a_pLength) {
  // pvMem may point into the middle of a page, while munmap, msync and madvise are given the page
  // start. With a page of 0x1000, an address ending in 0x1100 and 0x500 bytes mapped, the start
  // ends in 0x1000 and the length is 0x600. A recorded length of 0 stands for one page.
  uintptr_t address = (uintptr_t)a_e.pvMem;
  uintptr_t start = PageDown(address, a_u64Page);
  *a_ppvStart = (void*)start;
  *a_pLength = a_e.u64Mapped ? (size_t)(address - start + a_e.u64Mapped) : (size_t)a_u64Page;
}

const char* SharedModeName(int a_eMode) {
  switch (a_eMode) {
    case OS_SHAREDMODE_UNDEFINED: return "OS_SHAREDMODE_UNDEFINED";
    case OS_SHAREDMODE_MAPFILEASNEEDED: return "OS_SHAREDMODE_MAPFILEASNEEDED";
    case OS_SHAREDMODE_MAPFILEALL: return "OS_SHAREDMODE_MAPFILEALL";
    case OS_SHAREDMODE_MAPPAGEFILEASNEEDED: return "OS_SHAREDMODE_MAPPAGEFILEASNEEDED";
    case OS_SHAREDMODE_MAPPAGEFILEALL: return "OS_SHAREDMODE_MAPPAGEFILEALL";
    case OS_SHAREDMODE_LAST: return "OS_SHAREDMODE_LAST";
    default: return nullptr;
  }
}

void LogSharedMode(const char* a_szPrefix, int a_eMode) {
  if (!OsMemLogLevel()) return;
  const char* name = SharedModeName(a_eMode);
  if (name)
    OSLOG(OS_LOG_INFO, "mem>>> %s shared mode is %s", a_szPrefix, name);
  else
    OSLOG(OS_LOG_INFO, "mem>>> %s shared mode is unknown...%d", a_szPrefix, a_eMode);
}

// The mode is chosen once, at the first mapping.
void ChooseSharedMode(COsMemImpl& a_m) {
  // A mode set earlier through SharedSetMode or SetSharedMode wins over the configuration; setting
  // OS_SHAREDMODE_UNDEFINED makes the next SharedAlloc choose again.
  if (a_m.m_eSharedMode != OS_SHAREDMODE_UNDEFINED) return;
  long force = OsMemConfigNumber(OS_CFGTAG_FORCE_MEMORYMAP);
  const int platform = COsCfg::InfoGetLong(OS_CFGINFO_OS_PLATFORM, 0, false);
  const int windows = COsCfg::InfoGetLong(OS_CFGINFO_OS_WINDOWS, 0, false);
  const EOSSHAREDMODE fallback = windows == 7 ? OS_SHAREDMODE_MAPFILEASNEEDED : OS_SHAREDMODE_MAPPAGEFILEASNEEDED;
  a_m.m_eSharedMode = force ? (EOSSHAREDMODE)force : fallback;
  OSLOGDBG(OS_LOG_INFO, "mem>>> ForceMemoryMap=%d Platform=%d Windows=%d", (int)force, platform, windows);
  if (OsMemLogLevel()) {
    const char* name = SharedModeName(a_m.m_eSharedMode);
    if (name && a_m.m_eSharedMode <= OS_SHAREDMODE_LAST)
      OSLOG(OS_LOG_INFO, "mem>>> shared mode is %s", name);
    else
      OSLOG(OS_LOG_INFO, "mem>>> shared mode is unknown...%d", (int)a_m.m_eSharedMode);
  }
}

void LogCallerError(const char* a_szFile, int a_iLine) {
  OsMemLogCaller(a_szFile, a_iLine, OS_LOG_ERROR, "mem>>> Error occurred here...");
}

}  // namespace

void OsMemReleaseMapping(OsMemInfo* a_pentry, unsigned long a_u64PageSize) {
  OsMemInfo& e = *a_pentry;
  // The delete comes before the pfile check so that a temporary file goes away even after a failed
  // remap. Removing the name while the file is still mapped and open is allowed; the data lasts
  // until its last user is gone.
  if (e.u32Flags & OS_SHAREDFLAG_DELETE) unlink(e.szName);
  // After a failed remap nothing is mapped any more and the file is closed.
  if (!e.pfile) return;
  void* start;
  size_t length;
  MappedExtent(e, a_u64PageSize, &start, &length);
  // Changes in a shared, writable mapping of a file that stays are scheduled for writing without
  // waiting. Read-only, private and temporary mappings have nothing to bring to a lasting file, so
  // their pages are only given up.
  if (!(e.u32Flags & (OS_SHAREDFLAG_READONLY | OS_SHAREDFLAG_PRIVATE | OS_SHAREDFLAG_DELETE)))
    msync(start, length, MS_ASYNC | MS_INVALIDATE);
  else
    madvise(start, length, MADV_DONTNEED);
  if (munmap(start, length) != 0)
    OSLOG(OS_LOG_PROGRAM, "munmap failed...%p -> %p v=%u", e.pvMem, start, (unsigned)e.u64Mapped);
  // The size is set after the unmapping, while the stream is still open to supply the descriptor.
  // u64Size is the size recorded by SharedAlloc, or the smaller one given to SharedRemap since.
  if (e.u32Flags & OS_SHAREDFLAG_RESTORESIZE) {
    if (fseek(e.pfile, (long)e.u64Size, SEEK_SET) != 0)
      OSLOG(OS_LOG_PROGRAM, "mem>>> fseek failed...%u <%s>", (unsigned)e.u64Size, e.szName);
    else if (ftruncate(fileno(e.pfile), (off_t)e.u64Size) != 0)
      OSLOG(OS_LOG_PROGRAM, "mem>>> ftruncate failed...<%s>", e.szName);
  }
  fclose(e.pfile);  // also ends the first-byte lock
  e.pfile = nullptr;
}

// Opens or creates the backing file, gives it its size, tries the lock, maps the view and only
// then records it in the table. The result points at a_u64ViewOffset itself, not at the page
// start, and is the key for the other Shared methods. Any failure gives null.
void* COsMem::SharedAlloc(EOSSHAREDALLOC a_eKind, const char* a_szPath, unsigned long a_u64FileSize,
                          unsigned long a_u64ViewOffset, unsigned long a_u64ViewSize, EOSSHAREDLOCK a_eLock,
                          int a_iAccess, const char* a_szFile, int a_iLine) {
  MEM_BODY_OR(nullptr);
  // The cast turns an unsigned long holding -1 back into a negative number, so 0 and -1 are both
  // refused here except for OS_SHAREDALLOC_OPEN, which may leave the view size open.
  if (a_eKind != OS_SHAREDALLOC_OPEN && (int)a_u64ViewSize < 1) {
    OSLOG(OS_LOG_PROGRAM, "mem>>> a_sizetView can only be -1 for OS_SHAREDALLOC_OPEN...");
    LogCallerError(a_szFile, a_iLine);
    return nullptr;
  }
  COsMemImpl& m = *m_posmemimpl;
  std::lock_guard<std::recursive_mutex> guard(m.m_tableLock);
  ChooseSharedMode(m);
  m.m_u32AC++;
  m.m_u32CC++;

  FILE* pfile = nullptr;
  bool locked = false;
  // Every failure leaves the table and the memory map behind for diagnosis.
  auto fail = [&](bool a_blDiagnose) -> void* {
    // Captured by reference, so it undoes whatever exists at the moment of the call: the lock
    // first, since fclose takes the descriptor away, then the stream. It knows nothing of the
    // mapping, which a failure after mmap has to undo itself.
    if (locked) ReleaseFirstByteLock(pfile);
    if (pfile) fclose(pfile);
    if (a_blDiagnose) {
      Dump(nullptr);
      DumpSystem("VsqMemCrash.txt");
    }
    return nullptr;
  };
  auto failHere = [&](const char* a_szMessage) -> void* {
    OSLOG(OS_LOG_PROGRAM, "%s", a_szMessage);
    LogCallerError(a_szFile, a_iLine);
    return fail(true);
  };

  long force = OsMemConfigNumber(OS_CFGTAG_FORCE_MEMORYMAP);
  int mode = m.m_eSharedMode;
  int access = a_iAccess;
  if (mode == OS_SHAREDMODE_MAPFILEALL || mode == OS_SHAREDMODE_MAPPAGEFILEALL || force == 2 || force == 4)
    access |= OS_SHAREDACCESS_WHOLEFILE;
  if (a_eKind == OS_SHAREDALLOC_CREATETEMPORARY && !(access & OS_SHAREDACCESS_NOPAGEFILE) &&
      ((force & 2) || mode == OS_SHAREDMODE_MAPPAGEFILEASNEEDED || mode == OS_SHAREDMODE_MAPPAGEFILEALL))
    access |= OS_SHAREDACCESS_PAGEFILE;
  const bool readOnly = a_eKind == OS_SHAREDALLOC_OPEN && (access & OS_SHAREDACCESS_READONLY);

  if (!a_szPath) return failHere("mem>>> We need a bit of code here...");
  // A name that would be cut in the table is refused, because OsMemReleaseMapping later unlinks a
  // temporary file by the stored name.
  if (strlen(a_szPath) >= sizeof(((OsMemInfo*)nullptr)->szName)) {
    OSLOG(OS_LOG_PROGRAM, "mem>>> fopen failed...<%s> <%s>", a_szPath, "name too long");
    LogCallerError(a_szFile, a_iLine);
    return fail(true);
  }

  struct stat st;
  // Taken before the open, which may create or empty the file: the lock for new files and the
  // probe below need to know how things stood before.
  const bool existed = stat(a_szPath, &st) == 0;
  const unsigned long long existingSize = existed ? (unsigned long long)st.st_size : 0;

  // New backing files are private to this user (the umask may narrow that
  // further); an existing file keeps the permissions its creator gave it.
  int flags = O_CLOEXEC;
  const char* openMode = nullptr;
  // With OS_SHAREDACCESS_OVERWRITE the old contents stay in place to be written over; without it a
  // created file starts empty.
  const int emptied = (access & OS_SHAREDACCESS_OVERWRITE) ? 0 : O_TRUNC;
  switch (a_eKind) {
    case OS_SHAREDALLOC_CREATE:
      flags |= O_RDWR | O_CREAT | emptied;
      openMode = "w+";
      break;
    case OS_SHAREDALLOC_CREATETEMPORARY:
      flags |= O_RDWR | O_CREAT | emptied | O_NOFOLLOW;
      openMode = "w+";
      break;
    case OS_SHAREDALLOC_OPEN:
      if (!existed) return fail(false);  // a probe for a file that is not there
      flags |= readOnly ? O_RDONLY : O_RDWR;
      openMode = readOnly ? "r" : "r+";
      break;
    case OS_SHAREDALLOC_OPENORCREATE:
      flags |= O_RDWR | O_CREAT | O_APPEND;
      openMode = "a+";
      break;
    default:
      OSLOG(OS_LOG_PROGRAM, "mem>>> Unrecognized a_eossharedalloc...<%d>", (int)a_eKind);
      LogCallerError(a_szFile, a_iLine);
      return fail(true);
  }
  // Only a regular file can back a mapping: a FIFO at the name would hold
  // the open until a writer came, and is refused instead.
  int fd = OsFileOpenRegular(a_szPath, flags, 0600);
  if (fd >= 0) {
    // fdopen does not empty a file even with "w+", so whether the contents survive the open
    // depends on O_TRUNC alone. On success the stream owns the descriptor; on failure it has to be
    // closed here.
    pfile = fdopen(fd, openMode);
    if (!pfile) close(fd);
  }
  if (!pfile) {
    OSLOG(OS_LOG_PROGRAM, "mem>>> fopen failed...<%s> <%s>", a_szPath, openMode);
    LogCallerError(a_szFile, a_iLine);
    return fail(true);
  }

  unsigned long long fileSize = a_u64FileSize;
  if (a_eKind == OS_SHAREDALLOC_OPEN && (int)a_u64FileSize < 1) {
    struct stat now;
    fileSize = fstat(fileno(pfile), &now) == 0 ? (unsigned long long)now.st_size : existingSize;
  }

  // Only these cases set the file to fileSize; ftruncate cuts it or fills it up with zeros. It has
  // to happen before the mapping is used, because touching a page past the end of the file raises
  // SIGBUS.
  const bool cut = a_eKind == OS_SHAREDALLOC_CREATE || a_eKind == OS_SHAREDALLOC_CREATETEMPORARY ||
                   (a_eKind == OS_SHAREDALLOC_OPEN && !readOnly && (access & OS_SHAREDACCESS_RESIZE));
  if (cut) {
    if (fseek(pfile, 0, SEEK_SET) != 0) {
      OSLOG(OS_LOG_PROGRAM, "mem>>> fseek failed...<%s>", a_szPath);
      LogCallerError(a_szFile, a_iLine);
      return fail(true);
    }
    if (ftruncate(fileno(pfile), (off_t)fileSize) != 0) {
      OSLOG(OS_LOG_PROGRAM, "mem>>> ftruncate failed...<%s>", a_szPath);
      LogCallerError(a_szFile, a_iLine);
      return fail(true);
    }
  }
  if (fseek(pfile, 0, SEEK_SET) != 0) {
    OSLOG(OS_LOG_PROGRAM, "mem>>> fseek failed...<%s>", a_szPath);
    LogCallerError(a_szFile, a_iLine);
    return fail(true);
  }

  switch (a_eLock) {
    case OS_SHAREDLOCK_NONE:
      break;
    case OS_SHAREDLOCK_LOCK:
      // Failing to get the lock does not fail the mapping: the entry simply lacks
      // OS_SHAREDFLAG_LOCKED, which SharedTestLock reports and SharedLock can try again.
      locked = TryFirstByteLock(pfile);
      break;
    case OS_SHAREDLOCK_LOCKIFNEW:
      if (!existed) locked = TryFirstByteLock(pfile);
      break;
    default:
      OSLOG(OS_LOG_PROGRAM, "mem>>> Unrecognized a_eossharedlock...<%d>", (int)a_eLock);
      LogCallerError(a_szFile, a_iLine);
      return fail(true);
  }

  const unsigned long page = m.m_u64PageSize;
  // mmap accepts only page multiples as file offset, so the mapping starts earlier and the lead is
  // added to its length. Offset 5000 and view 3000 in a file of 10000 bytes with 4096-byte pages:
  // pageStart 4096, lead 904, mapLength 3904, and the result is map + 904.
  const unsigned long long pageStart = PageDown(a_u64ViewOffset, page);
  long long viewLength;
  // With an open view size and an offset of 0 the view is the full size seen by stat; a given view
  // size is limited to the file size.
  if ((long)a_u64ViewSize < 1)
    viewLength = (long long)existingSize - (long long)pageStart;
  else
    viewLength = (long long)(a_u64ViewSize < fileSize ? a_u64ViewSize : fileSize);
  long long mapLength = (long long)(a_u64ViewOffset - pageStart) + viewLength;
  // Starts as MAP_FAILED so that an empty file, with a mapLength of 0, takes the same error path
  // as a refused mmap.
  void* map = MAP_FAILED;
  if (mapLength > 0)
    map = mmap(nullptr, (size_t)mapLength, readOnly ? PROT_READ : PROT_READ | PROT_WRITE,
               (access & OS_SHAREDACCESS_PRIVATE) ? MAP_PRIVATE : MAP_SHARED, fileno(pfile), (off_t)pageStart);
  if (map == MAP_FAILED) {
    OSLOG(OS_LOG_PROGRAM, "mem>>> mmap failed...<%s> o=%d v=%d ro=%d f=0x%x %d", a_szPath, (int)pageStart,
          (int)mapLength, (int)readOnly, (unsigned)access, fileno(pfile));
    LogCallerError(a_szFile, a_iLine);
    return fail(true);
  }

  char* address = (char*)map + (a_u64ViewOffset - pageStart);
  OsMemInfo* e = m.Manage(address, nullptr, nullptr, OS_MEMTRACKER_ADD);
  if (!e) {
    munmap(map, (size_t)mapLength);
    OSLOG(OS_LOG_PROGRAM, "mem>>> Manage failed...<%s>", a_szPath);
    LogCallerError(a_szFile, a_iLine);
    return fail(true);
  }
  e->eosmemtype = OS_MEMTYPE_MEMORYMAP;
  // From here the entry owns the stream: OsMemReleaseMapping closes it, or SharedRemap when the
  // new mapping fails.
  e->pfile = pfile;
  e->u64Offset = a_u64ViewOffset;
  e->u64Size = fileSize;
  // The lead before the view is left out; MappedExtent adds it back from the address.
  e->u64Mapped = (unsigned long long)viewLength;
  snprintf(e->szName, sizeof e->szName, "%s", a_szPath);
  unsigned int entryFlags = 0;
  if (locked) entryFlags |= OS_SHAREDFLAG_LOCKED;
  if (access & OS_SHAREDACCESS_WHOLEFILE) entryFlags |= OS_SHAREDFLAG_WHOLEFILE;
  if (readOnly) entryFlags |= OS_SHAREDFLAG_READONLY;
  if (access & OS_SHAREDACCESS_PRIVATE) entryFlags |= OS_SHAREDFLAG_PRIVATE;
  if (a_eKind == OS_SHAREDALLOC_CREATETEMPORARY) entryFlags |= OS_SHAREDFLAG_DELETE;
  if (access & OS_SHAREDACCESS_RESTORESIZE) entryFlags |= OS_SHAREDFLAG_RESTORESIZE;
  e->u32Flags = entryFlags;
  // The whole file size is counted, not the view; SharedRemap subtracts in the same measure when
  // it shrinks the file.
  m.CountAllocation(fileSize);
  if (OsMemLogLevel())
    g_poslog->Message(a_szFile ? a_szFile : "", a_iLine, OS_LOG_MEM_SHARED,
                      "mem>>> f+   AD:%p   SZ:%-9d  AC:%-6d  FC:%-6d  CC:%-6d  CB:%-9llu  PB:%-9llu %s", (void*)address,
                      (int)fileSize, (int)m.m_u32AC, (int)m.m_u32FC, (int)m.m_u32CC, m.m_u64CB, m.m_u64PB, a_szPath);
  return address;
}

// Replaces the view while the entry and the open file stay the same. On success the old address is
// dead and the returned one takes its place. With a_blLock false the caller must hold the table
// lock when other threads use the table.
void* COsMem::SharedRemap(const void* a_pvMem, unsigned long a_u64Offset, unsigned long a_u64ViewSize,
                          const char* a_szFile, int a_iLine, bool a_blLock, long a_lNewFileSize,
                          bool a_blQuiet) {
  MEM_BODY_OR(nullptr);
  COsMemImpl& m = *m_posmemimpl;
  std::unique_lock<std::recursive_mutex> guard(m.m_tableLock, std::defer_lock);
  if (a_blLock) guard.lock();

  OsMemInfo* e = m.Manage(a_pvMem, nullptr, nullptr, OS_MEMTRACKER_FIND);
  const char* refusal = nullptr;
  if (!e)
    refusal = "mem>>> Manage didn't find mapping...";
  else if (e->eosmemtype != OS_MEMTYPE_MEMORYMAP)
    refusal = "mem>>> This isn't a memory mapped pointer...";
  else if (a_u64Offset >= e->u64Size)
    refusal = "mem>>> The offset is larger than the file...";
  if (refusal) {
    OSLOG(OS_LOG_PROGRAM, "%s", refusal);
    LogCallerError(a_szFile, a_iLine);
    return nullptr;
  }

  void* moved = nullptr;
  auto logRemap = [&]() {
    if (!a_blQuiet && OsMemLogLevel())
      g_poslog->Message(a_szFile ? a_szFile : "", a_iLine, OS_LOG_MEM_SHARED, "mem>>> remap: %p --> %p %9d %9d %s",
                        a_pvMem, moved, (int)a_u64Offset, (int)a_u64ViewSize, e->szName[0] ? e->szName : "(null file)");
  };
  if (!e->pfile) {
    OSLOG(OS_LOG_PROGRAM, "mem>>> pfile is null...");
    LogCallerError(a_szFile, a_iLine);
    logRemap();
    return nullptr;
  }
  const unsigned long page = m.m_u64PageSize;
  void* start;
  size_t length;
  MappedExtent(*e, page, &start, &length);
  // The old view goes before the file is cut, so no page of it is left past the new end. From here
  // on a_pvMem serves only as text for the log.
  if (munmap(start, length) != 0) {
    OSLOG(OS_LOG_PROGRAM, "mem>>> munmap failed...");
    LogCallerError(a_szFile, a_iLine);
    logRemap();
    return nullptr;
  }

  // The size can only shrink; 0, negative or larger values leave it alone. From 200000 to 100000:
  // cutAt is (100000 + 65535) / 65536 * 65536 = 131072, the file is cut there, while u64Size
  // becomes 100000 and m_u64CB drops by 100000.
  if (a_lNewFileSize >= 1 && (unsigned long long)a_lNewFileSize < e->u64Size) {
    // Cut to whole 64 KiB units, never past the file's current end.
    unsigned long long cutAt = ((unsigned long long)a_lNewFileSize + kRemapCutUnit - 1) / kRemapCutUnit * kRemapCutUnit;
    struct stat st;
    if (fstat(fileno(e->pfile), &st) == 0 && cutAt < (unsigned long long)st.st_size) {
      if (fseek(e->pfile, (long)cutAt, SEEK_SET) != 0 || ftruncate(fileno(e->pfile), (off_t)cutAt) != 0)
        OSLOGDBG(OS_LOG_INFO, "ftruncate failed...");
    }
    m.m_u64CB -= e->u64Size - (unsigned long long)a_lNewFileSize;
    e->u64Size = (unsigned long long)a_lNewFileSize;
  }

  const bool readOnly = (e->u32Flags & OS_SHAREDFLAG_READONLY) != 0;
  const int share = (e->u32Flags & OS_SHAREDFLAG_PRIVATE) ? MAP_PRIVATE : MAP_SHARED;
  unsigned long long offset = a_u64Offset;
  unsigned long long pageStart = 0;
  unsigned long long mapLength = page;
  // A view size of 0 keeps just one page at the start of the file mapped, whatever the offset, so
  // that the entry still has an address.
  if (a_u64ViewSize) {
    pageStart = PageDown(offset, page);
    mapLength = offset - pageStart + a_u64ViewSize;
    // A view reaching past the end is cut. Offset 70000, view 50000, size 100000, 4096-byte pages:
    // pageStart 69632, mapLength first 50368, then 30368; the result is map + 368 and u64Mapped
    // 30000.
    if (offset + a_u64ViewSize > e->u64Size) mapLength = e->u64Size - pageStart;
  } else {
    offset = 0;
  }
  void* map = mmap(nullptr, (size_t)mapLength, readOnly ? PROT_READ : PROT_READ | PROT_WRITE, share,
                   fileno(e->pfile), (off_t)pageStart);
  // The old view is already gone, so the entry stays in the table without file and without
  // mapping. The flag is cleared along with the lock that fclose ends; otherwise SharedTestLock
  // would still report it as held.
  if (map == MAP_FAILED) {
    OSLOG(OS_LOG_PROGRAM, "mem>>> mmap failed...<%s>", e->szName);
    LogCallerError(a_szFile, a_iLine);
    fclose(e->pfile);  // ends the first-byte lock too
    e->pfile = nullptr;
    e->u32Flags &= ~OS_SHAREDFLAG_LOCKED;
    logRemap();
    return nullptr;
  }
  moved = (char*)map + (offset - pageStart);
  // Hands Manage the new address, so that lookups by address find the entry there from now on.
  uintptr_t extra = (uintptr_t)moved;
  m.Manage(nullptr, &extra, e, OS_MEMTRACKER_MOVE);
  e->u64Offset = offset;
  e->u64Mapped = mapLength - (offset - pageStart);
  logRemap();
  return moved;
}

namespace {

// The mapping entry of an address for the lock operations, or null after
// logging why there is none.
OsMemInfo* LockTarget(COsMemImpl& a_m, const void* a_pvMem, const char* a_szFile, int a_iLine) {
  OsMemInfo* e = a_m.Manage(a_pvMem, nullptr, nullptr, OS_MEMTRACKER_FIND);
  if (e && e->eosmemtype == OS_MEMTYPE_MEMORYMAP) return e;
  OSLOG(OS_LOG_PROGRAM, "%s", e ? "mem>>> This isn't a memory mapped pointer..." : "mem>>> Manage didn't find mapping...");
  LogCallerError(a_szFile, a_iLine);
  return nullptr;
}

}  // namespace

// Tries once and does not wait. The lock is a flag, not a count: calling this again while it is
// held reports OS_STS_LOCK_HELD, and one SharedUnlock ends it.
EOSSTS COsMem::SharedLock(const void* a_pvMem, const char* a_szFile, int a_iLine) {
  MEM_BODY_OR(OS_STS_FAIL);
  if (!a_pvMem) {
    OSLOG(OS_LOG_PROGRAM, "mem>>> a_pvMem is NULL...");
    return OS_STS_FAIL;
  }
  std::lock_guard<std::recursive_mutex> guard(m_posmemimpl->m_tableLock);
  OsMemInfo* e = LockTarget(*m_posmemimpl, a_pvMem, a_szFile, a_iLine);
  if (!e) return OS_STS_LOCK_NOT_HELD;
  if (!(e->u32Flags & OS_SHAREDFLAG_LOCKED) && TryFirstByteLock(e->pfile)) e->u32Flags |= OS_SHAREDFLAG_LOCKED;
  return (e->u32Flags & OS_SHAREDFLAG_LOCKED) ? OS_STS_LOCK_HELD : OS_STS_LOCK_NOT_HELD;
}

// Reads the flag of this mapping without asking the kernel, so OS_STS_LOCK_NOT_HELD says nothing
// about another mapping or process holding the byte.
EOSSTS COsMem::SharedTestLock(const void* a_pvMem, const char* a_szFile, int a_iLine) {
  MEM_BODY_OR(OS_STS_FAIL);
  if (!a_pvMem) {
    OSLOG(OS_LOG_PROGRAM, "mem>>> a_pvMem is NULL...");
    return OS_STS_FAIL;
  }
  std::lock_guard<std::recursive_mutex> guard(m_posmemimpl->m_tableLock);
  OsMemInfo* e = LockTarget(*m_posmemimpl, a_pvMem, a_szFile, a_iLine);
  return e && (e->u32Flags & OS_SHAREDFLAG_LOCKED) ? OS_STS_LOCK_HELD : OS_STS_LOCK_NOT_HELD;
}

// Past the null checks the answer is OS_STS_LOCK_NOT_HELD in each case, also for an unknown
// address or a lock that was not held: it gives the state, not whether something was released.
EOSSTS COsMem::SharedUnlock(const void* a_pvMem, const char* a_szFile, int a_iLine) {
  MEM_BODY_OR(OS_STS_FAIL);
  if (!a_pvMem) {
    OSLOG(OS_LOG_PROGRAM, "mem>>> a_pvMem is NULL...");
    return OS_STS_FAIL;
  }
  std::lock_guard<std::recursive_mutex> guard(m_posmemimpl->m_tableLock);
  OsMemInfo* e = LockTarget(*m_posmemimpl, a_pvMem, a_szFile, a_iLine);
  if (e && (e->u32Flags & OS_SHAREDFLAG_LOCKED)) {
    e->u32Flags &= ~OS_SHAREDFLAG_LOCKED;
    ReleaseFirstByteLock(e->pfile);
  }
  return OS_STS_LOCK_NOT_HELD;
}

namespace {

// OS_STS_FAIL means a missing body or a null address. An address that is no mapping is logged and
// still gives OS_STS_SUCCESS, and so does a failing msync, so the result is no proof that data was
// written.
EOSSTS SyncMapping(COsMemImpl* a_pm, const void* a_pvMem, int a_iFlags) {
  if (!a_pm) {
    OSLOG(OS_LOG_PROGRAM, "mem>>> m_posmemimpl is null...");
    return OS_STS_FAIL;
  }
  if (!a_pvMem) {
    OSLOG(OS_LOG_PROGRAM, "mem>>> a_pvMem is NULL...");
    return OS_STS_FAIL;
  }
  std::lock_guard<std::recursive_mutex> guard(a_pm->m_tableLock);
  OsMemInfo* e = a_pm->Manage(a_pvMem, nullptr, nullptr, OS_MEMTRACKER_FIND);
  if (!e || e->eosmemtype != OS_MEMTYPE_MEMORYMAP) {
    OSLOG(OS_LOG_PROGRAM, "%s", e ? "mem>>> This isn't a memory mapped pointer..." : "mem>>> Manage didn't find mapping...");
    return OS_STS_SUCCESS;
  }
  if (!e->pfile) return OS_STS_SUCCESS;
  void* start;
  size_t length;
  MappedExtent(*e, a_pm->m_u64PageSize, &start, &length);
  msync(start, length, a_iFlags);
  return OS_STS_SUCCESS;
}

}  // namespace

EOSSTS COsMem::SharedFlush(const void* a_pvMem) { return SyncMapping(m_posmemimpl, a_pvMem, MS_SYNC); }

// MS_INVALIDATE additionally asks that other mappings of the file see what was written.
EOSSTS COsMem::SharedSync(const void* a_pvMem) {
  return SyncMapping(m_posmemimpl, a_pvMem, MS_SYNC | MS_INVALIDATE);
}

EOSSTS COsMem::SharedSetMode(EOSSHAREDMODE a_eMode, const char* a_szFile, int a_iLine) {
  if (!m_posmemimpl) {
    OSLOG(OS_LOG_PROGRAM, "mem>>> m_posmemimpl is null...");
    LogCallerError(a_szFile, a_iLine);
    return OS_STS_FAIL;
  }
  m_posmemimpl->m_eSharedMode = a_eMode;
  return OS_STS_SUCCESS;
}

// Gives back the mode it replaces, so a caller can set it again later.
EOSSHAREDMODE COsMem::SetSharedMode(EOSSHAREDMODE a_eMode) {
  MEM_BODY_OR(OS_SHAREDMODE_UNDEFINED);
  EOSSHAREDMODE previous = m_posmemimpl->m_eSharedMode;
  m_posmemimpl->m_eSharedMode = a_eMode;
  LogSharedMode("new", a_eMode);
  return previous;
}

namespace {

void FillSettings(COsMemImpl& a_m, OsMemInfo* a_pentry, OsMemSettings* a_psettings) {
  memset(a_psettings, 0, sizeof *a_psettings);
  a_psettings->u32Index = (unsigned int)a_m.IndexOf(a_pentry);
  a_psettings->pvMem = a_pentry->pvMem;
  a_psettings->eosmemtype = a_pentry->eosmemtype;
  a_psettings->u64Size = a_pentry->u64Size;
  a_psettings->u64Offset = a_pentry->u64Offset;
  a_psettings->u64Mapped = a_pentry->u64Mapped;
  snprintf(a_psettings->szName, sizeof a_psettings->szName, "%s", a_pentry->szName);
}

// The settings of the mapping found under the key (a path, or an address);
// the key text names it when it is not found.
EOSSTS SettingsOf(COsMemImpl& a_m, const void* a_pvKey, EOSMEMTRACKER a_eFind, const char* a_szKeyText,
                  OsMemSettings* a_psettings, int a_iQuiet) {
  if (!a_psettings) {
    OSLOG(OS_LOG_PROGRAM, "mem>>> a_posmemsettings is NULL...");
    return OS_STS_FAIL;
  }
  // The lock is kept until FillSettings has copied the entry, so the settings stay readable after
  // the entry changes. a_eFind must suit the key: a name search for a path, an address search for
  // a pointer.
  std::lock_guard<std::recursive_mutex> guard(a_m.m_tableLock);
  OsMemInfo* e = a_m.Manage(a_pvKey, nullptr, nullptr, a_eFind);
  if (!e) {
    if (a_iQuiet)
      OSLOGDBG(OS_LOG_INFO, "mem>>> Manage didn't find mapping (this is okay)...%s", a_szKeyText);
    else
      OSLOG(OS_LOG_PROGRAM, "mem>>> Manage didn't find mapping...%s", a_szKeyText);
    return OS_STS_FAIL;
  }
  FillSettings(a_m, e, a_psettings);
  return OS_STS_SUCCESS;
}

}  // namespace

EOSSTS COsMem::GetSettings(const char* a_szPath, OsMemSettings* a_psettings, int a_iQuiet) {
  MEM_BODY_OR(OS_STS_FAIL);
  if (!a_szPath) {
    OSLOG(OS_LOG_PROGRAM, "mem>>> a_szFile is NULL...");
    return OS_STS_FAIL;
  }
  char key[OS_PATH_SIZE + 2];
  snprintf(key, sizeof key, "<%s>", a_szPath);
  return SettingsOf(*m_posmemimpl, a_szPath, OS_MEMTRACKER_FINDNAME, key, a_psettings, a_iQuiet);
}

EOSSTS COsMem::GetSettings(void* a_pvMem, OsMemSettings* a_psettings, int a_iQuiet) {
  MEM_BODY_OR(OS_STS_FAIL);
  if (!a_pvMem) {
    OSLOG(OS_LOG_PROGRAM, "mem>>> a_pvMem is NULL...");
    return OS_STS_FAIL;
  }
  char key[32];
  snprintf(key, sizeof key, "%p", a_pvMem);
  return SettingsOf(*m_posmemimpl, a_pvMem, OS_MEMTRACKER_FIND, key, a_psettings, a_iQuiet);
}

// Only records memory that is already there: nothing is allocated, and the whole size counts as
// mapped.
EOSSTS COsMem::AddExternal(void* a_pvMem, unsigned long a_u64Size) {
  MEM_BODY_OR(OS_STS_FAIL);
  COsMemImpl& m = *m_posmemimpl;
  std::lock_guard<std::recursive_mutex> guard(m.m_tableLock);
  m.m_u32AC++;
  m.m_u32CC++;
  OsMemInfo* e = m.Manage(a_pvMem, nullptr, nullptr, OS_MEMTRACKER_ADD);
  if (!e) {
    OSLOG(OS_LOG_PROGRAM, "mem>>> Manage failed...<%p>", a_pvMem);
    return OS_STS_FAIL;
  }
  e->eosmemtype = OS_MEMTYPE_EXTERNAL;
  e->u64Size = a_u64Size;
  e->u64Mapped = a_u64Size;
  m.CountAllocation(a_u64Size);
  if (OsMemLogLevel())
    OSLOG(OS_LOG_MEM_SHARED, "mem>>> e+   AD:%p   SZ:%-9d  AC:%-6d  FC:%-6d  CC:%-6d  CB:%-9llu  PB:%-9llu", a_pvMem,
          (int)a_u64Size, (int)m.m_u32AC, (int)m.m_u32FC, (int)m.m_u32CC, m.m_u64CB, m.m_u64PB);
  return OS_STS_SUCCESS;
}

// Limited to virtual blocks: mprotect works on whole pages and wants a page-aligned start, whereas
// a malloc block can share its pages with other data.
EOSSTS COsMem::SetAccess(void* a_pvMem, EOSMEMACCESS a_eAccess) {
  MEM_BODY_OR(OS_STS_FAIL);
  std::lock_guard<std::recursive_mutex> guard(m_posmemimpl->m_tableLock);
  OsMemInfo* e = m_posmemimpl->Manage(a_pvMem, nullptr, nullptr, OS_MEMTRACKER_FIND);
  if (!e) {
    OSLOG(OS_LOG_PROGRAM, "mem>>> SetAccess on unmanaged handle...");
    return OS_STS_FAIL;
  }
  if (e->eosmemtype != OS_MEMTYPE_VIRTUAL) {
    OSLOG(OS_LOG_PROGRAM, "mem>>> Unrecognized memtype...%d", (int)e->eosmemtype);
    return OS_STS_FAIL;
  }
  int prot;
  if (a_eAccess == OS_MEMACCESS_READONLY) {
    prot = PROT_READ;
  } else if (a_eAccess == OS_MEMACCESS_READWRITE) {
    prot = PROT_READ | PROT_WRITE;
  } else {
    OSLOG(OS_LOG_PROGRAM, "mem>>> Unrecognized a_eosmemaccess...%d", (int)a_eAccess);
    return OS_STS_FAIL;
  }
  if (mprotect(e->pvMem, (size_t)e->u64Size, prot) != 0) {
    OSLOG(OS_LOG_PROGRAM, "mem>>> mprotect failed...");
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

// Without a body the answer is 1 instead of 0, so dividing by it stays defined and rounding to it
// changes nothing.
unsigned long COsMem::GetPageSize() { return m_posmemimpl ? m_posmemimpl->m_u64PageSize : 1; }

// The size is only checked for 0. The token goes back through ReleaseVirtualMemory and is not
// entered in the memory table.
void* COsMem::ReserveVirtualMemory(unsigned long a_u64Size) {
  if (!a_u64Size) {
    OSLOG(OS_LOG_PROGRAM, "a_u64Size is 0...");
    return nullptr;
  }
  // No address space is reserved here: the token only stands for it.
  return malloc(1);
}

void COsMem::ReleaseVirtualMemory(void* a_pvToken) { free(a_pvToken); }

// Measures nothing: the list is cleared and gets one fixed entry, whatever the state of the
// address space.
EOSSTS COsMem::GetFreeContiguousList(OsMemList* a_plist) {
  if (!a_plist) {
    OSLOG(OS_LOG_PROGRAM, "mem>>> a_posmemlist is null...");
    return OS_STS_FAIL;
  }
  memset(a_plist, 0, sizeof *a_plist);
  a_plist->u32Count = 1;
  a_plist->au64Size[0] = 0x40000000;
  return OS_STS_SUCCESS;
}
