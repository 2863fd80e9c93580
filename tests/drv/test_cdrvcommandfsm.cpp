// The host-command state machine: admission by the transition table, the
// pass and fail rows, the UI overlay and the published data-source state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drv/drv_cdrvcommandfsm.h"
#include "drv/drv_cdrvgui.h"
#include "drv/drv_cdrvtaskcommands.h"
#include "tests/support/platform_test.h"

namespace {

// A row of the table as a test reads it: from the state, the task body is
// admitted or not and, moved on the status, leaves the state "to".
struct Row {
  EDRVSTATE from;
  const char* body;
  EOSSTS status;
  bool allowed;
  EDRVSTATE to;
};

class CommandFsmTest : public testsupport::PlatformTest {
 protected:
  CommandFsmTest() : PlatformTest({"fsm", "fsm.log", 1, nullptr, true, false}) {}

  // Asks the machine about a task body and moves it on the status; false
  // when the command was refused.
  bool Run(const std::string& a_body, EOSSTS a_status = OS_STS_SUCCESS) {
    CDrvTaskCommands commands;
    EXPECT_EQ(OS_STS_SUCCESS, commands.Scan(("<task id='1'>" + a_body + "</task>").c_str())) << a_body;
    const bool allowed = m_fsm.CheckValidState(&commands, nullptr);
    m_fsm.ChangeState(a_status);
    return allowed;
  }

  // Brings the machine into a state along pass rows.
  void Reach(EDRVSTATE a_state) {
    static const struct {
      EDRVSTATE state;
      const char* body;
    } kPaths[] = {{DRV_STATE_SCAN, "<scanbegin/>"},        {DRV_STATE_CALIBRATE, "<calibratebegin/>"},
                  {DRV_STATE_DIAGNOSTIC, "<diagnosticbegin/>"}, {DRV_STATE_DOWNLOAD, "<downloadbegin/>"},
                  {DRV_STATE_ECDOCUSTOM, "<ecdocustombegin/>"}, {DRV_STATE_UI, "<uibegin/>"}};
    // A reset keeps the UI overlay: an <uiend> clears it.
    m_fsm.ResetCommandFsm(DRV_STATE_INITIALIZED);
    ASSERT_TRUE(Run("<uiend/>"));
    m_fsm.ResetCommandFsm(a_state == DRV_STATE_CLOSED ? DRV_STATE_CLOSED : DRV_STATE_INITIALIZED);
    if (a_state == DRV_STATE_OPENED) {
      m_fsm.ResetCommandFsm(DRV_STATE_CLOSED);
      ASSERT_TRUE(Run("<interfaceopen/>"));
    }
    for (const auto& path : kPaths) {
      if (path.state == a_state) {
        ASSERT_TRUE(Run(path.body));
      }
    }
    ASSERT_EQ(a_state, m_fsm.GetCurrentState());
  }

  // Each row from its own state, reached afresh.
  void CheckRow(const Row& a_row) {
    Reach(a_row.from);
    EXPECT_EQ(a_row.allowed, Run(a_row.body, a_row.status)) << s_adrvstate[a_row.from].szName << " " << a_row.body;
    EXPECT_EQ(a_row.to, m_fsm.GetCurrentState()) << s_adrvstate[a_row.from].szName << " " << a_row.body;
  }

  CDrvGui m_gui{nullptr, nullptr, nullptr};
  CDrvCommandFsm m_fsm{&m_gui};
};

TEST_F(CommandFsmTest, RowsOfTheTable) {
  const Row kRows[] = {
      // Refused without a row; the state stays.
      {DRV_STATE_CLOSED, "<sessionbegin/>", OS_STS_SUCCESS, false, DRV_STATE_CLOSED},
      {DRV_STATE_CLOSED, "<sessionend/>", OS_STS_SUCCESS, true, DRV_STATE_CLOSED},
      {DRV_STATE_CLOSED, "<interfaceopen/>", OS_STS_SUCCESS, true, DRV_STATE_OPENED},
      {DRV_STATE_CLOSED, "<interfaceopen/>", OS_STS_FAIL, true, DRV_STATE_CLOSED},
      {DRV_STATE_OPENED, "<sessionbegin/>", OS_STS_SUCCESS, true, DRV_STATE_INITIALIZED},
      {DRV_STATE_OPENED, "<sessionbegin/>", OS_STS_FAIL, true, DRV_STATE_OPENED},
      {DRV_STATE_OPENED, "<get/>", OS_STS_SUCCESS, false, DRV_STATE_OPENED},
      {DRV_STATE_INITIALIZED, "<scanbegin/>", OS_STS_FAIL, true, DRV_STATE_INITIALIZED},
      {DRV_STATE_INITIALIZED, "<sessionend/>", OS_STS_SUCCESS, true, DRV_STATE_OPENED},
      {DRV_STATE_SCAN, "<scanend/>", OS_STS_FAIL, true, DRV_STATE_INITIALIZED},
      {DRV_STATE_SCAN, "<set/>", OS_STS_SUCCESS, false, DRV_STATE_SCAN},
      {DRV_STATE_CALIBRATE, "<calibrateend/>", OS_STS_SUCCESS, true, DRV_STATE_INITIALIZED},
      {DRV_STATE_DIAGNOSTIC, "<diagnosticrun/>", OS_STS_FAIL, true, DRV_STATE_DIAGNOSTIC},
      {DRV_STATE_DOWNLOAD, "<sessionbounce/>", OS_STS_SUCCESS, true, DRV_STATE_OPENED},
      {DRV_STATE_ECDOCUSTOM, "<getecdocustom/>", OS_STS_SUCCESS, true, DRV_STATE_ECDOCUSTOM},
      {DRV_STATE_UI, "<scanbegin/>", OS_STS_FAIL, true, DRV_STATE_UI},
      // <setmany> is taken for <set>: admitted only in Initialized.
      {DRV_STATE_INITIALIZED, "<setmany><set/></setmany>", OS_STS_SUCCESS, true, DRV_STATE_INITIALIZED},
      {DRV_STATE_OPENED, "<setmany><set/></setmany>", OS_STS_SUCCESS, false, DRV_STATE_OPENED},
      {DRV_STATE_SCAN, "<setmany><set/></setmany>", OS_STS_SUCCESS, false, DRV_STATE_SCAN},
      // Commands the table does not know are allowed everywhere and move nothing.
      {DRV_STATE_SCAN, "<rename/>", OS_STS_SUCCESS, true, DRV_STATE_SCAN},
      {DRV_STATE_CLOSED, "<getconsumablemeters/>", OS_STS_FAIL, true, DRV_STATE_CLOSED},
      {DRV_STATE_DOWNLOAD, "<setconsumablemeter/>", OS_STS_SUCCESS, true, DRV_STATE_DOWNLOAD},
  };
  for (const Row& row : kRows) CheckRow(row);
  EXPECT_TRUE(Logged("does not contain a recognized Driver DLL command"));
  EXPECT_TRUE(Logged("Pending command settings contain null pointers."));
  EXPECT_TRUE(Logged("The Xml command <sessionbegin> is not valid in the Closed command state."));
}

TEST_F(CommandFsmTest, InterfaceCloseEndsEveryStateInClosed) {
  for (int state = DRV_STATE_CLOSED; state < DRV_STATE_LAST; ++state) {
    for (EOSSTS status : {OS_STS_SUCCESS, OS_STS_FAIL}) {
      Reach((EDRVSTATE)state);
      m_log->SetDsState(4);
      EXPECT_TRUE(Run("<interfaceclose/>", status));
      EXPECT_EQ(DRV_STATE_CLOSED, m_fsm.GetCurrentState()) << state;
      EXPECT_EQ(1, m_log->GetDsState()) << state;
    }
  }
}

TEST_F(CommandFsmTest, UiModeBringsWorkBackToTheUi) {
  Reach(DRV_STATE_INITIALIZED);
  ASSERT_TRUE(Run("<uibegin/>"));
  EXPECT_EQ(5, m_log->GetDsState());
  ASSERT_TRUE(Run("<scanbegin/>"));
  EXPECT_EQ(DRV_STATE_SCAN, m_fsm.GetCurrentState());
  ASSERT_TRUE(Run("<scanend/>"));
  EXPECT_EQ(DRV_STATE_UI, m_fsm.GetCurrentState());
  // Without a GUI manager the GUI is not visible.
  EXPECT_EQ(4, m_log->GetDsState());
  ASSERT_TRUE(Run("<uiend/>"));
  EXPECT_EQ(DRV_STATE_INITIALIZED, m_fsm.GetCurrentState());
  EXPECT_EQ(4, m_log->GetDsState());
  EXPECT_TRUE(Logged("drvstate>>> fail-3! Scan(4) --> UI(9)"));

  // A <uibegin> that fails shows no GUI: the machine stays where it was,
  // and work it does next does not come back to a UI.
  ASSERT_TRUE(Run("<uibegin/>", OS_STS_FAIL));
  EXPECT_EQ(DRV_STATE_INITIALIZED, m_fsm.GetCurrentState());
  EXPECT_FALSE(m_fsm.GetUiMode());
  ASSERT_TRUE(Run("<scanbegin/>"));
  ASSERT_TRUE(Run("<scanend/>"));
  EXPECT_EQ(DRV_STATE_INITIALIZED, m_fsm.GetCurrentState());
  ASSERT_TRUE(Run("<uibegin/>"));
  EXPECT_EQ(DRV_STATE_UI, m_fsm.GetCurrentState());
  ASSERT_TRUE(Run("<sessionend/>"));
  EXPECT_EQ(DRV_STATE_OPENED, m_fsm.GetCurrentState());
  EXPECT_FALSE(m_fsm.GetUiMode());
}

TEST_F(CommandFsmTest, PublishedDataSourceStates) {
  const struct {
    EDRVSTATE from;
    const char* body;
    EOSSTS status;
    int dsState;
  } kRows[] = {
      {DRV_STATE_CLOSED, "<interfaceopen/>", OS_STS_SUCCESS, 3},
      {DRV_STATE_CLOSED, "<interfaceopen/>", OS_STS_FAIL, 2},
      {DRV_STATE_OPENED, "<sessionbegin/>", OS_STS_SUCCESS, 4},
      {DRV_STATE_SCAN, "<getoutput/>", OS_STS_FAIL, 6},
      {DRV_STATE_INITIALIZED, "<scanbegin/>", OS_STS_SUCCESS, 5},
      {DRV_STATE_INITIALIZED, "<sessionend/>", OS_STS_FAIL, 3},
      {DRV_STATE_INITIALIZED, "<get/>", OS_STS_SUCCESS, 2},
  };
  for (const auto& row : kRows) {
    Reach(row.from);
    m_log->SetDsState(2);
    ASSERT_TRUE(Run(row.body, row.status));
    EXPECT_EQ(row.dsState, m_log->GetDsState()) << row.body;
  }
}

// The command whose row moves the state is the first of the command table
// the task names, not the first in the text.
TEST_F(CommandFsmTest, TwoCommandsAreTakenInTableOrder) {
  Reach(DRV_STATE_CLOSED);
  ASSERT_TRUE(Run("<sessionend/><interfaceopen/>"));
  EXPECT_EQ(DRV_STATE_OPENED, m_fsm.GetCurrentState());
  // <get> (28) comes before <sessionbegin> (42): refused in Opened.
  EXPECT_FALSE(Run("<sessionbegin/><get/>"));
  EXPECT_EQ(DRV_STATE_OPENED, m_fsm.GetCurrentState());
}

// Every command of a task runs, so a task is admitted only when the state
// has a row for each known command in it; commands the table does not know
// are admitted everywhere, and a <setmany> is checked as <set>.
TEST_F(CommandFsmTest, ATaskIsAdmittedOnlyWhenTheStateAdmitsEveryCommand) {
  const Row kRows[] = {
      // A second session begin in a session whose <get> the state admits.
      {DRV_STATE_INITIALIZED, "<sessionbegin/><get/>", OS_STS_SUCCESS, false, DRV_STATE_INITIALIZED},
      {DRV_STATE_SCAN, "<get/><scanend/><set/>", OS_STS_SUCCESS, false, DRV_STATE_SCAN},
      {DRV_STATE_SCAN, "<get/><setmany><set/></setmany>", OS_STS_SUCCESS, false, DRV_STATE_SCAN},
      {DRV_STATE_OPENED, "<sessionbegin/><interfaceopen/>", OS_STS_SUCCESS, false, DRV_STATE_OPENED},
      {DRV_STATE_CLOSED, "<interfaceopen/><get/>", OS_STS_SUCCESS, false, DRV_STATE_CLOSED},
      // All admitted: the first of the table takes its row.
      {DRV_STATE_INITIALIZED, "<get/><get/>", OS_STS_SUCCESS, true, DRV_STATE_INITIALIZED},
      {DRV_STATE_INITIALIZED, "<set/><scanbegin/>", OS_STS_SUCCESS, true, DRV_STATE_SCAN},
      {DRV_STATE_SCAN, "<scanend/><get/>", OS_STS_SUCCESS, true, DRV_STATE_SCAN},
      {DRV_STATE_OPENED, "<rename/><sessionbegin/><getconsumablemeters/>", OS_STS_SUCCESS, true,
       DRV_STATE_INITIALIZED},
      {DRV_STATE_DOWNLOAD, "<setconsumablemeter/><rename/>", OS_STS_SUCCESS, true, DRV_STATE_DOWNLOAD},
  };
  for (const Row& row : kRows) CheckRow(row);
  // The line names the command the state refused.
  EXPECT_TRUE(Logged("The Xml command <sessionbegin> is not valid in the Initialized command state."));
  EXPECT_TRUE(Logged("The Xml command <set> is not valid in the Scan command state."));
  EXPECT_TRUE(Logged("The Xml command <interfaceopen> is not valid in the Opened command state."));
}

}  // namespace
