// The driver object's scan operations without a device session: leftover
// encrypted copies at scan begin, and the hand-over to the flatbed on its
// own thread while the host polls its status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "drv/drv_cdriver.h"
#include "drv/drv_cdrvfbafteradf.h"
#include "os/os_costime.h"
#include "tests/drv/test_drv_support.h"

namespace {

class DriverScanTest : public drvtest::DriverObjectTest {
 protected:
  void SetUp() override {
    DriverObjectTest::SetUp();
    if (HasFatalFailure()) return;
    m_logs = m_cfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY);
    ASSERT_FALSE(m_logs.empty());
  }

  // A leftover that a scan begin cannot delete: a folder of a copy's name.
  void LeaveUndeletableCopy() { ASSERT_EQ(0, mkdir((m_logs + "/tmp00000007.pdf").c_str(), 0755)); }

  std::string m_logs;
};

TEST_F(DriverScanTest, ScanBeginDeletesTheCopiesOfTheLastScanOrAnswersBusy) {
  for (const char* name : {"tmp00000000.pdf", "tmp00000001.pdf"})
    testsupport::WriteFileText(m_logs + "/" + name, "%PDF-1.7");
  testsupport::WriteFileText(m_logs + "/kept.pdf", "%PDF-1.7");
  // Without a session the scan itself cannot start, but the copies go first.
  EXPECT_EQ(OS_STS_FAIL, m_driver->ScanBegin(DRV_SCANTYPE_SCAN, false));
  EXPECT_FALSE(testsupport::FileExists(m_logs + "/tmp00000000.pdf"));
  EXPECT_FALSE(testsupport::FileExists(m_logs + "/tmp00000001.pdf"));
  EXPECT_TRUE(testsupport::FileExists(m_logs + "/kept.pdf"));

  LeaveUndeletableCopy();
  for (int i = 0; i < 2; i++) EXPECT_EQ(DRV_SCANBEGIN_BUSY, m_driver->ScanBegin(DRV_SCANTYPE_SCAN, false));
  EXPECT_TRUE(Logged("failed to delete <"));
}

// The hand-over runs on its own thread; the host reads its status until it
// leaves "no image yet": busy when old copies block the flatbed scan, a
// paper jam for any other failure to begin.
TEST_F(DriverScanTest, FbAfterAdfThreadGivesItsStatusToThePollingHost) {
  struct Case {
    bool blLeftover;
    EDEVSTS edevsts;
  } cases[] = {{false, DEV_STS_PAPERJAM}, {true, DEV_STS_BUSY}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blLeftover);
    if (c.blLeftover) LeaveUndeletableCopy();
    CDrvFbAfterAdf handover(m_driver.get());
    EXPECT_EQ(DEV_STS_NOIMAGEAVAILABLE, handover.GetTransitionStatus());
    ASSERT_EQ(OS_STS_SUCCESS, handover.Start());
    const long long deadline = OsTimeMonotonicMs() + 60000;
    EDEVSTS seen = handover.GetTransitionStatus();
    while (seen == DEV_STS_NOIMAGEAVAILABLE && OsTimeMonotonicMs() < deadline) {
      COsTime::Sleep(1);
      seen = handover.GetTransitionStatus();
    }
    EXPECT_EQ(c.edevsts, seen);
  }
}

}  // namespace
