/*
 * Keeps fixed-size items in a singly linked list whose nodes sit in pooled blocks, each item right
 * behind its header. Adding takes the first free slot, growing the pool by a block when none is
 * left, and links it in; removing unlinks the node, zeroes its slot and may give a block back. One
 * spin lock guards list and pool, and a walk holds it across calls: take the first or a matching
 * item, step with GetNext, then call Unlock. Item pointers point into the pool, so they hold only
 * until that item is removed.
 */
#include "os/os_coslnk.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cossync.h"
#include "os/os_costhread.h"

namespace {

// The 16-byte header in front of every item.
struct OsLnkNode {
  OsLnkNode* next;
  // Zero means free. Remove returns a slot to the pool just by zeroing it, so the meaning of zero
  // must not change.
  unsigned long long inUse;
};
static_assert(sizeof(OsLnkNode) == 16, "node header is 16 bytes");

inline void* ItemOf(OsLnkNode* a_pnode) { return reinterpret_cast<char*>(a_pnode) + sizeof(OsLnkNode); }
// Plain pointer arithmetic without a check: the item must be a pointer this list handed out, not
// the caller's own copy of the item.
inline OsLnkNode* NodeOf(const void* a_pvItem) {
  return reinterpret_cast<OsLnkNode*>(const_cast<char*>(static_cast<const char*>(a_pvItem)) - sizeof(OsLnkNode));
}

}  // namespace

int OsLnkCompareCallback(const void* a_pvItem, const void* a_pvKey, unsigned long a_u32Size) {
  // The searches here only test for zero, so a null pointer counts as no match, while a size of 0
  // matches anything.
  if (!a_pvItem || !a_pvKey) return -999;
  if (a_u32Size == 0) return 0;
  int c = memcmp(a_pvItem, a_pvKey, a_u32Size);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

class COsLnkImpl {
 public:
  unsigned int itemSize = 0;
  // Header plus item, rounded up to a multiple of 16: a 20-byte item gives 20 + 16 + 15 = 51, cut
  // down to 48.
  unsigned int slotSize = 0;
  // Stays zero when the constructor rejects its sizes; AddAndLock then refuses to add.
  unsigned int perBlock = 0;
  OsLnkNode* head = nullptr;
  unsigned int blockCount = 0;
  char** blocks = nullptr;
  OsLnkCompare compare = nullptr;
  void volatile* vpvLock = nullptr;
  char holderFunction[256] = "";
  char holderFile[512] = "";
  int holderLine = 0;
  unsigned long long holderThread = 0;

  void Lock() { COsSync::SpinLock(&vpvLock); }
  void Release() { COsSync::SpinUnlock(&vpvLock); }
  // Tells that some thread holds the lock, not that the calling one does, so it serves only for
  // the log warnings.
  bool IsHeld() const { return __atomic_load_n(&vpvLock, __ATOMIC_RELAXED) != nullptr; }

  // Numbers run through the blocks in order: with 32 slots per block, number 70 is slot 6 of block
  // 2.
  OsLnkNode* Slot(unsigned int a_u32Number) const {
    return reinterpret_cast<OsLnkNode*>(blocks[a_u32Number / perBlock] + (a_u32Number % perBlock) * slotSize);
  }
  unsigned int SlotCount() const { return blockCount * perBlock; }

  OsLnkNode* FreeSlot() const {
    for (unsigned int n = 0; n < SlotCount(); ++n)
      if (!Slot(n)->inUse) return Slot(n);
    return nullptr;
  }

  bool Grow() {
    char** grown = static_cast<char**>(OsMemAlloc(sizeof(char*) * (blockCount + 2)));
    // The block is not cleared here and FreeSlot reads inUse straight from it, so the allocation
    // has to come back zeroed.
    char* block = grown ? static_cast<char*>(OsMemAlloc((unsigned long)perBlock * slotSize)) : nullptr;
    if (!block) {
      OsMemFree(grown);
      OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
      return false;
    }
    // Only the pointer array is copied. The blocks themselves stay put, which keeps item pointers
    // valid while the list grows.
    if (blocks) memcpy(grown, blocks, sizeof(char*) * blockCount);
    OsMemFree(blocks);
    blocks = grown;
    blocks[blockCount++] = block;
    return true;
  }

  void Place(OsLnkNode* a_pnode, const void* a_pvAfter, bool a_blNewHead) {
    if (!head) {
      head = a_pnode;
    } else if (a_blNewHead) {
      a_pnode->next = head;
      head = a_pnode;
    } else {
      // Stops at the item to insert after, or at the tail when none was given or it is not in the
      // list, so the fallback is to append.
      OsLnkNode* at = head;
      while (at->next && !(a_pvAfter && ItemOf(at) == a_pvAfter)) at = at->next;
      a_pnode->next = at->next;
      at->next = a_pnode;
    }
  }

  // Nodes have no back link, so this searches the pool slot by slot for the node that points here.
  // The head has no predecessor and gives null.
  OsLnkNode* Predecessor(OsLnkNode* a_pnode) const {
    for (unsigned int n = 0; n < SlotCount(); ++n)
      if (Slot(n)->inUse && Slot(n)->next == a_pnode) return Slot(n);
    return nullptr;
  }

  unsigned int FreeInBlock(unsigned int a_u32Block) const {
    unsigned int free = 0;
    for (unsigned int i = 0; i < perBlock; ++i)
      if (!Slot(a_u32Block * perBlock + i)->inUse) ++free;
    return free;
  }

  // Gives back the first entirely free block, once at least 3 free slots
  // remain elsewhere.
  void Shrink() {
    if (blockCount <= 1) return;
    // With 4 slots per block and 4, 2 and 1 of them free, block 0 is the candidate and 2 + 1 = 3
    // are free elsewhere, so it goes. The reserve keeps the next few adds from allocating a block
    // again at once.
    int candidate = -1;
    unsigned int freeElsewhere = 0;
    for (unsigned int b = 0; b < blockCount; ++b) {
      unsigned int free = FreeInBlock(b);
      if (candidate < 0 && free == perBlock)
        candidate = (int)b;
      else
        freeElsewhere += free;
    }
    if (candidate < 0 || freeElsewhere < 3) return;
    char** shorter = static_cast<char**>(OsMemAlloc(sizeof(char*) * (blockCount - 1)));
    if (!shorter) {
      OSLOG(OS_LOG_ERROR, "OsMemAlloc failed...");
      return;
    }
    for (unsigned int b = 0, k = 0; b < blockCount; ++b)
      if ((int)b != candidate) shorter[k++] = blocks[b];
    OsMemFree(blocks[candidate]);
    OsMemFree(blocks);
    blocks = shorter;
    --blockCount;
  }

  void ClearHolder() {
    holderFunction[0] = holderFile[0] = 0;
    holderLine = 0;
    holderThread = 0;
  }

  void SetHolder(const char* a_szFunction, const char* a_szFile, int a_iLine) {
    snprintf(holderFunction, sizeof holderFunction, "%s", a_szFunction);
    snprintf(holderFile, sizeof holderFile, "%s", a_szFile);
    holderLine = a_iLine;
    holderThread = COsThread::GetThreadId();
  }
};

// Variadic so that void methods can pass no return value, as Unlock does.
#define LNK_BODY_OR(...) OS_BODY_OR_RETURN(m_poslnkimpl, OS_LOG_PROGRAM, "m_poslnkimpl is null...", __VA_ARGS__)

COsLnk::COsLnk(unsigned long a_u32ItemSize, unsigned long a_u32ItemsPerBlock, OsLnkCompare a_pfnCompare)
    : m_poslnkimpl(new (std::nothrow) COsLnkImpl) {
  if (!m_poslnkimpl) {
    OSLOG(OS_LOG_PROGRAM, "OsMemNew failed...");
    return;
  }
  OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p  size:%7d  new %s", (void*)m_poslnkimpl, (int)sizeof(COsLnkImpl),
           "COsLnkImpl");
  if (a_u32ItemSize == 0 || a_u32ItemsPerBlock == 0) {
    OSLOG(OS_LOG_PROGRAM, "size is == 0, or chunk is < 32, or we didn't get a compare function...");
    return;
  }
  m_poslnkimpl->itemSize = (unsigned int)a_u32ItemSize;
  // Slots are rounded up to 16 bytes so that every node header stays aligned.
  m_poslnkimpl->slotSize = (unsigned int)((a_u32ItemSize + sizeof(OsLnkNode) + 15) & ~15UL);
  m_poslnkimpl->perBlock = (unsigned int)a_u32ItemsPerBlock;
  m_poslnkimpl->compare = a_pfnCompare ? a_pfnCompare : OsLnkCompareCallback;
}

COsLnk::~COsLnk() {
  if (!m_poslnkimpl) return;
  OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p delete-object", (void*)m_poslnkimpl);
  m_poslnkimpl->Lock();
  for (unsigned int b = 0; b < m_poslnkimpl->blockCount; ++b) OsMemFree(m_poslnkimpl->blocks[b]);
  OsMemFree(m_poslnkimpl->blocks);
  m_poslnkimpl->Release();
  delete m_poslnkimpl;
  m_poslnkimpl = nullptr;
}

void* COsLnk::AddAndLock(const void* a_pvItem, const void* a_pvAfter, bool a_blLock, bool a_blNewHead) {
  LNK_BODY_OR(nullptr);
  COsLnkImpl* l = m_poslnkimpl;
  if (a_blLock && !a_pvAfter && !a_blNewHead)
    l->Lock();
  else if (!a_blLock && !a_pvAfter && !a_blNewHead && !l->IsHeld())
    OSLOG(OS_LOG_ERROR, "AddAndLock: a_pvAfterItem or a_blNewHead set on an unlocked list!!!");
  // From here on a null return leaves a lock taken above in place; Add releases it whether or not
  // the item went in.
  if (!l->perBlock) return nullptr;
  OsLnkNode* node = l->FreeSlot();
  if (!node) {
    if (!l->Grow()) return nullptr;
    node = l->FreeSlot();
    if (!node) {
      OSLOG(OS_LOG_PROGRAM, "poslnk is null...");
      return nullptr;
    }
  }
  if (a_pvItem) memcpy(ItemOf(node), a_pvItem, l->itemSize);
  node->next = nullptr;
  node->inUse = 1;
  l->Place(node, a_pvAfter, a_blNewHead);
  return ItemOf(node);
}

bool COsLnk::Add(const void* a_pvItem, const void* a_pvAfter, bool a_blNewHead) {
  LNK_BODY_OR(false);
  void* added = AddAndLock(a_pvItem, a_pvAfter, true, a_blNewHead);
  m_poslnkimpl->ClearHolder();
  m_poslnkimpl->Release();
  return added != nullptr;
}

void* COsLnk::GetFirstAndLock(const char* a_szFunction, const char* a_szFile, int a_iLine, bool a_blLock) {
  LNK_BODY_OR(nullptr);
  if (!a_szFunction || !a_szFunction[0] || !a_szFile || !a_szFile[0] || a_iLine == 0) {
    OSLOG(OS_LOG_ERROR, "null argument...<%s> <%s> %d", a_szFunction ? a_szFunction : "(null)",
          a_szFile ? a_szFile : "(null)", a_iLine);
    return nullptr;
  }
  if (a_blLock)
    m_poslnkimpl->Lock();
  else if (!m_poslnkimpl->IsHeld())
    OSLOG(OS_LOG_ERROR, "somebody forgot to lock...<%s> <%s> %d", a_szFunction, a_szFile, a_iLine);
  // An empty list returns null with the lock still held, so the caller has to call Unlock after
  // this null too.
  if (!m_poslnkimpl->head) return nullptr;
  m_poslnkimpl->SetHolder(a_szFunction, a_szFile, a_iLine);
  return ItemOf(m_poslnkimpl->head);
}

void* COsLnk::FindAndLock(const char* a_szFunction, const char* a_szFile, int a_iLine, const void* a_pvKey) {
  LNK_BODY_OR(nullptr);
  COsLnkImpl* l = m_poslnkimpl;
  l->Lock();
  if (a_pvKey && l->blocks) {
    for (OsLnkNode* n = l->head; n; n = n->next) {
      if (l->compare(ItemOf(n), a_pvKey, l->itemSize) == 0) {
        l->SetHolder(a_szFunction ? a_szFunction : "", a_szFile ? a_szFile : "", a_iLine);
        return ItemOf(n);
      }
    }
  }
  // Unlike GetFirstAndLock, a miss gives the lock back: the caller unlocks only after a non-null
  // result.
  l->Release();
  return nullptr;
}

void* COsLnk::GetNext(const void* a_pvItem) {
  LNK_BODY_OR(nullptr);
  if (!a_pvItem || !m_poslnkimpl->head) return nullptr;
  // Takes no lock itself; the caller must still hold the one from the start of the walk.
  OsLnkNode* next = NodeOf(a_pvItem)->next;
  return next ? ItemOf(next) : nullptr;
}

void COsLnk::Unlock() {
  LNK_BODY_OR();
  m_poslnkimpl->ClearHolder();
  m_poslnkimpl->Release();
}

void COsLnk::Remove(const void* a_pvKey, bool a_blAll, bool a_blLock) {
  LNK_BODY_OR();
  COsLnkImpl* l = m_poslnkimpl;
  if (a_blLock) l->Lock();
  auto done = [&] { if (a_blLock) l->Release(); };
  if (!l->blocks) return done();
  if (a_blAll) {
    // Zeroing whole blocks frees all slots at once. The blocks stay allocated for later adds.
    for (unsigned int b = 0; b < l->blockCount; ++b) memset(l->blocks[b], 0, (size_t)l->perBlock * l->slotSize);
    l->head = nullptr;
    return done();
  }
  if (!a_pvKey || !l->head) return done();
  // Only the first match in list order is removed; duplicates further on remain.
  OsLnkNode* node = l->head;
  while (node && l->compare(ItemOf(node), a_pvKey, l->itemSize) != 0) node = node->next;
  if (!node) return done();
  if (node == l->head) {
    l->head = node->next;
  } else {
    OsLnkNode* parent = l->Predecessor(node);
    if (!parent) {
      OSLOG(OS_LOG_ERROR, "Failed to find parent...this shouldn't be happening...");
      return done();
    }
    parent->next = node->next;
  }
  // Clears the link as well as the item, so a walk must fetch the next item before it removes the
  // current one. It also has to come before Shrink, which counts free slots.
  memset(node, 0, l->slotSize);
  l->Shrink();
  done();
}

bool COsLnk::IsEmpty() {
  LNK_BODY_OR(true);
  m_poslnkimpl->Lock();
  bool empty = m_poslnkimpl->head == nullptr;
  m_poslnkimpl->Release();
  return empty;
}
