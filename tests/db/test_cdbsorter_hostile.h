// A configuration of every sorting feature to start from, the value kinds
// of each feature's document with the commands that reach them, and the
// hostile texts a host or a GUI may put into any of them.  Shared by the
// sorter's own tests and the host's road through DriverEntry.
#ifndef TEST_CDBSORTER_HOSTILE_H
#define TEST_CDBSORTER_HOSTILE_H

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace sortertest {

// A configuration every scanner of the tests' inquiries takes: barcode
// sorting of one group of two rules (every value of the first given),
// multifeed sorting, two patch rules and two size rules.
const char kBarcodeBaseline[] =
    "<sortbarcodeconfig><sortbarcodeenable>true</sortbarcodeenable>"
    "<sortbarcodeuserotatedimage>true</sortbarcodeuserotatedimage>"
    "<sortbarcoderulegroup><sortmgrid>0</sortmgrid><sortbarcodepaperdestination>lowertray</sortbarcodepaperdestination>"
    "<sortbarcodefollowingmode>some</sortbarcodefollowingmode><sortbarcodefollowingcount>2</sortbarcodefollowingcount>"
    "<sortbarcodefollowingpaperdestination>uppertray</sortbarcodefollowingpaperdestination>"
    "<sortbarcoderule><sortmgrid>0</sortmgrid><sortbarcodetype>qrcode</sortbarcodetype>"
    "<sortbarcodeside>rear</sortbarcodeside><sortbarcodeindex>1</sortbarcodeindex>"
    "<sortbarcodecomparemode>string</sortbarcodecomparemode>"
    "<sortbarcodecomparemodenumber>lessthan</sortbarcodecomparemodenumber>"
    "<sortbarcodecomparemodestring>contains</sortbarcodecomparemodestring>"
    "<sortbarcodecomparenumber>12</sortbarcodecomparenumber><sortbarcodecomparestring>AB</sortbarcodecomparestring>"
    "<sortbarcodelengthmode>between</sortbarcodelengthmode><sortbarcodelength1>2</sortbarcodelength1>"
    "<sortbarcodelength2>10</sortbarcodelength2><barcode><barcodesearchmode>horizontal</barcodesearchmode>"
    "<barcodesearcharea>entiredocument</barcodesearcharea><region><imageoffsetx>120</imageoffsetx>"
    "<imagewidth>2400</imagewidth></region>"
    "</barcode></sortbarcoderule>"
    "<sortbarcoderule><sortmgrid>1</sortmgrid><sortbarcodetype>code128</sortbarcodetype></sortbarcoderule>"
    "</sortbarcoderulegroup></sortbarcodeconfig>";
const char kMultifeedBaseline[] =
    "<sortmultifeedconfig><sortmultifeedenable>true</sortmultifeedenable>"
    "<sortmultifeedpaperdestination>lowertray</sortmultifeedpaperdestination></sortmultifeedconfig>";
const char kPatchBaseline[] =
    "<sortpatchconfig><sortpatchenable>true</sortpatchenable><sortpatchrule><sortmgrid>0</sortmgrid>"
    "<sortpatchtype>patchtype1</sortpatchtype><sortpatchdeleteimage>true</sortpatchdeleteimage>"
    "<sortpatchpaperdestination>lowertray</sortpatchpaperdestination>"
    "<sortpatchfollowingmode>some</sortpatchfollowingmode><sortpatchfollowingcount>3</sortpatchfollowingcount>"
    "<sortpatchfollowingpaperdestination>rearexit</sortpatchfollowingpaperdestination></sortpatchrule>"
    "<sortpatchrule><sortmgrid>1</sortmgrid><sortpatchtype>patchtype2</sortpatchtype></sortpatchrule>"
    "</sortpatchconfig>";
const char kSizeBaseline[] =
    "<sortsizeconfig><sortsizeenable>true</sortsizeenable><sortsizerule><sortmgrid>0</sortmgrid>"
    "<sortsizepaperdestination>uppertray</sortsizepaperdestination><sortsizelengthmode>lessthan</sortsizelengthmode>"
    "<sortsizelength1>5000</sortsizelength1><sortsizelength2>6000</sortsizelength2></sortsizerule>"
    "<sortsizerule><sortmgrid>1</sortmgrid><sortsizepaperdestination>lowertray</sortsizepaperdestination>"
    "<sortsizelengthmode>greaterthan</sortsizelengthmode><sortsizelength1>9000</sortsizelength1></sortsizerule>"
    "</sortsizeconfig>";

const char* const kFeatureNames[] = {"barcode", "multifeed", "patch", "size"};
const char* const kBaselines[] = {kBarcodeBaseline, kMultifeedBaseline, kPatchBaseline, kSizeBaseline};

// The four features' empty elements: a get of everything.
const char kGetAll[] =
    "<sortmgrget><sortbarcodeconfig></sortbarcodeconfig><sortmultifeedconfig></sortmultifeedconfig>"
    "<sortpatchconfig></sortpatchconfig><sortsizeconfig></sortsizeconfig></sortmgrget>";

// A get of one feature.
inline std::string GetOne(int a_iFeature) {
  const std::string name = kFeatureNames[a_iFeature];
  return "<sortmgrget><sort" + name + "config></sort" + name + "config></sortmgrget>";
}

inline std::string Baseline() {
  return std::string(kBarcodeBaseline) + kMultifeedBaseline + kPatchBaseline + kSizeBaseline;
}

// One value of a feature's document: the feature (0 barcode ... 3 size),
// the element, which of its elements in the baseline (0 the first), whether
// it is a switch of the whole feature, and the text around the element in
// an edit command: the edit names the item by its ids, the element sits
// between szBefore and szAfter.  An element the baseline leaves out (the
// region's height and top, which a driver session's default sheet height
// does not admit) goes after szInsertAfter of the baseline.
struct SortValueKind {
  int iFeature;
  const char* szElement;
  int iOccurrence;
  bool blSwitch;
  const char* szBefore;
  const char* szAfter;
  const char* szInsertAfter;
};

#define SORT_BC_CONFIG "<sortbarcodeconfig>"
#define SORT_BC_GROUP0 SORT_BC_CONFIG "<sortbarcoderulegroup><sortmgrid>0</sortmgrid>"
#define SORT_BC_RULE0 SORT_BC_GROUP0 "<sortbarcoderule><sortmgrid>0</sortmgrid>"
#define SORT_BC_GROUP_END "</sortbarcoderulegroup></sortbarcodeconfig>"
#define SORT_BC_RULE_END "</sortbarcoderule>" SORT_BC_GROUP_END
#define SORT_RULE0(feature) "<sort" feature "config><sort" feature "rule><sortmgrid>0</sortmgrid>"
#define SORT_RULE_END(feature) "</sort" feature "rule></sort" feature "config>"

const SortValueKind kValueKinds[] = {
    {0, "sortbarcodeenable", 0, true, SORT_BC_CONFIG,
     "<sortbarcoderulegroup><sortmgrid>0</sortmgrid>" SORT_BC_GROUP_END, nullptr},
    {0, "sortbarcodeuserotatedimage", 0, true, SORT_BC_CONFIG,
     "<sortbarcoderulegroup><sortmgrid>0</sortmgrid>" SORT_BC_GROUP_END, nullptr},
    {0, "sortmgrid", 0, false, SORT_BC_CONFIG "<sortbarcoderulegroup>", SORT_BC_GROUP_END, nullptr},
    {0, "sortbarcodepaperdestination", 0, false, SORT_BC_GROUP0, SORT_BC_GROUP_END, nullptr},
    {0, "sortbarcodefollowingmode", 0, false, SORT_BC_GROUP0, SORT_BC_GROUP_END, nullptr},
    {0, "sortbarcodefollowingcount", 0, false, SORT_BC_GROUP0, SORT_BC_GROUP_END, nullptr},
    {0, "sortbarcodefollowingpaperdestination", 0, false, SORT_BC_GROUP0, SORT_BC_GROUP_END, nullptr},
    {0, "sortmgrid", 1, false, SORT_BC_GROUP0 "<sortbarcoderule>", SORT_BC_RULE_END, nullptr},
    {0, "sortbarcodetype", 0, false, SORT_BC_RULE0, SORT_BC_RULE_END, nullptr},
    {0, "sortbarcodeside", 0, false, SORT_BC_RULE0, SORT_BC_RULE_END, nullptr},
    {0, "sortbarcodeindex", 0, false, SORT_BC_RULE0, SORT_BC_RULE_END, nullptr},
    {0, "sortbarcodecomparemode", 0, false, SORT_BC_RULE0, SORT_BC_RULE_END, nullptr},
    {0, "sortbarcodecomparemodenumber", 0, false, SORT_BC_RULE0, SORT_BC_RULE_END, nullptr},
    {0, "sortbarcodecomparemodestring", 0, false, SORT_BC_RULE0, SORT_BC_RULE_END, nullptr},
    {0, "sortbarcodecomparenumber", 0, false, SORT_BC_RULE0, SORT_BC_RULE_END, nullptr},
    {0, "sortbarcodecomparestring", 0, false, SORT_BC_RULE0, SORT_BC_RULE_END, nullptr},
    {0, "sortbarcodelengthmode", 0, false, SORT_BC_RULE0, SORT_BC_RULE_END, nullptr},
    {0, "sortbarcodelength1", 0, false, SORT_BC_RULE0, SORT_BC_RULE_END, nullptr},
    {0, "sortbarcodelength2", 0, false, SORT_BC_RULE0, SORT_BC_RULE_END, nullptr},
    {0, "barcodesearchmode", 0, false, SORT_BC_RULE0 "<barcode>", "</barcode>" SORT_BC_RULE_END, nullptr},
    {0, "barcodesearcharea", 0, false, SORT_BC_RULE0 "<barcode>", "</barcode>" SORT_BC_RULE_END, nullptr},
    {0, "imageoffsetx", 0, false, SORT_BC_RULE0 "<barcode><region>", "</region></barcode>" SORT_BC_RULE_END, nullptr},
    {0, "imageoffsety", 0, false, SORT_BC_RULE0 "<barcode><region>", "</region></barcode>" SORT_BC_RULE_END,
     "<region>"},
    {0, "imagewidth", 0, false, SORT_BC_RULE0 "<barcode><region>", "</region></barcode>" SORT_BC_RULE_END, nullptr},
    {0, "imageheight", 0, false, SORT_BC_RULE0 "<barcode><region>", "</region></barcode>" SORT_BC_RULE_END,
     "<region>"},
    {1, "sortmultifeedenable", 0, true, "<sortmultifeedconfig>", "</sortmultifeedconfig>", nullptr},
    {1, "sortmultifeedpaperdestination", 0, true, "<sortmultifeedconfig>", "</sortmultifeedconfig>", nullptr},
    {2, "sortpatchenable", 0, true, "<sortpatchconfig>",
     "<sortpatchrule><sortmgrid>0</sortmgrid></sortpatchrule></sortpatchconfig>", nullptr},
    {2, "sortmgrid", 0, false, "<sortpatchconfig><sortpatchrule>", SORT_RULE_END("patch"), nullptr},
    {2, "sortpatchtype", 0, false, SORT_RULE0("patch"), SORT_RULE_END("patch"), nullptr},
    {2, "sortpatchdeleteimage", 0, false, SORT_RULE0("patch"), SORT_RULE_END("patch"), nullptr},
    {2, "sortpatchpaperdestination", 0, false, SORT_RULE0("patch"), SORT_RULE_END("patch"), nullptr},
    {2, "sortpatchfollowingmode", 0, false, SORT_RULE0("patch"), SORT_RULE_END("patch"), nullptr},
    {2, "sortpatchfollowingcount", 0, false, SORT_RULE0("patch"), SORT_RULE_END("patch"), nullptr},
    {2, "sortpatchfollowingpaperdestination", 0, false, SORT_RULE0("patch"), SORT_RULE_END("patch"), nullptr},
    {3, "sortsizeenable", 0, true, "<sortsizeconfig>",
     "<sortsizerule><sortmgrid>0</sortmgrid></sortsizerule></sortsizeconfig>", nullptr},
    {3, "sortmgrid", 0, false, "<sortsizeconfig><sortsizerule>", SORT_RULE_END("size"), nullptr},
    {3, "sortsizepaperdestination", 0, false, SORT_RULE0("size"), SORT_RULE_END("size"), nullptr},
    {3, "sortsizelengthmode", 0, false, SORT_RULE0("size"), SORT_RULE_END("size"), nullptr},
    {3, "sortsizelength1", 0, false, SORT_RULE0("size"), SORT_RULE_END("size"), nullptr},
    {3, "sortsizelength2", 0, false, SORT_RULE0("size"), SORT_RULE_END("size"), nullptr},
};

#undef SORT_BC_CONFIG
#undef SORT_BC_GROUP0
#undef SORT_BC_RULE0
#undef SORT_BC_GROUP_END
#undef SORT_BC_RULE_END
#undef SORT_RULE0
#undef SORT_RULE_END

// The value kinds of one feature in parts small enough for one test each:
// a name, the feature, and the first and last index into kValueKinds.
struct SortTablePart {
  std::string name;
  int iFeature;
  int iFirst;
  int iLast;
};

// A part is shown by its name in the tests' names and messages.
inline void PrintTo(const SortTablePart& a_part, std::ostream* a_pos) { *a_pos << a_part.name; }

inline std::vector<SortTablePart> TableParts() {
  const int kPerPart = 4;
  std::vector<SortTablePart> parts;
  const int kinds = (int)(sizeof kValueKinds / sizeof kValueKinds[0]);
  for (int first = 0; first < kinds;) {
    const int feature = kValueKinds[first].iFeature;
    int last = first;
    while (last + 1 < kinds && kValueKinds[last + 1].iFeature == feature && last + 1 - first < kPerPart) last++;
    int part = 0;
    for (const SortTablePart& earlier : parts) part += earlier.iFeature == feature;
    parts.push_back({std::string(kFeatureNames[feature]) + std::to_string(part), feature, first, last});
    first = last + 1;
  }
  return parts;
}

// Element contents as a host or a GUI may send them: markup and the end of
// a CDATA section (inside CDATA, the "]]>" split as writers split it),
// entity texts the dialect does not decode, quotes, the closing tags of the
// documents around a value, control characters, broken UTF-8, white space,
// nothing at all and a long text.
inline std::vector<std::string> HostileContents() {
  return {"<![CDATA[</valuecurrent><evil/>]]>",
          "<![CDATA[a&b<c>]]>",
          "<![CDATA[x]]]]><![CDATA[>y]]>",
          "<![CDATA[]]]]><![CDATA[>]]>",
          "<![CDATA[<![CDATA[z]]>",
          "a&b",
          "&amp;&lt;&#60;",
          "\"q\" 'a' >",
          "<![CDATA[</sortbarcodeconfig></sortpatchconfig></sortsizeconfig></sortmultifeedconfig></sortmgrset>"
          "</sortmgrsend>]]>",
          "c\x01t\x1b[0m",
          "<![CDATA[\x02<]]>",
          "\xff\xfe",
          "tab\tline\nend",
          "",
          "true<![CDATA[<x/>]]>",
          "<![CDATA[" + std::string(3000, 'L') + "<&]]>"};
}

// The baseline of a feature with the value of the kind's element replaced
// by a_content.
inline std::string WithValue(const SortValueKind& a_kind, const std::string& a_content) {
  std::string text = kBaselines[a_kind.iFeature];
  const std::string open = std::string("<") + a_kind.szElement + ">";
  const std::string close = std::string("</") + a_kind.szElement + ">";
  size_t at = text.find(open);
  for (int skip = 0; skip < a_kind.iOccurrence && at != std::string::npos; skip++) at = text.find(open, at + 1);
  if (at == std::string::npos && a_kind.szInsertAfter) {
    const size_t after = text.find(a_kind.szInsertAfter);
    if (after == std::string::npos) return text;
    return text.insert(after + strlen(a_kind.szInsertAfter), open + a_content + close);
  }
  if (at == std::string::npos) return text;
  const size_t end = text.find(close, at);
  return text.replace(at + open.size(), end - at - open.size(), a_content);
}

// The body of an edit command's feature element holding the value, and the
// same without it, for the end of the edit.
inline std::string EditBody(const SortValueKind& a_kind, const std::string& a_content) {
  return std::string(a_kind.szBefore) + "<" + a_kind.szElement + ">" + a_content + "</" + a_kind.szElement + ">" +
         a_kind.szAfter;
}
// (Where the value is an id itself, the end names the first rule, or the
// last group, as an item without an id does.)
inline std::string EndBody(const SortValueKind& a_kind) { return std::string(a_kind.szBefore) + a_kind.szAfter; }

// The command that fails for each feature: a switch that is neither "true"
// nor "false".
inline std::string FailingSet(int a_iFeature) {
  const std::string name = kFeatureNames[a_iFeature];
  return "<sortmgrset><sort" + name + "config><sort" + name + "enable>TRUE</sort" + name + "enable></sort" + name +
         "config></sortmgrset>";
}

}  // namespace sortertest

#endif
