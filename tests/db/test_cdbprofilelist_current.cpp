// The current profile of the list: choosing it by name, resetting and
// restoring it, a host's data file over it, the shared values it applies
// and the localized names its user copies take.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "db/db_cdbnotify.h"
#include "db/db_cdbrange.h"
#include "tests/db/test_dbprofile_support.h"

namespace {

using dbprofiletest::ProfileListTest;
using dbprofiletest::ProfileText;
using dbprofiletest::TableCell;
using testsupport::ReadFileText;
using testsupport::WriteFileText;

const int kBetaResponse = DB_ID_MULTIFEEDRESPONSE_ENUM_ENDOFJOBLEAVEPAPER;
const char kLocales[] = "\t\t<l_en_usa><![CDATA[Alpha]]></l_en_usa>\n\t\t<l_de_deu><![CDATA[Alfa]]></l_de_deu>\n";

class ProfileCurrent : public ProfileListTest {
 protected:
  void SetUp() override {
    ProfileListTest::SetUp();
    UseLocale();
  }
  std::string Value(EDBID a_edbid, const std::string& a_tag, const std::string& a_value) {
    return "\t\t<d i='" + DriverWord(a_edbid) + "'>\n\t\t\t<" + a_tag + ">" + a_value + "</" + a_tag + ">\n\t\t</d>\n";
  }
  std::string ValueName(EDBID a_edbid, int a_iValue) {
    const DbLookupEnum* entry = m_database->LookupDbEnum(m_database->LookupEdbid(a_edbid), a_iValue);
    return entry ? entry->szLexicon : "";
  }
  // Alpha sets the bitonal contrast to 7, Beta the multifeed response to
  // another value than its default; Alpha has names in two languages.
  void InstallAlphaAndBeta() {
    WithDictionary();
    WriteFileText(m_installed + "/a.profile",
                  ProfileText("Alpha", "a", Value(DB_ID_CONTRAST, "fb00", "7"), kLocales));
    WriteFileText(m_installed + "/b.profile",
                  ProfileText("Beta", "b",
                              Value(DB_ID_MULTIFEEDRESPONSE, "m",
                                    ValueName(DB_ID_MULTIFEEDRESPONSE, kBetaResponse))));
  }
  CDbDatum* Contrast() { return TableCell(0, DB_ID_CONTRAST, DB_BIN_BITONAL_FRONT); }
  CDbDatum* Response() { return TableCell(0, DB_ID_MULTIFEEDRESPONSE, DB_BIN_MACHINE); }
  // A change the user made since the profile was applied.
  void Change(CDbDatum* a_pdbdatum, int a_iValue) {
    DbProfileTakeLong(a_pdbdatum, a_iValue);
    m_database->NotifySet(DB_NOTIFY_PROFILES, a_pdbdatum);
  }
  // No list, no database and no user profile: the next row starts anew.
  void Fresh() {
    m_list.reset();
    Destroy();
    for (const char* file : {"/a.profile", "/b.profile"}) unlink((m_user + file).c_str());
  }
  const char* CurrentName() { return m_list->GetCurrentProfile()->GetName(); }
};

// A profile chosen by name starts from the defaults: what another profile
// set is gone, and nothing counts as changed afterwards.
TEST_F(ProfileCurrent, ChoosingAProfileAppliesItOverTheDefaults) {
  InstallAlphaAndBeta();
  CDbProfileListImpl* list = LoadList();
  const int contrast = Contrast()->GetDefaultLong();
  const int response = Response()->GetDefaultLong();
  ASSERT_NE(kBetaResponse, response);
  ASSERT_EQ(DB_STS_SUCCESS, list->SetCurrent("Alpha"));
  EXPECT_EQ(7, Contrast()->GetCurrentLongNoCallback());
  EXPECT_EQ(7, Contrast()->GetProfileLong());
  EXPECT_EQ(response, Response()->GetCurrentLongNoCallback());
  Change(Response(), DB_ID_MULTIFEEDRESPONSE_ENUM_ENDOFJOB);
  ASSERT_EQ(DB_STS_SUCCESS, list->SetCurrent("Beta"));
  EXPECT_STREQ("Beta", CurrentName());
  EXPECT_EQ(contrast, Contrast()->GetCurrentLongNoCallback());
  EXPECT_EQ(kBetaResponse, Response()->GetCurrentLongNoCallback());
  EXPECT_EQ(nullptr, m_database->NotifyGetFirst(DB_NOTIFY_PROFILES));
  EXPECT_FALSE(m_database->TestDbState(DB_STATE_PROFILELOAD));
  // The names are compared as written, among the profiles shown.
  EXPECT_EQ(DB_STS_FAIL, list->SetCurrent("beta"));
  EXPECT_STREQ("Beta", CurrentName());
}

// The current profile chosen again is applied only when it was changed;
// either way the sheet height comes back under its maximum.
TEST_F(ProfileCurrent, ChoosingTheCurrentProfileAgainAppliesItOnlyWhenChanged) {
  InstallAlphaAndBeta();
  CDbProfileListImpl* list = LoadList();
  ASSERT_EQ(DB_STS_SUCCESS, list->SetCurrent("Alpha"));
  CDbDatum* height = TableCell(0, DB_ID_PHYSICALHEIGHTADJUST, DB_BIN_MACHINE);
  ASSERT_TRUE(DbProfileIsSettable(height));
  const int maximum = m_database->RangeGetCurrentMax(height);
  DbProfileTakeLong(height, maximum + 10);
  DbProfileTakeLong(Contrast(), 3);
  ASSERT_EQ(DB_STS_SUCCESS, list->SetCurrent("Alpha"));
  EXPECT_EQ(3, Contrast()->GetCurrentLongNoCallback());
  EXPECT_EQ(maximum, height->GetCurrentLongNoCallback());
  Change(Contrast(), 3);
  ASSERT_TRUE(list->IsProfileModified());
  ASSERT_EQ(DB_STS_SUCCESS, list->SetCurrent("Alpha"));
  EXPECT_EQ(7, Contrast()->GetCurrentLongNoCallback());
  EXPECT_FALSE(list->IsProfileModified());
  // Without a name the current profile is applied again in any case.
  DbProfileTakeLong(Contrast(), 3);
  ASSERT_EQ(DB_STS_SUCCESS, list->Reset(false));
  EXPECT_EQ(7, Contrast()->GetCurrentLongNoCallback());
}

// The full reset gives every setting its default; only while the default
// profile is current does that leave nothing changed.
TEST_F(ProfileCurrent, TheFullResetTakesTheDefaultsAndKeepsTheMarksOfOtherProfiles) {
  InstallAlphaAndBeta();
  CDbProfileListImpl* list = LoadList();
  struct Row {
    const char* szProfile;
    bool blMarksCleared;
  } rows[] = {{"Default", true}, {"Alpha", false}};
  for (const Row& row : rows) {
    ASSERT_EQ(DB_STS_SUCCESS, list->SetCurrent(row.szProfile));
    Change(Contrast(), 4);
    Change(Response(), DB_ID_MULTIFEEDRESPONSE_ENUM_ENDOFJOB);
    ASSERT_EQ(DB_STS_SUCCESS, list->Reset(true)) << row.szProfile;
    EXPECT_STREQ(row.szProfile, CurrentName());
    EXPECT_EQ(Contrast()->GetDefaultLong(), Contrast()->GetCurrentLongNoCallback()) << row.szProfile;
    EXPECT_EQ(Response()->GetDefaultLong(), Response()->GetCurrentLongNoCallback()) << row.szProfile;
    EXPECT_EQ(row.blMarksCleared, m_database->NotifyGetFirst(DB_NOTIFY_PROFILES) == nullptr) << row.szProfile;
    m_database->NotifyResetProfiles();
  }
}

TEST_F(ProfileCurrent, RestoreChoosesTheRememberedProfileAgain) {
  InstallAlphaAndBeta();
  CDbProfileListImpl* list = LoadList();
  ASSERT_EQ(DB_STS_SUCCESS, list->SetCurrent("Alpha"));
  list->Remember();
  ASSERT_EQ(DB_STS_SUCCESS, list->SetCurrent("Beta"));
  list->Restore();
  EXPECT_STREQ("Alpha", CurrentName());
  EXPECT_EQ(7, Contrast()->GetCurrentLongNoCallback());
}

// A host's data file changes the values and leaves the list alone: the
// current profile stays, and so do the values a partial group does not
// name.
TEST_F(ProfileCurrent, AHostDataFileChangesValuesNotTheCurrentProfile) {
  InstallAlphaAndBeta();
  CDbProfileListImpl* list = LoadList();
  ASSERT_EQ(DB_STS_SUCCESS, list->SetCurrent("Beta"));
  std::string path = m_dir / "host.profile";
  std::string text = ProfileText("Host", "h", Value(DB_ID_CONTRAST, "fb00", "9"));
  WriteFileText(path, text);
  ASSERT_EQ(DB_STS_SUCCESS, list->SetCurrent("profileiaprinter", path.c_str(), (unsigned int)text.size()));
  EXPECT_STREQ("Beta", CurrentName());
  EXPECT_EQ(9, Contrast()->GetCurrentLongNoCallback());
  EXPECT_EQ(kBetaResponse, Response()->GetCurrentLongNoCallback());
  ASSERT_EQ(DB_STS_SUCCESS, list->SetCurrent(nullptr, path.c_str(), (unsigned int)text.size()));
  EXPECT_EQ(Response()->GetDefaultLong(), Response()->GetCurrentLongNoCallback());
  EXPECT_EQ(DB_STS_FAIL, list->SetCurrent(nullptr, (m_dir / "missing").c_str(), 100));
  EXPECT_TRUE(Logged("SetCurrent failed..."));
}

// While the feeder values are shared the default profile's shared values
// win over the profile's own; once the profile makes them its own they
// stay as it says.
TEST_F(ProfileCurrent, SharedFeederValuesWinOnlyWhileTheyAreShared) {
  LoadList();
  ASSERT_TRUE(m_database->IsIdSupported(DB_ID_TRANSPORTTIMEOUT));
  CDbDatum* timeout = TableCell(0, DB_ID_TRANSPORTTIMEOUT, DB_BIN_MACHINE);
  const int own = m_database->RangeGetCurrentMin(timeout) + 1;
  ASSERT_NE(own, timeout->GetDefaultLong());
  struct Row {
    int iUnique;
    bool blOwnValue;
  } rows[] = {{DB_ID_ADFUNIQUE_ENUM_FALSE, false}, {DB_ID_ADFUNIQUE_ENUM_TRUE, true}};
  for (const Row& row : rows) {
    WriteFileText(m_installed + "/f.profile",
                  ProfileText("Feeder", "f",
                              Value(DB_ID_TRANSPORTTIMEOUT, "m", std::to_string(own)) +
                                  Value(DB_ID_ADFUNIQUE, "m", ValueName(DB_ID_ADFUNIQUE, row.iUnique))));
    CDbProfileListImpl* list = LoadList();
    ASSERT_EQ(DB_STS_SUCCESS, list->SetCurrent("Feeder"));
    ASSERT_EQ(row.iUnique, TableCell(0, DB_ID_ADFUNIQUE, DB_BIN_MACHINE)->GetCurrentLongNoCallback());
    EXPECT_EQ(row.blOwnValue ? own : timeout->GetDefaultLong(), timeout->GetCurrentLongNoCallback()) << row.iUnique;
  }
}

// A user copy of an installed profile keeps the installed names while it
// keeps its name, and has only its own once the user renames it.
TEST_F(ProfileCurrent, UserCopiesKeepTheInstalledNamesUntilRenamed) {
  std::string graphic = m_dir / "logo.png";
  WriteFileText(graphic, "picture");
  struct Row {
    const char* szWhat;
    const char* szNewName;  // null: saved under its name; "": only a graphic
    const char* szDisplayed;
    const char* szGerman;
  } rows[] = {{"saved", nullptr, "Alpha", "Alfa"},
              {"new graphic", "", "Alpha", "Alfa"},
              {"renamed", "Gamma", "Gamma", "Gamma"}};
  for (const Row& row : rows) {
    Fresh();
    InstallAlphaAndBeta();
    CDbProfileListImpl* list = LoadList();
    ASSERT_EQ(DB_STS_SUCCESS, list->SetCurrent("Alpha"));
    CDbProfileItem* installed = list->GetCurrentProfile();
    if (!row.szNewName) {
      Change(Response(), DB_ID_MULTIFEEDRESPONSE_ENUM_ENDOFJOB);
      ASSERT_EQ(DB_STS_SUCCESS, list->Save()) << row.szWhat;
    } else {
      ASSERT_EQ(DB_STS_SUCCESS, list->Rename(row.szNewName[0] ? row.szNewName : nullptr, graphic.c_str()))
          << row.szWhat;
    }
    CDbProfileItem* copy = list->GetCurrentProfile();
    ASSERT_NE(installed, copy) << row.szWhat;
    EXPECT_TRUE(installed->IsProfileHidden()) << row.szWhat;
    EXPECT_TRUE(copy->IsProfileUser() && copy->IsProfileInstalled()) << row.szWhat;
    EXPECT_STREQ("a", copy->GetId()) << row.szWhat;
    EXPECT_STREQ(row.szDisplayed, copy->GetLocaleText(nullptr)) << row.szWhat;
    EXPECT_STREQ(row.szGerman, copy->GetLocaleText("de_deu")) << row.szWhat;
    EXPECT_EQ(nullptr, m_database->NotifyGetFirst(DB_NOTIFY_PROFILES)) << row.szWhat;
    // What the copy's file says is what the next load shows.
    const std::string file = copy->GetFilename();
    EXPECT_EQ(std::string(row.szGerman) == "Alfa", ReadFileText(file).find("<l_de_deu>") != std::string::npos)
        << row.szWhat;
    list = LoadList();
    EXPECT_NE(std::string::npos, std::string(list->ReportProfileList()).find(
                                     std::string("<text><![CDATA[") + row.szDisplayed + "]]></text>"))
        << row.szWhat;
  }
}

// A user copy written without names takes those of the installed profile
// it stands in for when it has the same name; one the user named
// otherwise drops the names it has.
TEST_F(ProfileCurrent, UserCopiesOnDiskTakeOrDropTheInstalledNames) {
  struct Row {
    const char* szName;
    const char* szHeader;
    const char* szGerman;
  } rows[] = {{"Alpha", "", "Alfa"},
              {"Mine", "\t\t<l_en_usa><![CDATA[Mine]]></l_en_usa>\n\t\t<l_de_deu><![CDATA[Meins]]></l_de_deu>\n", "Mine"}};
  for (const Row& row : rows) {
    Fresh();
    InstallAlphaAndBeta();
    WriteFileText(m_user + "/a.profile", ProfileText(row.szName, "a", "", row.szHeader));
    CDbProfileListImpl* list = LoadList();
    ASSERT_EQ(DB_STS_SUCCESS, list->SetCurrent(row.szName)) << row.szName;
    EXPECT_STREQ(row.szGerman, list->GetCurrentProfile()->GetLocaleText("de_deu")) << row.szName;
  }
}

}  // namespace
