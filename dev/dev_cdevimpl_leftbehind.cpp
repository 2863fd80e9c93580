// Worker threads that an end or a stop had to leave inside a call that
// never returned (a device library's).  Such a thread ends where the call
// comes back (COsThread::ExitIfLeftBehind), touching nothing more; until
// then what it is inside of must stay: its object, the state it worked on
// and the device library with the link that holds the task it was given.
//
// The record of such threads is the process's, not one open's: the device
// is still busy with the old call, so nothing that would reach the device
// begins meanwhile, whether in the open that left the thread or in a later
// open of the same process, whose body knows nothing of the old one.  A
// thread that has ended is forgotten (its object deleted) by the next look,
// and the begins go on.
//
// What a close left in place for such threads (the state, the link) goes
// at the first look after every thread that was inside at the close has
// ended, not merely come back into our frames.  The state is the library's
// own heap; the link's tasks are blocks of the services' allocator, freed
// through it only while that allocator lives: once the services that made
// them have stopped, the blocks went with nobody to free them, and the link
// stays as it is.
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "dev/dev_cdevdevice.h"
#include "dev/dev_cdevimpl.h"
#include "dev/dev_cdevimpl_state.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_costhread.h"

namespace {

const unsigned long kWorkerStopMs = 70000;

// A thread object whose thread a stop left inside a call, with what the
// thread was doing (for the refusal's log line).
struct LeftThread {
  COsThread* posthread;
  const char* szWhat;
};

// Whether the allocator alive when something was kept still lives: the
// allocator's named globals are disposed of when the services stop, and
// this one's disposal marks it gone.
struct AllocatorLife {
  std::atomic<bool> blAlive{true};
};
const char kAllocatorLifeName[] = "dev.leftbehind.allocator";

void AllocatorStops(void* a_pvHolder) {
  auto* holder = static_cast<std::shared_ptr<AllocatorLife>*>(a_pvHolder);
  (*holder)->blAlive = false;
  delete holder;
}

// The life of the allocator now, null without one.  Asked inside a call of
// the library's entry points, while the services cannot stop.
std::shared_ptr<AllocatorLife> CurrentAllocatorLife() {
  if (!g_posmem) return nullptr;
  if (auto* holder = static_cast<std::shared_ptr<AllocatorLife>*>(g_posmem->GlobalGet(kAllocatorLifeName)))
    return *holder;
  auto* holder = new (std::nothrow) std::shared_ptr<AllocatorLife>(std::make_shared<AllocatorLife>());
  if (!holder || !*holder) {
    delete holder;
    return nullptr;
  }
  std::shared_ptr<AllocatorLife> life = *holder;
  if (!g_posmem->GlobalSet(kAllocatorLifeName, holder, AllocatorStops)) {
    delete holder;
    return nullptr;
  }
  return life;
}

// What a close left in place, and the threads inside at that close.
struct KeptForThreads {
  CDevDevice* pdevdevice;
  DevImplState* pstate;
  std::vector<COsThread*> threads;
  std::shared_ptr<AllocatorLife> allocator;
};

class LeftInside {
 public:
  void Keep(COsThread* a_posthread, const char* a_szWhat) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_threads.push_back({a_posthread, a_szWhat});
  }

  void KeepForThreads(CDevDevice* a_pdevdevice, DevImplState* a_pstate) {
    KeptForThreads kept{a_pdevdevice, a_pstate, {}, a_pdevdevice ? CurrentAllocatorLife() : nullptr};
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      for (const LeftThread& thread : m_threads) kept.threads.push_back(thread.posthread);
      m_kept.push_back(std::move(kept));
    }
    StillInside();
  }

  // What the first thread still inside was doing; null when none is.  The
  // objects of threads that have ended are deleted, and what a close kept
  // for them alone is freed.
  const char* StillInside() {
    std::vector<COsThread*> ended;
    std::vector<KeptForThreads> done;
    const char* inside = nullptr;
    size_t stillKept = 0;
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
      for (auto it = m_kept.begin(); it != m_kept.end();) {
        // A deleted object's address may come back as another thread's:
        // it is struck off every list before it goes.
        for (COsThread* thread : ended)
          it->threads.erase(std::remove(it->threads.begin(), it->threads.end(), thread), it->threads.end());
        if (!it->threads.empty()) {
          ++it;
          continue;
        }
        done.push_back(std::move(*it));
        it = m_kept.erase(it);
      }
      stillKept = m_kept.size();
    }
    for (COsThread* thread : ended) OsMemDelete(thread);
    for (KeptForThreads& kept : done) Free(&kept, stillKept);
    return inside;
  }

 private:
  static void Free(KeptForThreads* a_pkept, size_t a_stillKept) {
    const bool allocatorLives = a_pkept->allocator && a_pkept->allocator->blAlive;
    if (a_pkept->pdevdevice && allocatorLives) OsMemDelete(a_pkept->pdevdevice);
    delete a_pkept->pstate;
    if (a_pkept->pdevdevice && !allocatorLives)
      OSLOG(OS_LOG_ERROR, "the link a close kept for a thread left inside stays: the services that made it have stopped...%p",
            (void*)a_pkept->pdevdevice);
    OSLOGDBG(OS_LOG_INFO, "what a close kept for threads left inside is freed, now they have ended...%zu kept still",
          a_stillKept);
  }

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
  // The record refuses the begins from now on: the thread, ended where its
  // call comes back, never says it has left.
  if (a_pposthread == &m_pstate->posthreadCalibrate) m_pstate->calibratecalls.Forget();
  if (a_pposthread == &m_pstate->posthreadDiagnostic) m_pstate->diagnosticcalls.Forget();
  *a_pposthread = nullptr;
  return true;
}

bool CDevImpl::RefuseWhileThreadInside(const char* a_szWhat) {
  const char* inside = Record().StillInside();
  if (!inside) inside = DevWorkerCalls::AnyInside();
  if (!inside) return false;
  LogRefusal(a_szWhat, inside);
  return true;
}

void CDevImpl::LogRefusal(const char* a_szWhat, const char* a_szInside) {
  OSLOG(OS_LOG_ERROR, "%s: the last %s's thread is still inside a device call, so nothing begins until it returns...",
        a_szWhat, a_szInside);
}

void CDevImpl::StopWorker(COsThread* a_posthread, DevWorkerCalls* a_pcalls) {
  if (a_posthread) a_posthread->Stop(false, a_pcalls->SealedInside() ? 0 : kWorkerStopMs);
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
