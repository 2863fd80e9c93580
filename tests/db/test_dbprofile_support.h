// A settings database with its profile folders in a private folder: the
// installed profiles under sys/<model>/lib/profiles, the user's under
// user/profiles, the log directory under logs.  Its resources are the
// built library's, or a resource file of the test's own holding the
// library's dictionary and a DATABASE text of the test's.
#ifndef TEST_DBPROFILE_SUPPORT_H
#define TEST_DBPROFILE_SUPPORT_H

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbenum.h"
#include "db/db_cdbprofileitem.h"
#include "db/db_cdbprofilelistimpl.h"
#include "db/db_dbprofile.h"
#include "os/os_coslocale.h"
#include "os/os_cosresource.h"
#include "os/os_cosxmltask.h"
#include "tests/db/test_cdatabase_support.h"
#include "tests/support/platform_test.h"

namespace dbprofiletest {

const char kModel[] = "vsq_test";

// The cell of the setting table, as the profile code reads it.
inline CDbDatum* TableCell(int a_iWindow, EDBID a_edbid, int a_edbbin) {
  return CDbDatum::ms_pdatumcommon->apdbdatum[(a_iWindow * DB_DATUM_ID_COUNT + a_edbid) * DB_BIN_LAST + a_edbbin];
}

// The text of a profile file without its terminating NUL.
inline std::string Body(const std::string& a_text) {
  return !a_text.empty() && a_text.back() == '\0' ? a_text.substr(0, a_text.size() - 1) : a_text;
}

// A small profile text: a header and the given database elements.
inline std::string ProfileText(const std::string& a_name, const std::string& a_id, const std::string& a_database,
                               const std::string& a_extraHeader = "") {
  return "<profile>\n\t<header>\n\t\t<id><![CDATA[" + a_name + "]]></id>\n\t\t<profileid>" + a_id +
         "</profileid>\n" + a_extraHeader + "\t</header>\n\t<database>\n" + a_database + "\t</database>\n</profile>\n";
}

class ProfileTest : public dbobjtest::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    m_installed = m_dir / "sys/" + kModel + "/lib/profiles";
    m_user = m_dir / "user/profiles";
    for (const std::string& folder : {m_dir / "sys", m_dir / "sys/" + kModel, m_dir / "sys/" + kModel + "/lib",
                                      m_installed, m_dir / "user", m_user, m_dir / "logs"})
      mkdir(folder.c_str(), 0755);
    Configure(m_cfg);
  }
  void TearDown() override {
    Destroy();
    delete m_locale;
    m_locale = nullptr;
    DatabaseTest::TearDown();
  }

  // The driver's configuration store, with the test's folders.
  void UseDriverConfiguration() {
    MakeDriverConfiguration();
    Configure(m_cfg);
  }

  // The store keeps the texts it is given: they live as long as the test.
  void Configure(COsCfg* a_pcfg) {
    m_system = m_dir / "sys";
    m_userRoot = m_dir / "user";
    m_logs = m_dir / "logs";
    a_pcfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_SYSTEMDIRECTORY, m_system.c_str());
    a_pcfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORY, kModel);
    a_pcfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_USERROOTDIRECTORY, m_userRoot.c_str());
    a_pcfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_USERROOTDIRECTORYSHARED, m_userRoot.c_str());
    a_pcfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY, m_logs.c_str());
    a_pcfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_DRIVERPATH, m_resources.empty() ? DRV_LIBRARY_PATH : m_resources.c_str());
  }

  // The languages of the display names: English first.
  void UseLocale() {
    if (!m_locale) m_locale = new COsLocale();
    m_locale->SetLanguage("en_usa");
  }

  static std::string LibraryResource(const char* a_szName) {
    COsResource library;
    EXPECT_EQ(OS_STS_SUCCESS, library.Open(DRV_LIBRARY_PATH, a_szName, 1));
    std::string text(static_cast<const char*>(library.GetPointer()), library.GetSize());
    library.Close();
    return text;
  }

  // A value added to a setting of a dictionary text, its count of values
  // raised with it.
  static void AddDictionaryValue(std::string* a_pLookup, const std::string& a_setting, const std::string& a_word,
                                 int a_iValue) {
    size_t record = a_pLookup->find("<a>" + a_setting + "</a>");
    ASSERT_NE(std::string::npos, record);
    size_t values = a_pLookup->find("<Z>", record);
    ASSERT_NE(std::string::npos, values);
    char value[512];
    snprintf(value, sizeof value, "<l>%s_ENUM_TEST</l><m>%x</m><n>%s</n>", a_setting.c_str(), (unsigned)a_iValue,
             a_word.c_str());
    a_pLookup->insert(values + 3, value);
    size_t enums = a_pLookup->find("enums='");
    ASSERT_NE(std::string::npos, enums);
    char count[8];
    snprintf(count, sizeof count, "%06lx", std::stoul(a_pLookup->substr(enums + 7, 6), nullptr, 16) + 1);
    a_pLookup->replace(enums + 7, 6, count);
  }

  // A resource file of the test's own in place of the library: a
  // dictionary and a DATABASE text (the library's when not given).
  void UseResources(const std::string& a_lookup, const std::string& a_database) {
    m_resources = m_dir / "resources.bin";
    testsupport::WriteFileText(m_resources, "resources of the test\n");
    COsResource writer;
    std::string lookup = a_lookup.empty() ? LibraryResource("LOOKUP") : a_lookup;
    std::string database = a_database.empty() ? LibraryResource("DATABASE") : a_database;
    ASSERT_EQ(OS_STS_SUCCESS, writer.Update(m_resources.c_str(), "LOOKUP", 1, lookup.size(), lookup.data(), 0, nullptr));
    ASSERT_EQ(OS_STS_SUCCESS,
              writer.Update(m_resources.c_str(), "DATABASE", 1, database.size(), database.data(), 0, nullptr));
    m_cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_DRIVERPATH, m_resources.c_str());
  }
  void UseDatabaseText(const std::string& a_text) { UseResources("", a_text); }

  // The database with its dictionary only: a list of the test's own loads
  // the default profile.
  CDatabase* WithDictionary() {
    CDatabase* db = Build();
    EXPECT_EQ(DB_STS_SUCCESS, db->LoadLookup(DB_API_1, DB_LOADMETHOD_RESOURCE, "OsResourceGetLocal"));
    return db;
  }

  // The database, loaded: its dictionary, its profile list and the current
  // profile applied.
  CDatabase* Loaded() {
    CDatabase* db = Build();
    EXPECT_TRUE(db->IsConstructed());
    EXPECT_EQ(DB_STS_SUCCESS, db->Load(1, DB_LOADMETHOD_RESOURCE, "OsResourceGetLocal", false));
    return db;
  }

  // The database of a simulated model after its session's model pass.
  CDatabase* LoadedModel(const char* a_szModel = "simduplex") {
    CDatabase* db = Loaded();
    EXPECT_TRUE(dbobjtest::MergeModel(db, a_szModel));
    db->FixDefaultAll();
    return db;
  }

  // An item with a file (or without) in the test's folders, which it
  // keeps pointers to.
  std::unique_ptr<CDbProfileItem> Item(const std::string& a_file = "", COsXmlTask* a_ptask = nullptr) {
    m_userGraphics = m_user + "/graphics";
    return std::make_unique<CDbProfileItem>(a_file.c_str(), "", m_installed.c_str(), m_installed.c_str(),
                                            m_user.c_str(), m_userGraphics.c_str(), m_database.get(), a_ptask);
  }

  // The profile text an item generates for a group.
  std::string Generated(CDbProfileItem* a_pitem, const char* a_szGroup) {
    COsXmlTask task(nullptr, 0x40000);
    EXPECT_EQ(DB_STS_SUCCESS, a_pitem->Generate(a_szGroup, &task));
    return std::string(task.GetTaskBuffer(), task.Size());
  }

  std::string DriverWord(EDBID a_edbid) {
    const DbLookup2* record = m_database->LookupEdbid(a_edbid);
    return record && record->szDriverLexicon ? record->szDriverLexicon : "";
  }

  // Whether xmllint reads the text (without its NUL) as well-formed XML.
  bool WellFormed(const std::string& a_text) {
    std::string path = m_dir / "wellformed.xml";
    testsupport::WriteFileText(path, Body(a_text));
    std::string output;
    return testsupport::RunProgram({"xmllint", "--noout", path}, &output) == 0;
  }

  COsLocale* m_locale = nullptr;
  std::string m_installed;
  std::string m_user;
  std::string m_userGraphics;
  std::string m_resources;
  std::string m_system;
  std::string m_userRoot;
  std::string m_logs;
};

// A profile list of the test's own over the test's folders.
class ProfileListTest : public ProfileTest {
 protected:
  void TearDown() override {
    m_list.reset();
    ProfileTest::TearDown();
  }
  // The database (its dictionary only, unless the test made one) and the
  // list over the tree, loaded and its first choice made.
  CDbProfileListImpl* LoadList() {
    if (!m_database) WithDictionary();
    m_list = std::make_unique<CDbProfileListImpl>(m_database.get(), 64);
    EXPECT_EQ(DB_STS_SUCCESS, m_list->Load(false));
    EXPECT_EQ(DB_STS_SUCCESS, m_list->SetCurrent(nullptr));
    return m_list.get();
  }
  std::unique_ptr<CDbProfileListImpl> m_list;
};

}  // namespace dbprofiletest

#endif
