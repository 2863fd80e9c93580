// A device data store in a private layout: the data root, the second data
// root and the model folder of the simulated duplex scanner, a settings
// database whose model configuration the tests fill, and a Python process
// that holds a file lock the way another process would.
#ifndef TEST_CDEVDATA_SUPPORT_H
#define TEST_CDEVDATA_SUPPORT_H

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <map>
#include <regex>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "dev/dev_cdevdata.h"
#include "os/os_coscfg.h"
#include "tests/support/platform_test.h"

namespace devdatatest {

// The text of the first element of the name, CDATA unwrapped.
inline std::string Element(const std::string& a_text, const std::string& a_name) {
  std::smatch match;
  return std::regex_search(a_text, match, std::regex("<" + a_name + ">(?:<!\\[CDATA\\[)?([^<\\]]*)")) ? match[1].str()
                                                                                                       : "";
}

// Holds an exclusive flock (or, with "lockf", a record lock) on a file
// until a release file appears (at most a minute), printing "locked" once
// it holds it; with "try" it only tries a record lock and prints the
// outcome.
inline const char kPythonLocker[] =
    "import fcntl,os,sys,time\n"
    "mode,path,release=sys.argv[1],sys.argv[2],sys.argv[3]\n"
    "fd=os.open(path,os.O_RDWR|os.O_CREAT,0o644)\n"
    "if mode=='try':\n"
    "  try:\n"
    "    fcntl.lockf(fd,fcntl.LOCK_EX|fcntl.LOCK_NB); print('acquired',flush=True)\n"
    "  except OSError: print('refused',flush=True)\n"
    "  sys.exit(0)\n"
    "fcntl.flock(fd,fcntl.LOCK_EX)\n"
    "print('locked',flush=True)\n"
    "end=time.time()+60\n"
    "while not os.path.exists(release) and time.time()<end: time.sleep(0.01)\n";

class DevDataTest : public testsupport::PlatformTest {
 protected:
  DevDataTest() : PlatformTest({"devdata", "devdata.log", 1, nullptr, true, true}) {}

  void SetUp() override {
    PlatformTest::SetUp();
    MakeLogDirectory();
    mkdir((m_dir / "root").c_str(), 0755);
    Cfg(OS_CFGTAG_ROOTPATH, m_dir / "root");
    Cfg(OS_CFGTAG_LEGACYROOTPATH, m_dir / "root");
    Cfg(OS_CFGTAG_MODELDIRECTORYREAL, "simduplex");
    Cfg(OS_CFGTAG_HOMEDIRECTORY, m_dir / "home/simduplex");
    Cfg(OS_CFGTAG_APPLICATION, "/usr/bin/scanapp");
    m_database = std::make_unique<CDatabase>();
    ASSERT_TRUE(m_database->IsConstructed());
    m_database->ConfigEnumAdd("serialnumber", "SN1001", DB_CONFIG_TARGET_ADF);
  }
  void TearDown() override {
    m_database.reset();
    PlatformTest::TearDown();
  }

  // The store keeps the pointer it is given: the texts live with the test.
  void Cfg(unsigned int a_u32Tag, const std::string& a_value, unsigned int a_u32Section = OS_CFGSECTION_MAIN) {
    m_values.push_back(a_value);
    m_set[{a_u32Section, a_u32Tag}] = m_values.back().c_str();
    g_poscfg->Set(a_u32Section, a_u32Tag, m_values.back().c_str());
  }

  // A driver's configuration store in place of the utility's, with the
  // driver's own section 1001 (dsIdentity) and its tags 1001 to 1040, and
  // every value set so far; the database is made anew.
  void UseDriverConfiguration() {
    m_database.reset();
    for (unsigned int tag = 1001; tag <= 1040; tag++) m_tagNames.push_back("Tag" + std::to_string(tag));
    for (unsigned int i = 0; i < m_tagNames.size(); i++) m_tags.push_back({m_tagNames[i].c_str(), 1001 + i});
    m_tags.push_back({nullptr, 1000});
    m_sections = {{"dsIdentity", 1001}, {nullptr, 1000}};
    m_tagData.assign(2 * (m_tagNames.size() + 1), nullptr);
    delete m_cfg;
    testsupport::ScopedEnv root("VSQ_SHGETFOLDERPATH", m_dir.path().c_str());
    char arguments[256];
    snprintf(arguments, sizeof arguments,
             "<arguments><cfgsectionptr>%p</cfgsectionptr><cfgtagptr>%p</cfgtagptr><cfgdataptr>%p</cfgdataptr>"
             "</arguments>",
             (void*)m_sections.data(), (void*)m_tags.data(), (void*)m_tagData.data());
    OsCfgVersion version = {};
    m_cfg = new COsCfg("devdata", OS_CFG_ENTITY_DRIVER, arguments, &version, false, nullptr);
    testsupport::ExpectPrivateLayout(m_cfg);
    for (const auto& value : m_set) g_poscfg->Set(value.first.first, value.first.second, value.second);
    m_database = std::make_unique<CDatabase>();
    m_database->ConfigEnumAdd("serialnumber", "SN1001", DB_CONFIG_TARGET_ADF);
  }
  std::string ModelData() const { return m_dir / "root/simduplex/data"; }
  std::string DeviceFolder(const char* a_szSerial = "SN1001") const { return ModelData() + "/" + a_szSerial; }

  // The serial number the device reported, as the database holds it.
  void DeviceSerialNumber(const char* a_szSerial) {
    CDbDatum* datum = CDbDatum::DbDatumFind(0, DB_ID_SERIALNUMBER, DB_BIN_MACHINE);
    ASSERT_NE(nullptr, datum);
    datum->SetAccess(DB_ACCESS_READWRITE);
    ASSERT_EQ(DB_STS_SUCCESS, (EDBSTS)datum->SetCurrentString(a_szSerial));
  }

  std::deque<std::string> m_values;
  std::map<std::pair<unsigned int, unsigned int>, const char*> m_set;
  std::unique_ptr<CDatabase> m_database;
  std::vector<std::string> m_tagNames;
  std::vector<OsCfgLookup> m_tags;
  std::vector<OsCfgLookup> m_sections;
  std::vector<const char*> m_tagData;
};

}  // namespace devdatatest

#endif
