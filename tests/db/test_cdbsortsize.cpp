// Size sorting through the sort-manager commands: the lengths each tray
// takes, the bounds the other rule sets while a rule is read, the free
// length mode of a new rule, and the edit protocol.
#include <gtest/gtest.h>

#include <string>

#include "tests/db/test_cdbsorter_support.h"

namespace {

using sortertest::SorterTest;

// Each test sends size rules to a new sorter and reads them back in two ways: Rules() gives the
// stored lengths from the device form, Range() gives the limits offered in a reply. The two can
// differ, because a length is held back by the tray and by the other rule while it is read, but
// the reply offers the tray's limits.
class SortSize : public SorterTest {
 protected:
  void SetUp() override {
    SorterTest::SetUp();
    m_sorter = Make(sortertest::kSizeInquiry);
    ASSERT_TRUE(m_sorter->FeatureExists(DB_SORTER_FEATURE_SIZE));
  }
  std::string Send(const std::string& a_command) { return Take(m_sorter->ProcessSortmgrSend(a_command.c_str())); }
  std::string Device() { return Take(m_sorter->ReconstructXML(DB_SORTER_FEATURE_SIZE, false)); }
  static std::string Config(const std::string& a_inner) { return "<sortsizeconfig>" + a_inner + "</sortsizeconfig>"; }
  static std::string Element(const std::string& a_name, const std::string& a_value) {
    return "<" + a_name + ">" + a_value + "</" + a_name + ">";
  }
  // A rule element: the mode, then the lengths given (none for "").
  static std::string Rule(const std::string& a_mode, const std::string& a_length1 = "",
                          const std::string& a_length2 = "", const std::string& a_destination = "") {
    // Elements are written in a fixed order, destination and mode before the lengths. A test that
    // needs the lengths the other way round builds its own element.
    std::string inner;
    if (!a_destination.empty()) inner += Element("sortsizepaperdestination", a_destination);
    if (!a_mode.empty()) inner += Element("sortsizelengthmode", a_mode);
    if (!a_length1.empty()) inner += Element("sortsizelength1", a_length1);
    if (!a_length2.empty()) inner += Element("sortsizelength2", a_length2);
    return "<sortsizerule>" + inner + "</sortsizerule>";
  }
  std::string Set(const std::string& a_rules) {
    return Send("<sortmgrset>" + Config(Element("sortsizeenable", "true") + a_rules) + "</sortmgrset>");
  }
  std::string Command(const std::string& a_name, const std::string& a_inner, const char* a_szCancel = nullptr) {
    std::string cancel = a_szCancel ? std::string("<cancel>") + a_szCancel + "</cancel>" : "";
    return Send("<" + a_name + ">" + Config(a_inner) + cancel + "</" + a_name + ">");
  }
  // The device form's rule elements, each as "destination mode length1 length2".
  std::vector<std::string> Rules() {
    std::vector<std::string> rules;
    const std::string device = Device();
    // Finds the first element of that name from a_from on, which has to exist. The 2 stands for
    // the angle brackets: "sortsizelength1" has 15 characters, so its value starts 17 after the
    // tag does.
    auto value = [&](const std::string& a_name, size_t a_from) {
      size_t at = device.find("<" + a_name + ">", a_from) + a_name.size() + 2;
      return device.substr(at, device.find('<', at) - at);
    };
    for (size_t at = device.find("<sortsizerule>"); at != std::string::npos; at = device.find("<sortsizerule>", at + 1))
      rules.push_back(value("sortsizepaperdestination", at) + " " + value("sortsizelengthmode", at) + " " +
                      value("sortsizelength1", at) + " " + value("sortsizelength2", at));
    return rules;
  }
  // The range report of a length in a reply: "current min max step".
  static std::string Range(const std::string& a_reply, const std::string& a_id) {
    size_t at = a_reply.find("<id>" + a_id + "</id>");
    // A reply that does not list the length gives "none", which no real report can equal.
    if (at == std::string::npos) return "none";
    // Searching from the id's position makes the values those of this length and not of an item
    // listed earlier.
    auto value = [&](const std::string& a_name) {
      size_t from = a_reply.find("<" + a_name + ">", at) + a_name.size() + 2;
      return a_reply.substr(from, a_reply.find('<', from) - from);
    };
    return value("valuecurrent") + " " + value("rangemin") + " " + value("rangemax") + " " + value("rangestep");
  }
  CDbSorter* m_sorter = nullptr;
};

TEST_F(SortSize, ANewRuleIsShorterThanAndClampedToItsTray) {
  ASSERT_NE("(null)", Set(""));
  ASSERT_NE("(null)", Command("sortmgraddbegin", "<sortsizerule></sortsizerule>"));
  ASSERT_NE("(null)", Command("sortmgraddend", ""));
  // The upper tray takes 1200 to 14400, so the second length stands at the tray's maximum.
  EXPECT_EQ((std::vector<std::string>{"uppertray lessthan 7200 14400"}), Rules());
  EXPECT_TRUE(WellFormed(Device()));
  EXPECT_TRUE(m_sorter->IsProfileModified());
}

TEST_F(SortSize, BesideAShorterThanRuleANewRuleTakesBetweenAndStaysAboveIt) {
  // Takes the mode "lessthan", so the new rule below has to find another one.
  ASSERT_NE("(null)", Set(Rule("lessthan", "5000")));
  std::string reply = Command("sortmgraddbegin", "<sortsizerule></sortsizerule>");
  EXPECT_NE(std::string::npos, reply.find("<id>sortsizelengthmode</id>\n\t\t<access>enabled</access>\n"
                                          "\t\t<valuecurrent>between</valuecurrent>"));
  EXPECT_EQ(std::string::npos, reply.find("<value>lessthan</value>"));
  EXPECT_TRUE(WellFormed(reply));
  // "uppertray " fills the first 10 characters, and the 7 after them are the mode.
  EXPECT_EQ("between", Rules().back().substr(10, 7));
  // 100 lies below both the tray's minimum of 1200 and the other rule's 5000; the higher of the
  // two limits decides.
  reply = Command("sortmgrsettingchanged", Rule("", "100"));
  // Read beside the other rule the length stops at 5000; validated, the
  // ranges offered are the tray's again.
  EXPECT_EQ("5000 1200 14400 12", Range(reply, "sortsizelength1"));
  EXPECT_EQ(2u, Rules().size());
  ASSERT_NE("(null)", Command("sortmgraddend", ""));
  EXPECT_EQ((std::vector<std::string>{"uppertray lessthan 5000 14400", "uppertray between 5000 14400"}), Rules());
}

TEST_F(SortSize, TheOtherRulesLengthsBoundARuleWhileItIsRead) {
  // Beside a rule for 4000 to 9000, a "lessthan" of 14000 is lowered to 4000 and a "greaterthan"
  // of 2000 is raised to 9000, so neither overlaps it. The second length may then be below the
  // first, as in "9000 4000", because these modes use just one.
  struct Row {
    const char* szMode;
    const char* szLength;
    const char* szExpected;
  } rows[] = {{"lessthan", "14000", "uppertray lessthan 4000 4000"},
              {"greaterthan", "2000", "uppertray greaterthan 9000 4000"}};
  for (const Row& row : rows) {
    ASSERT_NE("(null)", Set(Rule("between", "4000", "9000") + Rule(row.szMode, row.szLength))) << row.szMode;
    EXPECT_EQ(row.szExpected, Rules().back()) << row.szMode;
  }
}

TEST_F(SortSize, BetweenKeepsTheSecondLengthAtLeastTheFirst) {
  // The second length, 3000, is raised to the first, 6000; the first is not lowered.
  ASSERT_NE("(null)", Set(Rule("between", "6000", "3000")));
  EXPECT_EQ((std::vector<std::string>{"uppertray between 6000 6000"}), Rules());
  // With the second length sent first, 5000 is in place when 8000 arrives, and it has to follow
  // upwards. The rule holds in both orders.
  ASSERT_NE("(null)", Set("<sortsizerule>" + Element("sortsizelengthmode", "between") +
                          Element("sortsizelength2", "5000") + Element("sortsizelength1", "8000") + "</sortsizerule>"));
  EXPECT_EQ((std::vector<std::string>{"uppertray between 8000 8000"}), Rules());
  // Back to shorter-than: the second length is hidden and kept.
  ASSERT_NE("(null)", Command("sortmgrchangebegin", "<sortsizerule><sortmgrid>0</sortmgrid></sortsizerule>"));
  std::string reply = Command("sortmgrsettingchanged", Rule("lessthan"));
  EXPECT_NE(std::string::npos, reply.find("<id>sortsizelength2</id>\n\t\t<access>hidden</access>"));
  ASSERT_NE("(null)", Command("sortmgrchangeend", "<sortsizerule><sortmgrid>0</sortmgrid></sortsizerule>"));
  // The hidden second length is still 8000, so going back to "between" would find it there.
  EXPECT_EQ((std::vector<std::string>{"uppertray lessthan 8000 8000"}), Rules());
}

TEST_F(SortSize, LengthsAreNumbersStoredWithinTheirBounds) {
  EXPECT_EQ("(null)", Set(Rule("lessthan", "12a")));
  EXPECT_TRUE(Logged("Values for this field must be numeric...<12a>"));
  // The number does not fit a 32-bit integer. It is taken as too large and stored as the tray's
  // maximum, whereas the text with a letter above is refused.
  ASSERT_NE("(null)", Set(Rule("lessthan", "99999999999")));
  EXPECT_EQ((std::vector<std::string>{"uppertray lessthan 14400 14400"}), Rules());
}

TEST_F(SortSize, ANewTrayClampsAndReportsBothLengths) {
  // Both lengths suit the upper tray but lie below the lower tray's minimum of 2400.
  ASSERT_NE("(null)", Set(Rule("between", "1200", "1300")));
  ASSERT_NE("(null)", Command("sortmgrchangebegin", "<sortsizerule><sortmgrid>0</sortmgrid></sortsizerule>"));
  std::string reply = Command("sortmgrsettingchanged", Rule("", "", "", "lowertray"));
  // One change of tray must report both lengths, each raised to 2400 and with the new tray's
  // limits, although neither was sent.
  EXPECT_EQ("2400 2400 48000 12", Range(reply, "sortsizelength1"));
  EXPECT_EQ("2400 2400 48000 12", Range(reply, "sortsizelength2"));
  EXPECT_TRUE(WellFormed(reply));
}

// A change whose rule element names its rule and carries values: the
// values go to the rule named; a cancel undoes exactly them, and a kept
// change keeps them there alone.
TEST_F(SortSize, AChangeNamingItsRuleEditsThatRule) {
  // Both rules start on the upper tray, so a destination written to the wrong rule would be
  // noticed.
  ASSERT_NE("(null)", Set(Rule("lessthan", "5000", "", "uppertray") + Rule("greaterthan", "9000", "", "uppertray")));
  const std::vector<std::string> before = Rules();
  ASSERT_EQ(2u, before.size());
  const std::string body =
      "<sortsizerule><sortmgrid>0</sortmgrid>" + Element("sortsizepaperdestination", "lowertray") + "</sortsizerule>";
  const std::string end = "<sortsizerule><sortmgrid>0</sortmgrid></sortsizerule>";
  ASSERT_NE("(null)", Command("sortmgrchangebegin", body));
  std::vector<std::string> changed = Rules();
  ASSERT_EQ(2u, changed.size());
  EXPECT_EQ("lowertray", changed[0].substr(0, changed[0].find(' ')));
  // The second rule is compared whole, lengths included, so a side effect on it would show as
  // well.
  EXPECT_EQ(before[1], changed[1]);
  // The end names the rule again but carries no values, so the cancel alone has to restore the
  // destination.
  EXPECT_EQ("", Command("sortmgrchangeend", end, "true"));
  EXPECT_EQ(before, Rules());
  ASSERT_NE("(null)", Command("sortmgrchangebegin", body));
  ASSERT_NE("(null)", Command("sortmgrchangeend", end));
  changed = Rules();
  ASSERT_EQ(2u, changed.size());
  EXPECT_EQ("lowertray", changed[0].substr(0, changed[0].find(' ')));
  EXPECT_EQ(before[1], changed[1]);
}

TEST_F(SortSize, CancelledEditsPutTheListBack) {
  ASSERT_NE("(null)", Set(Rule("lessthan", "5000")));
  const std::string before = Device();
  ASSERT_NE("(null)", Command("sortmgrchangebegin", "<sortsizerule><sortmgrid>0</sortmgrid></sortsizerule>"));
  // Changes mode and length together, so the cancel has more than one field to put back.
  ASSERT_NE("(null)", Command("sortmgrsettingchanged", Rule("greaterthan", "6000")));
  EXPECT_NE(before, Device());
  EXPECT_EQ("", Command("sortmgrchangeend", "<sortsizerule><sortmgrid>0</sortmgrid></sortsizerule>", "true"));
  EXPECT_EQ(before, Device());
  ASSERT_NE("(null)", Command("sortmgraddbegin", "<sortsizerule></sortsizerule>"));
  // The new rule counts from the begin on, and the cancelled end takes it out again.
  EXPECT_EQ(2u, Rules().size());
  EXPECT_EQ("", Command("sortmgraddend", "<sortsizerule></sortsizerule>", "true"));
  EXPECT_EQ(before, Device());
  // Past the end and not hexadecimal: nothing is touched.
  for (const char* id : {"1", "zz"})
    EXPECT_EQ("(null)", Command("sortmgrdelete", "<sortsizerule><sortmgrid>" + std::string(id) +
                                                     "</sortmgrid></sortsizerule>"));
  EXPECT_EQ(before, Device());
}

}  // namespace
