// Shared by the XML tests: the process-wide memory and a debug log in a
// private temporary folder, for the life of a test.
#ifndef TEST_COSXML_SUPPORT_H
#define TEST_COSXML_SUPPORT_H

#include <string>

#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "tests/support/support.h"

class XmlTestServices {
 public:
  explicit XmlTestServices(int a_iDebugLevel = 0)
      : m_mem(OS_MEM_METHOD_MALLOC, 1), m_log("xmltest", (m_dir / "xml.log").c_str(), a_iDebugLevel, "") {
    g_poslog = &m_log;
  }
  ~XmlTestServices() {
    if (g_poslog == &m_log) g_poslog = nullptr;
  }

  std::string LogText() const {
    std::string path = m_dir / "xml.log";
    return testsupport::FileExists(path) ? testsupport::ReadFileText(path) : std::string();
  }
  bool Logged(const std::string& a_text) const { return LogText().find(a_text) != std::string::npos; }
  const testsupport::TempDir& Dir() const { return m_dir; }

 private:
  testsupport::TempDir m_dir;
  COsMem m_mem;
  COsLog m_log;
};

#endif
