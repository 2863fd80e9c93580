// The host-command grammar and its dispatcher: every binding names an
// exported twin, the task element numbers the reply and asks the state
// machine, handlers run in document order until one stops the task.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <set>
#include <string>

#include "drv/drv_cdrvdispatch.h"
#include "drv/drv_cdrvprocesscommands.h"
#include "tests/drv/test_drv_model_support.h"

using drvtest::Field;
using drvtest::Status;
using drvtest::Task;

namespace {

class DispatchTest : public drvtest::DispatchTest {};

void CountElements(const pugi::xml_node& a_node, int* a_piElements, int* a_piBindings,
                   std::set<std::string>* a_pHandlers) {
  for (pugi::xml_node child : a_node.children()) {
    ++*a_piElements;
    for (const char* kind : {"enter", "exit"}) {
      std::string binding = child.attribute(kind).value();
      if (binding.rfind("drvprocesscommands.", 0) != 0) continue;
      ++*a_piBindings;
      a_pHandlers->insert(binding.substr(sizeof "drvprocesscommands." - 1));
    }
    CountElements(child, a_piElements, a_piBindings, a_pHandlers);
  }
}

// The grammar read by an independent parser, and every handler it binds
// found among the library's exported twins.
TEST_F(DispatchTest, GrammarBindsEveryHandlerToAnExportedTwin) {
  pugi::xml_document grammar;
  ASSERT_TRUE(grammar.load_string(CDrvDispatch::ms_szGrammar));
  pugi::xml_node task = grammar.child("task");
  EXPECT_STREQ("this.EnterTask", task.attribute("enter").value());
  int commands = 0, elements = 0, bindings = 0;
  std::set<std::string> handlers;
  for (pugi::xml_node command : task.children()) (void)command, ++commands;
  CountElements(task, &elements, &bindings, &handlers);
  EXPECT_EQ(61, commands);
  EXPECT_EQ(201, elements);
  EXPECT_EQ(212, bindings);
  EXPECT_EQ(183u, handlers.size());

  std::string exported;
  ASSERT_EQ(0, testsupport::RunProgram({"nm", "-DC", "--defined-only", DRV_LIBRARY_PATH}, &exported));
  for (const std::string& handler : handlers)
    EXPECT_NE(std::string::npos,
              exported.find("CDrvProcessCommands::CDrvProcessCommands_" + handler + "(OsXmlCallback*)"))
        << handler;
  EXPECT_NE(std::string::npos, exported.find("CDrvDispatchImpl::CDrvDispatchImpl_EnterTask(OsXmlCallback*)"));
}

TEST_F(DispatchTest, TaskNumbersAdvanceAndAnswerTheHostsTask) {
  m_database->SetTaskId(40);
  const std::string reply = Run(Task(7, "<sessionbegin/>"));
  EXPECT_EQ("invalidstate", Status(reply));
  EXPECT_EQ(41, Field(reply, "id"));
  EXPECT_EQ(7, Field(reply, "reply"));
  EXPECT_TRUE(Logged("Failure:  Command not allowed in current state."));
}

TEST_F(DispatchTest, ATaskWithoutAUsableIdRunsNoHandler) {
  m_fsm->ResetCommandFsm(DRV_STATE_INITIALIZED);
  const size_t before = LogCount("m_pdevimpl is null...");
  for (const std::string& task :
       {Task(-1, "<interfaceclose/>"), std::string("<task id='99999999999999999999'><interfaceclose/></task>"),
        std::string("<task id='12x'><interfaceclose/></task>")}) {
    EOSSTS sts = OS_STS_SUCCESS;
    EXPECT_EQ("", Run(task, &sts)) << task;
    EXPECT_EQ(OS_STS_FAIL, sts) << task;
  }
  // The close's handler reaches the device facade; it never ran.
  EXPECT_EQ(before, LogCount("m_pdevimpl is null..."));
  EXPECT_EQ(0, m_database->GetTaskId());
  EXPECT_TRUE(Logged("Failure:  Unable to get Task Id from XML task."));
}

// The task's id is 1 to 20 decimal digits whose value an int holds; the
// reply answers it, and anything else stops the task before any handler.
TEST_F(DispatchTest, TaskIdsAreDigitsUpToTheLargestInt) {
  const struct {
    const char* szId;
    int iAnswered;  // -1: refused
  } cases[] = {
      {"7", 7},
      {"0", 0},
      {"2147483647", 2147483647},
      {"00000000002147483647", 2147483647},
      {"00000000000000000001", 1},
      {"2147483648", -1},
      {"99999999999999999999", -1},
      {"000000000000000000001", -1},
      {"+1", -1},
      {"-1", -1},
      {" 1", -1},
      {"1 ", -1},
      {"1x", -1},
      {"0x1", -1},
  };
  for (const auto& c : cases) {
    EOSSTS sts = OS_STS_SUCCESS;
    const std::string reply = Run(std::string("<task id='") + c.szId + "'><sessionbegin/></task>", &sts);
    if (c.iAnswered < 0) {
      EXPECT_EQ("", reply) << c.szId;
      EXPECT_EQ(OS_STS_FAIL, sts) << c.szId;
    } else {
      EXPECT_EQ("invalidstate", Status(reply)) << c.szId;
      EXPECT_EQ(c.iAnswered, Field(reply, "reply")) << c.szId;
    }
  }
}

TEST_F(DispatchTest, HandlersRunInDocumentOrderUntilOneStopsTheTask) {
  m_fsm->ResetCommandFsm(DRV_STATE_INITIALIZED);
  size_t ends = LogCount("m_pdevimpl is null...");
  EOSSTS sts = OS_STS_SUCCESS;
  // The resource end reaches the device and answers success, then the
  // colour learning, which this model cannot do, answers notavailable and
  // stops the task.
  EXPECT_EQ("notavailable", Status(Run(Task(1, "<resourceend/><autocolorlearn/>"), &sts)));
  EXPECT_EQ(OS_STS_FAIL, sts);
  EXPECT_LT(ends, LogCount("m_pdevimpl is null..."));
  EXPECT_EQ(1u, LogCount("autocolorlearn only supported for custom color content"));

  m_fsm->ResetCommandFsm(DRV_STATE_INITIALIZED);
  ends = LogCount("m_pdevimpl is null...");
  EXPECT_EQ("notavailable", Status(Run(Task(2, "<autocolorlearn/><resourceend/>"), &sts)));
  EXPECT_EQ(ends, LogCount("m_pdevimpl is null..."));

  // A close leads where no colour learning is admitted: neither runs.
  m_fsm->ResetCommandFsm(DRV_STATE_INITIALIZED);
  EXPECT_EQ("invalidstate", Status(Run(Task(3, "<interfaceclose/><autocolorlearn/>"), &sts)));
  EXPECT_EQ(ends, LogCount("m_pdevimpl is null..."));
  EXPECT_EQ(2u, LogCount("autocolorlearn only supported for custom color content"));
}

// The dispatcher tells which of a task's commands ran and which one
// stopped it, and the state machine moves by each that ran: a scan or a
// session that a later command of the task ends is over.
TEST_F(DispatchTest, TheStateMovesByEachCommandThatRan) {
  const struct {
    EDRVSTATE from;
    const char* szBody;
    const char* szStatus;
    int iStopBranch;
    EDRVSTATE to;
  } kRows[] = {
      {DRV_STATE_SCAN, "<get><id>contrast</id></get><scanend/>", "success", -1, DRV_STATE_INITIALIZED},
      {DRV_STATE_SCAN, "<get><id>contrast</id></get><sessionend/>", "success", -1, DRV_STATE_OPENED},
      {DRV_STATE_INITIALIZED, "<get><id>contrast</id></get><sessionend/>", "success", -1, DRV_STATE_OPENED},
      // This model cannot learn colours: the learning stops the task.
      {DRV_STATE_INITIALIZED, "<get><id>contrast</id></get><autocolorlearn/><sessionend/>", "notavailable", 2,
       DRV_STATE_INITIALIZED},
      // Refused: the task's own handler stopped it, and nothing ran.
      {DRV_STATE_INITIALIZED, "<get><id>contrast</id></get><getoutput/>", "invalidstate", 0, DRV_STATE_INITIALIZED},
  };
  long id = 0;
  for (const auto& row : kRows) {
    m_fsm->ResetCommandFsm(DRV_STATE_INITIALIZED);
    if (row.from == DRV_STATE_SCAN) {
      ASSERT_TRUE(m_fsm->ChangeStateBy(DRV_COMMAND_SCANBEGIN, OS_STS_SUCCESS));
    }
    const std::string reply = Run(Task(++id, row.szBody));
    EXPECT_EQ(row.szStatus, Status(reply)) << row.szBody << "\n" << reply;
    EXPECT_EQ(row.iStopBranch, m_dispatch->GetTaskRun().iStopBranch) << row.szBody;
    EXPECT_EQ(row.to, m_fsm->GetCurrentState()) << row.szBody;
  }
}

TEST_F(DispatchTest, AFailingSetmanyRestoresAndAnswersBadvalue) {
  m_fsm->ResetCommandFsm(DRV_STATE_INITIALIZED);
  m_database->SetDbState(DB_STATE_HOSTCOMMAND);
  EOSSTS sts = OS_STS_SUCCESS;
  const std::string reply = Run(Task(3, "<setmany><set><id>x</id></set></setmany>"), &sts);
  EXPECT_EQ(OS_STS_FAIL, sts);
  EXPECT_EQ("badvalue", Status(reply));
  EXPECT_EQ(3, Field(reply, "reply"));
  EXPECT_EQ(0u, m_database->TestDbState(DB_STATE_HOSTCOMMAND));
}

// A setmany whose handler never ran (refused by the state, or in a task
// without a number) began no transaction: it puts back none of the values
// an earlier setmany remembered and keeps the reply it was given.
class RefusedSetmanyTest : public drvtest::ModelDispatchTest {
 protected:
  // Moves the machine as a command's pass row does, without its handlers.
  void Reach(const char* a_szBody) {
    CDrvTaskCommands commands;
    ASSERT_EQ(OS_STS_SUCCESS, commands.Scan((std::string("<task>") + a_szBody + "</task>").c_str()));
    ASSERT_TRUE(m_fsm->CheckValidState(&commands, nullptr)) << a_szBody;
    const DrvCommand* command = nullptr;
    ASSERT_TRUE(CDrvCommandFsm::GetDrvCommandFromTask(&commands, &command)) << a_szBody;
    ASSERT_TRUE(m_fsm->ChangeStateBy(command->edrvcommand, OS_STS_SUCCESS)) << a_szBody;
  }
};

TEST_F(RefusedSetmanyTest, ASetmanyThatRanNoHandlerRestoresNothing) {
  const struct {
    const char* szPath;  // from Initialized, along pass rows
    long lTaskId;        // negative: the task carries no number
  } kCases[] = {
      {"<scanbegin/>", 1},       {"<sessionend/>", 1},   {"<diagnosticbegin/>", 1}, {"<downloadbegin/>", 1},
      {"<ecdocustombegin/>", 1}, {"<calibratebegin/>", 1}, {"", -1},
      // Last: the UI overlay stays until an <uiend>.
      {"<uibegin/>", 1},
  };
  const std::string contrast = HostName(DB_ID_CONTRAST), cropping = HostName(DB_ID_CROPPINGMODE);
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.szPath) + " " + std::to_string(c.lTaskId));
    m_fsm->ResetCommandFsm(DRV_STATE_INITIALIZED);
    ASSERT_EQ("success", Status(Command("<setmany><set><id>" + contrast + "</id><valuecurrent>10</valuecurrent>"
                                        "</set></setmany>")));
    ASSERT_EQ("success", Status(Command("<set><id>" + contrast + "</id><valuecurrent>20</valuecurrent></set>")));
    ASSERT_EQ(20, m_database->GetCurrentLongFromId(DB_ID_CONTRAST));
    const int croppingBefore = m_database->GetCurrentLongFromId(DB_ID_CROPPINGMODE);
    if (c.szPath[0]) Reach(c.szPath);
    EOSSTS sts = OS_STS_SUCCESS;
    const std::string reply = Run(
        Task(c.lTaskId, "<setmany><set><id>" + cropping + "</id><valuecurrent>fixed</valuecurrent></set></setmany>"),
        &sts);
    EXPECT_EQ(OS_STS_FAIL, sts);
    // A task without a number is given no reply of its own.
    EXPECT_EQ(c.lTaskId < 0 ? "" : "invalidstate", Status(reply)) << reply;
    EXPECT_EQ(20, m_database->GetCurrentLongFromId(DB_ID_CONTRAST));
    EXPECT_EQ(croppingBefore, m_database->GetCurrentLongFromId(DB_ID_CROPPINGMODE));
  }
}

TEST_F(DispatchTest, AnUnparseableTaskGivesStatus18) {
  EOSSTS sts = OS_STS_SUCCESS;
  EXPECT_EQ("", Run("<task id='1'><get>", &sts));
  EXPECT_EQ(OS_STS_PARSE, sts);
}

TEST(ProcessCommands, StatusWordsOfDatabaseResults) {
  const struct {
    int edbsts;
    const char* word;
  } kRows[] = {{0, "success"}, {1, "fail"}, {4, "badvalue"}, {13, "fail"}, {14, "notavailable"}, {2, "fail"}, {-1, "fail"}};
  for (const auto& row : kRows)
    EXPECT_STREQ(row.word, CDrvProcessCommands::GetLexiconStatusFromEdbsts((EDBSTS)row.edbsts)) << row.edbsts;
}

}  // namespace
