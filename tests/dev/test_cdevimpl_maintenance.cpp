// Calibration on the thread "DriverCalibrate", diagnostics with the thread
// "FwDiagnostic", the scanner's logs cleared and packaged and the scanner
// reset, driven through the device facade of an opened session on the
// simulated simplex model.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <string>

#include "db/db_cdatabase.h"
#include "os/os_coscfg.h"

#include "os/os_costime.h"
#include "os/os_cosxmltask.h"
#include "tests/dev/test_session_support.h"
#include "os/os_costhreadimpl.h"
#include "tests/support/thread_ends.h"

namespace {

class Maintenance : public devtest::SessionTest {
 protected:
  void Open() {
    OpenSession("simsimplex", false);
    if (HasFatalFailure()) return;
    Allow(DB_ID_CALIBRATIONTYPE, {1, 2, 5}, 1);
    Allow(DB_ID_CALIBRATEKEEPIMAGE, {1, 2}, 1);
    s_messages.clear();
  }
  int Count(const char* a_szCommand) const { return devtest::Received(*m_feeder, a_szCommand); }
  // The calibration status once the run has left busy.
  EDEVSTS WaitForRun() {
    const long long deadline = OsTimeMonotonicMs() + 60000;
    while (m_dev->GetCalibrateStatus() == DEV_STS_BUSY && OsTimeMonotonicMs() < deadline) COsTime::Sleep(10);
    return m_dev->GetCalibrateStatus();
  }
  bool Shown(EDEVMSG a_edevmsg) const {
    for (const Message& message : s_messages)
      if (message.edevdlg == DEV_DLG_CALIBRATE && message.edevmsg == a_edevmsg) return true;
    return false;
  }
};

// One calibration: the run's thread sends calibraterun and calibrateend,
// and the end that follows sends no second calibrateend.
TEST_F(Maintenance, CalibrateThreadRunsOnceAndEndsOnce) {
  Open();
  if (HasFatalFailure()) return;
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->CalibrateBegin());
  EXPECT_EQ(1, Count("calibratebegin"));
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->CalibrateRun());
  EXPECT_EQ(DEV_STS_SUCCESS, WaitForRun());
  EXPECT_EQ(1, Count("calibraterun"));
  EXPECT_EQ(1, Count("calibrateend"));
  EXPECT_EQ(DEV_STS_SUCCESS, m_dev->CalibrateEnd());
  EXPECT_EQ(1, Count("calibrateend"));
  EXPECT_TRUE(Shown(DEV_MSG_SHOW));
  EXPECT_TRUE(Shown(DEV_MSG_CALIBRATING));
  EXPECT_TRUE(Shown(DEV_MSG_SUCCESS));
  EXPECT_TRUE(Shown(DEV_MSG_CLEAR));

  // Without a run, the end sends calibrateend itself.
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->CalibrateBegin());
  EXPECT_EQ(DEV_STS_SUCCESS, m_dev->CalibrateEnd());
  EXPECT_EQ(2, Count("calibrateend"));
}

// A run whose thread ended before it left an outcome (it died at once):
// the end does not wait for it for ever; the run counts as failed and the
// end sends the calibrateend the run never sent.
TEST_F(Maintenance, CalibrateEndReturnsOnceTheRunThreadEndedWithoutAnOutcome) {
  Open();
  if (HasFatalFailure()) return;
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->CalibrateBegin());
  {
    testsupport::ProcedureDies dies("DriverCalibrate");
    ASSERT_EQ(DEV_STS_SUCCESS, m_dev->CalibrateRun());
    ASSERT_TRUE(dies.AwaitDied(1)) << "the run's thread never came to its procedure";
  }
  EXPECT_EQ(DEV_STS_BUSY, m_dev->GetCalibrateStatus()) << "the thread left an outcome after all";
  EXPECT_EQ(DEV_STS_SUCCESS, testsupport::ReturnsWithin<EDEVSTS>("the calibration end", [&] { return m_dev->CalibrateEnd(); }));
  EXPECT_EQ(DEV_STS_FAIL, m_dev->GetCalibrateStatus());
  EXPECT_EQ(0, Count("calibraterun"));
  EXPECT_EQ(1, Count("calibrateend"));
}

TEST_F(Maintenance, ALampWarmUpIsAnnouncedAndARunThatJamsFails) {
  Open();
  if (HasFatalFailure()) return;
  m_feeder->pfnMaintenance("warmup", 1);
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->CalibrateBegin()) << "a warm-up is no failure";
  COsXmlTask events("events", 65536);
  m_impl->GetDriverEvent(&events);
  EXPECT_NE(std::string::npos, std::string(events.GetTaskBuffer()).find("lampswarming")) << events.GetTaskBuffer();
  m_feeder->pfnMaintenance("calibraterun", 1);
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->CalibrateRun());
  EXPECT_EQ(DEV_STS_PAPERJAM, WaitForRun());
  EXPECT_TRUE(Shown(DEV_MSG_PAPERJAM));
  EXPECT_EQ(1, Count("calibrateend"));
  EXPECT_EQ(DEV_STS_SUCCESS, m_dev->CalibrateEnd());
  EXPECT_EQ(1, Count("calibrateend"));

  m_feeder->pfnMaintenance("calibraterun", 2);
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->CalibrateBegin());
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->CalibrateRun());
  EXPECT_EQ(DEV_STS_DOUBLEDOCUMENT, WaitForRun());
  EXPECT_TRUE(Shown(DEV_MSG_MULTIFEED));
  m_dev->CalibrateEnd();
}

TEST_F(Maintenance, DiagnosticsNestAndTheLastEndStopsTheThread) {
  Open();
  if (HasFatalFailure()) return;
  Allow(DB_ID_DIAGTRAY, {1, 2, 3}, 1);
  m_database->ForceCurrentLongFromId(DB_ID_DIAGTRAY, 2);
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->DiagnosticBegin(false));
  EXPECT_EQ(1, m_database->GetCurrentLongFromId(DB_ID_DIAGTRAY)) << "the first begin puts the defaults back";
  EXPECT_NE(0u, m_database->TestDbState(DB_STATE_DIAGNOSTIC));
  m_database->ForceCurrentLongFromId(DB_ID_DIAGTRAY, 2);
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->DiagnosticBegin(true));
  EXPECT_EQ(2, m_database->GetCurrentLongFromId(DB_ID_DIAGTRAY)) << "a nested begin leaves them";
  EXPECT_EQ(1, Count("diagnosticbegin"));
  EXPECT_EQ(DEV_STS_SUCCESS, m_dev->DiagnosticEnd());
  EXPECT_EQ(0, Count("diagnosticend"));
  EXPECT_EQ(DEV_STS_SUCCESS, m_dev->DiagnosticEnd());
  EXPECT_EQ(1, Count("diagnosticend"));
  EXPECT_EQ(0u, m_database->TestDbState(DB_STATE_DIAGNOSTIC));
  EXPECT_EQ(DEV_STS_SUCCESS, m_dev->DiagnosticEnd()) << "an end outside diagnostics does nothing";
  EXPECT_EQ(1, Count("diagnosticend"));

  const int runs = Count("diagnosticrun");
  DeviceLog log = {};
  EXPECT_EQ(DEV_STS_SUCCESS, m_dev->DiagnosticGetInputResult(&log));
  EXPECT_EQ(runs, Count("diagnosticrun")) << "no input states outside diagnostics";
}

// Begun and ended while the thread runs its passes; nothing else touches
// the settings meanwhile.
TEST_F(Maintenance, FwDiagnosticThreadStartsAndStops) {
  Open();
  if (HasFatalFailure()) return;
  for (int round = 0; round < 3; round++) {
    ASSERT_EQ(DEV_STS_SUCCESS, m_dev->DiagnosticBegin(true));
    ASSERT_EQ(DEV_STS_SUCCESS, m_dev->DiagnosticBegin(true));
    EXPECT_EQ(DEV_STS_SUCCESS, m_dev->DiagnosticEnd());
    EXPECT_EQ(DEV_STS_SUCCESS, m_dev->DiagnosticEnd());
  }
  EXPECT_EQ(3, Count("diagnosticbegin"));
  EXPECT_EQ(3, Count("diagnosticend"));
}

// The flatbed cycles on every pass of the thread, and the thread pauses
// between passes: over any stretch it sends at most one toggle per pause.
TEST_F(Maintenance, ACycledSettingTogglesOncePerPassWithAPauseBetweenPasses) {
  Open();
  if (HasFatalFailure()) return;
  Allow(DB_ID_DIAGFLATBED, {1, 2, 3, 4}, 1);
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->DiagnosticBegin(true));
  const long long start = OsTimeMonotonicMs();
  m_database->ForceCurrentLongFromId(DB_ID_DIAGFLATBED, 4);
  const long long deadline = start + 60000;
  while (Count("diagnosticrun") < 3 && OsTimeMonotonicMs() < deadline) COsTime::Sleep(10);
  const long long elapsed = OsTimeMonotonicMs() - start;
  const int toggles = Count("diagnosticrun");
  EXPECT_GE(toggles, 3);
  EXPECT_LE(toggles, elapsed / 100 + 2) << "a pass without a pause toggles far more often";
  EXPECT_EQ(DEV_STS_SUCCESS, m_dev->DiagnosticEnd());
  const int stopped = Count("diagnosticrun");
  m_database->ForceCurrentLongFromId(DB_ID_DIAGFLATBED, 4);
  EXPECT_EQ(stopped, Count("diagnosticrun")) << "the thread has ended";
  std::string values;
  for (const std::string& task : m_feeder->Tasks())
    if (task.find("<diagnosticrun>") != std::string::npos) values += devtest::Element(task, "diagnosticvalue") + " ";
  EXPECT_EQ(0u, values.find("end home end ")) << values;
}

// The kernel id of the latest thread "FwDiagnostic" started while it is
// in scope.
class CyclingThreads {
 public:
  CyclingThreads() { g_pfnOsThreadBeforeStart = &Started; }
  ~CyclingThreads() { g_pfnOsThreadBeforeStart = nullptr; }
  CyclingThreads(const CyclingThreads&) = delete;
  CyclingThreads& operator=(const CyclingThreads&) = delete;
  static unsigned long long Latest() { return Id().load(); }
  // Waits, up to a generous bound, until the thread of the id has ended.
  static bool AwaitEnded(unsigned long long a_u64Tid) {
    const std::string task = "/proc/self/task/" + std::to_string(a_u64Tid);
    const long long deadline = OsTimeMonotonicMs() + 60000;
    while (access(task.c_str(), F_OK) == 0) {
      if (OsTimeMonotonicMs() >= deadline) return false;
      COsTime::Sleep(2);
    }
    return true;
  }

 private:
  static std::atomic<unsigned long long>& Id() {
    static std::atomic<unsigned long long> s_id{0};
    return s_id;
  }
  static void Started(const char* a_szName) {
    const std::string name = a_szName ? a_szName : "";
    const std::string given = "-FwDiagnostic";
    if (name.size() >= given.size() && name.compare(name.size() - given.size(), given.size(), given) == 0)
      Id() = COsThread::GetThreadId();
  }
};

// A session's end leaves diagnostics open but stops their cycling: the
// thread ends by itself and toggles nothing more for a session that is
// over.  A begin in the next session cycles again, and the device still
// has one diagnosticbegin and, at the last end, one diagnosticend.
TEST_F(Maintenance, ASessionsEndStopsTheCyclingAndTheNextBeginCyclesAgain) {
  Open();
  if (HasFatalFailure()) return;
  CyclingThreads threads;
  Allow(DB_ID_DIAGFLATBED, {1, 2, 3, 4}, 1);
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->DiagnosticBegin(true));
  const unsigned long long first = threads.Latest();
  ASSERT_NE(0u, first);
  m_database->ForceCurrentLongFromId(DB_ID_DIAGFLATBED, 4);
  const long long deadline = OsTimeMonotonicMs() + 60000;
  while (Count("diagnosticrun") < 1 && OsTimeMonotonicMs() < deadline) COsTime::Sleep(10);
  ASSERT_LE(1, Count("diagnosticrun")) << "the flatbed never cycled";
  m_dev->SessionEnd();
  ASSERT_TRUE(CyclingThreads::AwaitEnded(first)) << "the cycling went on after the session's end";
  const int ended = Count("diagnosticrun");
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->DiagnosticBegin(true));
  const unsigned long long second = threads.Latest();
  EXPECT_NE(first, second) << "the next begin did not cycle again";
  while (Count("diagnosticrun") <= ended && OsTimeMonotonicMs() < deadline + 60000) COsTime::Sleep(10);
  EXPECT_LT(ended, Count("diagnosticrun")) << "the next begin's cycling sent nothing";
  EXPECT_EQ(DEV_STS_SUCCESS, m_dev->DiagnosticEnd());
  EXPECT_EQ(DEV_STS_SUCCESS, m_dev->DiagnosticEnd());
  EXPECT_EQ(1, Count("diagnosticbegin"));
  EXPECT_EQ(1, Count("diagnosticend"));
}

// The package of the driver's own device reads the model's logs: the files
// made for it go once it is written, the driver's own log stays.
TEST_F(Maintenance, TheOwnDevicesLogsArePackagedAndOnlyTheirCopiesDeleted) {
  Open();
  if (HasFatalFailure()) return;
  Allow(DB_ID_LOG, {DB_ID_LOG_ENUM_ACTIVITY, DB_ID_LOG_ENUM_INFO, DB_ID_LOG_ENUM_DRIVERDEBUG}, 1);
  m_feeder->pfnMaintenance("logfiles", 1);
  const std::string logs = g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY);
  testsupport::WriteFileText(logs + "/vsq.log", "live\n");
  const std::string model = std::string(g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_ROOTPATH)) + "/simsimplex";
  ASSERT_EQ(0, testsupport::RunProgram({"mkdir", "-p", model + "/data"}, nullptr));
  testsupport::WriteFileText(model + "/data/kept.txt", "kept");
  const std::string package = m_dir / "own.pkg";
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->SaveLog(package.c_str(), "words", false, true, "", false)) << LogText();
  std::string listing;
  ASSERT_EQ(0, testsupport::RunProgram({"python3", DRV_SOURCE_DIR "/tests/os/package_reader.py", package}, &listing));
  EXPECT_NE(std::string::npos, listing.find("kept.txt")) << listing;
  EXPECT_TRUE(testsupport::FileExists(logs + "/rulog_data/text.log"));
  EXPECT_EQ("live\n", testsupport::ReadFileText(logs + "/vsq.log"));
  EXPECT_FALSE(testsupport::FileExists(logs + "/info.log")) << "made for the package";
  EXPECT_FALSE(testsupport::FileExists(m_system + "/simsimplex/logs/activity.log"));
  EXPECT_FALSE(testsupport::FileExists(m_system + "/simsimplex/logs/activity_data.log"));
  EXPECT_EQ(1, Count("getlog"));
}

TEST_F(Maintenance, LogsAreClearedByTypeAndTheResetReportIsWritten) {
  Open();
  if (HasFatalFailure()) return;
  Allow(DB_ID_LOG, {DB_ID_LOG_ENUM_ACTIVITY, DB_ID_LOG_ENUM_VERSION, DB_ID_LOG_ENUM_INFO}, 1);
  EXPECT_EQ(DEV_STS_SUCCESS, m_dev->ClearLog("info"));
  EXPECT_EQ(0, Count("clearlog")) << "nothing to clear";
  EXPECT_EQ(DEV_STS_FAIL, m_dev->ClearLog("trace"));
  EXPECT_TRUE(Logged("Unknown DB_ID_LOG enum 4..."));
  EXPECT_EQ(DEV_STS_FAIL, m_dev->ClearLog("nosuchlog"));
  EXPECT_EQ(DEV_STS_SUCCESS, m_dev->ClearLog("operator"));
  EXPECT_EQ(1, Count("clearlog"));

  Cfg(OS_CFGTAG_USERROOTDIRECTORY, m_dir / "user-");
  m_feeder->pfnMaintenance("logfiles", 1);
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->ResetScanner()) << LogText();
  const char* serial = m_database->GetCurrentStringFromId(DB_ID_SERIALNUMBER);
  const std::string report = testsupport::ReadFileText(m_dir / ("user-" + std::string(serial ? serial : "") + ".log"));
  EXPECT_EQ(0u, report.find("[System Information]\r\n")) << report;
  EXPECT_NE(std::string::npos, report.find("[Version]\r\nsimulated version log"));
  EXPECT_NE(std::string::npos, report.find("[Log]\r\nsimulated activity log"));
  EXPECT_EQ(2, Count("clearlog"));

  m_feeder->pfnAnswer("clearlog", "fail");
  EXPECT_NE(DEV_STS_SUCCESS, m_dev->ResetScanner());
  EXPECT_STRNE("", m_dev->GetLastErrorText());
}

}  // namespace
