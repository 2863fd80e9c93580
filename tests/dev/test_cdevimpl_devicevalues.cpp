// The settings that live in the scanner, once a session is open: a read
// fetches the device's value unless a guard keeps the stored one, a write
// sends it, the device update pass sends nothing, and an actuator moves
// only inside a diagnostic session.
#include <gtest/gtest.h>

#include <string>

#include "tests/dev/test_session_support.h"

namespace {

class DeviceValues : public devtest::SessionTest {
 protected:
  // The model's rules give these settings no access of their own: the
  // test gives it before the session registers their callbacks and again
  // after its default pass.
  void Open() {
    OpenInterface("simsimplex", false, false);
    if (HasFatalFailure()) return;
    AllowValues();
    ASSERT_EQ(DEV_STS_SUCCESS, m_dev->SessionBegin(MessageProc));
    AllowValues();
  }
  static void AllowValues() {
    Allow(DB_ID_SERIALNUMBER, {}, 0);
    Allow(DB_ID_METERPAGECOUNT, {0, 99999999, 1}, 0);
    DeviceData(DB_ID_METERPAGECOUNT);
    Allow(DB_ID_DIAGELEVATOR, {1, 2, 3}, 1);
  }
  int Sent(const char* a_szCommand) const { return devtest::Received(*m_feeder, a_szCommand); }
};

TEST_F(DeviceValues, TheDeviceUpdatePassSendsNothing) {
  Open();
  EXPECT_EQ(0, Sent("setconfig"));
  EXPECT_EQ(0, Sent("diagnosticrun"));
}

TEST_F(DeviceValues, AReadFetchesTheDevicesValueUnlessAGuardKeepsTheStoredOne) {
  Open();
  const int before = Sent("getconfig");
  EXPECT_EQ(1234, m_database->GetCurrentLongFromId(DB_ID_METERPAGECOUNT));
  EXPECT_EQ(before + 1, Sent("getconfig"));
  EXPECT_FALSE(m_database->TestDbState(DB_STATE_DEVICEUPDATE)) << "the exchange's mark is taken off";

  struct Guard {
    const char* szName;
    void (*pfnOn)(CDatabase*);
    void (*pfnOff)(CDatabase*);
  };
  const Guard guards[] = {
      {"diagnostic", [](CDatabase* d) { d->SetDbState(DB_STATE_DIAGNOSTIC); },
       [](CDatabase* d) { d->ClearDbState(DB_STATE_DIAGNOSTIC); }},
      {"preview", [](CDatabase* d) { d->ForceCurrentLongFromId(DB_ID_PREVIEWMODE, 2); },
       [](CDatabase* d) { d->ForceCurrentLongFromId(DB_ID_PREVIEWMODE, 1); }},
      {"offline", [](CDatabase*) {}, [](CDatabase*) {}},
  };
  for (const Guard& guard : guards) {
    SCOPED_TRACE(guard.szName);
    if (std::string(guard.szName) == "offline") {
      m_feeder->pfnOnline(0);
      ASSERT_EQ(0, m_feeder->pfnWaitDelivered(60000));
    }
    guard.pfnOn(m_database.get());
    const int sent = Sent("getconfig");
    m_database->GetCurrentLongFromId(DB_ID_METERPAGECOUNT);
    EXPECT_EQ(sent, Sent("getconfig"));
    guard.pfnOff(m_database.get());
  }
}

TEST_F(DeviceValues, AWriteSendsTheValue) {
  Open();
  ASSERT_EQ(DB_STS_SUCCESS, m_database->SetCurrentLongFromId(DB_ID_METERPAGECOUNT, 77, false));
  ASSERT_NE(nullptr, m_feeder->pfnValue("meterpagecount"));
  EXPECT_STREQ("77", m_feeder->pfnValue("meterpagecount"));
}

TEST_F(DeviceValues, ASerialNumberTheDeviceDoesNotGiveReadsAsZeros) {
  Open();
  m_feeder->pfnAnswer("getconfig", "(none)");
  m_database->ConfigDelete("serialnumber", DB_CONFIG_TARGET_SCANNER);
  EXPECT_STREQ("00000000", m_database->GetCurrentStringFromId(DB_ID_SERIALNUMBER));
}

TEST_F(DeviceValues, AnActuatorMovesOnlyInsideADiagnosticSession) {
  Open();
  ASSERT_EQ(DB_STS_SUCCESS, m_database->SetCurrentLongFromId(DB_ID_DIAGELEVATOR, 2, false));
  EXPECT_EQ(0, Sent("diagnosticrun"));
  m_database->SetDbState(DB_STATE_DIAGNOSTIC);
  ASSERT_EQ(DB_STS_SUCCESS, m_database->SetCurrentLongFromId(DB_ID_DIAGELEVATOR, 3, false));
  EXPECT_EQ(0, Sent("diagnosticrun")) << "cycling is the diagnostic thread's";
  ASSERT_EQ(DB_STS_SUCCESS, m_database->SetCurrentLongFromId(DB_ID_DIAGELEVATOR, 2, false));
  ASSERT_EQ(1, Sent("diagnosticrun"));
  const std::string task = devtest::LastTask(*m_feeder, "diagnosticrun");
  EXPECT_NE(std::string::npos, task.find("diagelevator")) << task;
  EXPECT_NE(std::string::npos, task.find("up")) << task;
  m_database->ClearDbState(DB_STATE_DIAGNOSTIC);
}

}  // namespace
