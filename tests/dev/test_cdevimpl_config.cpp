// The configuration transfer through the facade: the series each stand-in
// records is well-formed XML, the machine settings alone go when only they
// are asked for, nothing goes to a device that is offline; and the meter
// command reports what the device answered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/dev/test_session_support.h"

namespace {

class Config : public devtest::SessionTest {
 protected:
  void OpenForScan() {
    OpenSession("simsimplex", true);
    if (HasFatalFailure()) return;
    Cameras({DB_BIN_BITONAL_FRONT}, 4, false);
  }

  // The tasks the feeder received from its last setupbegin on.
  std::vector<std::string> LastSeries() const {
    std::vector<std::string> series;
    for (const std::string& task : m_feeder->Tasks()) {
      // Clearing at every setupbegin leaves the newest series: setupbegin, setupend, setupbegin,
      // setconfig comes back as the last two. Without any setupbegin the whole record is returned.
      if (CommandOf(task) == "setupbegin") series.clear();
      series.push_back(task);
    }
    return series;
  }

  bool WellFormed(const std::string& a_tasks) {
    const std::string file = m_dir / "series.xml";
    // A series is several elements in a row, while an XML document may have only one root, hence
    // the wrapper. Empty text passes this check too, so callers must first establish that there is
    // something in it.
    testsupport::WriteFileText(file, "<series>" + a_tasks + "</series>");
    return testsupport::RunProgram({"xmllint", "--noout", file}, nullptr) == 0;
  }

  std::string ZibroLib() const { return m_system + "/simsimplex/lib"; }
};

TEST_F(Config, EachComponentReceivesAWellFormedSeries) {
  OpenForScan();
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->SetAttributes(false, false));
  std::string device;
  std::vector<std::string> commands;
  for (const std::string& task : LastSeries()) {
    device += task;
    commands.push_back(CommandOf(task));
  }
  // This has to stop the test, because front() and back() on an empty vector are undefined.
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ("setupbegin", commands.front());
  EXPECT_EQ("setupend", commands.back());
  EXPECT_NE(std::find(commands.begin(), commands.end(), "windowadd"), commands.end());
  EXPECT_TRUE(WellFormed(device)) << device;

  const std::string zibro = testsupport::ReadFileText(ZibroLib() + "/zibro.series");
  EXPECT_NE(std::string::npos, zibro.find("<setupbegin"));
  EXPECT_NE(std::string::npos, zibro.find("<windowadd"));
  EXPECT_NE(std::string::npos, zibro.find("<setupend"));
  EXPECT_TRUE(WellFormed(zibro)) << zibro;
}

TEST_F(Config, MachineSettingsOnlySendsNoCameraOrWindow) {
  OpenForScan();
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->SetAttributes(true, false));
  // Reading the settings may fetch device values meanwhile; of the series
  // only the machine settings go.
  std::vector<std::string> commands;
  for (const std::string& task : LastSeries())
    if (CommandOf(task) != "getconfig") commands.push_back(CommandOf(task));
  EXPECT_EQ((std::vector<std::string>{"setupbegin", "setconfig", "setupend"}), commands);
  EXPECT_FALSE(m_database->TestDbState(DB_STATE_MACHINEONLY));
  EXPECT_FALSE(m_database->TestDbState(DB_STATE_SENDCONFIG));
}

TEST_F(Config, NothingIsSentToADeviceThatIsOffline) {
  OpenForScan();
  // The value 1 is the offline one. It is forced after the session is open, and the task count is
  // taken after that, so the tasks of the opening don't count.
  m_database->ForceCurrentLongFromId(DB_ID_DEVICEONLINE, 1);
  const int before = m_feeder->pfnTaskCount();
  EXPECT_EQ(DEV_STS_DISCONNECTED, m_dev->SetAttributes(false, false));
  EXPECT_EQ(before, m_feeder->pfnTaskCount());
  EXPECT_TRUE(Logged("Device offline..."));
}

TEST_F(Config, TheMeterCommandAnswersWhatTheDeviceSaid) {
  OpenSession("simsimplex", false);
  Allow(DB_ID_METERPAGECOUNT, {0, 99999999, 1}, 0);
  EXPECT_EQ(DEV_STS_SUCCESS, m_dev->SendMeterCommand(DB_FIRMWARE_ADF, DEV_CMDTYPE_GET, DB_ID_METERPAGECOUNT, nullptr));
  // The same command is repeated with only the device's answer changed, so the different status
  // can come from nothing but the reply.
  m_feeder->pfnAnswer("getconfig", "fail");
  EXPECT_EQ(DEV_STS_FAIL, m_dev->SendMeterCommand(DB_FIRMWARE_ADF, DEV_CMDTYPE_GET, DB_ID_METERPAGECOUNT, nullptr));
}

TEST_F(Config, TheHostsSetupGoesToTheFeeder) {
  OpenSession("simsimplex", false);
  m_feeder->pfnAnswer("setupbegin", "busy");
  EXPECT_EQ(DEV_STS_BUSY, m_dev->SetupBegin(true));
  m_feeder->pfnAnswer(nullptr, nullptr);
  EXPECT_EQ(DEV_STS_SUCCESS, m_dev->SetupBegin(true));
  m_dev->SetupEnd(true);
  // The begin answered with busy was received as well and counts, which makes two begins against
  // the single end.
  EXPECT_EQ(2, devtest::Received(*m_feeder, "setupbegin"));
  EXPECT_EQ(1, devtest::Received(*m_feeder, "setupend"));
}

}  // namespace
