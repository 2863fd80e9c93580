// A whole settings database in a private folder whose setting objects the
// tests give dictionary records, accesses, value lists and values, as the
// model-load pass would: the catalogue's own objects of the real classes,
// only their state set by the test.
#ifndef TEST_DBSETTINGS_SUPPORT_H
#define TEST_DBSETTINGS_SUPPORT_H

#include <cctype>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "db/db_cdbenum.h"
#include "db/db_cdbrange.h"
#include "db/db_cdbstring.h"
#include "tests/db/test_cdatabase_support.h"

namespace dbsettest {

// An enum value and its dictionary word.
typedef std::vector<std::pair<int, std::string>> Words;

class SettingsTest : public dbobjtest::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    MakeLogDirectory();
    ASSERT_TRUE(Build()->IsConstructed());
  }
  CDatabase* Db() { return m_database.get(); }

  static CDbDatum* Datum(int a_iWindow, EDBID a_edbid, int a_iBin) {
    return CDbDatum::DbDatumFind(a_iWindow, a_edbid, a_iBin);
  }

  // The setting's dictionary record: its name, a lexicon (by default its
  // name in lower case) and the words of its values.
  DbLookup2* Record(EDBID a_edbid, const char* a_szLexicon = nullptr, const Words& a_words = {}) {
    DbLookup2& record = m_byId[a_edbid];
    const char* name = CDbDatum::DbDatumFind(0, a_edbid, DB_BIN_SEARCH)->GetName();
    m_texts.push_back(std::string("DB_ID_") + name);
    record.szName = m_texts.back().c_str();
    std::string lexicon;
    if (a_szLexicon) {
      lexicon = a_szLexicon;
    } else {
      for (const char* c = name; *c; c++) lexicon += (char)tolower((unsigned char)*c);
    }
    m_texts.push_back(lexicon);
    record.szLexicon = m_texts.back().c_str();
    record.szDriverLexicon = record.szLexicon;
    record.u32Id = a_edbid;
    if (!a_words.empty()) {
      std::vector<DbLookupEnum>& values = m_values[a_edbid];
      values.clear();
      for (const auto& word : a_words) {
        m_texts.push_back(word.second);
        values.push_back(DbLookupEnum{"", (unsigned int)word.first, m_texts.back().c_str(), ""});
      }
      record.pdblookupenum = values.data();
      record.u32EnumCount = (unsigned int)values.size();
    }
    return &record;
  }

  // Gives one bin's object its record, access and device data.
  CDbDatum* Prepare(EDBID a_edbid, int a_iBin, EDBACCESS a_edbaccess, unsigned int a_u32DeviceData) {
    CDbDatum* datum = Datum(0, a_edbid, a_iBin);
    if (!datum) return nullptr;
    if (m_byId.find(a_edbid) == m_byId.end()) Record(a_edbid);
    datum->SetLookup2(&m_byId[a_edbid]);
    datum->SetAccess(a_edbaccess);
    datum->SetDeviceData(a_u32DeviceData);
    return datum;
  }

  CDbEnum* Enum(EDBID a_edbid, int a_iBin, int a_iCurrent, const std::vector<int>& a_items,
                EDBACCESS a_edbaccess = DB_ACCESS_READWRITE, unsigned int a_u32DeviceData = DB_DEVICEDATA_FWADFFLATBED) {
    CDbEnum* e = static_cast<CDbEnum*>(Prepare(a_edbid, a_iBin, a_edbaccess, a_u32DeviceData));
    if (!e) return nullptr;
    e->DeleteAllCurrentItems();
    e->DeleteAllDefaultItems();
    for (int item : a_items) {
      e->AddCurrentItem(item);
      e->AddDefaultItem(item);
    }
    e->CopyCurrentLong(a_iCurrent);
    e->SetDefaultLong(a_iCurrent);
    return e;
  }

  CDbRange* Range(EDBID a_edbid, int a_iBin, int a_iCurrent, int a_iMin, int a_iMax,
                  EDBACCESS a_edbaccess = DB_ACCESS_READWRITE, unsigned int a_u32DeviceData = DB_DEVICEDATA_FWADFFLATBED) {
    CDbRange* r = static_cast<CDbRange*>(Prepare(a_edbid, a_iBin, a_edbaccess, a_u32DeviceData));
    if (!r) return nullptr;
    r->SetDefault(a_iCurrent, a_iMin, a_iMax, 1);
    r->SetCurrent(a_iCurrent, a_iMin, a_iMax, 1);
    r->CopyCurrentLong(a_iCurrent);
    return r;
  }

  CDbDatum* String(EDBID a_edbid, int a_iBin, const char* a_szText, unsigned long a_u64Max = 64,
                   EDBACCESS a_edbaccess = DB_ACCESS_READWRITE, unsigned int a_u32DeviceData = DB_DEVICEDATA_FWADFFLATBED) {
    CDbDatum* s = Prepare(a_edbid, a_iBin, a_edbaccess, a_u32DeviceData);
    if (!s) return nullptr;
    s->SetSizetMaxString(a_u64Max);
    s->SetDefaultString(a_szText);
    s->CopyCurrentString(a_szText);
    return s;
  }

  std::map<int, DbLookup2> m_byId;
  std::map<int, std::vector<DbLookupEnum>> m_values;
  std::deque<std::string> m_texts;
};

}  // namespace dbsettest

#endif
