// What an edit of the sorting configuration leaves when its begin was
// refused, as a host drives it: the stand-in host loads the library from a
// private installation of the simulated sorting model and sends
// <sortmgrsend> tasks through DriverEntry.  A begin (an add or a change) of
// a barcode rule, group or switch, of the multifeed switch, of a patch rule
// or of a size rule is refused by the feature's checks, carries a value
// past what a reply can hold, or names two features; then comes a kept end,
// a cancelled end, a setting change with the same text before either end,
// or a session end and a new session begin.  Whatever the road, the
// configuration after it is the one before the begin, no refused value is
// in force, and a profile saved after it loads back with that
// configuration.  Beside the table: a cancel after a delete or a move
// within the edit, and an end whose edit another end undid.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/drv/test_drv_hostsession.h"
#include "tests/drv/test_sortreports.h"
#include "tests/support/xml_batch.h"

using drvtest::Element;
using drvtest::Status;
using sortreports::Difference;
using sortreports::Report;

namespace {

const char kModel[] = "simsort";

std::string Send(const std::string& a_command) { return "<sortmgrsend>" + a_command + "</sortmgrsend>"; }

std::string Wrap(const std::string& a_tag, const std::string& a_body) {
  return "<" + a_tag + ">" + a_body + "</" + a_tag + ">";
}

// A configuration of every feature whose device form holds every value its
// report shows, so that a profile keeps it whole: barcode sorting of one
// group of two rules, multifeed sorting, two patch rules and one size rule
// (the model takes two, so that one more can be added).
const char kBaseline[] =
    "<sortbarcodeconfig><sortbarcodeenable>true</sortbarcodeenable>"
    "<sortbarcodeuserotatedimage>true</sortbarcodeuserotatedimage>"
    "<sortbarcoderulegroup><sortmgrid>0</sortmgrid><sortbarcodepaperdestination>lowertray</sortbarcodepaperdestination>"
    "<sortbarcodefollowingmode>some</sortbarcodefollowingmode><sortbarcodefollowingcount>2</sortbarcodefollowingcount>"
    "<sortbarcodefollowingpaperdestination>uppertray</sortbarcodefollowingpaperdestination>"
    "<sortbarcoderule><sortmgrid>0</sortmgrid><sortbarcodetype>qrcode</sortbarcodetype>"
    "<sortbarcodeside>rear</sortbarcodeside><sortbarcodeindex>1</sortbarcodeindex>"
    "<sortbarcodecomparemode>string</sortbarcodecomparemode>"
    "<sortbarcodecomparemodestring>contains</sortbarcodecomparemodestring>"
    "<sortbarcodecomparestring>AB</sortbarcodecomparestring>"
    "<sortbarcodelengthmode>between</sortbarcodelengthmode><sortbarcodelength1>2</sortbarcodelength1>"
    "<sortbarcodelength2>10</sortbarcodelength2></sortbarcoderule>"
    "<sortbarcoderule><sortmgrid>1</sortmgrid><sortbarcodetype>code128</sortbarcodetype></sortbarcoderule>"
    "</sortbarcoderulegroup></sortbarcodeconfig>"
    "<sortmultifeedconfig><sortmultifeedenable>true</sortmultifeedenable>"
    "<sortmultifeedpaperdestination>lowertray</sortmultifeedpaperdestination></sortmultifeedconfig>"
    "<sortpatchconfig><sortpatchenable>true</sortpatchenable><sortpatchrule><sortmgrid>0</sortmgrid>"
    "<sortpatchtype>patchtype1</sortpatchtype><sortpatchdeleteimage>true</sortpatchdeleteimage>"
    "<sortpatchpaperdestination>lowertray</sortpatchpaperdestination>"
    "<sortpatchfollowingmode>some</sortpatchfollowingmode><sortpatchfollowingcount>3</sortpatchfollowingcount>"
    "<sortpatchfollowingpaperdestination>rearexit</sortpatchfollowingpaperdestination></sortpatchrule>"
    "<sortpatchrule><sortmgrid>1</sortmgrid><sortpatchtype>patchtype2</sortpatchtype></sortpatchrule>"
    "</sortpatchconfig>"
    "<sortsizeconfig><sortsizeenable>true</sortsizeenable><sortsizerule><sortmgrid>0</sortmgrid>"
    "<sortsizepaperdestination>lowertray</sortsizepaperdestination><sortsizelengthmode>greaterthan</sortsizelengthmode>"
    "<sortsizelength1>9000</sortsizelength1></sortsizerule></sortsizeconfig>";

// As many groups, rules in the last group (the one an add of a rule goes
// to), patch rules and size rules as the model takes.
std::string FullConfiguration() {
  std::string groups;
  for (int group = 0; group < 8; group++) {
    groups += "<sortbarcoderulegroup><sortbarcodepaperdestination>uppertray</sortbarcodepaperdestination>";
    for (int rule = 0; group == 7 && rule < 4; rule++)
      groups += "<sortbarcoderule><sortbarcodetype>code128</sortbarcodetype></sortbarcoderule>";
    groups += "</sortbarcoderulegroup>";
  }
  std::string patch, size;
  for (int rule = 0; rule < 6; rule++)
    patch += "<sortpatchrule><sortpatchtype>patchtype2</sortpatchtype></sortpatchrule>";
  for (int rule = 0; rule < 2; rule++)
    size += "<sortsizerule><sortsizelengthmode>lessthan</sortsizelengthmode></sortsizerule>";
  return "<sortbarcodeconfig><sortbarcodeenable>true</sortbarcodeenable>" + groups + "</sortbarcodeconfig>" +
         "<sortmultifeedconfig><sortmultifeedenable>true</sortmultifeedenable></sortmultifeedconfig>"
         "<sortpatchconfig><sortpatchenable>true</sortpatchenable>" + patch + "</sortpatchconfig>"
         "<sortsizeconfig><sortsizeenable>true</sortsizeenable>" + size + "</sortsizeconfig>";
}

// Another configuration, set between saving a profile and loading it.
const char kOther[] =
    "<sortbarcodeconfig><sortbarcodeenable>false</sortbarcodeenable></sortbarcodeconfig>"
    "<sortmultifeedconfig><sortmultifeedenable>false</sortmultifeedenable></sortmultifeedconfig>"
    "<sortpatchconfig><sortpatchenable>false</sortpatchenable></sortpatchconfig>"
    "<sortsizeconfig><sortsizeenable>false</sortsizeenable></sortsizeconfig>";

const char kGetAll[] =
    "<sortmgrget><sortbarcodeconfig></sortbarcodeconfig><sortmultifeedconfig></sortmultifeedconfig>"
    "<sortpatchconfig></sortpatchconfig><sortsizeconfig></sortsizeconfig></sortmgrget>";

// More than a reply can carry (it holds 393,216 bytes).
std::string Large() {
  std::string value;
  while (value.size() < 400000) value += "<&";
  return "<![CDATA[" + value + "]]>";
}

// The item an edit works on, within its feature's element: the texts
// around the item's values (empty for the multifeed switch, whose feature
// is the item) and the id by which a change names the existing item.
struct Item {
  const char* szFeature;
  const char* szOpen;
  const char* szClose;
  const char* szNamed;
};

const Item kBarcodeRule = {"sortbarcodeconfig", "<sortbarcoderulegroup><sortmgrid>0</sortmgrid><sortbarcoderule>",
                           "</sortbarcoderule></sortbarcoderulegroup>", "<sortmgrid>0</sortmgrid>"};
const Item kBarcodeGroup = {"sortbarcodeconfig", "<sortbarcoderulegroup>", "</sortbarcoderulegroup>",
                            "<sortmgrid>0</sortmgrid>"};
const Item kMultifeed = {"sortmultifeedconfig", "", "", ""};
const Item kPatchRule = {"sortpatchconfig", "<sortpatchrule>", "</sortpatchrule>", "<sortmgrid>0</sortmgrid>"};
const Item kSizeRule = {"sortsizeconfig", "<sortsizerule>", "</sortsizerule>", "<sortmgrid>0</sortmgrid>"};

// What a begin carries: a value of the feature beside the item, values of
// the item (an add's and a change's may differ, so that an add makes an
// item of the kind), and perhaps a second feature's element.
struct Content {
  const char* szName;
  const Item* pitem;
  std::string feature;
  std::string addValue;
  std::string changeValue;
  std::string second;
};

enum class Begin { kAdd, kChange };

// The begin of an item with a content, the setting change with the same
// text, and the end of the edit.
struct Row {
  const Content* pcontent;
  Begin ebegin;
  std::string Label() const { return std::string(pcontent->szName) + (ebegin == Begin::kAdd ? " add" : " change"); }
  std::string Body() const {
    const Item& item = *pcontent->pitem;
    const bool add = ebegin == Begin::kAdd;
    return Wrap(item.szFeature, pcontent->feature + item.szOpen + (add ? "" : item.szNamed) +
                                    (add ? pcontent->addValue : pcontent->changeValue) + item.szClose) +
           pcontent->second;
  }
  std::string Begins() const { return Wrap(ebegin == Begin::kAdd ? "sortmgraddbegin" : "sortmgrchangebegin", Body()); }
  std::string Changes() const { return Wrap("sortmgrsettingchanged", Body()); }
  std::string Ends(bool a_blCancel) const {
    const Item& item = *pcontent->pitem;
    const bool add = ebegin == Begin::kAdd;
    return Wrap(add ? "sortmgraddend" : "sortmgrchangeend",
                Wrap(item.szFeature, std::string(item.szOpen) + (add ? "" : item.szNamed) + item.szClose) +
                    (a_blCancel ? "<cancel>true</cancel>" : ""));
  }
};

const std::string kPatchMiddle =
    "<sortpatchconfig><sortpatchrule><sortmgrid>0</sortmgrid><sortpatchpaperdestination>middle"
    "</sortpatchpaperdestination></sortpatchrule></sortpatchconfig>";
const std::string kSizeBogus =
    "<sortsizeconfig><sortsizerule><sortmgrid>0</sortmgrid><sortsizelengthmode>bogus</sortsizelengthmode>"
    "</sortsizerule></sortsizeconfig>";
const std::string kBarcodeTrue = "<sortbarcodeconfig><sortbarcodeenable>TRUE</sortbarcodeenable></sortbarcodeconfig>";
const std::string kCode128 = "<sortbarcodetype>code128</sortbarcodetype>";
const std::string kUpper = "<sortbarcodepaperdestination>uppertray</sortbarcodepaperdestination>";

// The values refused, as a report would show one in force.
const char* const kRefused[] = {"nosuchtype", "middle", "TRUE", "bogus", "12ab", "abc", "</x><evil/>", "99",
                                "0123456789abcdefghijklmnopqrstuvw", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
                                "<&<&<&<&"};

std::string RefusedInForce(const std::string& a_report) {
  for (const char* value : kRefused)
    for (const std::string& form :
         {std::string("<valuecurrent>") + value, "<valuecurrent><![CDATA[" + std::string(value)})
      if (a_report.find(form) != std::string::npos) return value;
  return "";
}

Content Same(const char* a_szName, const Item* a_pitem, const std::string& a_value) {
  return Content{a_szName, a_pitem, "", a_value, a_value, ""};
}

// The rows of a block run one after the other from one scene; a barcode
// rule's first, for an add of a rule goes to the group the last reading
// was on, which the scene leaves.
struct Block {
  std::string name;
  std::vector<Content> contents;
  // The scene holds as many items as the model takes: only an add.
  bool blFull;
  // Besides the ends, a setting change with the begin's text before each
  // end, and a session end and begin while the edits are open.
  bool blEveryClose;
};

const std::vector<Block>& Blocks() {
  static const std::vector<Block> blocks = [] {
    const std::string large = Large();
    return std::vector<Block>{
        // A value of each item that its checks refuse.
        {"Refused",
         {Same("BarcodeType", &kBarcodeRule, "<sortbarcodetype>nosuchtype</sortbarcodetype>"),
          Same("GroupDestination", &kBarcodeGroup, "<sortbarcodepaperdestination>middle</sortbarcodepaperdestination>"),
          {"BarcodeSwitch", &kBarcodeGroup, "<sortbarcodeenable>TRUE</sortbarcodeenable>", kUpper, "", ""},
          {"MultifeedSwitch", &kMultifeed, "<sortmultifeedenable>TRUE</sortmultifeedenable>", "", "", ""},
          Same("PatchDestination", &kPatchRule, "<sortpatchpaperdestination>middle</sortpatchpaperdestination>"),
          Same("SizeLengthMode", &kSizeRule, "<sortsizelengthmode>bogus</sortsizelengthmode>")},
         false, true},
        // The other values refused.
        {"RefusedToo",
         {Same("BarcodeCompareString500000", &kBarcodeRule,
               "<sortbarcodecomparestring>" + std::string(500000, 'A') + "</sortbarcodecomparestring>"),
          Same("BarcodeCompareString33", &kBarcodeRule,
               "<sortbarcodecomparestring>0123456789abcdefghijklmnopqrstuvw</sortbarcodecomparestring>"),
          Same("BarcodeSide", &kBarcodeRule, "<sortbarcodeside>middle</sortbarcodeside>"),
          Same("BarcodeCompareNumber", &kBarcodeRule,
               "<sortbarcodecomparemode>number</sortbarcodecomparemode>"
               "<sortbarcodecomparenumber>12ab</sortbarcodecomparenumber>"),
          Same("GroupFollowingCount", &kBarcodeGroup,
               "<sortbarcodefollowingmode>some</sortbarcodefollowingmode>"
               "<sortbarcodefollowingcount>99</sortbarcodefollowingcount>"),
          {"MultifeedSwitchText", &kMultifeed,
           "<sortmultifeedenable><![CDATA[</x><evil/>]]></sortmultifeedenable>", "", "", ""},
          Same("PatchType", &kPatchRule, "<sortpatchtype>bogus</sortpatchtype>"),
          Same("PatchDeleteImage", &kPatchRule, "<sortpatchdeleteimage>TRUE</sortpatchdeleteimage>"),
          Same("PatchDestinationPastTheBound", &kPatchRule,
               "<sortpatchpaperdestination>" + large + "</sortpatchpaperdestination>"),
          Same("SizeLength", &kSizeRule, "<sortsizelength1>abc</sortsizelength1>"),
          Same("SizeDestinationPastTheBound", &kSizeRule,
               "<sortsizepaperdestination>" + large + "</sortsizepaperdestination>")},
         false, false},
        // A value the item takes, past what a reply can carry.
        {"PastTheBound",
         {{"BarcodeRule", &kBarcodeRule, "<sortbarcodeuserotatedimage>" + large + "</sortbarcodeuserotatedimage>",
           kCode128, "<sortbarcodeside>front</sortbarcodeside>", ""},
          {"Group", &kBarcodeGroup, "<sortbarcodeuserotatedimage>" + large + "</sortbarcodeuserotatedimage>", kUpper,
           "<sortbarcodepaperdestination>rearexit</sortbarcodepaperdestination>", ""},
          {"Multifeed", &kMultifeed, "<sortmultifeedpaperdestination>" + large + "</sortmultifeedpaperdestination>",
           "", "", ""}},
         false, true},
        // A begin naming a second feature.
        {"TwoFeatures",
         {{"BarcodeRule", &kBarcodeRule, "", "<sortbarcodetype>nosuchtype</sortbarcodetype>",
           "<sortbarcodetype>nosuchtype</sortbarcodetype>", kPatchMiddle},
          {"Group", &kBarcodeGroup, "", "<sortbarcodepaperdestination>middle</sortbarcodepaperdestination>",
           "<sortbarcodepaperdestination>middle</sortbarcodepaperdestination>", kPatchMiddle},
          {"Multifeed", &kMultifeed, "<sortmultifeedenable>TRUE</sortmultifeedenable>", "", "", kBarcodeTrue},
          {"Patch", &kPatchRule, "", "<sortpatchpaperdestination>middle</sortpatchpaperdestination>",
           "<sortpatchpaperdestination>middle</sortpatchpaperdestination>", kSizeBogus},
          {"Size", &kSizeRule, "", "<sortsizelengthmode>bogus</sortsizelengthmode>",
           "<sortsizelengthmode>bogus</sortsizelengthmode>", kPatchMiddle}},
         false, true},
        // An add one past what the model takes.
        {"OneTooMany",
         {{"Rule", &kBarcodeRule, "", kCode128, "", ""},
          {"Group", &kBarcodeGroup, "", kUpper, "", ""},
          {"PatchRule", &kPatchRule, "", "<sortpatchtype>patchtype3</sortpatchtype>", "", ""},
          {"SizeRule", &kSizeRule, "", "<sortsizelengthmode>lessthan</sortsizelengthmode>", "", ""}},
         true, true},
    };
  }();
  return blocks;
}

// One part of the table: a block with one kind of begin.
struct TablePart {
  size_t iBlock;
  Begin ebegin;
};

std::string NameOf(const TablePart& a_part) {
  return Blocks()[a_part.iBlock].name + (a_part.ebegin == Begin::kAdd ? "Add" : "Change");
}

void PrintTo(const TablePart& a_part, std::ostream* a_pos) { *a_pos << NameOf(a_part); }

std::vector<TablePart> TableParts() {
  std::vector<TablePart> parts;
  for (size_t block = 0; block < Blocks().size(); block++) {
    parts.push_back({block, Begin::kAdd});
    if (!Blocks()[block].blFull) parts.push_back({block, Begin::kChange});
  }
  return parts;
}

size_t Items(const std::string& a_report, const char* a_szElement) {
  return testsupport::CountOf(a_report, std::string("<") + a_szElement + ">");
}

class SortEditTest : public drvtest::HostSessionTest {
 protected:
  void SetUp() override { Install(kModel); }

  // A command of the session, with a label to tell its reply by.
  size_t Add(const std::string& a_label, const std::string& a_body) {
    m_labels.push_back(a_label);
    m_bodies.push_back(a_body);
    return m_bodies.size() - 1;
  }
  size_t AddSort(const std::string& a_label, const std::string& a_command) { return Add(a_label, Send(a_command)); }
  size_t AddGet(const std::string& a_label) { return AddSort(a_label + ": full get", kGetAll); }
  void AddSessionCycle(const std::string& a_label) {
    Add(a_label + ": session end", "<sessionend/>");
    Add(a_label + ": session begin", "<sessionbegin><language>en_usa</language></sessionbegin>");
  }
  // A profile saved now, another configuration, the profile loaded, and
  // the full get after it.
  size_t AddProfileRoundTrip(const std::string& a_label) {
    const std::string name = "Row " + std::to_string(++m_iProfiles);
    Add(a_label + ": profile saved",
        "<create><id>profile</id><profileitem><text>" + name + "</text></profileitem></create>");
    AddSort(a_label + ": another configuration", Wrap("sortmgrset", kOther));
    Add(a_label + ": profile loaded",
        "<set><id>profile</id><profileitem><value>" + name + "</value></profileitem></set>");
    return AddGet(a_label + ": after the profile");
  }
  void Run() {
    m_replies = Session(m_bodies);
    ASSERT_EQ(m_bodies.size(), m_replies.size());
    testsupport::XmlBatch batch(m_dir.path());
    for (size_t at = 0; at < m_replies.size(); at++) batch.Add(m_labels[at], m_replies[at]);
    const std::vector<std::string> refused = batch.Refused();
    EXPECT_TRUE(refused.empty()) << refused.size() << " replies refused by xmllint; the first: "
                                 << (refused.empty() ? "" : refused.front().substr(0, 400));
  }
  // The full get at a_at answers and reports the configuration of the get
  // at a_before, with the same rules and groups and no refused value.
  void ExpectSame(size_t a_before, size_t a_at) {
    const std::string& label = m_labels[a_at];
    ASSERT_EQ("success", Status(m_replies[a_before])) << m_labels[a_before];
    ASSERT_EQ("success", Status(m_replies[a_at])) << label << "\n" << m_replies[a_at].substr(0, 400);
    const std::string before = Report(m_replies[a_before]), after = Report(m_replies[a_at]);
    EXPECT_EQ("", RefusedInForce(after)) << label;
    for (const char* element : {"sortbarcoderulegroup", "sortbarcoderule", "sortpatchrule", "sortsizerule"})
      EXPECT_EQ(Items(before, element), Items(after, element)) << label << ": " << element;
    EXPECT_EQ("", Difference(before, after)) << label;
  }

  std::vector<std::string> m_labels;
  std::vector<std::string> m_bodies;
  std::vector<std::string> m_replies;
  int m_iProfiles = 0;
};

enum class Close { kKept, kCancelled, kChangedKept, kChangedCancelled };

// A scene, the edits of a block refused at their begins, and each way
// they may close.
class SortEditTable : public SortEditTest, public testing::WithParamInterface<TablePart> {};

TEST_P(SortEditTable, LeavesTheConfigurationBeforeTheBegin) {
  const Block& block = Blocks()[GetParam().iBlock];
  std::vector<Row> rows;
  for (const Content& content : block.contents) rows.push_back({&content, GetParam().ebegin});
  const std::string scene = Wrap("sortmgrset", block.blFull ? FullConfiguration() : kBaseline);
  std::vector<std::pair<size_t, size_t>> same;
  std::vector<size_t> begins;
  if (block.blEveryClose) {
    // The session that had no edit first, then the one whose edits stay
    // open across its end: the new begin reloads the same, and the ends
    // after it change nothing.
    AddSort("control: scene", scene);
    AddSessionCycle("control");
    const size_t control = AddGet("control");
    AddSort("session: scene", scene);
    for (const Row& row : rows) begins.push_back(AddSort(row.Label() + ", across a session: begin", row.Begins()));
    AddSessionCycle("session");
    same.push_back({control, AddGet("session: after the new begin")});
    for (const Row& row : rows) AddSort(row.Label() + ", across a session: cancelled end", row.Ends(true));
    same.push_back({control, AddGet("session: after the ends")});
  }
  AddSort("scene", scene);
  const size_t before = AddGet("before");
  std::vector<Close> closes = {Close::kKept, Close::kCancelled};
  if (block.blEveryClose) closes.insert(closes.end(), {Close::kChangedKept, Close::kChangedCancelled});
  for (Close close : closes) {
    static const char* const kNames[] = {"kept end", "cancelled end", "setting change and kept end",
                                         "setting change and cancelled end"};
    const std::string name = kNames[(int)close];
    const bool changed = close == Close::kChangedKept || close == Close::kChangedCancelled;
    const bool cancel = close == Close::kCancelled || close == Close::kChangedCancelled;
    AddSort(name + ": scene", scene);
    for (const Row& row : rows) {
      const std::string label = row.Label() + ", " + name;
      begins.push_back(AddSort(label + ": begin", row.Begins()));
      if (changed) AddSort(label + ": setting change", row.Changes());
      AddSort(label + ": end", row.Ends(cancel));
    }
    const size_t after = AddGet(name + ": after the ends");
    same.push_back({before, after});
    // A profile saved after the ends loads back with the configuration.
    if (close == (block.blEveryClose ? Close::kChangedKept : Close::kKept))
      same.push_back({before, AddProfileRoundTrip(name)});
  }
  Run();
  for (size_t begin : begins) {
    // A begin past the bound that the feature takes answers; every other
    // begin of the table is refused.
    if (block.name != "PastTheBound") {
      EXPECT_EQ("fail", Status(m_replies[begin])) << m_labels[begin];
    }
  }
  for (const auto& pair : same) ExpectSame(pair.first, pair.second);
}

INSTANTIATE_TEST_SUITE_P(EachBlock, SortEditTable, testing::ValuesIn(TableParts()),
                         [](const testing::TestParamInfo<TablePart>& a_info) { return NameOf(a_info.param); });

// A kept delete or move of the feature of an open edit settles that edit
// first, as its end would: neither is undone by the edit's cancel, which
// answers fail and changes nothing.
TEST_F(SortEditTest, ADeleteOrAMoveWithinTheEditIsNeverUndoneByItsCancel) {
  auto patchRule = [](const char* a_szId) {
    return "<sortpatchconfig><sortpatchrule><sortmgrid>" + std::string(a_szId) +
           "</sortmgrid></sortpatchrule></sortpatchconfig>";
  };
  struct Road {
    std::string name;
    std::vector<std::string> commands;  // the begin, the delete or move, the cancel
    const char* szElement;
    int iMore;  // how many more of the element after the road than before
  };
  const std::vector<Road> roads = {
      {"the added group moved up",
       {Wrap("sortmgraddbegin", Wrap("sortbarcodeconfig", Wrap("sortbarcoderulegroup", kUpper))),
        Wrap("sortmgrmoveup", Wrap("sortbarcodeconfig", "<sortbarcoderulegroup><sortmgrid>1</sortmgrid>"
                                                         "</sortbarcoderulegroup>")),
        Wrap("sortmgraddend", "<sortbarcodeconfig><sortbarcoderulegroup></sortbarcoderulegroup></sortbarcodeconfig>"
                              "<cancel>true</cancel>")},
       "sortbarcoderulegroup", 1},
      {"the added patch rule deleted",
       {Wrap("sortmgraddbegin", "<sortpatchconfig><sortpatchrule><sortpatchtype>patchtype3</sortpatchtype>"
                                "</sortpatchrule></sortpatchconfig>"),
        Wrap("sortmgrdelete", patchRule("2")),
        Wrap("sortmgraddend",
             "<sortpatchconfig><sortpatchrule></sortpatchrule></sortpatchconfig><cancel>true</cancel>")},
       "sortpatchrule", 0},
      {"the rule before the changed one deleted",
       {Wrap("sortmgrchangebegin", "<sortpatchconfig><sortpatchrule><sortmgrid>1</sortmgrid><sortpatchtype>patchtype3"
                                   "</sortpatchtype></sortpatchrule></sortpatchconfig>"),
        Wrap("sortmgrdelete", patchRule("0")),
        Wrap("sortmgrchangeend", patchRule("1") + "<cancel>true</cancel>")},
       "sortpatchrule", -1},
  };
  struct Step {
    size_t iBefore, iBegin, iEdit, iAfterEdit, iCancel, iAfter;
  };
  std::vector<Step> steps;
  for (const Road& road : roads) {
    Step step;
    AddSort(road.name + ": scene", Wrap("sortmgrset", kBaseline));
    step.iBefore = AddGet(road.name + ": before");
    step.iBegin = AddSort(road.name + ": begin", road.commands[0]);
    step.iEdit = AddSort(road.name + ": delete or move", road.commands[1]);
    step.iAfterEdit = AddGet(road.name + ": after the delete or move");
    step.iCancel = AddSort(road.name + ": cancel", road.commands[2]);
    step.iAfter = AddGet(road.name + ": after the cancel");
    steps.push_back(step);
  }
  Run();
  for (size_t at = 0; at < roads.size(); at++) {
    const Step& step = steps[at];
    const Road& road = roads[at];
    EXPECT_EQ("success", Status(m_replies[step.iBegin])) << m_labels[step.iBegin];
    EXPECT_EQ("success", Status(m_replies[step.iEdit])) << m_labels[step.iEdit];
    EXPECT_EQ("fail", Status(m_replies[step.iCancel])) << m_labels[step.iCancel];
    ExpectSame(step.iAfterEdit, step.iAfter);
    EXPECT_EQ((int)Items(Report(m_replies[step.iBefore]), road.szElement) + road.iMore,
              (int)Items(Report(m_replies[step.iAfter]), road.szElement))
        << road.name;
  }
}

// Two edits begun one over the other, the first past the bound: the second
// begin settles the first, which goes back; the second edit keeps what it
// did, and the end of the first, kept or cancelled, answers fail, for
// nothing of its edit is in force.
TEST_F(SortEditTest, AnEditABeginOverItPutBackAnswersFailAtItsEnd) {
  const std::string large = Large();
  const std::string barcode = "<sortbarcodeconfig><sortbarcodeuserotatedimage>" + large +
                              "</sortbarcodeuserotatedimage><sortbarcoderulegroup><sortmgrid>0</sortmgrid>"
                              "</sortbarcoderulegroup></sortbarcodeconfig>";
  const std::string barcodeEnd =
      "<sortbarcodeconfig><sortbarcoderulegroup><sortmgrid>0</sortmgrid></sortbarcoderulegroup></sortbarcodeconfig>";
  const std::string patch =
      "<sortpatchconfig><sortpatchrule><sortmgrid>0</sortmgrid><sortpatchfollowingcount>4</sortpatchfollowingcount>"
      "</sortpatchrule></sortpatchconfig>";
  const std::string patchEnd =
      "<sortpatchconfig><sortpatchrule><sortmgrid>0</sortmgrid></sortpatchrule></sortpatchconfig>";
  struct Step {
    size_t iBarcodeBegin, iPatchBegin, iPatchEnd, iBarcodeEnd, iBefore, iAfter, iLoaded;
  };
  std::vector<Step> steps;
  for (bool cancel : {false, true}) {
    const std::string label = cancel ? "cancelled" : "kept";
    Step step;
    AddSort(label + ": scene", Wrap("sortmgrset", kBaseline));
    step.iBefore = AddGet(label + ": before");
    step.iBarcodeBegin = AddSort(label + ": barcode change begin", Wrap("sortmgrchangebegin", barcode));
    step.iPatchBegin = AddSort(label + ": patch change begin", Wrap("sortmgrchangebegin", patch));
    step.iPatchEnd = AddSort(label + ": patch change end", Wrap("sortmgrchangeend", patchEnd));
    step.iBarcodeEnd = AddSort(label + ": barcode change end",
                               Wrap("sortmgrchangeend", barcodeEnd + (cancel ? "<cancel>true</cancel>" : "")));
    step.iAfter = AddGet(label + ": after the ends");
    step.iLoaded = AddProfileRoundTrip(label);
    steps.push_back(step);
  }
  Run();
  auto followingCounts = [](const std::string& a_reply) {
    const std::string report = Report(a_reply);
    std::vector<std::string> counts;
    const std::string id = "<id>sortpatchfollowingcount</id>";
    for (size_t at = report.find(id); at != std::string::npos; at = report.find(id, at + 1))
      counts.push_back(Element(report.substr(at), "valuecurrent"));
    return counts;
  };
  for (const Step& step : steps) {
    const std::string& label = m_labels[step.iBarcodeBegin];
    EXPECT_EQ("success", Status(m_replies[step.iBarcodeBegin])) << label;
    EXPECT_EQ("success", Status(m_replies[step.iPatchBegin])) << label;
    EXPECT_EQ("success", Status(m_replies[step.iPatchEnd])) << label;
    EXPECT_EQ("fail", Status(m_replies[step.iBarcodeEnd])) << m_labels[step.iBarcodeEnd] << "\n"
                                                           << m_replies[step.iBarcodeEnd].substr(0, 300);
    // The barcode feature as before; the patch rule 0 with its new count.
    EXPECT_EQ(Element(Report(m_replies[step.iBefore]), "sortbarcodeconfig"),
              Element(Report(m_replies[step.iAfter]), "sortbarcodeconfig"))
        << label;
    std::vector<std::string> counts = followingCounts(m_replies[step.iBefore]);
    ASSERT_FALSE(counts.empty()) << label;
    ASSERT_NE("4", counts[0]) << label;
    counts[0] = "4";
    EXPECT_EQ(counts, followingCounts(m_replies[step.iAfter])) << label;
    ExpectSame(step.iAfter, step.iLoaded);
  }
}

}  // namespace
