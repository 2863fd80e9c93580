// The version store: slots written and refused, and the helper programs'
// versions read lazily from their files in the home directory.
#include <gtest/gtest.h>

#include <string>

#include "db/db_cdbversion.h"
#include "os/os_coscfg.h"
#include "os/os_cosresource.h"
#include "tests/support/platform_test.h"

namespace {

class VersionTest : public testsupport::PlatformTest {
 protected:
  VersionTest() : PlatformTest({"versiontest", "log.txt", 1, nullptr, true, true}) {}
  void SetUp() override {
    PlatformTest::SetUp();
    g_poscfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_HOMEDIRECTORY, m_dir.path().c_str());
  }
  void CopyLibraryTo(const std::string& a_name) {
    std::string output;
    ASSERT_EQ(0, testsupport::RunProgram({"cp", DRV_LIBRARY_PATH, m_dir / a_name}, &output));
  }
};

TEST_F(VersionTest, SlotsKeepTheirLastTextAndRefuseLongOnes) {
  CDbVersion versions;
  EXPECT_STREQ("", versions.GetVersionDriver());
  EXPECT_STREQ("", versions.GetVersionTextZibroAdf());
  EXPECT_STREQ("", versions.GetVersionTextZibroFlatbed());
  versions.SetVersionDriver("1.2.3.4");
  versions.SetVersionCaller("host 7");
  versions.SetVersionFirmwareFlatbed("fw");
  EXPECT_STREQ("1.2.3.4", versions.GetVersionDriver());
  EXPECT_STREQ("host 7", versions.GetVersionCaller());
  EXPECT_STREQ("fw", versions.GetVersionFirmwareFlatbed());
  EXPECT_STREQ("", versions.GetVersionFirmwareAdf());
  // 511 characters fit the slot; 512 do not, and the old text stays.
  const std::string fits(511, 'v');
  versions.SetVersionDriver(fits.c_str());
  EXPECT_EQ(fits, versions.GetVersionDriver());
  versions.SetVersionDriver(std::string(512, 'w').c_str());
  EXPECT_EQ(fits, versions.GetVersionDriver());
  EXPECT_TRUE(Logged("SStrCpy failed..."));
}

TEST_F(VersionTest, HelperVersionsAreReadFromTheirFilesOnce) {
  CDbVersion versions;
  // No program yet: empty, and the next call looks again.
  EXPECT_STREQ("", versions.GetVersionUi());
  EXPECT_STREQ("", versions.GetVersionAssistpanel());
  EXPECT_STREQ("", versions.GetVersionDriverQuorin());
  // A file without a VERSION resource gives an empty text.
  testsupport::WriteFileText(m_dir / "assistpanel.exe", "no resources here");
  EXPECT_STREQ("", versions.GetVersionAssistpanel());

  char expected[32] = {};
  if (COsResource::GetVersion(DRV_LIBRARY_PATH, expected, sizeof expected, "VERSION", true) != OS_STS_SUCCESS)
    GTEST_SKIP() << "the library carries no VERSION resource";
  CopyLibraryTo("scanpanel.exe");
  EXPECT_STREQ(expected, versions.GetVersionUi());
  CopyLibraryTo("driverquorin");
  EXPECT_STREQ(expected, versions.GetVersionDriverQuorin());
  // Once read, the file is not read again.
  ASSERT_EQ(0, remove((m_dir / "scanpanel.exe").c_str()));
  EXPECT_STREQ(expected, versions.GetVersionUi());
  // A version the GUI bridge wrote wins over the file.
  CDbVersion other;
  other.SetVersionUi("9.9");
  CopyLibraryTo("scanpanel.exe");
  EXPECT_STREQ("9.9", other.GetVersionUi());
}

}  // namespace
