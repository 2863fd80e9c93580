// Worker threads that an end or a stop had to leave inside a call that
// never returned (a device library's).  Such a thread ends where the call
// comes back (COsThread::ExitIfLeftBehind), touching nothing more; until
// then what it is inside of must stay: its object, the state it worked on
// and the device library with the link that holds the task it was given.
// No scan or session begins meanwhile, since the device is still busy with
// the old scan's call.
#include "dev/dev_cdevimpl.h"
#include "dev/dev_cdevimpl_state.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cossync.h"
#include "os/os_costhread.h"

void CDevImpl::ScanThreadSetAside(COsThread* a_posthread) {
  DevImplState* state = m_pstate;
  if (!a_posthread->HasThreadLeftBehind()) {
    OsMemDelete(a_posthread);
    return;
  }
  COsSync::SpinLock(&state->scan.pvThreadLock);
  COsThread* earlier = state->posthreadScanLeft;
  state->posthreadScanLeft = a_posthread;
  COsSync::SpinUnlock(&state->scan.pvThreadLock);
  // No scan begins while one is left inside, so an earlier one has ended.
  DeleteThreadUnlessLeftBehind(&earlier);
}

bool CDevImpl::RefuseWhileScanThreadInside(const char* a_szWhat) {
  DevImplState* state = m_pstate;
  COsSync::SpinLock(&state->scan.pvThreadLock);
  COsThread* left = state->posthreadScanLeft;
  const bool inside = left && left->HasThreadLeftBehind();
  if (!inside) state->posthreadScanLeft = nullptr;
  COsSync::SpinUnlock(&state->scan.pvThreadLock);
  if (inside) {
    OSLOG(OS_LOG_ERROR, "%s: the last scan's thread is still inside a device call, so nothing begins until it returns...",
          a_szWhat);
    return true;
  }
  OsMemDelete(left);
  return false;
}

bool CDevImpl::WorkerLeftInside() {
  DevImplState* state = m_pstate;
  COsSync::SpinLock(&state->scan.pvThreadLock);
  bool inside = state->posthreadScanLeft && state->posthreadScanLeft->HasThreadLeftBehind();
  COsSync::SpinUnlock(&state->scan.pvThreadLock);
  for (COsThread* thread : {state->posthreadCalibrate, state->posthreadDiagnostic, state->posthreadSaveLog,
                            state->posthreadOpenDevice})
    inside |= thread && thread->HasThreadLeftBehind();
  return inside;
}

// A thread left running keeps its object: its procedure was given it.
void CDevImpl::DeleteThreadUnlessLeftBehind(COsThread** a_pposthread) {
  if (*a_pposthread && (*a_pposthread)->HasThreadLeftBehind()) {
    OSLOG(OS_LOG_ERROR, "a thread is still inside a call that never returned, its object is left...%p",
          (void*)*a_pposthread);
    *a_pposthread = nullptr;
    return;
  }
  OsMemDelete(*a_pposthread);
}
