// Shared by the configuration tests: a configuration of a driver named drv,
// loaded in a private folder (a relocated tree in which nothing is
// created), with the allocator it needs.
#ifndef TEST_COSCFG_SUPPORT_H
#define TEST_COSCFG_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/os_coscfg.h"
#include "os/os_cosmem.h"
#include "tests/support/platform_test.h"
#include "tests/support/support.h"

namespace coscfgtest {

// The names in a folder, hidden ones too, as ls sorts them.
inline std::vector<std::string> FolderNames(const std::string& a_folder) {
  std::string out;
  testsupport::RunProgram({"ls", "-A", a_folder}, &out);
  std::vector<std::string> names;
  size_t start = 0, end;
  while ((end = out.find('\n', start)) != std::string::npos) {
    names.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

class PrivateConfiguration : public ::testing::Test {
 protected:
  testsupport::TempDir m_dir;
  testsupport::ScopedEnv m_root{"VSQ_SHGETFOLDERPATH", m_dir.path().c_str()};
  testsupport::ScopedEnv m_nologging{"VSQ_NOLOGGING", "1"};
  testsupport::ScopedEnv m_override{"VSQ_OVERRIDEINI", nullptr};
  COsMem* m_pmem = nullptr;
  COsCfg* m_pcfg = nullptr;

  // The configuration loads itself and becomes g_poscfg.
  void StartConfiguration(const OsCfgVersion& a_version, const char* a_szArguments = nullptr) {
    m_pmem = new COsMem(OS_MEM_METHOD_MALLOC, 1);
    m_pcfg = new COsCfg("drv", OS_CFG_ENTITY_DRIVER, a_szArguments, &a_version, false, "/usr/bin/prog");
    testsupport::ExpectPrivateLayout(m_pcfg);
  }
  void StartConfiguration() { StartConfiguration({"09", "00", "00", "00", "02", "05", "2019"}); }
  void TearDown() override {
    delete m_pcfg;
    m_pcfg = nullptr;
    delete m_pmem;
    m_pmem = nullptr;
  }
};

}  // namespace coscfgtest

#endif
