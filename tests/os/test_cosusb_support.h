// A platform rooted in a private folder with the layout device access reads:
// the shared common folder (with the scanner service's lists), the common
// folder, the system folder of the model libraries, the model configuration
// root and the application root with its per-user copies.
#ifndef TEST_COSUSB_SUPPORT_H
#define TEST_COSUSB_SUPPORT_H

#include <sys/stat.h>

#include <deque>
#include <string>

#include "tests/support/platform_test.h"

class DeviceAccessTest : public testsupport::PlatformTest {
 protected:
  explicit DeviceAccessTest(int a_iDebugLevel = 1)
      : PlatformTest({"cosusbtest", "test.log", a_iDebugLevel, nullptr, true, true}) {}

  void SetUp() override {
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
