// One channel thread of the GUI bridge: the writer, the reader or the
// command dispatcher, with its ready mark, the writer's one-slot mailbox,
// its thread and endpoint, its buffer and the reader's ring of 32 parsed
// documents that it hands to the dispatcher.
#ifndef DRV_CDRVTASKMGR_H
#define DRV_CDRVTASKMGR_H

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "os/os_types.h"

class COsSocket;
class COsThread;
class COsXml;

enum : unsigned int {
  DRV_TASKMGR_DOCUMENTS = 32,
  DRV_TASKMGR_BUFFER = 0x60000,
  DRV_MAILBOX_EMPTY = 0,
  DRV_MAILBOX_FULL = 1,
  DRV_MAILBOX_LOST = 0xFFFFFFFFu,
};

// How a ring slot is handed over: the reader fills free slots, the
// dispatcher frees every slot it has passed.
enum EDRVRINGSLOT : int {
  DRV_RINGSLOT_FREE = 1,
  DRV_RINGSLOT_LOADED = 2,
  DRV_RINGSLOT_SKIP = 3,
};

class CDrvTaskMgr {
 public:
  CDrvTaskMgr();
  ~CDrvTaskMgr();
  CDrvTaskMgr(const CDrvTaskMgr&) = delete;
  CDrvTaskMgr& operator=(const CDrvTaskMgr&) = delete;

  // The 32 documents; false when one could not be made.
  bool MakeDocuments();
  // The thread and the endpoint; false when either could not be made.
  bool MakeThreadAndEndpoint();
  void DeleteThreadAndEndpoint();
  // The reader's side of the ring: waits until the slot is free again,
  // false on a stop of the thread.
  bool WaitSlotFree(unsigned a_uSlot, COsThread* a_posthread, int a_iStepMs);
  // Room for the reader's next read: the buffer grows (doubling, from a
  // step of 512 KB) once little is left; false (with the failure logged
  // under the tag) when it cannot.
  bool MakeRoom(size_t a_u64Held, const char* a_szTag);

  std::atomic<uint32_t> u32Ready{0};
  std::atomic<uint32_t> u32Mailbox{DRV_MAILBOX_EMPTY};
  // Set by the start once the channel is connected: the thread may begin.
  std::atomic<bool> blGo{false};
  // The reader has listened on its endpoint: the start accepts its client
  // only then, since the accept ends the listening.
  std::atomic<bool> blListening{false};
  COsThread* posthread = nullptr;
  COsSocket* possocket = nullptr;
  unsigned long long u64BufferSize = 0;
  char* szBuffer = nullptr;
  const char* szSourceFile = "";
  int iSourceLine = 0;
  COsXml* aposxml[DRV_TASKMGR_DOCUMENTS] = {};
  std::atomic<int> aiSlot[DRV_TASKMGR_DOCUMENTS];
};

// Describes the two driver-side endpoints of a writer and a reader record
// in VSQ_UISOCKETS (and its UTF-16 twin) for the program about to start;
// the text is left in the buffer.  False when it does not fit.
bool DrvTaskMgrPublishChannels(CDrvTaskMgr* a_pwriter, CDrvTaskMgr* a_preader, char* a_szText,
                               unsigned long a_u32Size);

#endif
