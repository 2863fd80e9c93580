// A settings database built in a private folder, with a few setting objects
// of the tests' own put into its table after construction: a range whose
// rule counts its passes and may store another setting, a meter and a
// device fact.  A database may also read the built library's resources and
// take on one of the two simulated models.
#ifndef TEST_CDATABASE_SUPPORT_H
#define TEST_CDATABASE_SUPPORT_H

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbenum.h"
#include "db/db_cdbrange.h"
#include "os/os_coscfg.h"
#include "tests/support/platform_test.h"

namespace dbobjtest {

// A database made after this reads its resources from the built library.
inline void UseLibrary(COsCfg* a_pcfg) { a_pcfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_DRIVERPATH, DRV_LIBRARY_PATH); }

// A configuration store of the entity that reads the given section, tag and
// data tables, as an entry code hands them over.
inline COsCfg* CfgOfTables(const char* a_szName, EOSCFGENTITY a_eEntity, const void* a_pSections, const void* a_pTags,
                           const void* a_pData) {
  char arguments[256];
  snprintf(arguments, sizeof arguments,
           "<arguments><cfgsectionptr>%p</cfgsectionptr><cfgtagptr>%p</cfgtagptr><cfgdataptr>%p</cfgdataptr>"
           "</arguments>",
           a_pSections, a_pTags, a_pData);
  OsCfgVersion version = {};
  return new COsCfg(a_szName, a_eEntity, arguments, &version, false, nullptr);
}

// What a simulated model's device reports of itself, with elements of the
// caller's own added inside <reportinquiry>.
inline std::string SimulatedInquiry(const std::string& a_model, const std::string& a_extra) {
  std::string camera = a_model == "simduplex"
                           ? "<enum><id>cameratype</id><value>front</value><value>rear</value></enum>"
                           : "<enum><id>cameratype</id><value>front</value></enum>";
  return "<reportinquiry><string><id>model</id><value>" + a_model + "</value></string>" + camera + a_extra +
         "</reportinquiry>";
}

// Merges the model's section of the library's DBCONFIG and its inquiry into
// the database's configuration, as a session begin does.
inline bool MergeModel(CDatabase* a_pdatabase, const std::string& a_model, const std::string& a_extra = "") {
  std::string inquiry = SimulatedInquiry(a_model, a_extra);
  a_pdatabase->ConfigSetString("model", a_model.c_str(), DB_CONFIG_TARGET_ADF);
  return a_pdatabase->ConfigLoadReportInquiry(inquiry.c_str(), 0, false, false, DB_FIRMWARE_ADF) &&
         a_pdatabase->ConfigProcessReportInquiry(nullptr, nullptr);
}

// A range setting whose rule records what it saw.
class CountingRange : public CDbRange {
 public:
  EOSSTS FixCurrent() override {
    ++iFixCurrent;
    blInPass = CDbDatum::GetDatabase()->TestDbState(DB_STATE_FIXCURRENTALL) != 0;
    if (pdbdatumStore) {
      pdbdatumStore->SetCurrentLong(pdbdatumStore->GetCurrentLong() + 1);
      CDbDatum::GetDatabase()->FixCurrentAll(pdbdatumStore);
    }
    return OS_STS_SUCCESS;
  }
  EOSSTS FixAccess() override {
    ++iFixAccess;
    return OS_STS_SUCCESS;
  }
  int iFixCurrent = 0;
  int iFixAccess = 0;
  bool blInPass = false;
  CDbDatum* pdbdatumStore = nullptr;
};

class DatabaseTest : public testsupport::PlatformTest {
 protected:
  DatabaseTest() : PlatformTest({"dbobj", "db.log", 0, nullptr, true, true}) {}
  void TearDown() override {
    Destroy();
    PlatformTest::TearDown();
  }
  void UseLibrary() { dbobjtest::UseLibrary(m_cfg); }
  CDatabase* Build() {
    m_database = std::make_unique<CDatabase>();
    return m_database.get();
  }
  // The tests' own objects replace the catalogue's in their window-0 cells;
  // each cell is emptied before its object goes, so the database's own
  // teardown never meets it.
  static CDbDatum*& Cell(EDBID a_edbid, int a_iBin) {
    return CDbDatum::ms_pdatumcommon->apdbdatum[a_edbid * DB_BIN_LAST + a_iBin];
  }
  void Destroy() {
    for (CDbDatum* datum : m_datums) {
      CDbDatum*& cell = Cell((EDBID)datum->GetId(), datum->GetBin());
      if (cell == datum) cell = nullptr;
      delete datum;
    }
    m_datums.clear();
    m_database.reset();
  }
  // A range in the machine bin with a dictionary record of that group.
  CountingRange* AddRange(EDBID a_edbid, unsigned int a_u32Group, EDBACCESS a_edbaccess = DB_ACCESS_READWRITE) {
    DbLookup2& record = m_records[m_iRecords++];
    record = DbLookup2{};
    record.szName = "DB_ID_TESTRANGE";
    record.u32Id = a_edbid;
    record.u32TwainGroup = a_u32Group;
    CDbDatum*& cell = Cell(a_edbid, DB_BIN_MACHINE);
    delete cell;
    cell = nullptr;
    CountingRange* range = new CountingRange;
    range->InitRangeLong(a_edbid, DB_BIN_MACHINE, a_edbaccess, 0, 5, 0, 100, 1, 5, 0, 100, 1);
    range->InitCDbDatum(a_edbid, DB_BIN_MACHINE, range);
    range->SetLookup2(&record);
    m_datums.push_back(range);
    return range;
  }
  // A plain enumeration in the machine bin whose default list holds the
  // given number of values from 1000 up; its current list is empty.
  CDbEnum* AddEnum(EDBID a_edbid, int a_iItems) {
    CDbDatum*& cell = Cell(a_edbid, DB_BIN_MACHINE);
    delete cell;
    cell = nullptr;
    CDbEnum* list = new CDbEnum(false);
    list->InitEnumLong(a_edbid, DB_BIN_MACHINE, DB_ACCESS_READWRITE, 0, 1000, 1000);
    list->InitCDbDatum(a_edbid, DB_BIN_MACHINE, list);
    for (int i = 0; i < a_iItems; i++) list->AddDefaultItem(1000 + i);
    m_datums.push_back(list);
    return list;
  }
  // A driver's configuration store in place of the utility's: the driver's
  // own section 1001 with tags 1001 to 1022, as its entry code hands them
  // to the store, and its directory layout rooted in the test's own folder.
  void MakeDriverConfiguration() {
    for (unsigned int tag = 1001; tag <= 1022; tag++) m_tagNames.push_back("Tag" + std::to_string(tag));
    for (unsigned int i = 0; i < m_tagNames.size(); i++) m_tags.push_back({m_tagNames[i].c_str(), 1001 + i});
    m_tags.push_back({nullptr, 1000});
    m_sections = {{"dsIdentity", 1001}, {nullptr, 1000}};
    m_tagData.assign(2 * 23, nullptr);
    delete m_cfg;
    testsupport::ScopedEnv root("VSQ_SHGETFOLDERPATH", m_dir.path().c_str());
    m_cfg = CfgOfTables("dbobj", OS_CFG_ENTITY_DRIVER, m_sections.data(), m_tags.data(), m_tagData.data());
    testsupport::ExpectPrivateLayout(m_cfg);
  }
  std::vector<std::string> m_tagNames;
  std::vector<OsCfgLookup> m_tags;
  std::vector<OsCfgLookup> m_sections;
  std::vector<const char*> m_tagData;
  std::unique_ptr<CDatabase> m_database;
  std::vector<CDbDatum*> m_datums;
  DbLookup2 m_records[16];
  int m_iRecords = 0;
};

}  // namespace dbobjtest

#endif
