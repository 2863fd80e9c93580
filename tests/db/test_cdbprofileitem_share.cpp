// The values every profile shares: written to "profile.share" when a
// profile is saved while their switch shares them, deleted when they are
// all back at their defaults, read and applied when the list loads, and a
// transport time-out response the model offers only later applied then.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "db/db_cdbnotify.h"
#include "tests/db/test_dbprofile_support.h"

namespace {

using dbprofiletest::ProfileTest;
using dbprofiletest::ProfileText;
using dbprofiletest::TableCell;
using testsupport::FileExists;
using testsupport::ReadFileText;
using testsupport::WriteFileText;

class ProfileShare : public ProfileTest {
 protected:
  void TearDown() override {
    m_list.reset();
    ProfileTest::TearDown();
  }
  // The list over the test's folders, loaded and its first choice made.
  EDBSTS LoadList() {
    if (!m_database) WithDictionary();
    m_list = std::make_unique<CDbProfileListImpl>(m_database.get(), 64);
    EDBSTS sts = m_list->Load(false);
    if (sts == DB_STS_SUCCESS) sts = m_list->SetCurrent(nullptr);
    return sts;
  }
  CDbProfileItem* Resource() { return m_list->GetDatabaseResourceProfile(); }
  CDbDatum* Machine(EDBID a_edbid) { return TableCell(0, a_edbid, DB_BIN_MACHINE); }
  // A change the user made since the profile was applied.
  void Change(EDBID a_edbid, int a_iValue) {
    DbProfileTakeLong(Machine(a_edbid), a_iValue);
    m_database->NotifySet(DB_NOTIFY_PROFILES, Machine(a_edbid));
  }
  std::string ValueName(EDBID a_edbid, int a_iValue) {
    const DbLookupEnum* entry = m_database->LookupDbEnum(m_database->LookupEdbid(a_edbid), a_iValue);
    return entry ? entry->szLexicon : "";
  }
  std::string ShareText(const std::string& a_database) {
    return ProfileText("-*- profile share -*-", "0", a_database);
  }
  std::string Setting(EDBID a_edbid, const std::string& a_value) {
    return "\t\t<d i='" + DriverWord(a_edbid) + "'>\n\t\t\t<m>" + a_value + "</m>\n\t\t</d>\n";
  }
  std::string SharePath() { return m_user + "/profile.share"; }
  int NonDefaultTimeout() {
    CDbDatum* timeout = Machine(DB_ID_TRANSPORTTIMEOUT);
    int value = m_database->RangeGetCurrentMin(timeout) + 1;
    EXPECT_NE(value, timeout->GetDefaultLong());
    return value;
  }
  std::unique_ptr<CDbProfileListImpl> m_list;
};

// Saving a profile while the feeder values are shared writes the one value
// off its default; back at the default the file goes.  While both switches
// make the values each profile's own, a save leaves the file as it is.
TEST_F(ProfileShare, SavingWritesOnlyValuesOffTheirDefaultsWhileShared) {
  ASSERT_EQ(DB_STS_SUCCESS, LoadList());
  ASSERT_EQ(DB_ID_ADFUNIQUE_ENUM_FALSE, m_database->GetCurrentLongFromId(DB_ID_ADFUNIQUE));
  const int timeout = NonDefaultTimeout();
  Change(DB_ID_TRANSPORTTIMEOUT, timeout);
  ASSERT_EQ(DB_STS_SUCCESS, m_list->Create("Mine", nullptr, nullptr, false, false, true));
  const std::string written = ReadFileText(SharePath());
  EXPECT_TRUE(WellFormed(written)) << written;
  EXPECT_NE(std::string::npos, written.find("<group>profileshare</group>"));
  EXPECT_EQ(1u, testsupport::CountOf(written, "<d i="));
  EXPECT_NE(std::string::npos, written.find(Setting(DB_ID_TRANSPORTTIMEOUT, std::to_string(timeout))));

  // Each profile's own: a changed value and a save change nothing.
  Change(DB_ID_ADFUNIQUE, DB_ID_ADFUNIQUE_ENUM_TRUE);
  Change(DB_ID_LOWPOWERMODEUNIQUE, DB_ID_LOWPOWERMODEUNIQUE_ENUM_TRUE);
  Change(DB_ID_TRANSPORTTIMEOUT, timeout + 1);
  ASSERT_EQ(DB_STS_SUCCESS, m_list->Save());
  EXPECT_EQ(written, ReadFileText(SharePath()));
  EXPECT_EQ(timeout, Resource()->GetShare()->iTransportTimeout);

  // Shared again and back at the default: no file.
  Change(DB_ID_ADFUNIQUE, DB_ID_ADFUNIQUE_ENUM_FALSE);
  Change(DB_ID_TRANSPORTTIMEOUT, Machine(DB_ID_TRANSPORTTIMEOUT)->GetDefaultLong());
  ASSERT_EQ(DB_STS_SUCCESS, m_list->Save());
  EXPECT_FALSE(FileExists(SharePath()));
}

// The shared values of the file apply as the list loads, over the
// profile's own.
TEST_F(ProfileShare, TheFileIsReadAndAppliedWhenTheListLoads) {
  WithDictionary();
  const int timeout = NonDefaultTimeout();
  WriteFileText(SharePath(), ShareText(Setting(DB_ID_TRANSPORTTIMEOUT, std::to_string(timeout)) +
                                       Setting(DB_ID_ADFTIMEOUTENABLED, "nosuchvalue") + "\t\t<d>\n\t\t</d>\n"));
  ASSERT_EQ(DB_STS_SUCCESS, LoadList());
  EXPECT_EQ(timeout, Resource()->GetShare()->iTransportTimeout);
  EXPECT_EQ(timeout, Machine(DB_ID_TRANSPORTTIMEOUT)->GetCurrentLongNoCallback());
  EXPECT_EQ(Machine(DB_ID_ADFTIMEOUTENABLED)->GetDefaultLong(), Resource()->GetShare()->iAdfTimeoutEnabled);
  EXPECT_TRUE(Logged("missing id..."));
}

// A file that is too short, does not parse, is no profile or names a
// setting that is not shared fails the list's load; no file gives the
// defaults.
TEST_F(ProfileShare, ABrokenFileFailsTheLoadAndNoFileGivesTheDefaults) {
  WithDictionary();
  struct Row {
    std::string text;
    const char* szLogged;
  } rows[] = {{"0123456789", "OsMemGetSettings failed...10"},
              {"<profile><header></profile>", "Load failed..."},
              {"<profiles><header/><database/></profiles>", "profile tag not found..."},
              {"<profile>                   </profile>", "empty profile..."},
              {"<profile><database/><header/></profile>", "header tag not found..."},
              {"<profile><header/><data/></profile>", "database tag not found..."},
              {ShareText(Setting(DB_ID_MULTIFEEDRESPONSE, "continue")), "unrecognized id..."}};
  for (const Row& row : rows) {
    WriteFileText(SharePath(), row.text);
    EXPECT_EQ(DB_STS_FAIL, LoadList()) << row.szLogged;
    EXPECT_TRUE(Logged(row.szLogged)) << row.szLogged;
    EXPECT_TRUE(Logged("LoadShare failed...")) << row.szLogged;
  }
  unlink(SharePath().c_str());
  ASSERT_EQ(DB_STS_SUCCESS, LoadList());
  const DbProfileShare* share = Resource()->GetShare();
  ASSERT_TRUE(share);
  EXPECT_EQ(Machine(DB_ID_TRANSPORTTIMEOUT)->GetDefaultLong(), share->iTransportTimeout);
  EXPECT_EQ(Machine(DB_ID_TRANSPORTTIMEOUTRESPONSE)->GetDefaultLong(), share->iTransportTimeoutResponse);
}

// A response the model does not offer stays in the record: applying a
// profile gives the default, and the response applies once the model
// offers it, while the feeder values are shared.
TEST_F(ProfileShare, AResponseOfferedOnlyLaterAppliesThen) {
  WithDictionary();
  const int endOfJob = DB_ID_TRANSPORTTIMEOUTRESPONSE_ENUM_ENDOFJOB;
  WriteFileText(SharePath(), ShareText(Setting(DB_ID_TRANSPORTTIMEOUTRESPONSE,
                                               ValueName(DB_ID_TRANSPORTTIMEOUTRESPONSE, endOfJob))));
  ASSERT_EQ(DB_STS_SUCCESS, LoadList());
  ASSERT_EQ(endOfJob, Resource()->GetShare()->iTransportTimeoutResponse);
  CDbEnum* response = dynamic_cast<CDbEnum*>(Machine(DB_ID_TRANSPORTTIMEOUTRESPONSE));
  ASSERT_TRUE(response);
  const int fallback = response->GetDefaultLong();
  ASSERT_NE(endOfJob, fallback);
  response->DeleteCurrentItem(endOfJob);
  ASSERT_EQ(DB_STS_SUCCESS, Resource()->SetCurrent(Resource(), nullptr, nullptr, 0, true));
  EXPECT_EQ(fallback, response->GetCurrentLongNoCallback());

  response->AddCurrentItem(endOfJob);
  DbProfileTakeLong(Machine(DB_ID_ADFUNIQUE), DB_ID_ADFUNIQUE_ENUM_TRUE);
  EXPECT_EQ(DB_STS_SUCCESS, m_list->UpdateShare(DB_ID_TRANSPORTTIMEOUTRESPONSE));
  EXPECT_EQ(fallback, response->GetCurrentLongNoCallback());
  DbProfileTakeLong(Machine(DB_ID_ADFUNIQUE), DB_ID_ADFUNIQUE_ENUM_FALSE);
  EXPECT_EQ(DB_STS_SUCCESS, m_list->UpdateShare(DB_ID_TRANSPORTTIMEOUTRESPONSE));
  EXPECT_EQ(endOfJob, response->GetCurrentLongNoCallback());
  EXPECT_EQ(DB_STS_SUCCESS, m_list->UpdateShare(DB_ID_TRANSPORTTIMEOUT));
  EXPECT_TRUE(Logged("UpdateShare - unsupported Database type..."));
}

}  // namespace
