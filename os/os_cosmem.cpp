// Tracked memory: every block lives in the memory table from its allocation
// to its release, and each allocation and release is traced in the debug
// log while the debug level is not zero.
#include "os/os_cosmem.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

#include "os/os_coscfg.h"
#include "os/os_cosmemimpl.h"

// Hands out and releases memory for the process through one COsMem object, keeping the table and
// counters in a separate body, COsMemImpl. Alloc picks a source for the block, enters it in the
// table through Manage and records its type and size there. Free finds that entry again and lets
// the recorded type decide how the memory goes back. Blocks for another module pass through the
// table only long enough to be counted, so they take their own release path. The table, the
// counters and the registered module functions share one recursive lock, which Alloc and both
// releases take only when a_blLock is set.
COsMem* g_posmem = nullptr;

namespace {

const unsigned int kNotOwner = OS_LOG_MEM_NOTOWNER;

// The mask drops the bits from 0x8000 up; the rest must equal OS_LOG_MEM_SHARED exactly, so a kind
// with one more low bit set does not count as virtual.
bool IsVirtualKind(unsigned int a_eKind) { return (a_eKind & 0x7FFF) == OS_LOG_MEM_SHARED; }

void LogNoBody(const char* a_szFile, long a_lLine) {
  OSLOG(OS_LOG_PROGRAM, "mem>>> m_posmemimpl is null...");
  OsMemLogCaller(a_szFile, a_lLine, OS_LOG_ERROR, "mem>>> Error occurred here...");
}

// One "mem>>>" line of an allocation or release, with the counters after
// the change.
void LogBlockLine(const COsMemImpl& a_m, const char* a_szFile, long a_lLine, unsigned int a_eFlag,
                  char a_cLetter, const char* a_szMark, const void* a_pv, unsigned long long a_u64Size,
                  const char* a_szName) {
  // Tested first so that nothing is formatted while tracing is off. Callers change the counters
  // before calling, because the line shows them as they stand now.
  if (!OsMemLogLevel()) return;
  g_poslog->Message(a_szFile ? a_szFile : "", (int)a_lLine, a_eFlag,
                    "mem>>> %c%s AD:%p   SZ:%-9d  AC:%-6d  FC:%-6d  CC:%-6d  CB:%-9llu  PB:%-9llu  FN:%s", a_cLetter,
                    a_szMark, a_pv, (int)a_u64Size, (int)a_m.m_u32AC, (int)a_m.m_u32FC, (int)a_m.m_u32CC,
                    a_m.m_u64CB, a_m.m_u64PB, a_szName ? a_szName : "");
}

// Rounds up to whole pages: with 4096-byte pages, 5000 becomes 9095 / 4096 = 2 pages, or 8192
// bytes. A size of 0 is raised to 1 and so yields one page, since mmap rejects a length of zero.
unsigned long long RoundToPages(unsigned long long a_u64Size, unsigned long a_u64Page) {
  if (a_u64Size == 0) a_u64Size = 1;
  return (a_u64Size + a_u64Page - 1) / a_u64Page * a_u64Page;
}

// The checks both releases start with; true when the call ends here.
bool FreeRefused(const COsMemImpl* a_pimpl, const void* a_pvBlock, const char* a_szFile, long a_lLine) {
  if (!a_pimpl) {
    LogNoBody(a_szFile, a_lLine);
    return true;
  }
  // Unlike plain free, a null block is reported as an error, though the call still ends without
  // harm to the table or counters.
  if (!a_pvBlock) {
    OSLOG(OS_LOG_PROGRAM, "mem>>> Attempt to free a NULL value...");
    OsMemLogCaller(a_szFile, a_lLine, OS_LOG_ERROR, "mem>>> The error occurred here...");
    return true;
  }
  return false;
}

}  // namespace

COsMem::COsMem(EOSMEMMETHOD a_eMethod, int a_iDestroy) : m_posmemimpl(nullptr) {
  g_posmem = this;
  // If this allocation fails the pointer stays null and the object still exists, which is why
  // Alloc and both releases test the body before using it.
  m_posmemimpl = new (std::nothrow) COsMemImpl(a_eMethod, a_iDestroy);
}

COsMem::~COsMem() {
  GlobalStop();
  // GlobalStop has to come first, while the body still exists. With m_iDestroy zero the body is
  // left allocated.
  if (m_posmemimpl && m_posmemimpl->m_iDestroy) {
    OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p delete-object", (void*)m_posmemimpl);
    delete m_posmemimpl;
    m_posmemimpl = nullptr;
  }
  // The constructor makes the newest object the global one, so an older object that is destroyed
  // later must not clear its successor's pointer.
  if (g_posmem == this) g_posmem = nullptr;
}

void* COsMem::Alloc(unsigned long a_u64Size, const char* a_szFile, int a_iLine, unsigned int a_eKind, bool a_blLock,
                    const char* a_szName) {
  if (!m_posmemimpl) {
    LogNoBody(a_szFile, a_iLine);
    return nullptr;
  }
  // A zero size is only reported. The heap path then still allocates kOsMemHeapExtra bytes, and
  // the shared path one page.
  if (a_u64Size == 0) {
    OSLOG(OS_LOG_ERROR, "mem>>> a_sizetBytes is 0...");
    OsMemLogCaller(a_szFile, a_iLine, OS_LOG_PROGRAM, "mem>>> Error occurred here (we're going to keep going)...");
  }
  COsMemImpl& m = *m_posmemimpl;
  // The lock is deferred so that a_blLock can decide. A caller passing false must itself keep
  // other threads out; one that already holds the lock may pass true, as it is recursive.
  std::unique_lock<std::recursive_mutex> guard(m.m_tableLock, std::defer_lock);
  if (a_blLock) guard.lock();
  m.m_u32AC++;
  m.m_u32CC++;

  const bool notOwner = (a_eKind & kNotOwner) != 0;
  void* block = nullptr;
  unsigned long long allocated = 0;
  // This is the type for heap blocks; the shared path below replaces it. A block from the module
  // function keeps it too, so the type alone does not tell where a block came from.
  EOSMEMTYPE type = m.m_eMethod == OS_MEM_METHOD_GLOBALALLOC ? OS_MEMTYPE_GLOBALALLOC : OS_MEMTYPE_MALLOC;
  bool fromOtherModule = false;
  if (notOwner && m.m_pfnAlloc) {
    block = m.m_pfnAlloc((unsigned int)a_u64Size);
    allocated = a_u64Size;
    fromOtherModule = true;
    if (block) memset(block, 0, allocated);
  } else if (IsVirtualKind(a_eKind)) {
    allocated = RoundToPages(a_u64Size, m.m_u64PageSize);
    void* p = mmap(nullptr, allocated, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    block = p == MAP_FAILED ? nullptr : p;  // a fresh anonymous mapping is already zero
    type = OS_MEMTYPE_VIRTUAL;
  } else if (m.m_eMethod == OS_MEM_METHOD_MALLOC || m.m_eMethod == OS_MEM_METHOD_GLOBALALLOC) {
    allocated = (unsigned long long)a_u64Size + kOsMemHeapExtra;
    // The sum is unsigned, so a result smaller than the request means it wrapped round.
    // posix_memalign reports failure by its return value and need not set the pointer, hence the
    // explicit null.
    if (allocated < a_u64Size || posix_memalign(&block, 16, allocated) != 0) block = nullptr;
    if (block) memset(block, 0, allocated);
  } else {
    OSLOG(OS_LOG_PROGRAM, "mem>>> Unrecognized method...%d", (int)m.m_eMethod);
  }

  if (block) {
    OsMemInfo* e = m.Manage(block, nullptr, nullptr, OS_MEMTRACKER_ADD);
    if (e) {
      e->eosmemtype = type;
      e->u64Size = allocated;
      e->u64Mapped = allocated;
      m.CountAllocation(allocated);
      LogBlockLine(m, a_szFile, a_iLine, a_eKind, OsMemTypeLetter(type, false), "+  ", block, allocated, a_szName);
      if (notOwner) {
        // Memory for another module is never kept in the table.
        m.CountRelease(allocated);
        LogBlockLine(m, a_szFile, a_iLine, a_eKind & 0xFFF, OsMemTypeLetter(type, false), "-* ", block, allocated,
                     a_szName);
        m.Manage(nullptr, nullptr, e, OS_MEMTRACKER_REMOVE);
      }
    } else {
      // A block the table cannot hold could never be released by Free:
      // give it back and fail as a failed allocation does.
      OSLOG(OS_LOG_PROGRAM, "mem>>> memory manager failed to allocate...");
      // Must be tested before the type, because a block from the module function carries a heap
      // type and would otherwise go to the wrong release.
      if (fromOtherModule)
        (m.m_pfnFree ? m.m_pfnFree : free)(block);
      else if (type == OS_MEMTYPE_VIRTUAL)
        munmap(block, allocated);
      else
        free(block);
      block = nullptr;
    }
  }

  // Reached both when the source gave no memory and when the table refused the block. The dumps
  // run before the guard is released, so a lock taken above still covers them.
  if (!block) {
    OsMemLogCaller(a_szFile, a_iLine, OS_LOG_PROGRAM, "mem>>> Error occurred here...");
    Dump(nullptr);
    DumpSystem("VsqMemCrash.txt");
  }
  return block;
}

void* COsMem::AllocNotOwner(unsigned long a_u64Size, const char* a_szFile, int a_iLine, unsigned int a_eKind,
                            bool a_blLock, const char* a_szName) {
  // The kind is passed on unchanged: the not-owner bit must already be in a_eKind for Alloc to
  // treat the block as another module's.
  return Alloc(a_u64Size, a_szFile, a_iLine, a_eKind, a_blLock, a_szName);
}

void COsMem::Free(const void* a_pvBlock, const char* a_szFile, long a_lLine, unsigned int a_eKind, bool a_blLock) {
  if (FreeRefused(m_posmemimpl, a_pvBlock, a_szFile, a_lLine)) return;
  COsMemImpl& m = *m_posmemimpl;
  const bool notOwner = (a_eKind & kNotOwner) != 0;
  // Without a module release function there is nothing to look up, as Alloc has already dropped
  // the entry and counted the release. The block goes straight to free, and the counters stay
  // untouched.
  if (notOwner && !m.m_pfnFree) {
    OSLOGDBG(OS_LOG_INFO, "mem>>> freeing value given to us by another DLL...%p", a_pvBlock);
    free(const_cast<void*>(a_pvBlock));
    return;
  }

  std::unique_lock<std::recursive_mutex> guard(m.m_tableLock, std::defer_lock);
  if (a_blLock) guard.lock();
  try {
    OsMemInfo* e = m.Manage(a_pvBlock, nullptr, nullptr, OS_MEMTRACKER_FIND);
    // An address that is not in the table, such as one already released, is reported and left
    // alone rather than passed to free.
    if (!e) {
      OSLOG(OS_LOG_PROGRAM, "mem>>> Can't find managed item...%p", a_pvBlock);
      OsMemLogCaller(a_szFile, a_lLine, OS_LOG_ERROR, "mem>>> The error occurred here...");
      return;
    }
    // Size, type and name are read from the entry here, so counting and logging must come before
    // any removal.
    m.CountRelease(e->u64Size);
    LogBlockLine(m, a_szFile, a_lLine, a_eKind & 0xFFF, OsMemTypeLetter(e->eosmemtype, true), notOwner ? "-**" : "-  ",
                 a_pvBlock, e->u64Size, e->szName);
    if (notOwner) {
      m.Manage(nullptr, nullptr, e, OS_MEMTRACKER_REMOVE);
      return;
    }
    // Copied out because the entry is given up before the block is freed.
    void* block = e->pvMem;
    switch (e->eosmemtype) {
      case OS_MEMTYPE_MALLOC:
      case OS_MEMTYPE_GLOBALALLOC:
        m.Manage(nullptr, nullptr, e, OS_MEMTRACKER_REMOVE);
        free(block);
        break;
      case OS_MEMTYPE_VIRTUAL: {
        // The entry holds the page-rounded length that Alloc mapped, so munmap covers the whole
        // mapping.
        unsigned long long size = e->u64Size;
        munmap(block, size);
        m.Manage(nullptr, nullptr, e, OS_MEMTRACKER_REMOVE);
        break;
      }
      case OS_MEMTYPE_MEMORYMAP:
        // The release reads the mapping's details from the entry, so the entry can be removed only
        // afterwards.
        OsMemReleaseMapping(e, m.m_u64PageSize);
        m.Manage(nullptr, nullptr, e, OS_MEMTRACKER_REMOVE);
        break;
      case OS_MEMTYPE_EXTERNAL:
        // Only the tracking ends here; the memory itself is not released.
        m.Manage(nullptr, nullptr, e, OS_MEMTRACKER_REMOVE);
        break;
      case OS_MEMTYPE_DSM:
        if (m.m_pfnFree) {
          m.Manage(nullptr, nullptr, e, OS_MEMTRACKER_REMOVE);
          m.m_pfnFree(block);
        } else {
          OSLOG(OS_LOG_PROGRAM, "m_pfnfree is null...");
        }
        break;
      default: {
        // Saved for the message below, which is written after the entry is gone.
        int type = (int)e->eosmemtype;
        m.Manage(nullptr, nullptr, e, OS_MEMTRACKER_REMOVE);
        OSLOG(OS_LOG_PROGRAM, "mem>>> Unrecognized eosmemtype...%d", type);
        OsMemLogCaller(a_szFile, a_lLine, OS_LOG_ERROR, "mem>>> The error occurred here...");
        break;
      }
    }
  } catch (...) {
    OSLOG(OS_LOG_PROGRAM, "mem>>> Exception thrown during free...");
    OsMemLogCaller(a_szFile, a_lLine, OS_LOG_ERROR, "mem>>> The error occurred here...");
  }
}

void COsMem::FreeNotOwner(const void* a_pvBlock, const char* a_szFile, long a_lLine, unsigned int a_eKind,
                          bool a_blLock) {
  // Neither the table nor the counters are touched, since Alloc already counted the release of
  // such a block when it handed it out.
  if (FreeRefused(m_posmemimpl, a_pvBlock, a_szFile, a_lLine)) return;
  COsMemImpl& m = *m_posmemimpl;
  std::unique_lock<std::recursive_mutex> guard(m.m_tableLock, std::defer_lock);
  if (a_blLock) guard.lock();
  try {
    if (OsMemLogLevel())
      g_poslog->Message(a_szFile ? a_szFile : "", (int)a_lLine, a_eKind & 0xFFF, "mem>>> x   AD:%p ", a_pvBlock);
    (m.m_pfnFree ? m.m_pfnFree : free)(const_cast<void*>(a_pvBlock));
  } catch (...) {
    OSLOG(OS_LOG_PROGRAM, "mem>>> Exception thrown during free...");
    OsMemLogCaller(a_szFile, a_lLine, OS_LOG_ERROR, "mem>>> The error occurred here...");
  }
}

int COsMem::RegisterNotOwnerFunctions(OsMemNotOwnerAlloc a_pfnAlloc, OsMemNotOwnerFree a_pfnFree,
                                      OsMemNotOwnerLock a_pfnLock, OsMemNotOwnerUnlock a_pfnUnlock) {
  MEM_BODY_OR(1);
  // The four functions are accepted only as a full set; one null pointer leaves the earlier
  // registration as it was.
  if (!a_pfnAlloc || !a_pfnFree || !a_pfnLock || !a_pfnUnlock) {
    OSLOG(OS_LOG_ERROR, "mem>>> null argument...");
    return 1;
  }
  COsMemImpl& m = *m_posmemimpl;
  std::lock_guard<std::recursive_mutex> guard(m.m_tableLock);
  // The setting decides whether the module's functions are used: 1 or 2 stores them, and other
  // values clear all four, so that Alloc uses its own sources. Both outcomes return 0. Later
  // releases use whatever is registered then, not what was in force at allocation.
  long use = OsMemConfigNumber(OS_CFGTAG_FORCE_USEGLOBALALLOC);
  if (use == 1 || use == 2) {
    OSLOGDBG(OS_LOG_INFO, "mem>>> using DSM...");
    m.m_pfnAlloc = a_pfnAlloc;
    m.m_pfnFree = a_pfnFree;
    m.m_pfnLock = a_pfnLock;
    m.m_pfnUnlock = a_pfnUnlock;
  } else {
    OSLOGDBG(OS_LOG_INFO, "mem>>> not using DSM (using GlobalAlloc)...");
    m.m_pfnAlloc = nullptr;
    m.m_pfnFree = nullptr;
    m.m_pfnLock = nullptr;
    m.m_pfnUnlock = nullptr;
  }
  return 0;
}

void* COsMem::Lock(void* a_handle) {
  MEM_BODY_OR(nullptr);
  if (!a_handle) {
    OSLOG(OS_LOG_PROGRAM, "mem>>> a_handle is null...");
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> guard(m_posmemimpl->m_tableLock);
  // With no lock function registered the handle is itself the address, so it is returned
  // unchanged, and Unlock then has nothing to undo.
  return m_posmemimpl->m_pfnLock ? m_posmemimpl->m_pfnLock(a_handle) : a_handle;
}

void COsMem::Unlock(void* a_handle) {
  MEM_BODY_OR();
  if (!a_handle) {
    OSLOG(OS_LOG_PROGRAM, "mem>>> a_handle is null...");
    return;
  }
  std::lock_guard<std::recursive_mutex> guard(m_posmemimpl->m_tableLock);
  if (m_posmemimpl->m_pfnUnlock) m_posmemimpl->m_pfnUnlock(a_handle);
}

int COsMem::Validate(const char* a_szFile, int a_iLine) {
  MEM_BODY_OR(1);
  if (g_poslog && (g_poslog->GetDebugLevel() & 0x200))
    OsMemLogCaller(a_szFile, a_iLine, OS_LOG_INFO, "mem>>> if validation worked, you'd see a message here...");
  return 1;
}

void COsMem::CleanRam() {}
