// The body of the memory manager, shared by its source files (tracked
// memory, shared segments).  Not for use outside the memory manager.
#ifndef OS_COSMEMIMPL_H
#define OS_COSMEMIMPL_H

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

#include "os/os_coslnk.h"
#include "os/os_cosmem.h"

// The table starts with this many entries and grows by as many again when
// it is full, so that every block handed out is tracked and released.
constexpr size_t kOsMemTableChunk = 2048;
constexpr unsigned long kOsMemHeapExtra = 64;

// Table indexes by block address: open addressing with linear probing, so
// that adding and removing a block allocates nothing.  One address may be
// present more than once (outside memory registered twice).
class OsMemAddressIndex {
 public:
  // Throws std::bad_alloc when it cannot grow.
  void Insert(const void* a_pvKey, size_t a_index);
  // The lowest index recorded for the address.
  bool FindLowest(const void* a_pvKey, size_t* a_pindex) const;
  bool Contains(const void* a_pvKey, size_t a_index) const;
  void Erase(const void* a_pvKey, size_t a_index);
  void Reserve(size_t a_count);

 private:
  struct Slot {
    const void* pvKey;  // null: empty
    size_t index;
  };
  size_t Home(const void* a_pvKey) const;
  void Rehash(size_t a_capacity);
  std::vector<Slot> m_slots;
  size_t m_count = 0;
};

struct OsMemGlobal {
  char szName[128];
  void* pvValue;
  void (*pfnDestroy)(void*);
};

class COsMemImpl {
 public:
  explicit COsMemImpl(EOSMEMMETHOD a_eMethod, int a_iDestroy);

  // The table operations; the caller holds the table lock when other
  // threads may use the table.  a_puExtra is the index for
  // OS_MEMTRACKER_FINDNEXTNAME and the new address for OS_MEMTRACKER_MOVE.
  OsMemInfo* Manage(const void* a_pvAddress, uintptr_t* a_puExtra, OsMemInfo* a_pentry,
                    EOSMEMTRACKER a_eOperation);
  // The index of an entry of the table, or -1.
  long IndexOf(const OsMemInfo* a_pentry);
  size_t EntryCount() const { return m_nextFresh; }
  OsMemInfo& EntryAt(size_t a_index) { return m_entries[a_index]; }

  void CountAllocation(unsigned long long a_u64Bytes);
  void CountRelease(unsigned long long a_u64Bytes);

  EOSMEMMETHOD m_eMethod;
  unsigned int m_u32AC = 0;        // allocations made
  unsigned int m_u32CC = 0;        // blocks alive
  unsigned long long m_u64CB = 0;  // bytes alive
  unsigned long long m_u64PB = 0;  // peak of bytes alive
  unsigned int m_u32FC = 0;        // releases made
  int m_iDestroy;
  unsigned long m_u64PageSize;
  // Recursive: the thread-safe operations call Alloc and Free while they
  // hold it, and a failed allocation dumps the table under it.
  std::recursive_mutex m_tableLock;
  EOSSHAREDMODE m_eSharedMode = OS_SHAREDMODE_UNDEFINED;
  OsMemNotOwnerAlloc m_pfnAlloc = nullptr;
  OsMemNotOwnerFree m_pfnFree = nullptr;
  OsMemNotOwnerLock m_pfnLock = nullptr;
  OsMemNotOwnerUnlock m_pfnUnlock = nullptr;
  // Where each thread-safe key was last seen in the table, so that the
  // builders that fetch their block for every write need not scan it.
  std::unordered_map<std::string, size_t> m_threadSafeIndex;
  // The named globals live in a locked list; the mutex only keeps the list
  // from going away under a caller between GlobalStart and GlobalStop.
  std::mutex m_globalsLock;
  COsLnk* m_poslnkGlobals = nullptr;

 private:
  OsMemInfo* Add(const void* a_pvAddress);
  OsMemInfo* FindByAddress(const void* a_pvAddress, size_t* a_pindex);
  void Clear(size_t a_index);

  // Entries never move (a deque keeps them in place while it grows).
  std::deque<OsMemInfo> m_entries;
  size_t m_nextFresh = 0;  // entries from here on have never been used
  std::priority_queue<size_t, std::vector<size_t>, std::greater<size_t>> m_freeSlots;
  OsMemAddressIndex m_byAddress;
};

#define MEM_BODY_OR(...) OS_BODY_OR_RETURN(m_posmemimpl, OS_LOG_PROGRAM, "mem>>> m_posmemimpl is null...", __VA_ARGS__)

// The letter of a type in the "mem>>>" lines.
char OsMemTypeLetter(int a_eType, bool a_blRelease);
// The caller's file and line for messages that name the caller.
void OsMemLogCaller(const char* a_szFile, long a_lLine, unsigned int a_eFlag, const char* a_szText);
bool OsMemLogLevel();
// Tears a file-backed mapping down (flush or discard, delete, unmap, restore
// the file size, close); the caller removes the entry.
void OsMemReleaseMapping(OsMemInfo* a_pentry, unsigned long a_u64PageSize);
// A number from the configuration (section 1), read with automatic base; 0
// without configuration store.
long OsMemConfigNumber(unsigned int a_u32Tag);

#endif
