// A device layer opened through the facade on a simulated model, with its
// session begun through the device-manager link (as the session begin
// will), the database's configuration series sent to the device and the
// component, and a batch of sheets waiting in the device stand-in: what
// the scan tests drive.
#ifndef TEST_SCAN_SUPPORT_H
#define TEST_SCAN_SUPPORT_H

#include <sys/stat.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbmakexml.h"
#include "dev/dev_cdev.h"
#include "dev/dev_cdevdevice.h"
#include "dev/dev_cdevimpl.h"
#include "dev/dev_cdevzibro.h"
#include "os/os_costime.h"
#include "os/os_cosxmltask.h"
#include "tests/dev/test_dev_link_support.h"
#include "tests/support/devicelib_install.h"
#include "tests/support/zibro_standin.h"

namespace devtest {

// One image or status handed to the caller.
struct Output {
  EDEVSTS edevsts;
  std::string szReport;
};

inline std::string Element(const std::string& a_report, const std::string& a_name) {
  std::smatch match;
  return std::regex_search(a_report, match, std::regex("<" + a_name + ">([^<]*)</" + a_name + ">")) ? match[1].str()
                                                                                                   : "";
}

class ScanTest : public DeviceLayerTest {
 protected:
  explicit ScanTest(bool a_blDriverTables = false) : DeviceLayerTest(1, a_blDriverTables) {}

  void SetUp() override {
    DeviceLayerTest::SetUp();
    MakeLogDirectory();
    Cfg(OS_CFGTAG_FORCE_ZIBROCALL, "1");
    // The shared root holds a network scanner's ping lock: inside the
    // test's folder, so that parallel runs never share it.
    for (unsigned tag : {OS_CFGTAG_ROOTCOMMONDIRECTORY, OS_CFGTAG_ROOTCOMMONDIRECTORYSHARED}) Cfg(tag, m_dir / "common");
    Cfg(OS_CFGTAG_CONST_INI, m_dir / "const.ini");
    Cfg(OS_CFGTAG_CONST_INI_SHARED, m_dir / "const.ini");
    m_images = m_dir / "images";
    mkdir(m_images.c_str(), 0755);
  }
  void TearDown() override {
    m_dev.reset();
    m_feeder.reset();
    DeviceLayerTest::TearDown();
  }

  // The model opened through the facade and its session begun; with
  // a_blZibro the component takes part in scans.
  void Open(const std::string& a_model, bool a_blZibro = true) {
    OpenInterface(a_model, a_blZibro, false);
    if (HasFatalFailure()) return;
    ASSERT_EQ(DEV_STS_SUCCESS, m_link->SessionBegin(MessageProc, DB_FIRMWARE_ADF, nullptr, nullptr));
    ASSERT_EQ(DEV_STS_SUCCESS,
              m_link->RegisterCallback(DB_FIRMWARE_ADF, "imageavailable", CDevImpl::CallBackImageAvailable, m_impl));
    if (a_blZibro) {
      ASSERT_EQ(OS_STS_SUCCESS, m_impl->GetDevZibro()->SessionBegin(DB_FIRMWARE_ADF));
    }
    m_impl->AllowNotifyImageAvailable(true);
  }

  // The model's interface opened through the facade, no session begun;
  // with a_blFlatbeds the model's flatbed half is installed too.
  void OpenInterface(const std::string& a_model, bool a_blZibro, bool a_blFlatbeds) {
    ASSERT_TRUE(testsupport::InstallDeviceLibraries(m_system, "device", a_blFlatbeds));
    if (a_blZibro) {
      ASSERT_FALSE(testsupport::InstallZibro(m_system, a_model, false).empty());
    }
    ASSERT_NE(nullptr, BuildDatabase());
    Allow(DB_ID_FIRMWARE, {1, 2}, 1);
    Allow(DB_ID_DEVICEONLINE, {1, 2}, 1);
    Allow(DB_ID_DEVICEDLL, {}, 0);
    ASSERT_EQ(DB_STS_SUCCESS, m_database->SetCurrentStringFromId(DB_ID_DEVICEDLL, "device"));
    // The default profile starts in preview, with paper on demand and
    // without the transport's auto start.  A scan from the host leaves
    // preview before it begins; these scans feed every sheet without
    // waiting for the caller, and a model that detects paper is asked
    // whether paper waits (only with auto start on does the scan ask it).
    Allow(DB_ID_PREVIEWMODE, {1, 2}, 1);
    Allow(DB_ID_AUTOSCAN, {1, 2}, 2);
    Allow(DB_ID_TRANSPORTAUTOSTART, {1, 2}, 2);
    Model(a_model);
    Cfg(OS_CFGTAG_MODELDIRECTORY, a_model);
    m_feeder = std::make_unique<testsupport::DeviceLibrary>(m_system + "/" + a_model + "/lib/device.so");
    ASSERT_TRUE(m_feeder->IsLoaded());
    m_dev = std::make_unique<CDev>(m_database.get(), nullptr, nullptr, nullptr, &m_pdevdata);
    ASSERT_EQ(DEV_STS_SUCCESS, m_dev->InterfaceOpen(DEV_DRIVER_DEFAULT)) << LogText();
    m_impl = m_dev->GetDevImpl();
    m_link = m_impl->GetDevDevice();
  }

  // The camera bins enabled, at the resolution's enumeration value, and
  // whether the document is two-sided.
  void Cameras(const std::vector<int>& a_bins, int a_iResolution, bool a_blDuplex) {
    for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++) {
      bool on = false;
      for (int b : a_bins) on |= b == bin;
      Allow(DB_ID_CAMERAENABLE, {1, 2}, on ? 2 : 1, bin);
      Allow(DB_ID_XRESOLUTION, {4, 8, 10}, a_iResolution, bin);
      DeviceData(DB_ID_XRESOLUTION, bin);
    }
    Allow(DB_ID_INPUTDOCUMENT, {1, 2}, a_blDuplex ? 1 : 2);
  }

  // The configuration series, as the scan from the host will send it.
  void SendConfiguration() { ASSERT_EQ(DB_STS_SUCCESS, m_database->MakeXmlAll(SendZibro, SendDevice, this)); }
  static EOSSTS SendDevice(void* a_pv) {
    ScanTest* test = static_cast<ScanTest*>(a_pv);
    const char* reply = test->m_link->ScannerEntry(DB_FIRMWARE_ADF, CDbDatum::GetDbMakeXml()->GetXmlTask());
    return reply && strstr(reply, "<status>success</status>") ? OS_STS_SUCCESS : OS_STS_FAIL;
  }
  static EOSSTS SendZibro(void* a_pv) {
    ScanTest* test = static_cast<ScanTest*>(a_pv);
    if (!test->m_impl->GetDevZibro()->HaveAdf()) return OS_STS_SUCCESS;
    const char* reply = test->m_impl->GetDevZibro()->ZibEntry(DB_FIRMWARE_ADF, CDbDatum::GetDbMakeXml()->GetXmlTask());
    return reply && strstr(reply, "<status>success</status>") ? OS_STS_SUCCESS : OS_STS_FAIL;
  }

  // Takes every output up to the scan's final status, ending each image
  // as the host does; gives up after a generous bound.
  std::vector<Output> Drain(bool a_blImageEnd = true) {
    std::vector<Output> outputs;
    std::vector<char> report(65536);
    const long long deadline = OsTimeMonotonicMs() + 120000;
    while (OsTimeMonotonicMs() < deadline) {
      const EDEVSTS edevsts = m_dev->GetOutput(report.data(), (int)report.size(), nullptr, nullptr, nullptr);
      if (edevsts == DEV_STS_NOIMAGEAVAILABLE) {
        COsTime::Sleep(5);
        continue;
      }
      outputs.push_back({edevsts, edevsts == DEV_STS_SUCCESS ? std::string(report.data()) : std::string()});
      if (edevsts == DEV_STS_SUCCESS) {
        if (a_blImageEnd) m_dev->ImageEnd(report.data());
        continue;
      }
      if (edevsts != DEV_STS_ENDOFSHEET) break;
    }
    return outputs;
  }

  static void MessageProc(EDEVDLG a_edevdlg, EDEVMSG a_edevmsg, char*, int a_iValue, EDEVBUTTONS) {
    s_messages.push_back({a_edevdlg, a_edevmsg, a_iValue});
  }
  struct Message {
    EDEVDLG edevdlg;
    EDEVMSG edevmsg;
    int iValue;
  };
  static inline std::vector<Message> s_messages;

  std::string m_images;
  std::unique_ptr<testsupport::DeviceLibrary> m_feeder;
  std::unique_ptr<CDev> m_dev;
  CDevImpl* m_impl = nullptr;
  CDevDevice* m_link = nullptr;
  CDevData* m_pdevdata = nullptr;
};

}  // namespace devtest

#endif
