// A scenario runner for the setting rules.  It builds a settings database
// for a model (the library's own DBCONFIG section of that model and an
// inquiry text of the device's), gives the settings a row names their
// dictionary record, access, list or range, applies a list of sets (id,
// window, bin, value) in a database state with the database's own change
// pass, and compares values, lists, ranges and accesses per window and bin
// with a table of expectations; it can also capture the device configuration
// arguments of settings.  A rule's edge cases become rows of a table.
//
// Tests that need to watch the passes put rule doubles in cells: objects of
// the base kind whose operations write a journal and may store into another
// setting, as a rule does.
#ifndef TEST_DBSCENARIO_SUPPORT_H
#define TEST_DBSCENARIO_SUPPORT_H

#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/db_cdatabase.h"
#include "db/db_cdbmakexml.h"
#include "db/id/db_id_classes.h"
#include "os/os_cosxmltask.h"
#include "tests/db/test_cdatabase_support.h"
#include "tests/db/test_dbcatalogue_support.h"

namespace dbscenario {

// The model a row runs on: a section of the library's DBCONFIG and what the
// device's inquiry adds to it (elements inside <reportinquiry>).
struct Model {
  const char* szName = "simduplex";
  const char* szInquiry = "";
};

// A setting as the row needs it before the sets: its access in the listed
// bins, its lists (enum: the items; range: min, max, step) and current
// value.  Its words are the library's dictionary record; a row may name a
// driver word of its own (the host's constraint keys are made from it).
struct Given {
  EDBID edbid;
  std::vector<int> bins;
  EDBACCESS access;
  std::vector<int> items;
  int iCurrent;
  const char* szDriverLexicon;
};

// A rule double in (id, bin): what its FixCurrent does besides writing the
// journal.
struct Rule {
  EDBID edbid;
  int iBin;
  EDBID edbidStore;  // when not 0: stores iValue into (edbidStore, iBinStore) of window 0
  int iBinStore;
  int iValue;
  EDBID edbidRead;  // when not 0: reads (edbidRead, iBinRead) as a rule does, journaling the value
  int iBinRead;
};

struct Set {
  int iWindow;
  EDBID edbid;
  int iBin;
  int iValue;
  bool blForce;  // stored with only the set datum's own FixCurrent, outside any pass
};

enum What { kValue, kAccess, kList, kRange, kDefaultList };
struct Expect {
  int iWindow;
  EDBID edbid;
  int iBin;
  What what;
  std::vector<int> values;
};

struct Scenario {
  const char* szName;
  Model model;
  std::vector<Given> given;
  std::vector<Rule> rules;
  bool blDefaultPass;  // the database's model-load pass before the sets
  int iState;          // a database state held during the sets (0 none)
  std::vector<Set> sets;
  std::vector<Expect> expect;
  std::vector<std::string> journal;  // expected journal, when not empty
  std::vector<int> results;          // expected result of each set, when not empty
};

inline std::vector<std::string> g_journal;

// The journal line of one operation: "<op> <id>/<bin> modified=<0|1>".
inline void Journal(const char* a_szOp, CDbDatum* a_pdbdatum) {
  g_journal.push_back(std::string(a_szOp) + " " + std::to_string(a_pdbdatum->GetId()) + "/" +
                      std::to_string(a_pdbdatum->GetBin()) + " modified=" + (a_pdbdatum->WasModified() ? "1" : "0"));
}

class RuleDouble : public CDbEnum {
 public:
  explicit RuleDouble(const Rule& a_rule) : CDbEnum(false), m_rule(a_rule) {}
  EOSSTS FixDefault() override {
    Journal("default", this);
    return CDbEnum::FixDefault();
  }
  EOSSTS FixAccess() override {
    Journal("access", this);
    return OS_STS_SUCCESS;
  }
  EOSSTS FixCurrent() override {
    Journal("current", this);
    if (m_rule.edbidRead) {
      CDbDatum* read = CDbDatum::DbDatumFind(0, m_rule.edbidRead, m_rule.iBinRead);
      if (read) g_journal.push_back("read " + std::to_string(read->GetCurrentLong()));
    }
    if (m_rule.edbidStore) {
      CDbDatum* store = CDbDatum::DbDatumFind(0, m_rule.edbidStore, m_rule.iBinStore);
      if (store) store->SetCurrentLong(m_rule.iValue);
    }
    return OS_STS_SUCCESS;
  }

 private:
  Rule m_rule;
};

// The pass operations of a datum's own class.
inline EOSSTS Validate(CDbDatum* a_pdbdatum, int a_iWindow, int a_iValue) {
  switch (a_pdbdatum->GetContainerType()) {
    case DB_CONTAINERTYPE_ENUM: return static_cast<CDbEnum*>(a_pdbdatum)->Validate(a_iWindow, a_iValue);
    case DB_CONTAINERTYPE_RANGE: return static_cast<CDbRange*>(a_pdbdatum)->Validate(a_iWindow, a_iValue);
  }
  return (EOSSTS)DB_STS_BADVALUE;
}
inline void FixCurrent(CDbDatum* a_pdbdatum) {
  switch (a_pdbdatum->GetContainerType()) {
    case DB_CONTAINERTYPE_ENUM: static_cast<CDbEnum*>(a_pdbdatum)->FixCurrent(); break;
    case DB_CONTAINERTYPE_RANGE: static_cast<CDbRange*>(a_pdbdatum)->FixCurrent(); break;
    case DB_CONTAINERTYPE_STRING: static_cast<CDbString*>(a_pdbdatum)->FixCurrent(); break;
  }
}
inline void FixDefault(CDbDatum* a_pdbdatum) {
  switch (a_pdbdatum->GetContainerType()) {
    case DB_CONTAINERTYPE_ENUM: static_cast<CDbEnum*>(a_pdbdatum)->FixDefault(); break;
    case DB_CONTAINERTYPE_RANGE: static_cast<CDbRange*>(a_pdbdatum)->FixDefault(); break;
    case DB_CONTAINERTYPE_STRING: static_cast<CDbString*>(a_pdbdatum)->FixDefault(); break;
  }
}

const testsupport::PlatformSetup kSetup = {"dbscenario", "db.log", 0, nullptr, true, true};

class Runner : public testsupport::PlatformTest {
 protected:
  Runner() : PlatformTest(kSetup) {}

  void SetUp() override {
    PlatformTest::SetUp();
    dbobjtest::UseLibrary(m_cfg);
    g_journal.clear();
  }
  void TearDown() override {
    m_database.reset();
    PlatformTest::TearDown();
  }

  // The database of the model, its section merged with the inquiry, its
  // setting objects pointing at the library's dictionary.
  void Build(const Model& a_model) {
    m_database = std::make_unique<CDatabase>();
    ASSERT_TRUE(m_database->IsConstructed());
    ASSERT_EQ(DB_STS_SUCCESS, m_database->LoadLookup(DB_API_1, DB_LOADMETHOD_RESOURCE, "OsResourceGetLocal"));
    ASSERT_TRUE(dbobjtest::MergeModel(m_database.get(), a_model.szName, a_model.szInquiry)) << a_model.szName;
  }

  static CDbDatum* Cell(int a_iWindow, int a_edbid, int a_iBin) {
    return CDbDatum::ms_pdatumcommon->apdbdatum[(a_iWindow * DB_DATUM_ID_COUNT + a_edbid) * DB_BIN_LAST + a_iBin];
  }

  // The library's dictionary record of a setting with the row's driver
  // word.  The records live in a map, so a setting given twice keeps one
  // record and no datum points at one that moved.
  DbLookup2* Record(const Given& a_given) {
    const DbLookup2* library = m_database->LookupEdbid(a_given.edbid);
    if (!library) return nullptr;
    DbLookup2& record = m_records[a_given.edbid];
    record = *library;
    record.szDriverLexicon = a_given.szDriverLexicon;
    return &record;
  }

  void Give(const Given& a_given) {
    DbLookup2* record = a_given.szDriverLexicon ? Record(a_given) : nullptr;
    for (int bin : a_given.bins) {
      CDbDatum* datum = Cell(0, a_given.edbid, bin);
      ASSERT_TRUE(datum) << a_given.edbid << "/" << bin;
      if (record) datum->SetLookup2(record);
      if (datum->GetContainerType() == DB_CONTAINERTYPE_ENUM) {
        CDbEnum* e = static_cast<CDbEnum*>(datum);
        for (int item : a_given.items) {
          e->AddDefaultItem(item);
          e->AddCurrentItem(item);
        }
      } else if (datum->GetContainerType() == DB_CONTAINERTYPE_RANGE && a_given.items.size() == 3) {
        CDbRange* r = static_cast<CDbRange*>(datum);
        r->SetDefault(a_given.iCurrent, a_given.items[0], a_given.items[1], a_given.items[2]);
        r->SetCurrent(a_given.iCurrent, a_given.items[0], a_given.items[1], a_given.items[2]);
      }
      datum->CopyCurrentLong(a_given.iCurrent);
      datum->SetAccess(a_given.access);
    }
  }

  // Replaces the catalogue's object of a window-0 cell with a rule double
  // of the same identity and name; the catalogue destroys it later.
  static void PutRule(const Rule& a_rule) {
    CDbDatum*& cell = CDbDatum::ms_pdatumcommon->apdbdatum[a_rule.edbid * DB_BIN_LAST + a_rule.iBin];
    const char* name = cell->GetName();
    DbLookup2* record = cell->GetLookup2();
    delete cell;
    RuleDouble* rule = new RuleDouble(a_rule);
    rule->InitCDbDatum(a_rule.edbid, (EDBBIN)a_rule.iBin, rule);
    rule->SetIdBin(a_rule.edbid, (EDBBIN)a_rule.iBin);
    rule->SetName(name);
    rule->SetLookup2(record);
  }

  // A set as a host makes it: the database's value road (get callback, skip
  // of an unchanged value, validation on the window-0 datum with the
  // window being set, store in the datum of that window, then the change
  // pass, or only the window-0 datum's own FixCurrent when forced).  The
  // journal marks each pass the set starts.
  int Apply(const Set& a_set) {
    CDbDatum* datum = CDbDatum::DbDatumFind(a_set.iWindow, a_set.edbid, a_set.iBin);
    if (!datum || !CDbDatum::DbDatumFind(0, a_set.edbid, a_set.iBin)) return -1;
    bool inPass = m_database->TestDbState(DB_STATE_FIXCURRENTALL) != 0;
    int before = datum->GetCurrentLongNoCallback();
    bool storesUnchanged = m_database->GetSetAlwaysStores() ||
                           (datum->GetContainerType() == DB_CONTAINERTYPE_ENUM && m_database->EnumIsSelectionList(datum));
    size_t mark = g_journal.size();
    int result = m_database->SetCurrentLong(datum, a_set.iValue, a_set.blForce);
    bool stored = result == 0 ? (before != a_set.iValue || storesUnchanged)
                              : datum->GetCurrentLongNoCallback() != before;
    if (stored && !a_set.blForce && !inPass) g_journal.insert(g_journal.begin() + (long)mark, "pass");
    return result;
  }

  std::vector<int> Observe(const Expect& a_expect) {
    CDbDatum* datum = CDbDatum::DbDatumFind(a_expect.iWindow, a_expect.edbid, a_expect.iBin);
    if (!datum) return {-1};
    CDbDatum* base = CDbDatum::DbDatumFind(0, a_expect.edbid, a_expect.iBin);
    switch (a_expect.what) {
      case kValue: return {datum->GetCurrentLongNoCallback()};
      case kAccess: return {(int)datum->GetAccess()};
      case kList:
      case kDefaultList: {
        CDbEnum* e = static_cast<CDbEnum*>(base);
        std::vector<int> items;
        bool current = a_expect.what == kList;
        int count = current ? e->GetCurrentItemCount() : e->GetDefaultItemCount();
        for (int i = 0; i < count; i++) items.push_back(current ? e->GetCurrentItem(i) : e->GetDefaultItem(i));
        return items;
      }
      case kRange: {
        CDbRange* r = static_cast<CDbRange*>(base);
        return {r->GetMin(), r->GetMax(), r->GetStep()};
      }
    }
    return {};
  }

  void Run(const Scenario& a_scenario) {
    SCOPED_TRACE(a_scenario.szName);
    Build(a_scenario.model);
    if (HasFatalFailure()) return;
    for (const Rule& rule : a_scenario.rules) PutRule(rule);
    for (const Given& given : a_scenario.given) Give(given);
    if (a_scenario.blDefaultPass) m_database->FixDefaultAll();
    g_journal.clear();
    if (a_scenario.iState) m_database->SetDbState(a_scenario.iState);
    std::vector<int> results;
    for (const Set& set : a_scenario.sets) results.push_back(Apply(set));
    if (a_scenario.iState) m_database->ClearDbState(a_scenario.iState);
    if (!a_scenario.results.empty()) {
      EXPECT_EQ(results, a_scenario.results);
    }
    for (const Expect& expect : a_scenario.expect)
      EXPECT_EQ(Observe(expect), expect.values)
          << "window " << expect.iWindow << " id " << expect.edbid << " bin " << expect.iBin << " what " << expect.what;
    if (!a_scenario.journal.empty()) {
      EXPECT_EQ(g_journal, a_scenario.journal);
    }
  }

  // The device configuration arguments the settings write, in order, in a
  // task xmllint reads as well-formed.
  std::string CaptureXml(const std::vector<std::pair<EDBID, int>>& a_cells) {
    COsXmlTask* task = CDbDatum::GetDbMakeXml()->GetXmlTask();
    task->StartTask(0, 0, nullptr);
    task->StartCommand("setconfig", 1);
    for (const auto& cell : a_cells) {
      CDbDatum* datum = CDbDatum::DbDatumFind(0, cell.first, cell.second);
      if (!datum) continue;
      long value = datum->GetCurrentLongNoCallback();
      switch (datum->GetContainerType()) {
        case DB_CONTAINERTYPE_ENUM: static_cast<CDbEnum*>(datum)->MakeXml(value, DB_DEVICEDATA_FWADFFLATBED); break;
        case DB_CONTAINERTYPE_RANGE: static_cast<CDbRange*>(datum)->MakeXml(value, DB_DEVICEDATA_FWADFFLATBED); break;
      }
    }
    task->FinalizeCommand("setconfig");
    task->FinalizeTask();
    std::string xml = task->GetTaskBuffer();
    EXPECT_EQ(dbtest::XmlLint(m_dir / "device.xml", xml), 0) << xml;
    return xml;
  }

  // The driver's own identity section in place of the utility's
  // configuration, with the named values the rules read from it (a null
  // value leaves its tag unset).
  void DriverIdentity(const std::vector<std::pair<const char*, const char*>>& a_values) {
    m_identityTags.clear();
    for (unsigned int i = 0; i < a_values.size(); i++) m_identityTags.push_back({a_values[i].first, 1001 + i});
    m_identityTags.push_back({nullptr, 1000});
    m_identitySections = {{"dsIdentity", 1001}, {nullptr, 1000}};
    const size_t columns = a_values.size() + 1;
    m_identityData.assign(2 * columns, nullptr);
    for (unsigned int i = 0; i < a_values.size(); i++) m_identityData[columns + 1 + i] = a_values[i].second;
    delete m_cfg;
    testsupport::ScopedEnv root("VSQ_SHGETFOLDERPATH", m_dir.path().c_str());
    m_cfg = dbobjtest::CfgOfTables("dbrules", OS_CFG_ENTITY_DRIVER, m_identitySections.data(), m_identityTags.data(),
                                   m_identityData.data());
    dbobjtest::UseLibrary(m_cfg);
  }

  std::unique_ptr<CDatabase> m_database;
  std::vector<OsCfgLookup> m_identityTags;
  std::vector<OsCfgLookup> m_identitySections;
  std::vector<const char*> m_identityData;
  std::map<int, DbLookup2> m_records;
};

}  // namespace dbscenario

#endif
