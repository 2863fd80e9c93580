// Start and stop of the platform services and the arguments they publish.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_services.h"
#include "os/os_servicesplatform.h"
#include "tests/support/support.h"

using testsupport::ReadFileText;
using testsupport::RunProgram;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::WriteFileText;

namespace {

// Points the services description at a text for the life of the object.
class ScopedOsXml {
 public:
  // The global is made to point into m_text's own buffer, so the text is readable through it only
  // while this object lives. A service call that reads the description must therefore happen
  // before the object leaves its scope.
  explicit ScopedOsXml(std::string a_text) : m_text(std::move(a_text)), m_old(g_szOsXml) { g_szOsXml = m_text.c_str(); }
  // Puts back the pointer found at construction, which lets objects nest as long as they end in
  // reverse order, as locals do.
  ~ScopedOsXml() { g_szOsXml = m_old; }

 private:
  std::string m_text;
  const char* m_old;
};

// Runs "env" as a child and returns what it prints, so a test sees the variables a child really
// inherits instead of asking getenv in its own process.
std::string ChildEnvironment() {
  std::string out;
  RunProgram({"env"}, &out);
  return out;
}

// The caller's folder that an interface open makes under a relocated root:
// the module (this test program) sits in .../<company>/<model>/, and the log
// root is the relocated writable root (<root>/var/velmora) with the company.
std::string CallerFolder(const TempDir& a_root, const std::string& a_caller) {
  // The address of OsServicesStart selects the module that holds that function. Each cut at the
  // last slash then drops one component: from "/b/c1/m1/t" the path becomes "/b/c1/m1", the model
  // "m1" and the company "c1", so caller "lvl" gives <root>/var/velmora/c1/m1/lvl. The module path
  // needs at least two folders above the file for this to work.
  char module[512];
  COsCfg::GetModuleName((const void*)&OsServicesStart, module, sizeof module);
  std::string path = module;
  path = path.substr(0, path.rfind('/'));
  std::string model = path.substr(path.rfind('/') + 1);
  path = path.substr(0, path.rfind('/'));
  std::string company = path.substr(path.rfind('/') + 1);
  return a_root.path() + "/var/velmora/" + company + "/" + model + "/" + a_caller;
}

// The folder of this test program: the model of a driver started from it.
std::string ModuleModel() {
  char module[512];
  COsCfg::GetModuleName((const void*)&OsServicesStart, module, sizeof module);
  std::string path = module;
  path = path.substr(0, path.rfind('/'));
  return path.substr(path.rfind('/') + 1);
}

// The body goes in unescaped, so a caller passes whole elements and wraps text that holds markup
// characters in CDATA.
std::string InterfaceOpenTask(const std::string& a_body) {
  return "<task bytes='00000000000000000000' id='00000000000000000001' reply='00000000000000000000'>"
         "<interfaceopen>" + a_body + "</interfaceopen></task>";
}

}  // namespace

// The expected names show the rule: the folder is dropped, everything from the first dot goes
// (".so.1" as a whole), letters become lower case, and a trailing "wia" is cut. "drvwia" gives
// "drv", but plain "wia" stays, since cutting it would leave an empty name.
TEST(ServicesStart, UniqueNameFromModuleFileName) {
  char name[64];
  OsServicesUniqueNameFromModule("/opt/velmora/m1/libAbc.so.1", name, sizeof name);
  EXPECT_STREQ("libabc", name);
  OsServicesUniqueNameFromModule("/x/drvwia.dll", name, sizeof name);
  EXPECT_STREQ("drv", name);
  OsServicesUniqueNameFromModule("/x/wia.dll", name, sizeof name);
  EXPECT_STREQ("wia", name);
}

// The second round proves that a stop leaves nothing behind that hinders a new start: each global
// object must exist after the start and be null after the stop, twice over.
TEST(ServicesStart, StartAndStopTwiceCreatesAndDeletesTheObjects) {
  TempDir root;
  ScopedEnv relocate("VSQ_SHGETFOLDERPATH", root.path().c_str());
  ScopedOsXml xml("<arguments><uniquename>drv</uniquename><entity>driver</entity><loglevel>1</loglevel>"
                  "<logfile>" + root / "drv.log" + "</logfile></arguments>");
  // Declared outside the loop because the file is read after the last stop, when the log object
  // that knew its name is gone.
  std::string logFile;
  for (int round = 0; round < 2; ++round) {
    OsServicesStart(nullptr);
    ASSERT_NE(nullptr, g_posstring);
    ASSERT_NE(nullptr, g_poslog);
    ASSERT_NE(nullptr, g_posmem);
    ASSERT_NE(nullptr, g_poscfg);
    ASSERT_NE(nullptr, g_poslocale);
    EXPECT_STREQ("1", g_poscfg->Get(1, 41)) << "a level given makes Debug read 1";
    // The load points the log at its file in the run's log folder.
    char file[512];
    g_poslog->GetFilename(file, sizeof file);
    logFile = file;
    // The description names a file directly under the root, yet only its last component survives:
    // the log is drv.log inside the run's log folder.
    EXPECT_EQ(std::string(g_poscfg->Get(1, OS_CFGTAG_LOGDIRECTORY)) + "/drv.log", logFile);
    EXPECT_EQ(0u, logFile.find(root.path() + "/var/velmora/")) << logFile;
    OsServicesStop();
    EXPECT_EQ(nullptr, g_posstring);
    EXPECT_EQ(nullptr, g_poslog);
    EXPECT_EQ(nullptr, g_posmem);
    EXPECT_EQ(nullptr, g_poscfg);
    EXPECT_EQ(nullptr, g_poslocale);
  }
  EXPECT_NE(std::string::npos, ReadFileText(logFile).find("OsServicesStop"));
}

// A whole start and stop of a driver in a private tree: the layout is made,
// the log goes into the run's log folder, the manager removes an old run's
// folder while it holds this run's, and the debug level writes the dump.
TEST(ServicesStart, FullStartLaysOutLogsManagesAndDumps) {
  TempDir root;
  ScopedEnv relocate("VSQ_SHGETFOLDERPATH", root.path().c_str());
  ScopedEnv overrideIni("VSQ_OVERRIDEINI", nullptr);
  ScopedEnv secret("VSQ_TEST_PASSWORD", "hunter2-value");
  ScopedOsXml xml("<arguments><uniquename>drv</uniquename><entity>driver</entity><loglevel>1</loglevel></arguments>");
  const std::string user = root.path() + "/var/velmora/" + ModuleModel() + "/drv";
  const std::string oldRun = user + "/log.20000101000000000000";
  // The old run's folder and const.ini must both be in place before the start, which reads
  // LogBackup=1 from the file and finds the folder to remove.
  RunProgram({"mkdir", "-p", oldRun}, nullptr);
  WriteFileText(user + "/const.ini", "[dsIdentity]\nLogBackup=1\n");

  OsServicesStart(nullptr);
  ASSERT_NE(nullptr, g_poscfg);
  ASSERT_NE(nullptr, g_poslog);
  const std::string logDirectory = g_poscfg->Get(1, OS_CFGTAG_LOGDIRECTORY);
  // Comparing find with 0 is a prefix check; the rest of the folder's name is chosen by the run
  // and cannot be known here.
  EXPECT_EQ(0u, logDirectory.find(user + "/log.")) << logDirectory;
  EXPECT_STREQ("1", g_poscfg->Get(1, OS_CFGTAG_LOGBACKUP));
  for (unsigned int tag : {OS_CFGTAG_ROOTPATH, OS_CFGTAG_ROOTCOMMONDIRECTORY, OS_CFGTAG_COMMONDIRECTORY,
                           OS_CFGTAG_USERDIRECTORY, OS_CFGTAG_LOGDIRECTORY})
    EXPECT_TRUE(testsupport::FileExists(g_poscfg->Get(1, tag))) << tag;
  char logFile[512];
  g_poslog->GetFilename(logFile, sizeof logFile);
  EXPECT_EQ(logDirectory + "/drv.log", logFile);
  EXPECT_NE(std::string::npos, ReadFileText(logFile).find("VSQ_OSSERVICESARGUMENTS before"));

  // The removal may still be going on when OsServicesStart returns, so this polls: at most 1000
  // waits of 10000 microseconds, about 10 seconds, ending as soon as the folder is gone.
  for (int i = 0; i < 1000 && testsupport::FileExists(oldRun); ++i) usleep(10000);
  EXPECT_FALSE(testsupport::FileExists(oldRun)) << "the manager removed the old run";
  EXPECT_TRUE(testsupport::FileExists(logDirectory + "/log.lock")) << "and holds this run's folder";

  const std::string dump = ReadFileText(logDirectory + "/vsqoscfg.txt");
  // The line ends on both sides make this match a whole line, so nothing follows the placeholder.
  // The next check makes sure that the value does not turn up elsewhere in the dump either.
  EXPECT_NE(std::string::npos, dump.find("\r\nVSQ_TEST_PASSWORD=<set>\r\n"));
  EXPECT_EQ(std::string::npos, dump.find("hunter2"));
  EXPECT_NE(std::string::npos, dump.find("m_szLogDirectory                    = <" + logDirectory + ">"));

  OsServicesStop();
  // The lock file exists from start to stop only; the same path was required to exist while the
  // services ran.
  EXPECT_FALSE(testsupport::FileExists(logDirectory + "/log.lock"));
  EXPECT_NE(std::string::npos, ReadFileText(logDirectory + "/drv.log").find("OsServicesStop"));
}

TEST(ServicesStart, ChildSeesPublishedArgumentsOnlyWhileStarted) {
  TempDir root;
  ScopedEnv relocate("VSQ_SHGETFOLDERPATH", root.path().c_str());
  ScopedOsXml xml("<arguments><uniquename>drv</uniquename><entity>driver</entity></arguments>");
  for (int round = 0; round < 2; ++round) {
    // The interface open comes before the start because it supplies the caller's name that the
    // started services publish. It is repeated in each round, as the stop takes the published
    // arguments away.
    OsServicesProcessInterfaceOpen(InterfaceOpenTask("<callername>scanapp</callername>").c_str(), false);
    OsServicesStart(nullptr);
    std::string during = ChildEnvironment();
    EXPECT_NE(std::string::npos, during.find("VSQ_OSSERVICESARGUMENTS=<arguments>")) << during;
    EXPECT_NE(std::string::npos, during.find("VSQ_OSSERVICESARGUMENTSUNICODE=<arguments>"));
    EXPECT_NE(std::string::npos, during.find("<callersuniquename>scanapp</callersuniquename>"));
    OsServicesStop();
    std::string after = ChildEnvironment();
    // This name is also the beginning of the UNICODE variable's name, so one search proves that
    // both are gone.
    EXPECT_EQ(std::string::npos, after.find("VSQ_OSSERVICESARGUMENTS")) << after;
  }
}

// The variable here was set by the test and not by a start, so a stop with no start before it must
// leave it alone.
TEST(ServicesStart, StopWithoutStartKeepsSharedVariables) {
  ScopedEnv shared("VSQ_OSSERVICESARGUMENTS", "<arguments></arguments>");
  OsServicesStop();
  ASSERT_NE(nullptr, getenv("VSQ_OSSERVICESARGUMENTS"));
}

// One interface open: the elements added after the caller's name, the const.ini found in the
// caller's folder, and the log level that must be published.
struct LevelCase {
  const char* body;
  const char* constIni;  // null: no const.ini in the caller's folder
  const char* level;
};

// GoogleTest finds this overload by the argument's type and uses it to describe a case. Line ends
// in the ini text become blanks, so that the description stays on one line.
void PrintTo(const LevelCase& a_c, std::ostream* a_os) {
  std::string ini = a_c.constIni ? a_c.constIni : "none";
  for (char& c : ini)
    if (c == '\r' || c == '\n') c = ' ';
  *a_os << a_c.body << " const.ini=" << ini;
}

class InterfaceOpenLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(InterfaceOpenLevel, PublishesTheLevel) {
  const LevelCase& c = GetParam();
  TempDir root;
  ScopedEnv relocate("VSQ_SHGETFOLDERPATH", root.path().c_str());
  // Arguments already in the environment would stand in place of the ones composed here, and the
  // level checked would be theirs.
  ScopedEnv inherited("VSQ_OSSERVICESARGUMENTS", nullptr);
  if (c.constIni) {
    // The folder and its const.ini must exist before the interface open, which looks there for the
    // level. CallerFolder has to arrive at the same path as the services do, or the file goes
    // unnoticed.
    OsServicesCreateFolder(CallerFolder(root, "lvl").c_str());
    WriteFileText(CallerFolder(root, "lvl") + "/const.ini", c.constIni);
  }
  OsServicesProcessInterfaceOpen(InterfaceOpenTask(std::string("<callername>lvl</callername>") + c.body).c_str(),
                                 false);
  const char* args = getenv("VSQ_OSSERVICESARGUMENTS");
  ASSERT_NE(nullptr, args);
  EXPECT_NE(std::string::npos, std::string(args).find(std::string("<loglevel>") + c.level + "</loglevel>")) << args;
  // The flag must be true exactly in the cases that wrote no const.ini.
  EXPECT_EQ(!c.constIni, s_blNonOsWithoutConstIni);
  OsServicesStop();
}

// Logging "on" alone means level 1. A Debug of 5 in const.ini raises it to 5, while a 0 there does
// not switch logging off again and 1 remains. Logging "off" beats an explicit level of 7, and an
// explicit level counts when no logging element is given.
INSTANTIATE_TEST_SUITE_P(
    Cases, InterfaceOpenLevel,
    ::testing::Values(LevelCase{"<logging>on</logging>", nullptr, "1"},
                      LevelCase{"<logging>on</logging>", "[dsIdentity]\r\nDebug=5\r\n", "5"},
                      LevelCase{"<logging>on</logging>", "[dsIdentity]\r\nDEBUG=0\r\n", "1"},
                      LevelCase{"<logging>off</logging><logginglevel>7</logginglevel>", nullptr, "0"},
                      LevelCase{"<logginglevel>3</logginglevel>", nullptr, "3"}));

TEST(ServicesInterfaceOpen, CallerNameMustBeOneSafeComponent) {
  TempDir root;
  ScopedEnv relocate("VSQ_SHGETFOLDERPATH", root.path().c_str());
  ScopedEnv inherited("VSQ_OSSERVICESARGUMENTS", nullptr);
  for (const char* bad : {"../../etc", "a/b", "..", "x<y"}) {
    // CDATA carries a name such as "x<y" through the XML intact, so it is the name that is refused
    // and not the task. A refused name is replaced by "rozu"; the open itself still publishes
    // arguments.
    OsServicesProcessInterfaceOpen(
        InterfaceOpenTask(std::string("<callername><![CDATA[") + bad + "]]></callername>").c_str(), false);
    const char* args = getenv("VSQ_OSSERVICESARGUMENTS");
    ASSERT_NE(nullptr, args);
    EXPECT_NE(std::string::npos, std::string(args).find("<callersuniquename>rozu</callersuniquename>")) << bad;
    EXPECT_FALSE(testsupport::FileExists(root.path() + "/etc"));
    OsServicesStop();
  }
}

// A log path that does not fit is refused: nothing is published, rather
// than a cut path that children would take for whole.
TEST(ServicesInterfaceOpen, ALogPathThatDoesNotFitIsNotPublished) {
  TempDir base;
  const std::string caller(40, 'c');
  // The caller's folder itself fits (500 characters); its log path does not.
  size_t below = CallerFolder(base, caller).size() - base.path().size();
  std::string root = testsupport::MakeFolderOfLength(base / "r", 500 - below);
  ScopedEnv relocate("VSQ_SHGETFOLDERPATH", root.c_str());
  ScopedEnv inherited("VSQ_OSSERVICESARGUMENTS", nullptr);
  OsServicesProcessInterfaceOpen(InterfaceOpenTask("<callername>" + caller + "</callername>").c_str(), false);
  const char* args = getenv("VSQ_OSSERVICESARGUMENTS");
  EXPECT_EQ(nullptr, args) << args;
  OsServicesStop();
}

TEST(ServicesInterfaceOpen, InheritedArgumentsStandUnlessInheritIsFalse) {
  TempDir root;
  ScopedEnv relocate("VSQ_SHGETFOLDERPATH", root.path().c_str());
  const char* parent = "<arguments>\n\t<loglevel>9</loglevel>\n</arguments>";
  ScopedEnv inherited("VSQ_OSSERVICESARGUMENTS", parent);
  OsServicesProcessInterfaceOpen(InterfaceOpenTask("<callername>kid</callername>").c_str(), false);
  // The whole text is compared, line breaks and tabs included: without an inherit element the
  // parent's arguments must stay untouched, and the caller "kid" must not be worked into them.
  EXPECT_STREQ(parent, getenv("VSQ_OSSERVICESARGUMENTS"));
  OsServicesProcessInterfaceOpen(InterfaceOpenTask("<callername>kid</callername><inherit>false</inherit>").c_str(),
                                 false);
  EXPECT_NE(std::string::npos, std::string(getenv("VSQ_OSSERVICESARGUMENTS")).find("<callersuniquename>kid<"));
  OsServicesStop();
}

TEST(ServicesSetArguments, LayoutsWithoutConfiguration) {
  // No services are started here, so the texts are composed without a configuration object. The
  // full comparison below pins the order of the elements and their white space.
  OsServicesSetArguments("/l", "m1", "3", nullptr, "/r", true, false);
  const std::string layoutA = "<arguments>\n\t<rootpath>/r</rootpath>\n\t<legacyrootpath>/r</legacyrootpath>\n"
                              "\t<logpath>/l</logpath>\n\t<logmodel>m1</logmodel>\n\t<loglevel>3</loglevel>\n"
                              "\t<callersuniquename></callersuniquename>\n\t<frominterfaceopen>true</frominterfaceopen>\n"
                              "\t<forcesetaccess>false</forcesetaccess>\n\t<app><![CDATA[]]></app>\n</arguments>";
  EXPECT_EQ(layoutA, s_szOsServicesArguments);
  OsServicesSetArguments("/l", "", "0", nullptr, nullptr, false, true);
  // Kept as a copy, because the last call of this test is checked against it.
  std::string layoutB = s_szOsServicesArguments;
  // A null root is written out as "(null)", and an empty model leaves out the logmodel element
  // altogether.
  EXPECT_NE(std::string::npos, layoutB.find("\t<rootpath>(null)</rootpath>\n"));
  EXPECT_EQ(std::string::npos, layoutB.find("logmodel"));
  EXPECT_NE(std::string::npos, layoutB.find("<app><![CDATA[(null oscfg)]]></app>\n</arguments>"));
  // Made only now, since it would have stopped the two calls above as well. In the services
  // description, inherit=false makes the call leave the arguments as they are; in an interface
  // open task the same element lets new arguments replace the inherited ones.
  ScopedOsXml noInherit("<arguments><inherit>false</inherit></arguments>");
  OsServicesSetArguments("/other", "m2", "1", nullptr, "/r", false, false);
  EXPECT_EQ(layoutB, s_szOsServicesArguments);
}

TEST(ServicesStart, UtilityComposesItsOwnLogUnderTheLogRoot) {
  TempDir root;
  ScopedEnv relocate("VSQ_SHGETFOLDERPATH", root.path().c_str());
  ScopedEnv inherited("VSQ_OSSERVICESARGUMENTS", nullptr);
  ScopedOsXml xml("<arguments><uniquename>tool</uniquename><entity>utility</entity><loglevel>1</loglevel></arguments>");
  OsServicesStart(nullptr);
  char logFile[512] = "";
  ASSERT_NE(nullptr, g_poslog);
  g_poslog->GetFilename(logFile, sizeof logFile);
  EXPECT_EQ(0u, std::string(logFile).find(root.path() + "/var/")) << logFile;
  // Only the beginning of the file's name is checked, as the utility adds a part of its own after
  // "tool_".
  EXPECT_NE(std::string::npos, std::string(logFile).find("/rozu/log/tool/tool_")) << logFile;
  // With no arguments inherited from a parent, this start counts as the topmost one.
  EXPECT_TRUE(s_blTopMostInvocation);
  OsServicesStop();
}
