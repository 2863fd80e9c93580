// The sync handle: spin-lock words, and the checks every event and mutex
// operation makes before it reaches the body.
#include "os/os_cossync.h"

#include <sched.h>

#include <new>

#include "os/os_coslog.h"
#include "os/os_cossyncimpl.h"
#include "os/os_cosstring.h"

namespace {
// Implements the public side of events and mutexes, together with the spin-lock words and the
// names of the enum values. A handle owns one COsSyncImpl, and its methods check that this body
// exists, in most cases also that it holds the right type, and then hand the call on. An event or
// mutex must therefore be created or opened before it can be waited for. The simple event calls
// are a thinner layer over the event calls of the same handle. The spin-lock functions need no
// handle and work only on the caller's word.
const char* const kTypeNames[] = {"Undefined", "Event", "Mutex", "Last"};
// Indexed by the enum value, so the order must follow EOSSYNCMODE; the tables beside it depend on
// their own enums in the same way.
const char* const kModeNames[] = {"Undefined", "Create", "Open", "Last"};
const char* const kStructNames[] = {"Undefined", "Unnamed", "Named", "Group", "Last"};

// The array size comes from the table itself, so a number outside it gives "(unknown)" instead of
// a read past the end. For the structure names, 2 gives "Named" and 5 is out of range.
template <size_t N>
const char* NameOf(const char* const (&a_names)[N], uint64_t a_u64Value) {
  return a_u64Value < N ? a_names[a_u64Value] : "(unknown)";
}
}  // namespace

const char* OsSyncTypeName(uint64_t a_u64Type) { return NameOf(kTypeNames, a_u64Type); }
const char* OsSyncModeName(uint64_t a_u64Mode) { return NameOf(kModeNames, a_u64Mode); }
const char* OsSyncStructName(uint64_t a_u64Struct) { return NameOf(kStructNames, a_u64Struct); }

// ---------------------------------------------------------------------------
// Spin-lock words

EOSSTS COsSync::SpinLock(void volatile** a_ppvSpinLock) {
  if (!a_ppvSpinLock) return OS_STS_FAIL;
  void volatile* expected = nullptr;
  // Acquire order pairs with the release store in SpinUnlock, so the new holder sees what the last
  // one wrote. The lock keeps no owner: a thread that takes it twice waits for itself forever.
  while (!__atomic_compare_exchange_n(a_ppvSpinLock, &expected, (void volatile*)1, false, __ATOMIC_ACQUIRE,
                                      __ATOMIC_RELAXED)) {
    // A failed exchange stores the value it found in expected. Without this reset the next round
    // would compare with 1 and take a lock that is still held.
    expected = nullptr;
    // Gives up the processor, so that a holder waiting to run can finish.
    sched_yield();
  }
  return OS_STS_SUCCESS;
}

// Makes a single attempt. A taken lock gives OS_STS_BUSY, which callers must keep apart from
// OS_STS_FAIL for a null pointer.
EOSSTS COsSync::SpinLockNoWait(void volatile** a_ppvSpinLock) {
  if (!a_ppvSpinLock) return OS_STS_FAIL;
  void volatile* expected = nullptr;
  if (__atomic_compare_exchange_n(a_ppvSpinLock, &expected, (void volatile*)1, false, __ATOMIC_ACQUIRE,
                                  __ATOMIC_RELAXED))
    return OS_STS_SUCCESS;
  return OS_STS_BUSY;
}

void COsSync::SpinUnlock(void volatile** a_ppvSpinLock) {
  // Frees the word without asking who took it, so only the holder may call this.
  if (a_ppvSpinLock) __atomic_store_n(a_ppvSpinLock, (void volatile*)nullptr, __ATOMIC_RELEASE);
}

// ---------------------------------------------------------------------------
// The handle

#define SYNC_BODY_OR(...) OS_BODY_OR_RETURN(m_possyncimpl, OS_LOG_PROGRAM, "sync>>> m_possyncimpl is null...", __VA_ARGS__)

// If memory runs out the body stays null and the constructor reports nothing; callers learn of it
// from the operations, which check the body first.
COsSync::COsSync() : m_possyncimpl(new (std::nothrow) COsSyncImpl) {
  if (m_possyncimpl)
    OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p  size:%7d  new %s", (void*)m_possyncimpl, (int)sizeof(COsSyncImpl),
             "COsSyncImpl");
}

COsSync::~COsSync() {
  if (!m_possyncimpl) return;
  OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p delete-object", (void*)m_possyncimpl);
  // Closed before the delete whatever its type, so a caller need not close the handle first.
  m_possyncimpl->Close();
  delete m_possyncimpl;
  m_possyncimpl = nullptr;
}

// A null body fails here; everything else, including the meaning of the names, is decided by the
// body's Create, which mutexes share.
EOSSTS COsSync::EventCreate(const char* a_szName, const char* a_szGroup, bool a_blRemove) {
  SYNC_BODY_OR(OS_STS_FAIL);
  return m_possyncimpl->Create(OS_SYNCTYPE_EVENT, a_szName, a_szGroup, a_blRemove);
}

EOSSTS COsSync::MutexCreate(const char* a_szName, const char* a_szGroup) {
  SYNC_BODY_OR(OS_STS_FAIL);
  // Mutexes have no remove choice: the body is given false.
  return m_possyncimpl->Create(OS_SYNCTYPE_MUTEX, a_szName, a_szGroup, false);
}

EOSSTS COsSync::EventOpen(const char* a_szName) {
  SYNC_BODY_OR(OS_STS_FAIL);
  return m_possyncimpl->Open(OS_SYNCTYPE_EVENT, a_szName);
}

EOSSTS COsSync::MutexOpen(const char* a_szName) {
  SYNC_BODY_OR(OS_STS_FAIL);
  return m_possyncimpl->Open(OS_SYNCTYPE_MUTEX, a_szName);
}

// Events and mutexes share the body's Wait, so this type check is what keeps a mutex from being
// claimed through the event call. A wrong type fails without a log line, unlike in MutexClaim.
EOSSTS COsSync::EventWait(unsigned int a_u32Milliseconds, char* a_szName, unsigned long a_sizetName) {
  SYNC_BODY_OR(OS_STS_FAIL);
  if (m_possyncimpl->m_eossynctype != OS_SYNCTYPE_EVENT) return OS_STS_FAIL;
  return m_possyncimpl->Wait(a_u32Milliseconds, a_szName, a_sizetName);
}

EOSSTS COsSync::MutexClaim(unsigned int a_u32Milliseconds, char* a_szName, unsigned long a_sizetName) {
  SYNC_BODY_OR(OS_STS_FAIL);
  if (m_possyncimpl->m_eossynctype != OS_SYNCTYPE_MUTEX) {
    OSLOG(OS_LOG_PROGRAM, "sync>>> sync type isn't a mutex...%d", (int)m_possyncimpl->m_eossynctype);
    return OS_STS_FAIL;
  }
  return m_possyncimpl->Wait(a_u32Milliseconds, a_szName, a_sizetName);
}

void COsSync::MutexRelease(const char* a_szName) {
  SYNC_BODY_OR();
  m_possyncimpl->Release(a_szName);
}

EOSSTS COsSync::EventSet() {
  SYNC_BODY_OR(OS_STS_FAIL);
  if (m_possyncimpl->m_eossynctype != OS_SYNCTYPE_EVENT) {
    OSLOG(OS_LOG_ERROR, "sync>>> sync type isn't an event...%d", (int)m_possyncimpl->m_eossynctype);
    return OS_STS_FAIL;
  }
  return m_possyncimpl->Set();
}

// Returns nothing, so a wrong type shows only in the log, while EventSet also reports it in its
// status.
void COsSync::EventReset() {
  SYNC_BODY_OR();
  if (m_possyncimpl->m_eossynctype != OS_SYNCTYPE_EVENT) {
    OSLOG(OS_LOG_PROGRAM, "sync>>> sync type isn't an event...%d", (int)m_possyncimpl->m_eossynctype);
    return;
  }
  m_possyncimpl->Reset();
}

void COsSync::EventClose() {
  // A handle with nothing open, or without a body, is left alone without a log line; only a handle
  // that holds a different type is worth a message. MutexClose does the same.
  if (!m_possyncimpl || m_possyncimpl->m_eossynctype == OS_SYNCTYPE_UNDEFINED) return;
  if (m_possyncimpl->m_eossynctype != OS_SYNCTYPE_EVENT) {
    OSLOG(OS_LOG_PROGRAM, "sync>>> not an event...%d", (int)m_possyncimpl->m_eossynctype);
    return;
  }
  m_possyncimpl->Close();
}

void COsSync::MutexClose() {
  if (!m_possyncimpl || m_possyncimpl->m_eossynctype == OS_SYNCTYPE_UNDEFINED) return;
  if (m_possyncimpl->m_eossynctype != OS_SYNCTYPE_MUTEX) {
    OSLOG(OS_LOG_PROGRAM, "sync>>> sync type isn't a mutex...%d", (int)m_possyncimpl->m_eossynctype);
    return;
  }
  m_possyncimpl->Close();
}

EOSSTS COsSync::EventIncludeProcessId(unsigned long long a_u64Pid, long a_lTid) {
  SYNC_BODY_OR(OS_STS_FAIL);
  // The body's call is common to both types, so each public version first checks that the handle
  // holds its own.
  if (m_possyncimpl->m_eossynctype != OS_SYNCTYPE_EVENT) return OS_STS_FAIL;
  return m_possyncimpl->IncludeProcessId(a_u64Pid, a_lTid);
}

EOSSTS COsSync::MutexIncludeProcessId(unsigned long long a_u64Pid, long a_lTid) {
  SYNC_BODY_OR(OS_STS_FAIL);
  if (m_possyncimpl->m_eossynctype != OS_SYNCTYPE_MUTEX) return OS_STS_FAIL;
  return m_possyncimpl->IncludeProcessId(a_u64Pid, a_lTid);
}

// The result is null in every case; the check of the body adds only its log line.
void* COsSync::EventGetNativeHandle() {
  SYNC_BODY_OR(nullptr);
  return nullptr;
}

// Null with create makes an unnamed event. A non-empty name is created with the remove flag or
// just opened. An empty name, or null without create, is refused.
EOSSTS COsSync::SimpleEventOpen(const char* a_szName, bool a_blCreate) {
  SYNC_BODY_OR(OS_STS_FAIL);
  if (!a_szName && a_blCreate) return EventCreate(nullptr, nullptr, false);
  if (a_szName && a_szName[0]) return a_blCreate ? EventCreate(a_szName, nullptr, true) : EventOpen(a_szName);
  OSLOG(OS_LOG_PROGRAM, "bad argument...");
  return OS_STS_FAIL;
}

void COsSync::SimpleEventSet() {
  SYNC_BODY_OR();
  // The status of EventSet is dropped, so failures show only in the log.
  EventSet();
}

void COsSync::SimpleEventReset() {
  SYNC_BODY_OR();
  EventReset();
}

EOSSTS COsSync::SimpleEventWait(unsigned int a_u32Milliseconds) {
  // A missing body counts as success here, where EventWait would give a failure.
  SYNC_BODY_OR(OS_STS_SUCCESS);
  return EventWait(a_u32Milliseconds, nullptr, 0);
}

void COsSync::SimpleEventClose() {
  // EventClose would pass over a missing body in silence; this check logs it.
  SYNC_BODY_OR();
  EventClose();
}

// OS_SYNCTYPE_UNDEFINED stands both for a missing body and for a body with nothing open.
EOSSYNCTYPE COsSync::GetType() {
  SYNC_BODY_OR(OS_SYNCTYPE_UNDEFINED);
  return m_possyncimpl->m_eossynctype;
}

EOSSTS COsSync::GetName(char* a_szName, unsigned long a_sizetName) {
  SYNC_BODY_OR(OS_STS_FAIL);
  COsString::SStrCpy(a_szName, a_sizetName, m_possyncimpl->m_szName);
  // Success says only that the body exists; the outcome of the copy is not passed on. GetGroup
  // works the same way.
  return OS_STS_SUCCESS;
}

EOSSTS COsSync::GetGroup(char* a_szGroup, unsigned long a_sizetGroup) {
  SYNC_BODY_OR(OS_STS_FAIL);
  COsString::SStrCpy(a_szGroup, a_sizetGroup, m_possyncimpl->m_szGroup);
  return OS_STS_SUCCESS;
}

void COsSync::DumpShare(const char* a_szLabel) {
  SYNC_BODY_OR();
  m_possyncimpl->DumpShare(a_szLabel);
}
