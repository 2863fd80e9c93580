// A driver opened through its task road on a simulated model: the
// device-manager library and image-processing stand-ins installed in a
// private system folder, the interface opened and (on request) the session
// begun, and tasks run as a host runs them.
#ifndef TEST_DRV_SCAN_SUPPORT_H
#define TEST_DRV_SCAN_SUPPORT_H

#include <sys/stat.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "drv/drv_cdriver.h"
#include "os/os_costime.h"
#include "tests/drv/test_drv_support.h"
#include "tests/support/devicelib_install.h"
#include "tests/support/zibro_standin.h"

namespace drvtest {

class DriverSessionTest : public DriverPlatformTest {
 protected:
  void SetUp() override {
    DriverPlatformTest::SetUp();
    m_system = m_dir / "system";
    mkdir(m_system.c_str(), 0755);
    ASSERT_TRUE(testsupport::InstallDeviceLibraries(m_system, "device", true));
    Cfg(OS_CFGTAG_SYSTEMDIRECTORY, m_system);
    Cfg(OS_CFGTAG_ROOTCOMMONDIRECTORY, m_dir / "common");
    // The device data a session leaves (online marker, device file, scan
    // history, accumulators) stays in the test's own folder.
    for (unsigned int tag : {OS_CFGTAG_ROOTPATH, OS_CFGTAG_ROOTPATHSHARED, OS_CFGTAG_LEGACYROOTPATH})
      Cfg(tag, m_dir / "root");
  }
  void TearDown() override {
    m_driver.reset();
    m_device.reset();
    DriverPlatformTest::TearDown();
  }

  // The store keeps the pointer it is given: the texts live as long as the
  // test.
  void Cfg(unsigned int a_u32Tag, const std::string& a_value, unsigned int a_u32Section = OS_CFGSECTION_MAIN) {
    m_values.push_back(a_value);
    m_cfg->Set(a_u32Section, a_u32Tag, m_values.back().c_str());
  }

  // The driver made and its interface opened on the model; the device
  // stand-in that the driver loads is steered through m_device, and feeds
  // batches of a_iSheets sheets.
  void OpenInterface(const std::string& a_model, int a_iSheets = 2) {
    PrepareModel(a_model, a_iSheets);
    if (HasFatalFailure()) return;
    const std::string reply =
        Command("<interfaceopen><callername>scanapp</callername><simulate><simulation>on</simulation><simmodel>" +
                a_model + "</simmodel></simulate></interfaceopen>");
    ASSERT_EQ("success", Status(reply)) << reply << LogText();
  }

  // The stand-ins made ready for the model and the driver made, its
  // interface not yet opened.
  void PrepareModel(const std::string& a_model, int a_iSheets = 2) {
    m_driver.reset();
    ASSERT_FALSE(testsupport::InstallZibro(m_system, a_model, false).empty());
    m_device = std::make_unique<testsupport::DeviceLibrary>(m_system + "/" + a_model + "/lib/device.so");
    ASSERT_TRUE(m_device->IsLoaded());
    m_images = m_dir / "images";
    mkdir(m_images.c_str(), 0755);
    if (m_device->pfnScanBatch) m_device->pfnScanBatch(a_iSheets, m_images.c_str());
    Cfg(OS_CFGTAG_MODELDIRECTORYREAL, a_model);
    Cfg(OS_CFGTAG_MODELDIRECTORY, a_model);
    m_driver = std::make_unique<CDriver>(&m_published);
    ASSERT_TRUE(m_driver->IsCreated());
    // The name of the model's device library is the device's own value,
    // which nothing in the library gives yet: the test answers it.
    CDbDatum* dll = CDbDatum::DbDatumFindQuick(0, DB_ID_DEVICEDLL, DB_BIN_MACHINE);
    ASSERT_NE(nullptr, dll);
    dll->RegisterCallback(DB_CALLBACK_GETSTRING, DeviceLibraryName, nullptr);
  }

  // The session begun besides.
  void Open(const std::string& a_model, const std::string& a_sessionChildren = "", int a_iSheets = 2) {
    OpenInterface(a_model, a_iSheets);
    if (HasFatalFailure()) return;
    const std::string reply = Command("<sessionbegin>" + a_sessionChildren + "</sessionbegin>");
    ASSERT_EQ("success", Status(reply)) << reply;
  }

  // The feeder as the current half (a session begin leaves the last half
  // it opened), with a paper sensor that the driver asks (the simulated
  // feeder has none of its own) and a transport that starts by itself, out
  // of preview: a calibration then waits for paper in an empty feeder.
  void PrepareFeederWithSensor() {
    Cfg(OS_CFGTAG_FORCE_FEEDERLOADED, "1");
    CDatabase* database = CDbDatum::GetDatabase();
    database->SetCurrentLongFromId(DB_ID_PREVIEWMODE, 1, false);
    database->SetCurrentLongFromId(DB_ID_FIRMWARE, DB_FIRMWARE_ADF, false);
    database->ConfigSetString("paperdetectable", "", DB_CONFIG_TARGET_ADF);
    database->SetCurrentLongFromId(DB_ID_TRANSPORTAUTOSTART, DB_ID_TRANSPORTAUTOSTART_ENUM_TRUE, false);
    ASSERT_TRUE(database->ConfigExists("paperdetectable", DB_CONFIG_TARGET_SCANNER));
  }

  static EOSSTS DeviceLibraryName(void* a_pv) {
    static_cast<DbCallbackInfo*>(a_pv)->pdbdatum->CopyCurrentString("device");
    return OS_STS_SUCCESS;
  }

  std::string Command(const std::string& a_body) {
    const std::string task = Task(++m_lTask, a_body);
    const char* reply = nullptr;
    m_driver->DriverEntry(task.c_str(), &reply);
    return reply ? reply : "";
  }

  // Polls <getoutput> until an answer other than noimageready, within a
  // generous bound.
  std::string NextOutput() {
    const long long deadline = OsTimeMonotonicMs() + 120000;
    std::string reply;
    while (OsTimeMonotonicMs() < deadline) {
      reply = Command("<getoutput/>");
      if (Status(reply) != "noimageready") return reply;
      COsTime::Sleep(5);
    }
    ADD_FAILURE() << "no output within the bound";
    return reply;
  }

  // One output image as the host sees it.
  struct Image {
    std::string szReply;
    std::string szFile;
  };

  // Takes every image up to the scan's final status, ending each one as a
  // host does; gives the images and the final reply.
  std::vector<Image> Drain(std::string* a_pszFinal) {
    std::vector<Image> images;
    for (int guard = 0; guard < 1000; guard++) {
      const std::string reply = NextOutput();
      if (Status(reply) != "success") {
        if (Status(reply) == "endofsheet") continue;
        if (a_pszFinal) *a_pszFinal = reply;
        return images;
      }
      const std::string file = Element(reply, "imagefilename");
      images.push_back({reply, file});
      const std::string ended = Command("<imageend><imagefilename>" + file + "</imagefilename></imageend>");
      EXPECT_EQ("success", Status(ended)) << ended;
    }
    ADD_FAILURE() << "the scan never ended";
    return images;
  }

  CDevData* m_published = nullptr;
  std::unique_ptr<testsupport::DeviceLibrary> m_device;
  std::string m_images;
  std::unique_ptr<CDriver> m_driver;
  std::string m_system;
  std::deque<std::string> m_values;
  long m_lTask = 0;
};

}  // namespace drvtest

#endif
