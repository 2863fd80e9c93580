// A small catalogue of the tests' own: a dozen settings with their
// dictionary records, in the search and machine bins, the four camera bins
// and, for two window settings, proxies in windows 1 and 2.  Each test gets
// a fresh datum table rooted in its own temporary folder's log.
#ifndef TEST_DBCATALOGUE_SUPPORT_H
#define TEST_DBCATALOGUE_SUPPORT_H

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "db/db_cdbdatum.h"
#include "db/db_cdbenum.h"
#include "db/db_cdbmakexml.h"
#include "db/db_cdbnotify.h"
#include "db/db_cdbrange.h"
#include "db/db_cdbstring.h"
#include "os/os_cosxmltask.h"
#include "tests/support/platform_test.h"

namespace dbtest {

// Builds a small table of settings for the database tests and gives them short ways into it. SetUp
// allocates the table held by CDbDatum, turns every catalogue entry into one setting per bin
// through Build and Make, and then adds the window proxies, which borrow the records of window 0.
// Tests fetch settings with Find and its typed forms, ask for marks with Marked, and gather XML
// between StartXml and FinishXml. Table, notifier and XML task are reached through static calls,
// so TearDown deletes the settings and shuts the table down before the next test.
const testsupport::PlatformSetup kSetup = {"dbtest", "db.log", 0, nullptr, true, false};

// The model configuration the setting objects ask about: plain keys and
// value lists by key, all of the scanner-wide target.
struct Model {
  std::set<std::string> keys;
  // The order of the words is the order in which ModelEnumGetFirst and ModelEnumGetNext hand them
  // out.
  std::map<std::string, std::vector<std::string>> lists;
};
// The queries are plain functions without an object of their own, so the model they read has to be
// global.
inline Model g_model;

// The database and the last argument are ignored, so the answer is the same for every target.
inline bool ModelExists(CDatabase*, const char* a_szKey, int) { return g_model.keys.count(a_szKey) != 0; }
inline bool ModelEnumExists(CDatabase*, const char* a_szKey, const char* a_szValue, int) {
  auto it = g_model.lists.find(a_szKey);
  if (it == g_model.lists.end()) return false;
  for (const std::string& word : it->second)
    if (word == a_szValue) return true;
  return false;
}
// The pointer leads into g_model and holds only until the list is changed or SetUp empties the
// model. A missing key and an empty list both give null.
inline const char* ModelEnumGetFirst(CDatabase*, const char* a_szKey, int) {
  auto it = g_model.lists.find(a_szKey);
  return (it == g_model.lists.end() || it->second.empty()) ? nullptr : it->second[0].c_str();
}
inline const char* ModelEnumGetNext(CDatabase*, const char* a_szKey, const char* a_szPrevious, int) {
  auto it = g_model.lists.find(a_szKey);
  if (it == g_model.lists.end()) return nullptr;
  // Stops one short of the end, so the last word, like an unknown one, gives null. The first match
  // counts, so words in a list must differ: with a, b, a, c the walk would go from a to b and back
  // without reaching c.
  for (size_t i = 0; i + 1 < it->second.size(); i++)
    if (it->second[i] == a_szPrevious) return it->second[i + 1].c_str();
  return nullptr;
}
// Filled by position. SetUp installs no queries, so a test that needs the model passes this to
// SetModelQueries itself.
const DbModelQueries kModelQueries = {ModelExists, ModelEnumExists, ModelEnumGetFirst, ModelEnumGetNext};

// Dictionary values of the enumerated settings.
inline DbLookupEnum g_resolutionValues[] = {
    {"DB_ID_XRESOLUTION_ENUM_100", 100, "100", ""},
    {"DB_ID_XRESOLUTION_ENUM_200", 200, "200", ""},
    {"DB_ID_XRESOLUTION_ENUM_300", 300, "300", ""},
    {"DB_ID_XRESOLUTION_ENUM_600", 600, "600", ""},
};
inline DbLookupEnum g_formatValues[] = {
    {"DB_ID_IMAGEFORMAT_ENUM_BW", 0, "bw", ""},
    {"DB_ID_IMAGEFORMAT_ENUM_RGB", 2, "rgb_24", ""},
};

// The catalogue: id, container kind, bins, TWAIN group, lexicon, device data.
struct Entry {
  EDBID edbid;
  int iContainer;
  // Both ends count: 0 to 5 gives six settings, 0 to 1 gives two.
  int iBinFirst;
  int iBinLast;
  unsigned int u32Group;
  const char* szLexicon;
  const char* szDriverLexicon;
  unsigned int u32DeviceData;
  // Null with a count of 0 when the setting has no list; Make then gives an enumeration a fixed
  // set of items.
  DbLookupEnum* pvalues;
  unsigned int u32Values;
};

// Filled by position. The jpegquality entry borrows the resolution list, so its items are 100,
// 200, 300 and 600.
const Entry kCatalogue[] = {
    {DB_ID_XRESOLUTION, DB_CONTAINERTYPE_ENUM, 0, 5, 0x1, "xresolution", "resolution", DB_DEVICEDATA_FWADFFLATBED,
     g_resolutionValues, 4},
    {DB_ID_JPEGQUALITY, DB_CONTAINERTYPE_ENUM, 0, 5, 0x2, "jpegquality", "", DB_DEVICEDATA_ZIBRO, g_resolutionValues, 4},
    {DB_ID_BRIGHTNESS, DB_CONTAINERTYPE_RANGE, 0, 5, 0x4, "brightness", "", DB_DEVICEDATA_FWADF, nullptr, 0},
    {DB_ID_CONTRAST, DB_CONTAINERTYPE_RANGE, 0, 5, 0x8, "contrast", "", DB_DEVICEDATA_FWFLATBED, nullptr, 0},
    {DB_ID_STAMPTEXT, DB_CONTAINERTYPE_STRING, 0, 5, 0x10, "stamptext", "", DB_DEVICEDATA_FWADFFLATBEDZIBRO, nullptr, 0},
    {DB_ID_SERIALNUMBER, DB_CONTAINERTYPE_STRING, 0, 1, DB_GROUP_DEVICE, "serialnumber", "", 0, nullptr, 0},
    {DB_ID_PRINTERINDEX, DB_CONTAINERTYPE_RANGE, 0, 1, 0x20, "printerindexptr", "", DB_DEVICEDATA_FWADF, nullptr, 0},
    {DB_ID_WINDOW, DB_CONTAINERTYPE_ENUM, 0, 1, 0, "window", "", 0, nullptr, 0},
    {DB_ID_WINDOWBIN, DB_CONTAINERTYPE_ENUM, 0, 1, 0x1, "windowbin", "", 0, nullptr, 0},
    {DB_ID_FRAMEWIDTH, DB_CONTAINERTYPE_RANGE, 0, 5, 0x40, "framewidth", "", DB_DEVICEDATA_FWADF, nullptr, 0},
    {DB_ID_IMAGEFORMAT, DB_CONTAINERTYPE_ENUM, 0, 5, 0x80, "imageformat", "", DB_DEVICEDATA_ZIBRO, g_formatValues, 2},
    {DB_ID_METERPAGECOUNT, DB_CONTAINERTYPE_RANGE, 0, 1, DB_GROUP_METERS, "meterpagecount", "", 0, nullptr, 0},
};

// The window settings of the catalogue that have proxies.
const EDBID kWindowSettings[] = {DB_ID_FRAMEWIDTH, DB_ID_IMAGEFORMAT};
// Windows are numbered from 1 here; window 0 holds the settings themselves.
const int kProxyWindows = 2;

// Whether xmllint reads the text, written to the path, as well-formed XML.
inline int XmlLint(const std::string& a_path, const std::string& a_text) {
  // The file stays in place afterwards, so a test can query the same document again.
  testsupport::WriteFileText(a_path, a_text);
  std::string output;
  return testsupport::RunProgram({"xmllint", "--noout", a_path}, &output);
}

// Owns every setting and proxy through m_datums, and the records they point to through m_records
// and m_names.
class CatalogueTest : public testsupport::PlatformTest {
 protected:
  CatalogueTest() : PlatformTest(kSetup) {}

  void SetUp() override {
    PlatformTest::SetUp();
    // The model outlives a test, so keys left by the one before must go first.
    g_model = Model{};
    CDbDatum::SetModelQueries(nullptr);
    // A failed assertion ends SetUp here, so nothing is built without a table.
    ASSERT_TRUE(CDbDatum::AllocTable());
    for (const Entry& entry : kCatalogue) Build(entry);
    for (EDBID id : kWindowSettings)
      for (int window = 1; window <= kProxyWindows; window++)
        for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++) {
          CDbDatum* proxy = new CDbDatum(window, id, (EDBBIN)bin);
          // The result of the search is used unchecked: an id in kWindowSettings must also be in
          // kCatalogue, with bins up to 5, and be built before this loop.
          proxy->SetLookup2(CDbDatum::DbDatumFind(0, id, bin)->GetLookup2());
          m_datums.push_back(proxy);
        }
  }

  void TearDown() override {
    // Runs before Shutdown, while the table still stands. The records are members of the fixture
    // and outlast the settings that point to them.
    for (CDbDatum* datum : m_datums) delete datum;
    m_datums.clear();
    CDbDatum::SetModelQueries(nullptr);
    CDbDatum::Shutdown();
    PlatformTest::TearDown();
  }

  void Build(const Entry& a_entry) {
    // One record serves all bins of a setting and its proxies. Entries of a std::map do not move
    // when others are added, so the pointers given out below stay good; a vector could break them.
    DbLookup2& record = m_records[a_entry.edbid];
    record = DbLookup2{};
    // Made from the lexicon word, so it can differ from the identifier: DB_ID_PRINTERINDEX gets
    // "DB_ID_printerindexptr".
    m_names[a_entry.edbid] = std::string("DB_ID_") + a_entry.szLexicon;
    record.szName = m_names[a_entry.edbid].c_str();
    record.u32Id = a_entry.edbid;
    record.szLexicon = a_entry.szLexicon;
    record.szDriverLexicon = a_entry.szDriverLexicon;
    record.u32TwainGroup = a_entry.u32Group;
    record.pdblookupenum = a_entry.pvalues;
    record.u32EnumCount = a_entry.u32Values;
    for (int bin = a_entry.iBinFirst; bin <= a_entry.iBinLast; bin++) {
      CDbDatum* datum = Make(a_entry, (EDBBIN)bin);
      datum->SetName(a_entry.szLexicon);
      datum->SetLookup2(&record);
      m_datums.push_back(datum);
    }
  }

  // Every datum starts readwrite (search bin: undefined), with the values
  // the tests expect.
  static CDbDatum* Make(const Entry& a_entry, EDBBIN a_edbbin) {
    EDBACCESS access = a_edbbin == DB_BIN_SEARCH ? DB_ACCESS_UNDEFINED : DB_ACCESS_READWRITE;
    CDbDatum* datum = nullptr;
    if (a_entry.iContainer == DB_CONTAINERTYPE_ENUM) {
      CDbEnum* e = new CDbEnum(false);
      e->InitEnumLong(a_entry.edbid, a_edbbin, access, a_entry.u32DeviceData, 200, 300);
      for (unsigned int i = 0; i < a_entry.u32Values; i++) {
        e->AddCurrentItem((int)a_entry.pvalues[i].u32Value);
        e->AddDefaultItem((int)a_entry.pvalues[i].u32Value);
      }
      // Entries without a dictionary list, such as the window setting, still need items to choose
      // from; 200 and 300 match the values given to InitEnumLong.
      if (a_entry.u32Values == 0)
        for (int item : {0, 1, 2, 200, 300}) {
          e->AddCurrentItem(item);
          e->AddDefaultItem(item);
        }
      datum = e;
    } else if (a_entry.iContainer == DB_CONTAINERTYPE_RANGE) {
      CDbRange* r = new CDbRange();
      r->InitRangeLong(a_entry.edbid, a_edbbin, access, a_entry.u32DeviceData, 5, 0, 10, 1, 5, 0, 10, 1);
      datum = r;
    } else {
      CDbString* s = new CDbString();
      // The string tests count on this maximum of 16: sixteen characters pass and seventeen are
      // refused.
      s->InitString(a_entry.edbid, a_edbbin, access, a_entry.u32DeviceData, 16, "", "", "", "");
      datum = s;
    }
    datum->InitCDbDatum(a_entry.edbid, a_edbbin, datum);
    return datum;
  }

  static CDbDatum* Find(int a_iWindow, int a_edbid, int a_edbbin) {
    return CDbDatum::DbDatumFind(a_iWindow, a_edbid, a_edbbin);
  }
  // The casts in these three are unchecked, so the id must be of the matching container kind.
  // Asking Enum for DB_ID_STAMPTEXT would compile and then treat a string as an enumeration.
  static CDbEnum* Enum(EDBID a_edbid, int a_edbbin) { return static_cast<CDbEnum*>(Find(0, a_edbid, a_edbbin)); }
  static CDbRange* Range(EDBID a_edbid, int a_edbbin) { return static_cast<CDbRange*>(Find(0, a_edbid, a_edbbin)); }
  static CDbString* String(EDBID a_edbid, int a_edbbin) { return static_cast<CDbString*>(Find(0, a_edbid, a_edbbin)); }
  static CDbNotify* Notify() { return CDbDatum::GetDbNotify(); }
  static bool Marked(unsigned int a_kind, CDbDatum* a_pdatum) {
    // True only when the notifier returns this very object, not merely one with the same id.
    return Notify()->Get(a_kind, a_pdatum->GetWindow(), a_pdatum->GetBin(), a_pdatum->GetId()) == a_pdatum;
  }

  // The device-XML task, emptied and opened on one command.
  static COsXmlTask* StartXml() {
    COsXmlTask* task = CDbDatum::GetDbMakeXml()->GetXmlTask();
    // The task is shared, so what an earlier document left has to go before a new one starts.
    task->StartTask(0, 0, nullptr);
    task->StartCommand("setconfig", 1);
    return task;
  }
  static std::string FinishXml() {
    COsXmlTask* task = CDbDatum::GetDbMakeXml()->GetXmlTask();
    // Must name the same command that StartXml opened.
    task->FinalizeCommand("setconfig");
    task->FinalizeTask();
    // Returned as a string of its own, so it stays whole when the next StartXml empties the task.
    return task->GetTaskBuffer();
  }
  // Hides the free function of the same name, hence the dbtest:: in the call. Each call overwrites
  // device.xml.
  int XmlLint(const std::string& a_text) { return dbtest::XmlLint(m_dir / "device.xml", a_text); }

  // Clears every mark the catalogue's construction left.
  static void ClearMarks() { Notify()->ResetAll(DB_NOTIFY_ALL); }

  std::vector<CDbDatum*> m_datums;
  std::map<int, DbLookup2> m_records;
  std::map<int, std::string> m_names;
};

// A callback that counts its calls and remembers its record.
struct CallbackLog {
  int iCalls = 0;
  DbCallbackInfo last = {};
  static EOSSTS Record(void* a_pv) {
    DbCallbackInfo* info = static_cast<DbCallbackInfo*>(a_pv);
    // The log's address comes back as the user data given at registration, so the log must live as
    // long as the callback can fire.
    CallbackLog* log = static_cast<CallbackLog*>(info->pvUserData);
    log->iCalls++;
    // Copies the record, as the caller's may be gone later; pointers inside it are copied only as
    // pointers.
    log->last = *info;
    return OS_STS_SUCCESS;
  }
};

}  // namespace dbtest

#endif
