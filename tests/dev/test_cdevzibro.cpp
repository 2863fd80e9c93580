// The image-processing link against the component stand-in: which halves
// have a component, loading in process and through the helper program over
// TCP and message queues, the commands and what they send, the replies
// and their statuses, versions, a helper that never connects, one killed
// mid-session, a reply past the buffer, and who may connect as the helper.
#include <gtest/gtest.h>

#include <cstdio>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbenum.h"
#include "db/db_cdbversion.h"
#include "dev/dev_cdevzibro.h"
#include "dev/dev_cdevzibro_helper.h"
#include "dev/dev_creportimage.h"
#include "os/os_coscfg.h"
#include "os/os_cossocket.h"
#include "os/os_costhread.h"
#include "os/os_cosxmltask.h"
#include "tests/support/platform_test.h"
#include "tests/support/zibro_standin.h"

namespace {

using testsupport::CountOf;
using testsupport::ZibroTasks;

// Install's default and the configured model directory share this one name, so the simulated
// component lands in the directory the link is told to use.
const char kModel[] = "simduplex";

// A test installs the component, sets its switches and configuration, and then calls Link, which
// builds the object under test on them. The tests judge it from three sides: the returned status,
// the log, and the component's own record of the tasks that reached it, read with ZibroTasks.
class ZibroLink : public testsupport::PlatformTest {
 protected:
  ZibroLink() : PlatformTest({"zibrolink", "zibro.log", 1, nullptr, true, true}) {}

  void SetUp() override {
    PlatformTest::SetUp();
    MakeLogDirectory();
    Cfg(OS_CFGTAG_SYSTEMDIRECTORY, m_dir / "system");
    Cfg(OS_CFGTAG_MODELDIRECTORYREAL, kModel);
    Cfg(OS_CFGTAG_APPLICATION, "/usr/bin/scanapp");
    m_database = std::make_unique<CDatabase>();
    ASSERT_TRUE(m_database->IsConstructed());
  }
  void TearDown() override {
    // The link holds a raw pointer to the database, so it is unloaded and destroyed first. The
    // null check covers tests that never called Link or have already reset it.
    if (m_link) m_link->Unload(DEV_FIRMWARE_BOTH);
    m_link.reset();
    m_database.reset();
    PlatformTest::TearDown();
  }

  // The store keeps the pointer it is given: the texts live with the test.
  void Cfg(unsigned int a_u32Tag, const std::string& a_value) {
    m_values.push_back(a_value);
    g_poscfg->Set(OS_CFGSECTION_MAIN, a_u32Tag, m_values.back().c_str());
  }
  // Returns the directory the component was put in, which also holds its task record and, when
  // a_blQuorin is set, the helper program. Without the helper the link calls the component in
  // process.
  std::string Install(bool a_blQuorin, const char* a_szModel = kModel) {
    std::string lib = testsupport::InstallZibro(m_dir / "system", a_szModel, a_blQuorin);
    EXPECT_FALSE(lib.empty());
    return lib;
  }
  // The fixture owns the link; the returned pointer is good until the next Link or the teardown.
  // The assignment destroys an earlier link only after the new one is built, so a test that calls
  // this again unloads the earlier one first.
  CDevZibro* Link() {
    m_link = std::make_unique<CDevZibro>(m_database.get());
    m_link->CheckForZibroInterfaceOpen();
    return m_link.get();
  }
  // The helper's process id, from the "spawning" line and the process list.
  static std::vector<std::string> CommandLine(unsigned long long a_u64Pid) {
    std::string raw = testsupport::ReadFileText("/proc/" + std::to_string(a_u64Pid) + "/cmdline");
    std::vector<std::string> args;
    // Each argument in the process's command line ends in a null byte, the last one too. For a,
    // null, b, null the start moves from 0 to 2 to 4, which is the size, so two arguments come out
    // and no empty one after them.
    for (size_t start = 0; start < raw.size();) {
      size_t end = raw.find('\0', start);
      args.push_back(raw.substr(start, end - start));
      start = end + 1;
    }
    return args;
  }

  // A deque, because push_back leaves the elements already there in place, so the pointers handed
  // to the configuration stay valid. A vector would move its strings as it grows, and short texts
  // would move with them.
  std::deque<std::string> m_values;
  std::unique_ptr<CDatabase> m_database;
  // Declared after the database, so it is destroyed before it even without the explicit resets.
  std::unique_ptr<CDevZibro> m_link;
};

// The child processes of this test that run the given program.
std::vector<unsigned long long> ChildrenRunning(const std::string& a_program) {
  std::vector<unsigned long long> pids;
  // The kernel lists children by the thread that started them; the entry named by the process id
  // is the main thread. A helper started from another thread would not be found here.
  std::string children = testsupport::ReadFileText("/proc/self/task/" + std::to_string(getpid()) + "/children");
  for (size_t start = 0; start < children.size();) {
    size_t end = children.find(' ', start);
    // The last number may come without a space after it; taking the size as its end lets the loop
    // stop.
    if (end == std::string::npos) end = children.size();
    std::string pid = children.substr(start, end - start);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test on
    // the program path. A child that has ended but is not yet reaped has an empty command line and
    // is therefore not counted.
    if (!pid.empty() && testsupport::ReadFileText("/proc/" + pid + "/cmdline").rfind(a_program, 0) == 0)
      pids.push_back(std::stoull(pid));
    start = end + 1;
  }
  return pids;
}

TEST_F(ZibroLink, WithTheComponentOffNoHalfHasOneAndNothingIsSent) {
  std::string lib = Install(false);
  // Set before Link, since whether a half has a component is already asked right after it. The
  // component is installed all the same, so only this setting can be the reason that none is
  // found.
  Cfg(OS_CFGTAG_FORCE_ZIBROOFF, "1");
  CDevZibro* link = Link();
  EXPECT_FALSE(link->HaveAdf());
  EXPECT_FALSE(link->HaveFlatbed());
  EXPECT_TRUE(Logged("***ForceZibroOff is set"));
  // Each command on a half without a component reports success and does nothing, so callers can
  // run their usual sequence without asking first.
  EXPECT_EQ(OS_STS_SUCCESS, link->Load(DB_FIRMWARE_ADF));
  EXPECT_EQ(OS_STS_SUCCESS, link->InterfaceOpen(DB_FIRMWARE_ADF));
  EXPECT_EQ(OS_STS_SUCCESS, link->SessionBegin(DB_FIRMWARE_ADF));
  EXPECT_EQ(OS_STS_SUCCESS, link->ScanBegin(DB_FIRMWARE_ADF, 4));
  EXPECT_EQ(OS_STS_SUCCESS, link->ScanEnd(DB_FIRMWARE_ADF, true));
  link->CheckForZibroSetupScan(DB_FIRMWARE_ADF, false);
  EXPECT_FALSE(link->IsUsedToScan());
  COsXmlTask task;
  task.StartTask(0, 0, nullptr);
  task.FinalizeTask();
  EXPECT_STREQ(COsXmlTask::ReportStatusSuccess(), link->ZibEntry(DB_FIRMWARE_ADF, &task));
  // Success is not the answer to just anything: the value 3 is refused here even though nothing
  // would have been sent.
  EXPECT_STREQ(COsXmlTask::ReportStatusFail(), link->ZibEntry((EDBID_FIRMWARE)3, &task));
  EXPECT_TRUE(ZibroTasks(lib).empty());
}

TEST_F(ZibroLink, InsideTheScannerServiceNoHalfHasOne) {
  Install(false);
  // The component is installed as in the other tests; the application's path alone makes the
  // answer no.
  Cfg(OS_CFGTAG_APPLICATION, "/opt/velmora/bin/VsScannerService");
  EXPECT_FALSE(Link()->HaveAdf());
  EXPECT_TRUE(Logged("***we're running inside of vsscannerservice..."));
}

TEST_F(ZibroLink, WithoutTheHelperTheComponentIsCalledInProcess) {
  std::string lib = Install(false);
  CDevZibro* link = Link();
  ASSERT_TRUE(link->HaveAdf());
  EXPECT_FALSE(link->HaveFlatbed());
  ASSERT_EQ(OS_STS_SUCCESS, link->Load(DB_FIRMWARE_ADF));
  EXPECT_TRUE(Logged("Quorin not found, running in-process..."));
  EXPECT_EQ(OS_STS_SUCCESS, link->InterfaceOpen(DB_FIRMWARE_ADF));
  EXPECT_EQ(OS_STS_SUCCESS, link->SessionBegin(DB_FIRMWARE_ADF));
  EXPECT_EQ(OS_STS_SUCCESS, link->ResourceEnd(DB_FIRMWARE_ADF)) << "no resource begun: nothing sent";
  EXPECT_EQ(OS_STS_SUCCESS, link->ScanEnd(DB_FIRMWARE_ADF, false)) << "no scan begun: nothing sent";
  // Of the two begins only the first is sent, as the scan is already begun. Both ends are sent:
  // the first closes the scan, and the second goes out with no scan open because its last argument
  // is true, where the same call with false was dropped above.
  EXPECT_EQ(OS_STS_SUCCESS, link->ScanBegin(DB_FIRMWARE_ADF, 4));
  EXPECT_EQ(OS_STS_SUCCESS, link->ScanBegin(DB_FIRMWARE_ADF, 4));
  EXPECT_EQ(OS_STS_SUCCESS, link->ScanEnd(DB_FIRMWARE_ADF, false));
  EXPECT_EQ(OS_STS_SUCCESS, link->ScanEnd(DB_FIRMWARE_ADF, true));
  EXPECT_EQ(OS_STS_SUCCESS, link->ResourceBegin(DB_FIRMWARE_ADF));
  EXPECT_EQ(OS_STS_SUCCESS, link->ResourceEnd(DB_FIRMWARE_ADF));
  // Unload closes what is still open, the session before the interface, which gives the last two
  // tasks of the record. The test never ends them itself.
  link->Unload(DB_FIRMWARE_ADF);
  // The order is part of the check. querysupport has no call of its own in this test, yet it is
  // sent between the session begin and the scan begin.
  EXPECT_EQ((std::vector<std::string>{"interfaceopen", "sessionbegin", "querysupport", "scanbegin", "scanend",
                                      "scanend", "resourcebegin", "resourceend", "sessionend", "interfaceclose"}),
            ZibroTasks(lib));
  EXPECT_TRUE(Logged("<DRV2ZIB>"));
  EXPECT_TRUE(Logged("<ZIB2DRV>"));
}

TEST_F(ZibroLink, ImageReportsWithoutTheirEndTagAreNotSent) {
  std::string lib = Install(false);
  CDevZibro* link = Link();
  ASSERT_EQ(OS_STS_SUCCESS, link->Load(DB_FIRMWARE_ADF));
  // Only the closing tag is lacking. Both commands must notice that before they send, hence two
  // log lines and an empty task record.
  const char* cut = "<reportimage><cameraid>front</cameraid>";
  EXPECT_EQ(OS_STS_FAIL, link->SetInput(cut));
  EXPECT_EQ(OS_STS_FAIL, link->SetBaffle(cut));
  EXPECT_EQ(2u, CountOf(LogText(), "<reportimage> tags not found..."));
  EXPECT_TRUE(ZibroTasks(lib).empty());
  const char* whole = "<reportimage><cameraid>front</cameraid><imagefilename>a.tif</imagefilename></reportimage>";
  EXPECT_EQ(OS_STS_SUCCESS, link->SetInput(whole));
  EXPECT_EQ(OS_STS_SUCCESS, link->SetToggle(whole));
  EXPECT_EQ((std::vector<std::string>{"setinput", "settoggle"}), ZibroTasks(lib));
}

// An image report of the longest text the scan's report buffer holds, of
// lines as short as they come, reaches the component whole, in process
// and through the helper.
TEST_F(ZibroLink, TheLongestImageReportIsSentWhole) {
  const std::string last = "<imagefilename>last.tif</imagefilename>\n</reportimage>";
  // The opening line is 14 characters and the ending 54. The loop adds five-character lines while
  // the total stays within 65535: 13093 of them make 14 + 65465 + 54 = 65533, and one more would
  // give 65538. Short lines are the hard case because each gets a tab in front in the task, so the
  // task outgrows the report by over 13000 characters.
  std::string report = "<reportimage>\n";
  while (report.size() + 5 + last.size() <= 65535) report += "<a/>\n";
  report += last;
  size_t sent = 0;
  for (bool quorin : {false, true}) {
    SCOPED_TRACE(quorin);
    std::string lib = Install(quorin);
    // The record of the first round would otherwise still be there in the second, which expects
    // its own setinput alone.
    std::remove((lib + "/zibro.tasks").c_str());
    CDevZibro* link = Link();
    ASSERT_EQ(OS_STS_SUCCESS, link->Load(DB_FIRMWARE_ADF));
    EXPECT_EQ(OS_STS_SUCCESS, link->SetInput(report.c_str()));
    EXPECT_EQ((std::vector<std::string>{"setinput"}), ZibroTasks(lib));
    // The task as it went, in the log: its last line and the command's end.
    EXPECT_EQ(++sent, CountOf(LogText(), "\t<imagefilename>last.tif</imagefilename>\n\t</setinput>"));
    m_link->Unload(DEV_FIRMWARE_BOTH);
    m_link.reset();
  }
  EXPECT_FALSE(Logged("does not fit its task"));
}

TEST_F(ZibroLink, StatusWordsOfTheReplies) {
  std::string lib = Install(false);
  CDevZibro* link = Link();
  ASSERT_EQ(OS_STS_SUCCESS, link->Load(DB_FIRMWARE_ADF));
  // Filled beforehand, so that the empty text after the end of output proves the buffer was
  // cleared and not just left alone.
  char body[256] = "unchanged";
  EXPECT_EQ(DEV_STS_ENDOFOUTPUT, link->GetOutput(DB_FIRMWARE_ADF, body, sizeof body));
  EXPECT_STREQ("", body);
  // Switches changed after Load take effect on the next command, so one loaded component can be
  // led through several replies.
  testsupport::SetZibroSwitches(lib, "status.getoutput=success\nstatus.setinput=endofmessages\n");
  EXPECT_EQ(DEV_STS_SUCCESS, link->GetOutput(DB_FIRMWARE_ADF, body, sizeof body));
  EXPECT_NE(nullptr, strstr(body, "<status>success</status>")) << body;
  // The caller gets the inside of the reply, without the task element around it.
  EXPECT_EQ(nullptr, strstr(body, "</task>"));
  EXPECT_EQ(OS_STS_FAIL, link->SetInput("<reportimage></reportimage>")) << "setinput wants success itself";
  testsupport::SetZibroSwitches(lib, "nomemory=1\n");
  // A caller that wants only the status may pass no buffer.
  EXPECT_EQ(DEV_STS_LOWMEMORY, link->GetOutput(DB_FIRMWARE_ADF, nullptr, 0));
  EXPECT_EQ(OS_STS_FAIL, link->ResourceBegin(DB_FIRMWARE_ADF));
  EXPECT_TRUE(Logged("Zibro resourcebegin failed..."));

  // The parser keeps the end of output as the end of the job.
  CReportImage parser(m_database.get());
  const char* endofoutput =
      "<task bytes='00000000000000000000' id='00000000000000000001' reply='00000000000000000000'>"
      "<reportstatus><status>endofoutput</status></reportstatus></task>";
  // The same status word reads differently on the two paths: GetOutput returned it as the end of
  // output, while the parser reports the end of the job and returns that there is no such item.
  EXPECT_EQ(OS_STS_NO_SUCH_ITEM, parser.Process(endofoutput, DB_FIRMWARE_ADF, nullptr));
  EXPECT_EQ(DEV_STS_ENDOFJOB, parser.GetStatus());
  EXPECT_EQ(DEV_STS_ENDOFJOB, parser.ProcessStatus(endofoutput));
  EXPECT_EQ(OS_STS_FAIL, parser.Process(nullptr, DB_FIRMWARE_ADF, nullptr));
  EXPECT_TRUE(Logged("Xml task is empty"));
}

TEST_F(ZibroLink, AMessageGoesToTheDatabaseOnlyWhenTheCommandHandsItOver) {
  CReportImage parser(m_database.get());
  const char* reply =
      "<task bytes='00000000000000000000' id='00000000000000000001' reply='00000000000000000000'>"
      "<reportstatus><status>success</status></reportstatus><reportmessage><a>1</a></reportmessage></task>";
  // Without a database as last argument the message is parsed over and dropped; the status is
  // success either way. The check below takes null and empty text alike as no message.
  EXPECT_EQ(OS_STS_SUCCESS, parser.Process(reply, DB_FIRMWARE_ADF, nullptr));
  EXPECT_STREQ("", m_database->GetData(true) ? m_database->GetData(true) : "");
  EXPECT_EQ(OS_STS_SUCCESS, parser.Process(reply, DB_FIRMWARE_ADF, m_database.get()));
  EXPECT_STREQ("<a>1</a>", m_database->GetData(true));
}

// The current window and the cropping mode as enumerations of the model.
void ModelEnum(EDBID a_edbid, int a_iFirst, int a_iLast, int a_iCurrent, int a_iBin = DB_BIN_MACHINE) {
  // The cast is unchecked, so a_edbid has to name a setting that is an enumeration.
  CDbEnum* setting = static_cast<CDbEnum*>(CDbDatum::DbDatumFind(0, a_edbid, a_iBin));
  // A failed assertion leaves only this function; the calling test goes on.
  ASSERT_NE(nullptr, setting);
  // The old items go first, so that the setting offers exactly a_iFirst to a_iLast, both included.
  setting->DeleteAllCurrentItems();
  for (int item = a_iFirst; item <= a_iLast; item++) {
    setting->AddDefaultItem(item);
    setting->AddCurrentItem(item);
  }
  setting->SetAccess(DB_ACCESS_READWRITE);
  setting->CopyCurrentLong(a_iCurrent);
}

TEST_F(ZibroLink, AfterEveryReplyTheBaseWindowIsCurrentUnlessCroppingIsFixed) {
  CReportImage parser(m_database.get());
  const char* reply =
      "<task bytes='00000000000000000000' id='00000000000000000001' reply='00000000000000000000'>"
      "<reportstatus><status>success</status></reportstatus></task>";
  ModelEnum(DB_ID_WINDOW, 0, 10, 3);
  ModelEnum(DB_ID_WINDOWBIN, 0, 43, 0);
  ModelEnum(DB_ID_CROPPINGMODE, 1, 3, DB_ID_CROPPINGMODE_ENUM_FIXED, DB_BIN_BITONAL_FRONT);
  ASSERT_EQ(OS_STS_SUCCESS, parser.Process(reply, DB_FIRMWARE_ADF, nullptr));
  EXPECT_EQ(3, m_database->GetCurrentLongFromId(DB_ID_WINDOW));
  // The window is still 3 from the first reply, so the 0 below can only come from the second one.
  ModelEnum(DB_ID_CROPPINGMODE, 1, 3, DB_ID_CROPPINGMODE_ENUM_AUTOMATIC, DB_BIN_BITONAL_FRONT);
  ASSERT_EQ(OS_STS_SUCCESS, parser.Process(reply, DB_FIRMWARE_ADF, nullptr));
  EXPECT_EQ(0, m_database->GetCurrentLongFromId(DB_ID_WINDOW));
}

TEST_F(ZibroLink, AnOldFeederComponentAsksForFileBackedMemory) {
  // The version number holds two digits for each part after the first, and zero parts at the end
  // are dropped: 6090000 is 6.9, 6100000 is 6.10 and 1020304 is 1.2.3.4. File-backed memory is
  // asked for below 6.10, compared as numbers since 6.9 would sort after 6.10 as text, and not
  // when the memory map setting is 1.
  struct Case {
    const char* szVersion;
    const char* szMemoryMap;
    const char* szStored;
    EOSSHAREDMODE eMode;
  } cases[] = {{"6090000", "0", "6.9", OS_SHAREDMODE_MAPFILEASNEEDED},
               {"6090000", "1", "6.9", OS_SHAREDMODE_UNDEFINED},
               {"6100000", "0", "6.10", OS_SHAREDMODE_UNDEFINED},
               {"1020304", "0", "1.2.3.4", OS_SHAREDMODE_MAPFILEASNEEDED}};
  std::string lib = Install(false);
  for (const Case& c : cases) {
    // Cleared for each case, or the mode one version asked for would pass for the next one's.
    m_mem->SetSharedMode(OS_SHAREDMODE_UNDEFINED);
    Cfg(OS_CFGTAG_FORCE_MEMORYMAP, c.szMemoryMap);
    testsupport::SetZibroSwitches(lib, std::string("version=") + c.szVersion + "\nversionuser=\n");
    CDevZibro* link = Link();
    ASSERT_EQ(OS_STS_SUCCESS, link->Load(DB_FIRMWARE_ADF));
    link->GetVersion();
    EXPECT_STREQ(c.szStored, m_database->GetDbVersion()->GetVersionNumberZibroAdf()) << c.szVersion;
    EXPECT_STREQ(c.szStored, m_database->GetDbVersion()->GetVersionZibroAdf());
    // Setting the mode returns the one before it, so this call reads what GetVersion left and
    // clears it.
    EXPECT_EQ(c.eMode, m_mem->SetSharedMode(OS_SHAREDMODE_UNDEFINED)) << c.szVersion << " " << c.szMemoryMap;
    link->Unload(DB_FIRMWARE_ADF);
  }
  // Switches are replaced as a whole, not added to: the version of the last case is gone and the
  // component reports its usual 6.10 again.
  testsupport::SetZibroSwitches(lib, "versionuser=Zibro for users\n");
  CDevZibro* link = Link();
  ASSERT_EQ(OS_STS_SUCCESS, link->Load(DB_FIRMWARE_ADF));
  link->GetVersion();
  EXPECT_STREQ("6.10", m_database->GetDbVersion()->GetVersionNumberZibroAdf());
  EXPECT_STREQ("Zibro for users", m_database->GetDbVersion()->GetVersionZibroAdf());
}

// Through the helper, over each transport the configuration may prefer.
class ZibroHelper : public ZibroLink, public ::testing::WithParamInterface<const char*> {};

TEST_P(ZibroHelper, TheHelperRunsWithItsArgumentsAndAnswersEachCommand) {
  Cfg(OS_CFGTAG_FORCE_GUISOCKETS, GetParam());
  Cfg(OS_CFGTAG_FORCE_QUORINMAXMEMORY, "900000000");
  std::string lib = Install(true);
  CDevZibro* link = Link();
  ASSERT_EQ(OS_STS_SUCCESS, link->Load(DB_FIRMWARE_ADF));
  std::vector<unsigned long long> helpers = ChildrenRunning(lib + "/quorin");
  ASSERT_EQ(1u, helpers.size());
  std::vector<std::string> args = CommandLine(helpers[0]);
  ASSERT_EQ(7u, args.size());
  EXPECT_EQ(lib + "/quorin", args[0]);
  EXPECT_EQ("dll:" + lib + "/zibro", args[1]);
  EXPECT_EQ("entry:ZibEntry", args[2]);
  // Address and port differ with the transport and the run, so only their prefixes and places are
  // checked.
  EXPECT_EQ(0u, args[3].rfind("addr:", 0));
  EXPECT_EQ(0u, args[4].rfind("port:", 0));
  char pid[32];
  // The id is this process's own, not the helper's, in sixteen hexadecimal digits with leading
  // zeros: 4660 becomes 0000000000001234.
  snprintf(pid, sizeof pid, "pid:%016llx", (unsigned long long)getpid());
  EXPECT_EQ(pid, args[5]);
  EXPECT_EQ("maxmemory:900000000", args[6]);

  EXPECT_EQ(OS_STS_SUCCESS, link->InterfaceOpen(DB_FIRMWARE_ADF));
  EXPECT_EQ(OS_STS_SUCCESS, link->SessionBegin(DB_FIRMWARE_ADF));
  OsMemList list = {};
  EXPECT_EQ(DEV_STS_SUCCESS, link->GetFreeMemory("adf", &list));
  EXPECT_EQ(1u, list.u32Count);
  EXPECT_GT(list.au64Size[0], 0u);
  link->GetVersion();
  EXPECT_STREQ("Zibro 6.10 (simulated)", m_database->GetDbVersion()->GetVersionZibroAdf());
  link->Unload(DB_FIRMWARE_ADF);
  // Asked straight after Unload without a wait, so Unload must not return before the helper has
  // ended.
  EXPECT_TRUE(ChildrenRunning(lib + "/quorin").empty()) << "the helper leaves after interfaceclose";
  EXPECT_EQ((std::vector<std::string>{"interfaceopen", "sessionbegin", "querysupport", "getversion",
                                      "getversionuser", "sessionend", "interfaceclose"}),
            ZibroTasks(lib));
}

// The value 1 prefers sockets and 0 the message queues; the helper's arguments and the tasks it
// receives must be the same over both.
INSTANTIATE_TEST_SUITE_P(Transports, ZibroHelper, ::testing::Values("1", "0"));

TEST_F(ZibroLink, TheWatchThreadEndsTheWaitForAHelperThatNeverConnects) {
  Cfg(OS_CFGTAG_FORCE_GUISOCKETS, "1");
  std::string lib = Install(true);
  testsupport::SetZibroSwitches(lib, "connect=never\n");
  CDevZibro* link = Link();
  EXPECT_EQ(OS_STS_FAIL, link->Load(DB_FIRMWARE_ADF));
  std::string log = LogText();
  size_t first = log.find("(attempt 1 of 3)"), second = log.find("(attempt 2 of 3)"), third = log.find("(attempt 3 of 3)");
  // Checking the third attempt is enough: a missing first or second would be npos, the largest
  // value, and fail the comparisons that follow.
  ASSERT_NE(std::string::npos, third);
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_EQ(3u, CountOf(log, "Accept failed..."));
  EXPECT_TRUE(ChildrenRunning(lib + "/quorin").empty());
  // True is therefore no proof of a running helper; the list of children just above is empty.
  EXPECT_TRUE(link->CheckQuorin(DB_FIRMWARE_ADF)) << "a half that did not load counts as callable";
}

TEST_F(ZibroLink, AHelperKilledMidSessionIsGone) {
  Cfg(OS_CFGTAG_FORCE_GUISOCKETS, "1");
  std::string lib = Install(true);
  CDevZibro* link = Link();
  ASSERT_EQ(OS_STS_SUCCESS, link->Load(DB_FIRMWARE_ADF));
  ASSERT_EQ(OS_STS_SUCCESS, link->SessionBegin(DB_FIRMWARE_ADF));
  std::vector<unsigned long long> helpers = ChildrenRunning(lib + "/quorin");
  ASSERT_EQ(1u, helpers.size());
  ASSERT_EQ(0, kill((pid_t)helpers[0], SIGKILL));
  // Wait (without reaping) until it has ended.
  siginfo_t info = {};
  // Up to 3000 waits of 10 milliseconds, 30 seconds in all. WNOWAIT leaves the ended helper
  // unreaped, so the link can still collect it itself and its id cannot pass to another process
  // meanwhile. With WNOHANG, si_pid stays 0 until the helper has ended.
  for (int i = 0; i < 3000 && info.si_pid == 0; i++) {
    waitid(P_PID, (id_t)helpers[0], &info, WEXITED | WNOHANG | WNOWAIT);
    if (info.si_pid == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(0, info.si_pid) << "the helper did not end within 30 seconds";
  EXPECT_FALSE(link->CheckQuorin(DB_FIRMWARE_ADF));
  EXPECT_EQ(OS_STS_FAIL, link->ResourceBegin(DB_FIRMWARE_ADF));
  EXPECT_TRUE(Logged("quorin is gone..."));
  // Even with the helper gone the caller gets a reply text to parse, one that carries the fail
  // status.
  EXPECT_NE(nullptr, strstr(link->ZibPassThrough(DB_FIRMWARE_ADF, "<x/>"), "<status>fail</status>"));
}

TEST_F(ZibroLink, AHelperThatLeavesWithoutAnsweringFailsTheCommand) {
  Cfg(OS_CFGTAG_FORCE_GUISOCKETS, "1");
  std::string lib = Install(true);
  // Unlike the killed helper, this one is still there when the command goes out and leaves before
  // it replies, so the failure shows up while waiting for the answer.
  testsupport::SetZibroSwitches(lib, "exitafter=resourcebegin\n");
  CDevZibro* link = Link();
  ASSERT_EQ(OS_STS_SUCCESS, link->Load(DB_FIRMWARE_ADF));
  EXPECT_EQ(OS_STS_FAIL, link->ResourceBegin(DB_FIRMWARE_ADF));
  EXPECT_TRUE(Logged("ZIBRO problem...firmware=1"));
}

TEST_F(ZibroLink, AReplyPastTheBufferFailsTheCommandAndTheNextReplyIsClean) {
  Cfg(OS_CFGTAG_FORCE_GUISOCKETS, "1");
  std::string lib = Install(true);
  testsupport::SetZibroSwitches(lib, "bigreply=resourcebegin\n");
  CDevZibro* link = Link();
  ASSERT_EQ(OS_STS_SUCCESS, link->Load(DB_FIRMWARE_ADF));
  EXPECT_EQ(OS_STS_FAIL, link->ResourceBegin(DB_FIRMWARE_ADF));
  // The limit is one byte less than 1024 * 1024 = 1048576.
  EXPECT_TRUE(Logged("ZIBRO reply longer than 1048575 bytes..."));
  testsupport::SetZibroSwitches(lib, "");
  // The same helper is used without a new Load, so what was left of the long reply must not be
  // taken for the answer to this command.
  EXPECT_EQ(OS_STS_SUCCESS, link->ResourceBegin(DB_FIRMWARE_ADF));
  EXPECT_EQ(OS_STS_SUCCESS, link->ResourceEnd(DB_FIRMWARE_ADF));
}

// The accepted connection is traced to the process that holds its other
// end: this test process holds it, its parent does not.
TEST_F(ZibroLink, OnlyTheProcessHoldingTheConnectionCountsAsTheHelper) {
  COsSocket server, client;
  // Port 0 lets the system pick a free one, which GetAddress then reads back for the client.
  ASSERT_EQ(OS_STS_SUCCESS, server.Create(nullptr, "0", OS_SOCKETTYPE_TCP, "test"));
  ASSERT_EQ(OS_STS_SUCCESS, server.Listen(1));
  char address[64], port[32];
  ASSERT_EQ(OS_STS_SUCCESS, server.GetAddress(address, sizeof address, port, sizeof port));
  // The connection completes against the listening socket's queue before Accept is called, so one
  // thread can play both ends.
  ASSERT_EQ(OS_STS_SUCCESS, client.Connect(address, port, "test", 0, false, 0, true, false, OS_SOCKETTLS_NONE));
  ASSERT_EQ(OS_STS_SUCCESS, server.Accept(10000, nullptr, nullptr));
  unsigned int number = (unsigned int)std::stoul(port);
  EXPECT_TRUE(DevZibroHelperOwnsConnection((unsigned long long)getpid(), number));
  EXPECT_FALSE(DevZibroHelperOwnsConnection((unsigned long long)getppid(), number));
  // The right process with the wrong port is refused too, so the process id alone does not decide.
  // The neighbouring port is used, with 1 in place of 65536, which is not a port.
  EXPECT_FALSE(DevZibroHelperOwnsConnection((unsigned long long)getpid(), number + 1 == 65536 ? 1 : number + 1));
}

}  // namespace
