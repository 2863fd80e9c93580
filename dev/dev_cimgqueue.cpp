// The image queue: slots, the lock that admits a nested push, and the
// operations on the list of queued entries.
#include "dev/dev_cimgqueue.h"

#include <algorithm>
#include <cstring>

#include "drv/drv_cdrvassistant.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cossync.h"
#include "os/os_costhread.h"
#include "os/os_cosxml.h"

namespace {

const int kInitialBufferSize = 4096;
const int kGrowthSlack = 1024;

// Replaces a buffer smaller than a_iSize by one of that size (its content is
// not kept).  False, after the line, when the block cannot be had; the old
// buffer then stays.
bool GrowBuffer(char** a_pszBuffer, int* a_piSize, int a_iSize) {
  if (a_iSize <= *a_piSize) return true;
  char* grown = (char*)OsMemAlloc((unsigned long)a_iSize);
  if (!grown) {
    OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
    return false;
  }
  OsMemFree(*a_pszBuffer);
  *a_pszBuffer = grown;
  *a_piSize = a_iSize;
  return true;
}

// Room for a text of the given length: a buffer it does not fit with its
// terminator grows to the length plus the slack.
bool MakeRoom(char** a_pszBuffer, int* a_piSize, size_t a_sizetLength) {
  if ((long)a_sizetLength < *a_piSize) return true;
  return GrowBuffer(a_pszBuffer, a_piSize, (int)a_sizetLength + kGrowthSlack);
}

// Records that the first a_sizetBytes of a slot's buffer were written.
void MarkWritten(int* a_piWritten, size_t a_sizetBytes) {
  if ((long)a_sizetBytes > *a_piWritten) *a_piWritten = (int)a_sizetBytes;
}

// A text copied whole into a slot's buffer that has room for it.
void StoreWhole(char* a_szBuffer, int* a_piWritten, const char* a_szText, size_t a_sizetLength) {
  memcpy(a_szBuffer, a_szText, a_sizetLength + 1);
  MarkWritten(a_piWritten, a_sizetLength + 1);
}

// Copies as much of the text as the buffer holds with its terminator;
// true when it was cut.
bool CutCopy(char* a_szBuffer, unsigned long a_u32Size, const char* a_szText) {
  size_t length = strlen(a_szText);
  bool cut = length >= a_u32Size;
  if (cut) length = a_u32Size - 1;
  memcpy(a_szBuffer, a_szText, length);
  a_szBuffer[length] = 0;
  return cut;
}

// CutCopy into a slot's own buffer, keeping its written extent.
void CutCopyToSlot(char* a_szBuffer, int a_iSize, int* a_piWritten, const char* a_szText) {
  CutCopy(a_szBuffer, (unsigned long)a_iSize, a_szText);
  MarkWritten(a_piWritten, strlen(a_szBuffer) + 1);
}

// A buffer as the reset leaves it: zero over its full size.  Only the part
// written since the last reset can hold anything else (a buffer comes
// zeroed from the allocator).
void ZeroWritten(char* a_szBuffer, int* a_piWritten) {
  if (a_szBuffer && *a_piWritten > 0) memset(a_szBuffer, 0, (size_t)*a_piWritten);
  *a_piWritten = 0;
}

// The text between the open tag and its close tag, cut to the buffer;
// empty when either is missing.
void ElementText(const char* a_szText, const char* a_szOpen, const char* a_szClose, char* a_szValue,
                 unsigned long a_u32Size) {
  a_szValue[0] = 0;
  const char* start = a_szText ? strstr(a_szText, a_szOpen) : nullptr;
  if (!start) return;
  start += strlen(a_szOpen);
  const char* end = strstr(start, a_szClose);
  if (!end) return;
  size_t length = (size_t)(end - start) < a_u32Size ? (size_t)(end - start) : a_u32Size - 1;
  memcpy(a_szValue, start, length);
  a_szValue[length] = 0;
}

}  // namespace

CImgQueue::CImgQueue(int a_iSlots, CDrvAssistant* a_pdrvassistant)
    : m_vpvLock(nullptr),
      m_iNested(0),
      m_u64Owner(0),
      m_iSlots(0),
      m_aentry(nullptr),
      m_pentryHead(nullptr),
      m_pdrvassistant(a_pdrvassistant),
      m_puseraction(nullptr),
      m_pentryTail(nullptr),
      m_iFreeHint(0) {
  if (a_iSlots <= 0) return;
  m_aentry = (ImgQueueEntry*)OsMemAlloc(sizeof(ImgQueueEntry) * (unsigned long)a_iSlots);
  if (!m_aentry) {
    OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
    return;
  }
  for (int i = 0; i < a_iSlots; i++) {
    ImgQueueEntry* entry = &m_aentry[i];
    entry->szText1 = (char*)OsMemAlloc(kInitialBufferSize);
    entry->szText2 = (char*)OsMemAlloc(kInitialBufferSize);
    if (!entry->szText1 || !entry->szText2) {
      OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
      OsMemFree(entry->szText1);
      OsMemFree(entry->szText2);
      entry->szText1 = entry->szText2 = nullptr;
      return;
    }
    entry->iSize1 = entry->iSize2 = kInitialBufferSize;
    m_iSlots = i + 1;
  }
}

CImgQueue::~CImgQueue() {
  for (int i = 0; i < m_iSlots; i++) {
    OsMemFree(m_aentry[i].szText1);
    OsMemFree(m_aentry[i].szText2);
  }
  OsMemFree(m_aentry);
  OsMemDelete(m_puseraction);
}

// ---------------------------------------------------------------------------
// The lock of Push: the holding thread may come back in.

void CImgQueue::PushLock() {
  unsigned long long self = COsThread::GetThreadId();
  if (m_u64Owner.load(std::memory_order_relaxed) == self) {
    m_iNested++;
    OSLOGDBG(OS_LOG_INFO, "imgqueue: thread push reference count incremented %d", m_iNested);
    return;
  }
  COsSync::SpinLock(&m_vpvLock);
  m_u64Owner.store(self, std::memory_order_relaxed);
}

void CImgQueue::PushUnlock() {
  if (m_iNested > 0) {
    m_iNested--;
    OSLOGDBG(OS_LOG_INFO, "imgqueue: thread push reference count decremented %d", m_iNested);
    return;
  }
  m_u64Owner.store(0, std::memory_order_relaxed);
  COsSync::SpinUnlock(&m_vpvLock);
}

// ---------------------------------------------------------------------------
// Push and its steps.

// True when the assistant took the entry.  The record stays with the queue
// until the next offer, because the assistant may still refer to it.
bool CImgQueue::OfferToAssistant(EDEVSTS a_edevsts, const char* a_szText1, const char* a_szText2) {
  OSLOGDBG(OS_LOG_INFO, "imgqueue: check driver assistant");
  OsMemDelete(m_puseraction);
  m_puseraction = OsMemNew(CDrvAssistantActionUserAction, a_edevsts, a_szText1, a_szText2);
  if (m_pdrvassistant->Action(DRV_ASSISTANTACTION_USERACTION, m_puseraction) == DRV_ASSISTANT_TAKEN) {
    OSLOGDBG(OS_LOG_INFO, "imgqueue: was processed driver assistant");
    return true;
  }
  OSLOGDBG(OS_LOG_INFO, "imgqueue: not for driver assistant");
  return false;
}

// The first free slot in array order; no slot below the hint is free.
ImgQueueEntry* CImgQueue::FindFreeSlot() {
  for (int i = m_iFreeHint; i < m_iSlots; i++) {
    if (m_aentry[i].blInUse) continue;
    m_iFreeHint = i + 1;
    return &m_aentry[i];
  }
  m_iFreeHint = m_iSlots;
  return nullptr;
}

// Stores the texts and counters of a new entry; false when a buffer could
// not grow.  User input is cut to the slot's buffer, never grown.
bool CImgQueue::StoreTexts(ImgQueueEntry* a_pentry, EDEVSTS a_edevsts, const char* a_szText1,
                           const char* a_szText2, const int a_aiCounters[4]) {
  if (!a_szText1) return true;
  if (a_edevsts == DEV_STS_USERINPUT) {
    CutCopyToSlot(a_pentry->szText1, a_pentry->iSize1, &a_pentry->iWritten1, a_szText1);
    a_pentry->szText2[0] = 0;
    return true;
  }
  size_t length1 = strlen(a_szText1);
  if (!MakeRoom(&a_pentry->szText1, &a_pentry->iSize1, length1)) return false;
  a_pentry->iImageCount = a_aiCounters[0];
  a_pentry->iPageCount = a_aiCounters[1];
  a_pentry->iPageImageCount = a_aiCounters[2];
  a_pentry->iPageSideCount = a_aiCounters[3];
  StoreWhole(a_pentry->szText1, &a_pentry->iWritten1, a_szText1, length1);
  if (!a_szText2 || !a_szText2[0]) {
    a_pentry->szText2[0] = 0;
    return true;
  }
  size_t length2 = strlen(a_szText2);
  if (!MakeRoom(&a_pentry->szText2, &a_pentry->iSize2, length2)) return false;
  StoreWhole(a_pentry->szText2, &a_pentry->iWritten2, a_szText2, length2);
  return true;
}

void CImgQueue::Append(ImgQueueEntry* a_pentry) {
  if (m_pentryTail)
    m_pentryTail->pNext = a_pentry;
  else
    m_pentryHead = a_pentry;
  m_pentryTail = a_pentry;
}

void CImgQueue::ClearSlot(ImgQueueEntry* a_pentry) {
  a_pentry->edevsts = DEV_STS_SUCCESS;
  a_pentry->iImageCount = a_pentry->iPageCount = a_pentry->iPageImageCount = a_pentry->iPageSideCount = 0;
  if (a_pentry->szText1) a_pentry->szText1[0] = 0;
  if (a_pentry->szText2) a_pentry->szText2[0] = 0;
  a_pentry->blInUse = false;
  a_pentry->pNext = nullptr;
}

// Every slot below the hint is in use.
bool CImgQueue::HasFreeSlotLocked() const {
  for (int i = m_iFreeHint; i < m_iSlots; i++)
    if (!m_aentry[i].blInUse) return true;
  return false;
}

bool CImgQueue::HasFreeSlot() {
  COsSync::SpinLock(&m_vpvLock);
  const bool free = HasFreeSlotLocked();
  COsSync::SpinUnlock(&m_vpvLock);
  return free;
}

void CImgQueue::FreeSlot(ImgQueueEntry* a_pentry) {
  ClearSlot(a_pentry);
  int index = (int)(a_pentry - m_aentry);
  if (index < m_iFreeHint) m_iFreeHint = index;
}

EDEVSTS CImgQueue::Push(EDEVSTS a_edevsts, const char* a_szText1, const char* a_szText2, int a_iImageCount,
                        int a_iPageCount, int a_iPageImageCount, int a_iPageSideCount, bool a_blDuplicateEnd,
                        bool a_blDump) {
  PushLock();
  EDEVSTS result = DEV_STS_SUCCESS;
  ImgQueueEntry* entry = nullptr;
  const int counters[4] = {a_iImageCount, a_iPageCount, a_iPageImageCount, a_iPageSideCount};
  if (a_blDuplicateEnd && a_edevsts == DEV_STS_ENDOFOUTPUT && m_pentryTail &&
      m_pentryTail->edevsts == DEV_STS_ENDOFOUTPUT) {
    OSLOGDBG(OS_LOG_INFO, "imgqueue: discarding extra DEV_STS_ZIBENDOUTPUT...");
  } else if (m_pdrvassistant && a_edevsts != DEV_STS_USERINPUT && !HasFreeSlotLocked()) {
    // A full queue refuses before the offer: what the assistant pushes back
    // in the entry's place (the user input it answers with) would find no
    // slot and be lost, where the refused entry is offered again.
    OSLOG(OS_LOG_PROGRAM, "imgqueue: is full...");
    DumpInternal(IMGQ_DUMP_ALL);
    result = DEV_STS_LOWMEMORY;
  } else if (m_pdrvassistant && a_edevsts != DEV_STS_USERINPUT &&
             OfferToAssistant(a_edevsts, a_szText1, a_szText2)) {
    // Taken: nothing to queue.
  } else if (!(entry = FindFreeSlot())) {
    OSLOG(OS_LOG_PROGRAM, "imgqueue: is full...");
    DumpInternal(IMGQ_DUMP_ALL);
    result = DEV_STS_LOWMEMORY;
  } else {
    entry->blInUse = true;
    entry->edevsts = a_edevsts;
    entry->pNext = nullptr;
    if (!StoreTexts(entry, a_edevsts, a_szText1, a_szText2, counters)) {
      FreeSlot(entry);
      result = DEV_STS_LOWMEMORY;
    } else {
      Append(entry);
      if (a_blDump && g_poslog && g_poslog->GetDebugLevel()) DumpInternal(IMGQ_DUMP_ALL);
    }
  }
  PushUnlock();
  return result;
}

// ---------------------------------------------------------------------------
// The other operations, each under the lock.

EDEVSTS CImgQueue::Pop(char* a_szText1, int a_iSize1, int* a_piImageCount, int* a_piPageCount,
                       int* a_piPageImageCount, int* a_piPageSideCount, char* a_szText2, int a_iSize2,
                       bool a_blDump) {
  COsSync::SpinLock(&m_vpvLock);
  if (a_blDump && g_poslog && g_poslog->GetDebugLevel()) DumpInternal(IMGQ_DUMP_ALL);
  ImgQueueEntry* head = m_pentryHead;
  if (!head) {
    COsSync::SpinUnlock(&m_vpvLock);
    OSLOGDBG(OS_LOG_INFO, "imgqueue: (empty)");
    return DEV_STS_NOIMAGEAVAILABLE;
  }
  // The caller's buffers bound the copies; a cut text is logged.
  // Both copies run even when the first is cut.
  const bool blCut1 = a_szText1 && a_iSize1 > 0 && CutCopy(a_szText1, (unsigned long)a_iSize1, head->szText1);
  const bool blCut2 = a_szText2 && a_iSize2 > 0 && CutCopy(a_szText2, (unsigned long)a_iSize2, head->szText2);
  if (blCut1 || blCut2)
    OSLOG(OS_LOG_ERROR, "imgqueue: entry cut to the caller's buffer...%d %d", a_iSize1, a_iSize2);
  if (a_piImageCount) *a_piImageCount = head->iImageCount;
  if (a_piPageCount) *a_piPageCount = head->iPageCount;
  if (a_piPageImageCount) *a_piPageImageCount = head->iPageImageCount;
  if (a_piPageSideCount) *a_piPageSideCount = head->iPageSideCount;
  EDEVSTS edevsts = head->edevsts;
  m_pentryHead = head->pNext;
  if (!m_pentryHead) m_pentryTail = nullptr;
  FreeSlot(head);
  COsSync::SpinUnlock(&m_vpvLock);
  return edevsts;
}

bool CImgQueue::IsFull(unsigned int a_u32Depth) {
  COsSync::SpinLock(&m_vpvLock);
  unsigned int images = 0;
  for (ImgQueueEntry* entry = m_pentryHead; entry; entry = entry->pNext)
    if (entry->edevsts != DEV_STS_ENDOFSHEET) images++;
  COsSync::SpinUnlock(&m_vpvLock);
  return images >= a_u32Depth;
}

EDEVSTS CImgQueue::PeekAtEdevsts() {
  COsSync::SpinLock(&m_vpvLock);
  EDEVSTS edevsts = m_pentryHead ? m_pentryHead->edevsts : DEV_STS_NOIMAGEAVAILABLE;
  COsSync::SpinUnlock(&m_vpvLock);
  return edevsts;
}

bool CImgQueue::HoldsOtherThan(const EDEVSTS* a_aedevsts, int a_iCount) {
  COsSync::SpinLock(&m_vpvLock);
  bool other = false;
  for (ImgQueueEntry* entry = m_pentryHead; entry && !other; entry = entry->pNext)
    other = std::find(a_aedevsts, a_aedevsts + a_iCount, entry->edevsts) == a_aedevsts + a_iCount;
  COsSync::SpinUnlock(&m_vpvLock);
  return other;
}

int CImgQueue::CheckEndOfSheetStatus(bool a_blSkipFeeder, bool a_blCheckFlatbed) {
  COsSync::SpinLock(&m_vpvLock);
  int answer = 0;
  ImgQueueEntry* head = m_pentryHead;
  char cameratype[64];
  if (head) ElementText(head->szText1, "<cameratype>", "</cameratype>", cameratype, sizeof cameratype);
  bool flatbed = head && strstr(cameratype, "flatbed");
  const char* open = head ? strstr(head->szText1, "<endofsheet>") : nullptr;
  char window[64] = "";
  if (open) CutCopy(window, sizeof window, open);
  char* close = strstr(window, "</endofsheet>");
  bool undecided = head && (flatbed ? a_blCheckFlatbed : !a_blSkipFeeder) && open && close;
  if (undecided) {
    *close = 0;
    undecided = strcmp(window + strlen("<endofsheet>"), "true") != 0;
  }
  if (undecided) {
    answer = -1;
    for (ImgQueueEntry* entry = head->pNext; entry; entry = entry->pNext) {
      if (strstr(entry->szText1, "<endofsheet>")) {
        answer = 0;
        break;
      }
      if (entry->edevsts == DEV_STS_ENDOFSHEET || entry->edevsts == DEV_STS_ENDOFJOB ||
          entry->edevsts == DEV_STS_ENDOFOUTPUT) {
        answer = 1;
        break;
      }
    }
  }
  COsSync::SpinUnlock(&m_vpvLock);
  return answer;
}

void CImgQueue::ResetAll() {
  COsSync::SpinLock(&m_vpvLock);
  for (int i = 0; i < m_iSlots; i++) {
    ImgQueueEntry* entry = &m_aentry[i];
    ClearSlot(entry);
    ZeroWritten(entry->szText1, &entry->iWritten1);
    ZeroWritten(entry->szText2, &entry->iWritten2);
  }
  m_pentryHead = m_pentryTail = nullptr;
  m_iFreeHint = 0;
  COsSync::SpinUnlock(&m_vpvLock);
}

void CImgQueue::Copy(CImgQueue* a_pimgqueueSource) {
  if (!a_pimgqueueSource) {
    OSLOG(OS_LOG_PROGRAM, "imgqueue: null argument...");
    return;
  }
  if (a_pimgqueueSource == this) {
    OSLOG(OS_LOG_PROGRAM, "imgqueue: copying to ourselves...");
    return;
  }
  COsSync::SpinLock(&m_vpvLock);
  COsSync::SpinLock(&a_pimgqueueSource->m_vpvLock);
  for (int i = 0; i < m_iSlots; i++) ClearSlot(&m_aentry[i]);
  m_pentryHead = m_pentryTail = nullptr;
  ImgQueueEntry* tail = nullptr;
  int slot = 0;
  for (ImgQueueEntry* from = a_pimgqueueSource->m_pentryHead; from && slot < m_iSlots; from = from->pNext, slot++) {
    ImgQueueEntry* to = &m_aentry[slot];
    if (!GrowBuffer(&to->szText1, &to->iSize1, from->iSize1) || !GrowBuffer(&to->szText2, &to->iSize2, from->iSize2))
      break;
    to->edevsts = from->edevsts;
    to->iImageCount = from->iImageCount;
    to->iPageCount = from->iPageCount;
    to->iPageImageCount = from->iPageImageCount;
    to->iPageSideCount = from->iPageSideCount;
    CutCopyToSlot(to->szText1, to->iSize1, &to->iWritten1, from->szText1);
    CutCopyToSlot(to->szText2, to->iSize2, &to->iWritten2, from->szText2);
    to->blInUse = true;
    if (tail)
      tail->pNext = to;
    else
      m_pentryHead = to;
    tail = to;
  }
  m_pentryTail = tail;
  m_iFreeHint = slot;
  COsSync::SpinUnlock(&a_pimgqueueSource->m_vpvLock);
  COsSync::SpinUnlock(&m_vpvLock);
}

void CImgQueue::Dump(EIMGQDUMP a_eimgqdump) {
  if (!g_poslog || !g_poslog->GetDebugLevel()) return;
  COsSync::SpinLock(&m_vpvLock);
  DumpInternal(a_eimgqdump);
  COsSync::SpinUnlock(&m_vpvLock);
}

void CImgQueue::DumpInternal(EIMGQDUMP a_eimgqdump) {
  if (!m_pentryHead) {
    OSLOGDBG(OS_LOG_INFO, "imgqueue: (empty)");
    return;
  }
  int position = 0;
  for (ImgQueueEntry* entry = m_pentryHead; entry; entry = entry->pNext, position++) {
    bool last = entry->pNext == nullptr;
    if ((a_eimgqdump == IMGQ_DUMP_FIRST && position != 0) || (a_eimgqdump == IMGQ_DUMP_LAST && !last)) continue;
    char windowid[64], imageid[64], imagefilename[OS_PATH_SIZE];
    ElementText(entry->szText1, "<windowid>", "</windowid>", windowid, sizeof windowid);
    ElementText(entry->szText1, "<imageid>", "</imageid>", imageid, sizeof imageid);
    ElementText(entry->szText1, "<imagefilename>", "</imagefilename>", imagefilename, sizeof imagefilename);
    OSLOGDBG(OS_LOG_INFO,
          "imgqueue: sts=%3d ic=%6d pc=%6d pic=%2d pdc=%6d iu=%d t=%p n=%p sz=%d\n\t\ti=%2d l=%d wi=%s ii=%s\n\t\tif=%s",
          (int)entry->edevsts, entry->iImageCount, entry->iPageCount, entry->iPageImageCount, entry->iPageSideCount,
          (int)entry->blInUse, (void*)this, (void*)entry->pNext, entry->iSize1, position, (int)last, windowid,
          imageid, imagefilename);
  }
}
