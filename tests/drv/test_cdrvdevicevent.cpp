// The link to the device-event library: loaded only from an absolute path
// beside the driver's own file, an interfaceopen never forwarded without
// the inherit element, and the answers that end the link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "drv/drv_cdrvdevicevent.h"
#include "drv/drv_installpath.h"
#include "tests/drv/test_drv_support.h"

using drvtest::Status;
using drvtest::Task;
using testsupport::ReadFileText;
using testsupport::ScopedEnv;

namespace {

TEST(InstallationPath, OnlyAbsolutePathsWithoutDotComponents) {
  struct Case {
    const char* szPath;
    bool blTaken;
  } cases[] = {{"/opt/velmora/m/devnotify.dll", true}, {"/a/.hidden/b.so", true},  {"/a/b..c/d", true},
               {"devnotify.dll", false},               {"./devnotify.dll", false}, {"/opt/../tmp/x.so", false},
               {"/opt/./x.so", false},                 {"/opt/x/..", false},       {"", false},
               {nullptr, false}};
  for (const Case& c : cases) EXPECT_EQ(c.blTaken, DrvIsInstallationPath(c.szPath)) << (c.szPath ? c.szPath : "(null)");
}

// The stand-in library beside a driver path of a private model folder.
class DeviceEventTest : public drvtest::DriverPlatformTest {
 protected:
  void SetUp() override {
    DriverPlatformTest::SetUp();
    mkdir(m_model.c_str(), 0755);
    const std::string build = DRV_LIBRARY_PATH;
    ASSERT_EQ(0, symlink((build.substr(0, build.rfind('/')) + "/devnotify.dll.so").c_str(),
                         (m_model + "/devnotify.dll.so").c_str()));
  }
  // The store keeps the text it is given, not a copy.
  void DriverPath(const std::string& a_path) {
    m_driverPath = a_path;
    m_cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_DRIVERPATH, m_driverPath.c_str());
  }
  std::string Recorded() { return testsupport::FileExists(m_record) ? ReadFileText(m_record) : ""; }

  std::string m_model = m_dir / "model";
  std::string m_driverPath;
  std::string m_record = m_dir / "devnotify.tasks";
  ScopedEnv m_recordEnv{"SIM_DEVNOTIFY_RECORD", m_record.c_str()};
};

TEST_F(DeviceEventTest, TheLibraryIsLoadedOnlyBesideAnAbsoluteDriverPath) {
  for (const std::string& path : {std::string("libdrv.so"), m_dir / "model/../model/libdrv.so"}) {
    DriverPath(path);
    CDrvDeviceEvent link;
    EXPECT_EQ(OS_STS_FAIL, link.Init(nullptr)) << path;
  }
  DriverPath(m_model + "/libdrv.so");
  CDrvDeviceEvent link;
  ASSERT_EQ(OS_STS_SUCCESS, link.Init(nullptr));
  const char* reply = nullptr;
  EXPECT_FALSE(link.DeviceEvent(Task(1, "<status/>").c_str(), &reply));
  EXPECT_EQ("success", Status(reply));
  EXPECT_TRUE(link.DeviceEvent(Task(2, "<interfaceclose/>").c_str(), &reply));
}

// An open too long to carry the inherit element is not forwarded at all:
// answered fail, and the link asks to end.
TEST_F(DeviceEventTest, AnOpenTooLongForTheInheritElementIsNotForwarded) {
  DriverPath(m_model + "/libdrv.so");
  CDrvDeviceEvent link;
  ASSERT_EQ(OS_STS_SUCCESS, link.Init(nullptr));
  const std::string open = Task(1, "<interfaceopen><callername>" + std::string(2000, 'c') + "</callername></interfaceopen>");
  const char* reply = nullptr;
  EXPECT_TRUE(link.DeviceEvent(open.c_str(), &reply));
  EXPECT_EQ("fail", Status(reply));
  EXPECT_EQ("", Recorded());
  // One that fits carries the element right after the command's tag.
  const std::string fits = Task(2, "<interfaceopen><callername>mon</callername></interfaceopen>");
  EXPECT_FALSE(link.DeviceEvent(fits.c_str(), &reply));
  EXPECT_NE(std::string::npos, Recorded().find("<interfaceopen><inherit>true</inherit><callername>mon</callername>"));
}

}  // namespace
