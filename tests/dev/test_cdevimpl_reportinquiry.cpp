// The report inquiry built at the end of a complete open: the opened
// model's name, value lists, ranges, features and the sorter's part, read
// back by xmllint and an XML parser on both simulated models.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <regex>
#include <string>
#include <vector>

#include "tests/dev/test_scan_support.h"

namespace {

using Values = std::vector<std::string>;

// Builds the inquiry report from a model's configuration and settings and compares its parsed
// content with expected lists, ranges and features. Each test opens a simulated model, may change
// configuration keys or allowed values, and then calls Build, which fills m_text and m_document.
// The lookup helpers read those two members, so they need a Build first and show the state of the
// last one. A later Build replaces the document, so nodes taken from an earlier one must not be
// used after it.
class ReportInquiry : public devtest::ScanTest {
 protected:
  // Builds the report and parses it; xmllint must accept it too.
  pugi::xml_node Build() {
    m_impl->CreateReportInquiry();
    const char* text = m_dev->GetReportInquiry();
    EXPECT_NE(nullptr, text);
    // The text is copied, so a later rebuild can be compared with it. A null pointer becomes an
    // empty string after the failed expectation, which keeps the following steps from reading
    // through null.
    m_text = text ? text : "";
    const std::string file = m_dir / "reportinquiry.xml";
    testsupport::WriteFileText(file, m_text);
    std::string lint;
    // xmllint is the stricter judge: pugixml does not check every rule of well-formed XML, so its
    // success alone would prove less.
    EXPECT_EQ(0, testsupport::RunProgram({"xmllint", "--noout", file}, &lint)) << lint << m_text;
    EXPECT_TRUE(m_document.load_string(m_text.c_str())) << m_text;
    // If the root element has another name this is an empty node, which tests false and reads as
    // empty strings.
    return m_document.child("reportinquiry");
  }

  // The item of that element and id, or an empty node.
  static pugi::xml_node Item(pugi::xml_node a_parent, const char* a_szElement, const std::string& a_id) {
    // Only direct children of the parent are searched, so an item nested in another element is not
    // found from the root. The first match wins, and a duplicate goes unnoticed here.
    for (pugi::xml_node item : a_parent.children(a_szElement))
      if (a_id == item.child_value("id")) return item;
    return pugi::xml_node();
  }
  // Values come in document order, so a comparison checks the order too. A missing list and a list
  // without values both give an empty result; HasEnum tells them apart.
  Values EnumValues(const std::string& a_id) {
    Values values;
    for (pugi::xml_node value : Item(m_document.child("reportinquiry"), "enum", a_id).children("value"))
      values.push_back(value.child_value());
    return values;
  }
  bool HasEnum(const std::string& a_id) { return Item(m_document.child("reportinquiry"), "enum", a_id); }
  // A missing range fails the test but does not stop it; the result is then {0, 0}, because atol
  // gives 0 for empty text.
  std::pair<long, long> RangeOf(const std::string& a_id) {
    pugi::xml_node range = Item(m_document.child("reportinquiry"), "range", a_id);
    EXPECT_TRUE(range) << a_id << "\n" << m_text;
    return {atol(range.child_value("rangemin")), atol(range.child_value("rangemax"))};
  }
  Values Supported() {
    Values ids;
    for (pugi::xml_node id : m_document.child("reportinquiry").child("supported").children("id"))
      ids.push_back(id.child_value());
    return ids;
  }
  // The element names of the report's items, in order.
  Values Order() {
    Values names;
    for (pugi::xml_node item : m_document.child("reportinquiry").children()) {
      const std::string id = item.child_value("id");
      names.push_back(id.empty() ? item.name() : id);
    }
    return names;
  }
  static bool Contains(const Values& a_values, const std::string& a_value) {
    for (const std::string& value : a_values)
      if (value == a_value) return true;
    return false;
  }

  std::string m_text;
  pugi::xml_document m_document;
};

// Lists from the model configuration come in the configuration's order.
TEST_F(ReportInquiry, DuplexModelReportsItsConfigurationAndTheSorter) {
  Open("simduplex", false);
  pugi::xml_node report = Build();
  ASSERT_TRUE(report) << m_text;
  // Position 0 means that nothing stands before the report's own element, which is indented by one
  // tab.
  EXPECT_EQ(0u, m_text.find("\t<reportinquiry>\n")) << "level 1, no task envelope";
  EXPECT_STREQ("simduplex", Item(report, "string", "model").child_value("value"));
  EXPECT_EQ((Values{"code128", "code3of9", "interleaved2of5", "qrcode"}), EnumValues("barcodetype"));
  EXPECT_EQ((Values{"entiredocument", "partialdocument"}), EnumValues("barcodesearcharea"));
  EXPECT_FALSE(HasEnum("barcodesearchmode")) << "an empty list is left out";
  EXPECT_EQ((std::pair<long, long>{1, 6}), RangeOf("barcodecount"));
  EXPECT_EQ((Values{"front", "rear"}), EnumValues("cameratype"));
  EXPECT_EQ((Values{"bw", "gray_8", "rgb_24"}), EnumValues("imageformat"));
  EXPECT_EQ((Values{"imageaddress", "none"}), EnumValues("indexingformat")) << "the model reads image addresses";
  EXPECT_EQ((Values{"lowertray", "uppertray"}), EnumValues("paperdestination"));
  EXPECT_EQ((Values{"adf", "flatbed"}), EnumValues("papersource")) << "the setting's words";
  EXPECT_TRUE(HasEnum("colorbrightnessmode")) << "found in the colour bin";
  EXPECT_EQ((std::pair<long, long>{600, 10200}), RangeOf("sheetwidth"));
  // Only the minimum is compared: the maximum depends on the height adjustment and on
  // "usesheetheight", which SheetHeightMaximumFollowsUseSheetHeight sets itself.
  EXPECT_EQ(600, RangeOf("sheetheight").first);
  // Always written, whatever the configuration gives.
  for (const char* always : {"frontside", "resolutionxoptical"}) EXPECT_TRUE(HasEnum(always)) << always;
  const Values supported = Supported();
  for (const char* id : {"paperdetectable", "dualstacking", "stamp", "endofsheet"})
    EXPECT_TRUE(Contains(supported, id)) << id << "\n" << m_text;
  // The sorter's part follows the features.
  EXPECT_STREQ("sortmultifeed", report.last_child().name()) << m_text;
  // Looking back from the last child fixes the order of both parts: an item written between or
  // after them would fail here.
  EXPECT_STREQ("supported", report.last_child().previous_sibling().name()) << m_text;
  // Rebuilt from scratch, not appended.
  const std::string first = m_text;
  // This overwrites m_text, hence the copy taken before. A report appended to the old one would
  // make the two texts differ.
  Build();
  EXPECT_EQ(first, m_text);
}

// What the model lacks must be left out altogether, not written as an empty list. "endofsheet"
// remains, so the features element is still there and, with no sorter's part behind it, comes
// last.
TEST_F(ReportInquiry, SimplexModelReportsOnlyWhatItHas) {
  Open("simsimplex", false);
  pugi::xml_node report = Build();
  ASSERT_TRUE(report) << m_text;
  EXPECT_STREQ("simsimplex", Item(report, "string", "model").child_value("value"));
  EXPECT_EQ((Values{"front"}), EnumValues("cameratype"));
  EXPECT_EQ((Values{"bw"}), EnumValues("imageformat"));
  EXPECT_EQ((std::pair<long, long>{600, 10200}), RangeOf("sheetwidth"));
  for (const char* absent : {"barcodetype", "barcodesearcharea", "indexingformat", "paperdestination", "printer"})
    EXPECT_FALSE(HasEnum(absent)) << absent << "\n" << m_text;
  EXPECT_FALSE(Item(report, "range", "barcodecount"));
  const Values supported = Supported();
  for (const char* absent : {"paperdetectable", "dualstacking", "stamp"})
    EXPECT_FALSE(Contains(supported, absent)) << absent;
  EXPECT_TRUE(Contains(supported, "endofsheet"));
  EXPECT_STREQ("supported", report.last_child().name()) << "the simplex model sorts nothing\n" << m_text;
}

// A model whose configuration names only a flatbed model reads the half's
// items for the flatbed; the front side falls back to the scanner's.
TEST_F(ReportInquiry, AFlatbedOnlyModelReadsTheFlatbedHalf) {
  Open("simduplex", false);
  // The feeder's model name has to go as well: while it is there, the flatbed is not the only half
  // with a name.
  m_database->ConfigDelete("model", DB_CONFIG_TARGET_ADF);
  m_database->ConfigSetString("model", "Flatbed unit", DB_CONFIG_TARGET_FLATBED);
  // These values differ from the feeder's, so the source of each result is clear: "pdf417" is not
  // in the feeder's list, and 700 to 8500 is not its 600 to 10200.
  m_database->ConfigEnumAdd("barcodetype", "pdf417", DB_CONFIG_TARGET_FLATBED);
  m_database->ConfigRangeSetMin("sheetwidth", 700, DB_CONFIG_TARGET_FLATBED);
  m_database->ConfigRangeSetMax("sheetwidth", 8500, DB_CONFIG_TARGET_FLATBED);
  m_database->ConfigEnumAdd("frontside", "top", DB_CONFIG_TARGET_SCANNER);
  pugi::xml_node report = Build();
  EXPECT_STREQ("Flatbed unit", Item(report, "string", "model").child_value("value"));
  EXPECT_EQ((Values{"pdf417"}), EnumValues("barcodetype"));
  EXPECT_EQ((std::pair<long, long>{700, 8500}), RangeOf("sheetwidth"));
  // The feeder's range of 1 to 6 must not show through when the flatbed half is read.
  EXPECT_FALSE(Item(report, "range", "barcodecount")) << "the flatbed has no barcode count";
  EXPECT_EQ((Values{"top"}), EnumValues("frontside"));
  // The half's own front side wins.
  m_database->ConfigEnumAdd("frontside", "glass", DB_CONFIG_TARGET_FLATBED);
  Build();
  // The scanner's "top" is still configured, so a list of "glass" alone shows that the two are not
  // merged.
  EXPECT_EQ((Values{"glass"}), EnumValues("frontside"));
}

// The simplex model reports no barcode types by itself, so the list can come only from the
// component's key, yet it appears under the plain id.
TEST_F(ReportInquiry, ComponentBarcodeTypesStandInForTheDevicesOwn) {
  Open("simsimplex", false);
  m_database->ConfigEnumAdd("zibro_barcodetype", "datamatrix", DB_CONFIG_TARGET_ADF);
  m_database->ConfigEnumAdd("zibro_barcodetype", "aztec", DB_CONFIG_TARGET_ADF);
  Build();
  // "datamatrix" was added first but "aztec" comes out first: the list does not follow the order
  // of the calls.
  EXPECT_EQ((Values{"aztec", "datamatrix"}), EnumValues("barcodetype"));
  // The raw text is counted because EnumValues stops at the first list of that id and would miss a
  // second one.
  EXPECT_EQ(1u, testsupport::CountOf(m_text, "<id>barcodetype</id>"));
}

// Without "usesheetheight" the longest sheet is the height adjustment's
// current value; with it, the configured maximum.
TEST_F(ReportInquiry, SheetHeightMaximumFollowsUseSheetHeight) {
  Open("simduplex", false);
  // The current value 35000 differs from the allowed 50000, so the result shows which of the two
  // was used.
  Allow(DB_ID_PHYSICALHEIGHTADJUST, {0, 50000, 1}, 35000);
  Build();
  EXPECT_EQ((std::pair<long, long>{600, 35000}), RangeOf("sheetheight"));
  // The key is added without a value; its presence alone moves the maximum from 35000 to 40800,
  // while the minimum stays 600.
  m_database->ConfigAdd("usesheetheight", DB_CONFIG_TARGET_SCANNER);
  Build();
  EXPECT_EQ((std::pair<long, long>{600, 40800}), RangeOf("sheetheight"));
}

// The settings' lists are the lexicon words of their default items, in
// their order; ranges are the settings' current ones.
TEST_F(ReportInquiry, SettingItemsFollowTheDatabase) {
  Open("simduplex", false);
  // "special" is put first although "normal" is the current value, so the result shows that the
  // list follows the allowed items and not the current choice.
  Allow(DB_ID_FEEDERMODE, {DB_ID_FEEDERMODE_ENUM_SPECIAL, DB_ID_FEEDERMODE_ENUM_NORMAL},
        DB_ID_FEEDERMODE_ENUM_NORMAL);
  // Here the limits 10 and 900 are reported and not the current value 20, unlike the sheet height,
  // whose maximum can be a current value.
  Allow(DB_ID_PAGESIZELIMIT, {10, 900, 1}, 20);
  // Both front bins get the same single colour, so the outcome does not hang on which bin is read.
  for (int bin : {DB_BIN_BITONAL_FRONT, DB_BIN_COLOR_FRONT}) Allow(DB_ID_ECDO, {1}, 1, bin);
  Build();
  EXPECT_EQ((Values{"special", "normal"}), EnumValues("adfhandling"));
  EXPECT_EQ((std::pair<long, long>{10, 900}), RangeOf("multifeedlength"));
  EXPECT_FALSE(Contains(Supported(), "ecdoenum")) << "one dropout colour offers no choice";
  // The current value stays 1; only the second allowed value turns the setting into a choice and
  // brings the feature.
  for (int bin : {DB_BIN_BITONAL_FRONT, DB_BIN_COLOR_FRONT}) Allow(DB_ID_ECDO, {1, 2}, 1, bin);
  Build();
  EXPECT_TRUE(Contains(Supported(), "ecdoenum"));
}

// Items that only a configuration key brings.
TEST_F(ReportInquiry, KeyedItemsAppearWithTheirKeys) {
  Open("simduplex", false);
  // The first report is built without the keys, so what the second one adds is known to come from
  // them.
  Build();
  for (const char* absent : {"printonimagepositionx", "printonimagepositiony"})
    EXPECT_FALSE(Item(m_document.child("reportinquiry"), "range", absent)) << absent;
  EXPECT_FALSE(m_document.child("reportinquiry").child("inquiryflatbed"));
  m_database->ConfigAdd("printonimage", DB_CONFIG_TARGET_SCANNER);
  m_database->ConfigAdd("inquiryflatbed", DB_CONFIG_TARGET_SCANNER);
  m_database->ConfigEnumAdd("flatbedtype", "tamsel", DB_CONFIG_TARGET_SCANNER);
  m_database->ConfigEnumAdd("stampgraphicfileformat", "bmp", DB_CONFIG_TARGET_SCANNER);
  m_database->ConfigAdd("dualstackingpatchtype10thru15", DB_CONFIG_TARGET_SCANNER);
  // The value is a whole element with its own tags. It must go into the report unescaped, or the
  // parser would find no "mode" below the last child.
  m_database->ConfigSetString("sortapp", "<sortapp>\n\t<mode>stack</mode>\n</sortapp>\n", DB_CONFIG_TARGET_SCANNER);
  pugi::xml_node report = Build();
  for (const char* range : {"printonimagepositionx", "printonimagepositiony"})
    EXPECT_TRUE(Item(report, "range", range)) << range;
  pugi::xml_node flatbed = report.child("inquiryflatbed");
  EXPECT_STREQ("tamsel", Item(flatbed, "enum", "flatbedtype").child_value("value")) << m_text;
  // Indentation is checked in the raw text, since pugixml by default drops white space between
  // elements.
  EXPECT_NE(std::string::npos, m_text.find("\t\t<inquiryflatbed>\n\t\t\t<enum>\n")) << "one level deeper";
  EXPECT_EQ((Values{"bmp"}), EnumValues("stampgraphicfileformat"));
  const Values supported = Supported();
  EXPECT_TRUE(Contains(supported, "printonimage"));
  EXPECT_TRUE(Contains(supported, "dualstackingpatchtype10thru15"));
  EXPECT_STREQ("stack", report.last_child().child_value("mode")) << "the sort application's text comes last, raw";
}

// Keys the model does not have ("sheetalignment" of the flatbed, "sortapp")
// are asked for before they are read: building the report logs no error
// for them.
TEST_F(ReportInquiry, AbsentKeysAreNotReadSoNoErrorIsLogged) {
  Open("simduplex", false);
  // The test proves something only while the model lacks both keys, so it stops here if the
  // configuration gains one.
  ASSERT_FALSE(m_database->ConfigExists("sheetalignment", DB_CONFIG_TARGET_FLATBED));
  ASSERT_FALSE(m_database->ConfigExists("sortapp", DB_CONFIG_TARGET_SCANNER));
  // Takes from each matching log line the part from the marker to the line's end, in log order, so
  // that two calls can be compared by index.
  auto errors = [this] {
    const std::string log = LogText();
    std::vector<std::string> lines;
    static const std::regex kError(" V[EA] [^\n]*");
    for (std::sregex_iterator at(log.begin(), log.end(), kError), end; at != end; ++at) lines.push_back(at->str());
    return lines;
  };
  // Errors logged while opening are skipped by their number, which relies on the log only growing
  // between the two calls.
  const size_t before = errors().size();
  Build();
  const std::vector<std::string> after = errors();
  // Other errors logged during the build do not fail the test; only those naming one of the two
  // keys count.
  for (size_t i = before; i < after.size(); ++i)
    if (after[i].find("sheetalignment") != std::string::npos || after[i].find("sortapp") != std::string::npos)
      ADD_FAILURE() << "logged while building: " << after[i];
  EXPECT_FALSE(HasEnum("sheetalignment"));
}

}  // namespace
