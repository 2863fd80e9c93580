// The operator panel: the button list sent to the scanner, a press found
// in the button file, recorded in the events file and turned into the
// start of the button's program; and the service's start of the programs
// that freshly written events files name.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <vector>

#include "os/os_cosmonitorcache.h"
#include "os/os_costhread.h"
#include "tests/os/test_cosmonitorcache_support.h"

namespace {

class Buttons : public CacheTest {
 protected:
  void SetUp() override {
    CacheTest::SetUp();
    // A fatal failure here keeps the test body from running, so no test goes on without the
    // installed device library it opens.
    ASSERT_TRUE(InstallModel("model1", ModelKind::kService));
  }
  std::string ButtonFile() const { return Filters() + "/model1.buttons"; }
  // Every child of the test has ended.
  static void ReapChildren() {
    // Blocks for one child at a time. With none left, waitpid returns -1 with ECHILD, which ends
    // the loop; a call broken by a signal is tried again.
    while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
    }
  }
};

TEST_F(Buttons, TheListIsSentOnceAndAgainOnlyWhenItChanged) {
  MonitorLibrary library(DeviceLibraryPath());
  WriteButtons({{"1", "/bin/true"}, {"2", "/bin/sh"}});
  COsMonitorCache cache(true, EntryText({}).c_str(), "false", "", "", nullptr, nullptr);
  int delay = 0;
  ASSERT_TRUE(cache.InitializeButtonMonitoring(&delay));
  EXPECT_EQ(1u, library.Count("setocpbuttons"));
  // True means the list is in order, not that something was sent: the count below stays at 1.
  EXPECT_TRUE(cache.UpdateOcp(true));
  EXPECT_EQ(1u, library.Count("setocpbuttons")) << "unchanged checksum: nothing sent";
  // A changed file reaches the scanner through the watcher.
  WriteButtons({{"1", "/bin/true"}});
  // The watcher works on its own thread, so the count is polled. The 2 is the initial send plus
  // one for the changed file.
  ASSERT_TRUE(Eventually([&] { return library.Count("setocpbuttons") == 2; }));
  std::vector<std::string> tasks = library.Tasks();
  for (const std::string& task : tasks) {
    if (task.find("<setocpbuttons>") != std::string::npos) {
      EXPECT_TRUE(PassesXmllint(task, m_dir.path())) << task;
    }
  }
  cache.CleanupButtonMonitoring(nullptr);
}

TEST_F(Buttons, AButtonWhoseProgramIsGoneIsReducedToItsNumber) {
  MonitorLibrary library(DeviceLibraryPath());
  WriteButtons({{"1", "/bin/true"}, {"2", m_dir / "gone.sh"}});
  COsMonitorCache cache(true, EntryText({}).c_str(), "false", "", "", nullptr, nullptr);
  int delay = 0;
  ASSERT_TRUE(cache.InitializeButtonMonitoring(&delay));
  std::string file = testsupport::ReadFileText(ButtonFile());
  // Button 2 keeps its place and number but loses its label "Scan" as well as its program, owner,
  // argument and paper source.
  EXPECT_NE(std::string::npos,
            file.find("\t\t<button>\n\t\t\t<buttonnumber>2</buttonnumber>\n\t\t\t<text></text>\n\t\t</button>\n"));
  EXPECT_EQ(std::string::npos, file.find("gone.sh"));
  EXPECT_NE(std::string::npos, file.find("/bin/true"));
  std::vector<std::string> tasks = library.Tasks();
  // A single send that already holds the reduced button shows that the file is checked before the
  // list goes out, not corrected by a second send.
  ASSERT_EQ(1u, library.Count("setocpbuttons"));
  for (const std::string& task : tasks)
    if (task.find("<setocpbuttons>") != std::string::npos) {
      EXPECT_NE(std::string::npos, task.find("<buttonnumber>2</buttonnumber>\n\t\t\t<text></text>"));
      EXPECT_TRUE(PassesXmllint(task, m_dir.path()));
    }
  cache.CleanupButtonMonitoring(nullptr);
}

// The only button names a missing program, so nothing usable remains. The scanner is still sent
// one list before the file goes, and later updates return false without sending.
TEST_F(Buttons, AFileWithoutUsableButtonsIsDeletedAfterOneLastSend) {
  MonitorLibrary library(DeviceLibraryPath());
  WriteButtons({{"1", m_dir / "gone.sh"}});
  COsMonitorCache cache(true, EntryText({}).c_str(), "false", "", "", nullptr, nullptr);
  int delay = 0;
  ASSERT_TRUE(cache.InitializeButtonMonitoring(&delay));
  EXPECT_FALSE(testsupport::FileExists(ButtonFile()));
  EXPECT_EQ(1u, library.Count("setocpbuttons"));
  EXPECT_FALSE(cache.UpdateOcp(true));
  EXPECT_EQ(1u, library.Count("setocpbuttons"));
  EXPECT_TRUE(Logged("button file not found..."));
  cache.CleanupButtonMonitoring(nullptr);
}

// The panel's task is made for its send, as long as the button list needs:
// a task of 65,535 bytes (the bound, less its end) reaches the scanner
// whole, one byte more is refused and nothing is sent.
TEST_F(Buttons, ThePanelTaskIsSentUpToItsBoundAndRefusedBeyond) {
  MonitorLibrary library(DeviceLibraryPath());
  // One button whose label is padded to the length asked for.
  auto writePanel = [&](size_t a_padding) {
    const std::string path = ButtonFile();
    // The label is plain x characters, which need no escaping, so one more character of padding is
    // one more byte of file.
    testsupport::WriteFileText(path + ".new", "<ocpbuttons>\n\t\t<button>\n\t\t\t<buttonnumber>1</buttonnumber>\n"
                                              "\t\t\t<text>" + std::string(a_padding, 'x') + "</text>\n"
                                              "\t\t\t<program><![CDATA[/bin/true]]></program>\n"
                                              "\t\t\t<owner>any</owner>\n\t\t</button>\n</ocpbuttons>");
    rename((path + ".new").c_str(), path.c_str());
  };
  // Reads the received tasks anew at each call and keeps the panel ones in order, so index 1 is
  // the second list sent.
  auto panelTasks = [&] {
    std::vector<std::string> panels;
    for (const std::string& task : library.Tasks())
      if (task.find("<setocpbuttons>") != std::string::npos) panels.push_back(task);
    return panels;
  };
  writePanel(1);
  COsMonitorCache cache(true, EntryText({}).c_str(), "false", "", "", nullptr, nullptr);
  int delay = 0;
  ASSERT_TRUE(cache.InitializeButtonMonitoring(&delay));
  ASSERT_EQ(1u, panelTasks().size());
  // The task grows with the label byte for byte.
  const size_t fixed = panelTasks()[0].size() - 1;

  // The first task had one byte of label, so fixed is its size without any label. If that task had
  // 400 bytes, fixed would be 399 and the padding 65136, which adds up to 65535.
  writePanel(65535 - fixed);
  EXPECT_TRUE(cache.UpdateOcp(true));
  // Both the watcher and the call above may notice the new file. Whichever comes second finds the
  // checksum unchanged, so the count stops at 2.
  ASSERT_TRUE(Eventually([&] { return panelTasks().size() == 2; }));
  const std::string whole = panelTasks()[1];
  EXPECT_EQ(65535u, whole.size());
  // The length is written with leading zeros to a constant width, so a longer label doesn't
  // lengthen the number and the sum above holds.
  EXPECT_EQ(0u, whole.find("<task bytes='00000000000000065535'")) << "the length the task gives of itself";
  EXPECT_TRUE(PassesXmllint(whole, m_dir.path()));

  writePanel(65536 - fixed);
  EXPECT_FALSE(cache.UpdateOcp(true));
  EXPECT_TRUE(Logged("the button list does not fit the panel task"));
  EXPECT_EQ(2u, panelTasks().size()) << "nothing sent";
  cache.CleanupButtonMonitoring(nullptr);
}

TEST_F(Buttons, ButtonNumbersMatchAsWritten) {
  WriteButtons({{"01", "/bin/true"}, {"2", "/bin/sh"}});
  // ButtonFind works from the button file alone, so monitoring is not started here.
  COsMonitorCache cache(true, EntryText({}).c_str(), "false", "", "", nullptr, nullptr);
  struct Case {
    const char* szPress;
    bool blFound;
  } cases[] = {
      {"<buttonnumber>2</buttonnumber>", true},
      {"<button>2</button>", true},
      {"<buttonnumber>01</buttonnumber>", true},
      {"<buttonnumber>1</buttonnumber>", false},   // "01" is written: compared as text
      {"<buttonnumber>0</buttonnumber>", false},
      {"<buttonnumber>x</buttonnumber>", false},
  };
  for (const Case& c : cases) {
    char button[2048];
    EXPECT_EQ(c.blFound, cache.ButtonFind(c.szPress, button, sizeof button)) << c.szPress;
  }
  char button[2048];
  ASSERT_TRUE(cache.ButtonFind("<buttonnumber>2</buttonnumber>", button, sizeof button));
  // The buffer receives the button's text as it stands in the file, CDATA wrapper included.
  EXPECT_NE(std::string::npos, std::string(button).find("<program><![CDATA[/bin/sh]]></program>"));
}

TEST_F(Buttons, APressIsRecordedAndStartsTheProgram) {
  MonitorLibrary library(DeviceLibraryPath());
  std::string marker = m_dir / "pressed";
  WriteButtons({{"3", WriteButtonProgram(m_dir, "buttons-press", marker)}});
  testsupport::WriteFileText(Filters() + "/pcid.txt", "0f3c-1");
  // The quote in the user name checks that the events file escapes it: unescaped, it would break
  // the JSON and jq would fail.
  COsMonitorCache cache(true, EntryText({}).c_str(), "true", "1", "ann\"x", nullptr, nullptr);
  int delay = 0;
  ASSERT_TRUE(cache.InitializeButtonMonitoring(&delay));
  library.pfnPress("button 3");
  ASSERT_TRUE(Eventually([&] { return testsupport::FileExists(marker); }));
  EXPECT_EQ("-a\n", testsupport::ReadFileText(marker));
  std::string events = Lists() + "/model1.events";
  // There is no wait here, because the marker has already appeared: the event has to be recorded
  // before the program starts.
  ASSERT_TRUE(testsupport::FileExists(events));
  std::string output;
  // keys_unsorted gives the keys in file order, so the order of the fields is checked too; keys
  // would sort them.
  ASSERT_EQ(0, testsupport::RunProgram({"jq", "-r", "keys_unsorted | join(\",\")", events}, &output));
  EXPECT_EQ("timestamp,username,owner,program,PCID,Source,Event,EventSeqNum\n", output);
  ASSERT_EQ(0, testsupport::RunProgram({"jq", "-r", "[.username,.PCID,.Source,.Event,.EventSeqNum] | join(\" \")",
                                        events}, &output));
  EXPECT_EQ("ann\"x 0f3c-1 ADF 3 1\n", output);
  cache.CleanupButtonMonitoring(nullptr);
}

TEST_F(Buttons, AProgramGetsSixteenArgumentsAndRunsOncePerUser) {
  std::string marker = m_dir / "args";
  std::string program = WriteButtonProgram(m_dir, "buttons-args", marker);
  std::string button = "<buttonnumber>1</buttonnumber><program>" + program + "</program>";
  // Odd arguments are plain and even ones CDATA with angle brackets: a1, <b 2>, a3 and so on to
  // a17, one more than is passed on.
  for (int i = 1; i <= 17; ++i)
    button += i % 2 ? "<argument>a" + std::to_string(i) + "</argument>"
                    : "<argument><![CDATA[<b " + std::to_string(i) + ">]]></argument>";
  ASSERT_TRUE(COsMonitorCache::Spawn(button.c_str(), 0));
  ASSERT_TRUE(Eventually([&] { return testsupport::FileExists(marker); }));
  std::string args = testsupport::ReadFileText(marker);
  // The script prints one line per argument, so 16 line ends mean 16 arguments, and the
  // seventeenth is dropped without failing the start.
  EXPECT_EQ(16u, testsupport::CountOf(args, "\n"));
  EXPECT_EQ(0u, args.find("a1\n<b 2>\na3\n"));
  EXPECT_EQ(std::string::npos, args.find("a17"));
  // The suffix makes this a different program name from the one just started, so the refusal comes
  // from the unclosed argument and not from a running copy.
  EXPECT_FALSE(COsMonitorCache::Spawn(("<program>" + program + "-unclosed</program><argument>open").c_str(), 0));
  EXPECT_TRUE(Logged("Badly formed button data..."));
  // Already running for this user: not started again.
  std::string busy = OwnProgramPath(m_dir, "buttons-busy");
  testsupport::WriteFileText(busy, "#!/bin/sh\nsleep 60\n");
  chmod(busy.c_str(), 0755);
  testsupport::ChildProcess running;
  ASSERT_TRUE(running.Start({"/bin/sh", busy}, m_dir / "busy.out"));
  // Spawn refuses only what it can find running, so the script must first show up in the process
  // search.
  ASSERT_TRUE(Eventually([&] {
    return COsThread::FindProcessByName(busy.c_str(), 0, nullptr, 0, "root") == OS_STS_SUCCESS;
  }));
  EXPECT_FALSE(COsMonitorCache::Spawn(("<program>" + busy + "</program>").c_str(), 0));
}

TEST_F(Buttons, EveryFreshEventsFileStartsItsProgramOncePerWrite) {
  std::string log = m_dir / "starts";
  // Both scripts append to one log, so a second start would show as a repeated line instead of
  // overwriting the first.
  for (const char* name : {"one", "two"}) {
    std::string program = m_dir / (std::string(name) + ".sh");
    testsupport::WriteFileText(program, std::string("#!/bin/sh\necho ") + name + " >> '" + log + "'\n");
    chmod(program.c_str(), 0755);
    testsupport::WriteFileText(CommonLists() + "/" + name + ".events", "{\"program\":\"" + program + "\"}");
  }
  // A file that can't be parsed must neither fail the call nor keep the other two programs from
  // starting.
  testsupport::WriteFileText(CommonLists() + "/none.events", "not json");
  EXPECT_EQ(OS_STS_SUCCESS, EventStartProgramLaunchpad(nullptr));
  // One write reaches the watcher as several changes.
  EXPECT_EQ(OS_STS_SUCCESS, EventStartProgramLaunchpad(nullptr));
  // The programs run as children of the test. Waiting for them after the second call makes the log
  // complete, so a repeated start would be counted too.
  ReapChildren();
  std::string starts = testsupport::ReadFileText(log);
  EXPECT_EQ(1u, testsupport::CountOf(starts, "one\n"));
  EXPECT_EQ(1u, testsupport::CountOf(starts, "two\n"));
}

}  // namespace
