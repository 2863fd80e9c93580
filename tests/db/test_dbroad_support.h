// A real settings database whose catalogue objects the tests give a model:
// dictionary records with words for their values, lists or ranges, current
// values and accesses, and model configuration entries.  The value road,
// the lookups by identifier, windows and frames are then driven through the
// database itself.
#ifndef TEST_DBROAD_SUPPORT_H
#define TEST_DBROAD_SUPPORT_H

#include <cctype>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "db/db_cdbenum.h"
#include "db/db_cdbrange.h"
#include "db/db_cdbstring.h"
#include "tests/db/test_cdatabase_support.h"

namespace dbroad {

const std::vector<int> kMachine = {DB_BIN_MACHINE};
const std::vector<int> kCameras = {DB_BIN_BITONAL_FRONT, DB_BIN_BITONAL_REAR, DB_BIN_COLOR_FRONT, DB_BIN_COLOR_REAR};

class RoadTest : public dbobjtest::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    Rebuild();
  }
  // A fresh database with the current window and window-bin settings.
  virtual void Rebuild() {
    Destroy();
    m_db = Build();
    ASSERT_TRUE(m_db->IsConstructed());
    // The current window and window-bin: window 0, bitonal front.
    Enum(DB_ID_WINDOW, kMachine, DB_ACCESS_READWRITE, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0);
    std::vector<int> windowbins;
    for (int i = 0; i < 44; i++) windowbins.push_back(i);
    Enum(DB_ID_WINDOWBIN, kMachine, DB_ACCESS_READWRITE, windowbins, 0);
  }

  static CDbDatum* At(int a_iWindow, EDBID a_edbid, int a_iBin) {
    return CDbDatum::DbDatumFind(a_iWindow, a_edbid, a_iBin);
  }
  static CDbEnum* EnumAt(EDBID a_edbid, int a_iBin) { return static_cast<CDbEnum*>(At(0, a_edbid, a_iBin)); }
  static CDbRange* RangeAt(EDBID a_edbid, int a_iBin) { return static_cast<CDbRange*>(At(0, a_edbid, a_iBin)); }

  // The setting's dictionary record: its lower-case name as lexicon, the
  // driver lexicon given, and one value per word (the word's position in
  // a_words when a_values is empty, else the paired number).
  DbLookup2* Record(EDBID a_edbid, const char* a_szDriverLexicon, const std::vector<std::string>& a_words,
                    const std::vector<int>& a_values) {
    DbLookup2& record = m_lookups[a_edbid];
    CDbDatum* datum = At(0, a_edbid, DB_BIN_SEARCH);
    std::string& lexicon = Keep(datum && datum->GetName() ? datum->GetName() : "");
    for (char& c : lexicon) c = (char)tolower((unsigned char)c);
    record = DbLookup2{};
    record.szName = Keep("DB_ID_" + std::string(datum && datum->GetName() ? datum->GetName() : "")).c_str();
    record.u32Id = a_edbid;
    record.szLexicon = lexicon.c_str();
    record.szDriverLexicon = a_szDriverLexicon ? a_szDriverLexicon : "";
    record.u32TwainGroup = 0x1;
    std::vector<DbLookupEnum>& values = m_values[a_edbid];
    values.clear();
    for (size_t i = 0; i < a_words.size(); i++) {
      unsigned int value = a_values.empty() ? (unsigned int)i + 1 : (unsigned int)a_values[i];
      values.push_back(DbLookupEnum{"", value, Keep(a_words[i]).c_str(), ""});
    }
    record.pdblookupenum = values.empty() ? nullptr : values.data();
    record.u32EnumCount = (unsigned int)values.size();
    return &record;
  }

  // The dictionary links every object of a setting to its record: the
  // search bin's and the window proxies' too.
  static void Link(EDBID a_edbid, const std::vector<int>& a_bins, DbLookup2* a_pdblookup2) {
    At(0, a_edbid, DB_BIN_SEARCH)->SetLookup2(a_pdblookup2);
    for (int bin : a_bins)
      for (int window = 1; window < DB_WINDOW_COUNT; window++) {
        CDbDatum* proxy = CDbDatum::DbDatumFindQuick(window, a_edbid, bin);
        if (proxy && proxy->GetWindow() == window) proxy->SetLookup2(a_pdblookup2);
      }
  }

  // An enumeration in the given bins of window 0 with its lists and value;
  // values without words are named by their decimal text.
  void Enum(EDBID a_edbid, const std::vector<int>& a_bins, EDBACCESS a_edbaccess, const std::vector<int>& a_items,
            int a_iCurrent, const std::vector<std::string>& a_words = {}) {
    std::vector<std::string> words = a_words;
    if (words.empty())
      for (int item : a_items) words.push_back(std::to_string(item));
    DbLookup2* record = Record(a_edbid, nullptr, words, a_words.empty() ? a_items : std::vector<int>{});
    Link(a_edbid, a_bins, record);
    for (int bin : a_bins) {
      CDbEnum* e = EnumAt(a_edbid, bin);
      ASSERT_EQ(DB_CONTAINERTYPE_ENUM, e->GetContainerType()) << a_edbid;
      e->SetLookup2(record);
      e->DeleteAllDefaultItems();
      e->DeleteAllCurrentItems();
      for (int item : a_items) {
        e->AddDefaultItem(item);
        e->AddCurrentItem(item);
      }
      e->SetDefaultLong(a_iCurrent);
      e->CopyCurrentLong(a_iCurrent);
      e->SetAccess(a_edbaccess);
    }
  }

  void Range(EDBID a_edbid, const std::vector<int>& a_bins, EDBACCESS a_edbaccess, int a_iMin, int a_iMax,
             int a_iStep, int a_iCurrent) {
    DbLookup2* record = Record(a_edbid, nullptr, {}, {});
    Link(a_edbid, a_bins, record);
    for (int bin : a_bins) {
      CDbRange* r = RangeAt(a_edbid, bin);
      ASSERT_EQ(DB_CONTAINERTYPE_RANGE, r->GetContainerType()) << a_edbid;
      r->SetLookup2(record);
      r->SetDefault(a_iCurrent, a_iMin, a_iMax, a_iStep);
      r->SetCurrent(a_iCurrent, a_iMin, a_iMax, a_iStep);
      r->CopyCurrentLong(a_iCurrent);
      r->SetAccess(a_edbaccess);
    }
  }

  // A value of a window and bin, stored outside the road.
  static void Put(int a_iWindow, EDBID a_edbid, int a_iBin, int a_iValue) {
    At(a_iWindow, a_edbid, a_iBin)->CopyCurrentLong(a_iValue);
  }
  static int Value(int a_iWindow, EDBID a_edbid, int a_iBin) {
    return At(a_iWindow, a_edbid, a_iBin)->GetCurrentLongNoCallback();
  }

  static std::vector<int> Items(CDbEnum* a_pdbenum, bool a_blDefault) {
    std::vector<int> items;
    int count = a_blDefault ? a_pdbenum->GetDefaultItemCount() : a_pdbenum->GetCurrentItemCount();
    for (int i = 0; i < count; i++)
      items.push_back(a_blDefault ? a_pdbenum->GetDefaultItem(i) : a_pdbenum->GetCurrentItem(i));
    return items;
  }

  std::string& Keep(const std::string& a_text) {
    m_texts.push_back(a_text);
    return m_texts.back();
  }

  CDatabase* m_db = nullptr;
  std::map<int, DbLookup2> m_lookups;
  std::map<int, std::vector<DbLookupEnum>> m_values;
  std::deque<std::string> m_texts;
};

}  // namespace dbroad

#endif
