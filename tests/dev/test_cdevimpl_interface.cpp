// The device layer's interface open and close through the facade, on both
// simulated models with the device-manager and image-processing stand-ins:
// the halves served by the caller kind, what each stand-in receives, the
// named event, a flatbed that cannot be loaded, and repeated cycles.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "dev/dev_cdev.h"
#include "dev/dev_cdevdata.h"
#include "dev/dev_cdevdevice.h"
#include "dev/dev_cdevimpl.h"
#include "tests/dev/test_dev_link_support.h"
#include "tests/support/devicelib_install.h"
#include "tests/support/zibro_standin.h"

namespace {

using devtest::DeviceLayerTest;

class InterfaceOpen : public DeviceLayerTest {
 protected:
  void SetUp() override {
    DeviceLayerTest::SetUp();
    MakeLogDirectory();
    FreshDatabase();
    Cfg(OS_CFGTAG_FORCE_ZIBROCALL, "1");
    // The named event lives in the shared folder.
    Cfg(OS_CFGTAG_ROOTCOMMONDIRECTORY, m_dir / "common");
  }
  void TearDown() override {
    m_dev.reset();
    DeviceLayerTest::TearDown();
  }

  // The driver's database and facade live from its interface open to its
  // close: the model configuration takes one device open in its life.
  void FreshDatabase() {
    m_dev.reset();
    m_database.reset();
    ASSERT_NE(nullptr, BuildDatabase());
    Allow(DB_ID_FIRMWARE, {1, 2}, 1);
    Allow(DB_ID_DEVICEONLINE, {1, 2}, 1);
    Allow(DB_ID_DEVICEDLL, {}, 0);
    ASSERT_EQ(DB_STS_SUCCESS, m_database->SetCurrentStringFromId(DB_ID_DEVICEDLL, "device"));
  }

  // The device stand-in for every model and flatbed, the component in the
  // model's folder (and its flatbed's when asked), and a facade on it.
  void Install(const std::string& a_model, bool a_blFlatbedZibro = false) {
    ASSERT_TRUE(testsupport::InstallDeviceLibraries(m_system, "device", true));
    FreshDatabase();
    m_zibroLib = testsupport::InstallZibro(m_system, a_model, false);
    ASSERT_FALSE(m_zibroLib.empty());
    if (a_blFlatbedZibro) {
      m_zibroFlatbedLib = testsupport::InstallZibro(m_system, a_model + "flatbed", false);
      ASSERT_FALSE(m_zibroFlatbedLib.empty());
    }
    Model(a_model);
    Cfg(OS_CFGTAG_MODELDIRECTORY, a_model);
    m_dev = std::make_unique<CDev>(m_database.get(), nullptr, nullptr, nullptr, &m_pdevdata);
    ASSERT_NE(nullptr, m_dev->GetDevImpl());
  }
  std::string Lib(const std::string& a_folder) const { return m_system + "/" + a_folder + "/lib/device.so"; }
  bool FlatbedKey() { return m_database->ConfigExists("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER); }

  std::unique_ptr<CDev> m_dev;
  CDevData* m_pdevdata = nullptr;
  std::string m_zibroLib, m_zibroFlatbedLib;
};

TEST_F(InterfaceOpen, BothModelsOpenTheirHalvesAndCloseThem) {
  struct Case {
    const char* szModel;
    EDBID_FIRMWARE edbidfirmware;
  } cases[] = {{"simduplex", DEV_FIRMWARE_BOTH}, {"simsimplex", DB_FIRMWARE_ADF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szModel);
    Install(c.szModel, true);
    testsupport::DeviceLibrary adf(Lib(c.szModel));
    ASSERT_TRUE(adf.IsLoaded());
    ASSERT_EQ(DEV_STS_SUCCESS, m_dev->InterfaceOpen(DEV_DRIVER_DEFAULT));
    // Taken after the open, which refuses a flatbed library already loaded.
    testsupport::DeviceLibrary flatbed(Lib(std::string(c.szModel) + "flatbed"));
    CDevDevice* link = m_dev->GetDevImpl()->GetDevDevice();
    ASSERT_NE(nullptr, link);
    EXPECT_EQ(c.edbidfirmware, link->GetFirmware());
    EXPECT_EQ(c.edbidfirmware == DEV_FIRMWARE_BOTH, FlatbedKey());
    EXPECT_NE(nullptr, m_pdevdata) << "the device data is published through the creator's pointer";
    EXPECT_EQ(1, devtest::Received(adf, "interfaceopen"));
    EXPECT_EQ(c.edbidfirmware == DEV_FIRMWARE_BOTH ? 1 : 0, devtest::Received(flatbed, "interfaceopen"));
    m_dev->InterfaceClose();
    EXPECT_EQ(DB_FIRMWARE_NONE, link->GetFirmware());
    EXPECT_EQ(1, devtest::Received(adf, "interfaceclose"));
    EXPECT_EQ(c.edbidfirmware == DEV_FIRMWARE_BOTH ? 1 : 0, devtest::Received(flatbed, "interfaceclose"));
    const std::vector<std::string> zibro = testsupport::ZibroTasks(m_zibroLib);
    ASSERT_FALSE(zibro.empty());
    EXPECT_EQ("interfaceopen", zibro.front());
    EXPECT_EQ("interfaceclose", zibro.back());
    const std::vector<std::string> zibroFlatbed = testsupport::ZibroTasks(m_zibroFlatbedLib);
    if (c.edbidfirmware == DEV_FIRMWARE_BOTH) {
      ASSERT_EQ(2u, zibroFlatbed.size());
      EXPECT_EQ("interfaceopen", zibroFlatbed.front());
      EXPECT_EQ("interfaceclose", zibroFlatbed.back());
    } else {
      EXPECT_TRUE(zibroFlatbed.empty());
    }
    m_dev.reset();
    EXPECT_EQ(nullptr, m_pdevdata) << "the creator's pointer is cleared with the device data";
  }
}

TEST_F(InterfaceOpen, TheEventNameIsDriverEventAndSeventeenDigits) {
  Install("simsimplex");
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->InterfaceOpen(DEV_DRIVER_DEFAULT));
  const std::string name = m_dev->GetDriverEventName();
  EXPECT_TRUE(std::regex_match(name, std::regex("DriverEvent_[0-9]{17}"))) << name;
}

TEST_F(InterfaceOpen, AFlatbedWhoseLibraryDoesNotLoadLeavesTheFeederAlone) {
  Install("simduplex");
  // The flatbed folder stays, so the feeder announces its flatbed, but its
  // library is gone.
  ASSERT_EQ(0, unlink(Lib("simduplexflatbed").c_str()));
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->InterfaceOpen(DEV_DRIVER_DEFAULT));
  EXPECT_EQ(DB_FIRMWARE_ADF, m_dev->GetDevImpl()->GetDevDevice()->GetFirmware());
  EXPECT_FALSE(FlatbedKey());
  EXPECT_TRUE(Logged("***Running without flatbed: failed to load library 2..."));
}

TEST_F(InterfaceOpen, AFeederThatDoesNotOpenFailsTheOpenUnloaded) {
  Install("simsimplex");
  testsupport::DeviceLibrary adf(Lib("simsimplex"));
  adf.pfnAnswer("interfaceopen", "fail");
  EXPECT_EQ(DEV_STS_FAIL, m_dev->InterfaceOpen(DEV_DRIVER_DEFAULT));
  EXPECT_EQ(DB_FIRMWARE_NONE, m_dev->GetDevImpl()->GetDevDevice()->GetFirmware());
  EXPECT_TRUE(Logged("Failed to open interface 1..."));
  adf.pfnReset();
}

TEST_F(InterfaceOpen, WiaAndStiCallersChooseTheirHalvesByTheModelLibrary) {
  Install("simduplex");
  // A WIA caller whose model library exists and whose default is the
  // flatbed loads nothing.
  Allow(DB_ID_FIRMWARE, {1, 2}, 2);
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->InterfaceOpen(DEV_DRIVER_WIA));
  EXPECT_EQ(DB_FIRMWARE_NONE, m_dev->GetDevImpl()->GetDevDevice()->GetFirmware());
  EXPECT_TRUE(Logged("Skip loading firmware"));
  EXPECT_STREQ("", m_dev->GetDriverEventName());

  // An STI caller without the model library (only its WIA-named copy is
  // installed) opens the flatbed alone and records the model folder as the
  // flatbed's.
  Cfg(OS_CFGTAG_MODELDIRECTORY, "simduplexflatbed");
  ASSERT_EQ(0, unlink(Lib("simduplexflatbed").c_str()));
  ASSERT_TRUE(testsupport::InstallDeviceLibrary(m_system, "simduplexflatbed", "devicewia"));
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->InterfaceOpen(DEV_DRIVER_STI));
  EXPECT_EQ(DB_FIRMWARE_FLATBED, m_dev->GetDevImpl()->GetDevDevice()->GetFirmware());
  EXPECT_STREQ("simduplexflatbed", m_database->ConfigGetString("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER));
  m_dev->InterfaceClose();
}

TEST_F(InterfaceOpen, TenCyclesOfOpenAndClose) {
  Install("simduplex", true);
  for (int i = 0; i < 10; i++) {
    if (i) {
      FreshDatabase();
      m_dev = std::make_unique<CDev>(m_database.get(), nullptr, nullptr, nullptr, &m_pdevdata);
    }
    ASSERT_EQ(DEV_STS_SUCCESS, m_dev->InterfaceOpen(DEV_DRIVER_DEFAULT)) << i;
    EXPECT_EQ(DEV_FIRMWARE_BOTH, m_dev->GetDevImpl()->GetDevDevice()->GetFirmware()) << i;
    m_dev->InterfaceClose();
  }
  for (const std::string& lib : {m_zibroLib, m_zibroFlatbedLib}) {
    const std::vector<std::string> zibro = testsupport::ZibroTasks(lib);
    EXPECT_EQ(10, std::count(zibro.begin(), zibro.end(), "interfaceopen")) << lib;
    EXPECT_EQ(10, std::count(zibro.begin(), zibro.end(), "interfaceclose")) << lib;
  }
}

}  // namespace
