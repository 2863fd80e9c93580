// Applying a profile: the value rules that keep a profile of another model
// or version applicable, the partial groups, the sorter block, the host's
// data files and the modified test.
#include <gtest/gtest.h>
#include <dirent.h>

#include <string>
#include <vector>

#include "db/db_cdbnotify.h"
#include "db/db_cdbrange.h"
#include "tests/db/test_cdbsorter_support.h"
#include "tests/db/test_dbprofile_support.h"

namespace {

using dbprofiletest::Body;
using dbprofiletest::ProfileTest;
using dbprofiletest::ProfileText;
using dbprofiletest::TableCell;
using testsupport::WriteFileText;

// Applies profile texts to a loaded database and checks what each setting then holds. Setting
// wraps values in one settings element, Apply writes such elements to a data file and passes path
// and size to SetCurrent, and the tests read the result from the table cells. The item works on
// the database, so the fixture loads that first and releases the item before the base takes the
// database down. The live settings carry over from one Apply to the next within a test, which is
// why many tests put a value in place beforehand.
std::string Setting(const std::string& a_word, const std::string& a_values) {
  return "\t\t<d i='" + a_word + "'>\n" + a_values + "\t\t</d>\n";
}

// A folder that cannot be opened gives an empty list, the same answer as an empty folder. Names
// beginning with a dot are passed over, which also drops the entries for the folder itself and its
// parent.
std::vector<std::string> FilesOf(const std::string& a_folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(a_folder.c_str());
  for (dirent* entry = dir ? readdir(dir) : nullptr; entry; entry = readdir(dir))
    if (entry->d_name[0] != '.') names.push_back(entry->d_name);
  if (dir) closedir(dir);
  return names;
}

class ProfileApply : public ProfileTest {
 protected:
  void SetUp() override {
    ProfileTest::SetUp();
    m_db = Loaded();
    m_item = Item();
  }
  // The item goes first, while the database it was made on still stands.
  void TearDown() override {
    m_item.reset();
    ProfileTest::TearDown();
  }
  // The database elements as a host's data file, applied to the settings
  // without the reset and the fix-up passes unless a_blWhole.
  EDBSTS Apply(const std::string& a_database, const char* a_szGroup = nullptr, bool a_blWhole = false) {
    std::string path = m_dir / "data.profile";
    std::string text = ProfileText("Data", "d", a_database);
    WriteFileText(path, text);
    // The size passed is the exact length of the text, and the last argument is true when the
    // reset and fix-up passes are to be left out.
    return m_item->SetCurrent(nullptr, a_szGroup, path.c_str(), (unsigned int)text.size(), !a_blWhole);
  }
  std::string Word(EDBID a_edbid) { return DriverWord(a_edbid); }
  std::string ValueName(EDBID a_edbid, int a_iValue) {
    const DbLookupEnum* entry = m_db->LookupDbEnum(m_db->LookupEdbid(a_edbid), a_iValue);
    // A value without an entry gives an empty name, so a missing lookup does not turn into a null
    // pointer.
    return entry ? entry->szLexicon : "";
  }
  int Machine(EDBID a_edbid) { return TableCell(0, a_edbid, DB_BIN_MACHINE)->GetCurrentLongNoCallback(); }
  CDatabase* m_db = nullptr;
  std::unique_ptr<CDbProfileItem> m_item;
};

TEST_F(ProfileApply, RangeValuesAreClampedIntoTheCurrentRange) {
  CDbRange* contrast = dynamic_cast<CDbRange*>(TableCell(0, DB_ID_CONTRAST, DB_BIN_BITONAL_FRONT));
  ASSERT_TRUE(contrast);
  // Value 20 in a range from 10 to 40 with step 1. None of the rows expects 20, so a profile that
  // was not applied would be noticed.
  ASSERT_EQ(OS_STS_SUCCESS, contrast->SetCurrent(20, 10, 40, 1));
  // The text of a value and the number it must become. Digits at the start count and letters after
  // them are ignored, so "33xyz" gives 33. "abc" has no digits and ends at the minimum, 10, and
  // 999 comes down to 40.
  struct Row {
    const char* szValue;
    int iExpected;
  } rows[] = {{"25", 25}, {"999", 40}, {"abc", 10}, {"-999", 10}, {"33xyz", 33}};
  for (const Row& row : rows) {
    ASSERT_EQ(DB_STS_SUCCESS, Apply(Setting(Word(DB_ID_CONTRAST), std::string("\t\t\t<fb00>") + row.szValue + "</fb00>\n")));
    EXPECT_EQ(row.iExpected, contrast->GetCurrentLongNoCallback()) << row.szValue;
    // The value remembered for the profile is the clamped one too, so it agrees with the current
    // value and not with the number in the file.
    EXPECT_EQ(row.iExpected, contrast->GetProfileLong()) << row.szValue;
  }
  EXPECT_TRUE(Logged("Snapped Range value down to Maximum: 40..."));
}

TEST_F(ProfileApply, ListValuesTheModelDoesNotOfferAreReplacedOrDropped) {
  CDbEnum* response = dynamic_cast<CDbEnum*>(TableCell(0, DB_ID_MULTIFEEDRESPONSE, DB_BIN_MACHINE));
  ASSERT_TRUE(response);
  response->DeleteCurrentItem(DB_ID_MULTIFEEDRESPONSE_ENUM_ENDOFJOB);
  // The setting is put on a known value before applying, so that a replacement can be told from a
  // value left alone.
  DbProfileTakeLong(response, DB_ID_MULTIFEEDRESPONSE_ENUM_CONTINUE);
  const std::string word = Word(DB_ID_MULTIFEEDRESPONSE);
  // Value 2 is the one just taken out of the list, so the profile asks for something this model no
  // longer offers.
  const std::string refused = Setting(word, "\t\t\t<m>" + ValueName(DB_ID_MULTIFEEDRESPONSE, 2) + "</m>\n");
  ASSERT_EQ(DB_STS_SUCCESS, Apply(refused));
  // The refused value is not simply dropped: while 4 is on offer, it is taken instead.
  EXPECT_EQ(4, Machine(DB_ID_MULTIFEEDRESPONSE));
  response->DeleteCurrentItem(4);
  DbProfileTakeLong(response, DB_ID_MULTIFEEDRESPONSE_ENUM_CONTINUE);
  ASSERT_EQ(DB_STS_SUCCESS, Apply(refused));
  // With the substitute gone as well there is nothing left to put in its place, and the setting
  // keeps what it had.
  EXPECT_EQ(DB_ID_MULTIFEEDRESPONSE_ENUM_CONTINUE, Machine(DB_ID_MULTIFEEDRESPONSE));
  ASSERT_EQ(DB_STS_SUCCESS, Apply(Setting(word, "\t\t\t<m>" + ValueName(DB_ID_MULTIFEEDRESPONSE, 3) + "</m>\n")));
  EXPECT_EQ(3, Machine(DB_ID_MULTIFEEDRESPONSE));
  ASSERT_EQ(DB_STS_SUCCESS, Apply(Setting(word, "\t\t\t<m>nosuchvalue</m>\n")));
  // A word missing from the lexicon is logged and passed over. The load still succeeds, and the 3
  // from the step before stays.
  EXPECT_EQ(3, Machine(DB_ID_MULTIFEEDRESPONSE));
  EXPECT_TRUE(Logged("LookupLexiconEnum failed...edbid=178 <nosuchvalue>"));
}

// A refused transport time-out response gives the default; an installed
// profile then hands the feeder values to the shared ones.
TEST_F(ProfileApply, ARefusedTransportResponseFallsBackAndUnsharesOnlyForInstalledProfiles) {
  CDbEnum* response = dynamic_cast<CDbEnum*>(TableCell(0, DB_ID_TRANSPORTTIMEOUTRESPONSE, DB_BIN_MACHINE));
  ASSERT_TRUE(response);
  response->DeleteCurrentItem(DB_ID_TRANSPORTTIMEOUTRESPONSE_ENUM_ENDOFJOB);
  const std::string profile =
      Setting(Word(DB_ID_TRANSPORTTIMEOUTRESPONSE), "\t\t\t<m>" + ValueName(DB_ID_TRANSPORTTIMEOUTRESPONSE, 3) + "</m>\n");
  // The pass without the user mark has to come first, because the mark is set on the shared item
  // and not taken back.
  for (bool user : {false, true}) {
    if (user) m_item->SetProfileUser();
    // The first pass changes both settings, so they are put back before each pass.
    DbProfileTakeLong(response, DB_ID_TRANSPORTTIMEOUTRESPONSE_ENUM_WAITFORPAPER);
    DbProfileTakeLong(TableCell(0, DB_ID_ADFUNIQUE, DB_BIN_MACHINE), DB_ID_ADFUNIQUE_ENUM_TRUE);
    ASSERT_EQ(DB_STS_SUCCESS, Apply(profile));
    EXPECT_EQ(response->GetDefaultLong(), response->GetCurrentLongNoCallback()) << user;
    // The fallback to the default is the same for both kinds of profile. Only the item without the
    // user mark also turns the unique switch off.
    EXPECT_EQ(user ? DB_ID_ADFUNIQUE_ENUM_TRUE : DB_ID_ADFUNIQUE_ENUM_FALSE, Machine(DB_ID_ADFUNIQUE)) << user;
  }
}

// Older profiles name the dropout colour by a number.
TEST_F(ProfileApply, AnOldDropoutNumberBecomesItsName) {
  // The database is taken down and loaded again because the new dictionary entry has to be in the
  // resources before the load.
  m_item.reset();
  Destroy();
  std::string lookup = LibraryResource("LOOKUP");
  AddDictionaryValue(&lookup, "DB_ID_ECDO", "McdoVelmoraMultiColor", 200);
  UseResources(lookup, "");
  m_db = Loaded();
  m_item = Item();
  CDbEnum* ecdo = dynamic_cast<CDbEnum*>(TableCell(0, DB_ID_ECDO, DB_BIN_BITONAL_FRONT));
  ASSERT_TRUE(ecdo);
  const int before = ecdo->GetCurrentLongNoCallback();
  // The name is in the dictionary, but value 200 is not yet among the items on offer, so the old
  // number is logged and the setting stays.
  EXPECT_EQ(DB_STS_SUCCESS, Apply(Setting(Word(DB_ID_ECDO), "\t\t\t<fb00>129</fb00>\n")));
  EXPECT_EQ(before, ecdo->GetCurrentLongNoCallback());
  EXPECT_TRUE(Logged("LookupLexiconEnum failed...edbid=93 <129>"));
  // Once 200 is on offer, the very same text takes effect: 129 stands for a name, and the setting
  // gets that name's value, 200, not 129 itself.
  ecdo->AddCurrentItem(200);
  EXPECT_EQ(DB_STS_SUCCESS, Apply(Setting(Word(DB_ID_ECDO), "\t\t\t<fb00>129</fb00>\n")));
  EXPECT_EQ(200, ecdo->GetCurrentLongNoCallback());
}

TEST_F(ProfileApply, AStampGraphicThatIsGoneBecomesUndefined) {
  // The setting starts at 1, so the 0 found afterwards must come from applying the missing file.
  DbProfileTakeLong(TableCell(0, DB_ID_STAMPGRAPHICFILENAME, DB_BIN_MACHINE), 1);
  ASSERT_EQ(DB_STS_SUCCESS,
            Apply(Setting(Word(DB_ID_STAMPGRAPHICFILENAME), "\t\t\t<m>" + (m_dir / "gone.png") + "</m>\n")));
  EXPECT_EQ(0, Machine(DB_ID_STAMPGRAPHICFILENAME));
}

TEST_F(ProfileApply, TheWindowOrderPutsColourFirstOnlyWhenTheProfileDoes) {
  CDbEnum* order = dynamic_cast<CDbEnum*>(TableCell(0, DB_ID_WINDOWBIN, DB_BIN_MACHINE));
  ASSERT_TRUE(order);
  auto items = [order]() {
    std::vector<int> list;
    for (int i = 0; i < order->GetCurrentItemCount(); i++) list.push_back(order->GetCurrentItem(i));
    return list;
  };
  const std::vector<int> start = items();
  ASSERT_EQ((std::vector<int>{0, 2, 1, 3}), start);
  const std::string word = Word(DB_ID_WINDOWBIN);
  ASSERT_EQ(DB_STS_SUCCESS, Apply(Setting(word, "\t\t\t<enum>\n\t\t\t\t<v>frontbitonal_00</v>\n\t\t\t</enum>\n")));
  // The profile lists a single item, but it neither reorders the four items nor shortens the list
  // to one.
  EXPECT_EQ(start, items());
  ASSERT_EQ(DB_STS_SUCCESS, Apply(Setting(word, "\t\t\t<enum>\n\t\t\t\t<v>frontcolor_00</v>\n\t\t\t</enum>\n")));
  // Just "frontcolor" is given, yet both colour items move ahead of both bitonal ones and none is
  // lost. The first entry decides between two arrangements; the list itself is not copied.
  EXPECT_EQ((std::vector<int>{2, 3, 0, 1}), items());
}

TEST_F(ProfileApply, ListsOfSeveralValuesKeepWhatTheModelOffers) {
  CDbEnum* types = dynamic_cast<CDbEnum*>(TableCell(0, DB_ID_BARCODETYPE, DB_BIN_BITONAL_FRONT));
  ASSERT_TRUE(types);
  // The type is removed from the default list, and that is enough for the profile's value to be
  // refused.
  types->DeleteDefaultItem(DB_ID_BARCODETYPE_ENUM_UPCA);
  const std::string list = "\t\t\t<fb00>\n\t\t\t\t<enum>\n\t\t\t\t\t<v>upca</v>\n\t\t\t\t\t<v>code128</v>\n"
                           "\t\t\t\t\t<v>code3of9</v>\n\t\t\t\t\t<v>code128</v>\n\t\t\t\t</enum>\n\t\t\t</fb00>\n";
  ASSERT_EQ(DB_STS_SUCCESS, Apply(Setting(Word(DB_ID_BARCODETYPE), list)));
  // Four entries become two: upca is not on offer, and the second code128 is a repeat. The others
  // keep the order of the file.
  ASSERT_EQ(2, types->GetCurrentItemCount());
  EXPECT_EQ(DB_ID_BARCODETYPE_ENUM_CODE128, types->GetCurrentItem(0));
  EXPECT_EQ(DB_ID_BARCODETYPE_ENUM_CODE3OF9, types->GetCurrentItem(1));
  // The single current value of a list setting follows its first item.
  EXPECT_EQ(DB_ID_BARCODETYPE_ENUM_CODE128, types->GetCurrentLongNoCallback());
  // An empty enum changes nothing.
  ASSERT_EQ(DB_STS_SUCCESS, Apply(Setting(Word(DB_ID_BARCODETYPE), "\t\t\t<fb00><enum></enum></fb00>\n")));
  EXPECT_EQ(2, types->GetCurrentItemCount());
}

TEST_F(ProfileApply, TextsTooLongAndSoundsOutsideTheirFolderAreLeftOut) {
  CDbDatum* message = TableCell(0, DB_ID_STAMPTEXTMESSAGE1, DB_BIN_MACHINE);
  CDbDatum* sound = TableCell(0, DB_ID_MULTIFEEDSOUND, DB_BIN_MACHINE);
  ASSERT_EQ(DB_STS_SUCCESS, Apply(Setting(Word(DB_ID_STAMPTEXTMESSAGE1), "\t\t\t<m><![CDATA[Paid]]></m>\n") +
                                  Setting(Word(DB_ID_MULTIFEEDSOUND), "\t\t\t<m>ding.wav</m>\n")));
  EXPECT_STREQ("Paid", message->GetCurrentStringNoCallback());
  // The profile gives a bare file name, and the setting gets it with the user's sounds folder in
  // front.
  EXPECT_EQ(m_user + "/sounds/ding.wav", sound->GetCurrentStringNoCallback());
  // A text of 1024 characters is left out whole, not cut, so the earlier "Paid" stays. Both
  // entries are refused in one file, and the load still answers success.
  ASSERT_EQ(DB_STS_SUCCESS, Apply(Setting(Word(DB_ID_STAMPTEXTMESSAGE1), "\t\t\t<m>" + std::string(1024, 'x') + "</m>\n") +
                                  Setting(Word(DB_ID_MULTIFEEDSOUND), "\t\t\t<m>../../ding.wav</m>\n")));
  EXPECT_STREQ("Paid", message->GetCurrentStringNoCallback());
  EXPECT_EQ(m_user + "/sounds/ding.wav", sound->GetCurrentStringNoCallback());
  EXPECT_TRUE(Logged("multifeed sound refused...<../../ding.wav>"));
}

// A partial group changes only what it names; a whole profile starts from
// the defaults.
TEST_F(ProfileApply, PartialGroupsResetNothing) {
  CDbDatum* response = TableCell(0, DB_ID_MULTIFEEDRESPONSE, DB_BIN_MACHINE);
  // The response is not named in the profile below, so it shows whether a reset to the defaults
  // took place.
  DbProfileTakeLong(response, 3);
  const std::string contrast = Setting(Word(DB_ID_CONTRAST), "\t\t\t<fb00>7</fb00>\n");
  // The reset is allowed by the last argument here, so it is the printer group alone that keeps
  // the response at 3.
  ASSERT_EQ(DB_STS_SUCCESS, Apply(contrast, "profileiaprinter", true));
  EXPECT_EQ(3, response->GetCurrentLongNoCallback());
  EXPECT_EQ(7, TableCell(0, DB_ID_CONTRAST, DB_BIN_BITONAL_FRONT)->GetCurrentLongNoCallback());
  ASSERT_EQ(DB_STS_SUCCESS, Apply(contrast, nullptr, true));
  EXPECT_EQ(response->GetDefaultLong(), response->GetCurrentLongNoCallback());
  // The load state is lifted once the profile is applied; left on, it would make later changes
  // look like part of a load.
  EXPECT_FALSE(m_db->TestDbState(DB_STATE_PROFILELOAD));
  // Applying a profile leaves no profile marks behind, so its own values do not count as changes
  // by the user.
  EXPECT_EQ(nullptr, m_db->NotifyGetFirst(DB_NOTIFY_PROFILES));
}

// The sorter stands in for the sort manager: it refuses every text, which
// shows whether a text reached it.
// On a model that sorts multifeeds: the profile's sorter block becomes the
// sorter's current and profile data, the printer groups leave the sorter
// alone, a profile without the block clears it, and a block the sorter
// refuses fails the load.
TEST_F(ProfileApply, TheSorterBlockGoesToTheSorterAndItsAbsenceClearsIt) {
  ASSERT_TRUE(dbobjtest::MergeModel(m_db, "simduplex", sortertest::kMultifeedInquiry));
  CDbSorter* sorter = m_db->GetDbSorter();
  ASSERT_TRUE(sorter->FeatureExists(DB_SORTER_FEATURE_MULTIFEED));
  const std::string value = Setting(Word(DB_ID_CONTRAST), "\t\t\t<fb00>1</fb00>\n");
  std::string path = m_dir / "sorted.profile";
  // Returns the size of the text it wrote, so it can stand as an argument of SetCurrent: arguments
  // are worked out before the call, and the file is there when it is read.
  auto write = [&](const std::string& a_enable, const std::string& a_destination) {
    std::string text = "<profile>\n\t<header>\n\t</header>\n\t<database>\n" + value +
                       "\t</database>\n\t<sorter>\n<sortmultifeedconfig>\n\t<sortmultifeedenable>" + a_enable +
                       "</sortmultifeedenable>\n\t<sortmultifeedpaperdestination>" + a_destination +
                       "</sortmultifeedpaperdestination>\n</sortmultifeedconfig>\n\t</sorter>\n</profile>\n";
    WriteFileText(path, text);
    return (unsigned int)text.size();
  };
  auto current = [&](EDB_SORTER_DATATYPE a_edatatype) {
    const char* text = sorter->Get(DB_SORTER_FEATURE_MULTIFEED, a_edatatype);
    // Null is turned into a word of its own, so that no data at all can be told from an empty
    // text.
    return std::string(text ? text : "(null)");
  };
  // Taken before any profile is applied, as the state that a profile without a sorter block must
  // bring back.
  const std::string fresh = current(DB_SORTER_DATATYPE_CURRENT);

  ASSERT_EQ(DB_STS_SUCCESS, m_item->SetCurrent(nullptr, nullptr, path.c_str(), write("true", "rearexit"), true));
  EXPECT_NE(std::string::npos, current(DB_SORTER_DATATYPE_CURRENT).find(">rearexit<"));
  EXPECT_NE(std::string::npos, current(DB_SORTER_DATATYPE_PROFILE).find(">rearexit<"));

  ASSERT_EQ(DB_STS_SUCCESS,
            m_item->SetCurrent(nullptr, "profileiaprinter", path.c_str(), write("true", "lowertray"), true));
  // The file names the lower tray, but with a printer group its block is not passed on, so the
  // rear exit from the load before stays.
  EXPECT_NE(std::string::npos, current(DB_SORTER_DATATYPE_CURRENT).find(">rearexit<"));

  ASSERT_EQ(DB_STS_SUCCESS, Apply(value));
  EXPECT_EQ(fresh, current(DB_SORTER_DATATYPE_CURRENT));
  EXPECT_EQ("(null)", current(DB_SORTER_DATATYPE_PROFILE));
  // Asked before the refused block below, which writes this very message; clearing the sorter must
  // not be logged as an error.
  EXPECT_FALSE(Logged("Error setting Sorter data from Profile"));

  // The profile is not in force: the load says so.
  EXPECT_EQ(DB_STS_FAIL, m_item->SetCurrent(nullptr, nullptr, path.c_str(), write("TRUE", "lowertray"), true));
  EXPECT_TRUE(Logged("Error setting Sorter data from Profile...1"));
  EXPECT_EQ(std::string::npos, current(DB_SORTER_DATATYPE_CURRENT).find(">lowertray<"));
}

// The sorter's device form goes into a saved profile as it stands and comes
// back from it unchanged, as the current and as the profile data.
TEST_F(ProfileApply, ASavedProfileCarriesTheMultifeedBlockByteForByte) {
  ASSERT_TRUE(dbobjtest::MergeModel(m_db, "simduplex", sortertest::kMultifeedInquiry));
  CDbSorter* sorter = m_db->GetDbSorter();
  ASSERT_TRUE(m_db->SorterSetXml(DB_GROUP_SORTALL,
                                 "<sortmultifeedconfig><sortmultifeedenable>true</sortmultifeedenable>"
                                 "<sortmultifeedpaperdestination>rearexit</sortmultifeedpaperdestination>"
                                 "</sortmultifeedconfig>",
                                 false));
  char* form = sorter->ReconstructXML(DB_SORTER_FEATURE_MULTIFEED, false);
  ASSERT_TRUE(form);
  // The reconstructed text belongs to the caller, who copies it here and then gives it back with
  // OsMemFree.
  const std::string device = form;
  OsMemFree(form);

  const std::string saved = Body(Generated(m_item.get(), "profileall"));
  EXPECT_NE(std::string::npos, saved.find("<sorter>\n" + device)) << saved;
  std::string path = m_dir / "saved.profile";
  WriteFileText(path, saved);

  // The sorter is emptied before the load, so that what it holds afterwards must come from the
  // file.
  ASSERT_TRUE(m_db->SorterResetXml(DB_GROUP_SORTALL));
  ASSERT_EQ(DB_STS_SUCCESS, m_item->SetCurrent(nullptr, nullptr, path.c_str(), (unsigned int)saved.size(), true));
  form = sorter->ReconstructXML(DB_SORTER_FEATURE_MULTIFEED, false);
  ASSERT_TRUE(form);
  EXPECT_EQ(device, form);
  OsMemFree(form);
  // Get answers without the last character of the device form, so that is cut off before
  // comparing.
  const std::string element = device.substr(0, device.size() - 1);
  EXPECT_EQ(element, sorter->Get(DB_SORTER_FEATURE_MULTIFEED, DB_SORTER_DATATYPE_CURRENT));
  EXPECT_EQ(element, sorter->Get(DB_SORTER_FEATURE_MULTIFEED, DB_SORTER_DATATYPE_PROFILE));
  // Current and profile data are now the same text, so the sorter no longer counts as changed.
  EXPECT_FALSE(sorter->IsProfileModified());
}

TEST_F(ProfileApply, ADataFileIsReadNoFurtherThanItsSizeOrTheGivenOne) {
  std::string path = m_dir / "data.profile";
  std::string text = ProfileText("Data", "d", Setting(Word(DB_ID_CONTRAST), "\t\t\t<fb00>9</fb00>\n"));
  WriteFileText(path, text);
  // The size given is 4096 more than the file holds. The read stops at the end of the file, and
  // the surplus does no harm.
  ASSERT_EQ(DB_STS_SUCCESS, m_item->SetCurrent(nullptr, nullptr, path.c_str(), (unsigned int)text.size() + 4096, true));
  EXPECT_EQ(9, TableCell(0, DB_ID_CONTRAST, DB_BIN_BITONAL_FRONT)->GetCurrentLongNoCallback());
  // The given size limits the read as well: with the last 20 bytes missing, the text is no
  // complete profile any more and the load fails.
  EXPECT_EQ(DB_STS_FAIL, m_item->SetCurrent(nullptr, nullptr, path.c_str(), (unsigned int)text.size() - 20, true));
  EXPECT_TRUE(Logged("Load failed..."));
  EXPECT_EQ(DB_STS_FAIL, m_item->SetCurrent(nullptr, nullptr, (m_dir / "missing").c_str(), 100, true));
  EXPECT_TRUE(Logged("Failed to open profile..."));
}

// A legacy INI text handed over is converted and applied; neither the text
// written for the converter nor the converted file stays behind.
TEST_F(ProfileApply, ALegacyDataFileAppliesAndLeavesNoFileBehind) {
  std::string path = m_dir / "legacy.ini";
  std::string text = "[ICAP_CONTRAST]\n0=180\n1=-60\n";
  WriteFileText(path, text);
  EXPECT_EQ(DB_STS_SUCCESS, m_item->SetCurrent(nullptr, nullptr, path.c_str(), (unsigned int)text.size(), true));
  // Neither 180 nor -60 arrives as it stands: the conversion turns the old text into a contrast of
  // 9.
  EXPECT_EQ(9, TableCell(0, DB_ID_CONTRAST, DB_BIN_BITONAL_FRONT)->GetCurrentLongNoCallback());
  EXPECT_TRUE(FilesOf(m_dir / "logs").empty());
  // Both folders are looked at because the conversion goes through two files, the text handed to
  // the converter and its result.
  EXPECT_TRUE(FilesOf(m_user).empty());
  EXPECT_FALSE(m_db->TestDbState(DB_STATE_PROFILELOAD));
}

TEST_F(ProfileApply, TheModifiedTestWeighsChangesWhileTheGuiWorks) {
  EXPECT_FALSE(m_item->IsProfileModified());
  CDbDatum* page = TableCell(0, DB_ID_PAGECOUNT, DB_BIN_MACHINE);
  CDbDatum* height = TableCell(0, DB_ID_FRAMEHEIGHT, DB_BIN_BITONAL_FRONT);
  CDbDatum* cropping = TableCell(0, DB_ID_CROPPINGMODE, DB_BIN_BITONAL_FRONT);
  ASSERT_TRUE(page && height && cropping);
  // Just the mark is set here and the page count keeps its value: the test for changes goes by the
  // marks.
  m_db->NotifySet(DB_NOTIFY_PROFILES, page);
  EXPECT_TRUE(m_item->IsProfileModified());
  m_item->SetProfileHidden(true);
  // A hidden profile does not report changes, although the mark is still there, as the next steps
  // rely on.
  EXPECT_FALSE(m_item->IsProfileModified());
  m_item->SetProfileHidden(false);
  m_db->SetDbState(DB_STATE_GUIDISPATCHER);
  // While the GUI works, the mark on the page count is not held against the profile.
  EXPECT_FALSE(m_item->IsProfileModified());
  m_db->NotifySet(DB_NOTIFY_PROFILES, height);
  // With automatic cropping a changed frame height does not count. With fixed cropping the same
  // mark does, so the answer changes below without any new mark.
  DbProfileTakeLong(cropping, DB_ID_CROPPINGMODE_ENUM_AUTOMATIC);
  EXPECT_FALSE(m_item->IsProfileModified());
  DbProfileTakeLong(cropping, DB_ID_CROPPINGMODE_ENUM_FIXED);
  EXPECT_TRUE(m_item->IsProfileModified());
  m_db->ClearDbState(DB_STATE_GUIDISPATCHER);
  // Taking the marks away is enough to make the profile unmodified again; the cropping value set
  // above does not matter by itself.
  m_db->NotifyResetProfiles();
  EXPECT_FALSE(m_item->IsProfileModified());
}

// Right after a load only the first choice without a name is taken; a
// name there fails once and the flag is gone.
TEST_F(ProfileApply, TheFirstChoiceAfterALoadTakesNoName) {
  CDbProfileListImpl list(m_db, 64);
  ASSERT_EQ(DB_STS_SUCCESS, list.Load(false));
  EXPECT_EQ(DB_STS_FAIL, list.SetCurrent(""));
  EXPECT_TRUE(Logged("m_blLoadedButNotSet error..."));
  // The refused call before has used up the flag, so a name is now accepted on the same list.
  EXPECT_EQ(DB_STS_SUCCESS, list.SetCurrent("Default"));
  // An unknown name gives the same status as the first refusal, so the log line has to show that
  // it failed for another reason.
  EXPECT_EQ(DB_STS_FAIL, list.SetCurrent("nobody"));
  EXPECT_TRUE(Logged("name not found...<nobody>"));
}

}  // namespace
