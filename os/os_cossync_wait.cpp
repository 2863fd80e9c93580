// Waiting for, setting and releasing events and mutexes, and the ownership
// of named mutexes.  Every deadline is taken on the monotonic clock, which
// the record's condition variable uses too.
#include <errno.h>
#include <pthread.h>
#include <time.h>

#include <cstring>

#include "os/os_coslog.h"
#include "os/os_cossyncimpl.h"

namespace {

// 365 days of 86400 seconds. An OS_SYNC_INFINITE wait is given a deadline this far ahead, so it
// takes the same path as a limited one and would end in OS_STS_TIMEOUT as well.
const time_t kOneYear = 31536000;

struct timespec MonotonicNow() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

// Strict: equal times are not before each other, so a wait that has just reached its deadline
// counts as expired.
bool Before(const struct timespec& a_a, const struct timespec& a_b) {
  return a_a.tv_sec < a_b.tv_sec || (a_a.tv_sec == a_b.tv_sec && a_a.tv_nsec < a_b.tv_nsec);
}

// Gives an absolute time, so a wait that is woken early and sleeps again does not start its
// interval anew.
struct timespec Deadline(unsigned int a_u32Milliseconds) {
  struct timespec at = MonotonicNow();
  if (a_u32Milliseconds == OS_SYNC_INFINITE) {
    at.tv_sec += kOneYear;
    at.tv_nsec = 0;
    return at;
  }
  at.tv_sec += a_u32Milliseconds / 1000;
  at.tv_nsec += (long)(a_u32Milliseconds % 1000) * 1000000L;
  // Both nanosecond parts are below one second, so a single carry is enough;
  // pthread_cond_timedwait refuses a tv_nsec of a full second or more. Example: 2700 ms from 10.5
  // s gives 12 s and 1200000000 ns, carried to 13.2 s.
  if (at.tv_nsec >= 1000000000L) {
    at.tv_sec += 1;
    at.tv_nsec -= 1000000000L;
  }
  return at;
}

}  // namespace

// Gives -1 while no valid flag is registered; callers must test for it before they index
// aossyncflag.
int COsSyncImpl::OwnFlag() const { return m_iFlag >= 0 && m_iFlag < (int)OS_SYNC_FLAGS ? m_iFlag : -1; }

// A null buffer or a zero size means that the caller does not want the name. A name too long is
// cut and still terminated: "door" into 4 bytes gives "doo". a_iFlag is not checked here.
bool COsSyncImpl::CopyFlagName(int a_iFlag, char* a_szName, unsigned long a_sizetName) {
  if (!a_szName || !a_sizetName) return true;
  const char* name = m_possyncgroup->ossyncpublic.aossyncflag[a_iFlag].szName;
  size_t len = strnlen(name, OS_SYNC_NAME_SIZE - 1);
  if (len >= a_sizetName) len = a_sizetName - 1;
  memcpy(a_szName, name, len);
  a_szName[len] = 0;
  return true;
}

// Call with the record's mutex held; it is held again on return, after a timeout too. A result of
// 0 says only that the wait ended, perhaps for another flag or for no reason, so callers check
// their conditions again.
int COsSyncImpl::TimedWait(const struct timespec& a_until) {
  pthread_cond_t* cond = (pthread_cond_t*)m_possyncgroup->ossyncprivate.pthreadcondt;
  int rc = pthread_cond_timedwait(cond, m_pmutex, &a_until);
  if (rc == EOWNERDEAD) {
    // Somebody died holding the record's mutex; we hold it now and recheck.
    pthread_mutex_consistent(m_pmutex);
    rc = 0;
  }
  return rc;
}

// Needs the record's mutex held, and never waits for an owner: a mutex in use gives OS_STS_BUSY.
// The owner word holds the owner's slot number plus one, so that 0 can mean free; slot 4 is stored
// as 5.
EOSSTS COsSyncImpl::LockManager(EOSSYNCLOCKMANAGER a_eRequest, int a_iObject, int a_iFlagIndex) {
  if (a_iFlagIndex < 0 || a_iFlagIndex >= (int)OS_SYNC_FLAGS) {
    OSLOG(OS_LOG_PROGRAM, "sync>>> a_iFlagIndex out of range...%d", a_iFlagIndex);
    return OS_STS_FAIL;
  }
  OsSyncPublic* pub = &m_possyncgroup->ossyncpublic;
  OsSyncFlag* flag = &pub->aossyncflag[a_iFlagIndex];
  switch (a_eRequest) {
    case OS_SYNCLOCKMANAGER_LOCK: {
      // Ownership is not counted: locking again succeeds at once, and a single unlock gives the
      // mutex up.
      if (m_au8Owner[a_iFlagIndex]) return OS_STS_SUCCESS;
      if (flag->vu64Mutex != 0) {
        RemoveStaleObjectsAndFlags(false);
        uint64_t owner = flag->vu64Mutex;
        // A dead owner's slot has been cleared: its mutex is ours to take.
        bool deadOwner = owner >= 1 && owner <= OS_SYNC_OBJECTS && pub->aossyncobject[owner - 1].u64Pid == 0;
        if (!deadOwner) return OS_STS_BUSY;
      }
      flag->vu64Mutex = (uint64_t)a_iObject + 1;
      m_au8Owner[a_iFlagIndex] = 1;
      return OS_STS_SUCCESS;
    }
    case OS_SYNCLOCKMANAGER_UNLOCK:
      // An object that does not own the mutex leaves the owner word alone and still gets success,
      // so Close can ask for the unlock without knowing.
      if (m_au8Owner[a_iFlagIndex]) {
        flag->vu64Mutex = 0;
        m_au8Owner[a_iFlagIndex] = 0;
      }
      return OS_STS_SUCCESS;
  }
  OSLOG(OS_LOG_PROGRAM, "sync>>> unrecognized a_eossynclockmanager...%d", (int)a_eRequest);
  return OS_STS_FAIL;
}

EOSSTS COsSyncImpl::Wait(unsigned int a_u32Milliseconds, char* a_szName, unsigned long a_sizetName) {
  if (a_szName && a_sizetName == 0) {
    OSLOG(OS_LOG_PROGRAM, "sync>>> a_sizetName is 0 with a non-null a_szName...");
    return OS_STS_FAIL;
  }
  if (m_eossyncmode == OS_SYNCMODE_UNDEFINED || !m_possyncgroup) {
    OSLOG(OS_LOG_PROGRAM, "sync>>> must create/open first...");
    return OS_STS_FAIL;
  }
  // Taken before Lock, so that time spent waiting for the record's mutex counts against the
  // caller's limit.
  struct timespec deadline = Deadline(a_u32Milliseconds);
  if (Lock() != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "sync>>> Lock failed...");
    return OS_STS_FAIL;
  }
  OsSyncPublic* pub = &m_possyncgroup->ossyncpublic;
  int own = OwnFlag();
  bool anyMutex = false;
  for (const OsSyncFlag& f : pub->aossyncflag) anyMutex = anyMutex || f.u64OsSyncType == OS_SYNCTYPE_MUTEX;
  uint64_t ownType = own >= 0 ? pub->aossyncflag[own].u64OsSyncType : (uint64_t)OS_SYNCTYPE_UNDEFINED;
  // A process that dies sends no broadcast. Where a watched process or a mutex owner may die, the
  // wait must therefore wake by itself now and then.
  bool polling =
      m_u64WatchPid != 0 || (m_eossyncmode == OS_SYNCMODE_CREATE && anyMutex) || ownType == OS_SYNCTYPE_MUTEX;

  EOSSTS sts;
  if (ownType == OS_SYNCTYPE_EVENT) {
    if (pub->aossyncflag[own].vi64Condition == 1) {
      CopyFlagName(own, a_szName, a_sizetName);
      // Taking an event clears it, so one Set lets one waiter through, even though the broadcast
      // wakes them all.
      pub->aossyncflag[own].vi64Condition = 0;
      Unlock();
      return OS_STS_SUCCESS;
    }
  } else if (ownType == OS_SYNCTYPE_MUTEX) {
    if (LockManager(OS_SYNCLOCKMANAGER_LOCK, m_iObject, own) == OS_STS_SUCCESS) {
      CopyFlagName(own, a_szName, a_sizetName);
      Unlock();
      return OS_STS_SUCCESS;
    }
    // The mutex could not be had just now, so a condition left by an earlier Release is out of
    // date; WaitGnu should react only to a later one.
    pub->aossyncflag[own].vi64Condition = 0;
  } else if (ownType == OS_SYNCTYPE_UNDEFINED) {
    OSLOGDBG(OS_LOG_INFO, "sync>>> undefined aeosynctype (can happen on shutdown)...");
    Unlock();
    return OS_STS_FAIL;
  } else {
    OSLOG(OS_LOG_PROGRAM, "sync>>> unrecognized aeosynctype...%d", (int)ownType);
    Unlock();
    return OS_STS_FAIL;
  }
  sts = WaitGnu(deadline, polling, a_szName, a_sizetName);
  Unlock();
  return sts;
}

// With the record's mutex held.  The conditions are checked before every
// wait as well as after it, so a flag set before the wait began is seen.
EOSSTS COsSyncImpl::WaitGnu(const struct timespec& a_deadline, bool a_blPolling, char* a_szName,
                            unsigned long a_sizetName) {
  OsSyncPublic* pub = &m_possyncgroup->ossyncpublic;
  bool creator = m_eossyncmode == OS_SYNCMODE_CREATE;
  int own = OwnFlag();
  // A creator answers for every flag of its record: the plain wait takes the
  // highest-numbered one that is set, the polling wait the lowest.
  auto candidate = [&](bool a_blLowest) {
    // An opener looks at its own flag alone, and so does not consume the signal of another member
    // of the group.
    if (!creator) return own >= 0 && pub->aossyncflag[own].vi64Condition == 1 ? own : -1;
    int found = -1;
    for (int f = 0; f < (int)OS_SYNC_FLAGS; ++f) {
      if (pub->aossyncflag[f].vi64Condition != 1) continue;
      found = f;
      if (a_blLowest) break;
    }
    return found;
  };

  if (!a_blPolling) {
    for (;;) {
      int f = candidate(false);
      if (f >= 0) {
        if (pub->aossyncflag[f].u64OsSyncType != OS_SYNCTYPE_EVENT) {
          OSLOG(OS_LOG_PROGRAM, "sync>>> unrecognized aeosynctype...%d", (int)pub->aossyncflag[f].u64OsSyncType);
          return OS_STS_FAIL;
        }
        CopyFlagName(f, a_szName, a_sizetName);
        pub->aossyncflag[f].vi64Condition = 0;
        return OS_STS_SUCCESS;
      }
      int rc = TimedWait(a_deadline);
      if (rc == ETIMEDOUT) return OS_STS_TIMEOUT;
      if (rc != 0) {
        OSLOG(OS_LOG_PROGRAM, "sync>>> unexpected status, assuming the thread is dead...%d", rc);
        return OS_STS_FAIL;
      }
    }
  }

  for (;;) {
    int f = candidate(true);
    if (f >= 0) {
      // Cleared even if the mutex then proves busy: left set, this lowest flag would be found
      // first on every pass and hide the higher ones.
      pub->aossyncflag[f].vi64Condition = 0;
      if (pub->aossyncflag[f].u64OsSyncType != OS_SYNCTYPE_MUTEX ||
          LockManager(OS_SYNCLOCKMANAGER_LOCK, m_iObject, f) == OS_STS_SUCCESS) {
        CopyFlagName(f, a_szName, a_sizetName);
        return OS_STS_SUCCESS;
      }
    }
    // Wake at every whole second at the latest, to notice dead owners and
    // dead watched processes without any help from them.
    struct timespec until = MonotonicNow();
    // Rounds up to the next whole second: at 100.3 s the wait ends at 101.0 s, or at 100.6 s if
    // that is the deadline.
    until.tv_sec += 1;
    until.tv_nsec = 0;
    if (Before(a_deadline, until)) until = a_deadline;
    int rc = TimedWait(until);
    // A wake-up skips the checks below. The deadline still holds, because until never lies past it
    // and a wait on a time already gone times out at once.
    if (rc == 0) continue;
    if (rc != ETIMEDOUT) {
      OSLOG(OS_LOG_PROGRAM, "sync>>> unexpected status, assuming the thread is dead...%d", rc);
      return OS_STS_FAIL;
    }
    // This timeout may be just the one-second tick, hence the comparison with the real deadline.
    // It comes first, so an expired wait reports OS_STS_TIMEOUT even if the watched process has
    // died too.
    if (!Before(MonotonicNow(), a_deadline)) return OS_STS_TIMEOUT;
    // If the watched process is a child of ours, this check reaps it through waitpid, and its exit
    // status is then gone for other callers.
    if (m_u64WatchPid && !IsPidThreadRunning(m_u64WatchPid, m_u64WatchTid)) {
      OSLOGDBG(OS_LOG_INFO, "sync>>> our process died...%llu %ld", m_u64WatchPid, (long)m_u64WatchTid);
      return OS_STS_DIED;
    }
    RemoveStaleObjectsAndFlags(false);
    // The cleanup frees a dead owner's mutex without setting any condition, so candidate would not
    // find it; each mutex this object answers for is tried directly.
    for (int m = 0; m < (int)OS_SYNC_FLAGS; ++m) {
      if (!creator && m != own) continue;
      if (pub->aossyncflag[m].u64OsSyncType != OS_SYNCTYPE_MUTEX) continue;
      if (LockManager(OS_SYNCLOCKMANAGER_LOCK, m_iObject, m) == OS_STS_SUCCESS) {
        CopyFlagName(m, a_szName, a_sizetName);
        return OS_STS_SUCCESS;
      }
    }
  }
}

// Stores the condition of this object's flag under the record's lock.
EOSSTS COsSyncImpl::StoreCondition(int64_t a_i64Condition) {
  if (m_eossyncmode == OS_SYNCMODE_UNDEFINED || !m_possyncgroup) {
    OSLOG(OS_LOG_PROGRAM, "sync>>> must create/open first...");
    return OS_STS_FAIL;
  }
  if (Lock() != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "sync>>> Lock failed...");
    return OS_STS_FAIL;
  }
  int own = OwnFlag();
  if (own >= 0) m_possyncgroup->ossyncpublic.aossyncflag[own].vi64Condition = a_i64Condition;
  Unlock();
  return OS_STS_SUCCESS;
}

// The condition is stored under the lock before the broadcast, and waiters check it before they
// sleep, so no Set is missed. It is a state, not a count: two Sets before a Wait let one wait
// through. All flags share one condition variable, so waking a single waiter might reach one that
// waits for another flag.
EOSSTS COsSyncImpl::Set() {
  if (StoreCondition(1) != OS_STS_SUCCESS) return OS_STS_FAIL;
  if (pthread_cond_broadcast((pthread_cond_t*)m_possyncgroup->ossyncprivate.pthreadcondt) != 0) {
    OSLOG(OS_LOG_ERROR, "sync>>> pthread_cond_broadcast failed...");
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

// Needs no broadcast, as nobody waits for a condition to become 0.
EOSSTS COsSyncImpl::Reset() { return StoreCondition(0); }

// The name is only checked for being present; the mutex released is the one this object
// registered.
void COsSyncImpl::Release(const char* a_szName) {
  if (!a_szName || !a_szName[0]) {
    OSLOG(OS_LOG_PROGRAM, "sync>>> a_szName is null...");
    return;
  }
  if ((m_eossyncstruct != OS_SYNCSTRUCT_NAMED && m_eossyncstruct != OS_SYNCSTRUCT_GROUP) || !m_possyncgroup) {
    OSLOG(OS_LOG_PROGRAM, "sync>>> must be a named or in a group...");
    return;
  }
  int own = OwnFlag();
  uint64_t type = own >= 0 ? m_possyncgroup->ossyncpublic.aossyncflag[own].u64OsSyncType : 0;
  if (type != OS_SYNCTYPE_MUTEX) {
    OSLOG(OS_LOG_PROGRAM, "sync>>> bad eossynctype...%d", (int)type);
    return;
  }
  if (Lock() != OS_STS_SUCCESS) return;
  if (LockManager(OS_SYNCLOCKMANAGER_UNLOCK, m_iObject, own) != OS_STS_SUCCESS)
    OSLOG(OS_LOG_ERROR, "sync>>> LockManager unlock failed...");
  // Set in the same locked section as the unlock. For waiters it is only a hint to try again:
  // LockManager decides which of them gets the mutex.
  m_possyncgroup->ossyncpublic.aossyncflag[own].vi64Condition = 1;
  Unlock();
  if (pthread_cond_broadcast((pthread_cond_t*)m_possyncgroup->ossyncprivate.pthreadcondt) != 0)
    OSLOG(OS_LOG_ERROR, "sync>>> pthread_cond_broadcast failed...");
}
