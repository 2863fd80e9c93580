// The hand-over point between the scan thread and whoever consumes what a
// scan produces: a first-in first-out queue over a fixed number of slots,
// each entry a device status, up to two texts (normally an image's XML
// report) and four counters.  Slots and their text buffers are made once;
// a buffer only grows, so in the steady state pushing and popping allocate
// nothing.
//
// One spin lock guards the whole queue.  It is not recursive, but Push is
// re-entrant on the thread that holds it: the driver assistant is offered
// each entry with the lock held and may push a user-input entry onto the
// same queue from there.
#ifndef DEV_CIMGQUEUE_H
#define DEV_CIMGQUEUE_H

#include <atomic>

#include "dev/dev_types.h"

class CDrvAssistant;
class CDrvAssistantActionUserAction;

// What a dump logs.
enum EIMGQDUMP : int {
  IMGQ_DUMP_ALL = 0,
  IMGQ_DUMP_FIRST = 1,
  IMGQ_DUMP_LAST = 2,
};

// One slot.  A free slot has status 0, counters 0, both texts empty and no
// next link.
struct ImgQueueEntry {
  EDEVSTS edevsts;
  int iSize1;
  char* szText1;
  int iSize2;
  char* szText2;
  int iImageCount;
  int iPageCount;
  int iPageImageCount;
  int iPageSideCount;
  bool blInUse;
  ImgQueueEntry* pNext;
  // How many leading bytes of each buffer may be other than zero: a reset
  // zero-fills only those instead of the whole buffers.
  int iWritten1;
  int iWritten2;
};

class CImgQueue {
 public:
  // The assistant, when given, is offered every entry but user input; the
  // queue does not own it.
  CImgQueue(int a_iSlots, CDrvAssistant* a_pdrvassistant);
  ~CImgQueue();
  CImgQueue(const CImgQueue&) = delete;
  CImgQueue& operator=(const CImgQueue&) = delete;

  // 0 when the entry was queued, taken by the assistant or dropped as a
  // second end of output; DEV_STS_LOWMEMORY when no slot is free or a
  // buffer cannot grow.
  EDEVSTS Push(EDEVSTS a_edevsts, const char* a_szText1, const char* a_szText2, int a_iImageCount, int a_iPageCount,
               int a_iPageImageCount, int a_iPageSideCount, bool a_blDuplicateEnd, bool a_blDump);
  // The removed entry's status, DEV_STS_NOIMAGEAVAILABLE when empty.  Every
  // out-pointer and the second buffer may be null.
  EDEVSTS Pop(char* a_szText1, int a_iSize1, int* a_piImageCount, int* a_piPageCount, int* a_piPageImageCount,
              int* a_piPageSideCount, char* a_szText2, int a_iSize2, bool a_blDump);
  // Whether the entries other than end-of-sheet markers fill the depth.
  bool IsFull(unsigned int a_u32Depth);
  // Whether a slot is free: a push refused while one is has failed for
  // another reason than a full queue.
  bool HasFreeSlot();
  EDEVSTS PeekAtEdevsts();
  // Whether an entry of a status other than those given waits.
  bool HoldsOtherThan(const EDEVSTS* a_aedevsts, int a_iCount);
  // For the image report at the head: 1 when nothing more of its sheet
  // follows, 0 when something does (or the question does not arise), -1
  // while it is still open.
  int CheckEndOfSheetStatus(bool a_blSkipFeeder, bool a_blCheckFlatbed);
  void ResetAll();
  void Copy(CImgQueue* a_pimgqueueSource);
  void Dump(EIMGQDUMP a_eimgqdump);

  // For tests and the benchmark: the slot count and a slot's first buffer size.
  int GetSlotCount() const { return m_iSlots; }
  int GetSize1(int a_iSlot) const { return m_aentry[a_iSlot].iSize1; }

 private:
  void PushLock();
  void PushUnlock();
  void DumpInternal(EIMGQDUMP a_eimgqdump);
  bool OfferToAssistant(EDEVSTS a_edevsts, const char* a_szText1, const char* a_szText2);
  ImgQueueEntry* FindFreeSlot();
  bool HasFreeSlotLocked() const;
  bool StoreTexts(ImgQueueEntry* a_pentry, EDEVSTS a_edevsts, const char* a_szText1, const char* a_szText2,
                  const int a_aiCounters[4]);
  void Append(ImgQueueEntry* a_pentry);
  void ClearSlot(ImgQueueEntry* a_pentry);
  void FreeSlot(ImgQueueEntry* a_pentry);

  void volatile* m_vpvLock;
  int m_iNested;
  std::atomic<unsigned long long> m_u64Owner;
  int m_iSlots;
  ImgQueueEntry* m_aentry;
  ImgQueueEntry* m_pentryHead;
  CDrvAssistant* m_pdrvassistant;
  CDrvAssistantActionUserAction* m_puseraction;
  // Kept so that a push neither walks the list nor scans the slots ahead
  // of the first free one: the last queued entry, and the lowest slot
  // that may be free.
  ImgQueueEntry* m_pentryTail;
  int m_iFreeHint;
};

#endif
