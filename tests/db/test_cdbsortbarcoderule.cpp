// Barcode rules through the sort-manager commands: the search region from
// the model's sheet, the checks of each value and their refusals, the
// values that follow a type, a compare mode or a length mode, and both
// forms of a rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "tests/db/test_cdbsortbarcode_support.h"

namespace {

using sortertest::SortBarcodeTest;

// Sends rule edits as command text and checks them in two readings of the same configuration: the
// device form from Device() and the report form from Report(). A test first sets a whole
// configuration with Set, then opens one rule with sortmgrchangebegin, edits it through Change and
// closes it with sortmgrchangeend before the next full set. Change names no ids, because it works
// on the rule the begin command opened. The reply "(null)" stands for a refusal, while a value
// that is kept out still gets a report, so the driver status has to be read as well.
class SortBarcodeRule : public SortBarcodeTest {
 protected:
  // One group with one rule, opened for a change of that rule.
  void OpenRule(const std::string& a_rule = "") {
    // The set leaves one group with one rule, and both are then addressed by id 0. Any text in
    // a_rule goes in with the set, before the change opens, so a test can start in a given mode.
    ASSERT_NE("(null)", Set(Enable("true") + Group(Rule(a_rule))));
    ASSERT_NE("(null)", Command("sortmgrchangebegin", Group(Id("0") + Rule(Id("0")))));
  }
  // The height basis and the larger sheet dimension of the model.
  int Height() {
    // A positive, defined height adjustment takes precedence. If the datum is missing, undefined,
    // zero or negative, the largest sheet height of the scanner's configuration counts instead.
    CDbDatum* adjust = m_database->Find(DB_ID_PHYSICALHEIGHTADJUST);
    return adjust && adjust->GetAccess() != DB_ACCESS_UNDEFINED && adjust->GetCurrentLong() > 0
               ? (int)adjust->GetCurrentLong()
                  : (int)m_database->ConfigRangeGetMax("sheetheight", DB_CONFIG_TARGET_SCANNER);
  }
  // Horizontal limits follow the larger dimension, not the width alone: a width of 3000 with a
  // height of 4000 gives 4000.
  int Across() {
    return std::max((int)m_database->ConfigRangeGetMax("sheetwidth", DB_CONFIG_TARGET_SCANNER), Height());
  }
  // The line feeds and tabs are part of the match, so a change to the report's indentation breaks
  // the tests that use this text.
  static std::string Range(int a_iCurrent, int a_iMin, int a_iMax, int a_iStep) {
    return "<valuecurrent>" + std::to_string(a_iCurrent) + "</valuecurrent>\n\t\t<range>\n\t\t\t<rangemin>" +
           std::to_string(a_iMin) + "</rangemin>\n\t\t\t<rangemax>" + std::to_string(a_iMax) +
           "</rangemax>\n\t\t\t<rangestep>" + std::to_string(a_iStep) + "</rangestep>";
  }
};

TEST_F(SortBarcodeRule, TheSearchRegionSpansTheModelsSheet) {
  const int height = Height();
  const int across = Across();
  // Without this the expected ranges would be empty or reversed, since 1200 is both the smallest
  // extent and the room kept free behind the largest offset. Across() is never below Height(), so
  // one check covers both directions.
  ASSERT_GT(height, 1200);
  ASSERT_NE("(null)", Set(Enable("true") + Group(Rule(El("barcode", El("barcodesearcharea", "partialdocument"))))));
  const std::string report = Report();
  // The largest offset still leaves room for the smallest extent. With 5000 across, the offset
  // runs from 0 to 3800 and the width from 1200 to 5000.
  EXPECT_NE(std::string::npos, ReportOf(report, "imageoffsetx").find(Range(0, 0, across - 1200, 12)));
  EXPECT_NE(std::string::npos, ReportOf(report, "imageoffsety").find(Range(0, 0, height - 1200, 12)));
  EXPECT_NE(std::string::npos, ReportOf(report, "imagewidth").find(Range(across, 1200, across, 12)));
  EXPECT_NE(std::string::npos, ReportOf(report, "imageheight").find(Range(height, 1200, height, 12)));
  // The step is offered, not enforced; the bounds are.
  ASSERT_NE("(null)", Command("sortmgrchangebegin", Group(Id("0") + Rule(Id("0")))));
  // 1201 is no multiple of the step 12, yet it has to be accepted.
  EXPECT_NE("(null)", Change(Group(Rule(El("barcode", El("region", El("imageoffsetx", "1201")))))));
  // The maximum is across - 1200, so this value is exactly one too large.
  EXPECT_EQ("(null)", Change(Group(Rule(El("barcode", El("region", El("imageoffsetx", std::to_string(across - 1199))))))));
  EXPECT_TRUE(Logged("Invalid Value for 'sortbarcodeimageoffsetx'..."));
  EXPECT_EQ("(null)", Change(Group(Rule(El("barcode", El("region", El("imagewidth", "1199")))))));
  EXPECT_EQ("(null)", Change(Group(Rule(El("barcode", El("region", El("imageheight", "x")))))));
  EXPECT_TRUE(Logged("Values for this field must be numeric...<x>"));
  const std::string device = Device();
  // The refused edits must leave the accepted 1201 in place. The width also stays at its full
  // span, so moving the offset does not shrink it.
  EXPECT_NE(std::string::npos, device.find("\t\t\t\t<region>\n\t\t\t\t\t<imageoffsetx>1201</imageoffsetx>\n"));
  EXPECT_NE(std::string::npos, device.find("<imagewidth>" + std::to_string(across) + "</imagewidth>"));
}

// What each text value and number becomes, read in a change: 0 stored,
// 3 kept out but reported again ("badvalue"), 1 refused.
TEST_F(SortBarcodeRule, ValuesAreCheckedAgainstScannerAndModel) {
  // Number mode has to be on, because the device form carries the compare number in that mode and
  // the rows look for it there.
  OpenRule(El("sortbarcodecomparemode", "number"));
  // The rows run in order on one open rule, so a refused row expects what an earlier row stored:
  // -1 and 7 both still find the 6. An empty index becomes 0, but an empty compare number is
  // refused. The number 007 keeps its zeros.
  struct Row {
    const char* szElement;
    std::string value;
    int status;
    // Ends with the "<" of the closing tag, so that 123456789 cannot match the start of
    // 1234567890.
    const char* szStored;
  } rows[] = {
      {"sortbarcodeindex", "", 0, "<sortbarcodeindex>0<"},
      {"sortbarcodeindex", "6", 0, "<sortbarcodeindex>6<"},
      {"sortbarcodeindex", "-1", 1, "<sortbarcodeindex>6<"},
      {"sortbarcodeindex", "7", 1, "<sortbarcodeindex>6<"},
      {"sortbarcodeindex", "99999999999999999999", 1, "<sortbarcodeindex>6<"},
      {"sortbarcodecomparenumber", "123456789", 0, "<sortbarcodecomparenumber>123456789<"},
      {"sortbarcodecomparenumber", "1234567890", 3, "<sortbarcodecomparenumber>123456789<"},
      {"sortbarcodecomparenumber", "12a", 3, "<sortbarcodecomparenumber>123456789<"},
      {"sortbarcodecomparenumber", "", 1, "<sortbarcodecomparenumber>123456789<"},
      {"sortbarcodecomparenumber", "007", 0, "<sortbarcodecomparenumber>007<"},
      {"sortbarcodetype", "upca", 1, "<sortbarcodetype>any1d<"},
      {"sortbarcodeside", "rear", 0, "<sortbarcodeside>rear<"},
      {"sortbarcodecomparemodenumber", "lessthan", 0, "<sortbarcodecomparemodenumber>lessthan<"},
      {"sortbarcodecomparemodenumber", "notequal", 1, "<sortbarcodecomparemodenumber>lessthan<"},
  };
  for (const Row& row : rows) {
    const std::string reply = Change(Group(Rule(El(row.szElement, row.value))));
    // Change resets the driver status before each command, so a bad value from an earlier row
    // cannot show up here. The refusal is tested first because it is told by the reply, not by the
    // status.
    const int status = reply == "(null)" ? 1 : m_sorter->GetDrvSts() == DRV_STS_BADVALUE ? 3 : 0;
    EXPECT_EQ(row.status, status) << row.szElement << " " << row.value;
    EXPECT_NE(std::string::npos, Device().find(row.szStored)) << row.szElement << " " << row.value;
    // A kept-out value is reported again with the value kept.
    if (status == 3) {
      EXPECT_NE(std::string::npos, reply.find("<id>" + std::string(row.szElement) + "</id>"));
    }
  }
  EXPECT_TRUE(Logged("Invalid Value for 'sortbarcodecomparenumber'...<1234567890>. Reverting to previous value..."));
  EXPECT_TRUE(Logged("Values for this field must be numeric...<12a>"));
}

TEST_F(SortBarcodeRule, ACompareTextOfOneTo32CharactersIsKeptByteForByte) {
  // String mode makes the device form carry the compare text that is read back below.
  OpenRule(El("sortbarcodecomparemode", "string"));
  const std::string longest(32, 'x');
  ASSERT_NE("(null)", Change(Group(Rule(El("sortbarcodecomparestring", longest)))));
  EXPECT_NE(std::string::npos, Device().find("<sortbarcodecomparestring>" + longest + "<"));
  // With 33 characters the text is one too long: it is kept out with a bad-value status, whereas
  // the empty text below is refused outright.
  ASSERT_NE("(null)", Change(Group(Rule(El("sortbarcodecomparestring", longest + "y")))));
  EXPECT_EQ(DRV_STS_BADVALUE, m_sorter->GetDrvSts());
  EXPECT_EQ("(null)", Change(Group(Rule(El("sortbarcodecomparestring", "")))));
  EXPECT_NE(std::string::npos, Device().find("<sortbarcodecomparestring>" + longest + "<"));
  // Markup in the text is kept in CDATA, in both forms, and reads back as
  // it was; any other text stays as it is.
  for (const std::string text : {"a<b&c", "x]]>y", "p>q"}) {
    // The text x]]>y contains the mark that ends a CDATA section, so simply wrapping it when
    // writing would not give well-formed XML.
    ASSERT_NE("(null)", Change(Group(Rule(El("sortbarcodecomparestring", "<![CDATA[" + text + "]]>"))))) << text;
    const std::string device = Device();
    EXPECT_TRUE(WellFormed(device)) << device;
    EXPECT_TRUE(WellFormed(Report())) << text;
    // The change is closed before the device text is sent back as a full configuration, then the
    // rule is opened again for the next text. Send is used instead of Set, which would wrap the
    // text in a second configuration element.
    ASSERT_NE("(null)", Command("sortmgrchangeend", Group(Id("0") + Rule(Id("0")))));
    ASSERT_NE("(null)", Send("<sortmgrset>" + device + "</sortmgrset>"));
    ASSERT_NE("(null)", Command("sortmgrchangebegin", Group(Id("0") + Rule(Id("0")))));
    EXPECT_EQ(device, Device()) << text;
  }
  // Relies on p>q being the last text of the loop. A lone ">" needs no CDATA in XML.
  EXPECT_NE(std::string::npos, Device().find("<sortbarcodecomparestring>p>q<"));
}

TEST_F(SortBarcodeRule, NoBarcodeDetectedSwitchesComparisonAndLengthOff) {
  // Both modes start switched on, so that their fall to "none" and "any" can be seen.
  OpenRule(El("sortbarcodecomparemode", "string") + El("sortbarcodelengthmode", "equal"));
  ASSERT_NE("(null)", Change(Group(Rule(El("sortbarcodetype", "nonedetected")))));
  const std::string device = Device();
  EXPECT_NE(std::string::npos, device.find("<sortbarcodecomparemode>none<"));
  EXPECT_NE(std::string::npos, device.find("<sortbarcodelengthmode>any<"));
  for (const char* absent : {"<sortbarcodecomparestring>", "<sortbarcodecomparemodestring>",
                             "<sortbarcodecomparenumber>", "<sortbarcodelength1>", "<sortbarcodelength2>"})
    EXPECT_EQ(std::string::npos, device.find(absent)) << absent;
  const std::string report = Report();
  // Values that no longer apply are left out of the device form, but the report form keeps them
  // and marks them hidden.
  for (const char* hidden : {"sortbarcodeindex", "sortbarcodecomparemode", "sortbarcodecomparestring",
                             "sortbarcodelengthmode", "sortbarcodelength1", "sortbarcodelength2"})
    EXPECT_NE(std::string::npos, ReportOf(report, hidden).find("<access>hidden</access>")) << hidden;
  EXPECT_NE(std::string::npos, ReportOf(report, "sortbarcodeside").find("<access>enabled</access>"));
  EXPECT_TRUE(WellFormed(report));
}

TEST_F(SortBarcodeRule, ModesDecideWhatTheDeviceFormCarries) {
  // Each row is a fresh set and nothing carries over: the last row expects no first length
  // although the row before it used "between".
  struct Row {
    std::string rule;
    std::vector<const char*> present;
    std::vector<const char*> absent;
  } rows[] = {
      {El("sortbarcodecomparemode", "number"),
       {"<sortbarcodecomparemodenumber>", "<sortbarcodecomparenumber>"},
       {"<sortbarcodecomparestring>", "<sortbarcodelength1>", "<region>"}},
      {El("sortbarcodelengthmode", "equal"), {"<sortbarcodelength1>"}, {"<sortbarcodelength2>", "<sortbarcodecomparemodenumber>"}},
      {El("sortbarcodelengthmode", "between"), {"<sortbarcodelength1>", "<sortbarcodelength2>"}, {}},
      {El("barcode", El("barcodesearcharea", "partialdocument")), {"<region>", "<imageheight>"}, {"<sortbarcodelength1>"}},
  };
  for (const Row& row : rows) {
    ASSERT_NE("(null)", Set(Enable("true") + Group(Rule(row.rule)))) << row.rule;
    const std::string device = Device();
    for (const char* element : row.present) EXPECT_NE(std::string::npos, device.find(element)) << row.rule;
    for (const char* element : row.absent) EXPECT_EQ(std::string::npos, device.find(element)) << row.rule;
    // Ids belong to the report form and must not reach the device.
    EXPECT_EQ(std::string::npos, device.find("<sortmgrid>"));
    // The report form offers every value; the access tells which apply.
    const std::string report = Report();
    // ReportOf gives an empty string for an id it cannot find, so any other result means the value
    // is offered.
    for (const char* id : {"sortbarcodecomparenumber", "sortbarcodecomparestring", "sortbarcodelength2", "imagewidth"})
      EXPECT_NE("", ReportOf(report, id)) << id;
  }
  // Reads what the last row left behind. Its partial search area is why the image width is
  // enabled, so a row added after it can change these results.
  const std::string report = Report();
  EXPECT_NE(std::string::npos, ReportOf(report, "sortbarcodeindex").find("<access>hidden</access>"));
  EXPECT_NE(std::string::npos, ReportOf(report, "imagewidth").find("<access>enabled</access>"));
  EXPECT_NE(std::string::npos, ReportOf(report, "barcodesearchmode").find("Horizontal and vertical"));
}

TEST_F(SortBarcodeRule, BetweenKeepsTheFirstLengthBelowTheSecond) {
  // Read in document order: the first length meets the mode in force.
  ASSERT_NE("(null)", Set(Enable("true") + Group(Rule(El("sortbarcodelength1", "20") +
                                                      El("sortbarcodelengthmode", "between")))));
  EXPECT_NE(std::string::npos, Device().find("<sortbarcodelength1>20<"));
  // No second length was sent. Switching to "between" raises it to the first, and equal lengths
  // are allowed.
  EXPECT_NE(std::string::npos, Device().find("<sortbarcodelength2>20<"));
  ASSERT_NE("(null)", Command("sortmgrchangebegin", Group(Id("0") + Rule(Id("0")))));
  // The length just sent wins and the other follows: 30 as the first pulls the second up from 20
  // to 30, then 5 as the second pulls the first down to 5.
  std::string reply = Change(Group(Rule(El("sortbarcodelength1", "30"))));
  EXPECT_NE(std::string::npos, ReportOf(reply, "sortbarcodelength2").find("<valuecurrent>30<"));
  reply = Change(Group(Rule(El("sortbarcodelength2", "5"))));
  EXPECT_NE(std::string::npos, ReportOf(reply, "sortbarcodelength1").find("<valuecurrent>5<"));
  // A length out of range is kept out before it can move its partner, so the second stays at 5.
  reply = Change(Group(Rule(El("sortbarcodelength2", "41"))));
  EXPECT_EQ(DRV_STS_BADVALUE, m_sorter->GetDrvSts());
  EXPECT_NE(std::string::npos, ReportOf(reply, "sortbarcodelength2").find("<valuecurrent>5<"));
  ASSERT_NE("(null)", Command("sortmgrchangeend", Group(Id("0") + Rule(Id("0")))));
  // Outside "between" the lengths are free of each other.
  ASSERT_NE("(null)", Set(Enable("true") + Group(Rule(El("sortbarcodelengthmode", "equal") +
                                                      El("sortbarcodelength1", "25")))));
  EXPECT_NE(std::string::npos, Device().find("<sortbarcodelength1>25<"));
  EXPECT_EQ(std::string::npos, Device().find("<sortbarcodelength2>"));
}

TEST_F(SortBarcodeRule, RuleElevenIsAAndItsCopyKeepsTheId) {
  // Ids count 0 to 9 and go on with letters, which makes the eleventh rule "a". It is the last id
  // in the report because the rules come after their group.
  ASSERT_NE("(null)", SetGroups({11}));
  EXPECT_EQ("a", All(Report(), "sortmgrid").back());
  ASSERT_NE("(null)", Command("sortmgrchangebegin", Group(Id("0") + Rule(Id("a")))));
  ASSERT_NE("(null)", Change(Group(Rule(El("sortbarcodetype", "qrcode")))));
  // The device form already shows an edit while the change is still open.
  EXPECT_NE(std::string::npos, Device().find("<sortbarcodetype>qrcode<"));
  // A cancelled change answers with an empty text, not with "(null)", and the edited type is
  // dropped while the rule keeps its id.
  EXPECT_EQ("", Command("sortmgrchangeend", Group(Id("0") + Rule(Id("a"))), "true"));
  EXPECT_EQ(std::string::npos, Device().find("<sortbarcodetype>qrcode<"));
  EXPECT_EQ("a", All(Report(), "sortmgrid").back());
}

}  // namespace
