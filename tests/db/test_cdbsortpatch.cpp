// Patch sorting through the sort-manager commands: the rule list, its
// access, the free patch types, deletion and selection, the edit protocol
// and its cancels, and the two forms of the document.
#include <gtest/gtest.h>

#include <string>

#include "tests/db/test_cdbsorter_support.h"

namespace {

using sortertest::SorterTest;

// Each test drives a new patch sorter with command text and then reads the rules back from the
// device form, whose order is the rule order. An edit spans several commands: a begin opens it,
// setting changes go to the rule it opened, and an end keeps or cancels the result. Several tests
// change the inquiry first, to alter how many rules the scanner allows.
class SortPatch : public SorterTest {
 protected:
  void SetUp() override {
    SorterTest::SetUp();
    m_sorter = Make(sortertest::kPatchInquiry);
    // A fatal failure in SetUp keeps the test body from running, so no test works on a sorter
    // without the patch feature.
    ASSERT_TRUE(m_sorter->FeatureExists(DB_SORTER_FEATURE_PATCH));
  }
  std::string Send(const std::string& a_command) { return Take(m_sorter->ProcessSortmgrSend(a_command.c_str())); }
  std::string Device() { return Take(m_sorter->ReconstructXML(DB_SORTER_FEATURE_PATCH, false)); }
  // The same call as Device() with the flag set: this form adds ids, access and choices for the
  // user interface.
  std::string Report() { return Take(m_sorter->ReconstructXML(DB_SORTER_FEATURE_PATCH, true)); }
  static std::string Config(const std::string& a_inner) { return "<sortpatchconfig>" + a_inner + "</sortpatchconfig>"; }
  static std::string Enable(const char* a_szValue) {
    return std::string("<sortpatchenable>") + a_szValue + "</sortpatchenable>";
  }
  static std::string Rule(const std::string& a_inner) { return "<sortpatchrule>" + a_inner + "</sortpatchrule>"; }
  static std::string Type(const std::string& a_type) { return "<sortpatchtype>" + a_type + "</sortpatchtype>"; }
  static std::string Id(const std::string& a_id) { return "<sortmgrid>" + a_id + "</sortmgrid>"; }
  std::string Set(const std::string& a_inner) { return Send("<sortmgrset>" + Config(a_inner) + "</sortmgrset>"); }
  // A list of rules of the given types, switched on.
  std::string SetRules(std::initializer_list<const char*> a_types) {
    std::string rules;
    // Types may repeat in the list, which the tests use to reach a given number of rules.
    for (const char* type : a_types) rules += Rule(Type(type));
    return Set(Enable("true") + rules);
  }
  // A null a_szCancel leaves the cancel element out altogether, while "false" still sends one; the
  // tests need both forms of a kept edit.
  std::string Command(const std::string& a_name, const std::string& a_inner, const char* a_szCancel = nullptr) {
    std::string cancel = a_szCancel ? std::string("<cancel>") + a_szCancel + "</cancel>" : "";
    return Send("<" + a_name + ">" + Config(a_inner) + cancel + "</" + a_name + ">");
  }
  // The closing ">" in the search keeps longer element names with the same start from being
  // counted.
  size_t Rules(const std::string& a_text) { return testsupport::CountOf(a_text, "<sortpatchrule>"); }
  // The type of each rule of the device form, in order.
  std::vector<std::string> Types() {
    std::vector<std::string> types;
    const std::string device = Device();
    // 15 is the length of "<sortpatchtype>". With the tag at 0 and "all" after it, the value
    // starts at 15, the next "<" is at 18, and 3 characters are taken.
    for (size_t at = device.find("<sortpatchtype>"); at != std::string::npos;
         at = device.find("<sortpatchtype>", at + 1))
      types.push_back(device.substr(at + 15, device.find('<', at + 15) - at - 15));
    return types;
  }
  // The paper destination of each rule of the device form, in order.
  std::vector<std::string> Destinations() {
    std::vector<std::string> destinations;
    const std::string device = Device();
    // The following-sheets destination has "following" after "sortpatch", so its tag does not
    // match this one and the result keeps one entry per rule.
    const std::string open = "<sortpatchpaperdestination>";
    for (size_t at = device.find(open); at != std::string::npos; at = device.find(open, at + 1))
      destinations.push_back(device.substr(at + open.size(), device.find('<', at + open.size()) - at - open.size()));
    return destinations;
  }
  CDbSorter* m_sorter = nullptr;
};

TEST_F(SortPatch, WithoutRulesTheListIsDisabledAndTheDeviceFormIsTheDefault) {
  // Compared as a whole, tabs and line breaks included: without rules just the switch is written.
  EXPECT_EQ("<sortpatchconfig>\n\t<sortpatchenable>false</sortpatchenable>\n</sortpatchconfig>\n", Device());
  EXPECT_NE(std::string::npos, Report().find("<sortmgraccesslist>disabled</sortmgraccesslist>"));
  EXPECT_FALSE(m_sorter->IsProfileModified());
  EXPECT_NE("(null)", SetRules({"patchtype1"}));
  EXPECT_TRUE(m_sorter->IsProfileModified());
  EXPECT_TRUE(WellFormed(Device()));
  EXPECT_TRUE(WellFormed(Report()));
  // Set(3) with a text that holds no configuration keeps the current text.
  const std::string current = m_sorter->Get(DB_SORTER_FEATURE_PATCH, DB_SORTER_DATATYPE_CURRENT);
  // The refusal has its own status, 14, and the check below shows that nothing was replaced.
  EXPECT_EQ(14, m_sorter->Set(DB_SORTER_FEATURE_PATCH, DB_SORTER_DATATYPE_CURRENT, "<other/>"));
  EXPECT_EQ(current, m_sorter->Get(DB_SORTER_FEATURE_PATCH, DB_SORTER_DATATYPE_CURRENT));
}

TEST_F(SortPatch, RuleIdsAreHexadecimalPositionsAndTheAllRuleGoesLast) {
  // Eleven rules occupy positions 0 to 10, so the last one is the first whose hexadecimal id
  // differs from the decimal one.
  ASSERT_NE("(null)", SetRules({"patchtype1", "patchtype1", "patchtype1", "patchtype1", "patchtype1", "patchtype1",
                                "patchtype1", "patchtype1", "patchtype1", "patchtype1", "patchtype1"}));
  const std::string report = Report();
  EXPECT_NE(std::string::npos, report.find(Id("a")));
  EXPECT_EQ(std::string::npos, report.find(Id("10")));
  // Several "all" rules each stay once, behind the others.
  Set(Enable("true") + Rule(Type("all")) + Rule(Type("patchtype1")) + Rule(Type("all")) + Rule(Type("patchtype2")));
  // The new rule has to land between "patchtype2" and the first "all", not at the end of the list.
  Command("sortmgraddbegin", Rule(Type("patchtype3")));
  // An end with an empty configuration and no cancel keeps the rule as the begin left it.
  Command("sortmgraddend", "");
  EXPECT_EQ((std::vector<std::string>{"patchtype1", "patchtype2", "patchtype3", "all", "all"}), Types());
}

TEST_F(SortPatch, WithoutARuleCountNoRuleIsTakenButTheSwitchIs) {
  // The fixture has already made a sorter from the standard inquiry. The base set-up is called by
  // name, because the class's own SetUp would make that sorter again.
  SorterTest::TearDown();
  SorterTest::SetUp();
  std::string inquiry = sortertest::kPatchInquiry;
  // The erased length is counted from the first "<range>" in the text, so the rule count has to be
  // the first range there; everything from it up to "<enum>" goes.
  inquiry.erase(inquiry.find("<range><id>sortpatchrulecount"), inquiry.find("<enum>") - inquiry.find("<range>"));
  m_sorter = Make(inquiry);
  EXPECT_EQ("(null)", SetRules({"patchtype1"}));
  // Without a count the limit is zero, so the very first rule is already one too many.
  EXPECT_TRUE(Logged("Too many Sort Patch Rules. We already have <0>..."));
  EXPECT_NE("(null)", Set(Enable("true")));
  EXPECT_NE(std::string::npos, Device().find(Enable("true")));
}

TEST_F(SortPatch, DeletingSelectsTheRuleNowInItsPlace) {
  ASSERT_NE("(null)", SetRules({"patchtype1", "patchtype2", "patchtype3"}));
  // The rows run on one shrinking list, so their order matters. Deleting rule 2, the last of
  // three, selects 1 because nothing moves into its place; deleting rule 0 selects 0, even when
  // the list becomes empty.
  struct Row {
    const char* szId;
    const char* szSelected;
    size_t left;
  } rows[] = {{"2", "1", 2}, {"0", "0", 1}, {"0", "0", 0}};
  for (const Row& row : rows) {
    std::string reply = Command("sortmgrdelete", Rule(Id(row.szId)));
    ASSERT_NE("(null)", reply) << row.szId;
    // The trailing "<" makes the id match whole, so "1" would not pass for "10".
    EXPECT_NE(std::string::npos, reply.find(std::string("<sortmgridselected>") + row.szSelected + "<")) << row.szId;
    EXPECT_EQ(row.left, Rules(Device())) << row.szId;
  }
  EXPECT_EQ((std::vector<std::string>{}), Types());
  // The list is empty by now, so even id 0 names no rule.
  EXPECT_EQ("(null)", Command("sortmgrdelete", Rule(Id("0"))));
  EXPECT_TRUE(Logged("Couldn't find the Rule to Delete. Rule ID=0..."));
}

TEST_F(SortPatch, TheSwitchDecidesTheAccessOfEveryItem) {
  const std::string all = Rule(Type("all") + "<sortpatchfollowingmode>some</sortpatchfollowingmode>");
  ASSERT_NE("(null)", Set(Enable("true") + all));
  // An "all" rule cannot keep the mode "some": it is stored as "none", and the report below shows
  // the item disabled.
  EXPECT_NE(std::string::npos, Device().find("<sortpatchfollowingmode>none<"));
  std::string report = Report();
  EXPECT_NE(std::string::npos,
            report.find("<id>sortpatchfollowingmode</id>\n\t\t<access>disabled</access>\n\t\t<valuecurrent>none<"));
  // With the switch off the values are still taken and kept for this type; only the access
  // changes.
  ASSERT_NE("(null)", Set(Enable("false") + Rule(Type("patchtype1") + "<sortpatchfollowingmode>some</sortpatchfollowingmode>")));
  EXPECT_NE(std::string::npos, Device().find("<sortpatchfollowingmode>some<"));
  report = Report();
  // One rule is in the list, and its six items are all hidden.
  EXPECT_EQ(6u, testsupport::CountOf(report, "<access>hidden</access>"));
  EXPECT_NE(std::string::npos, report.find("<sortmgraccessadd>disabled</sortmgraccessadd>"));
}

TEST_F(SortPatch, AFollowingCountMustBeANumberWithinTheScannersRange) {
  // The rows mix accepted and refused counts: 8 is taken and 9 is not, which places the upper
  // bound, and both a trailing letter and an empty text count as not numeric.
  struct Row {
    const char* szCount;
    bool blTaken;
  } rows[] = {{"3", true}, {"3x", false}, {"", false}, {"9", false}, {"8", true}};
  for (const Row& row : rows) {
    std::string reply = Set(Enable("true") + Rule(Type("patchtype1") + "<sortpatchfollowingcount>" + row.szCount +
                                                  "</sortpatchfollowingcount>"));
    EXPECT_EQ(row.blTaken, reply != "(null)") << row.szCount;
  }
  EXPECT_TRUE(Logged("Values for this field must be numeric...<3x>"));
  EXPECT_NE(std::string::npos, Device().find("<sortpatchfollowingcount>8<"));
}

TEST_F(SortPatch, ANewRuleTakesTheFirstFreeTypeInByteOrder) {
  // With "all" and "patchtransfer" taken, "patchtype1" is the first free type. The next one is
  // "patchtype10", not "patchtype2", because bytes are compared and "1" sorts before "2".
  ASSERT_NE("(null)", SetRules({"all", "patchtransfer"}));
  // The rule element carries no type, which leaves the choice to the sorter.
  std::string reply = Command("sortmgraddbegin", Rule(""));
  EXPECT_NE(std::string::npos, reply.find("<valuecurrent>patchtype1</valuecurrent>"));
  // The types in use are not offered.
  EXPECT_EQ(std::string::npos, reply.find("<value>patchtransfer</value>"));
  EXPECT_NE(std::string::npos, reply.find("<value>patchtype2</value>"));
  ASSERT_NE("(null)", Command("sortmgraddend", ""));
  Command("sortmgraddbegin", Rule(""));
  Command("sortmgraddend", "");
  EXPECT_EQ((std::vector<std::string>{"patchtransfer", "patchtype1", "patchtype10", "all"}), Types());
  EXPECT_TRUE(WellFormed(Report()));
}

TEST_F(SortPatch, AtTheMaximumAnAddStaysPossibleWhileItsRuleIsNew) {
  SorterTest::TearDown();
  SorterTest::SetUp();
  std::string inquiry = sortertest::kPatchInquiry;
  // 13 is the length of "<rangemax>17<", so the maximum becomes 2 and the surrounding text stays
  // as it was.
  inquiry.replace(inquiry.find("<rangemax>17<"), 13, "<rangemax>2<");
  m_sorter = Make(inquiry);
  ASSERT_NE("(null)", SetRules({"patchtype1"}));
  std::string reply = Command("sortmgraddbegin", Rule(Type("patchtype2")));
  // The list already holds two of two rules, yet add stays enabled because the second one is still
  // being edited; the end below turns it off.
  EXPECT_NE(std::string::npos, reply.find("<sortmgraccessadd>enabled</sortmgraccessadd>"));
  reply = Command("sortmgraddend", "");
  EXPECT_NE(std::string::npos, reply.find("<sortmgraccessadd>disabled</sortmgraccessadd>"));
}

TEST_F(SortPatch, AChangedFollowingModeReportsWhatDependsOnIt) {
  ASSERT_NE("(null)", SetRules({"patchtype1", "patchtype2"}));
  // The begin fixes which rule is edited, so the setting changes that follow can leave out the id.
  ASSERT_NE("(null)", Command("sortmgrchangebegin", Rule(Id("1"))));
  std::string reply = Command("sortmgrsettingchanged", Rule("<sortpatchfollowingmode>some</sortpatchfollowingmode>"));
  EXPECT_NE(std::string::npos, reply.find("<id>sortpatchfollowingcount</id>"));
  EXPECT_NE(std::string::npos, reply.find("<id>sortpatchfollowingpaperdestination</id>"));
  // Deleting the image does not depend on the following mode, so a changes-only reply must leave
  // it out.
  EXPECT_EQ(std::string::npos, reply.find("<id>sortpatchdeleteimage</id>"));
  // Two rules exist, but the reply carries just the one being edited.
  EXPECT_EQ(1u, Rules(reply));
  reply = Command("sortmgrsettingchanged", Rule("<sortpatchfollowingcount>4</sortpatchfollowingcount>"));
  EXPECT_EQ(std::string::npos, reply.find("<id>sortpatchfollowingcount</id>"));
  // The type report leaves out the other rule's type.
  reply = Command("sortmgrsettingchanged", Rule(Type("patchtype3")));
  EXPECT_EQ(std::string::npos, reply.find("<value>patchtype1</value>"));
  // "patchtype2" was this rule's own type until the change, so it is free again and must be
  // offered.
  EXPECT_NE(std::string::npos, reply.find("<value>patchtype2</value>"));
  // The device form sent meanwhile holds every rule.
  EXPECT_EQ(2u, Rules(Device()));
  ASSERT_NE("(null)", Command("sortmgrchangeend", Rule(Id("1"))));
  EXPECT_EQ((std::vector<std::string>{"patchtype1", "patchtype3"}), Types());
}

// A 17-rule list: ids are read whole as hexadecimal, and an id that names
// no rule fails without touching one.
TEST_F(SortPatch, EditsAddressRulesByHexadecimalIds) {
  // Seventeen rules reach position 16, whose id "10" has two digits; read as decimal it would name
  // another rule.
  std::initializer_list<const char*> seventeen = {"patchtype1", "patchtype1", "patchtype1", "patchtype1", "patchtype1",
                                                  "patchtype1", "patchtype1", "patchtype1", "patchtype1", "patchtype1",
                                                  "patchtype1", "patchtype1", "patchtype1", "patchtype1", "patchtype1",
                                                  "patchtype1", "patchtype1"};
  ASSERT_NE("(null)", SetRules(seventeen));
  for (const char* id : {"a", "10"}) {
    ASSERT_NE("(null)", Command("sortmgrchangebegin", Rule(Id(id)))) << id;
    ASSERT_NE("(null)", Command("sortmgrsettingchanged", Rule(Type("patchtype3")))) << id;
    ASSERT_NE("(null)", Command("sortmgrchangeend", Rule(Id(id)))) << id;
  }
  std::vector<std::string> types = Types();
  // Checked fatally, so the loop does not compare a list of the wrong length.
  ASSERT_EQ(17u, types.size());
  for (size_t index = 0; index < types.size(); index++)
    EXPECT_EQ(index == 10 || index == 16 ? "patchtype3" : "patchtype1", types[index]) << index;
  const std::string before = Device();
  // In turn: not hexadecimal, 17 and so one past the last rule, a valid digit followed by a
  // letter, and a digit string far too long although its value would be 1.
  for (const char* id : {"zz", "11", "1x", "000000000000000000000000000000000000000000000000000000000000000000001"}) {
    EXPECT_EQ("(null)", Command("sortmgrchangebegin", Rule(Id(id)))) << id;
    EXPECT_EQ("(null)", Command("sortmgrdelete", Rule(Id(id)))) << id;
    EXPECT_EQ(before, Device()) << id;
  }
}

// A change whose rule element names its rule and carries values: the
// values go to the rule named, which the report selects; a cancel undoes
// exactly them, and a kept change keeps them there alone.
TEST_F(SortPatch, AChangeNamingItsRuleEditsThatRule) {
  ASSERT_NE("(null)", SetRules({"patchtype1", "patchtype2"}));
  const std::string before = Device();
  // Both rules start with the same destination, so a value that lands on the wrong rule shows in
  // the list.
  ASSERT_EQ((std::vector<std::string>{"rearexit", "rearexit"}), Destinations());
  const std::string body = Rule(Id("0") + "<sortpatchpaperdestination>lowertray</sortpatchpaperdestination>");
  // The first pass cancels and the second keeps the change, both from the same begin.
  for (const char* cancel : {"true", "false"}) {
    const std::string reply = Command("sortmgrchangebegin", body);
    ASSERT_NE("(null)", reply) << cancel;
    EXPECT_NE(std::string::npos, reply.find("<sortmgridselected>0</sortmgridselected>")) << reply;
    // The values are in the device form right after the begin, before the end decides about them.
    EXPECT_EQ((std::vector<std::string>{"lowertray", "rearexit"}), Destinations()) << cancel;
    Command("sortmgrchangeend", Rule(Id("0")), cancel);
  }
  EXPECT_EQ((std::vector<std::string>{"lowertray", "rearexit"}), Destinations());
  // Setting the list again gives back the starting configuration, so the cancelled change below
  // can be compared with the text taken at the top.
  ASSERT_NE("(null)", SetRules({"patchtype1", "patchtype2"}));
  ASSERT_NE("(null)", Command("sortmgrchangebegin", body));
  EXPECT_EQ("", Command("sortmgrchangeend", Rule(Id("0")), "true"));
  EXPECT_EQ(before, Device());
}

TEST_F(SortPatch, CancelledEditsPutTheListBack) {
  ASSERT_NE("(null)", SetRules({"patchtype1", "patchtype2", "patchtype3"}));
  const std::string before = Device();
  ASSERT_NE("(null)", Command("sortmgrchangebegin", Rule(Id("1"))));
  ASSERT_NE("(null)", Command("sortmgrsettingchanged", Rule(Type("patchtransfer"))));
  EXPECT_NE(before, Device());
  EXPECT_EQ("", Command("sortmgrchangeend", Rule(Id("1")), "true"));
  EXPECT_EQ(before, Device());
  ASSERT_NE("(null)", Command("sortmgraddbegin", Rule(Type("patchtransfer"))));
  // The added rule is in the list as soon as the add begins, which is why the cancel has to remove
  // it.
  EXPECT_EQ(4u, Rules(Device()));
  EXPECT_EQ("", Command("sortmgraddend", Rule(""), "true"));
  EXPECT_EQ(before, Device());
  // A rule element while no edit is open changes nothing.
  EXPECT_NE("(null)", Command("sortmgrsettingchanged", Rule(Type("patchtransfer"))));
  EXPECT_EQ(before, Device());
}

}  // namespace
