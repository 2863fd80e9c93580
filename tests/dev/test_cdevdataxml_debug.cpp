// The debug settings of the components: written into every facility and
// read back (checked with Python's configparser), the halves that must
// agree, the WIA connection, the ROZU setscan.ini and configsettings.xml,
// and the force entries.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "dev/dev_cdevdataxml_rozu.h"
#include "tests/dev/test_cdevdata_support.h"
#include "tests/support/replaced_file.h"

namespace {

using testsupport::ReadFileText;
using testsupport::WriteFileText;

// Prints "Debug devsave appsave DebugConnection" of each INI file given.
const char kPythonIni[] =
    "import configparser,sys\n"
    "for path in sys.argv[1:]:\n"
    "  c=configparser.ConfigParser(); c.read(path)\n"
    "  g=lambda s,k: c.get(s,k,fallback='-')\n"
    "  print(g('dsidentity','Debug'),g('images','devsave'),g('images','appsave'),g('dsidentity','DebugConnection'))\n";

// A test asks the handler to write debug settings, checks the files with a separate INI reader,
// then has the handler read them back and compares types, level and mismatch flag. Each type is a
// bit that stands for one facility's const.ini or for a setting that must agree with another file.
// Several tests overwrite one file between writing and reading, so that settings which belong
// together differ: the type bit must then be cleared and the mismatch reported. The remaining
// tests cover the ROZU configuration file and the force entries, which are written through calls
// of their own.
class DebugSettings : public devdatatest::DevDataTest {
 protected:
  void SetUp() override {
    DevDataTest::SetUp();
    m_data = std::make_unique<CDevData>(nullptr, nullptr);
    ASSERT_TRUE(m_data->IsConstructed());
  }
  // The data object is destroyed before the base class takes down the database and the platform
  // set up ahead of it.
  void TearDown() override {
    m_data.reset();
    DevDataTest::TearDown();
  }
  CDevDataXml* Handler() { return m_data->GetDevDataXml(); }
  std::string Model(const char* a_szFacility) const {
    return m_dir / ("root/simduplex/" + std::string(a_szFacility) + "/const.ini");
  }
  // The scanner service keeps its file outside the model's folder, so Model cannot build this
  // path.
  std::string ScannerService() const { return m_dir / "root/vsscannerservice/vsscannerservice/const.ini"; }
  // One line per facility file, in the order twain, wia, rozu, driver,
  // deviceevent, the scanner service.
  std::string ReadBack() {
    std::string output;
    // configparser skips a file that does not exist, so a facility without a file gives a line of
    // four dashes, not a failed run. A dash in one column means that this entry is absent.
    EXPECT_EQ(0, testsupport::RunProgram({"python3", "-c", kPythonIni, Model("twain"), Model("wia"), Model("rozu"),
                                          Model("driver"), Model("deviceevent"), ScannerService()},
                                         &output));
    return output;
  }
  static DevDataDebugInfo Request(unsigned int a_u32Types, unsigned int a_u32Level, bool a_blFromScanner = false,
                                  bool a_blToApplication = false) {
    // Zeroing the structure leaves blSet and blMismatch false; a test that needs blSet turns it on
    // afterwards.
    DevDataDebugInfo debug = {};
    debug.u32Types = a_u32Types;
    debug.u32Level = a_u32Level;
    debug.blImagesFromScanner = a_blFromScanner;
    debug.blImagesToApplication = a_blToApplication;
    return debug;
  }
  DevDataDebugInfo Read() {
    // Starts from all type bits and a level no test writes, so a read that leaves these fields
    // untouched fails the comparisons.
    DevDataDebugInfo debug = Request(0xFFFF, 99);
    EXPECT_EQ(OS_STS_SUCCESS, Handler()->SetGetDebug(false, &debug));
    return debug;
  }

  std::unique_ptr<CDevData> m_data;
};

TEST_F(DebugSettings, TheDriverAtLevelThreeReadsBackAsWritten) {
  // 24 is 8 + 16, the driver and deviceevent bits, which are the two halves of one driver.
  DevDataDebugInfo debug = Request(24, 3);
  ASSERT_EQ(OS_STS_SUCCESS, Handler()->SetGetDebug(true, &debug)) << LogText();
  // Facilities that were not requested are written too, with level 0, so an earlier setting cannot
  // stay on in them.
  EXPECT_EQ("0 false false -\n0 false false -\n0 false false -\n3 false false -\n3 false false -\n0 false false -\n",
            ReadBack());
  DevDataDebugInfo read = Read();
  EXPECT_EQ(24u, read.u32Types);
  EXPECT_EQ(3u, read.u32Level);
  EXPECT_FALSE(read.blImagesFromScanner);
  EXPECT_FALSE(read.blImagesToApplication);
  EXPECT_FALSE(read.blMismatch);
}

TEST_F(DebugSettings, FourFacilitiesAtLevelOneAndTheOthersOff) {
  // 15 is 1 + 2 + 4 + 8: twain, wia, rozu and the driver, but not deviceevent. The image flag goes
  // only to the facilities that are on; the two others get false.
  DevDataDebugInfo debug = Request(15, 1, true, false);
  ASSERT_EQ(OS_STS_SUCCESS, Handler()->SetGetDebug(true, &debug));
  EXPECT_EQ("1 true false -\n1 true false -\n1 true false -\n1 true false -\n0 false false -\n0 false false -\n",
            ReadBack());
  DevDataDebugInfo read = Read();
  // The driver's bit 8 is dropped because deviceevent is at level 0, which turns 15 into 7.
  EXPECT_EQ(7u, read.u32Types) << "only one half of the driver is on";
  EXPECT_TRUE(read.blMismatch);
  EXPECT_EQ(1u, read.u32Level);
  EXPECT_TRUE(read.blImagesFromScanner);
}

TEST_F(DebugSettings, WritingNoTypesSwitchesEverythingOff) {
  ASSERT_EQ(0, testsupport::RunProgram({"mkdir", "-p", m_dir / "root/simduplex/wia"}, nullptr));
  // Leaves older entries behind: a level, a connection and a filter, which the write has to reset
  // or remove.
  WriteFileText(Model("wia"), "[dsidentity]\nDebug=2\nDebugConnection=1\nDebugFilter=x\n");
  // The level and both image flags are set on purpose; with no type bit they must have no effect
  // on any file.
  DevDataDebugInfo debug = Request(0, 4, true, true);
  ASSERT_EQ(OS_STS_SUCCESS, Handler()->SetGetDebug(true, &debug));
  // The dash at the end of the second line shows that the old DebugConnection entry is gone from
  // the WIA file, not just set to 0.
  EXPECT_EQ("0 false false -\n0 false false -\n0 false false -\n0 false false -\n0 false false -\n0 false false -\n",
            ReadBack());
  EXPECT_EQ(std::string::npos, ReadFileText(Model("wia")).find("DebugFilter"));
  DevDataDebugInfo read = Read();
  EXPECT_EQ(0u, read.u32Types);
  EXPECT_FALSE(read.blMismatch);
}

TEST_F(DebugSettings, HalvesThatDisagreeClearBothAndMismatch) {
  DevDataDebugInfo debug = Request(24, 2);
  ASSERT_EQ(OS_STS_SUCCESS, Handler()->SetGetDebug(true, &debug));
  // Only one half changes. The driver's own file still says 2, yet both bits are cleared on
  // reading.
  WriteFileText(Model("deviceevent"), "[dsidentity]\nDebug=0\n");
  DevDataDebugInfo read = Read();
  EXPECT_EQ(0u, read.u32Types);
  EXPECT_TRUE(read.blMismatch);

  // A WIA bridge level that differs from its level is a mismatch too.
  debug = Request(DEV_DEBUG_WIA, 2);
  ASSERT_EQ(OS_STS_SUCCESS, Handler()->SetGetDebug(true, &debug));
  // Confirms that the two WIA levels agree as written, so the mismatch below comes from the
  // replaced file alone.
  EXPECT_FALSE(Read().blMismatch);
  // Level 2 against bridge level 3 is enough to clear the WIA bit, although neither of them is
  // off.
  WriteFileText(Model("wia"), "[dsidentity]\nDebug=2\nDebugWiaBridge=3\n");
  read = Read();
  EXPECT_EQ(0u, read.u32Types);
  EXPECT_TRUE(read.blMismatch);
}

TEST_F(DebugSettings, TheWiaConnectionPairsWithTheScannerService) {
  DevDataDebugInfo debug = Request(DEV_DEBUG_WIACONNECTION | DEV_DEBUG_SCANNERSERVICE, 2);
  ASSERT_EQ(OS_STS_SUCCESS, Handler()->SetGetDebug(true, &debug));
  std::string lines = ReadBack();
  // The 1 in the last column is the DebugConnection entry. The search does not say which
  // facility's line holds it.
  EXPECT_NE(std::string::npos, lines.find("2 false false 1\n")) << lines;
  DevDataDebugInfo read = Read();
  EXPECT_EQ((unsigned)(DEV_DEBUG_WIACONNECTION | DEV_DEBUG_SCANNERSERVICE), read.u32Types);
  EXPECT_EQ(2u, read.u32Level);
  EXPECT_FALSE(read.blMismatch);

  // With WIA itself requested next to its connection, the entry in the WIA file is 3 instead of 1.
  debug = Request(DEV_DEBUG_WIA | DEV_DEBUG_WIACONNECTION, 2);
  ASSERT_EQ(OS_STS_SUCCESS, Handler()->SetGetDebug(true, &debug));
  EXPECT_NE(std::string::npos, ReadFileText(Model("wia")).find("DebugConnection=3"));
}

TEST_F(DebugSettings, SdkDebuggingWhileTheRozuFacilityIsOffIsAMismatch) {
  // Points APPDATA into the test's private directory, so the setscan.ini written and read here is
  // not a real one of the user's.
  testsupport::ScopedEnv appdata("APPDATA", (m_dir / "appdata").c_str());
  ASSERT_EQ(0, testsupport::RunProgram({"mkdir", "-p", m_dir / "appdata/ROZU Drivers"}, nullptr));
  std::string setscan = m_dir / "appdata/ROZU Drivers/setscan.ini";
  DevDataDebugInfo debug = Request(DEV_DEBUG_ROZU, 2, false, true);
  ASSERT_EQ(OS_STS_SUCCESS, Handler()->SetGetDebug(true, &debug));
  std::string text = ReadFileText(setscan);
  EXPECT_NE(std::string::npos, text.find("SDKDebug=-1")) << text;
  EXPECT_NE(std::string::npos, text.find("VSQDebug=4"));
  // The SDK's debug file is placed in the model's own rozu folder. GetFileSetScanIni uses this to
  // tell it from a path somebody else chose.
  EXPECT_NE(std::string::npos, text.find(m_dir / "root/simduplex/rozu/dbg.log"));
  DevDataDebugInfo read = Read();
  EXPECT_EQ((unsigned)DEV_DEBUG_ROZU, read.u32Types);
  EXPECT_FALSE(read.blMismatch);
  char file[OS_PATH_SIZE];
  EXPECT_EQ(OS_STS_NOT_FOUND, m_data->GetFileSetScanIni(file, sizeof file)) << "the debug file is the model's own";

  // Switches the facility off behind the handler's back while setscan.ini still has SDKDebug=-1;
  // the two now contradict each other.
  WriteFileText(Model("rozu"), "[dsidentity]\nDebug=0\n");
  read = Read();
  EXPECT_EQ(0u, read.u32Types & DEV_DEBUG_ROZU);
  EXPECT_TRUE(read.blMismatch);

  // With a debug file outside the model's folder, the lookup succeeds and copies that path into
  // the buffer.
  WriteFileText(setscan, "[Scanner]\nSDKDebug=-1\nSDKDebugFile=/elsewhere/sdk.log\nSDKDebugAppend=1\n");
  EXPECT_EQ(OS_STS_SUCCESS, m_data->GetFileSetScanIni(file, sizeof file));
  EXPECT_STREQ("/elsewhere/sdk.log", file);
}

TEST_F(DebugSettings, ConfigSettingsFollowTheRozuFacility) {
  std::string file = m_dir / "configsettings.xml";
  DevDataDebugInfo on = Request(DEV_DEBUG_ROZU, 2, true, false);
  // blSet selects the direction: true writes the file, false compares the request with what the
  // file holds.
  on.blSet = true;
  ASSERT_EQ(OS_STS_SUCCESS, DevDataRozuConfigSettings(file.c_str(), "rozudrv", &on));
  std::string text = ReadFileText(file);
  EXPECT_EQ(0u, text.find("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<config>\n\t<settings driver=\"rozudrv\">"))
      << text;
  EXPECT_NE(std::string::npos, text.find("<logging>true</logging>"));
  EXPECT_NE(std::string::npos, text.find("<logimagefromscanner>true</logimagefromscanner>"));
  EXPECT_NE(std::string::npos, text.find("<logmagetoapp>false</logmagetoapp>"));
  EXPECT_EQ(0, testsupport::RunProgram({"xmllint", "--noout", file}, nullptr));

  // Written again, the elements are replaced, not added.
  ASSERT_EQ(OS_STS_SUCCESS, DevDataRozuConfigSettings(file.c_str(), "rozudrv", &on));
  EXPECT_EQ(text, ReadFileText(file));

  // blSet stays false here, so this call only compares. Logging on, images from the scanner and
  // none to the application match the file.
  DevDataDebugInfo read = Request(DEV_DEBUG_ROZU, 2, true, false);
  ASSERT_EQ(OS_STS_SUCCESS, DevDataRozuConfigSettings(file.c_str(), "rozudrv", &read));
  EXPECT_FALSE(read.blMismatch);
  // A request with everything off contradicts the file's logging. The call still succeeds; the
  // difference is reported through blMismatch alone.
  DevDataDebugInfo off = Request(0, 0);
  ASSERT_EQ(OS_STS_SUCCESS, DevDataRozuConfigSettings(file.c_str(), "rozudrv", &off));
  EXPECT_TRUE(off.blMismatch);
}

// The file rewritten whole keeps the bits of the one it replaces (never a
// setuid bit); one in a link's place or new gets 0644 within the umask.
TEST_F(DebugSettings, ConfigSettingsKeepTheBitsOfTheFileTheyReplace) {
  for (const replacedfile::Case& c : replacedfile::FixedNameCases()) {
    SCOPED_TRACE(c.szLabel);
    // Each case gets a folder of its own, named after its starting state, so no file of an earlier
    // case is in the way.
    const std::string folder = m_dir / ("rozu" + std::to_string((int)c.before));
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    // A fatal failure inside Plant returns only from Plant; the macro makes it end this test as
    // well.
    ASSERT_NO_FATAL_FAILURE(replacedfile::Plant(folder, "configsettings.xml", c));
    // Taken after planting and before the write, so that ExpectReplaced has the folder's earlier
    // entries to compare with.
    const auto before = replacedfile::Entries(folder);
    DevDataDebugInfo on = Request(DEV_DEBUG_ROZU, 2, true, false);
    on.blSet = true;
    ASSERT_EQ(OS_STS_SUCCESS, DevDataRozuConfigSettings((folder + "/configsettings.xml").c_str(), "rozudrv", &on));
    replacedfile::ExpectReplaced(folder, "configsettings.xml", c, "<logging>true</logging>", before);
  }
}

TEST_F(DebugSettings, ForceEntriesSetDeleteAndSkip) {
  // Zeroing matters: an entry without text, tag or ablHasText has to read as such. Entry 0 has a
  // text and is set, entry 1 has a tag but no text and is deleted, entry 2 has no tag and is
  // skipped.
  DevDataForceInfo force = {};
  snprintf(force.aszDll[0], sizeof force.aszDll[0], "twain");
  snprintf(force.aszSection[0], sizeof force.aszSection[0], "dsidentity");
  snprintf(force.aszTag[0], sizeof force.aszTag[0], "ForceShowUi");
  snprintf(force.aszText[0], sizeof force.aszText[0], "1");
  force.ablHasText[0] = true;
  snprintf(force.aszDll[1], sizeof force.aszDll[1], "twain");
  snprintf(force.aszSection[1], sizeof force.aszSection[1], "dsidentity");
  snprintf(force.aszTag[1], sizeof force.aszTag[1], "Debug");
  snprintf(force.aszDll[2], sizeof force.aszDll[2], "driver");
  snprintf(force.aszSection[2], sizeof force.aszSection[2], "dsidentity");
  ASSERT_EQ(0, testsupport::RunProgram({"mkdir", "-p", m_dir / "root/simduplex/twain"}, nullptr));
  // Provides the Debug entry that entry 1 is to delete.
  WriteFileText(Model("twain"), "[dsidentity]\nDebug=4\n");
  ASSERT_EQ(OS_STS_SUCCESS, Handler()->SetForce(&force));
  std::string twain = ReadFileText(Model("twain"));
  EXPECT_NE(std::string::npos, twain.find("ForceShowUi=1"));
  EXPECT_EQ(std::string::npos, twain.find("Debug=")) << twain;
  EXPECT_FALSE(testsupport::FileExists(Model("driver"))) << "an entry without its tag is never written";

  // As a folder name, two dots would lead from root/simduplex up to root/const.ini. The call has
  // to fail and leave no file there.
  snprintf(force.aszDll[0], sizeof force.aszDll[0], "..");
  EXPECT_EQ(OS_STS_FAIL, Handler()->SetForce(&force));
  EXPECT_FALSE(testsupport::FileExists(m_dir / "root/const.ini"));
}

}  // namespace
