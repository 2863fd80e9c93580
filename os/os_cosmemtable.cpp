// The memory table: the entries of every live block, found by address in
// constant time and by name with a scan.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "os/os_coscfg.h"
#include "os/os_cosmemimpl.h"

// Keeps the table of memory entries and a hash index from address to entry number.
// COsMemImpl::Manage is the entry point: it adds, removes, moves and finds entries, using the
// index for addresses and a scan over m_entries for names. Every change to an entry's pvMem must
// be matched in m_byAddress, since lookups by address trust the index alone. Entry numbers come
// from m_freeSlots first and then from m_nextFresh, the bound of every scan. No method here takes
// a lock; ThreadSafeAlloc and ThreadSafeFree hold m_tableLock around their calls.
size_t OsMemAddressIndex::Home(const void* a_pvKey) const {
  uint64_t x = (uint64_t)(uintptr_t)a_pvKey;
  // Aligned addresses share their low bits, so the high bits are mixed down before the mask picks
  // a slot; otherwise many keys would start on the same few slots.
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  // The mask works only for a power-of-two size: with 256 slots it is 255 and keeps the low eight
  // bits.
  return (size_t)x & (m_slots.size() - 1);
}

void OsMemAddressIndex::Rehash(size_t a_capacity) {
  // The new slots are allocated before anything changes, so a throw here leaves the index as it
  // was.
  std::vector<Slot> old(a_capacity, Slot{nullptr, 0});
  old.swap(m_slots);
  m_count = 0;
  // Each key's home depends on the size, so every key is inserted anew. The capacity must hold
  // them at half load, or Insert would rehash inside this loop.
  for (const Slot& s : old)
    if (s.pvKey) Insert(s.pvKey, s.index);
}

// Doubles from 16 until half the slots suffice: a count of 100 goes 16, 32, 64, 128, 256. It never
// shrinks the index.
void OsMemAddressIndex::Reserve(size_t a_count) {
  size_t capacity = 16;
  while (capacity < a_count * 2) capacity *= 2;
  if (capacity > m_slots.size()) Rehash(capacity);
}

void OsMemAddressIndex::Insert(const void* a_pvKey, size_t a_index) {
  // At least half the slots stay empty, which is what ends every probe loop. With 16 slots the
  // ninth insert grows the index, as 9 * 2 = 18 exceeds 16.
  if ((m_count + 1) * 2 > m_slots.size()) Rehash(m_slots.empty() ? 16 : m_slots.size() * 2);
  size_t mask = m_slots.size() - 1;
  size_t i = Home(a_pvKey);
  while (m_slots[i].pvKey) i = (i + 1) & mask;
  m_slots[i] = Slot{a_pvKey, a_index};
  m_count++;
}

// Reads the whole probe run rather than stopping at the first match, because equal addresses lie
// there in no order of index. On a miss *a_pindex is left untouched.
bool OsMemAddressIndex::FindLowest(const void* a_pvKey, size_t* a_pindex) const {
  if (m_slots.empty() || !a_pvKey) return false;
  size_t mask = m_slots.size() - 1;
  bool found = false;
  for (size_t i = Home(a_pvKey); m_slots[i].pvKey; i = (i + 1) & mask) {
    if (m_slots[i].pvKey == a_pvKey && (!found || m_slots[i].index < *a_pindex)) {
      *a_pindex = m_slots[i].index;
      found = true;
    }
  }
  return found;
}

bool OsMemAddressIndex::Contains(const void* a_pvKey, size_t a_index) const {
  if (m_slots.empty() || !a_pvKey) return false;
  size_t mask = m_slots.size() - 1;
  for (size_t i = Home(a_pvKey); m_slots[i].pvKey; i = (i + 1) & mask)
    if (m_slots[i].pvKey == a_pvKey && m_slots[i].index == a_index) return true;
  return false;
}

// Needs both address and index to match, so that erasing one of two entries with the same address
// leaves the other findable.
void OsMemAddressIndex::Erase(const void* a_pvKey, size_t a_index) {
  if (m_slots.empty() || !a_pvKey) return;
  size_t mask = m_slots.size() - 1;
  size_t i = Home(a_pvKey);
  for (; m_slots[i].pvKey; i = (i + 1) & mask)
    if (m_slots[i].pvKey == a_pvKey && m_slots[i].index == a_index) break;
  if (!m_slots[i].pvKey) return;
  // Shift later members of the probe run back so that no search stops early.
  size_t j = i;
  for (;;) {
    j = (j + 1) & mask;
    if (!m_slots[j].pvKey) break;
    size_t home = Home(m_slots[j].pvKey);
    // A member may fill the hole at i only if its home is not cyclically after i and up to j;
    // otherwise a search from its home would miss it. With 16 slots, hole 14 and j = 1, a member
    // with home 14 moves, while one with home 15 stays.
    bool movable = i <= j ? (home <= i || home > j) : (home <= i && home > j);
    if (movable) {
      m_slots[i] = m_slots[j];
      i = j;
    }
  }
  m_slots[i] = Slot{nullptr, 0};
  m_count--;
}

COsMemImpl::COsMemImpl(EOSMEMMETHOD a_eMethod, int a_iDestroy)
    : m_eMethod(a_eMethod), m_iDestroy(a_iDestroy), m_u64PageSize(4096) {
  long page = sysconf(_SC_PAGESIZE);
  if (page > 0) m_u64PageSize = (unsigned long)page;
  try {
    m_entries.resize(kOsMemTableChunk);
    m_byAddress.Reserve(kOsMemTableChunk);
  } catch (...) {
    // The table starts empty after a failed allocation, and Add tries to grow it when an entry is
    // needed.
    m_entries.clear();
    OSLOG(OS_LOG_PROGRAM, "Well this ain't good...");
  }
}

void COsMemImpl::CountAllocation(unsigned long long a_u64Bytes) {
  m_u64CB += a_u64Bytes;
  if (m_u64CB > m_u64PB) m_u64PB = m_u64CB;
}

void COsMemImpl::CountRelease(unsigned long long a_u64Bytes) {
  m_u32FC++;
  m_u32CC--;
  m_u64CB -= a_u64Bytes;
}

OsMemInfo* COsMemImpl::FindByAddress(const void* a_pvAddress, size_t* a_pindex) {
  // The same address may be registered twice (outside memory); the lowest
  // index is the one a scan from the start would find.
  size_t best = 0;
  if (!m_byAddress.FindLowest(a_pvAddress, &best)) return nullptr;
  if (a_pindex) *a_pindex = best;
  return &m_entries[best];
}

long COsMemImpl::IndexOf(const OsMemInfo* a_pentry) {
  if (!a_pentry) return -1;
  size_t index = 0;
  // With one address at entries 3 and 7, the index yields 3; a pointer to entry 7 then fails the
  // comparison and is found by the scan below.
  if (m_byAddress.FindLowest(a_pentry->pvMem, &index) && &m_entries[index] == a_pentry) return (long)index;
  for (size_t i = 0; i < m_nextFresh; i++)
    if (&m_entries[i] == a_pentry) return (long)i;
  return -1;
}

OsMemInfo* COsMemImpl::Add(const void* a_pvAddress) {
  if (!a_pvAddress) return nullptr;
  try {
    size_t index;
    if (!m_freeSlots.empty()) {
      index = m_freeSlots.top();
      m_freeSlots.pop();
    } else {
      if (m_nextFresh == m_entries.size()) {
        m_entries.resize(m_entries.size() + kOsMemTableChunk);
        OSLOGDBG(OS_LOG_INFO, "mem>>> table grown to %d entries", (int)m_entries.size());
      }
      index = m_nextFresh++;
    }
    try {
      m_byAddress.Insert(a_pvAddress, index);
    } catch (...) {
      // The number was already taken, so it is handed back before the outer handler reports the
      // failure as null.
      m_freeSlots.push(index);
      throw;
    }
    OsMemInfo& e = m_entries[index];
    // A reused or fresh entry starts zeroed apart from its address; the caller fills in size, type
    // and name.
    memset(&e, 0, sizeof e);
    e.pvMem = const_cast<void*>(a_pvAddress);
    return &e;
  } catch (...) {
    OSLOG(OS_LOG_PROGRAM, "mem>>> No free slots...");
    return nullptr;
  }
}

void COsMemImpl::Clear(size_t a_index) {
  OsMemInfo& e = m_entries[a_index];
  // Must come before pvMem is cleared, because the address is the key to erase.
  m_byAddress.Erase(e.pvMem, a_index);
  e.eosmemtype = OS_MEMTYPE_UNDEFINED;
  e.pvMem = nullptr;
  e.u64Size = 0;
  e.u64Offset = 0;
  e.u64Mapped = 0;
  e.szName[0] = 0;
  e.u32Flags = 0;
  e.pfile = nullptr;
  try {
    m_freeSlots.push(a_index);
  } catch (...) {
    // The slot is lost to reuse; the table still works.
  }
}

OsMemInfo* COsMemImpl::Manage(const void* a_pvAddress, uintptr_t* a_puExtra, OsMemInfo* a_pentry,
                              EOSMEMTRACKER a_eOperation) {
  switch (a_eOperation) {
    case OS_MEMTRACKER_ADD:
      return Add(a_pvAddress);

    case OS_MEMTRACKER_REMOVE:
    case OS_MEMTRACKER_MOVE: {
      long index = -1;
      if (a_pentry) {
        index = IndexOf(a_pentry);
      } else {
        size_t found;
        if (FindByAddress(a_pvAddress, &found)) index = (long)found;
      }
      if (index < 0) {
        OSLOG(OS_LOG_PROGRAM, "mem>>> Failed to find address...");
        return nullptr;
      }
      if (a_eOperation == OS_MEMTRACKER_REMOVE) {
        Clear((size_t)index);
        // The entry is already cleared; the pointer only tells the caller that the removal
        // succeeded.
        return &m_entries[(size_t)index];
      }
      OsMemInfo& e = m_entries[(size_t)index];
      // For a move a_puExtra carries the new address, while for FINDNEXTNAME it carries the entry
      // number to start from.
      void* moved = a_puExtra ? (void*)*a_puExtra : nullptr;
      if (e.pvMem == moved) return &e;
      try {
        // The new address goes in before the old one comes out, so a failed insert leaves the
        // entry findable where it was.
        m_byAddress.Insert(moved, (size_t)index);
      } catch (...) {
        OSLOG(OS_LOG_PROGRAM, "mem>>> No free slots...");
        return nullptr;
      }
      m_byAddress.Erase(e.pvMem, (size_t)index);
      e.pvMem = moved;
      return &e;
    }

    case OS_MEMTRACKER_FIND:
      return a_pvAddress ? FindByAddress(a_pvAddress, nullptr) : nullptr;

    case OS_MEMTRACKER_FINDNAME: {
      const char* name = (const char*)a_pvAddress;
      if (!name) return nullptr;
      for (size_t i = 0; i < m_nextFresh; i++) {
        OsMemInfo& e = m_entries[i];
        if ((e.pvMem || e.eosmemtype) && strcmp(e.szName, name) == 0) return &e;
      }
      return nullptr;
    }

    case OS_MEMTRACKER_FINDNEXTNAME: {
      const char* name = (const char*)a_pvAddress;
      size_t start = a_puExtra ? (size_t)*a_puExtra : 0;
      if (name) {
        for (size_t i = start; i < m_nextFresh; i++) {
          OsMemInfo& e = m_entries[i];
          if ((e.pvMem || e.eosmemtype) && strstr(e.szName, name)) {
            // The cursor is left on the match, not after it, so a caller must add one before
            // asking again, as ThreadSafeFree does. The match is by substring, unlike FINDNAME's
            // whole-name comparison.
            if (a_puExtra) *a_puExtra = i;
            return &e;
          }
        }
      }
      if (a_puExtra) *a_puExtra = m_nextFresh;
      return nullptr;
    }
  }
  OSLOG(OS_LOG_PROGRAM, "mem>>> Unrecognized a_eosmemtracker...%d", (int)a_eOperation);
  return nullptr;
}

char OsMemTypeLetter(int a_eType, bool a_blRelease) {
  switch (a_eType) {
    case OS_MEMTYPE_MALLOC: return 'm';
    case OS_MEMTYPE_GLOBALALLOC: return 'g';
    case OS_MEMTYPE_VIRTUAL: return 'v';
    case OS_MEMTYPE_MEMORYMAP: return 'f';
    case OS_MEMTYPE_EXTERNAL: return 'e';
    case OS_MEMTYPE_DSM: return a_blRelease ? 'd' : '.';
    default: return '.';
  }
}

bool OsMemLogLevel() { return g_poslog && g_poslog->GetDebugLevel(); }

void OsMemLogCaller(const char* a_szFile, long a_lLine, unsigned int a_eFlag, const char* a_szText) {
  // The text is passed as an argument to "%s", so a percent sign in it is not read as a format.
  if (g_poslog) g_poslog->Message(a_szFile ? a_szFile : "", (int)a_lLine, a_eFlag, "%s", a_szText);
}

long OsMemConfigNumber(unsigned int a_u32Tag) {
  if (!g_poscfg) return 0;
  const char* text = g_poscfg->Get(OS_CFGSECTION_MAIN, a_u32Tag);
  // Base 0 lets the text choose its notation: "0x10" gives 16 and "010" gives 8. A missing value
  // and text without a number both give 0.
  return text ? strtol(text, nullptr, 0) : 0;
}
