// The fixture most platform tests start from: the process-wide objects as
// the services start leaves them, rooted in a private temporary folder — a
// debug log, tracked memory and, when asked, a configuration store.  They go
// in the reverse order, and the log pointer goes back to what it was.
#ifndef TEST_PLATFORM_TEST_H
#define TEST_PLATFORM_TEST_H

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "tests/support/support.h"

namespace testsupport {

// Tests never write under the system's folders: a configuration whose
// layout resolves there fails the test at once, loudly.
inline void ExpectPrivateLayout(COsCfg* a_pcfg) {
  if (!a_pcfg) return;
  for (unsigned int tag : {OS_CFGTAG_ROOTPATH, OS_CFGTAG_LOGDIRECTORY, OS_CFGTAG_VSQ_LOG}) {
    std::string path = a_pcfg->Get(OS_CFGSECTION_MAIN, tag);
    for (const char* system : {"/var/", "/opt/", "/tmp/vsq.log"})
      if (path.compare(0, strlen(system), system) == 0)
        ADD_FAILURE() << "the test's layout resolves under the system's folders: " << path;
  }
}

struct PlatformSetup {
  const char* szName;               // the log's and the configuration's module name
  const char* szLogFile;            // inside the test's folder
  int iDebugLevel;
  const char* szFilter;
  bool blMemory;                    // a tracked allocator
  bool blConfiguration;             // a configuration store
};

class PlatformTest : public ::testing::Test {
 protected:
  explicit PlatformTest(const PlatformSetup& a_setup) : m_setup(a_setup) {}

  void SetUp() override {
    ASSERT_FALSE(m_dir.path().empty());
    m_logPath = m_dir / m_setup.szLogFile;
    m_savedLog = g_poslog;
    m_log = new COsLog(m_setup.szName, m_logPath.c_str(), m_setup.iDebugLevel, m_setup.szFilter);
    g_poslog = m_log;
    if (m_setup.blMemory) m_mem = new COsMem(OS_MEM_METHOD_MALLOC, 1);
    if (m_setup.blConfiguration) MakeConfiguration();
  }
  void TearDown() override {
    delete m_cfg;
    m_cfg = nullptr;
    delete m_mem;
    m_mem = nullptr;
    g_poslog = m_savedLog;
    delete m_log;
    m_log = nullptr;
  }

  // A configuration store of a utility, version all zeros.
  void MakeConfiguration() {
    OsCfgVersion version = {};
    m_cfg = new COsCfg(m_setup.szName, OS_CFG_ENTITY_UTILITY, nullptr, &version, false, nullptr);
    ExpectPrivateLayout(m_cfg);
  }

  // A "logs" folder of the test's own, made the configured log directory.
  void MakeLogDirectory() {
    m_logDir = m_dir / "logs";
    mkdir(m_logDir.c_str(), 0700);
    g_poscfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY, m_logDir.c_str());
  }

  std::string LogText() const { return FileExists(m_logPath) ? ReadFileText(m_logPath) : std::string(); }
  bool Logged(const std::string& a_text) const { return LogText().find(a_text) != std::string::npos; }

  TempDir m_dir;
  std::string m_logPath;
  COsLog* m_log = nullptr;
  COsMem* m_mem = nullptr;
  COsCfg* m_cfg = nullptr;
  std::string m_logDir;

 private:
  PlatformSetup m_setup;
  COsLog* m_savedLog = nullptr;
};

}  // namespace testsupport

#endif
