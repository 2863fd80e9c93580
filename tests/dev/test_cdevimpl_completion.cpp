// An open that the device-manager library completes later, through the
// facade on the library stand-in: the begin answered before the open
// completed holds the device lock and the inquiry it read until the
// library's completion, or else the host's end of the session, lets go of
// them, once; a completion whose image callback the device refuses lets go
// of them too and leaves the session uncompleted for the host to end.  The
// library's completion is the link's own completion callback, called as the
// library calls it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "dev/dev_cdevdevice.h"
#include "tests/dev/test_session_support.h"

namespace {

class Completion : public devtest::SessionTest {
 protected:
  // A begin the device answers before its open completed, at its inquiry:
  // the lock taken for it stays held for the completion.
  void BeginUncompleted() {
    OpenInterface("simsimplex", false, false);
    if (HasFatalFailure()) return;
    // A driver that watches the device's buttons marks it online at the
    // completion.
    m_database->ConfigAdd("monitorbuttonevents", DB_CONFIG_TARGET_SCANNER);
    m_feeder->pfnAnswer("querysupport", "notcomplete");
    ASSERT_EQ(DEV_STS_NOTCOMPLETE, m_dev->SessionBegin(MessageProc));
    ASSERT_TRUE(m_feeder->pfnLocked()) << "the begin let go of the lock its completion needs";
    m_feeder->pfnAnswer(nullptr, nullptr);
  }

  // What the library does when the open completes.
  EOSSTS LibraryCompletes() { return CDevDevice::CompleteOpenCallbackAdf(m_link); }

  bool OnlineFileWritten() {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir / "root"))
      if (entry.path().filename() == "online") return true;
    return false;
  }

  std::string ReportInquiry() {
    const char* text = m_dev->GetReportInquiry();
    return text ? text : "";
  }

  // Releases of the device lock sent beyond the ones that answer a lock
  // taken since the counts given.
  int ExtraUnlocks(int a_iLocks, int a_iUnlocks) {
    return (devtest::Received(*m_feeder, "resourceunlock") - a_iUnlocks) -
           (devtest::Received(*m_feeder, "resourcelock") - a_iLocks);
  }
};

// The completion reads the device's inquiry again, over the one the begin
// read, completes the session and lets the lock go; the host's end after
// it finds nothing more to release.
TEST_F(Completion, TheLibrarysCompletionOpensTheSessionAndLetsTheLockGo) {
  ASSERT_NO_FATAL_FAILURE(BeginUncompleted());
  EXPECT_EQ("", ReportInquiry());
  EXPECT_EQ(OS_STS_SUCCESS, LibraryCompletes());
  EXPECT_FALSE(Logged("cfg>>> adf has already been loaded...")) << LogText();
  EXPECT_FALSE(m_feeder->pfnLocked()) << "the completion kept the lock";
  EXPECT_TRUE(m_feeder->pfnRegistered("imageavailable"));
  EXPECT_NE("", ReportInquiry());
  EXPECT_TRUE(OnlineFileWritten());
  const int locks = devtest::Received(*m_feeder, "resourcelock");
  const int unlocks = devtest::Received(*m_feeder, "resourceunlock");
  m_dev->SessionEnd();
  EXPECT_EQ(0, ExtraUnlocks(locks, unlocks)) << "the lock was released again";
  EXPECT_EQ(DEV_STS_SUCCESS, m_dev->SessionBegin(MessageProc));
}

// A completion whose image callback the device refuses has no begin left
// to answer: it lets the lock go, and the session stays without its
// report inquiry and files until the host ends it (which releases nothing
// more); the host's next begin opens.
TEST_F(Completion, ACompletionWhoseImageCallbackIsRefusedLetsTheLockGoAndCompletesNothing) {
  ASSERT_NO_FATAL_FAILURE(BeginUncompleted());
  m_feeder->pfnAnswer("registercallback/imageavailable", "fail");
  LibraryCompletes();
  EXPECT_FALSE(m_feeder->pfnLocked()) << "the failed completion kept the lock";
  EXPECT_FALSE(m_feeder->pfnRegistered("imageavailable"));
  EXPECT_EQ("", ReportInquiry());
  EXPECT_FALSE(OnlineFileWritten());
  m_feeder->pfnAnswer(nullptr, nullptr);
  const int locks = devtest::Received(*m_feeder, "resourcelock");
  const int unlocks = devtest::Received(*m_feeder, "resourceunlock");
  m_dev->SessionEnd();
  EXPECT_EQ(0, ExtraUnlocks(locks, unlocks)) << "the lock was released again";
  EXPECT_EQ(DEV_STS_SUCCESS, m_dev->SessionBegin(MessageProc));
  EXPECT_NE("", ReportInquiry());
  EXPECT_FALSE(m_feeder->pfnLocked());
}

// The host's end lets go of what the begin holds; a completion arriving
// after it completes the device's side but releases nothing.
TEST_F(Completion, ACompletionAfterTheHostsEndReleasesNothing) {
  ASSERT_NO_FATAL_FAILURE(BeginUncompleted());
  m_dev->SessionEnd();
  EXPECT_FALSE(m_feeder->pfnLocked()) << "the lock outlives the session";
  const int locks = devtest::Received(*m_feeder, "resourcelock");
  const int unlocks = devtest::Received(*m_feeder, "resourceunlock");
  LibraryCompletes();
  EXPECT_FALSE(Logged("cfg>>> adf has already been loaded...")) << LogText();
  EXPECT_EQ(0, ExtraUnlocks(locks, unlocks)) << "the lock was released again";
  m_dev->InterfaceClose();
  EXPECT_EQ(0, ExtraUnlocks(locks, unlocks)) << "the lock was released again";
}

// The library completes on its own thread while the host ends the
// session: whichever comes first lets the lock go, and only once.
TEST_F(Completion, LibraryThreadCompletionAndTheHostsEndLetTheLockGoOnce) {
  ASSERT_NO_FATAL_FAILURE(BeginUncompleted());
  const int locks = devtest::Received(*m_feeder, "resourcelock");
  const int unlocks = devtest::Received(*m_feeder, "resourceunlock");
  std::thread library([this] { LibraryCompletes(); });
  m_dev->SessionEnd();
  library.join();
  EXPECT_FALSE(m_feeder->pfnLocked());
  // The two releases in a row of one let-go, and nothing more.
  EXPECT_EQ(2, ExtraUnlocks(locks, unlocks));
}

}  // namespace
