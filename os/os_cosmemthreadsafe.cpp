// Thread-safe memory: per-thread named scratch buffers that grow on demand,
// collected once their thread has ended: at any ThreadSafeFree, and
// whenever a thread fetches a buffer it has none of yet, so that memory
// follows the threads alive and not every thread that ever called, also
// while the builders that fetch them live on.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os/os_cosmemimpl.h"
#include "os/os_costhread.h"

namespace {

bool RefuseName(const char* a_szName, const char* a_szFile, int a_iLine) {
  if (!strchr(a_szName, ':')) return false;
  OSLOG(OS_LOG_PROGRAM, "mem>>> thread-safe names can't have colons in them...");
  OsMemLogCaller(a_szFile, a_iLine, OS_LOG_ERROR, "mem>>> Error occurred here...");
  return true;
}

// The thread id of a key ":name:tid:", or 0.
unsigned long long KeyThread(const char* a_szKey) {
  if (a_szKey[0] != ':') return 0;
  const char* second = strchr(a_szKey + 1, ':');
  if (!second) return 0;
  return strtoull(second + 1, nullptr, 16);
}

void RememberKey(COsMemImpl& a_m, const char* a_szKey, long a_lIndex) {
  if (a_lIndex < 0) return;
  try {
    a_m.m_threadSafeIndex[a_szKey] = (size_t)a_lIndex;
  } catch (...) {
    // Without the note the next call searches the table, as it may.
  }
}

// The entry of a key: where it was last seen when it is still there, else
// the first entry whose name holds the key, searched as the table is.
OsMemInfo* FindKey(COsMemImpl& a_m, const char* a_szKey) {
  auto seen = a_m.m_threadSafeIndex.find(a_szKey);
  if (seen != a_m.m_threadSafeIndex.end()) {
    if (seen->second < a_m.EntryCount()) {
      OsMemInfo& e = a_m.EntryAt(seen->second);
      if ((e.pvMem || e.eosmemtype) && strcmp(e.szName, a_szKey) == 0) return &e;
    }
    a_m.m_threadSafeIndex.erase(seen);
  }
  uintptr_t index = 0;
  OsMemInfo* e = a_m.Manage(a_szKey, &index, nullptr, OS_MEMTRACKER_FINDNEXTNAME);
  if (e) RememberKey(a_m, a_szKey, (long)index);
  return e;
}

// Releases a thread-safe buffer and forgets where its key was.
void ReleaseKeyed(COsMem* a_posmem, COsMemImpl& a_m, OsMemInfo* a_pentry, const char* a_szFile, int a_iLine,
                  unsigned int a_eKind) {
  a_m.m_threadSafeIndex.erase(a_pentry->szName);
  a_posmem->Free(a_pentry->pvMem, a_szFile, a_iLine, a_eKind, false);
}

// Releases the buffers of the threads that no longer run; the caller holds
// the table lock.  A buffer is only ever used by its own thread (what a
// thread hands on is a copy), so none of these is in use.
void CollectEndedThreads(COsMem* a_posmem, COsMemImpl& a_m, const char* a_szFile, int a_iLine, unsigned int a_eKind) {
  for (size_t i = 0; i < a_m.EntryCount(); i++) {
    OsMemInfo& e = a_m.EntryAt(i);
    if (!e.pvMem || e.eosmemtype == OS_MEMTYPE_MEMORYMAP || e.szName[0] != ':') continue;
    unsigned long long tid = KeyThread(e.szName);
    if (tid && !COsThread::IsThreadRunning(tid)) ReleaseKeyed(a_posmem, a_m, &e, a_szFile, a_iLine, a_eKind);
  }
}

}  // namespace

void* COsMem::ThreadSafeAlloc(const char* a_szName, unsigned long a_u64Size, const char* a_szFile, int a_iLine,
                              unsigned int a_eKind) {
  if (!m_posmemimpl) {
    OSLOG(OS_LOG_PROGRAM, "mem>>> m_posmemimpl is null...");
    OsMemLogCaller(a_szFile, a_iLine, OS_LOG_ERROR, "mem>>> Error occurred here...");
    return nullptr;
  }
  const char* refusal = nullptr;
  if (!a_szName || !*a_szName)
    refusal = "mem>>> a_szName is null or an empty string...";
  else if (a_u64Size == 0)
    refusal = "mem>>> a_u64Bytes is 0...";
  else if (a_eKind != OS_LOG_MEM && a_eKind != OS_LOG_MEM_SHARED)
    refusal = "mem>>> a_eoslogflag must be normal or virtual...";
  else if (strchr(a_szName, ':'))
    refusal = "mem>>> thread-safe names can't have colons in them...";
  char key[64];
  if (!refusal) {
    int n = snprintf(key, sizeof key, ":%s:%llx:", a_szName, COsThread::GetThreadId());
    // A cut key could match another name's buffer.
    if (n < 0 || n >= (int)sizeof key) refusal = "mem>>> a_szName is too long...";
  }
  if (refusal) {
    OSLOG(OS_LOG_PROGRAM, "%s", refusal);
    OsMemLogCaller(a_szFile, a_iLine, OS_LOG_ERROR, "mem>>> Error occurred here...");
    return nullptr;
  }

  COsMemImpl& m = *m_posmemimpl;
  std::lock_guard<std::recursive_mutex> guard(m.m_tableLock);
  OsMemInfo* old = FindKey(m, key);
  if (old && old->u64Size >= (unsigned long long)a_u64Size + kOsMemHeapExtra) return old->pvMem;
  // A thread's first buffer of a name: the moment a new thread arrives is
  // when ended ones may have left theirs behind.  The walk costs a thread
  // that keeps its buffers nothing, and the search that missed has just
  // walked the table anyway.
  if (!old) CollectEndedThreads(this, m, a_szFile, a_iLine, a_eKind);
  void* oldBlock = old ? old->pvMem : nullptr;
  unsigned long long oldSize = old ? old->u64Size : 0;

  void* block = Alloc(a_u64Size, a_szFile, a_iLine, a_eKind, false, key);
  if (!block) {
    OSLOG(OS_LOG_PROGRAM, "Alloc failed...");
    return nullptr;
  }
  OsMemInfo* e = m.Manage(block, nullptr, nullptr, OS_MEMTRACKER_FIND);
  if (oldBlock) {
    unsigned long long room = e ? e->u64Size : (unsigned long long)a_u64Size;
    memcpy(block, oldBlock, oldSize < room ? oldSize : room);
    Free(oldBlock, a_szFile, a_iLine, a_eKind, false);
  }
  if (!e) {
    OSLOG(OS_LOG_PROGRAM, "Manage failed while trying to grow thread-safe memory...");
    return block;
  }
  snprintf(e->szName, sizeof e->szName, "%s", key);
  RememberKey(m, key, m.IndexOf(e));
  return block;
}

void COsMem::ThreadSafeFree(const char* a_szName, const char* a_szFile, int a_iLine, unsigned int a_eKind) {
  if (!m_posmemimpl) {
    OSLOG(OS_LOG_PROGRAM, "mem>>> m_posmemimpl is null...");
    OsMemLogCaller(a_szFile, a_iLine, OS_LOG_ERROR, "mem>>> Error occurred here...");
    return;
  }
  if (a_szName && RefuseName(a_szName, a_szFile, a_iLine)) return;
  COsMemImpl& m = *m_posmemimpl;
  std::lock_guard<std::recursive_mutex> guard(m.m_tableLock);

  if (a_szName && *a_szName) {
    char pattern[80];
    int n = snprintf(pattern, sizeof pattern, ":%s:", a_szName);
    if (n > 0 && n < (int)sizeof pattern) {
      uintptr_t index = 0;
      while (OsMemInfo* e = m.Manage(pattern, &index, nullptr, OS_MEMTRACKER_FINDNEXTNAME)) {
        ReleaseKeyed(this, m, e, a_szFile, a_iLine, a_eKind);
        index++;
      }
    }
  }

  // Collect the buffers of threads that have ended, whoever asks.
  CollectEndedThreads(this, m, a_szFile, a_iLine, a_eKind);
}
