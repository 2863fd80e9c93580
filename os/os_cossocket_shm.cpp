// The shared-memory transport: one ring buffer per direction, each with a
// data event (the writer wrote), a space event (the reader freed a record)
// and a cancel event, named after the ring's file.
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <utility>

#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosringbuffer.h"
#include "os/os_cossocketimpl.h"
#include "os/os_cosstring.h"
#include "os/os_cossync.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"

namespace {

// The ring's user area: who created it and who connected to it.
struct RingUsers {
  // Written by the creator. The connecting side reads it first and writes it back unchanged.
  uint64_t u64Creator;
  // Stays 0 until the other side connects; ShmAccept reads it after the arrival signal.
  uint64_t u64Connector;
};

// Tries an operation on the shared block again while the peer holds it.
EOSSTS RetryWhileBusy(int a_iRetries, int a_iSleepMs, const std::function<EOSSTS()>& a_operation) {
  // The first call is not counted as a retry: with 3 retries the operation runs at most four
  // times, with three pauses between. A result other than busy ends the loop at once, and a block
  // that stays busy gives OS_STS_BUSY.
  EOSSTS sts = a_operation();
  for (int i = 0; sts == OS_STS_BUSY && i < a_iRetries; ++i) {
    COsTime::Sleep(a_iSleepMs, __FILE__, __LINE__);
    sts = a_operation();
  }
  return sts;
}

// One more pause for a ring the peer holds; false, after the line, once
// the retries in a row are used up.
bool WaitOutBusy(int* a_piBusy, int a_iRetries, int a_iSleepMs, const char* a_szOperation) {
  // The caller owns the counter and sets it back to 0 after a result that is not busy. With 3
  // retries, three calls pause and the fourth gives up.
  if (++*a_piBusy > a_iRetries) {
    OSLOG(OS_LOG_ERROR, "Retry %d for the busy RingBuffer.%s()", *a_piBusy, a_szOperation);
    return false;
  }
  COsTime::Sleep(a_iSleepMs, __FILE__, __LINE__);
  return true;
}

// The events' base name: the ring file's name without folder and extension.
void BaseName(const char* a_szPath, char* a_szBase, unsigned long a_u32Size) {
  const char* slash = strrchr(a_szPath, '/');
  COsString::SStrCpy(a_szBase, a_u32Size, slash ? slash + 1 : a_szPath);
  // The dot is looked for in the copied file part, so a dot in a folder name does not matter:
  // "/tmp/a.b/ring.shm" gives "ring". Both ends must arrive at the same base, or their event names
  // differ.
  char* dot = strrchr(a_szBase, '.');
  if (dot) *dot = 0;
}

// Milliseconds left of a time-out after what was spent; the largest value
// waits without limit.
unsigned int TimeLeft(unsigned long a_u32TimeoutMs, long long a_i64StartMs) {
  if (a_u32TimeoutMs >= 0xFFFFFFFFUL) return OS_SYNC_INFINITE;
  // With a time-out of 5000 and 1200 ms spent, 3800 are left. Past the end the result is held at
  // 0, since a negative number would turn into a very long unsigned wait.
  long long left = (long long)a_u32TimeoutMs - (OsTimeMonotonicMs() - a_i64StartMs);
  return left > 0 ? (unsigned int)left : 0;
}

// The creator makes the named event, the connecting side opens it; a
// failure is logged.
EOSSTS MakeEvent(COsSync* a_possync, const char* a_szName, const char* a_szGroup, bool a_blCreate) {
  // The group matters just to the creator; opening takes the name alone.
  if (a_blCreate) {
    const EOSSTS sts = a_possync->EventCreate(a_szName, a_szGroup, false);
    if (sts != OS_STS_SUCCESS) OSLOG(OS_LOG_ERROR, "OsSync.EventCreate failed...<%d>", (int)sts);
    return sts;
  }
  const EOSSTS sts = a_possync->EventOpen(a_szName);
  if (sts != OS_STS_SUCCESS) OSLOG(OS_LOG_ERROR, "OsSync.EventOpen failed...<%d>", (int)sts);
  return sts;
}

}  // namespace

// The paths come first because the ring files and the event names are taken from them. On failure,
// whatever was set up stays in the members until ShmClose.
EOSSTS COsSocketImpl::ShmCreate(const char* a_szAddress, const char* a_szPort, const char* a_szName) {
  EOSSTS sts = MakePaths(a_szAddress, a_szPort, a_szName);
  if (sts == OS_STS_SUCCESS && m_eType != OS_SOCKETTYPE_SHAREDMEMORY_WRITEONLY)
    sts = RingSetup(OS_SOCKET_RING_READ, true);
  if (sts == OS_STS_SUCCESS && m_eType != OS_SOCKETTYPE_SHAREDMEMORY_READONLY)
    sts = RingSetup(OS_SOCKET_RING_WRITE, true);
  if (sts != OS_STS_SUCCESS) OSLOG(OS_LOG_ERROR, "CreateSharedMemory failed...");
  return sts;
}

EOSSTS COsSocketImpl::ShmConnect(const char*, unsigned long long a_u64Pid) {
  EOSSTS sts = OS_STS_SUCCESS;
  if (m_eType != OS_SOCKETTYPE_SHAREDMEMORY_WRITEONLY) sts = RingSetup(OS_SOCKET_RING_READ, false);
  if (sts == OS_STS_SUCCESS && m_eType != OS_SOCKETTYPE_SHAREDMEMORY_READONLY)
    sts = RingSetup(OS_SOCKET_RING_WRITE, false);
  // Only a two-way endpoint that was given a process id adds it to the data event, the one ShmRead
  // waits on. The read ring's setup has made that event by now.
  if (sts == OS_STS_SUCCESS && m_eType == OS_SOCKETTYPE_SHAREDMEMORY && a_u64Pid)
    sts = m_apossyncData[OS_SOCKET_RING_READ]->EventIncludeProcessId(a_u64Pid, 0);
  return sts;
}

EOSSTS COsSocketImpl::RingSetup(int a_iRing, bool a_blCreate) {
  // The ring number indexes the member arrays below, so other values must stop here.
  if (a_iRing != OS_SOCKET_RING_READ && a_iRing != OS_SOCKET_RING_WRITE) {
    OSLOG(OS_LOG_ERROR, "This only create either readonly or writeonly shared memory socket type");
    return OS_STS_FAIL;
  }
  // The ring is kept in its member from the start, so ShmClose can still release it when a later
  // step fails.
  m_aposring[a_iRing] = OsMemNew(COsRingBuffer);
  if (!m_aposring[a_iRing]) return OS_STS_FAIL;
  // The ring number is an offset from the read-only path slot, so the write-only slot must come
  // directly after it.
  const char* path = m_aszPath[OS_SOCKETTYPE_SHAREDMEMORY_READONLY + a_iRing];
  bool writer = a_iRing == OS_SOCKET_RING_WRITE;
  EOSSTS sts = a_blCreate ? m_aposring[a_iRing]->Create(path, writer, (int)m_u64RingSize)
                          : m_aposring[a_iRing]->Connect(path, writer);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "RingBuffer.Create failed...<%d>", (int)sts);
    return OS_STS_FAIL;
  }
  // The user area must be written before the events are set up. RingEvents announces the
  // connecting side, and the creator then reads that side's process id from the user area; in the
  // opposite order it could find 0.
  sts = RingUserArea(a_iRing, a_blCreate);
  return sts == OS_STS_SUCCESS ? RingEvents(a_iRing, a_blCreate) : sts;
}

EOSSTS COsSocketImpl::RingUserArea(int a_iRing, bool a_blCreate) {
  COsRingBuffer* ring = m_aposring[a_iRing];
  RingUsers users = {COsThread::GetProcessId(), 0};
  int copied = 0;
  if (!a_blCreate) {
    // The write below replaces the whole structure, so the connecting side reads it first to keep
    // the creator's id. The creator skips this and starts with a connector of 0.
    EOSSTS sts = RetryWhileBusy(m_iBusyRetries, m_iBusySleep,
                                [&] { return ring->UserAreaRead(&users, (int)sizeof users, &copied); });
    if (sts != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "RingBuffer.UserAreaRead failed...<%d>", (int)sts);
      return OS_STS_FAIL;
    }
    users.u64Connector = COsThread::GetProcessId();
  }
  EOSSTS sts = RetryWhileBusy(m_iBusyRetries, m_iBusySleep,
                              [&] { return ring->UserAreaWrite(&users, (int)sizeof users, &copied); });
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "RingBuffer.UserAreaWrite failed...<%d>", (int)sts);
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

// The creator groups the event it waits on with the cancel event, so that
// a cancel ends that wait; the connecting side opens the three and tells
// the creator it is there.
EOSSTS COsSocketImpl::RingEvents(int a_iRing, bool a_blCreate) {
  char base[OS_PATH_SIZE];
  BaseName(m_aszPath[OS_SOCKETTYPE_SHAREDMEMORY_READONLY + a_iRing], base, sizeof base);
  // Both arrays must keep the same order, because index i joins a member to its suffix. For the
  // base "ring" the first event is "ringEventOkToRead".
  COsSync** events[3] = {&m_apossyncData[a_iRing], &m_apossyncSpace[a_iRing], &m_apossyncCancel[a_iRing]};
  const char* suffixes[3] = {"EventOkToRead", "EventOkToWrite", "EventCancel"};
  for (int i = 0; i < 3; ++i) {
    COsSync* event = OsMemNew(COsSync);
    if (!event) {
      OSLOG(OS_LOG_ERROR, "OsMemNew failed to create ossync...");
      return OS_STS_FAIL;
    }
    char name[OS_PATH_SIZE];
    // On a read ring the creator waits for data, so events 0 and 2 are grouped. On a write ring it
    // waits for space, so 1 and 2 are.
    const bool grouped = i == 2 || i == (a_iRing == OS_SOCKET_RING_READ ? 0 : 1);
    if (COsString::SStrPrintf(name, sizeof name, "%s%s", base, suffixes[i]) < 0 ||
        MakeEvent(event, name, grouped ? base : nullptr, a_blCreate) != OS_STS_SUCCESS) {
      // This event has not reached a member yet, so it must be released here. Events from earlier
      // passes are left to ShmClose.
      event->EventClose();
      OsMemDelete(event);
      return OS_STS_FAIL;
    }
    // Only a whole event is shown to a cancel from another thread.
    std::lock_guard<std::mutex> lock(m_mutexCancel);
    *events[i] = event;
  }
  if (a_blCreate) return OS_STS_SUCCESS;
  // The signal goes to the event the creator waits on. A ring this side reads is written by the
  // creator, which waits for space; a ring this side writes is read by the creator, which waits
  // for data. ShmAccept picks its event by the same rule.
  COsSync* arrival = a_iRing == OS_SOCKET_RING_READ ? m_apossyncSpace[a_iRing] : m_apossyncData[a_iRing];
  EOSSTS sts = arrival->EventSet();
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "OsSync.EventSet failed...<%d>", (int)sts);
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

// One wait on a ring's event: 0 when it fired, 8 when the cancel event
// ended it, else the wait's own result.
EOSSTS COsSocketImpl::RingWait(COsSync* a_possync, unsigned int a_u32TimeoutMs) {
  // Emptied first, so that text from an earlier wait cannot pass for a cancel.
  m_szEventText[0] = 0;
  EOSSTS sts = a_possync->EventWait(a_u32TimeoutMs, m_szEventText, sizeof m_szEventText);
  // The wait covers the group, so success alone does not tell which event fired. "Cancel" is part
  // of the cancel event's suffix and of neither other suffix.
  if (sts == OS_STS_SUCCESS && strstr(m_szEventText, "Cancel")) return OS_STS_CANCELLED;
  return sts;
}

EOSSTS COsSocketImpl::ShmAccept(unsigned long a_u32TimeoutMs, COsThread* a_posthread) {
  // A two-way endpoint waits on its read ring; the write ring is used just when there is no other.
  int ring = m_eType == OS_SOCKETTYPE_SHAREDMEMORY_WRITEONLY ? OS_SOCKET_RING_WRITE : OS_SOCKET_RING_READ;
  COsSync* event = ring == OS_SOCKET_RING_READ ? m_apossyncData[ring] : m_apossyncSpace[ring];
  if (!event || !m_aposring[ring]) {
    OSLOG(OS_LOG_ERROR, "sock>>> accept: must call SocketCreate() first...");
    return OS_STS_BAD_ARGUMENT;
  }
  if (a_posthread && a_posthread->SpawnProcessId()) event->EventIncludeProcessId(a_posthread->SpawnProcessId(), 0);
  EOSSTS sts = RingWait(event, a_u32TimeoutMs > 0xFFFFFFFFUL ? OS_SYNC_INFINITE : (unsigned int)a_u32TimeoutMs);
  // A cancel or a failed wait leaves the rings and events open, so accept can be called again. The
  // failures further down close everything.
  if (sts == OS_STS_CANCELLED) {
    OSLOGDBG(OS_LOG_INFO, "Accept: EventWait cancelled...");
    return sts;
  }
  if (sts != OS_STS_SUCCESS) {
    OSLOGDBG(OS_LOG_INFO, "Accept: EventWait failed...%d", (int)sts);
    return sts;
  }
  RingUsers users = {};
  int copied = 0;
  // A time-out above the configured retries is taken as the number of retries: with 100
  // configured, 5000 allows 5000 tries, each followed by the configured pause. A time-out of 0 or
  // a very large one keeps the configured number.
  int retries = a_u32TimeoutMs > (unsigned long)m_iBusyRetries && a_u32TimeoutMs < INT_MAX ? (int)a_u32TimeoutMs
                                                                                            : m_iBusyRetries;
  sts = RetryWhileBusy(retries, m_iBusySleep,
                       [&] { return m_aposring[ring]->UserAreaRead(&users, (int)sizeof users, &copied); });
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Accept: RingBuffer.UserAreaRead failed...");
    // This deletes the events too, so the local event pointer must not be used afterwards.
    ShmClose();
    return OS_STS_FAIL;
  }
  sts = event->EventIncludeProcessId(users.u64Connector, 0);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Accept: OsSync.EventIncludeProcessId failed...");
    ShmClose();
    return sts;
  }
  return OS_STS_SUCCESS;
}

EOSSTS COsSocketImpl::ShmWrite(const void* a_pvBuffer, unsigned long a_u32Size, unsigned long* a_pu32Count) {
  COsRingBuffer* ring = m_aposring[OS_SOCKET_RING_WRITE];
  if (!ring) {
    OSLOG(OS_LOG_ERROR, "sock>>> write: must open a socket first...");
    return OS_STS_BAD_ARGUMENT;
  }
  // The ring counts in int, so a larger buffer is refused before a byte is written.
  if (a_u32Size > INT_MAX) return OS_STS_FAIL;
  int total = (int)a_u32Size;
  int taken = 0;
  int busy = 0;
  while (taken < total) {
    int written = 0;
    // The ring gets the whole buffer, an offset and the rest: after 2000 of 3000 bytes the next
    // call passes 2000 and 1000.
    EOSSTS sts = ring->Write(a_pvBuffer, taken, total - taken, &written);
    // A busy ring is held by the peer just for a moment, so it is polled with pauses. A full ring
    // gives OS_STS_NOT_FOUND and waits for the space event instead.
    if (sts == OS_STS_BUSY) {
      if (!WaitOutBusy(&busy, m_iBusyRetries, m_iBusySleep, "Write")) return OS_STS_FAIL;
      continue;
    }
    busy = 0;
    if (sts == OS_STS_SUCCESS) {
      // The reader must hear of the part before this side waits for space, or both could wait for
      // each other.
      m_apossyncData[OS_SOCKET_RING_WRITE]->EventSet();
      taken += written;
      if (taken == total) break;
    } else if (sts != OS_STS_NOT_FOUND) {
      OSLOG(OS_LOG_ERROR, "RingBuffer.Write failed...");
      return OS_STS_FAIL;
    }
    // Part taken or no room: wait until the reader frees a record.
    sts = RingWait(m_apossyncSpace[OS_SOCKET_RING_WRITE], OS_SYNC_INFINITE);
    // There is no time-out parameter here, and the count is left unset when the write ends early.
    if (sts == OS_STS_TIMEOUT || sts == OS_STS_CANCELLED) return sts;
    if (sts == OS_STS_DIED) return OS_STS_FAIL;
    if (sts != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "Event Failed %d...", (int)sts);
      return OS_STS_FAIL;
    }
  }
  *a_pu32Count = (unsigned long)taken;
  return OS_STS_SUCCESS;
}

EOSSTS COsSocketImpl::ShmRead(void* a_pvBuffer, unsigned long a_u32Size, unsigned long* a_pu32Count,
                              unsigned long a_u32TimeoutMs) {
  COsRingBuffer* ring = m_aposring[OS_SOCKET_RING_READ];
  if (!ring) {
    OSLOG(OS_LOG_ERROR, "sock>>> read: must open a socket first...");
    return OS_STS_BAD_ARGUMENT;
  }
  // A read may return less than was asked for, so a larger size is cut down here, while ShmWrite
  // refuses it.
  int size = a_u32Size > INT_MAX ? INT_MAX : (int)a_u32Size;
  // Taken once, so pauses for a busy ring and earlier waits count against the time-out as well.
  long long start = OsTimeMonotonicMs();
  int busy = 0;
  for (;;) {
    int got = 0, left = 0;
    EOSSTS sts = ring->Read(a_pvBuffer, 0, size, &got, &left);
    if (sts == OS_STS_SUCCESS) {
      // The writer may go on once a whole record has been taken.
      if (left == 0) m_apossyncSpace[OS_SOCKET_RING_READ]->EventSet();
      *a_pu32Count = (unsigned long)got;
      return OS_STS_SUCCESS;
    }
    if (sts == OS_STS_BUSY) {
      if (!WaitOutBusy(&busy, m_iBusyRetries, m_iBusySleep, "Read")) return OS_STS_FAIL;
      continue;
    }
    busy = 0;
    // OS_STS_NOT_FOUND means the ring has nothing to read, which is the one case that leads to the
    // wait below.
    if (sts != OS_STS_NOT_FOUND) {
      OSLOG(OS_LOG_ERROR, "RingBuffer.Read failed...");
      return OS_STS_FAIL;
    }
    // A wake-up is not taken as proof of data: the loop goes back to the ring, and an extra signal
    // costs just one more try.
    sts = RingWait(m_apossyncData[OS_SOCKET_RING_READ], TimeLeft(a_u32TimeoutMs, start));
    if (sts == OS_STS_TIMEOUT || sts == OS_STS_CANCELLED) return sts;
    // The peer's death reaches the caller as a plain failure, where MqRead returns OS_STS_DIED.
    if (sts == OS_STS_DIED) return OS_STS_FAIL;
    if (sts != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "Event Failed %d...", (int)sts);
      return OS_STS_FAIL;
    }
  }
}

void COsSocketImpl::ShmCancel() {
  // The lock keeps ShmClose from deleting an event between the test and EventSet. The pointers may
  // be null while the rings are still being set up.
  std::lock_guard<std::mutex> lock(m_mutexCancel);
  if (m_eType != OS_SOCKETTYPE_SHAREDMEMORY_WRITEONLY && m_apossyncCancel[OS_SOCKET_RING_READ])
    m_apossyncCancel[OS_SOCKET_RING_READ]->EventSet();
  if (m_eType != OS_SOCKETTYPE_SHAREDMEMORY_READONLY && m_apossyncCancel[OS_SOCKET_RING_WRITE])
    m_apossyncCancel[OS_SOCKET_RING_WRITE]->EventSet();
}

void COsSocketImpl::ShmClose() {
  for (int ring = 0; ring < 2; ++ring) {
    if (m_aposring[ring]) m_aposring[ring]->Close();
    OsMemDelete(m_aposring[ring]);
    COsSync* cancel = nullptr;
    {
      // A cancel from another thread is done with the event, or finds none.
      std::lock_guard<std::mutex> lock(m_mutexCancel);
      // The member is emptied under the lock, and the event is closed and deleted after it. The
      // data and space events need no such step, because ShmCancel does not touch them.
      std::swap(cancel, m_apossyncCancel[ring]);
    }
    for (COsSync** event : {&m_apossyncData[ring], &m_apossyncSpace[ring], &cancel}) {
      if (*event) (*event)->EventClose();
      OsMemDelete(*event);
    }
  }
}
