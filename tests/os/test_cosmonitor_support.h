// The scanner service's world in a test's private folder: model folders
// with the device-library stand-in under SystemDirectory, its DEVICECONFIG
// replaced where a test needs another kind of model, and the service's
// filters and lists folders.
#ifndef TEST_COSMONITOR_SUPPORT_H
#define TEST_COSMONITOR_SUPPORT_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "os/os_cosresource.h"
#include "tests/os/test_cosusb_support.h"
#include "tests/support/devicelib_install.h"

// The kinds of installed model a test may want.
enum class ModelKind {
  kService,         // its library uses the scanner service, USB only
  kNetwork,         // uses the service and is network capable
  kNoService,       // does not use the service
  kNoDeviceEvent,   // uses the service, but its library has no DeviceEvent
};

inline std::string DeviceConfigOf(ModelKind a_kind, const std::string& a_model) {
  std::string wire = a_kind == ModelKind::kNetwork ? "<ether><vid>0x40</vid><pid>0x301</pid></ether>"
                                                   : "<usb><vid>0x40</vid><pid>0x201</pid></usb>";
  std::string service = a_kind == ModelKind::kNoService ? "false" : "true";
  return "<deviceconfig><devdevicelist><device><group>models</group><devicetype>adf</devicetype><model>" + a_model +
         "</model><folder>" + a_model + "</folder><vsscannerservice>" + service + "</vsscannerservice>" + wire +
         "</device></devdevicelist></deviceconfig>";
}

class MonitorTest : public DeviceAccessTest {
 protected:
  void SetUp() override {
    DeviceAccessTest::SetUp();
    m_env.emplace_back("VSQ_FORCEPROBE", nullptr);
    m_env.emplace_back("VSQ_MONITORMASK", nullptr);
    m_env.emplace_back("VSQ_MONITORFOLDER", nullptr);
    m_env.emplace_back("VSQ_QUORTSTASVSSCANNERSERVICE", nullptr);
    Cfg(OS_CFGTAG_APPLICATION, "/opt/x/vsscannerservice/vsscannerservice");
  }

  void TearDown() override {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
    DeviceAccessTest::TearDown();
  }

  // A FIFO in place of a tool's event stream (udevadm's, avahi-browse's),
  // which the monitor tools' stand-in reads from the file that a_szEnv
  // names: the test writes the events to m_fd with Send, held open so
  // that the reader never meets an end.
  void MakeToolFifo(const char* a_szName, const char* a_szEnv) {
    m_fifo = m_dir / a_szName;
    ASSERT_EQ(0, mkfifo(m_fifo.c_str(), 0600));
    m_fd = open(m_fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(m_fd, 0);
    m_env.emplace_back(a_szEnv, m_fifo.c_str());
  }
  void MakeUdevFifo() { MakeToolFifo("udev.fifo", "MONITORTOOLS_UDEV_FIFO"); }
  void Send(const std::string& a_text) { ASSERT_EQ((ssize_t)a_text.size(), write(m_fd, a_text.data(), a_text.size())); }

  std::string System() const { return m_dir / "system"; }
  std::string Filters() const { return m_dir / "common/vsscannerservice/filters"; }

  // SystemDirectory/<model>/lib/device.so with the configuration of its
  // kind.
  bool InstallModel(const std::string& a_model, ModelKind a_kind) {
    std::string library = System() + "/" + a_model + "/lib/device.so";
    if (a_kind == ModelKind::kNoDeviceEvent) {
      // Any library without the export will do: the OpenUSB stand-in.
      mkdir((System() + "/" + a_model).c_str(), 0755);
      mkdir((System() + "/" + a_model + "/lib").c_str(), 0755);
      testsupport::WriteFileText(library, testsupport::ReadFileText(BuiltBesideDriver("sim/openusb/libopenusb.so")));
    } else if (!testsupport::InstallDeviceLibrary(System(), a_model, "device")) {
      return false;
    }
    std::string config = DeviceConfigOf(a_kind, a_model);
    COsResource resource;
    return resource.Update(library.c_str(), "DEVICECONFIG", OS_RESOURCETYPE_FILE, config.size(),
                           const_cast<char*>(config.data()), 0, nullptr) == OS_STS_SUCCESS;
  }

  void WriteFilter(const std::string& a_name, const std::string& a_text) {
    mkdir((m_dir / "common/vsscannerservice").c_str(), 0755);
    mkdir(Filters().c_str(), 0755);
    testsupport::WriteFileText(Filters() + "/" + a_name, a_text);
  }

  static std::string UsbFilter(const std::string& a_model, const std::string& a_pid = "0x201") {
    return "<devicelist><device><group>models</group><devicetype>adf</devicetype><folder>" + a_model +
           "</folder><vsscannerservice>true</vsscannerservice><usb><vid>0x40</vid><pid>" + a_pid +
           "</pid></usb></device></devicelist>";
  }

  std::deque<testsupport::ScopedEnv> m_env;
  std::string m_fifo;
  int m_fd = -1;
};

#endif
