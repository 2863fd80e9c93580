// The host-command state machine: admission by the transition table, the
// pass and fail rows, the UI overlay and the published data-source state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drv/drv_cdrvcommandfsm.h"
#include "drv/drv_cdrvgui.h"
#include "drv/drv_cdrvtaskcommands.h"
#include "os/os_cosxml.h"
#include "tests/support/platform_test.h"

namespace {

// A row of the table as a test reads it: from the state, the task body is
// admitted or not and, moved on the status, leaves the state "to".
struct Row {
  EDRVSTATE from;
  std::string body;
  EOSSTS status;
  bool allowed;
  EDRVSTATE to;
};

// How a sweep of tasks went.
struct Sweep {
  int admitted = 0;
  int refused = 0;
  int moved = 0;
};

class CommandFsmTest : public testsupport::PlatformTest {
 protected:
  CommandFsmTest() : PlatformTest({"fsm", "fsm.log", 1, nullptr, true, false}) {}

  // Asks the machine about a task body and moves it as the task's run
  // would: every command passed on status 0, else the last one failed;
  // false when the task was refused.
  bool Run(const std::string& a_body, EOSSTS a_status = OS_STS_SUCCESS) {
    return RunStopped(a_body, a_status == OS_STS_SUCCESS ? -1 : Elements(a_body));
  }

  // The same with the element that stopped the task named as the
  // dispatcher names it (0 none ran, -1 all ran and passed).
  bool RunStopped(const std::string& a_body, int a_iStopBranch) {
    const std::string task = "<task id='1'>" + a_body + "</task>";
    CDrvTaskCommands commands;
    EXPECT_EQ(OS_STS_SUCCESS, commands.Scan(task.c_str())) << a_body;
    const bool allowed = m_fsm.CheckValidState(&commands, nullptr);
    COsXml xml;
    EXPECT_EQ(OS_STS_SUCCESS, xml.DocumentLoad(task.c_str())) << a_body;
    EXPECT_EQ(allowed, m_fsm.ChangeState({&xml, a_iStopBranch})) << a_body;
    return allowed;
  }

  // The elements of a task body.
  static int Elements(const std::string& a_body) {
    COsXml xml;
    if (xml.DocumentLoad(("<task>" + a_body + "</task>").c_str()) != OS_STS_SUCCESS) return 0;
    int elements = 0;
    CDrvTaskCommands::VisitCommands(&xml, [&](const char*) { ++elements; });
    return elements;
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
    const std::string shown = s_adrvstate[a_row.from].szName + (" " + a_row.body.substr(0, 200));
    EXPECT_EQ(a_row.allowed, Run(a_row.body, a_row.status)) << shown;
    EXPECT_EQ(a_row.to, m_fsm.GetCurrentState()) << shown;
  }

  CDrvGui m_gui{nullptr, nullptr, nullptr};
  CDrvCommandFsm m_fsm{&m_gui};

  // Each task of the commands (by their places) from every state, with and
  // without the UI overlay: it is admitted exactly when its commands sent
  // one task each would all be, and so would the first of the table alone;
  // an admitted task leaves the machine (its state and the UI overlay)
  // where the same commands sent one task each leave it, whichever of them
  // failed.
  void SweepTasks(const std::vector<std::string>& a_commands, const std::vector<std::vector<size_t>>& a_tasks,
                  Sweep* a_psweep) {
    // Each state as Reach leaves it (UI with its overlay), and the two
    // others that keep the overlay.
    struct Start {
      EDRVSTATE state;
      const char* then;
      EDRVSTATE reached;
    };
    std::vector<Start> starts;
    for (int state = DRV_STATE_CLOSED; state < DRV_STATE_LAST; ++state)
      starts.push_back({(EDRVSTATE)state, nullptr, (EDRVSTATE)state});
    starts.push_back({DRV_STATE_UI, "<scanbegin/>", DRV_STATE_SCAN});
    starts.push_back({DRV_STATE_UI, "<sessionbounce/>", DRV_STATE_OPENED});
    const auto start = [&](const Start& a_start) {
      Reach(a_start.state);
      if (a_start.then) {
        ASSERT_TRUE(Run(a_start.then));
      }
      ASSERT_EQ(a_start.reached, m_fsm.GetCurrentState());
    };
    // No log meanwhile: a line for each refusal would slow the sweep to a crawl.
    g_poslog = nullptr;
    for (const Start& from : starts) {
      for (const std::vector<size_t>& task : a_tasks) {
        std::string body;
        for (size_t command : task) body += a_commands[command];
        ASSERT_NO_FATAL_FAILURE(start(from));
        bool expected = true;
        for (size_t at = 0; at < task.size() && expected; ++at) expected = Run(a_commands[task[at]]);
        CDrvTaskCommands commands;
        ASSERT_EQ(OS_STS_SUCCESS, commands.Scan(("<task>" + body + "</task>").c_str()));
        const DrvCommand* first = nullptr;
        if (expected && CDrvCommandFsm::GetDrvCommandFromTask(&commands, &first)) {
          ASSERT_NO_FATAL_FAILURE(start(from));
          expected = Run("<" + std::string(CDrvTaskCommands::Name(first->edrvcommand)) + "/>");
        }
        ASSERT_NO_FATAL_FAILURE(start(from));
        const bool together = Run(body);
        const std::string shown =
            s_adrvstate[from.reached].szName + std::string(from.then ? " (UI overlay) " : " ") + body;
        EXPECT_EQ(expected, together) << shown;
        ++(together ? a_psweep->admitted : a_psweep->refused);
        if (!together) {
          EXPECT_EQ(from.reached, m_fsm.GetCurrentState()) << "a refused task moved the state: " << shown;
          continue;
        }
        // Wherever a command may stop the task, the machine stands where the
        // same commands sent one task each, up to the one that failed, leave it.
        for (int stop = -1; stop <= (int)task.size(); ++stop) {
          if (stop == 0) continue;
          ASSERT_NO_FATAL_FAILURE(start(from));
          for (size_t at = 0; at < task.size() && (stop < 0 || (int)at < stop); ++at)
            EXPECT_TRUE(Run(a_commands[task[at]], (int)at + 1 == stop ? OS_STS_FAIL : OS_STS_SUCCESS)) << shown;
          const EDRVSTATE apart = m_fsm.GetCurrentState();
          const bool apartUi = m_fsm.GetUiMode();
          ASSERT_NO_FATAL_FAILURE(start(from));
          ASSERT_TRUE(RunStopped(body, stop)) << shown;
          EXPECT_EQ(apart, m_fsm.GetCurrentState()) << shown << " stopped at " << stop;
          EXPECT_EQ(apartUi, m_fsm.GetUiMode()) << shown << " stopped at " << stop;
          ++a_psweep->moved;
        }
      }
    }
    g_poslog = m_log;
  }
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

// After a task the machine stands where its commands lead, each by its pass
// or fail row from where the ones before it left the machine, in the order
// the task names them: the one that failed stopped the task there and
// those after it did not run; a command the table does not know moves
// nothing and a <setmany> moves as <set>.  The data-source state follows
// each command in turn.
TEST_F(CommandFsmTest, EachCommandThatRanMovesTheStateInTurn) {
  const struct {
    EDRVSTATE from;
    const char* body;
    int stop;  // the element that stopped the task: -1 none, 0 the task's own
    EDRVSTATE to;
    int dsState;
  } kRows[] = {
      // A scan or a session that a later command ends is over.
      {DRV_STATE_SCAN, "<get/><scanend/>", -1, DRV_STATE_INITIALIZED, 4},
      {DRV_STATE_SCAN, "<appinput/><scanend/>", -1, DRV_STATE_INITIALIZED, 4},
      {DRV_STATE_SCAN, "<get/><sessionend/>", -1, DRV_STATE_OPENED, 3},
      {DRV_STATE_SCAN, "<scanend/><sessionend/>", -1, DRV_STATE_OPENED, 3},
      {DRV_STATE_INITIALIZED, "<get/><sessionend/>", -1, DRV_STATE_OPENED, 3},
      {DRV_STATE_SCAN, "<scanend/><get/>", -1, DRV_STATE_INITIALIZED, 4},
      {DRV_STATE_CLOSED, "<sessionend/><interfaceopen/>", -1, DRV_STATE_OPENED, 3},
      {DRV_STATE_INITIALIZED, "<set/><scanbegin/>", -1, DRV_STATE_SCAN, 5},
      {DRV_STATE_OPENED, "<sessionbegin/><sessionend/><sessionbegin/>", -1, DRV_STATE_INITIALIZED, 4},
      // The command that failed moves by its fail row; those after it did
      // not run.
      {DRV_STATE_INITIALIZED, "<set/><scanbegin/>", 2, DRV_STATE_INITIALIZED, 2},
      {DRV_STATE_SCAN, "<get/><scanend/>", 1, DRV_STATE_SCAN, 2},
      {DRV_STATE_SCAN, "<scanend/><sessionend/>", 1, DRV_STATE_INITIALIZED, 4},
      {DRV_STATE_OPENED, "<sessionbegin/><sessionend/><sessionbegin/>", 1, DRV_STATE_OPENED, 2},
      {DRV_STATE_OPENED, "<sessionbegin/><sessionend/><sessionbegin/>", 2, DRV_STATE_OPENED, 3},
      {DRV_STATE_OPENED, "<sessionbegin/><sessionend/><sessionbegin/>", 3, DRV_STATE_OPENED, 3},
      {DRV_STATE_SCAN, "<get/><scanend/>", 0, DRV_STATE_SCAN, 2},
      // Commands the table does not know move nothing, passed or failed.
      {DRV_STATE_OPENED, "<rename/><sessionbegin/>", 1, DRV_STATE_OPENED, 2},
      {DRV_STATE_OPENED, "<rename/><sessionbegin/><getconsumablemeters/>", 3, DRV_STATE_INITIALIZED, 4},
      {DRV_STATE_INITIALIZED, "<setmany><set/></setmany><scanbegin/>", -1, DRV_STATE_SCAN, 5},
      {DRV_STATE_INITIALIZED, "<setmany><set/></setmany><scanbegin/>", 1, DRV_STATE_INITIALIZED, 2},
  };
  for (const auto& row : kRows) {
    const std::string shown = s_adrvstate[row.from].szName + (" " + std::string(row.body)) + " stopped at " +
                              std::to_string(row.stop);
    Reach(row.from);
    m_log->SetDsState(2);
    EXPECT_TRUE(RunStopped(row.body, row.stop)) << shown;
    EXPECT_EQ(row.to, m_fsm.GetCurrentState()) << shown;
    EXPECT_EQ(row.dsState, m_log->GetDsState()) << shown;
  }
  EXPECT_TRUE(Logged("drvstate>>> pass-3: Scan(4) --> Initialized(3)"));
  EXPECT_TRUE(Logged("drvstate>>> pass-2: Initialized(3) --> Opened(2)"));
}

// A scan begun while the GUI is up moves the machine on its own, also
// while the host's task whose <scanbegin> started it runs: the task still
// moves by each of its commands, from where that scan left the machine.
TEST_F(CommandFsmTest, AScanBegunFromTheUiKeepsTheHostTaskMoving) {
  Reach(DRV_STATE_UI);
  CDrvTaskCommands commands;
  const std::string task = "<task><scanbegin/><scanend/></task>";
  ASSERT_EQ(OS_STS_SUCCESS, commands.Scan(task.c_str()));
  ASSERT_TRUE(m_fsm.CheckValidState(&commands, nullptr));
  // The host's <scanbegin> begins the scan, which leaves the UI.
  ASSERT_TRUE(m_fsm.ChangeStateBy(DRV_COMMAND_SCANBEGIN, OS_STS_SUCCESS));
  ASSERT_EQ(DRV_STATE_SCAN, m_fsm.GetCurrentState());
  COsXml xml;
  ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoad(task.c_str()));
  EXPECT_TRUE(m_fsm.ChangeState({&xml, -1}));
  // The scan ended: back to the UI, which is still up.
  EXPECT_EQ(DRV_STATE_UI, m_fsm.GetCurrentState());
  // A command with no row where the machine stands moves nothing.
  EXPECT_FALSE(m_fsm.ChangeStateBy(DRV_COMMAND_SCANEND, OS_STS_SUCCESS));
  EXPECT_EQ(DRV_STATE_UI, m_fsm.GetCurrentState());
  EXPECT_TRUE(Logged("drvstate>>> The Xml command <scanend> has no row in the UI command state: the state stays."));
}

// Every command of a task runs, one after the other, so a task is admitted
// only when each command is admitted in the state the ones before it lead
// to, by their pass rows; commands the table does not know are admitted
// everywhere and move nothing, and a <setmany> is checked as <set>.  The
// first command of the table that the task names must have a row in the
// current state too.
TEST_F(CommandFsmTest, ATaskIsAdmittedOnlyWhenEachCommandIsAdmittedWhereTheOnesBeforeItLead) {
  const Row kRows[] = {
      // A repeated begin: the first leads where the second has no row.
      {DRV_STATE_OPENED, "<sessionbegin/><sessionbegin/>", OS_STS_SUCCESS, false, DRV_STATE_OPENED},
      {DRV_STATE_OPENED, "<sessionbegin/><rename/><sessionbegin/>", OS_STS_SUCCESS, false, DRV_STATE_OPENED},
      {DRV_STATE_INITIALIZED, "<calibratebegin/><calibratebegin/>", OS_STS_SUCCESS, false, DRV_STATE_INITIALIZED},
      {DRV_STATE_INITIALIZED, "<ecdocustombegin/><ecdocustombegin/>", OS_STS_SUCCESS, false,
       DRV_STATE_INITIALIZED},
      {DRV_STATE_INITIALIZED, "<uibegin/><uibegin/>", OS_STS_SUCCESS, false, DRV_STATE_INITIALIZED},
      // Two different begins.
      {DRV_STATE_INITIALIZED, "<calibratebegin/><diagnosticbegin/>", OS_STS_SUCCESS, false, DRV_STATE_INITIALIZED},
      {DRV_STATE_INITIALIZED, "<diagnosticbegin/><downloadbegin/>", OS_STS_SUCCESS, false, DRV_STATE_INITIALIZED},
      {DRV_STATE_INITIALIZED, "<downloadbegin/><scanbegin/>", OS_STS_SUCCESS, false, DRV_STATE_INITIALIZED},
      {DRV_STATE_INITIALIZED, "<scanbegin/><setmany><set/></setmany>", OS_STS_SUCCESS, false,
       DRV_STATE_INITIALIZED},
      // A second session begin in a session whose <get> the state admits.
      {DRV_STATE_INITIALIZED, "<sessionbegin/><get/>", OS_STS_SUCCESS, false, DRV_STATE_INITIALIZED},
      {DRV_STATE_SCAN, "<get/><set/><scanend/>", OS_STS_SUCCESS, false, DRV_STATE_SCAN},
      {DRV_STATE_SCAN, "<get/><setmany><set/></setmany>", OS_STS_SUCCESS, false, DRV_STATE_SCAN},
      {DRV_STATE_OPENED, "<interfaceopen/><sessionbegin/>", OS_STS_SUCCESS, false, DRV_STATE_OPENED},
      {DRV_STATE_CLOSED, "<interfaceopen/><get/>", OS_STS_SUCCESS, false, DRV_STATE_CLOSED},
      // Tasks that follow the table.
      {DRV_STATE_INITIALIZED, "<scanbegin/><scanbegin/>", OS_STS_SUCCESS, true, DRV_STATE_SCAN},
      {DRV_STATE_INITIALIZED, "<get/><get/>", OS_STS_SUCCESS, true, DRV_STATE_INITIALIZED},
      {DRV_STATE_INITIALIZED, "<set/><scanbegin/>", OS_STS_SUCCESS, true, DRV_STATE_SCAN},
      {DRV_STATE_SCAN, "<scanend/><set/>", OS_STS_SUCCESS, true, DRV_STATE_INITIALIZED},
      {DRV_STATE_SCAN, "<scanend/><setmany><set/></setmany>", OS_STS_FAIL, true, DRV_STATE_INITIALIZED},
      {DRV_STATE_OPENED, "<sessionbegin/><sessionend/><sessionbegin/>", OS_STS_SUCCESS, true,
       DRV_STATE_INITIALIZED},
      {DRV_STATE_OPENED, "<rename/><sessionbegin/><getconsumablemeters/>", OS_STS_SUCCESS, true,
       DRV_STATE_INITIALIZED},
      {DRV_STATE_DOWNLOAD, "<setconsumablemeter/><rename/>", OS_STS_SUCCESS, true, DRV_STATE_DOWNLOAD},
      // The task's pending command is <get>, the first of the table, which
      // has no row in Opened.
      {DRV_STATE_OPENED, "<sessionbegin/><get/>", OS_STS_SUCCESS, false, DRV_STATE_OPENED},
      // The state moves where the commands lead.
      {DRV_STATE_SCAN, "<scanend/><sessionend/>", OS_STS_SUCCESS, true, DRV_STATE_OPENED},
      {DRV_STATE_SCAN, "<scanend/><get/>", OS_STS_SUCCESS, true, DRV_STATE_INITIALIZED},
  };
  for (const Row& row : kRows) CheckRow(row);
  // The line names the command refused and the state the ones before it
  // lead to.
  EXPECT_TRUE(Logged("The Xml command <sessionbegin> is not valid in the Initialized command state."));
  EXPECT_TRUE(Logged("The Xml command <diagnosticbegin> is not valid in the Calibrate command state."));
  EXPECT_TRUE(Logged("The Xml command <uibegin> is not valid in the UI command state."));
  EXPECT_TRUE(Logged("The Xml command <set> is not valid in the Scan command state."));
  EXPECT_TRUE(Logged("The Xml command <interfaceopen> is not valid in the Opened command state."));
  EXPECT_TRUE(Logged("The Xml command <get> is not valid in the Opened command state."));
}

// While the GUI is up, work that would end in Initialized comes back to
// the UI: the walk through a task lays the overlay as the moves do.
TEST_F(CommandFsmTest, TheWalkThroughATaskComesBackToTheUiWhileTheGuiIsUp) {
  const Row kRows[] = {
      {DRV_STATE_UI, "<scanbegin/><scanend/><set/>", OS_STS_SUCCESS, false, DRV_STATE_UI},
      {DRV_STATE_INITIALIZED, "<uibegin/><scanbegin/><scanend/><get/><set/>", OS_STS_SUCCESS, false,
       DRV_STATE_INITIALIZED},
      {DRV_STATE_UI, "<scanbegin/><scanend/><scanbegin/>", OS_STS_SUCCESS, true, DRV_STATE_SCAN},
  };
  for (const Row& row : kRows) CheckRow(row);
  EXPECT_TRUE(Logged("The Xml command <set> is not valid in the UI command state."));
  // From a scan begun in the UI, its end leads back to the UI.
  Reach(DRV_STATE_UI);
  ASSERT_TRUE(Run("<scanbegin/>"));
  EXPECT_FALSE(Run("<scanend/><set/>"));
  EXPECT_EQ(DRV_STATE_SCAN, m_fsm.GetCurrentState());
  EXPECT_TRUE(Run("<scanend/>"));
  EXPECT_EQ(DRV_STATE_UI, m_fsm.GetCurrentState());
}

// The walk keeps no list of the task's commands: a task of any length is
// walked to its last command.
TEST_F(CommandFsmTest, ATaskOfManyCommandsIsWalkedToItsEnd) {
  std::string sessions, gets;
  for (int i = 0; i < 50000; ++i) sessions += "<sessionbegin/><sessionbounce/>";
  for (int i = 0; i < 50000; ++i) gets += "<get/>";
  const Row kRows[] = {
      {DRV_STATE_OPENED, sessions + "<sessionbegin/>", OS_STS_SUCCESS, true, DRV_STATE_INITIALIZED},
      {DRV_STATE_OPENED, sessions + "<sessionbegin/><sessionbegin/>", OS_STS_SUCCESS, false, DRV_STATE_OPENED},
      {DRV_STATE_INITIALIZED, gets + "<scanbegin/>" + gets + "<set/>", OS_STS_SUCCESS, false, DRV_STATE_INITIALIZED},
  };
  for (const Row& row : kRows) CheckRow(row);
}

// Every task of up to three commands of a set that moves the machine
// through its states.
TEST_F(CommandFsmTest, ATaskIsAdmittedAndMovesAsItsCommandsSentOneTaskEach) {
  const std::vector<std::string> kCommands = {
      "<interfaceopen/>", "<interfaceclose/>", "<sessionbegin/>",  "<sessionend/>", "<sessionbounce/>",
      "<scanbegin/>",     "<scanend/>",        "<uibegin/>",       "<uiend/>",      "<calibratebegin/>",
      "<calibrateend/>",  "<get/>",            "<setmany><set/></setmany>", "<rename/>"};
  std::vector<std::vector<size_t>> tasks;
  for (size_t a = 0; a < kCommands.size(); ++a) {
    tasks.push_back({a});
    for (size_t b = 0; b < kCommands.size(); ++b) {
      tasks.push_back({a, b});
      for (size_t c = 0; c < kCommands.size(); ++c) tasks.push_back({a, b, c});
    }
  }
  Sweep sweep;
  SweepTasks(kCommands, tasks, &sweep);
  // Both answers are well represented.
  EXPECT_LT(1000, sweep.admitted);
  EXPECT_LT(1000, sweep.refused);
  EXPECT_LT(3000, sweep.moved);
}

// Every task of two commands of the whole grammar: each command of the
// state machine's table and the six it does not know.
TEST_F(CommandFsmTest, EveryTaskOfTwoCommandsMovesAsItsCommandsSentOneTaskEach) {
  std::vector<std::string> commands;
  for (int command = DRV_COMMAND_NONE + 1; command < DRV_TASKCOMMAND_RESOURCELOCK; ++command)
    commands.push_back(command == DRV_TASKCOMMAND_SETMANY ? "<setmany><set/></setmany>"
                                                          : "<" + std::string(CDrvTaskCommands::Name(command)) + "/>");
  ASSERT_EQ(61u, commands.size());
  std::vector<std::vector<size_t>> tasks;
  for (size_t a = 0; a < commands.size(); ++a)
    for (size_t b = 0; b < commands.size(); ++b) tasks.push_back({a, b});
  Sweep sweep;
  SweepTasks(commands, tasks, &sweep);
  EXPECT_LT(2500, sweep.admitted);
  EXPECT_LT(30000, sweep.refused);
  EXPECT_LT(8000, sweep.moved);
}

}  // namespace
