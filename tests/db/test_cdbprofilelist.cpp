// The profile list on a tree of profile files: loading, the name rules of
// creating, renaming and deleting, restoring the installed profiles, the
// filter by type, the folders and the reports.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <regex>
#include <string>
#include <vector>

#include "db/db_cdbnotify.h"
#include "tests/db/test_dbprofile_support.h"

namespace {

using dbprofiletest::ProfileListTest;
using dbprofiletest::ProfileText;
using testsupport::FileExists;
using testsupport::ReadFileText;
using testsupport::WriteFileText;

class ProfileList : public ProfileListTest {
 protected:
  void Installed(const std::string& a_file, const std::string& a_name, const std::string& a_id,
                 const std::string& a_header = "") {
    WriteFileText(m_installed + "/" + a_file, ProfileText(a_name, a_id, "", a_header));
  }
  void User(const std::string& a_file, const std::string& a_name, const std::string& a_id,
            const std::string& a_header = "") {
    WriteFileText(m_user + "/" + a_file, ProfileText(a_name, a_id, "", a_header));
  }
  // The database and a list of the test's own over the tree, loaded and
  // its first choice made.
  // Marks a setting as changed since the profile was applied.
  void Change(EDBID a_edbid) { m_database->NotifySet(DB_NOTIFY_PROFILES, m_database->Find(a_edbid)); }
  std::string Report(const char* a_szText) {
    EXPECT_TRUE(a_szText);
    return a_szText ? a_szText : "";
  }
  static bool Has(const std::string& a_text, const std::string& a_what) {
    return a_text.find(a_what) != std::string::npos;
  }
};

TEST_F(ProfileList, UserCopiesStandInForInstalledProfilesUntilTheInstalledAreRestored) {
  Installed("a.profile", "Alpha", "a");
  Installed("b.profile", "Beta", "b");
  User("a.profile", "Alpha", "a");
  User("b.profile", "Beta", "b");
  CDbProfileListImpl* list = LoadList();
  std::string report = Report(list->ReportProfileList());
  EXPECT_TRUE(WellFormed(report)) << report;
  EXPECT_TRUE(Has(report, "<suppliedmodified>true</suppliedmodified>"));
  EXPECT_EQ(1u, testsupport::CountOf(report, "<![CDATA[Alpha]]></value>"));
  ASSERT_EQ(DB_STS_SUCCESS, list->RestoreInstalledProfiles(false));
  EXPECT_FALSE(FileExists(m_user + "/a.profile"));
  EXPECT_FALSE(FileExists(m_user + "/b.profile"));
  report = Report(list->ReportProfileList());
  EXPECT_TRUE(Has(report, "<suppliedmodified>false</suppliedmodified>"));
  EXPECT_EQ(1u, testsupport::CountOf(report, "<![CDATA[Beta]]></value>"));
  EXPECT_TRUE(FileExists(m_installed + "/a.profile"));
  // Shared values of the user's own also count as a change of what was
  // supplied.
  WriteFileText(m_user + "/profile.share", "shared values\n");
  EXPECT_TRUE(Has(Report(list->ReportProfileList()), "<suppliedmodified>true</suppliedmodified>"));
}

TEST_F(ProfileList, AUserFileWithTheDefaultProfilesIdBecomesCurrent) {
  User("mine.profile", "My defaults", "0");
  CDbProfileListImpl* list = LoadList();
  CDbProfileItem* current = list->GetCurrentProfile();
  EXPECT_STREQ("My defaults", current->GetName());
  EXPECT_TRUE(current->IsProfileDatabaseResource());
  EXPECT_TRUE(current->IsProfileUser());
  EXPECT_TRUE(list->GetDatabaseResourceProfile()->IsProfileHidden());
}

// Only a text refused as a profile is removed from the disk.
TEST_F(ProfileList, LoadDeletesOnlyUserFilesThatAreNoProfile) {
  WriteFileText(m_user + "/broken.profile", "<profile><header><id>x</id>");
  WriteFileText(m_user + "/legacy.profile", "[profile]\nname=Legacy profile\n");
  mkdir((m_user + "/folder.profile").c_str(), 0755);
  User("good.profile", "Good", "g");
  Installed("broken.profile", "", "");
  WriteFileText(m_installed + "/broken.profile", "<profile><header>");
  CDbProfileListImpl* list = LoadList();
  EXPECT_FALSE(FileExists(m_user + "/broken.profile"));
  EXPECT_TRUE(FileExists(m_user + "/legacy.profile"));
  EXPECT_TRUE(FileExists(m_user + "/folder.profile"));
  EXPECT_TRUE(FileExists(m_installed + "/broken.profile"));
  EXPECT_TRUE(Has(Report(list->ReportProfileList()), "<![CDATA[Good]]>"));
}

// Whether a text is whole UTF-8: every lead byte followed by all its
// continuation bytes.
bool WholeUtf8(const std::string& a_text) {
  for (size_t i = 0; i < a_text.size();) {
    const unsigned char lead = (unsigned char)a_text[i];
    const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (!length || i + length > a_text.size()) return false;
    for (size_t k = 1; k < length; k++)
      if (((unsigned char)a_text[i + k] & 0xc0) != 0x80) return false;
    i += length;
  }
  return true;
}

// The names a list report gives its profiles.
std::vector<std::string> ReportedNames(const std::string& a_report) {
  std::vector<std::string> names;
  const std::regex value("<value><!\\[CDATA\\[([^\\]]*)\\]\\]></value>");
  for (std::sregex_iterator it(a_report.begin(), a_report.end(), value), end; it != end; ++it)
    names.push_back((*it)[1]);
  return names;
}

// A header text longer than its field is cut to fit, between characters:
// the profile is listed under the start of its name and can be chosen by
// it.  In one row the cut falls inside a two-byte character.
TEST_F(ProfileList, OverLongHeaderTextsAreCutToFit) {
  const std::string ascii(5000, 'n');
  std::string wide = "x";
  while (wide.size() < 5000) wide += "\xc3\xa9";
  User("ascii.profile", ascii, "p1", "\t\t<type>" + std::string(300, 't') + "</type>\n");
  User("wide.profile", wide, "p2");
  CDbProfileListImpl* list = LoadList();
  const std::string report = Report(list->ReportProfileList());
  EXPECT_TRUE(WellFormed(report)) << report;
  const std::vector<std::string> names = ReportedNames(report);
  for (const std::string& full : {ascii, wide}) {
    std::string cut;
    for (const std::string& name : names)
      if (!name.empty() && full.compare(0, name.size(), name) == 0) cut = name;
    ASSERT_FALSE(cut.empty()) << "no profile listed under the start of its name";
    EXPECT_LT(cut.size(), (size_t)DB_PROFILE_NAME_SIZE);
    EXPECT_GE(cut.size(), (size_t)DB_PROFILE_NAME_SIZE - 2);
    EXPECT_TRUE(WholeUtf8(cut)) << "the cut ends inside a character";
    ASSERT_EQ(DB_STS_SUCCESS, list->SetCurrent(cut.c_str()));
    EXPECT_EQ(cut, list->GetCurrentProfile()->GetName());
    if (full == ascii) {
      EXPECT_STREQ(std::string(31, 't').c_str(), list->GetCurrentProfile()->GetProfileType());
    }
  }
}

TEST_F(ProfileList, LoadStopsAtTheLastSlot) {
  for (unsigned int i = 0; i < DB_PROFILE_SLOTS + 1; i++) {
    std::string id = "u" + std::to_string(i);
    User(id + ".profile", "User " + std::to_string(i), id);
  }
  CDbProfileListImpl* list = LoadList();
  EXPECT_TRUE(Logged("profile list is full, profile left out..."));
  EXPECT_EQ(DB_STS_FAIL, list->Create("One more", nullptr, nullptr, false, false, true));
  EXPECT_TRUE(Logged("Can't create profile...2048 <One more>"));
}

TEST_F(ProfileList, CreatedNamesHoldAtMostSixtyCharacters) {
  // Characters are counted in the locale of the process, UTF-8 here.
  std::string previous = setlocale(LC_CTYPE, nullptr);
  ASSERT_TRUE(setlocale(LC_CTYPE, "C.UTF-8"));
  CDbProfileListImpl* list = LoadList();
  std::string sixty;
  for (int i = 0; i < 60; i++) sixty += "\xC3\xA9";  // e acute, two bytes, one character
  ASSERT_EQ(DB_STS_SUCCESS, list->Create(sixty.c_str(), nullptr, nullptr, false, false, true));
  EXPECT_STREQ(sixty.c_str(), list->GetCurrentProfile()->GetName());
  EXPECT_TRUE(FileExists(list->GetCurrentProfile()->GetFilename()));
  EXPECT_EQ(DB_STS_BADVALUE, list->Create((sixty + "x").c_str(), nullptr, nullptr, false, false, true));
  EXPECT_EQ(DB_STS_BADVALUE, list->Create("", nullptr, nullptr, false, false, true));
  EXPECT_EQ(DB_STS_BADVALUE, list->Create("Pictured", (m_dir / "missing.png").c_str(), nullptr, false, false, true));
  EXPECT_TRUE(Logged("Invalid graphic filename..."));
  setlocale(LC_CTYPE, previous.c_str());
}

TEST_F(ProfileList, CreateFollowsTheNameRules) {
  Installed("a.profile", "Alpha", "a");
  Installed("b.profile", "Beta", "b");
  CDbProfileListImpl* list = LoadList();
  ASSERT_EQ(DB_STS_SUCCESS, list->SetCurrent("Alpha"));
  // The current installed profile under its own name, unchanged: nothing.
  EXPECT_EQ(DB_STS_SUCCESS, list->Create("Alpha", nullptr, nullptr, false, false, true));
  EXPECT_FALSE(FileExists(m_user + "/a.profile"));
  // Only a shared value changed while it is shared: no profile either.
  ASSERT_EQ(1, m_database->GetCurrentLongFromId(DB_ID_ADFUNIQUE));
  Change(DB_ID_TRANSPORTTIMEOUT);
  EXPECT_EQ(DB_STS_SUCCESS, list->Create("Alpha", nullptr, nullptr, false, false, true));
  EXPECT_FALSE(FileExists(m_user + "/a.profile"));
  EXPECT_FALSE(list->IsProfileModified());
  // Another installed profile's name is reserved.
  EXPECT_EQ(DB_STS_BADVALUE, list->Create("Beta", nullptr, nullptr, false, false, true));
  EXPECT_TRUE(Logged("Name is reserved, and can't be used...<Beta>"));
  // A change of the profile's own values makes a user copy that hides it.
  Change(DB_ID_MULTIFEEDRESPONSE);
  ASSERT_EQ(DB_STS_SUCCESS, list->Create("Alpha", nullptr, nullptr, false, false, true));
  EXPECT_TRUE(FileExists(m_user + "/a.profile"));
  EXPECT_TRUE(list->GetCurrentProfile()->IsProfileUser());
  EXPECT_TRUE(list->GetCurrentProfile()->IsProfileInstalled());
  EXPECT_EQ(1u, testsupport::CountOf(Report(list->ReportProfileList()), "<![CDATA[Alpha]]></value>"));
  EXPECT_EQ(DB_STS_BADVALUE, list->Create("Alpha", nullptr, nullptr, false, true, true));
  EXPECT_TRUE(Logged("Name is reserved, and can't be used...<Alpha>"));
}

TEST_F(ProfileList, TwoCreatesInARowGetTwoFiles) {
  CDbProfileListImpl* list = LoadList();
  ASSERT_EQ(DB_STS_SUCCESS, list->Create("One", nullptr, nullptr, false, false, true));
  std::string first = list->GetCurrentProfile()->GetFilename();
  ASSERT_EQ(DB_STS_SUCCESS, list->Create("Two", nullptr, nullptr, false, false, true));
  std::string second = list->GetCurrentProfile()->GetFilename();
  EXPECT_NE(first, second);
  EXPECT_TRUE(FileExists(first));
  EXPECT_TRUE(FileExists(second));
}

// A copy takes its source's id as its file name: an id that is no plain
// name makes no file.
TEST_F(ProfileList, ACopyOfAProfileWhoseIdIsNoFileNameIsRefused) {
  Installed("evil.profile", "Evil", "../../escape");
  CDbProfileListImpl* list = LoadList();
  ASSERT_EQ(DB_STS_SUCCESS, list->SetCurrent("Evil"));
  Change(DB_ID_MULTIFEEDRESPONSE);
  EXPECT_EQ(DB_STS_FAIL, list->Save());
  EXPECT_FALSE(FileExists(m_dir / "escape.profile"));
  EXPECT_FALSE(FileExists(m_dir / "user/escape.profile"));
  EXPECT_TRUE(Logged("profile id refused as a file name...<../../escape>"));
}

TEST_F(ProfileList, RenameAndDeleteAreDeniedWhereTheProfileSays) {
  Installed("ro.profile", "Fixed", "ro", "\t\t<readonly>true</readonly>\n");
  CDbProfileListImpl* list = LoadList();
  ASSERT_EQ(DB_STS_SUCCESS, list->Create("Mine", nullptr, nullptr, false, false, true));
  Change(DB_ID_MULTIFEEDRESPONSE);
  EXPECT_EQ(DB_STS_NOTAVAILABLE, list->Rename("Other", nullptr));
  EXPECT_EQ(DB_STS_NOTAVAILABLE, list->Delete(nullptr));
  ASSERT_EQ(DB_STS_SUCCESS, list->SetCurrent("Mine"));
  EXPECT_EQ(DB_STS_BADVALUE, list->Delete("Mine"));
  EXPECT_EQ(DB_STS_BADVALUE, list->Delete("Nobody"));
  ASSERT_EQ(DB_STS_SUCCESS, list->Rename("Ours", nullptr));
  EXPECT_STREQ("Ours", list->GetCurrentProfile()->GetName());
  ASSERT_EQ(DB_STS_SUCCESS, list->SetCurrent("Fixed"));
  EXPECT_EQ(DB_STS_NOTAVAILABLE, list->Delete(nullptr));
  EXPECT_TRUE(Logged("profile is readonly..."));
}

// The profile named next becomes current, even after the slots moved;
// without a name the first profile shown does.
TEST_F(ProfileList, DeletingAUserProfileRemovesItsFileAndChoosesTheNext) {
  CDbProfileListImpl* list = LoadList();
  ASSERT_EQ(DB_STS_SUCCESS, list->Create("Gone", nullptr, nullptr, false, false, true));
  ASSERT_EQ(DB_STS_SUCCESS, list->Create("Kept", nullptr, nullptr, false, false, true));
  ASSERT_EQ(DB_STS_SUCCESS, list->SetCurrent("Gone"));
  std::string file = list->GetCurrentProfile()->GetFilename();
  ASSERT_EQ(DB_STS_SUCCESS, list->Delete("Kept"));
  EXPECT_FALSE(FileExists(file));
  EXPECT_STREQ("Kept", list->GetCurrentProfile()->GetName());
  ASSERT_EQ(DB_STS_SUCCESS, list->Delete(nullptr));
  EXPECT_EQ(list->GetDatabaseResourceProfile(), list->GetCurrentProfile());
}

// The extra profile of the user folder is listed, neither installed nor
// the user's.
TEST_F(ProfileList, TheSharedProfileFileIsListedAsNeitherInstalledNorUser) {
  WriteFileText(m_user + "/profile.shared", ProfileText("Everyone", "s", ""));
  CDbProfileListImpl* list = LoadList();
  ASSERT_EQ(DB_STS_SUCCESS, list->SetCurrent("Everyone"));
  CDbProfileItem* shared = list->GetCurrentProfile();
  EXPECT_FALSE(shared->IsProfileInstalled());
  EXPECT_FALSE(shared->IsProfileUser());
  // Its name is reserved like an installed one's.
  ASSERT_EQ(DB_STS_SUCCESS, list->SetCurrent("Default"));
  EXPECT_EQ(DB_STS_BADVALUE, list->Create("Everyone", nullptr, nullptr, false, false, true));
}

// Beside the log folder of an older installation the folder that holds the
// newest profile is brought over: its legacy profiles are converted into the
// user folder.
TEST_F(ProfileList, MigrationLooksOnlyAtTheFolderOfTheNewestProfile) {
  const std::string older = m_dir / "vsq_wistro/profiles/older";
  const std::string newer = m_dir / "vsq_wistro/profiles/newer";
  for (const std::string& folder : {m_dir / "vsq_wistro", m_dir / "vsq_wistro/profiles", older, newer,
                                    m_dir / "vsq_wistro/run", m_dir / "vsq_wistro/run/logs"})
    mkdir(folder.c_str(), 0755);
  m_logs = m_dir / "vsq_wistro/run/logs";
  m_cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY, m_logs.c_str());
  const std::string legacyOld = older + "/old.profile";
  const std::string legacyNew = newer + "/new.profile";
  WriteFileText(legacyOld, "[profile]\nname=Old\n");
  WriteFileText(legacyNew, "[profile]\nname=New\n");
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(0, utimensat(AT_FDCWD, legacyOld.c_str(), times, 0));
  CDbProfileListImpl* list = LoadList();
  // The newest folder's profile is converted into the user folder, where
  // the list finds it as a user profile; the older folder is not looked at.
  EXPECT_TRUE(FileExists(m_user + "/new.profile"));
  EXPECT_FALSE(FileExists(m_user + "/old.profile"));
  EXPECT_EQ(2u, testsupport::CountOf(Report(list->ReportProfileList()), "<profileitem>"));
  EXPECT_TRUE(FileExists(legacyOld));
  EXPECT_EQ("[profile]\nname=New\n", ReadFileText(legacyNew));
}

// A legacy profile found in the user folder or in the folder the migration
// brings over is converted into the user folder under its own name.  A
// name that the path joiner would not append as written ("Q:mine.profile"
// drops its drive and names the user's own mine.profile, "..\\..\\x.profile"
// climbs out of the folder) is no place for it: the file is left as it is,
// with one error line, and the rest is loaded and brought over.  Every
// other name is converted in place or beside, exactly as written.
TEST_F(ProfileList, ALegacyProfileWhoseNameIsNotOneFileNameIsLeftAsItIs) {
  const std::string newest = m_dir / "vsq_wistro/profiles/newest";
  for (const std::string& folder : {m_dir / "vsq_wistro", m_dir / "vsq_wistro/profiles", newest,
                                    m_dir / "vsq_wistro/run", m_dir / "vsq_wistro/run/logs"})
    mkdir(folder.c_str(), 0755);
  m_logs = m_dir / "vsq_wistro/run/logs";
  m_cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY, m_logs.c_str());
  User("mine.profile", "Mine", "m");
  const std::string mine = ReadFileText(m_user + "/mine.profile");
  // Of another time than the legacy files: a copy converted from one of
  // them would bear that file's time.
  const struct timespec earlier[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(0, utimensat(AT_FDCWD, (m_user + "/mine.profile").c_str(), earlier, 0));
  const char* const kRefused[] = {"Q:mine.profile", "..\\..\\x.profile", "a\\b.profile", "C:.profile"};
  const char* const kTaken[] = {".hid.profile", "c\x01x.profile", "n\xffn.profile", "m<a>&]]>x.profile"};
  std::vector<std::string> refused;
  for (const std::string& folder : {m_user, newest}) {
    for (const char* name : kRefused) {
      refused.push_back(folder + "/" + name);
      WriteFileText(refused.back(), std::string("[Header]\nl_en_usa=") + name + "\n");
    }
  }
  for (const char* name : kTaken) WriteFileText(m_user + "/" + name, "[Header]\nl_en_usa=Taken\n");
  WriteFileText(newest + "/brought.profile", "[Header]\nl_en_usa=Brought\n");
  // A folder of the migration whose name climbs, with a newer profile,
  // and the newer profile where the climb would lead.
  const std::string climbing = m_dir / "vsq_wistro/profiles/..\\..\\..\\elsewhere";
  const std::string elsewhere = m_dir / "elsewhere";
  for (const std::string& folder : {climbing, elsewhere}) {
    mkdir(folder.c_str(), 0755);
    WriteFileText(folder + "/climbed.profile", "[Header]\nl_en_usa=Climbed\n");
    const struct timespec later[2] = {{time(nullptr) + 100, 0}, {time(nullptr) + 100, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, (folder + "/climbed.profile").c_str(), later, 0));
  }
  refused.push_back(climbing);
  const size_t logged = LogText().size();
  CDbProfileListImpl* list = LoadList();
  ASSERT_TRUE(list);
  EXPECT_EQ(mine, ReadFileText(m_user + "/mine.profile")) << "the user's own profile was written";
  for (const std::string& path : refused) {
    if (path == climbing) continue;
    EXPECT_EQ(std::string("[Header]\nl_en_usa=") + DbProfileFileName(path.c_str()) + "\n", ReadFileText(path))
        << path;
    EXPECT_FALSE(FileExists(path + ".bck")) << path;
  }
  for (const char* climbed : {"/x.profile", "/vsq_wistro/x.profile", "/user/x.profile", "/user/profiles/climbed.profile"})
    EXPECT_FALSE(FileExists(m_dir.path() + climbed)) << climbed;
  EXPECT_FALSE(FileExists(m_user + "/a")) << "a folder made for the name's first part";
  // One error line for each, and no other.
  const std::string log = LogText().substr(logged);
  const std::regex errorLine(" V[EA] ");
  EXPECT_EQ(refused.size() - 1, testsupport::CountOf(log, "legacy profile left as it is")) << log;
  EXPECT_EQ(1u, testsupport::CountOf(log, "legacy profile folder left as it is")) << log;
  EXPECT_EQ(refused.size(),
            (size_t)std::distance(std::sregex_iterator(log.begin(), log.end(), errorLine), std::sregex_iterator()))
      << log;
  // The other names are converted where they are, the migrated one into the
  // user folder, and each loads.
  for (const char* name : kTaken) {
    EXPECT_TRUE(FileExists(m_user + "/" + name + ".bck")) << name;
    EXPECT_NE(std::string::npos, ReadFileText(m_user + "/" + name).find("<id><![CDATA[Taken]]></id>")) << name;
  }
  EXPECT_NE(std::string::npos, ReadFileText(m_user + "/brought.profile").find("<id><![CDATA[Brought]]></id>"));
  const std::string report = Report(list->ReportProfileList());
  EXPECT_EQ(std::size(kTaken), testsupport::CountOf(report, "<value><![CDATA[Taken]]></value>")) << report;
  EXPECT_EQ(1u, testsupport::CountOf(report, "<value><![CDATA[Brought]]></value>")) << report;
  EXPECT_EQ(1u, testsupport::CountOf(report, "<value><![CDATA[Mine]]></value>")) << report;
}

// A rename that names no graphic changes none: an installed profile's
// renamed copy takes its graphic, a user profile keeps its own; an empty
// graphic named takes a user profile's away.
TEST_F(ProfileList, ARenameNamingNoGraphicKeepsTheGraphic) {
  const std::string logo = m_dir / "logo.png";
  WriteFileText(logo, "picture");
  mkdir((m_user + "/graphics").c_str(), 0755);
  WriteFileText(m_user + "/graphics/shipped.png", "i");
  Installed("s.profile", "Shipped", "s", "\t\t<graphicfilename><![CDATA[shipped.png]]></graphicfilename>\n");
  CDbProfileListImpl* list = LoadList();
  ASSERT_EQ(DB_STS_SUCCESS, list->SetCurrent("Shipped"));
  CDbProfileItem* shipped = list->GetCurrentProfile();
  ASSERT_STREQ("shipped.png", DbProfileFileName(shipped->GetGraphicFilename()));
  ASSERT_EQ(DB_STS_SUCCESS, list->Rename("Renamed", nullptr));
  CDbProfileItem* copy = list->GetCurrentProfile();
  ASSERT_NE(shipped, copy) << "no renamed copy was made";
  EXPECT_TRUE(shipped->IsProfileHidden());
  EXPECT_STREQ("Renamed", copy->GetLocaleText(nullptr));
  EXPECT_STREQ("shipped.png", DbProfileFileName(copy->GetGraphicFilename()));
  ASSERT_EQ(DB_STS_SUCCESS, list->Create("Mine", logo.c_str(), nullptr, false, false, true));
  CDbProfileItem* mine = list->GetCurrentProfile();
  ASSERT_EQ(m_user + "/graphics/logo.png", mine->GetGraphicFilename());
  ASSERT_EQ(DB_STS_SUCCESS, list->Rename("Ours", nullptr));
  EXPECT_STREQ("Ours", mine->GetLocaleText(nullptr));
  EXPECT_EQ(m_user + "/graphics/logo.png", mine->GetGraphicFilename());
  ASSERT_EQ(DB_STS_SUCCESS, list->Rename("Ours", ""));
  EXPECT_STREQ("", mine->GetGraphicFilename());
}

// A report finds a profile's graphic by its file name in the user graphics
// folder, then beside the installed profiles, and drops one found in
// neither.
TEST_F(ProfileList, ReportsFindTheGraphicWhereItIs) {
  mkdir((m_user + "/graphics").c_str(), 0755);
  WriteFileText(m_user + "/graphics/user.png", "u");
  WriteFileText(m_installed + "/both.png", "i");
  WriteFileText(m_user + "/graphics/both.png", "u");
  WriteFileText(m_installed + "/installed.png", "i");
  struct Row {
    const char* szGraphic;
    std::string expected;
  } rows[] = {{"user.png", m_user + "/graphics/user.png"},
              {"both.png", m_user + "/graphics/both.png"},
              {"installed.png", m_installed + "/installed.png"},
              {"gone.png", ""}};
  for (const Row& row : rows) {
    const std::string id = DbProfileFileName(row.szGraphic);
    Installed(id + ".profile", row.szGraphic, id,
              std::string("\t\t<graphicfilename><![CDATA[") + row.szGraphic + "]]></graphicfilename>\n");
  }
  std::string report = Report(LoadList()->ReportProfileList());
  for (const Row& row : rows) {
    EXPECT_TRUE(Has(report, std::string("<value><![CDATA[") + row.szGraphic + "]]></value>")) << row.szGraphic;
    EXPECT_TRUE(Has(report, "<graphicfilename><![CDATA[" + row.expected + "]]></graphicfilename>")) << row.szGraphic;
  }
}

// A profile's graphic is found by its file name, joined to the graphics
// folders: a stored name the joiner would not append as written is no
// graphic, with one error line, even where the file it would name exists
// (another profile's graphic, or one outside the folder).
TEST_F(ProfileList, AStoredGraphicNameThatIsNotOneFileNameIsNoGraphic) {
  const std::string graphics = m_user + "/graphics";
  mkdir(graphics.c_str(), 0755);
  mkdir((graphics + "/a").c_str(), 0755);
  WriteFileText(m_dir / "user/outside.png", "outside");
  WriteFileText(graphics + "/logo.png", "the user's logo");
  WithDictionary();
  for (const char* name : {"..\\..\\outside.png", "Q:logo.png", "a\\..\\logo.png"}) {
    SCOPED_TRACE(name);
    WriteFileText(graphics + "/" + name, "named");
    COsXmlTask report(nullptr, 0x10000);
    auto item = Item(m_user + "/drawn.profile", &report);
    item->SetGraphicFilename((graphics + "/" + name).c_str());
    const size_t logged = LogText().size();
    item->ProfileItem(false, 1, true);
    const std::string text(report.GetTaskBuffer(), report.Size());
    EXPECT_TRUE(Has(text, "<graphicfilename><![CDATA[]]></graphicfilename>")) << text;
    EXPECT_STREQ("", item->GetGraphicFilename());
    EXPECT_EQ(1u, testsupport::CountOf(LogText().substr(logged), "graphicfilename refused")) << LogText().substr(logged);
  }
}

// A graphic the host names for a create or a rename is refused with one
// error line when its file name is not one the joiner appends as written,
// even where a file of exactly that name lies in the graphics folder: no
// profile is made or changed and nothing is copied in.
TEST_F(ProfileList, AGraphicNameThatIsNotOneFileNameIsRefused) {
  const std::string graphics = m_user + "/graphics";
  mkdir(graphics.c_str(), 0755);
  WriteFileText(graphics + "/logo.png", "the user's logo");
  User("mine.profile", "Mine", "m");
  CDbProfileListImpl* list = LoadList();
  ASSERT_EQ(DB_STS_SUCCESS, list->SetCurrent("Mine"));
  for (const char* name : {"..\\..\\outside.png", "Q:logo.png", "a\\..\\logo.png"}) {
    SCOPED_TRACE(name);
    WriteFileText(graphics + "/" + name, "named");
    const std::string graphic = graphics + "/" + name;
    size_t logged = LogText().size();
    EXPECT_EQ(DB_STS_BADVALUE, list->Create("Drawn", graphic.c_str(), nullptr, false, false, true));
    EXPECT_EQ(1u, testsupport::CountOf(LogText().substr(logged), " VE ")) << LogText().substr(logged);
    logged = LogText().size();
    EXPECT_EQ(DB_STS_BADVALUE, list->Rename("Renamed", graphic.c_str()));
    EXPECT_EQ(1u, testsupport::CountOf(LogText().substr(logged), " VE ")) << LogText().substr(logged);
    EXPECT_EQ("the user's logo", ReadFileText(graphics + "/logo.png"));
  }
  EXPECT_FALSE(Has(Report(list->ReportProfileList()), "Drawn"));
  EXPECT_FALSE(Has(Report(list->ReportProfileList()), "Renamed"));
  EXPECT_STREQ("Mine", list->GetCurrentProfile()->GetName());
}

// An installed profile is deleted by a hidden user copy, which keeps it
// hidden after the next load; when no copy can be made its file stays as
// it was.
TEST_F(ProfileList, DeletingAnInstalledProfileHidesItBehindAUserCopy) {
  Installed("a.profile", "Alpha", "a");
  const std::string installed = ReadFileText(m_installed + "/a.profile");
  CDbProfileListImpl* list = LoadList();
  ASSERT_EQ(DB_STS_SUCCESS, list->SetCurrent("Alpha"));
  chmod(m_user.c_str(), 0555);
  if (access(m_user.c_str(), W_OK) != 0) {
    ASSERT_EQ(DB_STS_SUCCESS, list->Delete(nullptr));
    EXPECT_TRUE(Logged("Create failed...<Alpha>"));
    EXPECT_EQ(installed, ReadFileText(m_installed + "/a.profile"));
    EXPECT_FALSE(Has(Report(list->ReportProfileList()), "Alpha"));
    chmod(m_user.c_str(), 0755);
    list = LoadList();
    ASSERT_EQ(DB_STS_SUCCESS, list->SetCurrent("Alpha"));
  }
  chmod(m_user.c_str(), 0755);
  ASSERT_EQ(DB_STS_SUCCESS, list->Delete(nullptr));
  EXPECT_EQ(installed, ReadFileText(m_installed + "/a.profile"));
  EXPECT_TRUE(Has(ReadFileText(m_user + "/a.profile"), "<hidden>true</hidden>"));
  list = LoadList();
  EXPECT_FALSE(Has(Report(list->ReportProfileList()), "Alpha"));
  ASSERT_EQ(DB_STS_SUCCESS, list->RestoreInstalledProfiles(false));
  EXPECT_TRUE(Has(Report(list->ReportProfileList()), "Alpha"));
}

TEST_F(ProfileList, ProfilesFilteredByTypeStayHidden) {
  Installed("t.profile", "Tray", "t", "\t\t<type>tamsel</type>\n");
  Installed("p.profile", "Plain", "p");
  CDbProfileListImpl* list = LoadList();
  ASSERT_EQ(DB_STS_SUCCESS, list->SetCurrent("Tray"));
  list->FilterProfilesByType("tamsel");
  EXPECT_TRUE(list->GetCurrentProfile()->IsProfileHidden());
  ASSERT_EQ(DB_STS_SUCCESS, list->RestoreInstalledProfiles(false));
  std::string report = Report(list->ReportProfileList());
  EXPECT_FALSE(Has(report, "Tray"));
  EXPECT_TRUE(Has(report, "Plain"));
}

TEST_F(ProfileList, ReportsAreWellFormedAndTheDataFileSizeIsItsSizeOnDisk) {
  Installed("a.profile", "Alpha & <Omega>", "a");
  CDbProfileListImpl* list = LoadList();
  for (const std::string& report : {Report(list->ReportProfileList()), Report(list->ReportProfileItem(1)),
                                    Report(list->ProfileItem(2)), Report(list->ReportDataFile("profileall"))})
    EXPECT_TRUE(WellFormed(report)) << report;
  std::string report = Report(list->ReportDataFile("profileiaprinter"));
  std::smatch name;
  std::smatch size;
  ASSERT_TRUE(std::regex_search(report, name, std::regex("<filename>([^<]+)</filename>")));
  ASSERT_TRUE(std::regex_search(report, size, std::regex("<datasize>([0-9]+)</datasize>")));
  struct stat st = {};
  ASSERT_EQ(0, stat(name[1].str().c_str(), &st));
  EXPECT_EQ(std::to_string(st.st_size), size[1].str());
  EXPECT_EQ(0u, name[1].str().find(m_dir / "logs/rdf"));
  EXPECT_TRUE(Has(report, "<id>profileiaprinter</id>"));
  list->FilterProfilesByType("");
  list->GetCurrentProfile()->SetProfileHidden(true);
  EXPECT_EQ("\t<reportprofileitem>\n\t</reportprofileitem>\n", dbprofiletest::Body(Report(list->ReportProfileItem(1))));
}

TEST_F(ProfileList, TheUserFolderFollowsTheModelUnderTheProfilesVariable) {
  std::string root = m_dir / "profiles-root";
  mkdir(root.c_str(), 0755);
  testsupport::ScopedEnv variable("VSQ_PROFILESDIR", root.c_str());
  m_cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORY, "VSQ_Wistro");
  struct Row {
    const char* szMake;
    std::string expected;
  } rows[] = {{"", root}, {"wistroa", root + "/wistroa"}, {"wistrob", root + "/wistrob"}};
  for (const Row& row : rows) {
    if (row.szMake[0]) mkdir((root + "/" + row.szMake).c_str(), 0755);
    CDbProfileListImpl list(nullptr, 64);
    EXPECT_EQ(row.expected, list.GetUserProfileDirectory()) << row.szMake;
    EXPECT_EQ(row.expected + "/graphics", list.GetUserProfileGraphicsDirectory()) << row.szMake;
  }
}

}  // namespace
