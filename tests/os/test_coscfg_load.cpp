// Configuration loading and the directory layout: the worked layouts, the
// query form, override roots and relocated trees, const.ini, and the values
// the load sets at run time.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "os/os_coscfg.h"
#include "os/os_coscfgimpl.h"
#include "os/os_coslog.h"
#include "tests/support/support.h"

using testsupport::FileExists;
using testsupport::ReadFileText;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::WriteFileText;

namespace {

// Each case starts without any variable that moves the layout, with an
// empty INI cache and as a process that inherited nothing.
class CosCfgLayout : public ::testing::Test {
 protected:
  // Declared first, so it is destroyed last, after the guards below have put the environment back.
  TempDir m_dir;
  ScopedEnv m_relocate{"VSQ_SHGETFOLDERPATH", nullptr};
  ScopedEnv m_override{"VSQ_OVERRIDEINI", nullptr};
  ScopedEnv m_company{"VSQ_COMPANYNAMESHORT", nullptr};
  ScopedEnv m_debug{"VSQ_DEBUG", nullptr};
  ScopedEnv m_nologging{"VSQ_NOLOGGING", nullptr};
  // The initialisers save the globals while the fixture is constructed, before SetUp clears them;
  // TearDown writes the saved values back.
  std::string m_savedRoot = s_szWriteableRootPath;
  bool m_savedTopMost = s_blTopMostInvocation;
  // One call sets a known mask and returns the old one to save. The folder modes checked below
  // depend on it: 0777 without 022 is 0755.
  mode_t m_savedUmask = umask(022);

  void SetUp() override {
    // Cached INI text would otherwise carry over from one test to the next. It is cleared again in
    // TearDown for the tests that follow.
    COsCfgProfileCache::Clear();
    s_szWriteableRootPath[0] = 0;
    s_blTopMostInvocation = false;
  }
  void TearDown() override {
    COsCfgProfileCache::Clear();
    snprintf(s_szWriteableRootPath, sizeof s_szWriteableRootPath, "%s", m_savedRoot.c_str());
    s_blTopMostInvocation = m_savedTopMost;
    umask(m_savedUmask);
  }

  // Builds a body ready for the directory calls. The module path is only text, so the file need
  // not exist. Without the brand step the company fields stay unfilled, which changes some
  // results, as the query cases show; tests that call Load skip it too.
  static std::unique_ptr<COsCfgImpl> Body(const char* a_szUnique, EOSCFGENTITY a_eEntity, const std::string& a_module,
                                          bool a_blBrand = true) {
    auto body = std::make_unique<COsCfgImpl>(a_szUnique, a_eEntity);
    if (a_blBrand) body->GetBrand();
    body->SetModulePath(a_module.c_str());
    return body;
  }

  static void MakeFolder(const std::string& a_path) { testsupport::RunProgram({"mkdir", "-p", a_path}, nullptr); }

  static mode_t Mode(const std::string& a_path) { return testsupport::ModeOf(a_path); }
};

// Returns a std::string, so that EXPECT_EQ compares the text; on the bare pointers from Get it
// would compare addresses.
std::string Tag(COsCfgImpl* a_pbody, unsigned int a_u32Tag) { return a_pbody->Get(OS_CFGSECTION_MAIN, a_u32Tag); }

}  // namespace

// Worked out only, nothing created: the driver's layout under the system's roots.
TEST_F(CosCfgLayout, DriverModuleUnderOptGivesTheSystemLayout) {
  // The path is taken apart from its end: libdrv.so is the library, m1 the model and velmora the
  // company folder. The writable side repeats company and model under /var and adds the body's own
  // name, drv.
  auto body = Body("drv", OS_CFG_ENTITY_DRIVER, "/opt/velmora/m1/libdrv.so");
  ASSERT_EQ(OS_STS_SUCCESS, body->ComputeDirectories());
  EXPECT_EQ("/var/velmora", Tag(body.get(), OS_CFGTAG_ROOTPATH));
  EXPECT_STREQ("/var/velmora/m1/common", body->m_szCommonDirectory);
  EXPECT_EQ("/var/velmora/m1/drv", Tag(body.get(), OS_CFGTAG_USERDIRECTORY));
  // The stamp is part of the log folder's name and differs from run to run, so the test checks its
  // length and builds the expected path from the field itself.
  EXPECT_EQ(20u, strlen(body->m_szLogTimeStamp));
  EXPECT_EQ(std::string("/var/velmora/m1/drv/log.") + body->m_szLogTimeStamp, Tag(body.get(), OS_CFGTAG_LOGDIRECTORY));
  EXPECT_STREQ("/opt/velmora", body->m_szSystemDirectory);
  EXPECT_STREQ("/opt/velmora/m1/sounds", body->m_szMultimediaDirectory);
  EXPECT_STREQ("m1", body->m_szModelDirectoryReal);
  EXPECT_STREQ("libdrv.so", body->m_szLibraryName);
  EXPECT_EQ("/opt/velmora/m1", Tag(body.get(), OS_CFGTAG_HOMEDIRECTORY));
  EXPECT_STREQ((Tag(body.get(), OS_CFGTAG_LOGDIRECTORY) + "/drv.log").c_str(), body->m_szLogFilename);
  EXPECT_STREQ("/var/velmora/m1/drv/drv.ini", body->m_szConfigFilename);
  EXPECT_STREQ("/var/velmora/m1/drv/const.ini", body->m_szConfigFilenameConstIni);
  EXPECT_STREQ("/var/velmora/m1/device", body->m_szSharedDeviceDirectory);
  // This folder hangs under the company's common folder and has no model in its path, unlike the
  // device folder above.
  EXPECT_STREQ("/var/velmora/common/vsscannerservice/users", body->m_szUsersDirectory);
  EXPECT_FALSE(FileExists("/var/velmora/m1/drv")) << "working the layout out creates nothing";
}

TEST_F(CosCfgLayout, QueryFormGivesLogRootModelAndCompany) {
  // A lib folder above the module is skipped when the model is looked for, and the log root gains
  // a vsq_velmora level. Without the brand the company level before it is missing:
  // /var/vsq_velmora. In the last case LIB is skipped for the model as well, yet the log root is
  // plain /var/Acme.
  struct Case {
    const char* module;
    bool brand;
    const char *logRoot, *model, *company;
  } cases[] = {
      {"/opt/velmora/m1/lib/libdrv.so", true, "/var/velmora/vsq_velmora", "m1", "velmora"},
      {"/opt/velmora/m1/lib/libdrv.so", false, "/var/vsq_velmora", "m1", "velmora"},
      {"/opt/velmora/m1/libdrv.so", true, "/var/velmora", "m1", "velmora"},
      {"/opt/Acme/m2/LIB/libdrv.so", false, "/var/Acme", "m2", "Acme"},
  };
  for (const Case& c : cases) {
    auto body = Body("rozu", OS_CFG_ENTITY_UTILITY, c.module, c.brand);
    char logRoot[512], model[64], company[64], rootPath[512];
    // With result buffers this is the query form: it fills in the log root, the model, the company
    // and the root path. With null for all of them, as in later tests, the same call makes the
    // layout's folders.
    ASSERT_EQ(OS_STS_SUCCESS, body->SetDirectories(logRoot, sizeof logRoot, model, sizeof model, company,
                                                   sizeof company, rootPath, sizeof rootPath))
        << c.module;
    EXPECT_STREQ(c.logRoot, logRoot) << c.module << " brand " << c.brand;
    EXPECT_STREQ(c.model, model);
    EXPECT_STREQ(c.company, company);
  }
  // Only one folder stands above this module, so model and company cannot both be found and the
  // call fails. Null with size 0 skips a result that is not wanted.
  auto body = Body("rozu", OS_CFG_ENTITY_UTILITY, "/m1/libdrv.so");
  char logRoot[512], model[64];
  EXPECT_EQ(OS_STS_FAIL, body->SetDirectories(logRoot, sizeof logRoot, model, sizeof model, nullptr, 0, nullptr, 0));
}

// A relocated tree or an override root moves the query's log root too.
TEST_F(CosCfgLayout, QueryFormHonoursARelocatedTreeAndAnOverrideRoot) {
  char logRoot[512], model[64], rootPath[512];
  {
    // The inner block ends the relocation before the override root is tried, so each one is seen
    // working alone.
    ScopedEnv relocate("VSQ_SHGETFOLDERPATH", m_dir.path().c_str());
    auto body = Body("scan", OS_CFG_ENTITY_UTILITY, "/opt/velmora/m1/lib/libdrv.so");
    ASSERT_EQ(OS_STS_SUCCESS, body->SetDirectories(logRoot, sizeof logRoot, model, sizeof model, nullptr, 0, rootPath,
                                                   sizeof rootPath));
    EXPECT_EQ(m_dir / "var/velmora/vsq_velmora", logRoot);
  }
  std::string r = m_dir / "r";
  MakeFolder(r);
  WriteFileText(m_dir / "o.ini", "[main]\nroot=" + r + "\n");
  // The variable names the INI file, not the root; the root is the value of the root key in its
  // [main] section.
  ScopedEnv overrideIni("VSQ_OVERRIDEINI", (m_dir / "o.ini").c_str());
  auto body = Body("scan", OS_CFG_ENTITY_UTILITY, "/opt/velmora/m1/libdrv.so");
  ASSERT_EQ(OS_STS_SUCCESS, body->SetDirectories(logRoot, sizeof logRoot, model, sizeof model, nullptr, 0, rootPath,
                                                 sizeof rootPath));
  EXPECT_EQ(r + "/var/velmora", logRoot);
  // The company appears twice in the root path here, once more than in the log root.
  EXPECT_EQ(r + "/var/velmora/velmora", rootPath);
}

// The override file beside the module re-roots the whole layout, and the
// root is handed on so that another module (a child process) keeps it.
TEST_F(CosCfgLayout, AnOverrideRootMovesTheWholeLayoutAndIsHandedOn) {
  std::string r = m_dir / "r", installed = m_dir / "opt/velmora/m1";
  MakeFolder(r);
  MakeFolder(installed);
  // The file is looked for beside the module, under the library's name with .so replaced by
  // _override.ini.
  std::string overrideFile = installed + "/libdrv_override.ini";
  WriteFileText(overrideFile, "[main]\r\nroot=" + r + "\r\n");
  auto body = Body("drv", OS_CFG_ENTITY_DRIVER, installed + "/libdrv.so");
  ASSERT_EQ(OS_STS_SUCCESS, body->SetDirectories(nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0));
  EXPECT_EQ(r + "/opt/velmora", body->m_szSystemDirectory);
  EXPECT_EQ(r + "/var/velmora", Tag(body.get(), OS_CFGTAG_ROOTPATH));
  EXPECT_EQ(r + "/var/velmora/m1/userfiles", body->m_szDesktopDirectory);
  // Checked fatally, because the next line would otherwise compare a std::string with a null
  // pointer. The fixture's guard for this variable removes it again after the test.
  ASSERT_NE(nullptr, getenv("VSQ_OVERRIDEINI"));
  EXPECT_EQ(overrideFile, getenv("VSQ_OVERRIDEINI")) << "the name of the file that holds the root";

  // The layout's folders: the shared log root keeps others' write with the
  // sticky bit; this run's own folders follow the umask.
  EXPECT_EQ(01777u, Mode(r + "/var/velmora"));
  EXPECT_EQ(01777u, Mode(body->m_szRootCommonDirectory)) << "named events and mutexes of every user live here";
  EXPECT_EQ(0755u, Mode(body->m_szLogDirectory));
  EXPECT_EQ(0755u, Mode(body->m_szCommonDirectory));
  EXPECT_EQ(0755u, Mode(body->m_szUserDirectory));
  EXPECT_EQ(0755u, Mode(body->m_szDesktopDirectory));

  // Another module in another tree with no override file beside it, so the root can reach it only
  // through the environment. Its company level is velmora and not the folder name "elsewhere".
  auto child = Body("tool", OS_CFG_ENTITY_APPLICATION, m_dir / "elsewhere/m2/libtool.so");
  ASSERT_EQ(OS_STS_SUCCESS, child->ComputeDirectories());
  EXPECT_EQ(r + "/var/velmora", Tag(child.get(), OS_CFGTAG_ROOTPATH));
  EXPECT_EQ(r + "/opt/velmora", child->m_szSystemDirectory);
}

// A relocation that cannot be used is an error with a log line, never a
// quiet fall-back to the system's layout under /var.
TEST_F(CosCfgLayout, RelocationRootsThatCannotBeUsedFailWithALoggedError) {
  // This folder does exist, so its case fails because of its length of 505 characters and not
  // because it is missing.
  std::string longRoot = testsupport::MakeFolderOfLength(m_dir / "long", 505);
  WriteFileText(m_dir / "o.ini", "[main]\nroot=" + (m_dir / "not-there") + "\n");
  struct Case {
    const char* variable;
    std::string value;
  } cases[] = {
      {"VSQ_SHGETFOLDERPATH", m_dir / "not-there"},
      {"VSQ_SHGETFOLDERPATH", "/" + std::string(600, 'x')},
      {"VSQ_SHGETFOLDERPATH", longRoot},
      {"VSQ_OVERRIDEINI", m_dir / "o.ini"},
  };
  std::string logFile = m_dir / "layout.log";
  for (const Case& c : cases) {
    ScopedEnv relocate(c.variable, c.value.c_str());
    // The layout code reports through the global log, which this test creates and owns. The checks
    // in the loop are non-fatal so that the delete below always runs and the global never points
    // to a destroyed log.
    g_poslog = new COsLog("layout", logFile.c_str(), 0, nullptr);
    auto body = Body("drv", OS_CFG_ENTITY_DRIVER, "/opt/velmora/m1/libdrv.so");
    char logRoot[512], model[64];
    // Both the query form and the plain computation are tried, since either could fall back to
    // /var on its own.
    EXPECT_EQ(OS_STS_FAIL, body->SetDirectories(logRoot, sizeof logRoot, model, sizeof model, nullptr, 0, nullptr, 0))
        << c.value;
    EXPECT_EQ(OS_STS_FAIL, body->ComputeDirectories()) << c.value;
    EXPECT_EQ("", Tag(body.get(), OS_CFGTAG_ROOTPATH)) << "no fall-back to the system's layout";
    // The log is closed before its file is read. The file is then removed, so that the message
    // found in the next case cannot come from this one.
    delete g_poslog;
    g_poslog = nullptr;
    EXPECT_NE(std::string::npos, ReadFileText(logFile).find("relocation root does not")) << c.value;
    unlink(logFile.c_str());
  }
}

TEST_F(CosCfgLayout, ARelocatedTreeHasNoSharedOrSecondRoot) {
  ScopedEnv relocate("VSQ_SHGETFOLDERPATH", m_dir.path().c_str());
  ScopedEnv nologging("VSQ_NOLOGGING", "1");
  auto body = Body("scan", OS_CFG_ENTITY_APPLICATION, "/opt/velmora/m1/libscan.so");
  ASSERT_EQ(OS_STS_SUCCESS, body->SetDirectories(nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0));
  EXPECT_EQ(m_dir / "var/velmora", Tag(body.get(), OS_CFGTAG_ROOTPATH));
  // The body's name "scan" serves twice: once in place of the model folder m1 and once as the
  // application's own folder below it.
  EXPECT_EQ(m_dir / "var/velmora/scan/scan", body->m_szUserDirectory) << "an application's model is its name";
  // In a relocated tree the shared and legacy names must repeat the body's own paths, so that
  // nothing leads outside the temporary folder.
  EXPECT_STREQ(body->m_szRootWriteableDirectory, body->m_szSharedRootWriteableDirectory);
  EXPECT_STREQ(body->m_szRootWriteableDirectory, body->m_szLegacyRootWriteableDirectory);
  EXPECT_STREQ(body->m_szCommonDirectory, body->m_szSharedCommonDirectory);
  EXPECT_STREQ(body->m_szUserDirectory, body->m_szSharedUserDirectory);
  EXPECT_STREQ(body->m_szConfigFilename, body->m_szSharedConfigFilename);
  EXPECT_FALSE(FileExists(body->m_szCommonDirectory)) << "VSQ_NOLOGGING: no layout folders";
  EXPECT_TRUE(FileExists(body->m_szLogDirectory)) << "the run's log folder is made all the same";
}

TEST_F(CosCfgLayout, AUtilityTakesItsModelAndFoldersFromItsLogFile) {
  ScopedEnv relocate("VSQ_SHGETFOLDERPATH", m_dir.path().c_str());
  std::string logFile = m_dir / "var/build/m1/rozu/log/tool_x/tool_x_m1.log";
  // A utility reads its place from the path of the global log, so the log must exist before
  // ComputeDirectories runs.
  g_poslog = new COsLog("tool_x", logFile.c_str(), 0, nullptr);
  auto body = Body("tool_x", OS_CFG_ENTITY_UTILITY, "/opt/velmora/m1/lib/libdrv.so");
  // The status is kept and checked only after the log is deleted; a fatal check here would leave
  // the global log behind for the next test.
  EOSSTS sts = body->ComputeDirectories();
  delete g_poslog;
  g_poslog = nullptr;
  ASSERT_EQ(OS_STS_SUCCESS, sts);
  EXPECT_EQ("m1", Tag(body.get(), OS_CFGTAG_MODELDIRECTORY));
  EXPECT_STREQ("m1", body->m_szModelDirectoryReal);
  EXPECT_EQ(m_dir / "var/velmora/m1/tool", body->m_szCommonDirectory) << "the name is cut at its first _";
  // The user folder is simply the folder of the log file, and the log folder is the same one. The
  // common folder still follows the relocated layout.
  EXPECT_EQ(m_dir / "var/build/m1/rozu/log/tool_x", Tag(body.get(), OS_CFGTAG_USERDIRECTORY));
  EXPECT_EQ(Tag(body.get(), OS_CFGTAG_USERDIRECTORY), Tag(body.get(), OS_CFGTAG_LOGDIRECTORY));
  EXPECT_STREQ(logFile.c_str(), body->m_szLogFilename);
  // The firmware folder stands beside the tool's log folder, not inside it.
  EXPECT_EQ(m_dir / "var/build/m1/rozu/log/firmware", body->m_szFwDirectory);
  // Only the folder name is cut to "tool"; the INI file keeps the full name tool_x.
  EXPECT_EQ(m_dir / "var/velmora/m1/tool/tool_x.ini", body->m_szConfigFilename);
}

TEST_F(CosCfgLayout, ConstIniKeysBySectionWithTheCallersOwnSections) {
  // The caller's tables count from 1001 and end with a null name. Two named entries and the unused
  // offset 0 make the 3 by 3 data table.
  std::vector<OsCfgLookup> sections = {{"dsIdentity", 1001}, {"Scanner", 1002}, {nullptr, 1000}};
  std::vector<OsCfgLookup> tags = {{"Debug", 1001}, {"Mode", 1002}, {nullptr, 1000}};
  std::vector<const char*> data(3 * 3, nullptr);
  char arguments[256];
  snprintf(arguments, sizeof arguments, "<cfgsectionptr>%p</cfgsectionptr><cfgtagptr>%p</cfgtagptr><cfgdataptr>%p</cfgdataptr>",
           (void*)sections.data(), (void*)tags.data(), (void*)data.data());
  auto body = Body("drv", OS_CFG_ENTITY_DRIVER, "/opt/velmora/m1/libdrv.so", false);
  body->ReadCallerTables(arguments);
  std::string file = m_dir / "const.ini";
  // LoadFile reads the file named in this field, so setting it directly spares the test the whole
  // directory computation.
  snprintf(body->m_szSharedConfigFilename, sizeof body->m_szSharedConfigFilename, "%s", file.c_str());
  // A missing file and an empty one are told apart: the first gives OS_STS_FILE_NOT_FOUND, the
  // second OS_STS_FAIL.
  EXPECT_EQ(OS_STS_FILE_NOT_FOUND, body->LoadFile(body->m_szFileData));
  WriteFileText(file, "");
  EXPECT_EQ(OS_STS_FAIL, body->LoadFile(body->m_szFileData));
  // LogBackup stands before any section, behind a semicolon and in an unknown section, and none of
  // the three may count. Section and key names match in either case. DebugFilter has a blank
  // before its '=' and is therefore not recognised.
  WriteFileText(file,
                "LogBackup=9\r\n[DSIDENTITY]\r\n Debug=3\r\nDebugFilter =x\r\nDebug=\t 5 \r\n;LogBackup=1\r\n"
                "[Scanner]\r\nmode=duplex\r\n[Nowhere]\r\nLogBackup=7\r\n[Simulation\r\nsimmodel=2\r\n");
  ASSERT_EQ(OS_STS_SUCCESS, body->LoadFile(body->m_szFileData));
  EXPECT_STREQ("5 ", body->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_DEBUG)) << "blanks after '=' skipped, trailing kept";
  EXPECT_STREQ("5 ", body->Get(1001, 1001)) << "dsIdentity feeds the caller's section of that name too";
  EXPECT_STREQ("", body->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_DEBUGFILTER));
  EXPECT_STREQ("", body->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGBACKUP));
  EXPECT_STREQ("duplex", body->Get(1002, 1002));
  EXPECT_STREQ("2", body->Get(OS_CFGSECTION_SIMULATION, OS_CFGTAG_SIMMODEL)) << "a section runs to ']' or the line's end";
  // This compares addresses. The values point into m_szFileData and are not copied, so the buffer
  // must keep its content for as long as they are used.
  EXPECT_GE(body->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_DEBUG), body->m_szFileData) << "the value stays in the buffer";
}

// A configuration text ends at its first NUL, whatever follows it.
TEST_F(CosCfgLayout, ConstIniEndsAtItsFirstNul) {
  using namespace std::string_literals;
  struct Case {
    // A std::string with the s suffix keeps the embedded NULs; a plain character pointer would end
    // at the first one, and the file would be written short.
    std::string text;
    const char* debug;  // the value read for Debug
  } cases[] = {
      {"\0"s, ""},
      {"[dsIdentity]\nDebug=4\n\0\0\0\0"s, "4"},
      {"[dsIdentity]\nDebug=4\0\nDebug=5\n"s, "4"},
      {"\xff\xfe[\0d\0s\0I\0d\0\n\0"s, ""},  // UTF-16 with its byte-order mark
  };
  std::string file = m_dir / "const.ini";
  for (const Case& c : cases) {
    // A new body for each case, so that a Debug value read earlier cannot pass for the result of
    // this one.
    auto body = Body("drv", OS_CFG_ENTITY_DRIVER, "/opt/velmora/m1/libdrv.so", false);
    snprintf(body->m_szSharedConfigFilename, sizeof body->m_szSharedConfigFilename, "%s", file.c_str());
    WriteFileText(file, c.text);
    // Even the file with a single NUL loads successfully, although it yields no values; only a
    // file of length zero fails. The UTF-16 text ends after its third byte, before any section is
    // complete.
    EXPECT_EQ(OS_STS_SUCCESS, body->LoadFile(body->m_szFileData)) << c.text.size();
    EXPECT_STREQ(c.debug, body->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_DEBUG)) << c.text.size();
  }
}

// The whole load on a body, in a relocated tree with its own const.ini.
TEST_F(CosCfgLayout, LoadSetsRunTimeValuesOverConstIni) {
  ScopedEnv relocate("VSQ_SHGETFOLDERPATH", m_dir.path().c_str());
  ScopedEnv sane("SANETWAIN_VERSION", "01020304");
  std::string user = m_dir / "var/velmora/m1/drv";
  MakeFolder(user);
  // Put in place before Load, in the folder where the relocated layout will look for it. Some keys
  // try to replace values that Load works out itself, and others are meant to win.
  WriteFileText(user + "/const.ini",
                "[dsIdentity]\nRootPath=/elsewhere\nDebug=0\nForceProgramName=/usr/bin/dbc\n"
                "DesktopDirectory=/home/x/Desk\nVersion.MajorNum=10\nLogBackup=2\n");
  auto body = Body("drv", OS_CFG_ENTITY_DRIVER, m_dir / "opt/velmora/m1/libdrv.so", false);
  OsCfgVersion version = {"09", "01", "00", "00", "02", "05", "2019"};
  // The start values come first, because Load needs the program name and the version. The version
  // passed here starts with 09, so the file's major number 10 differs from it and counts as
  // overridden.
  body->SetStartValues(false, "/usr/bin/prog", &version);
  body->WriteDebugDefaults();
  body->Load();
  // The directories are set after the file has been read, so the file's RootPath is lost.
  EXPECT_EQ(m_dir / "var/velmora", Tag(body.get(), OS_CFGTAG_ROOTPATH)) << "const.ini cannot move a directory";
  EXPECT_EQ(user + "/const.ini", Tag(body.get(), OS_CFGTAG_CONST_INI));
  EXPECT_EQ("2", Tag(body.get(), OS_CFGTAG_LOGBACKUP));
  // The forced name replaces the program passed to SetStartValues, and program recognition follows
  // it: /usr/bin/prog alone would not set the dbc tag.
  EXPECT_EQ("/usr/bin/dbc", Tag(body.get(), OS_CFGTAG_APPLICATION));
  EXPECT_EQ("1", Tag(body.get(), OS_CFGTAG_APPLICATIONDBC));
  // Unlike RootPath, the desktop folder from the file is kept, and the shared desktop folder takes
  // the same value.
  EXPECT_EQ("/home/x/Desk", Tag(body.get(), OS_CFGTAG_DESKTOPDIRECTORY));
  EXPECT_EQ("/home/x/Desk", Tag(body.get(), OS_CFGTAG_SHAREDDESKTOPDIRECTORY));
  EXPECT_TRUE(body->m_blVersionOverridden);
  EXPECT_EQ("01020304", Tag(body.get(), OS_CFGTAG_SANETWAINVERSION));
  EXPECT_EQ(std::string(body->m_szLogDirectory) + "/zibro", Tag(body.get(), OS_CFGTAG_ZIBRO_LOGPATH));
  EXPECT_EQ(std::string(body->m_szLogDirectory) + "/drv.log", Tag(body.get(), OS_CFGTAG_VSQ_LOG));
  EXPECT_EQ(user + "/setup001.ini", Tag(body.get(), OS_CFGTAG_SETUP001_INI));
  EXPECT_EQ(m_dir / "opt/velmora/m1/ramscan.txt", Tag(body.get(), OS_CFGTAG_RAMSCAN_TXT)) << "no ramscan.txt: the home's";
  // The body was made without the brand step, so this name shows that Load fills in the brand as
  // well.
  EXPECT_EQ("Velmora Sistra Inc.", std::string(body->Get(OS_CFGSECTION_BRAND, OS_CFGTAG_COMPANYNAME)));
  EXPECT_NE("", Tag(body.get(), OS_CFGTAG_OSNAME));
}

TEST_F(CosCfgLayout, ProgramsRecognisedByTheirFileName) {
  ScopedEnv relocate("VSQ_SHGETFOLDERPATH", m_dir.path().c_str());
  ScopedEnv nologging("VSQ_NOLOGGING", "1");
  // The match respects case: dbc is recognised and DBC is not. The last program is known by the
  // TWAINBridge.app folder in its path, since its file name is just x.
  struct {
    const char* program;
    unsigned int tag;  // 0: none of them
  } cases[] = {{"/usr/bin/dbc", OS_CFGTAG_APPLICATIONDBC},          {"/usr/bin/DBC", 0},
               {"/usr/bin/xsane", OS_CFGTAG_APPLICATIONXSANE},      {"/opt/x/ScanTwain", OS_CFGTAG_APPLICATIONSCANTWAIN},
               {"/A/TWAINBridge.app/Contents/x", OS_CFGTAG_APPLICATIONTWAINBRIDGE}};
  const unsigned int all[] = {OS_CFGTAG_APPLICATIONDBC, OS_CFGTAG_APPLICATIONXSANE, OS_CFGTAG_APPLICATIONSCANTWAIN,
                              OS_CFGTAG_APPLICATIONTWAINBRIDGE};
  for (const auto& c : cases) {
    auto body = Body("drv", OS_CFG_ENTITY_DRIVER, m_dir / "opt/velmora/m1/libdrv.so", false);
    // A null version is accepted; this test does not look at version values.
    body->SetStartValues(false, c.program, nullptr);
    body->Load();
    // All four tags are checked for each program, so a name that set two of them would fail. Tags
    // that do not match hold "0", except the TWAINBridge one, which stays empty.
    for (unsigned int tag : all)
      EXPECT_EQ(tag == c.tag ? "1" : (tag == OS_CFGTAG_APPLICATIONTWAINBRIDGE ? "" : "0"), Tag(body.get(), tag))
          << c.program << " tag " << tag;
  }
}
