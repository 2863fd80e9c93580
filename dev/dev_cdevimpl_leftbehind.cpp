// Worker threads that an end or a stop had to leave inside a call that
// never returned (a device library's).  Such a thread ends where the call
// comes back (COsThread::ExitIfLeftBehind), touching nothing more; until
// then what it is inside of must stay: its object, the state it worked on
// and the device library with the link that holds the task it was given.
//
// The record of such threads is the process's, not one open's: the device
// is still busy with the old call, so nothing that would reach it begins
// meanwhile, whether in the open that left the thread or in a later open
// of the same process, whose body knows nothing of the old one.  A thread
// that has come back is forgotten (its object deleted) by the next look,
// and the begins go on.  The link and the state a close left in place for
// such a thread stay with the record for the rest of the process: their
// memory may belong to services that have since been stopped.
#include <mutex>
#include <new>
#include <vector>

#include "dev/dev_cdevimpl.h"
#include "dev/dev_cdevimpl_state.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_costhread.h"

namespace {

// A thread object whose thread a stop left inside a call, with what the
// thread was doing (for the refusal's log line).
struct LeftThread {
  COsThread* posthread;
  const char* szWhat;
};

// What a close left in place for threads still inside.
struct KeptForThreads {
  CDevDevice* pdevdevice;
  DevImplState* pstate;
};

class LeftInside {
 public:
  void Keep(COsThread* a_posthread, const char* a_szWhat) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_threads.push_back({a_posthread, a_szWhat});
  }

  void KeepForThreads(CDevDevice* a_pdevdevice, DevImplState* a_pstate) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_kept.push_back({a_pdevdevice, a_pstate});
  }

  // What the first thread still inside was doing; null when none is.  The
  // objects of threads that have come back are deleted.
  const char* StillInside() {
    std::vector<COsThread*> ended;
    const char* inside = nullptr;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      for (auto it = m_threads.begin(); it != m_threads.end();) {
        if (it->posthread->HasThreadLeftBehind()) {
          if (!inside) inside = it->szWhat;
          ++it;
          continue;
        }
        ended.push_back(it->posthread);
        it = m_threads.erase(it);
      }
    }
    for (COsThread* thread : ended) OsMemDelete(thread);
    return inside;
  }

 private:
  std::mutex m_mutex;
  std::vector<LeftThread> m_threads;
  std::vector<KeptForThreads> m_kept;
};

// Never destroyed: a thread may come back while the process ends.  It
// lives in the library's own storage, not on the heap.
LeftInside& Record() {
  alignas(LeftInside) static unsigned char s_storage[sizeof(LeftInside)];
  static LeftInside* record = new (s_storage) LeftInside;
  return *record;
}

}  // namespace

void CDevImpl::ScanThreadSetAside(COsThread* a_posthread) {
  SetAsideIfLeftBehind(&a_posthread, "scan");
  OsMemDelete(a_posthread);
}

bool CDevImpl::SetAsideIfLeftBehind(COsThread** a_pposthread, const char* a_szWhat) {
  if (!*a_pposthread || !(*a_pposthread)->HasThreadLeftBehind()) return false;
  OSLOG(OS_LOG_ERROR, "a %s thread is still inside a call that never returned, its object is left...%p", a_szWhat,
        (void*)*a_pposthread);
  Record().Keep(*a_pposthread, a_szWhat);
  *a_pposthread = nullptr;
  return true;
}

bool CDevImpl::RefuseWhileThreadInside(const char* a_szWhat) {
  const char* inside = Record().StillInside();
  if (!inside) return false;
  OSLOG(OS_LOG_ERROR, "%s: the last %s's thread is still inside a device call, so nothing begins until it returns...",
        a_szWhat, inside);
  return true;
}

bool CDevImpl::WorkerLeftInside() {
  DevImplState* state = m_pstate;
  SetAsideIfLeftBehind(&state->posthreadCalibrate, "calibration");
  SetAsideIfLeftBehind(&state->posthreadDiagnostic, "diagnostic");
  SetAsideIfLeftBehind(&state->posthreadSaveLog, "log package");
  SetAsideIfLeftBehind(&state->posthreadOpenDevice, "device open");
  return Record().StillInside() != nullptr;
}

void CDevImpl::KeepForThreadsInside(CDevDevice* a_pdevdevice, DevImplState* a_pstate) {
  Record().KeepForThreads(a_pdevdevice, a_pstate);
}
