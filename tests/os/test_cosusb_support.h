// A platform rooted in a private folder with the layout device access reads:
// the shared common folder (with the scanner service's lists), the common
// folder, the system folder of the model libraries, the model configuration
// root and the application root with its per-user copies.
#ifndef TEST_COSUSB_SUPPORT_H
#define TEST_COSUSB_SUPPORT_H

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <string>

#include "os/os_cosusb.h"
#include "os/os_cosusbpnplist.h"
#include "tests/support/platform_test.h"

// A program the build placed beside the driver, by its path below the
// driver's folder ("sim/openusb/libopenusb.so").
inline std::string BuiltBesideDriver(const std::string& a_relative) {
  std::string lib = DRV_LIBRARY_PATH;
  return lib.substr(0, lib.rfind('/')) + "/" + a_relative;
}

// Installs the OpenUSB stand-in where the layer loads it.  0 when it is in
// place; 2 not root and 3 a foreign library in the way, where the test
// skips; anything else fails.
inline int InstallOpenUsb(std::string* a_poutput) {
  if (geteuid() != 0) {
    *a_poutput = "installing the OpenUSB stand-in in /usr/local/lib needs root";
    return 2;
  }
  int rc = testsupport::RunProgram({"bash", std::string(DRV_SOURCE_DIR) + "/tools/install-openusb.sh",
                                    BuiltBesideDriver("sim/openusb/libopenusb.so")},
                                   a_poutput);
  if (rc == 3) *a_poutput = "a libopenusb.so that is not the stand-in is installed: " + *a_poutput;
  return rc;
}

// The scanner-service stand-in where an installation keeps it, below the
// system folder; returns the program's path.
inline std::string InstallScannerService(const std::string& a_systemFolder) {
  mkdir((a_systemFolder + "/vsscannerservice").c_str(), 0755);
  std::string program = a_systemFolder + "/vsscannerservice/vsscannerservice";
  testsupport::WriteFileText(program, testsupport::ReadFileText(DRV_SOURCE_DIR "/sim/scannersvc/vsscannerservice_lists.py"));
  chmod(program.c_str(), 0755);
  return program;
}

// Starts it on a lists folder, for one model, under a process name of the
// test's own; true once its first lists are written.
inline bool StartScannerService(testsupport::ChildProcess* a_pservice, const std::string& a_program,
                                const std::string& a_lists, const std::string& a_name, const std::string& a_output) {
  return a_pservice->Start({a_program, "--lists", a_lists, "--name", a_name, "--model", "model1"}, a_output) &&
         a_pservice->WaitForOutput(a_output, "ready 1", 10000);
}

// A device as another process registers it in the plug-and-play list.
struct PnpDevice {
  EOSUSBWIRE eosusbwire = OS_USBWIRE_USB;
  const char* szGroup = "models";
  const char* szModel = "model1";
  const char* szSerial = "1001";
  const char* szName = "dev1";  // device file name, or mDNS name on a network wire
  int32_t lVid = 0x40;
  int32_t lPid = 0x101;
};

inline std::string PnpEntryOf(const PnpDevice& a_device) {
  OsUsbFind record = {};
  record.eosusbwire = a_device.eosusbwire;
  record.blComplete = true;
  strcpy(record.szGroup, a_device.szGroup);
  strcpy(record.szModelName, a_device.szModel);
  strcpy(record.szDeviceType, strcmp(a_device.szGroup, "models") ? "flatbedaccessory" : "adf");
  strcpy(record.szDeviceFriendlyName, a_device.szModel);
  strcpy(record.szSerialNumber, a_device.szSerial);
  if (a_device.eosusbwire == OS_USBWIRE_USB)
    strcpy(record.szDeviceFileName, a_device.szName);
  else
    strcpy(record.szMdnsName, a_device.szName);
  record.lVid = a_device.lVid;
  record.lPid = a_device.lPid;
  char entry[4096];
  BuildPnpListEntry(entry, sizeof entry, &record, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr);
  return entry;
}

class DeviceAccessTest : public testsupport::PlatformTest {
 protected:
  explicit DeviceAccessTest(int a_iDebugLevel = 1)
      : PlatformTest({"cosusbtest", "test.log", a_iDebugLevel, nullptr, true, true}) {}

  // What device access decides once per process is decided again for each
  // test, as after a restart of the services.
  void SetUp() override {
    OsUsbCleanupStatic();
    PlatformTest::SetUp();
    for (const char* folder : {"shared", "common", "system", "root", "apps"}) mkdir((m_dir / folder).c_str(), 0755);
    Cfg(OS_CFGTAG_ROOTCOMMONDIRECTORYSHARED, m_dir / "shared");
    Cfg(OS_CFGTAG_ROOTCOMMONDIRECTORY, m_dir / "common");
    Cfg(OS_CFGTAG_SYSTEMDIRECTORY, m_dir / "system");
    Cfg(OS_CFGTAG_ROOTPATH, m_dir / "root");
    Cfg(OS_CFGTAG_LEGACYROOTPATH, m_dir / "apps");
    Cfg(OS_CFGTAG_LOGINNAME, "tester");
    Cfg(OS_CFGTAG_MODELDIRECTORYREAL, "model1");
    Cfg(OS_CFGTAG_APPLICATION, "/usr/bin/scanapp");
  }

  void TearDown() override {
    OsUsbCleanupStatic();
    PlatformTest::TearDown();
  }

  // The store keeps the pointer it is given: the texts live as long as the
  // test.
  void Cfg(unsigned int a_u32Tag, const std::string& a_value, unsigned int a_u32Section = OS_CFGSECTION_MAIN) {
    m_values.push_back(a_value);
    g_poscfg->Set(a_u32Section, a_u32Tag, m_values.back().c_str());
  }

  std::deque<std::string> m_values;

  std::string Lists() const { return m_dir / "shared/vsscannerservice/lists"; }
};

#endif
