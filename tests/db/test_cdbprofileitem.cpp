// The profile item and its file: reading a header, writing the profile
// text of a group, saving a user profile and a data file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>

#include "db/db_sorttext.h"
#include "tests/db/test_dbprofile_support.h"
#include "tests/db/test_sortinquiry.h"

namespace {

using dbprofiletest::Body;
using dbprofiletest::TableCell;
using dbprofiletest::ProfileTest;
using dbprofiletest::ProfileText;
using testsupport::ReadFileText;
using testsupport::WriteFileText;

// Loads profile files into an item, generates the text of a profile group from the current
// settings, and saves user profiles and data files. LoadedItem and SavedUserItem carry text
// through a real file, and the tests then compare item fields, file contents, file modes and log
// lines. A test loads the database before it makes an item, since generating and applying work on
// the live settings. Those settings are shared by the items of a test, so a value changed between
// two calls shows up in the next generated text.
class ProfileItem : public ProfileTest {
 protected:
  // An item loaded from a file of the given text.
  std::unique_ptr<CDbProfileItem> LoadedItem(const std::string& a_text, EDBSTS* a_pedbsts) {
    // The calls share one file name, so in a loop over rows each text takes the place of the one
    // before.
    std::string path = m_user + "/test.profile";
    WriteFileText(path, a_text);
    auto item = Item(path);
    *a_pedbsts = item->Load(false, true, false, false);
    // The item is handed back even when the load failed, so a caller checks the status before it
    // relies on the item's fields.
    return item;
  }
  // A user profile of the current settings, saved to its file.
  std::unique_ptr<CDbProfileItem> SavedUserItem(const std::string& a_name, std::string* a_pText) {
    std::string path = m_user + "/saved.profile";
    auto item = Item(path);
    item->SetName(a_name.c_str());
    item->SetId("saved");
    // Save looks at the kind of profile, and an installed one is refused, so the user mark has to
    // be set before saving.
    item->SetProfileUser();
    // An ASSERT cannot be used in a function that returns a value. After a failed save the helper
    // therefore goes on and returns what it read.
    EXPECT_EQ(DB_STS_SUCCESS, item->Save(nullptr));
    *a_pText = ReadFileText(path);
    return item;
  }
};

TEST_F(ProfileItem, LoadingTheDatabaseGivesTheSettingsTheirStartAndTheDefaultProfile) {
  CDatabase* db = Loaded();
  EXPECT_TRUE(db->IsIdSupported(DB_ID_XRESOLUTION));
  for (EDBID added : {DB_ID_UNITS, DB_ID_WINDOWSIZE, DB_ID_SUPPORTEDSIZES, DB_ID_BARCODETYPE, DB_ID_CALIBRATIONTYPE})
    EXPECT_TRUE(db->IsIdSupported(added)) << added;
  // The background takes part only once a rule gives it an access.
  EXPECT_FALSE(db->IsIdSupported(DB_ID_BACKGROUND));
  auto item = Item();
  // The item has no path here: the first argument makes Load take the database resource instead of
  // a file.
  ASSERT_EQ(DB_STS_SUCCESS, item->Load(true, true, false, false));
  EXPECT_STREQ("Default", item->GetName()) << "the name the session begin selects";
  EXPECT_TRUE(item->IsProfileDatabaseResource());
  EXPECT_TRUE(item->IsProfileDefault());
  // The origin flags are set after the header: the resource's "readonly"
  // does not survive them.
  EXPECT_FALSE(item->IsProfileReadonly());
}

// The file's first bytes decide what it is; what is not a profile answers
// 4, what cannot be read 1.
TEST_F(ProfileItem, FileRowsDecideWhatIsReadAsAProfile) {
  Loaded();
  const std::string good = ProfileText("Bright", "b1", "");
  // One file text and the status its load must give. The text of 15 bytes is turned away before
  // parsing, while the 17 bytes of "<profile><header>" already reach the parser and give the other
  // status. The row without a child is padded with blanks, so it is judged by its structure and
  // not by its length.
  struct Row {
    const char* szWhat;
    std::string text;
    EDBSTS edbsts;
  } rows[] = {
      {"15 bytes", "<profile></pro>", DB_STS_FAIL},
      {"blanks before <", "   " + good, DB_STS_SUCCESS},
      {"byte-order mark", "\xEF\xBB\xBF" + good, DB_STS_SUCCESS},
      {"ini text", "[profile]\nname=Bright\n", DB_STS_FAIL},
      {"does not parse", "<profile><header>", DB_STS_BADVALUE},
      {"other root", "<profiles><header></header></profiles>", DB_STS_BADVALUE},
      {"no child", "<profile>            </profile>", DB_STS_BADVALUE},
      {"database first", "<profile><database></database><header></header></profile>", DB_STS_BADVALUE},
  };
  for (const Row& row : rows) {
    EDBSTS sts = DB_STS_FAIL;
    auto item = LoadedItem(row.text, &sts);
    EXPECT_EQ(row.edbsts, sts) << row.szWhat;
    if (sts == DB_STS_SUCCESS) {
      // Leading blanks or a byte-order mark must not merely be tolerated: the header behind them
      // still has to be read.
      EXPECT_STREQ("Bright", item->GetName()) << row.szWhat;
    }
  }
  // The number in the message is the size of the first row's text.
  EXPECT_TRUE(Logged("OsMemGetSettings failed...15"));
  // A missing file gives the same status as a text that is no profile, so the log line is what
  // tells the two apart.
  auto missing = Item(m_user + "/missing.profile");
  EXPECT_EQ(DB_STS_FAIL, missing->Load(false, true, false, false));
  EXPECT_TRUE(Logged("Failed to open profile..."));
}

TEST_F(ProfileItem, HeaderFlagsAreSetOnlyByTheWordTrue) {
  Loaded();
  // The two flag words as written in the header and the flags they must give. The comparison is
  // exact: "TRUE", "yes" and "1" all leave a flag off.
  struct Row {
    const char* szReadonly;
    const char* szHidden;
    bool blReadonly;
    bool blHidden;
  } rows[] = {{"true", "true", true, true}, {"TRUE", "yes", false, false}, {"false", "1", false, false}};
  for (const Row& row : rows) {
    EDBSTS sts = DB_STS_FAIL;
    auto item = LoadedItem(ProfileText("F", "f", "",
                                   std::string("\t\t<readonly>") + row.szReadonly + "</readonly>\n\t\t<hidden>" +
                                       row.szHidden + "</hidden>\n\t\t<type>tamsel</type>\n"),
                       &sts);
    ASSERT_EQ(DB_STS_SUCCESS, sts);
    EXPECT_EQ(row.blReadonly, item->IsProfileReadonly()) << row.szReadonly;
    EXPECT_EQ(row.blHidden, item->IsProfileHidden()) << row.szHidden;
    // The type follows the flags in the header, so it also shows that an unknown flag word does
    // not stop the rest from being read.
    EXPECT_STREQ("tamsel", item->GetProfileType());
  }
}

// The first name of a language wins, 32 names fit, and the Japanese key
// is kept and written back under its other spelling.
TEST_F(ProfileItem, LocalizedNamesKeepTheFirstOfALanguageAndAtMost32) {
  Loaded();
  UseLocale();
  std::string names = "\t\t<l_de_deu><![CDATA[Hell]]></l_de_deu>\n\t\t<l_de_deu><![CDATA[Dunkel]]></l_de_deu>\n"
                      "\t\t<l_ja_jpn><![CDATA[Akarui]]></l_ja_jpn>\n";
  // German and Japanese take two of the 32 places, which leaves thirty for x0 to x29. The loop
  // makes 31 names, so x30 is the first one left out. The second German name takes no place, or
  // x29 would be missing too.
  for (int i = 0; i < 31; i++) names += "\t\t<l_x" + std::to_string(i) + "><![CDATA[n" + std::to_string(i) + "]]></l_x" +
                                        std::to_string(i) + ">\n";
  EDBSTS sts = DB_STS_FAIL;
  auto item = LoadedItem(ProfileText("Bright", "b1", "", names), &sts);
  ASSERT_EQ(DB_STS_SUCCESS, sts);
  EXPECT_STREQ("Hell", item->GetLocaleText("l_de_deu"));
  // The language is found with or without the "l_" in front.
  EXPECT_STREQ("Hell", item->GetLocaleText("de_deu"));
  EXPECT_STREQ("Akarui", item->GetLocaleText("jp_jpn"));
  EXPECT_STREQ("n29", item->GetLocaleText("x29"));
  // The 33rd distinct name had no room.
  EXPECT_STREQ("Bright", item->GetLocaleText("x30"));
  item->SetProfileUser();
  COsXmlTask task(nullptr, 0x40000);
  ASSERT_EQ(DB_STS_SUCCESS, item->Generate("profilenormalsave", &task));
  std::string text = task.GetTaskBuffer();
  EXPECT_NE(std::string::npos, text.find("\t\t<l_jp_jpn><![CDATA[Akarui]]></l_jp_jpn>\n"));
  EXPECT_EQ(std::string::npos, text.find("l_ja_jpn"));
  // The second German name was dropped on reading, so it does not come back in the written text
  // either.
  EXPECT_EQ(1u, testsupport::CountOf(text, "<l_de_deu>"));
}

TEST_F(ProfileItem, AHeaderGraphicIsOnePlainNameInTheUserGraphicsFolder) {
  Loaded();
  // A graphic name as the header gives it, and the path the item must answer. Separators, parent
  // folders and a colon empty the name, while a plain name gets the user graphics folder put in
  // front.
  struct Row {
    const char* szGraphic;
    std::string expected;
  } rows[] = {{"logo.png", m_user + "/graphics/logo.png"}, {"../../etc/passwd", ""}, {"c:..", ""}, {"a\\b", ""}};
  for (const Row& row : rows) {
    EDBSTS sts = DB_STS_FAIL;
    auto item = LoadedItem(ProfileText("G", "g", "", std::string("\t\t<graphicfilename><![CDATA[") + row.szGraphic +
                                                     "]]></graphicfilename>\n"),
                       &sts);
    // A refused graphic name does not fail the load: the profile stays usable without its picture.
    ASSERT_EQ(DB_STS_SUCCESS, sts) << row.szGraphic;
    EXPECT_EQ(row.expected, item->GetGraphicFilename()) << row.szGraphic;
  }
}

// The unique switches decide whether the feeder and power values belong to
// the profile; read-only settings are never written.
TEST_F(ProfileItem, GenerateWritesWhatTheProfileOwns) {
  CDatabase* db = Loaded();
  ASSERT_TRUE(db->IsIdSupported(DB_ID_ADFUNIQUE));
  // At 1 the three feeder settings below are shared and left out of the text; at 2 they belong to
  // the profile and are written. The transport time-out is written although the switch stands at
  // 1.
  DbProfileTakeLong(db->Find(DB_ID_ADFUNIQUE), 1);
  auto item = Item();
  auto has = [&](const std::string& a_text, EDBID a_edbid) {
    // The search text includes the closing quote, so a setting whose word merely begins with the
    // wanted word does not match.
    return a_text.find("<d i='" + DriverWord(a_edbid) + "'>") != std::string::npos;
  };
  std::string text = Generated(item.get(), "profileall");
  EXPECT_TRUE(has(text, DB_ID_TRANSPORTTIMEOUT));
  for (EDBID shared : {DB_ID_ADFTIMEOUTENABLED, DB_ID_TRANSPORTAUTOSTART, DB_ID_TRANSPORTTIMEOUTRESPONSE})
    EXPECT_FALSE(has(text, shared)) << shared;
  DbProfileTakeLong(db->Find(DB_ID_ADFUNIQUE), 2);
  // The same item generates again and gives another text: the switch is read when generating, not
  // when the item is made.
  text = Generated(item.get(), "profileall");
  for (EDBID own : {DB_ID_ADFTIMEOUTENABLED, DB_ID_TRANSPORTAUTOSTART, DB_ID_TRANSPORTTIMEOUTRESPONSE})
    EXPECT_TRUE(has(text, own)) << own;

  // An access and whether a setting with that access is written. Disabled and hidden settings
  // still go into the profile; the two read-only accesses keep a setting out.
  struct Row {
    EDBACCESS edbaccess;
    bool blWritten;
  } rows[] = {{DB_ACCESS_DISABLED, true}, {DB_ACCESS_HIDDEN, true}, {DB_ACCESS_READONLY, false},
              {DB_ACCESS_READONLYHIDDEN, false}};
  CDbDatum* response = TableCell(0, DB_ID_MULTIFEEDRESPONSE, DB_BIN_MACHINE);
  for (const Row& row : rows) {
    response->SetAccess(row.edbaccess);
    EXPECT_EQ(row.blWritten, has(Generated(item.get(), "profileall"), DB_ID_MULTIFEEDRESPONSE)) << row.edbaccess;
  }
}

// A text cut off at the end of its builder is no profile: the generation
// fails instead of handing out half a text.
// Texts made of CDATA ends grow fivefold when written: together they
// outgrow the builder of a saved profile.
TEST_F(ProfileItem, AProfileThatDoesNotFitItsBuilderFails) {
  Loaded();
  // Each "]]>" adds three characters while the length plus three stays below 1000, so the text
  // ends at 999 characters, or 333 section ends. At 15 written characters for each end, one such
  // setting takes 4995 characters in the profile.
  std::string text;
  while (text.size() + 3 < 1000) text += "]]>";
  // A single long text would fit, so every settable string setting gets one: it is their sum that
  // overruns the builder.
  for (CDbDatum* datum = CDbDatum::DbDatumFindFirst(); datum; datum = CDbDatum::DbDatumFindNext(datum))
    if (datum->GetContainerType() == DB_CONTAINERTYPE_STRING && DbProfileIsSettable(datum))
      DbProfileTakeString(datum, text.c_str());
  COsXmlTask builder(nullptr, DB_PROFILE_TASK_SIZE);
  EXPECT_EQ(DB_STS_FAIL, Item()->Generate("profileall", &builder));
  EXPECT_TRUE(Logged("the profile does not fit its buffer...<profileall>"));
  // Nor is such a profile saved: the file is not written.
  auto user = Item(m_user + "/big.profile");
  // With the user mark set, the save gets past the check of the profile's kind and fails on the
  // size of its text.
  user->SetProfileUser();
  EXPECT_EQ(DB_STS_FAIL, user->Save(nullptr));
  // The text has to be complete before the file is touched, so a profile that does not fit leaves
  // no partial file behind.
  EXPECT_FALSE(testsupport::FileExists(m_user + "/big.profile"));
}

TEST_F(ProfileItem, ProfileTextsAreWellFormedEndInOneNulAndListSettingsByAscendingId) {
  LoadedModel();
  auto item = Item();
  for (const char* group : {"profileall", "profilenormalsave", "profileiaprinter", "profilenoiaprinter"}) {
    std::string text = Generated(item.get(), group);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ('\0', text.back()) << group;
    // Together with the check above, one NUL in the whole text means that it stands at the end and
    // nowhere inside.
    EXPECT_EQ(1u, testsupport::CountOf(text, std::string(1, '\0'))) << group;
    EXPECT_TRUE(WellFormed(text)) << group;
    // Zero lies below the first id. The strict comparison further down also fails when a setting
    // is written twice, not just when the order is wrong.
    int previous = 0;
    std::regex setting("<d i='([^']+)'>");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), setting); it != std::sregex_iterator(); ++it) {
      // The text carries driver words, whose alphabetic order means nothing here, so each word is
      // turned back into its id before comparing.
      const DbLookup2* record = m_database->LookupDriverLexicon((*it)[1].str().c_str());
      ASSERT_NE(nullptr, record) << (*it)[1];
      EXPECT_LT(previous, (int)record->u32Id) << group << " " << (*it)[1];
      previous = (int)record->u32Id;
    }
  }
}

// The forms of three groups, whole, on a default profile of five settings.
TEST_F(ProfileItem, GroupsWriteTheirOwnForms) {
  // The multifeed response (b2, decimal 178) is listed first here, yet the expected text has
  // contrast before it: the writer goes by ascending id, not by the order of the database text.
  UseDatabaseText(
      "<db bytes='000000' records='000000' enums='000000'><H><id>default</id><profileid>0</profileid></H>"
      "<E><a>b2</a><b>1</b><c>4</c><M><d>4</d><e>2</e><f>1</f><f>2</f><f>3</f></M></E>"
      "<R><a>37</a><b>1</b><c>40</c><BF><d>4</d><e>5</e><f>0</f><g>64</g><h>1</h></BF></R>"
      "<S><a>116</a><b>2</b><c>4</c><M><d>4</d><e>ff</e><f><![CDATA[Paid]]></f></M></S>"
      "<E><a>135</a><b>1</b><c>4</c><M><d>4</d><e>0</e><f>0</f></M></E>"
      "<E><a>136</a><b>1</b><c>4</c><M><d>4</d><e>0</e><f>0</f><f>2</f></M></E>"
      "</db>");
  Loaded();
  auto item = Item();
  item->SetName("Mine");
  item->SetId("m1");
  item->SetProfileUser();
  auto word = [&](EDBID a_edbid) { return DriverWord(a_edbid); };
  // These two header lines are alike in the three groups compared whole below, while the rest of
  // the header differs from group to group.
  const std::string header = "\t\t<driverversion>01000000</driverversion>\n\t\t<family>vsq_test</family>\n";
  // The normal save is the full form: it carries the read-only and hidden flags, the profile id,
  // the graphic name and the five settings. A setting kept per bin gets one element for each bin,
  // a single value one "m" element, and the window order, being a list, an "enum" with one "v" for
  // each item.
  std::string normal = "<profile>\n\t<header>\n\t\t<id><![CDATA[Mine]]></id>\n" + header +
                       "\t\t<group>profilenormalsave</group>\n\t\t<readonly>false</readonly>\n"
                       "\t\t<hidden>false</hidden>\n\t\t<profileid>m1</profileid>\n"
                       "\t\t<graphicfilename><![CDATA[]]></graphicfilename>\n\t</header>\n\t<database>\n"
                       "\t\t<d i='" + word(DB_ID_CONTRAST) + "'>\n\t\t\t<fb00>5</fb00>\n\t\t\t<rb00>5</rb00>\n\t\t</d>\n"
                       "\t\t<d i='" + word(DB_ID_MULTIFEEDRESPONSE) + "'>\n\t\t\t<m>" +
                       m_database->LookupDbEnum(m_database->LookupEdbid(DB_ID_MULTIFEEDRESPONSE), 2)->szLexicon +
                       "</m>\n\t\t</d>\n"
                       "\t\t<d i='" + word(DB_ID_STAMPTEXTMESSAGE1) + "'>\n\t\t\t<m><![CDATA[Paid]]></m>\n\t\t</d>\n"
                       "\t\t<d i='" + word(DB_ID_WINDOW) + "'>\n\t\t\t<m>" +
                       m_database->LookupDbEnum(m_database->LookupEdbid(DB_ID_WINDOW), 0)->szLexicon +
                       "</m>\n\t\t</d>\n"
                       "\t\t<d i='" + word(DB_ID_WINDOWBIN) + "'>\n\t\t\t<enum>\n\t\t\t\t<v>" +
                       m_database->LookupDbEnum(m_database->LookupEdbid(DB_ID_WINDOWBIN), 0)->szLexicon +
                       "</v>\n\t\t\t\t<v>" +
                       m_database->LookupDbEnum(m_database->LookupEdbid(DB_ID_WINDOWBIN), 2)->szLexicon +
                       "</v>\n\t\t\t</enum>\n\t\t</d>\n\t</database>\n</profile>\n";
  EXPECT_EQ(normal, Body(Generated(item.get(), "profilenormalsave")));
  // The 17-digit stamp differs from run to run, so it is replaced by "T" before texts are
  // compared.
  auto stamped = [](const std::string& a_text) { return std::regex_replace(a_text, std::regex("[0-9]{17}"), "T"); };
  // The sort-barcode form names itself by its group and a stamp instead of "Mine", and writes no
  // settings.
  EXPECT_EQ("<profile>\n\t<header>\n\t\t<id><![CDATA[profilesortbarcode-T]]></id>\n" + header +
                "\t\t<group>profilesortbarcode</group>\n\t\t<profileid>T</profileid>\n\t</header>\n\t<database>\n"
                "\t</database>\n</profile>\n",
            stamped(Body(Generated(item.get(), "profilesortbarcode"))));
  // The share form has a fixed name in place of "Mine" but keeps the item's own id, m1, and it too
  // leaves the database element empty.
  EXPECT_EQ("<profile>\n\t<header>\n\t\t<id><![CDATA[-*- profile share -*-]]></id>\n" + header +
                "\t\t<group>profileshare</group>\n\t\t<profileid>m1</profileid>\n\t</header>\n\t<database>\n"
                "\t</database>\n</profile>\n",
            Body(Generated(item.get(), "profileshare")));
  // Another letter case is another word: the whole profile, time-stamped.
  std::string other = stamped(Body(Generated(item.get(), "Profilenormalsave")));
  EXPECT_NE(std::string::npos, other.find("<id><![CDATA[Profilenormalsave-T]]></id>"));
  EXPECT_TRUE(Logged("unrecognized group...<Profilenormalsave>"));
}

// Every group word the profiles write is read back whole and without a
// word in the log; a group text from outside too long for the field is
// still cut, and said to be.
TEST_F(ProfileItem, EveryGroupWordTheProfilesWriteIsReadBackWhole) {
  Loaded();
  auto item = Item();
  item->SetName("Mine");
  item->SetId("m1");
  item->SetProfileUser();
  for (const char* group : {"profilenormalsave", "profileshare", "profileall", "profileiaprinter",
                            "profilenoiaprinter", "profilesortbarcode"}) {
    EDBSTS sts = DB_STS_FAIL;
    auto loaded = LoadedItem(Generated(item.get(), group), &sts);
    ASSERT_EQ(DB_STS_SUCCESS, sts) << group;
    EXPECT_STREQ(group, loaded->GetGroup());
  }
  // This has to be asked before the long group is loaded below, because that load writes the very
  // message that must be absent here.
  EXPECT_FALSE(Logged("header text cut to fit")) << LogText();
  const std::string outside(40, 'g');
  EDBSTS sts = DB_STS_FAIL;
  auto loaded = LoadedItem(ProfileText("Outside", "o1", "", "\t\t<group>" + outside + "</group>\n"), &sts);
  ASSERT_EQ(DB_STS_SUCCESS, sts);
  const std::string kept = loaded->GetGroup();
  // The test does not fix the length of the field. It asks that the kept text is shorter than the
  // 40 characters given and is their unchanged beginning.
  EXPECT_LT(kept.size(), outside.size());
  EXPECT_EQ(outside.substr(0, kept.size()), kept);
  EXPECT_TRUE(Logged("header text cut to fit...")) << LogText();
}

// Text that holds the end of a CDATA section is split across sections and
// read back whole.
TEST_F(ProfileItem, ANameAndAStampTextHoldingTheEndOfCdataSurviveSaveAndLoad) {
  CDatabase* db = Loaded();
  CDbDatum* message = TableCell(0, DB_ID_STAMPTEXTMESSAGE1, DB_BIN_MACHINE);
  ASSERT_TRUE(message);
  DbProfileTakeString(message, "a]]>b<c&d");
  std::string text;
  // The name holds the section end as well, so the header and the settings are both tried in one
  // file.
  auto saved = SavedUserItem("x]]>y", &text);
  EXPECT_TRUE(WellFormed(text)) << text;
  // The live setting is emptied after the save, so the text found at the end can have come from
  // nowhere but the file.
  DbProfileTakeString(message, "");
  auto loaded = Item(m_user + "/saved.profile");
  ASSERT_EQ(DB_STS_SUCCESS, loaded->Load(false, true, false, false));
  EXPECT_STREQ("x]]>y", loaded->GetName());
  // Without a data file path, SetCurrent applies the item's own profile. Loading alone reads the
  // header, and this step brings the stamp text back into the settings.
  ASSERT_EQ(DB_STS_SUCCESS, loaded->SetCurrent(nullptr, nullptr, nullptr, 0, true));
  EXPECT_STREQ("a]]>b<c&d", db->GetCurrentString(message));
}

TEST_F(ProfileItem, SaveWritesTheUserFileWholeAndRefusesOtherProfiles) {
  LoadedModel();
  // A saved profile keeps a copy of each list's current items to compare
  // later changes with (the model gives the window order its copy).
  CDbEnum* order = dynamic_cast<CDbEnum*>(TableCell(0, DB_ID_WINDOWBIN, DB_BIN_MACHINE));
  ASSERT_TRUE(order && order->GetProfileContainer());
  // One item is taken out of the current order, so the profile's copy is out of date when the save
  // begins and has to be renewed by it.
  order->DeleteCurrentItem(order->GetCurrentItem(0));
  std::string text;
  auto item = SavedUserItem("Mine", &text);
  CDbEnum* copy = order->GetProfileContainer();
  // The counts are asserted first because the loop below indexes both lists with the same number.
  ASSERT_EQ(order->GetCurrentItemCount(), copy->GetCurrentItemCount());
  for (int i = 0; i < order->GetCurrentItemCount(); i++) EXPECT_EQ(order->GetCurrentItem(i), copy->GetCurrentItem(i));
  EXPECT_EQ('\0', text.back());
  EXPECT_EQ(1u, testsupport::CountOf(text, std::string(1, '\0')));
  // The file is readable by all and writable by its owner, less whatever the process's umask takes
  // away.
  EXPECT_EQ(0644u & ~testsupport::CurrentUmask(), testsupport::ModeOf(m_user + "/saved.profile"));
  // An installed profile is never written.
  auto installed = Item(m_installed + "/fixed.profile");
  // Only the kind of profile differs here, so the refusal comes from the installed mark and not
  // from the path.
  installed->SetProfileInstalled();
  EXPECT_EQ(DB_STS_FAIL, installed->Save(nullptr));
  EXPECT_FALSE(testsupport::FileExists(m_installed + "/fixed.profile"));
  EXPECT_TRUE(Logged("Attempt to save an invalid profile..."));
  // A failed write leaves the old file as it was.
  std::string path = m_user + "/saved.profile";
  // The folder is closed to writing while the saved file keeps its own mode. The save has to fail
  // on what it may do in the folder, which goes with replacing the file rather than writing over
  // it.
  chmod(m_user.c_str(), 0555);
  // Root may write in spite of the mode, and the save would then succeed, so the check is made
  // only where the folder really is closed to this process.
  if (access(m_user.c_str(), W_OK) != 0) {
    // With a new name the text would differ, so an unchanged file shows that nothing at all was
    // written.
    item->SetName("Renamed");
    EXPECT_EQ(DB_STS_FAIL, item->Save(nullptr));
    EXPECT_EQ(text, ReadFileText(path));
  }
  // The folder is opened again whatever happened above, so that the files in it can be removed
  // afterwards.
  chmod(m_user.c_str(), 0755);
}

TEST_F(ProfileItem, SaveCopiesAGraphicIntoTheUserGraphicsFolder) {
  Loaded();
  std::string source = m_dir / "logo.png";
  WriteFileText(source, "picture");
  mkdir((m_user + "/graphics").c_str(), 0755);
  // A picture of the same name is already there, and the save has to replace it, not keep it.
  WriteFileText(m_user + "/graphics/logo.png", "older");
  auto item = Item(m_user + "/g.profile");
  item->SetProfileUser();
  item->SetGraphicFilename(source.c_str());
  ASSERT_EQ(DB_STS_SUCCESS, item->Save(nullptr));
  // After the save the item names the copy, so the profile no longer depends on the source
  // picture.
  EXPECT_EQ(m_user + "/graphics/logo.png", item->GetGraphicFilename());
  EXPECT_EQ("picture", ReadFileText(m_user + "/graphics/logo.png"));
  // The file holds the bare name without a folder, the form that a header graphic must have to be
  // accepted on loading.
  EXPECT_NE(std::string::npos, ReadFileText(m_user + "/g.profile").find("<![CDATA[logo.png]]>"));
  item->SetGraphicFilename((m_dir / "missing.png").c_str());
  // A picture that cannot be copied costs the profile its graphic and a log line but does not fail
  // the save.
  ASSERT_EQ(DB_STS_SUCCESS, item->Save(nullptr));
  EXPECT_STREQ("", item->GetGraphicFilename());
  EXPECT_TRUE(Logged("failed to copy graphic..."));
}

// A graphic from elsewhere is copied with no more access than it has
// itself, and only when it is a regular file.
TEST_F(ProfileItem, ACopiedGraphicIsNeverMoreOpenThanItsSource) {
  Loaded();
  auto item = Item(m_user + "/g.profile");
  item->SetProfileUser();
  // The limit for the copies depends on the umask of the running process, so it is read here and
  // not assumed.
  const unsigned int umask = testsupport::CurrentUmask();
  for (unsigned int mode : {0600u, 0640u, 0604u, 0644u, 0666u, 0400u}) {
    char name[32];
    snprintf(name, sizeof name, "secret%o.png", mode);
    const std::string source = m_dir / name;
    WriteFileText(source, "picture");
    ASSERT_EQ(0, chmod(source.c_str(), mode));
    item->SetGraphicFilename(source.c_str());
    ASSERT_EQ(DB_STS_SUCCESS, item->Save(nullptr)) << name;
    const std::string copy = m_user + "/graphics/" + name;
    EXPECT_EQ(copy, item->GetGraphicFilename());
    EXPECT_EQ("picture", ReadFileText(copy));
    const unsigned int copied = testsupport::ModeOf(copy);
    // The first limit is the source's own mode: a source of 0600 must not give a copy that the
    // group or others can read.
    EXPECT_EQ(0u, copied & ~mode) << name << " became " << std::oct << copied;
    // The second limit holds however open the source is: with a umask of 022, a source of 0666
    // gives at most 0644.
    EXPECT_EQ(0u, copied & ~(0644u & ~umask)) << name << " became " << std::oct << copied;
    EXPECT_NE(0u, copied & 0400u) << "the owner reads the copy";
  }
  // Not a regular file: a device and a folder.
  const std::string folder = m_dir / "folder.png";
  mkdir(folder.c_str(), 0755);
  // The device can be opened and reads as empty, so without a check of the file type an empty
  // picture would be copied and kept.
  for (const std::string& source : {std::string("/dev/null"), folder}) {
    item->SetGraphicFilename(source.c_str());
    ASSERT_EQ(DB_STS_SUCCESS, item->Save(nullptr)) << source;
    EXPECT_STREQ("", item->GetGraphicFilename()) << source;
    const std::string name = source.substr(source.rfind('/') + 1);
    EXPECT_FALSE(testsupport::FileExists(m_user + "/graphics/" + name)) << source;
  }
  EXPECT_TRUE(Logged("failed to copy graphic..."));
}

// The sorter's texts cannot be made (no memory for them): its profile copy
// stays as it was, and the save says so instead of answering success with
// the sorter counting as modified.
TEST_F(ProfileItem, SaveFailsWhenTheSorterCannotTakeItsProfileCopy) {
  CDatabase* db = Loaded();
  // The sorter has the multifeed feature after this model is merged in. Without it there would be
  // no sorter data to copy, and the save could not fail in the way tested here.
  ASSERT_TRUE(dbobjtest::MergeModel(db, "simduplex", sortertest::kMultifeedInquiry));
  db->FixDefaultAll();
  UseLocale();
  ASSERT_EQ(OS_STS_SUCCESS, db->UpdateLabels());
  ASSERT_TRUE(db->GetDbSorter()->FeatureExists(DB_SORTER_FEATURE_MULTIFEED));
  const char* block =
      "<sortmultifeedconfig><sortmultifeedenable>true</sortmultifeedenable>"
      "<sortmultifeedpaperdestination>rearexit</sortmultifeedpaperdestination></sortmultifeedconfig>";
  ASSERT_TRUE(db->SorterSetXml(DB_GROUP_SORTALL, block, false));
  // The sorter has to count as modified before the save, or the same answer after the failed save
  // would say nothing.
  ASSERT_TRUE(db->SorterIsProfileModified());
  auto item = Item(m_user + "/sorted.profile");
  item->SetName("Sorted");
  item->SetId("sorted");
  item->SetProfileUser();
  // The switch is static and outlives the test, so it is turned off right after the save and
  // before any check.
  SortText::SetFailAllocations(true);
  // The status is kept and checked later, so that allocations work again before anything else
  // runs.
  const EDBSTS sts = item->Save(nullptr);
  SortText::SetFailAllocations(false);
  EXPECT_EQ(DB_STS_FAIL, sts);
  EXPECT_TRUE(Logged("SorterSaveProfile failed..."));
  EXPECT_TRUE(db->SorterIsProfileModified());
  // With its texts to be had again, the save takes the copy.
  EXPECT_EQ(DB_STS_SUCCESS, item->Save(nullptr));
  // The same item saves on the second try, so the failed one left it fit for use and lost nothing
  // of the sorter's data.
  EXPECT_FALSE(db->SorterIsProfileModified());
  EXPECT_NE(std::string::npos, ReadFileText(m_user + "/sorted.profile").find("rearexit"));
}

TEST_F(ProfileItem, ADataFileOfAGroupLandsInTheLogDirectoryWithItsSize) {
  Loaded();
  auto item = Item();
  char name[512] = "x";
  unsigned int bytes = 0;
  // The name buffer works both ways: it must come in with some text, and it goes out holding the
  // path of the file written.
  ASSERT_EQ(DB_STS_SUCCESS, item->Save("profileall", name, sizeof name, &bytes));
  EXPECT_EQ(0u, std::string(name).find(m_dir / "logs/gdf"));
  struct stat st = {};
  ASSERT_EQ(0, stat(name, &st));
  EXPECT_EQ((off_t)bytes, st.st_size);
  // A data file is for its owner alone, unlike a saved user profile, which others may read.
  EXPECT_EQ(0600u & ~testsupport::CurrentUmask(), st.st_mode & 0777);
  // Fourteen characters and the closing NUL cannot hold the full path, so the call fails instead
  // of handing out a shortened name.
  char small[15] = "x";
  EXPECT_EQ(DB_STS_FAIL, item->Save("profileall", small, sizeof small, nullptr));
  char empty[64] = "";
  EXPECT_EQ(DB_STS_FAIL, item->Save("profileall", empty, sizeof empty, nullptr));
  EXPECT_EQ(DB_STS_FAIL, item->Save("", name, sizeof name, nullptr));
}

}  // namespace
