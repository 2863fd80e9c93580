// Flatbed after the feeder: when a feeder-and-flatbed job has run the
// feeder dry, the job can go on from the flatbed.  The object decides
// whether to, then ends the feeder scan and begins the flatbed scan on a
// thread of its own while the host keeps polling for output.
#ifndef DRV_CDRVFBAFTERADF_H
#define DRV_CDRVFBAFTERADF_H

#include <atomic>

#include "dev/dev_types.h"
#include "os/os_types.h"

class CDatabase;
class CDev;
class CDriver;
class COsThread;

// Whether the thread object runs the calling thread.
bool RunsOnCallingThread(COsThread* a_posthread);

class CDrvFbAfterAdf {
 public:
  explicit CDrvFbAfterAdf(CDriver* a_pdriver);
  // Stops the thread if it still runs.
  ~CDrvFbAfterAdf();
  CDrvFbAfterAdf(const CDrvFbAfterAdf&) = delete;
  CDrvFbAfterAdf& operator=(const CDrvFbAfterAdf&) = delete;

  // Whether the job that just ended on the feeder goes on from the flatbed.
  static bool CheckScanFbAfterAdf(CDriver* a_pdriver, CDev* a_pdev, CDatabase* a_pdatabase);

  EOSSTS Start();
  // Whether the caller is the object's own thread, which must not delete it.
  bool RunsOnCallingThread() const;
  // No image available until the flatbed scan has begun; then success, or
  // the status of a failed begin.  Written by the thread, read by the host.
  EDEVSTS GetTransitionStatus() const { return m_edevstsTransition.load(std::memory_order_acquire); }

 private:
  static void* ThreadProc(void* a_pvThread);
  void PassBaton();

  COsThread* m_posthread;
  std::atomic<EDEVSTS> m_edevstsTransition;
  CDriver* m_pdriver;
};

#endif
