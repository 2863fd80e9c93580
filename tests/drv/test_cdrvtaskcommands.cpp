// The commands a host task names are its elements right below <task>: text
// inside a value never counts.  The scan (before the platform runs) and the
// parse agree on every well-formed task.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drv/drv_cdrvtaskcommands.h"
#include "tests/support/platform_test.h"

namespace {

class TaskCommandsTest : public testsupport::PlatformTest {
 protected:
  TaskCommandsTest() : PlatformTest({"cmds", "cmds.log", 0, nullptr, true, false}) {}
};

// One row: a task text and what must come out of it. The two flags are compared for the parsed
// object alone, while the commands are compared for both Parse and Scan.
struct Case {
  const char* text;
  // Listed in ascending order of the command constants, not in document order, because Named()
  // collects them that way: the row with <uiend/> before <interfaceopen> still expects
  // INTERFACEOPEN first.
  std::vector<int> commands;  // every command the task names
  bool exportStatus;
  bool eventListPoll;
};

// Probes each constant strictly between DRV_COMMAND_NONE and DRV_TASKCOMMAND_LAST with Has(), so a
// command appears at most once: two <set/> elements inside <setmany> give a single
// DRV_COMMAND_SET.
std::vector<int> Named(const CDrvTaskCommands& a_commands) {
  std::vector<int> named;
  for (int command = DRV_COMMAND_NONE + 1; command < DRV_TASKCOMMAND_LAST; ++command)
    if (a_commands.Has(command)) named.push_back(command);
  return named;
}

// The rows pin the edges of the matching. Children of <setmany> count as commands, but the
// contents of <twaindirect> do not, even with a <task> of their own. Element names match whole, so
// <interfaceclosed> is nothing. The export action "statusreport" counts as a status export,
// whereas the id "eventlists" is no event list poll.
TEST_F(TaskCommandsTest, CommandsAreTheElementsBelowTheTask) {
  const Case kCases[] = {
      {"<task id='1'><set><value><![CDATA[<interfaceclose>]]></value></set></task>", {DRV_COMMAND_SET}, false, false},
      {"<task id='1'><export><text><![CDATA[x<action>status]]></text><action>save</action></export></task>",
       {DRV_COMMAND_EXPORT}, false, false},
      {"<task id='1'><export><action>status</action></export></task>", {DRV_COMMAND_EXPORT}, true, false},
      {"<task id='1'><export><action>statusreport</action></export></task>", {DRV_COMMAND_EXPORT}, true, false},
      {"<task id='1'><get><id>eventlist</id></get></task>", {DRV_COMMAND_GET}, false, true},
      {"<task id='1'><get><id>eventlists</id></get></task>", {DRV_COMMAND_GET}, false, false},
      {"<task id='1'><set><value><![CDATA[<get><id>eventlist</id></get>]]></value></set></task>",
       {DRV_COMMAND_SET}, false, false},
      {"<task id='1'><setmany><set/><set/></setmany></task>", {DRV_COMMAND_SET, DRV_TASKCOMMAND_SETMANY}, false, false},
      {"<task id='1'>\n\t<resourcelock></resourcelock>\n</task>", {DRV_TASKCOMMAND_RESOURCELOCK}, false, false},
      {"<task id='1'><twaindirect><task><interfaceclose/></task></twaindirect></task>", {DRV_COMMAND_TWAINDIRECT},
       false, false},
      {"<task id='1'><uiend/><interfaceopen><callername>a</callername></interfaceopen></task>",
       {DRV_COMMAND_INTERFACEOPEN, DRV_COMMAND_UIEND}, false, false},
      {"<task id='1'><interfaceclosed/><interface/><unknown/></task>", {}, false, false},
      {"<tasks><interfaceclose/></tasks>", {}, false, false},
      {"<task id='1'/>", {}, false, false},
  };
  for (const Case& c : kCases) {
    // Fresh objects for each row, so no command can carry over from the row before.
    CDrvTaskCommands parsed, scanned;
    ASSERT_EQ(OS_STS_SUCCESS, parsed.Parse(c.text)) << c.text;
    ASSERT_EQ(OS_STS_SUCCESS, scanned.Scan(c.text)) << c.text;
    EXPECT_EQ(c.commands, Named(parsed)) << c.text;
    EXPECT_EQ(c.commands, Named(scanned)) << c.text;
    EXPECT_EQ(c.exportStatus, parsed.IsExportStatus()) << c.text;
    EXPECT_EQ(c.eventListPoll, parsed.IsEventListPoll()) << c.text;
  }
}

// The texts lack both end tags, lack only </task>, leave a CDATA section open, and leave an
// attribute quote open so that the last > belongs to the value. In the second, <interfaceclose/>
// is complete and still must not be reported.
TEST_F(TaskCommandsTest, ATextThatEndsInsideTheTaskNamesNothing) {
  for (const char* text : {"<task id='1'><interfaceclose>", "<task id='1'><interfaceclose/>",
                           "<task id='1'><set><![CDATA[</set></task>", "<task id='1' x='>"}) {
    CDrvTaskCommands parsed, scanned;
    EXPECT_EQ(OS_STS_PARSE, parsed.Parse(text)) << text;
    EXPECT_EQ(OS_STS_PARSE, scanned.Scan(text)) << text;
    EXPECT_TRUE(Named(parsed).empty()) << text;
    EXPECT_TRUE(Named(scanned).empty()) << text;
  }
}

TEST_F(TaskCommandsTest, ScanNeedsNoPlatformMemory) {
  COsMem* saved = g_posmem;
  // No ASSERT may stand between here and the restore: it would return from the test with g_posmem
  // still null for whatever runs next.
  g_posmem = nullptr;
  CDrvTaskCommands scanned;
  EXPECT_EQ(OS_STS_SUCCESS, scanned.Scan("<task id='1'><interfaceopen><callername>x</callername></interfaceopen></task>"));
  g_posmem = saved;
  EXPECT_TRUE(scanned.Has(DRV_COMMAND_INTERFACEOPEN));
}

}  // namespace
