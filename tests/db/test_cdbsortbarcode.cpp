// Barcode sorting and its rule groups through the sort-manager commands:
// the fresh feature, the switches and the list's access, group values and
// their access, the limits from the inquiry, replacements and adds with
// their cancels, the profile copy, and the device configuration.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbsortbarcode.h"
#include "db/db_cdbsortbarcoderule.h"
#include "db/db_cdbsortbarcoderulegroup.h"
#include "db/db_cdbmakexml.h"
#include "os/os_cosxmltask.h"
#include "tests/db/test_cdbsortbarcode_support.h"

namespace {

using sortertest::SortBarcodeTest;

class SortBarcode : public SortBarcodeTest {};

TEST_F(SortBarcode, AFreshFeatureIsTheDefaultSwitchedOff) {
  const std::string report = Report();
  EXPECT_NE(std::string::npos, report.find("<sortmgridselected>0</sortmgridselected>"));
  for (const char* access : {"<sortmgraccesslist>disabled<", "<sortmgraccessadd>disabled<", "<sortmgraccessmove>disabled<"})
    EXPECT_NE(std::string::npos, report.find(access)) << access;
  EXPECT_NE("", ReportOf(report, "sortbarcodeenable"));
  EXPECT_NE(std::string::npos, ReportOf(report, "sortbarcodeuserotatedimage").find("<access>disabled<"));
  EXPECT_TRUE(WellFormed(report));
  std::string device = Device();
  EXPECT_EQ(std::string(CDbSortBarcode::s_szSortBarcodeConfigDefault) + "\n", device);
  EXPECT_FALSE(m_sorter->IsProfileModified());
  // "yes" is no switch: the configuration in force stays.
  EXPECT_EQ("(null)", Set(Enable("yes")));
  EXPECT_TRUE(Logged("Validation failed: 'sortbarcodeenable' is neither 'true' nor 'false'..."));
  EXPECT_EQ(device, Device());
}

TEST_F(SortBarcode, TheSwitchDecidesTheAccessOfTheListAndItsGroups) {
  ASSERT_NE("(null)", SetGroups({0, 0}));
  std::string report = Report();
  EXPECT_NE(std::string::npos, report.find("<sortmgraccessmove>enabled<"));
  EXPECT_NE(std::string::npos, report.find("<sortmgraccessadd>enabled<"));
  EXPECT_EQ((std::vector<std::string>{"disabled", "enabled"}), All(report, "sortmgraccessmoveup"));
  EXPECT_EQ((std::vector<std::string>{"enabled", "disabled"}), All(report, "sortmgraccessmovedown"));
  ASSERT_NE("(null)", SetGroups({0}));
  report = Report();
  EXPECT_NE(std::string::npos, report.find("<sortmgraccessmove>disabled<"));
  EXPECT_EQ((std::vector<std::string>{"disabled"}), All(report, "sortmgraccessmovedown"));
  ASSERT_NE("(null)", Set(Enable("false") + Group() + Group()));
  report = Report();
  EXPECT_NE(std::string::npos, report.find("<sortmgraccesslist>disabled<"));
  EXPECT_EQ((std::vector<std::string>{"disabled", "disabled"}), All(report, "sortmgraccessmoveup"));
  EXPECT_EQ(4u, testsupport::CountOf(report, "<access>hidden</access>\n\t\t<valuecurrent>uppertray<"));
  EXPECT_NE(std::string::npos, ReportOf(report, "sortbarcodeuserotatedimage").find("<access>disabled<"));
}

TEST_F(SortBarcode, GroupsAreNumberedByPositionWhateverTheTextSays) {
  ASSERT_NE("(null)", Set(Enable("true") + Group(Id("7")) + Group(Id("8")) + Group(Id("9"))));
  const std::string report = Report();
  EXPECT_EQ((std::vector<std::string>{"0", "1", "2"}), All(report, "sortmgrid"));
  EXPECT_NE(std::string::npos, report.find("<sortmgridselected>2</sortmgridselected>"));
  // Group 3 as it is made: the defaults, no rules, its rule list closed.
  ASSERT_NE("(null)", SetGroups({0, 0, 0, 0}));
  const std::string group3 = Report().substr(Report().find(Id("3")));
  EXPECT_NE(std::string::npos, group3.find("<sortmgridselected>0<"));
  EXPECT_NE(std::string::npos, ReportOf(group3, "sortbarcodepaperdestination").find("<valuecurrent>uppertray<"));
  EXPECT_NE(std::string::npos, ReportOf(group3, "sortbarcodefollowingmode").find("<valuecurrent>none<"));
  EXPECT_NE(std::string::npos, ReportOf(group3, "sortbarcodefollowingcount").find("<valuecurrent>1<"));
  EXPECT_NE(std::string::npos,
            ReportOf(group3, "sortbarcodefollowingpaperdestination").find("<valuecurrent>uppertray<"));
  EXPECT_EQ(0u, Rules(group3));
  // Positions 10 and 15 in hexadecimal.
  ASSERT_NE("(null)", SetGroups({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  const std::vector<std::string> ids = All(Report(), "sortmgrid");
  ASSERT_EQ(16u, ids.size());
  EXPECT_EQ("a", ids[10]);
  EXPECT_EQ("f", ids[15]);
  EXPECT_TRUE(WellFormed(Report()));
  EXPECT_TRUE(WellFormed(Device()));
}

TEST_F(SortBarcode, TheFollowingModeDecidesCountAndDestination) {
  struct Row {
    const char* szMode;
    const char* szCount;
    const char* szDestination;
  } rows[] = {{"some", "enabled", "enabled"},
              {"none", "hidden", "hidden"},
              {"between", "hidden", "enabled"},
              {"all", "hidden", "enabled"}};
  for (const Row& row : rows) {
    ASSERT_NE("(null)", Set(Enable("true") + Group(El("sortbarcodefollowingmode", row.szMode)))) << row.szMode;
    const std::string report = Report();
    EXPECT_NE(std::string::npos, ReportOf(report, "sortbarcodefollowingcount").find(std::string("<access>") + row.szCount))
        << row.szMode;
    EXPECT_NE(std::string::npos,
              ReportOf(report, "sortbarcodefollowingpaperdestination").find(std::string("<access>") + row.szDestination))
        << row.szMode;
  }
  // The count is a number within the scanner's range; the destinations
  // are the scanner's.
  EXPECT_EQ("(null)", Set(Enable("true") + Group(El("sortbarcodefollowingcount", "abc"))));
  EXPECT_TRUE(Logged("Values for this field must be numeric...<abc>"));
  EXPECT_EQ("(null)", Set(Enable("true") + Group(El("sortbarcodefollowingcount", "9"))));
  EXPECT_NE("(null)", Set(Enable("true") + Group(El("sortbarcodefollowingcount", "8"))));
  EXPECT_NE(std::string::npos, Device().find("<sortbarcodefollowingcount>8<"));
  EXPECT_EQ("(null)", Set(Enable("true") + Group(El("sortbarcodefollowingpaperdestination", "rearexit"))));
  EXPECT_TRUE(Logged("'sortbarcodefollowingpaperdestination' contains an invalid value...rearexit"));
  EXPECT_NE(std::string::npos, Device().find("<sortbarcodefollowingcount>8<"));
  // The report offers the scanner's destinations in display order, with
  // their labels.
  const std::string destinations = ReportOf(Report(), "sortbarcodepaperdestination");
  EXPECT_LT(destinations.find("uppertray"), destinations.find("lowertray"));
  EXPECT_EQ(std::string::npos, destinations.find("rearexit"));
  EXPECT_NE(std::string::npos, destinations.find("Lower Tray"));
}

TEST_F(SortBarcode, TheInquiryGivesTheLimits) {
  // More groups than the scanner takes: the configuration in force stays.
  ASSERT_NE("(null)", SetGroups({1}));
  const std::string before = Device();
  std::string groups;
  for (int index = 0; index < 18; index++) groups += Group();
  EXPECT_EQ("(null)", Set(Enable("true") + groups));
  EXPECT_TRUE(Logged("Too many Sort BarcodeRule Groups. We already have <17>..."));
  EXPECT_EQ(before, Device());
  // A full group takes no further rule.
  ASSERT_NE("(null)", SetGroups({11}));
  EXPECT_EQ("(null)", Command("sortmgraddbegin", Group(Rule())));
  EXPECT_TRUE(Logged("Too many Sort Barcode Rules. We already have <11>..."));
  EXPECT_EQ(11u, Rules(Device()));
  // Without the counts nothing can be added.
  Remake(Inquiry("<range><id>sortbarcoderulegroupcount</id><rangemin>0</rangemin><rangemax>17</rangemax></range>", ""));
  EXPECT_EQ("(null)", SetGroups({0}));
  EXPECT_NE("(null)", Set(Enable("true")));
}

TEST_F(SortBarcode, ACancelledAddEndRemovesWhatTheAddAppended) {
  ASSERT_NE("(null)", SetGroups({2, 1}));
  const std::string before = Device();
  // A group.
  std::string reply = Command("sortmgraddbegin", Group(El("sortbarcodepaperdestination", "lowertray")));
  ASSERT_NE("(null)", reply);
  EXPECT_EQ(1u, Groups(reply));
  EXPECT_EQ(3u, Groups(Device()));
  EXPECT_EQ("", Command("sortmgraddend", Group(), "true"));
  EXPECT_EQ(before, Device());
  // A rule, added to the group the last reading left current.
  ASSERT_NE("(null)", Command("sortmgraddbegin", Group(Rule(El("sortbarcodetype", "qrcode")))));
  EXPECT_EQ(4u, Rules(Device()));
  EXPECT_EQ("", Command("sortmgraddend", Group(Rule()), "true"));
  EXPECT_EQ(before, Device());
  // Kept: the add's group stays and is reported.
  ASSERT_NE("(null)", Command("sortmgraddbegin", Group()));
  reply = Command("sortmgraddend", Group());
  EXPECT_EQ(3u, Groups(reply));
  EXPECT_EQ(3u, Groups(Device()));
}

TEST_F(SortBarcode, TheProfileCopyLastsUntilTheNextReplacement) {
  ASSERT_NE("(null)", SetGroups({1}));
  EXPECT_TRUE(m_sorter->IsProfileModified());
  ASSERT_EQ(DB_STS_SUCCESS, m_sorter->SaveProfile());
  EXPECT_FALSE(m_sorter->IsProfileModified());
  // A replacement starts the configuration afresh, but the profile copy
  // stays what it is compared with: the same configuration set again is
  // the profile's, another one is not (nor the built-in default, which a
  // load of the profile must then replace).
  ASSERT_NE("(null)", SetGroups({1}));
  EXPECT_NE(nullptr, m_sorter->Get(DB_SORTER_FEATURE_BARCODE, DB_SORTER_DATATYPE_PROFILE));
  EXPECT_FALSE(m_sorter->IsProfileModified());
  ASSERT_NE("(null)", Command("sortmgrset", "<sortbarcodeenable>false</sortbarcodeenable>"));
  EXPECT_TRUE(m_sorter->IsProfileModified());
  ASSERT_NE("(null)", SetGroups({1, 1}));
  EXPECT_TRUE(m_sorter->IsProfileModified());
  // The barcode-only profile group reaches the barcode feature alone.
  const std::string device = Device();
  ASSERT_TRUE(m_database->SorterSetXml(DB_GROUP_SORTBARCODE, nullptr, false));
  EXPECT_FALSE(m_sorter->IsProfileModified());
  ASSERT_TRUE(m_database->SorterSetXml(DB_GROUP_SORTBARCODE, device.c_str(), true));
  EXPECT_EQ(device, Device());
  EXPECT_FALSE(m_sorter->IsProfileModified());
}

// The profile copy in the debug log, and what stands there without one.
TEST_F(SortBarcode, TheProfileCopyIsDumped) {
  m_log->SetDebugLevel(1);
  EXPECT_EQ(0, m_sorter->Dump(DB_SORTER_FEATURE_BARCODE, DB_SORTER_DATATYPE_PROFILE));
  EXPECT_TRUE(Logged("Dumping SortBarcode m_szProfile Data>>> NULL"));
  ASSERT_NE("(null)", SetGroups({1}));
  ASSERT_EQ(DB_STS_SUCCESS, m_sorter->SaveProfile());
  EXPECT_EQ(0, m_sorter->Dump(DB_SORTER_FEATURE_BARCODE, DB_SORTER_DATATYPE_PROFILE));
  EXPECT_TRUE(Logged("Dumping SortBarcode Profile Data>>> <sortbarcodeconfig>"));
  EXPECT_EQ(0, m_sorter->Dump(DB_SORTER_FEATURE_BARCODE, DB_SORTER_DATATYPE_CURRENT));
  EXPECT_TRUE(Logged("Dumping SortBarcode Current Data>>> <sortbarcodeconfig>"));
  m_log->SetDebugLevel(0);
}

struct SentTasks {
  std::vector<std::string> texts;
  static EOSSTS Send(void* a_pv) {
    static_cast<SentTasks*>(a_pv)->texts.push_back(CDbDatum::GetDbMakeXml()->GetXmlTask()->GetTaskBuffer());
    return OS_STS_SUCCESS;
  }
};

// The scanner gets every group, also while a setting change of one group
// is what the sort manager last reported.
TEST_F(SortBarcode, TheDeviceConfigurationCarriesEveryGroup) {
  ASSERT_NE("(null)", SetGroups({1, 2, 0}));
  ASSERT_NE("(null)", Command("sortmgrchangebegin", Group(Id("1") + Rule(Id("1")))));
  ASSERT_NE("(null)", Change(Group(Id("1") + Rule(Id("1") + El("sortbarcodetype", "qrcode")))));
  SentTasks sent;
  m_database->MakeXmlAll(SentTasks::Send, SentTasks::Send, &sent);
  std::string barcode;
  for (const std::string& text : sent.texts)
    if (text.find("<sortbarcodeconfig>") != std::string::npos) barcode = text;
  ASSERT_NE("", barcode);
  EXPECT_EQ(3u, Groups(barcode));
  EXPECT_EQ(3u, Rules(barcode));
  EXPECT_NE(std::string::npos, barcode.find("<sortbarcodetype>qrcode<"));
  EXPECT_EQ(std::string::npos, barcode.find("<sortmgrid>"));
  std::string path = m_dir / "task.xml";
  testsupport::WriteFileText(path, barcode);
  std::string output;
  EXPECT_EQ(0, testsupport::RunProgram({"xmllint", "--noout", path}, &output)) << output;
  // The scan history's copy and a profile's block are whole too.
  EXPECT_EQ(3u, Groups(Take(m_sorter->GetAll(DB_SORTER_DATATYPE_CURRENT, false))));
  EXPECT_EQ(3u, Groups(Take(const_cast<char*>(m_database->SorterGetXml(DB_GROUP_SORTBARCODE, false)))));
}

// A configuration is as large as the reply of a full get can carry with
// the answer around it, and no larger.  Ten groups of five rules come back
// whole, well over the 0x10000 bytes of a profile text; ten groups of ten
// rules, whose report is more than 0x60000 bytes, are refused whole and
// leave the configuration in force.
TEST_F(SortBarcode, ALargeConfigurationIsWholeAndOneNoReplyCarriesIsRefused) {
  auto groups = [&](int a_iRules) {
    std::string text;
    for (int group = 0; group < 10; group++) {
      std::string rules;
      for (int rule = 0; rule < a_iRules; rule++)
        rules += Rule(El("sortbarcodecomparemode", "string") +
                      El("sortbarcodecomparestring", "<![CDATA[A<&" + std::to_string(rule) + "]]>"));
      text += Group(El("sortbarcodefollowingmode", "some") + rules);
    }
    return text;
  };
  const std::string set = Set(Enable("true") + groups(5));
  const std::string report = Report();
  EXPECT_LT(0x10000u, report.size());
  for (const std::string& text : {set, report}) {
    EXPECT_EQ(10u, Groups(text));
    EXPECT_EQ(50u, Rules(text));
    EXPECT_EQ(10u, testsupport::CountOf(text, "<id>sortbarcodefollowingcount</id>"));
    EXPECT_TRUE(text.size() > 21 && text.compare(text.size() - 21, 21, "</sortbarcodeconfig>\n") == 0);
    EXPECT_TRUE(WellFormed(text));
  }
  EXPECT_EQ(std::vector<std::string>(50, "<![CDATA[A<&"), [&] {
    std::vector<std::string> values;
    for (const std::string& value : All(Device(), "sortbarcodecomparestring")) values.push_back(value.substr(0, 12));
    return values;
  }());
  EXPECT_FALSE(Logged("SStrCat failed..."));
  const std::string device = Device();
  EXPECT_EQ("(null)", Set(Enable("true") + groups(10)));
  EXPECT_TRUE(Logged("the report of the configuration does not fit a reply...")) << LogText();
  EXPECT_EQ(device, Device());
  EXPECT_EQ(report, Report());
}

// A group or rule written into a caller's text that cannot hold it is
// refused whole: the text keeps what it had and the status says so.
TEST_F(SortBarcode, AnElementTooLongForTheCallersTextFails) {
  CDbSortBarcodeRuleGroup group(0, 3, m_sorter, nullptr);
  for (int rule = 0; rule < 3; rule++) {
    CDbSortBarcodeRule* added = OsMemNew(CDbSortBarcodeRule, m_sorter, nullptr);
    ASSERT_EQ(0, group.AddRule(added));
  }
  for (const bool report : {false, true}) {
    std::vector<char> room(600, 0);
    strcpy(room.data(), "<kept/>");
    char* text = room.data();
    EXPECT_EQ(2, group.ReconstructXML((unsigned long)room.size(), &text, report));
    EXPECT_STREQ("<kept/>", room.data());
    EXPECT_EQ(2, group.GetRuleAt(0)->ReconstructXML(40, &text, report));
    EXPECT_STREQ("<kept/>", room.data());
    std::vector<char> wide(0x10000, 0);
    text = wide.data();
    EXPECT_EQ(0, group.ReconstructXML((unsigned long)wide.size(), &text, report));
    EXPECT_EQ(3u, Rules(wide.data()));
  }
}

}  // namespace
