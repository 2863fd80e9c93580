// The device-manager link against the library stand-in: a facade whose
// body holds the link, on a database that starts without a model, with the
// stand-in installed for every model of the library's DBCONFIG.
#ifndef TEST_DEV_LINK_SUPPORT_H
#define TEST_DEV_LINK_SUPPORT_H

#include <memory>
#include <string>
#include <vector>

#include "dev/dev_cdev.h"
#include "dev/dev_cdevdevice.h"
#include "dev/dev_cdevimpl.h"
#include "tests/dev/test_dev_support.h"
#include "tests/support/devicelib_install.h"

namespace devtest {

class DeviceLinkTest : public DeviceLayerTest {
 protected:
  void SetUp() override {
    DeviceLayerTest::SetUp();
    ASSERT_NE(nullptr, BuildDatabase());
    Allow(DB_ID_FIRMWARE, {1, 2}, 1);
    Allow(DB_ID_DEVICEONLINE, {1, 2}, 1);
    Allow(DB_ID_DEVICEDLL, {}, 0);
    ASSERT_EQ(DB_STS_SUCCESS, m_database->SetCurrentStringFromId(DB_ID_DEVICEDLL, "device"));
  }
  void TearDown() override {
    m_dev.reset();
    m_libraries.clear();
    DeviceLayerTest::TearDown();
  }

  // The stand-in for every model (and the flatbeds when asked), the model
  // folder the feeder is opened from, and a facade with its link.
  void Install(const std::string& a_model, bool a_blFlatbeds = true, const std::string& a_name = "device") {
    ASSERT_TRUE(testsupport::InstallDeviceLibraries(m_system, a_name, a_blFlatbeds));
    Model(a_model);
    m_dev = std::make_unique<CDev>(m_database.get(), nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, m_dev->GetDevImpl());
    ASSERT_EQ(DEV_STS_SUCCESS, m_dev->GetDevImpl()->DevDeviceCreate());
    m_link = m_dev->GetDevImpl()->GetDevDevice();
  }

  std::string LibraryPath(const std::string& a_folder, const std::string& a_name = "device") const {
    return m_system + "/" + a_folder + "/lib/" + a_name + ".so";
  }

  // The copy of the stand-in in the folder, to steer and read.
  testsupport::DeviceLibrary& Library(const std::string& a_folder, const std::string& a_name = "device") {
    m_libraries.push_back(std::make_unique<testsupport::DeviceLibrary>(LibraryPath(a_folder, a_name)));
    EXPECT_TRUE(m_libraries.back()->IsLoaded()) << a_folder;
    return *m_libraries.back();
  }

  EDEVSTS Open(EDBID_FIRMWARE a_half) {
    return m_dev->GetDevImpl()->DevDeviceOpenHalf(a_half, a_half == DB_FIRMWARE_FLATBED);
  }

  // The session of the opened halves: the flatbed's first, then the
  // feeder's, whose completion builds the model configuration.
  EDEVSTS Begin() {
    if (m_link->GetFirmware() & DB_FIRMWARE_FLATBED) {
      const EDEVSTS edevsts = m_link->SessionBegin(MessageProc, DB_FIRMWARE_FLATBED, nullptr, nullptr);
      if (edevsts != DEV_STS_SUCCESS) return edevsts;
    }
    return m_link->SessionBegin(MessageProc, DB_FIRMWARE_ADF, nullptr, nullptr);
  }

  static void MessageProc(EDEVDLG a_edevdlg, EDEVMSG a_edevmsg, char*, int a_iTimeout, EDEVBUTTONS) {
    s_messages.push_back({a_edevdlg, a_edevmsg, a_iTimeout});
  }
  struct Message {
    EDEVDLG edevdlg;
    EDEVMSG edevmsg;
    int iTimeout;
  };
  static inline std::vector<Message> s_messages;

  std::unique_ptr<CDev> m_dev;
  CDevDevice* m_link = nullptr;
  std::vector<std::unique_ptr<testsupport::DeviceLibrary>> m_libraries;
};

// How many tasks of the command the copy received.
inline int Received(const testsupport::DeviceLibrary& a_library, const std::string& a_command) {
  int count = 0;
  for (const std::string& task : a_library.Tasks())
    if (task.find("<" + a_command + ">") != std::string::npos) count++;
  return count;
}

// The last task of the command the copy received.
inline std::string LastTask(const testsupport::DeviceLibrary& a_library, const std::string& a_command) {
  std::string last;
  for (const std::string& task : a_library.Tasks())
    if (task.find("<" + a_command + ">") != std::string::npos) last = task;
  return last;
}

}  // namespace devtest

#endif
