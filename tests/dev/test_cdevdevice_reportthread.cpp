// A value the device reports in the reply of any task comes back into the
// settings database as the device's own: the device-resident setting's
// callback, which sends a changed value to the device, must not send it
// back from inside the parse of that reply (it would wait for the parse on
// its own thread, holding the database).  Each case runs the task on a
// thread of its own under a bound.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "tests/dev/test_session_support.h"

namespace {

struct Reported {
  const char* szModel;
  const char* szElement;
  const char* szValue;
  EDBID edbid;
  int iStored;
  // A value the setting's list allows, different from the reported one,
  // that the setting holds before the report.
  int iBefore;
  // A model-configuration key the setting needs, or none.
  const char* szKey;
};

void PrintTo(const Reported& a_reported, std::ostream* a_pos) { *a_pos << a_reported.szElement; }

class DeviceReportThread : public devtest::SessionTest, public ::testing::WithParamInterface<Reported> {
 protected:
  // Runs the call on a thread of its own; one that has not returned within
  // the bound still holds the database's lock, so the test program cannot
  // go on: it says why and ends.
  EDEVSTS Bounded(const std::string& a_what, std::function<EDEVSTS()> a_call) {
    std::packaged_task<EDEVSTS()> task(std::move(a_call));
    std::future<EDEVSTS> result = task.get_future();
    std::thread(std::move(task)).detach();
    if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      fprintf(stderr,
              "FAILED: %s did not return within 60 s: the reported value's device callback sent a task back "
              "to the device from inside the parse of the reply and waits for that parse on its own thread\n",
              a_what.c_str());
      fflush(stderr);
      std::_Exit(EXIT_FAILURE);
    }
    return result.get();
  }
};

TEST_P(DeviceReportThread, AReportedValueIsStoredWithoutATaskBackToTheDevice) {
  const Reported& reported = GetParam();
  OpenInterface(reported.szModel, false, false);
  if (HasFatalFailure()) return;
  if (reported.szKey) m_database->ConfigAdd(reported.szKey, DB_CONFIG_TARGET_SCANNER);
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->SessionBegin(MessageProc));
  // The host changed the value before: the callback sends it at once.
  const int setconfigs = devtest::Received(*m_feeder, "setconfig");
  ASSERT_EQ(DB_STS_SUCCESS, m_database->SetCurrentLongFromId(reported.edbid, reported.iBefore, false)) << LogText();
  ASSERT_EQ(reported.iBefore, m_database->GetCurrentLongFromId(reported.edbid));
  ASSERT_EQ(setconfigs + 1, devtest::Received(*m_feeder, "setconfig"))
      << "the setting's device callback is registered and sends a changed value" << LogText();
  const std::string element = std::string("<") + reported.szElement + ">" + reported.szValue + "</" +
                              reported.szElement + ">";
  m_feeder->pfnExtraReport("getocpbutton", ("<reportconfig>" + element + "</reportconfig>").c_str());
  const int before = devtest::Received(*m_feeder, "setconfig");
  EXPECT_EQ(DEV_STS_SUCCESS,
            Bounded(std::string("GetOcpButton with <") + reported.szElement + "> in its reply",
                    [this] { return m_link->GetOcpButton(DB_FIRMWARE_ADF); }));
  EXPECT_EQ(reported.iStored, m_database->GetCurrentLongFromId(reported.edbid)) << LogText();
  EXPECT_EQ(before, devtest::Received(*m_feeder, "setconfig")) << "the device's own value went back to it";
  // The device update is over: a later change by the host reaches the
  // device again.
  ASSERT_EQ(DB_STS_SUCCESS, m_database->SetCurrentLongFromId(reported.edbid, reported.iBefore, false));
  EXPECT_EQ(before + 1, devtest::Received(*m_feeder, "setconfig"));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DeviceReportThread,
    ::testing::Values(Reported{"simsimplex", "lowpowermodetimeout", "7", DB_ID_ENERGYSTAR, 7, 15, nullptr},
                      Reported{"simsimplex", "powerofftimeout", "30", DB_ID_POWEROFFTIMEOUT, 30, 45, nullptr},
                      Reported{"simsimplex", "powerofftimeoutenabled", "false", DB_ID_POWEROFFTIMEOUTENABLED, 1, 2,
                               "powerofftimeoutenabled"},
                      Reported{"simduplex", "papersource", "adf", DB_ID_PAPERSOURCE, 2, 3, nullptr}));

}  // namespace
