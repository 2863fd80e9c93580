// The device layer's tests start from a settings database that reads the
// built library's resources, in a private folder whose system directory
// holds the model folders the device-manager library stand-in is installed
// in.
#ifndef TEST_DEV_SUPPORT_H
#define TEST_DEV_SUPPORT_H

#include <sys/stat.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbenum.h"
#include "db/db_cdbrange.h"
#include "db/db_cdbstring.h"
#include "os/os_coscfg.h"
#include "tests/support/platform_test.h"

// The driver's configuration tables (its entry code), without the rest of
// the entry's header.
void DrvCfgWriteDefaults();
bool DrvCfgArguments(char* a_szArguments, unsigned long a_u32Size);

namespace devtest {

class DeviceLayerTest : public testsupport::PlatformTest {
 protected:
  // With a_blDriverTables the configuration store also holds the driver's
  // own sections and tags, as an open driver's does.
  explicit DeviceLayerTest(int a_iDebugLevel = 1, bool a_blDriverTables = false)
      : PlatformTest({"devtest", "dev.log", a_iDebugLevel, nullptr, true, !a_blDriverTables}),
        m_blDriverTables(a_blDriverTables) {}

  void SetUp() override {
    PlatformTest::SetUp();
    if (m_blDriverTables) {
      DrvCfgWriteDefaults();
      char arguments[256];
      ASSERT_TRUE(DrvCfgArguments(arguments, sizeof arguments));
      OsCfgVersion version = {};
      m_cfg = new COsCfg("devtest", OS_CFG_ENTITY_UTILITY, arguments, &version, false, nullptr);
      testsupport::ExpectPrivateLayout(m_cfg);
    }
    m_system = m_dir / "system";
    mkdir(m_system.c_str(), 0755);
    Cfg(OS_CFGTAG_SYSTEMDIRECTORY, m_system);
    Cfg(OS_CFGTAG_DRIVERPATH, DRV_LIBRARY_PATH);
    Model("simduplex");
    // The device data a test leaves (online marker, accumulators, scan
    // history) stays in its own folder.
    m_root = m_dir / "root";
    mkdir(m_root.c_str(), 0755);
    Cfg(OS_CFGTAG_ROOTPATH, m_root);
    Cfg(OS_CFGTAG_LEGACYROOTPATH, m_root);
  }
  void TearDown() override {
    m_database.reset();
    PlatformTest::TearDown();
  }

  // The store keeps the pointer it is given: the texts live as long as the
  // test.
  void Cfg(unsigned int a_u32Tag, const std::string& a_value, unsigned int a_u32Section = OS_CFGSECTION_MAIN) {
    m_values.push_back(a_value);
    g_poscfg->Set(a_u32Section, a_u32Tag, m_values.back().c_str());
  }
  void Model(const std::string& a_folder) { Cfg(OS_CFGTAG_MODELDIRECTORYREAL, a_folder); }

  // A database loaded from the library's resources.
  CDatabase* BuildDatabase() {
    m_database = std::make_unique<CDatabase>();
    if (!m_database->IsConstructed()) return nullptr;
    if (m_database->Load(1, DB_LOADMETHOD_RESOURCE, "OsResourceGetLocal", false) != DB_STS_SUCCESS) return nullptr;
    return m_database.get();
  }

  // A database that has taken on the model as a session begin leaves it:
  // the model's section of the library's DBCONFIG and the device's inquiry
  // (the elements given inside <reportinquiry>) merged, then the default
  // pass of the setting rules.
  CDatabase* BuildModelDatabase(const std::string& a_model, const std::string& a_inquiry = "") {
    CDatabase* database = BuildDatabase();
    if (!database) return nullptr;
    const std::string inquiry = "<reportinquiry>" + a_inquiry + "</reportinquiry>";
    database->ConfigSetString("model", a_model.c_str(), DB_CONFIG_TARGET_ADF);
    if (!database->ConfigLoadReportInquiry(inquiry.c_str(), 0, false, false, DB_FIRMWARE_ADF) ||
        !database->ConfigProcessReportInquiry(nullptr, nullptr))
      return nullptr;
    database->FixDefaultAll();
    return database;
  }

  // The model's defaults are not applied to a database without profiles:
  // a test gives the machine settings it needs their access, their list
  // (enum: the items; range: minimum, maximum, step; text: its maximum
  // length) and current value, as the defaults would.
  static void Allow(EDBID a_edbid, const std::vector<int>& a_list, int a_iCurrent, int a_edbbin = DB_BIN_MACHINE) {
    CDbDatum* datum = CDbDatum::DbDatumFindQuick(0, a_edbid, a_edbbin);
    ASSERT_NE(nullptr, datum) << a_edbid;
    switch (datum->GetContainerType()) {
      case DB_CONTAINERTYPE_ENUM: {
        CDbEnum* e = static_cast<CDbEnum*>(datum);
        e->DeleteAllDefaultItems();
        e->DeleteAllCurrentItems();
        for (int item : a_list) {
          e->AddDefaultItem(item);
          e->AddCurrentItem(item);
        }
        e->SetDefaultLong(a_iCurrent);
        e->CopyCurrentLong(a_iCurrent);
        break;
      }
      case DB_CONTAINERTYPE_RANGE:
        ASSERT_EQ(3u, a_list.size()) << a_edbid;
        static_cast<CDbRange*>(datum)->SetDefault(a_iCurrent, a_list[0], a_list[1], a_list[2]);
        static_cast<CDbRange*>(datum)->SetCurrent(a_iCurrent, a_list[0], a_list[1], a_list[2]);
        break;
      case DB_CONTAINERTYPE_STRING:
        static_cast<CDbString*>(datum)->InitString(a_edbid, (EDBBIN)a_edbbin, DB_ACCESS_READWRITE, datum->GetDeviceData(),
                                                   a_list.empty() ? 255 : a_list[0], "", "", "", "");
        break;
    }
    datum->SetAccess(DB_ACCESS_READWRITE);
  }

  // The device keeps the setting: its element is written into the device
  // configuration.
  static void DeviceData(EDBID a_edbid, int a_edbbin = DB_BIN_MACHINE) {
    CDbDatum::DbDatumFindQuick(0, a_edbid, a_edbbin)->SetDeviceData(DB_DEVICEDATA_FWADFFLATBED);
  }

  bool m_blDriverTables;
  std::string m_system;
  std::string m_root;
  std::deque<std::string> m_values;
  std::unique_ptr<CDatabase> m_database;
};

// The model name and the wire of a half, as the database's copies give
// them.
inline std::string ModelName(CDatabase* a_pdatabase, EDBID_FIRMWARE a_edbidfirmware) {
  char text[DB_MODEL_NAME_SIZE];
  a_pdatabase->GetModelName(a_edbidfirmware, text, sizeof text);
  return text;
}
inline std::string Wire(CDatabase* a_pdatabase, EDBID_FIRMWARE a_edbidfirmware) {
  char text[DB_MODEL_NAME_SIZE];
  a_pdatabase->GetWire(a_edbidfirmware, text, sizeof text);
  return text;
}

}  // namespace devtest

#endif
