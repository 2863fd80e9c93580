// Flatbed after the feeder: the decision at the end of a feeder job, and
// the thread that hands the job over to the flatbed.
#include "drv/drv_cdrvfbafteradf.h"

#include <cstdlib>

#include "db/db_cdatabase.h"
#include "dev/dev_cdev.h"
#include "drv/driverentry.h"
#include "drv/drv_cdriver.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_costhread.h"

namespace {

// The paper sources that combine a feeder with the flatbed.
bool FeederWithFlatbed(int a_iPaperSource) {
  // Any source not listed, including one added later, counts as having no flatbed to go on to.
  switch (a_iPaperSource) {
    case 1:   // adfflatbed
    case 8:   // elevator100flatbed
    case 9:   // elevator250flatbed
    case 10:  // elevator500flatbed
    case 11:  // elevator750flatbed
    case 13:  // elevator300flatbed
      return true;
    default:
      return false;
  }
}

const int kPreview = 2;
const EDBSCANSOURCE kScanSourceAdf = (EDBSCANSOURCE)3;
const int kPaperOnFlatbed = 2;
// The limit handed to Stop in the destructor: 70000 ms, or 70 seconds. The thread may be in the
// middle of ending one scan and beginning another.
const unsigned long kStopMs = 70000;

}  // namespace

// A null thread object answers false, so callers need no check of their own.
bool RunsOnCallingThread(COsThread* a_posthread) {
  return a_posthread && a_posthread->GetId() == COsThread::GetThreadId();
}

// The transition starts as no image available, which is what a polling host reads until the thread
// stores its result. A failed thread allocation shows up later, as a failure of Start.
CDrvFbAfterAdf::CDrvFbAfterAdf(CDriver* a_pdriver)
    : m_posthread(OsMemNew(COsThread)), m_edevstsTransition(DEV_STS_NOIMAGEAVAILABLE), m_pdriver(a_pdriver) {}

// The thread works on this object, so it is stopped before anything is deleted. That is also why
// the object's own thread must not delete it: it would be asked to stop itself.
CDrvFbAfterAdf::~CDrvFbAfterAdf() {
  if (m_posthread) m_posthread->Stop(false, kStopMs);
  OsMemDelete(m_posthread);
}

// Settings and job state are tested first, and the device is asked last, when nothing else has
// settled the answer. A missing object, preview mode, a source without flatbed, a job that did not
// scan from the feeder or got no image, or a remaining image count of 0 each mean no.
bool CDrvFbAfterAdf::CheckScanFbAfterAdf(CDriver* a_pdriver, CDev* a_pdev, CDatabase* a_pdatabase) {
  if (!a_pdriver || !a_pdev || !a_pdatabase) return false;
  if (a_pdatabase->GetCurrentLongFromId(DB_ID_PREVIEWMODE) == kPreview) return false;
  if (!FeederWithFlatbed(a_pdatabase->GetCurrentLongFromId(DB_ID_PAPERSOURCE))) return false;
  if (a_pdatabase->GetScanSource() != kScanSourceAdf || !a_pdriver->GotImage()) return false;
  if (a_pdev->ScanImageCountRemaining() == 0) return false;
  // The setting overrides paper detection but not the checks above: 0 answers no and 1 answers yes
  // without asking the device. Any other value leaves the decision to the paper sensor query
  // below.
  const long force = DrvCfgIdentityNumber(DRV_CFGTAG_FORCEFBAFTERADF);
  if (force == 0) return false;
  if (force == 1) return true;
  if (!a_pdatabase->ConfigExists("paperdetectable", DB_CONFIG_TARGET_FLATBED)) return false;
  if (a_pdev->GetConfig(DB_FIRMWARE_FLATBED, DB_ID_FEEDERLOADED) != DEV_STS_SUCCESS) return false;
  // The device is asked again for the value, not the database's copy.
  a_pdatabase->SetDbState(DB_STATE_DEVICEUPDATE);
  // The state is set for this one read and cleared straight after, so later reads do not go to the
  // device on its account. Only the value 2 counts as paper on the flatbed.
  const int loaded = a_pdatabase->GetCurrentLongFromId(DB_ID_FEEDERLOADED);
  a_pdatabase->ClearDbState(DB_STATE_DEVICEUPDATE);
  return loaded == kPaperOnFlatbed;
}

// The thread gets this object as its argument, so the object must outlive the run. Success means
// that the thread was started, not that the flatbed scan has begun; GetTransitionStatus tells
// that.
EOSSTS CDrvFbAfterAdf::Start() {
  const EOSSTS sts = m_posthread ? m_posthread->Start("fbafteradf", ThreadProc, this) : OS_STS_FAIL;
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Start failed...%d", (int)sts);
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

// The leading :: is needed: without it the name would find this member, which takes no argument,
// instead of the free function.
bool CDrvFbAfterAdf::RunsOnCallingThread() const { return ::RunsOnCallingThread(m_posthread); }

// The thread procedure receives the thread object; GetArg gives back the pointer that Start handed
// over.
void* CDrvFbAfterAdf::ThreadProc(void* a_pvThread) {
  COsThread* thread = static_cast<COsThread*>(a_pvThread);
  static_cast<CDrvFbAfterAdf*>(thread->GetArg())->PassBaton();
  return nullptr;
}

// Runs on the object's thread and uses the driver without a null check, so the constructor needs a
// real one. The feeder scan is ended before the flatbed scan begins, and the outcome is published
// last.
void CDrvFbAfterAdf::PassBaton() {
  m_pdriver->ScanEnd(true, true);
  const EOSSTS sts = m_pdriver->ScanBegin(DRV_SCANTYPE_SCAN, true);
  EDEVSTS transition = DEV_STS_SUCCESS;
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "ScanBegin failed...%d", (int)sts);
    // The host sees one of two failures: DRV_SCANBEGIN_BUSY becomes busy, and any other status
    // becomes a paper jam, whatever its cause. The real status is in the log alone.
    transition = sts == DRV_SCANBEGIN_BUSY ? DEV_STS_BUSY : DEV_STS_PAPERJAM;
  }
  // The release store pairs with the acquire load in GetTransitionStatus: a host thread that reads
  // the new status also sees what this thread wrote before it. Storing it earlier would report the
  // flatbed scan as begun while ScanBegin was still at work.
  m_edevstsTransition.store(transition, std::memory_order_release);
}
