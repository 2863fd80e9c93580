// The edits of barcode sorting: moving and deleting groups and rules, the
// backups of a change and their cancel, and the ids by which a command
// names its group and rule: read whole as hexadecimal and bounded, so that
// an id that names nothing fails without touching anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/db/test_cdbsortbarcode_support.h"

namespace {

using sortertest::SortBarcodeTest;

class SortBarcodeEdit : public SortBarcodeTest {
 protected:
  // Groups told apart by their following counts 1, 2, 3... (the scanner
  // counts up to 8), each with the given number of rules.
  std::string SetCounted(std::initializer_list<int> a_rules) {
    std::string groups;
    int count = 1;
    for (int rules : a_rules) {
      std::string inner = El("sortbarcodefollowingcount", std::to_string(1 + (count++ - 1) % 8));
      for (int rule = 0; rule < rules; rule++) inner += Rule();
      groups += Group(inner);
    }
    return Set(Enable("true") + groups);
  }
  std::vector<std::string> Counts() { return All(Device(), "sortbarcodefollowingcount"); }
  std::string Selected() {
    const std::vector<std::string> selected = All(Report(), "sortmgridselected");
    return selected.empty() ? "" : selected.front();
  }
};

TEST_F(SortBarcodeEdit, MovingAGroupRenumbersAndSelectsIt) {
  ASSERT_NE("(null)", SetCounted({0, 0, 0}));
  const std::string reply = Command("sortmgrmoveup", Group(Id("2")));
  ASSERT_NE("(null)", reply);
  EXPECT_EQ((std::vector<std::string>{"1", "3", "2"}), Counts());
  EXPECT_EQ((std::vector<std::string>{"0", "1", "2"}), All(Report(), "sortmgrid"));
  EXPECT_EQ("1", Selected());
  ASSERT_NE("(null)", Command("sortmgrmovedown", Group(Id("0"))));
  EXPECT_EQ((std::vector<std::string>{"3", "1", "2"}), Counts());
  EXPECT_EQ("1", Selected());
  // Nowhere to go, nothing named, or cancelled: nothing moves.
  const std::string before = Device();
  for (const std::string& command :
       {std::string("sortmgrmoveup") + "|" + Id("0"), std::string("sortmgrmovedown") + "|" + Id("2"),
        std::string("sortmgrmoveup") + "|" + Id("3"), std::string("sortmgrmoveup") + "|",
        std::string("sortmgrmovedown") + "|" + Id("zz")}) {
    const size_t bar = command.find('|');
    EXPECT_EQ("(null)", Command(command.substr(0, bar), Group(command.substr(bar + 1)))) << command;
    EXPECT_EQ(before, Device()) << command;
  }
  EXPECT_EQ("", Command("sortmgrmoveup", Group(Id("1")), "true"));
  EXPECT_EQ("", Command("sortmgrmoveup", Group(Id("1") + Rule(El("sortbarcodetype", "qrcode"))), "true"));
  EXPECT_EQ(before, Device());
  EXPECT_EQ(3u, Groups(Device()));
}

TEST_F(SortBarcodeEdit, DeletingAGroupSelectsTheOneNowInItsPlace) {
  ASSERT_NE("(null)", SetCounted({0, 1, 0}));
  ASSERT_NE("(null)", Command("sortmgrdelete", Group(Id("1"))));
  EXPECT_EQ((std::vector<std::string>{"1", "3"}), Counts());
  EXPECT_EQ("1", Selected());
  EXPECT_EQ("", Command("sortmgrdelete", Group(Id("0")), "true"));
  EXPECT_EQ((std::vector<std::string>{"1", "3"}), Counts());
  ASSERT_NE("(null)", Command("sortmgrdelete", Group(Id("1"))));
  EXPECT_EQ("0", Selected());
  ASSERT_NE("(null)", SetCounted({0, 0}));
  ASSERT_NE("(null)", Command("sortmgrdelete", Group(Id("1"))));
  ASSERT_NE("(null)", Command("sortmgrdelete", Group(Id("0"))));
  // The only group is gone; the selection stays as it was.
  EXPECT_EQ(0u, Groups(Device()));
  EXPECT_EQ("0", Selected());
  EXPECT_EQ("(null)", Command("sortmgrdelete", Group(Id("0"))));
  EXPECT_TRUE(Logged("Couldn't find the Rule Group to Delete. Rule Group ID=0..."));
  // Nor does a rule named without a group on an empty list.
  EXPECT_EQ("(null)", Command("sortmgrdelete", Group(Rule(Id("0")))));
}

TEST_F(SortBarcodeEdit, DeletingARuleRenumbersTheRest) {
  ASSERT_NE("(null)", SetCounted({3, 3}));
  ASSERT_NE("(null)", Command("sortmgrdelete", Group(Id("0") + Rule(Id("1")))));
  EXPECT_EQ(5u, Rules(Device()));
  const std::string report = Report();
  const std::string group0 = report.substr(report.find(Id("0")), report.find("</sortbarcoderulegroup>") - report.find(Id("0")));
  EXPECT_EQ((std::vector<std::string>{"0", "0", "1"}), All(group0, "sortmgrid"));
  // The group's selection is left as it was.
  EXPECT_EQ("2", All(group0, "sortmgridselected").front());
  // An empty rule element names rule 0; an index beyond the rules fails.
  ASSERT_NE("(null)", Command("sortmgrdelete", Group(Id("1") + Rule())));
  EXPECT_EQ(4u, Rules(Device()));
  EXPECT_EQ("(null)", Command("sortmgrdelete", Group(Id("1") + Rule(Id("2")))));
  EXPECT_EQ("(null)", Command("sortmgrdelete", Group(Id("1") + Rule(El("sortbarcodetype", "qrcode")))));
  EXPECT_TRUE(Logged("Couldn't find the <sortmgrid> for the embedded Rule. Rule XML = <sortbarcodetype>qrcode"));
  EXPECT_EQ(4u, Rules(Device()));
}

TEST_F(SortBarcodeEdit, ACancelledChangePutsTheItemBackInItsSlot) {
  ASSERT_NE("(null)", SetCounted({2, 1}));
  const std::string before = Device();
  // A rule.  A second begin over the open change settles it (it changed
  // nothing) and keeps copies of its own.
  ASSERT_NE("(null)", Command("sortmgrchangebegin", Group(Id("0") + Rule(Id("1")))));
  ASSERT_NE("(null)", Command("sortmgrchangebegin", Group(Id("0") + Rule(Id("0")))));
  EXPECT_FALSE(Logged("We already have a Backup Rule defined. This should not happen..."));
  ASSERT_NE("(null)", Change(Group(Id("0") + Rule(Id("1") + El("sortbarcodetype", "qrcode")))));
  EXPECT_NE(before, Device());
  EXPECT_EQ("", Command("sortmgrchangeend", Group(Id("0") + Rule(Id("1"))), "true"));
  EXPECT_EQ(before, Device());
  // A group, with its rules.
  ASSERT_NE("(null)", Command("sortmgrchangebegin", Group(Id("1"))));
  ASSERT_NE("(null)", Change(Group(Id("1") + El("sortbarcodefollowingmode", "all"))));
  ASSERT_NE("(null)", Change(Group(Id("1") + Rule(Id("0") + El("sortbarcodeside", "rear")))));
  EXPECT_NE(before, Device());
  EXPECT_EQ("", Command("sortmgrchangeend", Group(Id("1")), "true"));
  EXPECT_EQ(before, Device());
  EXPECT_EQ((std::vector<std::string>{"0", "0", "1", "1", "0"}), All(Report(), "sortmgrid"));
  // Kept: the change stays and the backup goes.
  ASSERT_NE("(null)", Command("sortmgrchangebegin", Group(Id("1"))));
  ASSERT_NE("(null)", Change(Group(Id("1") + El("sortbarcodefollowingmode", "all"))));
  ASSERT_NE("(null)", Command("sortmgrchangeend", Group(Id("1"))));
  EXPECT_NE(std::string::npos, Device().find("<sortbarcodefollowingmode>all<"));
  EXPECT_NE("(null)", Command("sortmgrchangebegin", Group(Id("1"))));
}

TEST_F(SortBarcodeEdit, HexadecimalIdsNameGroupsTenAndSixteen) {
  ASSERT_NE("(null)", SetCounted({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
  for (const char* id : {"a", "10"}) {
    ASSERT_NE("(null)", Command("sortmgrchangebegin", Group(Id(id)))) << id;
    ASSERT_NE("(null)", Change(Group(Id(id) + El("sortbarcodepaperdestination", "lowertray")))) << id;
    ASSERT_NE("(null)", Command("sortmgrchangeend", Group(Id(id)))) << id;
  }
  const std::vector<std::string> destinations = All(Device(), "sortbarcodepaperdestination");
  ASSERT_EQ(17u, destinations.size());
  for (size_t index = 0; index < destinations.size(); index++)
    EXPECT_EQ(index == 10 || index == 16 ? "lowertray" : "uppertray", destinations[index]) << index;
  ASSERT_NE("(null)", Command("sortmgrmoveup", Group(Id("10"))));
  EXPECT_EQ("f", Selected());
  EXPECT_EQ("lowertray", All(Device(), "sortbarcodepaperdestination")[15]);
  EXPECT_EQ("uppertray", All(Device(), "sortbarcodepaperdestination")[16]);
  // Ids that name no group, or are longer than an id may be, fail before
  // anything is touched.
  const std::string before = Device();
  for (const std::string& id : {std::string("11"), std::string("1x"), std::string(64, '0') + "1"}) {
    EXPECT_EQ("(null)", Command("sortmgrdelete", Group(Id(id)))) << id;
    EXPECT_EQ("(null)", Command("sortmgrmovedown", Group(Id(id)))) << id;
    EXPECT_EQ("(null)", Command("sortmgrdelete", Group(Id(id) + Rule(Id("0"))))) << id;
    EXPECT_EQ("(null)", Command("sortmgrchangebegin", Group(Id("f") + Rule(Id(id))))) << id;
    EXPECT_EQ(before, Device()) << id;
  }
  // The id bounds the naming, not the rule element around it: 64 digits
  // fail, 60 name rule 0.
  EXPECT_EQ("(null)", Command("sortmgrdelete", Group(Id("f") + Rule(Id(std::string(64, '0'))))));
  EXPECT_TRUE(Logged("The <sortmgrid> is too long..."));
  EXPECT_EQ(before, Device());
  ASSERT_NE("(null)", Command("sortmgrdelete", Group(Id("f") + Rule(Id(std::string(60, '0'))))));
  EXPECT_EQ(0u, Rules(Device()));
}

// A command names its rule by the rule's id: the values beside the id, as
// long as they are, do not change which rule that is.
TEST_F(SortBarcodeEdit, ARuleIsNamedByItsIdWhateverTheLengthOfItsElement) {
  ASSERT_NE("(null)", SetCounted({2}));
  const std::string before = Device();
  const std::string typed = Rule(Id("1") + El("sortbarcodetype", "qrcode"));
  ASSERT_EQ(65u, typed.size() - Rule().size());
  ASSERT_NE("(null)", Command("sortmgrchangebegin", Group(Id("0") + typed)));
  EXPECT_EQ((std::vector<std::string>{"any1d", "qrcode"}), All(Device(), "sortbarcodetype"));
  EXPECT_EQ("", Command("sortmgrchangeend", Group(Id("0") + typed), "true"));
  EXPECT_EQ(before, Device());
  // Kept, with a long compare text beside the id.
  const std::string compared = Rule(Id("1") + El("sortbarcodecomparemode", "string") +
                                    El("sortbarcodecomparestring", std::string(32, 'c')));
  ASSERT_NE("(null)", Command("sortmgrchangebegin", Group(Id("0") + compared)));
  ASSERT_NE("(null)", Command("sortmgrchangeend", Group(Id("0") + compared)));
  EXPECT_EQ((std::vector<std::string>{std::string(32, 'c')}), All(Device(), "sortbarcodecomparestring"));
  EXPECT_EQ((std::vector<std::string>{"none", "string"}), All(Device(), "sortbarcodecomparemode"));
  // An id of 63 characters is read whole; one of 64 fails the command.
  const std::string longest = std::string(62, '0') + "1";
  ASSERT_NE("(null)",
            Command("sortmgrchangebegin", Group(Id("0") + Rule(Id(longest) + El("sortbarcodeside", "rear")))));
  ASSERT_NE("(null)", Command("sortmgrchangeend", Group(Id("0") + Rule(Id(longest)))));
  EXPECT_EQ((std::vector<std::string>{"front", "rear"}), All(Device(), "sortbarcodeside"));
  const std::string kept = Device();
  EXPECT_EQ("(null)", Command("sortmgrchangebegin", Group(Id("0") + Rule(Id("0" + longest)))));
  EXPECT_EQ("(null)", Command("sortmgrdelete", Group(Id("0") + Rule(Id("0" + longest)))));
  EXPECT_EQ(kept, Device());
  ASSERT_NE("(null)", Command("sortmgrdelete", Group(Id("0") + Rule(Id("1") + El("sortbarcodecomparestring",
                                                                              std::string(80, 'x'))))));
  EXPECT_EQ((std::vector<std::string>{"front"}), All(Device(), "sortbarcodeside"));
}

// A group that leaves the list is no longer the one a reading works on.
TEST_F(SortBarcodeEdit, ARemovedGroupIsNotCurrentAnyMore) {
  ASSERT_NE("(null)", SetCounted({1, 1}));
  ASSERT_NE("(null)", Command("sortmgraddbegin", Group(Rule())));
  ASSERT_NE("(null)", Command("sortmgraddend", Group(Rule())));
  EXPECT_EQ(3u, Rules(Device()));
  ASSERT_NE("(null)", Command("sortmgrdelete", Group(Id("1"))));
  EXPECT_EQ("(null)", Command("sortmgraddbegin", Group(Rule())));
  EXPECT_TRUE(Logged("Failed to create Rule Group object..."));
  EXPECT_EQ(1u, Rules(Device()));
  // A cancelled group change puts back the configuration from before it,
  // the group it was on included: a reading goes on from that group's copy
  // in its slot, never from the group the cancel replaced.
  ASSERT_NE("(null)", SetCounted({1}));
  ASSERT_NE("(null)", Command("sortmgrchangebegin", Group(Id("0"))));
  EXPECT_EQ("", Command("sortmgrchangeend", Group(Id("0")), "true"));
  ASSERT_NE("(null)", Command("sortmgraddbegin", Group(Rule())));
  ASSERT_NE("(null)", Command("sortmgraddend", Group(Rule())));
  EXPECT_EQ((std::vector<std::string>{"0", "0", "1"}), All(Report(), "sortmgrid"));
}

// A later inquiry may report room for more groups: the groups held stay.
TEST_F(SortBarcodeEdit, MoreRoomFromALaterInquiryKeepsTheGroups) {
  Remake(Inquiry("<rangemax>17</rangemax></range>", "<rangemax>2</rangemax></range>"));
  ASSERT_NE("(null)", SetCounted({0, 1}));
  EXPECT_EQ("(null)", Command("sortmgraddbegin", Group()));
  std::string block = sortertest::kBarcodeInquiry;
  block = block.substr(0, block.find("</sortbarcode>") + 14);
  block.replace(block.find("<rangemax>17</rangemax>"), 23, "<rangemax>5</rangemax>");
  m_database->ConfigSetString("sortbarcode", ("\t\t" + block + "\n").c_str(), DB_CONFIG_TARGET_NONE);
  ASSERT_EQ(0, m_sorter->Set(DB_SORTER_FEATURE_BARCODE, DB_SORTER_DATATYPE_INQUIRY, nullptr));
  ASSERT_NE("(null)", Command("sortmgraddbegin", Group(El("sortbarcodefollowingcount", "3"))));
  ASSERT_NE("(null)", Command("sortmgraddend", Group()));
  EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), Counts());
  EXPECT_EQ(1u, Rules(Device()));
}

}  // namespace
