// Random walks over the sort manager's edit state: a sequence of sort
// commands (add and change begins, kept and cancelled ends, setting
// changes, deletes, moves, sets, profile saves and loads over the four
// sorting features, with valid values and values the validation refuses)
// made from a seed or from a fuzzer's bytes, and a small model of what must
// be in force after each command.  The model checks, after every command,
// against the full report of all four features:
//   1. a refused value is never in force once its command has answered,
//      unless it belongs to the open edit of its own feature; never after
//      that edit ends; never in a saved profile;
//   2. a kept end answers success exactly when its edit is in force
//      afterwards, a cancel success only with its edit out of force; a
//      cancel puts back only what its own begin copied.  The edit of an
//      end is the open edit of its feature, of either kind (an end of the
//      other kind ends it too), else the last edit of its kind that another
//      command closed; an end with neither changes nothing;
//   3. no rule or group is lost, doubled or renumbered except by a delete,
//      a move, a set or a load, and none appears except by an add, a set
//      or a load; the ids of every list run 0, 1, 2... in order (in
//      hexadecimal: the eleventh item is "a");
//   4. a load answers success only with the saved configuration in force,
//      and the profile counts as modified exactly when the configuration
//      in force differs from the one saved or loaded last (an open edit
//      that changed nothing changes nothing of it);
//   5. every reply parses (the caller's part: it reads every text).
// Refused values carry marks no valid value has ("bogus0007", "TRUE",
// "LONGZQ...", a following count past 90), so that a report is searched
// for them.  Reports are compared by their values and lists: the marks a
// report works out from the configuration (access, ranges, value lists,
// the selected item) and the values it shows as hidden are left out.
// Where the behaviour is not pinned down (what a failed load leaves, a
// begin over an edit of its own feature whose state before is not known,
// the order of patch rules after a kept edit puts a rule of the type "all"
// last), the model checks less rather than guess.
// Header-only; no gtest, so that a fuzz target can use it.
#ifndef TEST_SORT_EDITWALK_H
#define TEST_SORT_EDITWALK_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/support/support.h"
#include "tests/support/walk_chooser.h"

namespace sortwalk {

const int kFeatures = 4;
const char* const kNames[kFeatures] = {"barcode", "multifeed", "patch", "size"};

inline std::string ConfigTag(int a_iFeature) { return std::string("sort") + kNames[a_iFeature] + "config"; }
inline std::string Wrap(const std::string& a_tag, const std::string& a_body) {
  return "<" + a_tag + ">" + a_body + "</" + a_tag + ">";
}

// A configuration of every feature that the simulated sorting model and the
// fuzz target's scanner take, whose report a profile keeps whole: barcode
// sorting of two groups of two rules and one, multifeed sorting, two patch
// rules and one size rule (the scanners take two).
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
    "<sortbarcodecomparestring>AB</sortbarcodecomparestring></sortbarcoderule>"
    "<sortbarcoderule><sortmgrid>1</sortmgrid><sortbarcodetype>code128</sortbarcodetype></sortbarcoderule>"
    "</sortbarcoderulegroup>"
    "<sortbarcoderulegroup><sortmgrid>1</sortmgrid><sortbarcodepaperdestination>uppertray</sortbarcodepaperdestination>"
    "<sortbarcoderule><sortmgrid>0</sortmgrid><sortbarcodetype>code128</sortbarcodetype></sortbarcoderule>"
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

// Another configuration: every feature off and without items.
const char kOther[] =
    "<sortbarcodeconfig><sortbarcodeenable>false</sortbarcodeenable></sortbarcodeconfig>"
    "<sortmultifeedconfig><sortmultifeedenable>false</sortmultifeedenable></sortmultifeedconfig>"
    "<sortpatchconfig><sortpatchenable>false</sortpatchenable></sortpatchconfig>"
    "<sortsizeconfig><sortsizeenable>false</sortsizeenable></sortsizeconfig>";

// A third: other lists than the baseline's.
const char kThird[] =
    "<sortbarcodeconfig><sortbarcodeenable>true</sortbarcodeenable><sortbarcoderulegroup>"
    "<sortbarcodepaperdestination>uppertray</sortbarcodepaperdestination><sortbarcoderule>"
    "<sortbarcodetype>qrcode</sortbarcodetype></sortbarcoderule></sortbarcoderulegroup></sortbarcodeconfig>"
    "<sortpatchconfig><sortpatchenable>true</sortpatchenable>"
    "<sortpatchrule><sortpatchtype>patchtype3</sortpatchtype></sortpatchrule>"
    "<sortpatchrule><sortpatchtype>patchtype1</sortpatchtype></sortpatchrule>"
    "<sortpatchrule><sortpatchtype>patchtype2</sortpatchtype></sortpatchrule></sortpatchconfig>"
    "<sortsizeconfig><sortsizeenable>true</sortsizeenable>"
    "<sortsizerule><sortsizelengthmode>lessthan</sortsizelengthmode><sortsizelength1>5000</sortsizelength1>"
    "</sortsizerule><sortsizerule><sortsizepaperdestination>uppertray</sortsizepaperdestination>"
    "<sortsizelengthmode>greaterthan</sortsizelengthmode><sortsizelength1>6000</sortsizelength1></sortsizerule>"
    "</sortsizeconfig>";

const char kGetAll[] =
    "<sortmgrget><sortbarcodeconfig></sortbarcodeconfig><sortmultifeedconfig></sortmultifeedconfig>"
    "<sortpatchconfig></sortpatchconfig><sortsizeconfig></sortsizeconfig></sortmgrget>";

// The block of one feature in a configuration text ("" when it has none).
inline std::string Block(const std::string& a_text, int a_iFeature) {
  const std::string open = "<" + ConfigTag(a_iFeature) + ">", close = "</" + ConfigTag(a_iFeature) + ">";
  const size_t at = a_text.find(open);
  if (at == std::string::npos) return "";
  const size_t end = a_text.find(close, at);
  return end == std::string::npos ? a_text.substr(at) : a_text.substr(at, end + close.size() - at);
}

// ---------------------------------------------------------------------------
// The commands.

enum class Op { kAddBegin, kChangeBegin, kAddEnd, kChangeEnd, kSettingChanged, kDelete, kMove, kSet, kCreate, kLoad };

struct Step {
  Op eop;
  // The sort-manager command (for kCreate and kLoad, the profile's name).
  std::string text;
  // The feature the command is of (-1: a set or a load of several).
  int iFeature = -1;
  // The features the command names.
  std::set<int> features;
  // Ends, deletes and moves: <cancel>true</cancel>.
  bool blCancel = false;
  // The values refused by the validation that the command carries, with
  // their features.
  std::vector<std::pair<int, std::string>> refused;
  // Of those, the ones of a feature's own values (not of a group or rule).
  std::vector<std::pair<int, std::string>> refusedOfFeature;
  // The features the command gives values of their own (switches).
  std::set<int> featureValues;
  // For a delete or a move: the barcode group (or -1) and the item named.
  int iGroup = -1;
  int iItem = -1;
  bool blDown = false;
  // A set: which configuration (0 baseline, 1 other, 2 third, 3 the
  // baseline of iFeature alone).
  int iConfig = 0;
};

inline std::string Describe(const Step& a_step) {
  switch (a_step.eop) {
    case Op::kCreate:
      return "profile <create> " + a_step.text;
    case Op::kLoad:
      return "profile <set> (load) " + a_step.text;
    default:
      return a_step.text;
  }
}

using walkchoice::ByteChooser;
using walkchoice::Chooser;
using walkchoice::SeedChooser;

// How a value is refused (kNone: the value is not checked, or clamped).
enum class Refusal { kNone, kEnum, kSwitch, kCount, kLong };

// A value of a feature: of the feature itself (0), of a barcode group (1)
// or of an item (2, a barcode rule, a patch or a size rule).
struct ValueKind {
  int iLevel;
  const char* szElement;
  std::vector<const char*> valid;
  Refusal erefusal;
  // Sent before the value (the following count needs the mode "some").
  const char* szBefore;
};

inline const std::vector<ValueKind>& Kinds(int a_iFeature) {
  static const std::vector<ValueKind> kinds[kFeatures] = {
      {{0, "sortbarcodeenable", {"true", "false"}, Refusal::kSwitch, ""},
       // Stored as sent: no text of it is refused.
       {0, "sortbarcodeuserotatedimage", {"true", "false"}, Refusal::kNone, ""},
       {1, "sortbarcodepaperdestination", {"uppertray", "lowertray"}, Refusal::kEnum, ""},
       {1, "sortbarcodefollowingcount", {"2", "3"}, Refusal::kCount,
        "<sortbarcodefollowingmode>some</sortbarcodefollowingmode>"},
       {2, "sortbarcodetype", {"code128", "qrcode"}, Refusal::kEnum, ""},
       {2, "sortbarcodeside", {"front", "rear", "bothsides"}, Refusal::kEnum, ""},
       {2, "sortbarcodecomparestring", {"AB", "CD"}, Refusal::kLong, ""}},
      {{0, "sortmultifeedenable", {"true", "false"}, Refusal::kSwitch, ""},
       // The destination is stored as sent: no text of it is refused.
       {0, "sortmultifeedpaperdestination", {"uppertray", "lowertray", "rearexit"}, Refusal::kNone, ""}},
      {{0, "sortpatchenable", {"true", "false"}, Refusal::kSwitch, ""},
       {2, "sortpatchtype", {"patchtype1", "patchtype2", "patchtype3"}, Refusal::kEnum, ""},
       {2, "sortpatchdeleteimage", {"true", "false"}, Refusal::kSwitch, ""},
       {2, "sortpatchpaperdestination", {"uppertray", "lowertray", "rearexit"}, Refusal::kEnum, ""},
       // A count out of the range is clamped to it.
       {2, "sortpatchfollowingcount", {"2", "4", "5"}, Refusal::kNone,
        "<sortpatchfollowingmode>some</sortpatchfollowingmode>"}},
      {{0, "sortsizeenable", {"true", "false"}, Refusal::kSwitch, ""},
       {2, "sortsizelengthmode", {"lessthan", "greaterthan"}, Refusal::kEnum, ""},
       {2, "sortsizepaperdestination", {"uppertray", "lowertray"}, Refusal::kEnum, ""},
       {2, "sortsizelength1", {"5000", "6000"}, Refusal::kEnum, ""}},
  };
  return kinds[a_iFeature];
}

// Whether a value a report shows is one of the marks of a refused value.
inline bool IsMark(const std::string& a_id, const std::string& a_value) {
  if (a_value.compare(0, 5, "bogus") == 0 || a_value.compare(0, 6, "LONGZQ") == 0 || a_value == "TRUE") return true;
  if (a_id.find("followingcount") == std::string::npos || a_value.size() != 2 || a_value[0] != '9') return false;
  return a_value[1] >= '0' && a_value[1] <= '9';
}

class Generator {
 public:
  explicit Generator(Chooser* a_pchooser) : m_pchooser(a_pchooser) {}

  // A sequence of a_iMin to a_iMax commands (fewer when the bytes run out).
  std::vector<Step> Sequence(int a_iMin, int a_iMax) {
    const int count = a_iMin + Pick(a_iMax - a_iMin + 1);
    std::vector<Step> steps;
    while ((int)steps.size() < count && m_pchooser->More()) steps.push_back(Next());
    return steps;
  }

  Step Next() {
    const int kind = Pick(100);
    if (kind < 14) return Begin(true);
    if (kind < 28) return Begin(false);
    if (kind < 50) return End();
    if (kind < 65) return SettingChanged();
    if (kind < 73) return Delete();
    if (kind < 78) return Move();
    if (kind < 85) return Set();
    if (kind < 92 || !m_iProfiles) return Create();
    return Load();
  }

 private:
  int Pick(int a_iCount) { return m_pchooser->Pick(a_iCount); }

  // A feature, most often the one last begun.
  int Feature() { return m_iLastFeature >= 0 && Pick(5) < 3 ? m_iLastFeature : Pick(kFeatures); }
  int Id() { return m_iLastId >= 0 && Pick(3) < 2 ? m_iLastId : Pick(3); }

  // One value of the kind, refused one time in three.
  std::string Value(int a_iFeature, const ValueKind& a_kind, Step* a_pstep) {
    std::string value;
    if (Pick(3) != 0 || a_kind.erefusal == Refusal::kNone) {
      value = a_kind.valid[Pick((int)a_kind.valid.size())];
    } else {
      char mark[48];
      switch (a_kind.erefusal) {
        case Refusal::kSwitch:
          snprintf(mark, sizeof mark, "TRUE");
          break;
        case Refusal::kCount:
          snprintf(mark, sizeof mark, "9%d", Pick(10));
          break;
        case Refusal::kLong:
          snprintf(mark, sizeof mark, "LONGZQ%04d%s", ++m_iMarks, "abcdefghijklmnopqrstuvwxyz");
          break;
        default:
          snprintf(mark, sizeof mark, "bogus%04d", ++m_iMarks);
          break;
      }
      value = mark;
      a_pstep->refused.push_back({a_iFeature, value});
      if (a_kind.iLevel == 0) a_pstep->refusedOfFeature.push_back({a_iFeature, value});
    }
    if (a_kind.iLevel == 0) a_pstep->featureValues.insert(a_iFeature);
    return a_kind.szBefore + Wrap(a_kind.szElement, value);
  }

  // One or two values of the level (with perhaps one of the feature).
  std::string Values(int a_iFeature, int a_iLevel, Step* a_pstep) {
    std::vector<const ValueKind*> kinds;
    for (const ValueKind& kind : Kinds(a_iFeature))
      if (kind.iLevel == a_iLevel) kinds.push_back(&kind);
    if (kinds.empty()) return "";
    // Each element once: of two, the last would decide.
    std::string values;
    const int first = Pick((int)kinds.size());
    values += Value(a_iFeature, *kinds[first], a_pstep);
    if (kinds.size() > 1 && Pick(2) == 0)
      values += Value(a_iFeature, *kinds[(first + 1 + Pick((int)kinds.size() - 1)) % kinds.size()], a_pstep);
    return values;
  }

  // A feature element with values: of the feature, of a barcode group or
  // rule (the group's id, the item's id; -1 for none), or of a rule.
  std::string Element(int a_iFeature, int a_iLevel, int a_iGroup, int a_iItem, bool a_blValues, Step* a_pstep) {
    const std::string id = a_iItem >= 0 ? Wrap("sortmgrid", std::to_string(a_iItem)) : "";
    std::string body;
    if (a_iFeature == 0 && a_iLevel == 1) {
      body = Wrap("sortbarcoderulegroup", id + (a_blValues ? Values(0, 1, a_pstep) : ""));
    } else if (a_iFeature == 0 && a_iLevel == 2) {
      const std::string group = a_iGroup >= 0 ? Wrap("sortmgrid", std::to_string(a_iGroup)) : "";
      body = Wrap("sortbarcoderulegroup", group + Wrap("sortbarcoderule", id + (a_blValues ? Values(0, 2, a_pstep) : "")));
    } else if (a_iLevel == 2) {
      body = Wrap(std::string("sort") + kNames[a_iFeature] + "rule", id + (a_blValues ? Values(a_iFeature, 2, a_pstep) : ""));
    }
    std::string feature;
    if (a_blValues && (a_iLevel == 0 || Pick(5) == 0)) feature = Values(a_iFeature, 0, a_pstep);
    return Wrap(ConfigTag(a_iFeature), feature + body);
  }

  int Level(int a_iFeature) {
    if (a_iFeature == 1) return 0;
    if (a_iFeature == 0) return 1 + Pick(2);
    return 2;
  }

  Step Begin(bool a_blAdd) {
    Step step;
    step.eop = a_blAdd ? Op::kAddBegin : Op::kChangeBegin;
    const int feature = Pick(kFeatures);
    const int level = Level(feature);
    const int group = Pick(3);
    const int item = a_blAdd && level > 0 ? -1 : Pick(3);
    std::string body = Element(feature, level, level == 2 ? group : -1, item, true, &step);
    step.iFeature = feature;
    step.features.insert(feature);
    if (Pick(12) == 0) {
      // A begin naming two features, which no begin may.
      const int second = (feature + 1 + Pick(kFeatures - 1)) % kFeatures;
      const int level2 = Level(second);
      body += Element(second, level2, 0, 0, true, &step);
      step.features.insert(second);
    }
    const char* tag = a_blAdd ? "sortmgraddbegin" : "sortmgrchangebegin";
    step.text = Wrap(tag, body);
    m_iLastFeature = feature;
    m_bllastadd = a_blAdd;
    m_iLastId = item;
    return step;
  }

  Step End() {
    Step step;
    const bool add = m_iLastFeature >= 0 && Pick(5) < 3 ? m_bllastadd : Pick(2) == 0;
    step.eop = add ? Op::kAddEnd : Op::kChangeEnd;
    const int feature = Feature();
    step.iFeature = feature;
    step.features.insert(feature);
    step.blCancel = Pick(2) == 0;
    const int level = Level(feature);
    const int group = level == 2 ? Pick(3) : -1;
    const int item = add ? -1 : Id();
    const std::string body = Element(feature, level, group, item, false, &step);
    step.text = Wrap(add ? "sortmgraddend" : "sortmgrchangeend", body + (step.blCancel ? "<cancel>true</cancel>" : ""));
    return step;
  }

  Step SettingChanged() {
    Step step;
    step.eop = Op::kSettingChanged;
    const int feature = Feature();
    step.iFeature = feature;
    step.features.insert(feature);
    const int level = Level(feature);
    const int group = level == 2 ? Pick(3) : -1;
    const int item = level > 0 ? Id() : -1;
    std::string body = Element(feature, level, group, item, true, &step);
    if (Pick(4) == 0) {
      const int second = (feature + 1 + Pick(kFeatures - 1)) % kFeatures;
      const int other = Level(second);
      const int otherGroup = other == 2 ? Pick(3) : -1;
      const int otherItem = other > 0 ? Pick(3) : -1;
      body += Element(second, other, otherGroup, otherItem, true, &step);
      step.features.insert(second);
    }
    step.text = Wrap("sortmgrsettingchanged", body);
    return step;
  }

  Step Delete() {
    Step step;
    step.eop = Op::kDelete;
    step.iFeature = Pick(kFeatures);
    step.features.insert(step.iFeature);
    step.blCancel = Pick(6) == 0;
    const int level = Level(step.iFeature);
    step.iGroup = level == 2 && step.iFeature == 0 ? Pick(3) : -1;
    step.iItem = level > 0 ? Pick(3) : -1;
    step.text = Wrap("sortmgrdelete", Element(step.iFeature, level, step.iGroup, step.iItem, false, &step) +
                                          (step.blCancel ? "<cancel>true</cancel>" : ""));
    return step;
  }

  Step Move() {
    Step step;
    step.eop = Op::kMove;
    // Groups of barcode rules move; a move of anything else is refused.
    step.iFeature = Pick(3) != 0 ? 0 : Pick(kFeatures);
    step.features.insert(step.iFeature);
    step.blCancel = Pick(6) == 0;
    step.blDown = Pick(2) == 0;
    const int level = step.iFeature == 0 ? 1 : Level(step.iFeature);
    step.iItem = level > 0 ? Pick(3) : -1;
    const char* tag = step.blDown ? "sortmgrmovedown" : "sortmgrmoveup";
    step.text = Wrap(tag, Element(step.iFeature, level, -1, step.iItem, false, &step) +
                              (step.blCancel ? "<cancel>true</cancel>" : ""));
    return step;
  }

  Step Set() {
    Step step;
    step.eop = Op::kSet;
    step.iConfig = Pick(4);
    std::string body;
    if (step.iConfig == 3) {
      step.iFeature = Pick(kFeatures);
      body = Block(kBaseline, step.iFeature);
      step.features.insert(step.iFeature);
    } else {
      body = step.iConfig == 0 ? kBaseline : step.iConfig == 1 ? kOther : kThird;
      for (int feature = 0; feature < kFeatures; feature++)
        if (body.find("<" + ConfigTag(feature) + ">") != std::string::npos) step.features.insert(feature);
    }
    step.text = Wrap("sortmgrset", body);
    return step;
  }

  Step Create() {
    Step step;
    step.eop = Op::kCreate;
    step.text = "Walk " + std::to_string(++m_iProfiles);
    return step;
  }

  Step Load() {
    Step step;
    step.eop = Op::kLoad;
    step.text = "Walk " + std::to_string(1 + Pick(m_iProfiles));
    for (int feature = 0; feature < kFeatures; feature++) step.features.insert(feature);
    return step;
  }

  Chooser* m_pchooser;
  int m_iLastFeature = -1;
  bool m_bllastadd = false;
  int m_iLastId = -1;
  int m_iMarks = 0;
  int m_iProfiles = 0;
};

// ---------------------------------------------------------------------------
// What a command gave back.

struct Outcome {
  // "success" or "fail" (or whatever else the host answered).
  std::string status;
  // The full report of the four features after the command.
  std::string report;
  // A create: the text the profile keeps, when the caller can read it ("" otherwise).
  std::string saved;
  // Whether the current profile counts as modified after the command:
  // "modified", "current", or "" when the caller cannot tell.
  std::string profileState;
};

struct Finding {
  bool blFound = false;
  size_t iStep = 0;
  int iRule = 0;
  std::string what;
};

using testsupport::Without;

// The report without the selected-item marks and the access marks of the
// lists and items (whether a list takes one more item, whether an item
// moves): those follow from the configuration but are not worked out again
// after every command (a list an add filled still shows it taking one
// until a later command reports the list anew), which is no part of the
// edit state.
inline std::string Masked(const std::string& a_text) {
  std::string text = Without(a_text, "sortmgridselected");
  for (const char* name : {"sortmgraccesslist", "sortmgraccessadd", "sortmgraccessmove", "sortmgraccesschange",
                           "sortmgraccessdelete", "sortmgraccessmoveup", "sortmgraccessmovedown"})
    text = Without(text, name);
  return text;
}

// The ids of the values a report shows as hidden.
inline std::set<std::string> HiddenIds(const std::string& a_block) {
  std::set<std::string> ids;
  for (size_t at = a_block.find("<id>"); at != std::string::npos; at = a_block.find("<id>", at + 1)) {
    const size_t end = a_block.find("</id>", at);
    const size_t access = a_block.find("<access>", at);
    if (end == std::string::npos || access == std::string::npos) break;
    if (a_block.compare(access, 23, "<access>hidden</access>") == 0 && access - end < 16)
      ids.insert(a_block.substr(at + 4, end - at - 4));
  }
  return ids;
}

// The block with every access mark, range and list of values dropped and
// the values of the ids given left out.
inline std::string Comparable(const std::string& a_block, const std::set<std::string>& a_hidden) {
  std::string text;
  size_t from = 0;
  for (size_t at = a_block.find("<id>"); at != std::string::npos; at = a_block.find("<id>", at + 1)) {
    const size_t end = a_block.find("</id>", at);
    if (end == std::string::npos) break;
    if (!a_hidden.count(a_block.substr(at + 4, end - at - 4))) continue;
    const size_t open = a_block.find("<valuecurrent>", end), next = a_block.find("<id>", end);
    if (open == std::string::npos || (next != std::string::npos && next < open)) continue;
    const size_t close = a_block.find("</valuecurrent>", open);
    if (close == std::string::npos) break;
    text += a_block.substr(from, open + 14 - from) + "?";
    from = close;
  }
  // What a value may take (its range, the items of its list) follows from
  // the configuration too, and is not worked out again after every command
  // either: only the values are compared.
  return Without(Without(Without(text + a_block.substr(from), "access"), "range"), "enumitemlist");
}

// Whether two reports of a feature hold the same configuration: a value
// either shows as hidden is not compared (a compare string under the
// compare mode "none", a second length under "less than": a profile keeps
// the device form, which does not hold them, and whether a value shows as
// hidden is not worked out again after every command either).
inline bool Same(const std::string& a_one, const std::string& a_other) {
  if (a_one == a_other) return true;
  std::set<std::string> hidden = HiddenIds(a_one);
  for (const std::string& id : HiddenIds(a_other)) hidden.insert(id);
  return Comparable(a_one, hidden) == Comparable(a_other, hidden);
}

// A patch block as a kept edit may leave it: a rule of the type "all"
// goes last, so the rules are compared as a set, without their ids and
// the access marks their positions give them.
inline std::string Canonical(const std::string& a_block) {
  if (a_block.compare(0, 17, "<sortpatchconfig>") != 0) return a_block;
  const size_t first = a_block.find("<sortpatchrule>");
  if (first == std::string::npos) return a_block;
  std::vector<std::string> rules;
  const std::string close = "</sortpatchrule>";
  size_t at = first, end = first;
  for (; at != std::string::npos; at = a_block.find("<sortpatchrule>", end)) {
    end = a_block.find(close, at);
    if (end == std::string::npos) return a_block;
    end += close.size();
    rules.push_back(Without(Without(a_block.substr(at, end - at), "sortmgrid"), "sortmgraccessitem"));
  }
  std::sort(rules.begin(), rules.end());
  std::string text = a_block.substr(0, first);
  for (const std::string& rule : rules) text += rule;
  return text + a_block.substr(end);
}

// The element's text without a CDATA wrapping.
inline std::string Bare(std::string a_text) {
  if (a_text.compare(0, 9, "<![CDATA[") == 0 && a_text.size() >= 12) a_text = a_text.substr(9, a_text.size() - 12);
  return a_text;
}

// The (id, current value) pairs of a report block.
inline std::vector<std::pair<std::string, std::string>> Values(const std::string& a_block) {
  std::vector<std::pair<std::string, std::string>> values;
  for (size_t at = a_block.find("<valuecurrent>"); at != std::string::npos;
       at = a_block.find("<valuecurrent>", at + 1)) {
    const size_t end = a_block.find("</valuecurrent>", at);
    const size_t idAt = a_block.rfind("<id>", at);
    const size_t idEnd = idAt == std::string::npos ? idAt : a_block.find("</id>", idAt);
    if (end == std::string::npos) break;
    values.push_back({idAt == std::string::npos || idEnd > at ? "" : a_block.substr(idAt + 4, idEnd - idAt - 4),
                      Bare(a_block.substr(at + 14, end - at - 14))});
  }
  return values;
}

// The marks of refused values a report block shows.
inline std::set<std::string> MarksIn(const std::string& a_block) {
  std::set<std::string> marks;
  for (const auto& value : Values(a_block))
    if (IsMark(value.first, value.second)) marks.insert(value.second);
  return marks;
}

// The same in a profile's text (the device form: one element per value).
inline std::set<std::string> MarksInSaved(const std::string& a_text) {
  std::set<std::string> marks;
  for (size_t at = a_text.find('>'); at != std::string::npos; at = a_text.find('>', at + 1)) {
    const size_t end = a_text.find('<', at);
    if (end == std::string::npos) break;
    const std::string value = Bare(a_text.substr(at + 1, end - at - 1));
    const size_t open = a_text.rfind('<', at);
    const std::string id = open == std::string::npos ? "" : a_text.substr(open + 1, at - open - 1);
    if (!value.empty() && IsMark(id, value)) marks.insert(value);
  }
  return marks;
}

// The ids of the elements of a_szItem directly in a_text, in order, and
// each one's text.
inline std::vector<std::pair<std::string, std::string>> Items(const std::string& a_text, const std::string& a_item) {
  std::vector<std::pair<std::string, std::string>> items;
  const std::string open = "<" + a_item + ">", close = "</" + a_item + ">";
  for (size_t at = a_text.find(open); at != std::string::npos;) {
    const size_t end = a_text.find(close, at);
    if (end == std::string::npos) break;
    const std::string item = a_text.substr(at, end + close.size() - at);
    const size_t idAt = item.find("<sortmgrid>");
    const size_t idEnd = item.find("</sortmgrid>");
    items.push_back({idAt == std::string::npos || idEnd == std::string::npos
                         ? "?"
                         : Bare(item.substr(idAt + 11, idEnd - idAt - 11)),
                     item});
    at = a_text.find(open, end);
  }
  return items;
}

// The id of the item at a place of its list: the place in lower-case
// hexadecimal.
inline std::string IdOf(size_t a_at) {
  char id[24];
  snprintf(id, sizeof id, "%zx", a_at);
  return id;
}

// The shape of a feature's lists: the rules of each barcode group, or the
// number of rules; empty for multifeed.  Ids out of order go to *a_pbad.
inline std::vector<int> Shape(const std::string& a_block, int a_iFeature, std::string* a_pbad) {
  std::vector<int> shape;
  auto ids = [&](const std::vector<std::pair<std::string, std::string>>& a_items, const std::string& a_what) {
    for (size_t at = 0; at < a_items.size(); at++)
      if (a_items[at].first != IdOf(at) && a_pbad && a_pbad->empty())
        *a_pbad = a_what + " " + std::to_string(at) + " has the id " + a_items[at].first;
  };
  if (a_iFeature == 0) {
    const auto groups = Items(a_block, "sortbarcoderulegroup");
    ids(groups, "barcode group");
    for (size_t group = 0; group < groups.size(); group++) {
      const auto rules = Items(groups[group].second, "sortbarcoderule");
      ids(rules, "rule of barcode group " + std::to_string(group) + ": rule");
      shape.push_back((int)rules.size());
    }
  } else if (a_iFeature != 1) {
    const auto rules = Items(a_block, std::string("sort") + kNames[a_iFeature] + "rule");
    ids(rules, std::string(kNames[a_iFeature]) + " rule");
    shape.push_back((int)rules.size());
  }
  return shape;
}

inline int ItemCount(const std::vector<int>& a_shape, int a_iFeature) {
  int count = a_iFeature == 0 ? (int)a_shape.size() : 0;
  for (int rules : a_shape) count += rules;
  return count;
}

inline std::string ShapeText(const std::vector<int>& a_shape) {
  std::string text = "(";
  for (size_t at = 0; at < a_shape.size(); at++) text += (at ? "," : "") + std::to_string(a_shape[at]);
  return text + ")";
}

// ---------------------------------------------------------------------------
// The model.

class Model {
 public:
  // a_start: the full report the walk starts from (no edit open).
  explicit Model(const std::string& a_start) {
    for (int feature = 0; feature < kFeatures; feature++) m_blocks[feature] = Masked(Block(a_start, feature));
  }

  // The command and what it gave back; false (with the finding) when it
  // broke a rule.
  bool Step(const sortwalk::Step& a_step, const Outcome& a_outcome, Finding* a_pfinding) {
    if (m_blLost) return true;
    m_pfinding = a_pfinding;
    m_status = a_outcome.status;
    std::string after[kFeatures];
    for (int feature = 0; feature < kFeatures; feature++) after[feature] = Masked(Block(a_outcome.report, feature));
    m_touched = std::set<int>();
    for (int feature = 0; feature < kFeatures; feature++) m_after[feature] = &after[feature];
    switch (a_step.eop) {
      case Op::kAddBegin:
      case Op::kChangeBegin:
        Begin(a_step);
        break;
      case Op::kAddEnd:
      case Op::kChangeEnd:
        End(a_step);
        break;
      case Op::kSettingChanged:
        SettingChanged(a_step);
        break;
      case Op::kDelete:
      case Op::kMove:
        DeleteOrMove(a_step);
        break;
      case Op::kSet:
        Set(a_step);
        break;
      case Op::kCreate:
        Create(a_step, a_outcome);
        break;
      case Op::kLoad:
        Load(a_step);
        break;
    }
    // Features the command had no business with are as they were.
    for (int feature = 0; feature < kFeatures; feature++)
      if (!m_touched.count(feature) && !Same(after[feature], m_blocks[feature]))
        Fail(3, std::string("the command changed ") + kNames[feature] + ", which it does not touch: " +
                    Difference(m_blocks[feature], after[feature]));
    for (int feature = 0; feature < kFeatures; feature++) {
      std::string bad;
      Shape(after[feature], feature, &bad);
      if (!bad.empty()) Fail(3, std::string(kNames[feature]) + ": " + bad);
      for (const std::string& mark : MarksIn(after[feature]))
        if (!(m_open.blOpen && m_open.iFeature == feature && m_open.allowed.count(mark)))
          Fail(1, std::string("the refused value ") + mark + " is in force in " + kNames[feature] +
                      (m_open.blOpen ? std::string(" (open edit: ") + kNames[m_open.iFeature] + ")"
                                     : std::string(" (no edit open)")));
    }
    if (!m_blLost && m_profile.blKnown && !a_outcome.profileState.empty()) ProfileState(after, a_outcome.profileState);
    for (int feature = 0; feature < kFeatures; feature++) m_blocks[feature] = after[feature];
    return !m_pfinding->blFound;
  }

  // Where two texts part, with a little of each from there.
  static std::string Difference(const std::string& a_before, const std::string& a_after) {
    size_t at = 0;
    while (at < a_before.size() && at < a_after.size() && a_before[at] == a_after[at]) at++;
    const size_t from = at > 120 ? at - 120 : 0;
    std::string before = a_before.substr(from, 240), after = a_after.substr(from, 240);
    for (std::string* text : {&before, &after})
      for (char& c : *text)
        if (c == '\n' || c == '\t') c = ' ';
    return "shapes " + ShapeText(Shape(a_before, FeatureOf(a_before), nullptr)) + " and " +
           ShapeText(Shape(a_after, FeatureOf(a_after), nullptr)) + ", at byte " + std::to_string(at) +
           "\n      before: ..." + before + "\n      after:  ..." + after;
  }

 private:
  enum class Closed { kNone, kKept, kUndone, kEither };
  struct ClosedEdit {
    Closed eclosed = Closed::kNone;
    // The feature as the edit left it, while no command since changed it.
    bool blClean = false;
    std::string snapshot;
    // The feature before the edit, when known: an edit that changed
    // nothing is as much in force as out of it.
    bool blPreKnown = false;
    std::string pre;
  };
  struct OpenEdit {
    bool blOpen = false;
    int iFeature = -1;
    bool blAdd = false;
    // The feature before the begin ("" unknown).
    std::string pre;
    bool blKnown = false;
    // The items the feature held before the begin (-1 not known).
    int iPreCount = -1;
    // The begin made an item (-1 not known).
    int iCreated = -1;
    // Refused values of setting changes within the edit.
    std::set<std::string> allowed;
  };

  static int FeatureOf(const std::string& a_block) {
    for (int feature = 0; feature < kFeatures; feature++)
      if (a_block.compare(0, ConfigTag(feature).size() + 1, "<" + ConfigTag(feature)) == 0) return feature;
    return 1;
  }

  void Fail(int a_iRule, const std::string& a_what) {
    if (m_pfinding->blFound) return;
    m_pfinding->blFound = true;
    m_pfinding->iRule = a_iRule;
    m_pfinding->what = a_what;
  }
  bool Succeeded() const { return m_status == "success"; }
  void Touch(int a_iFeature) { m_touched.insert(a_iFeature); }
  const std::string& After(int a_iFeature) const { return *m_after[a_iFeature]; }
  ClosedEdit& ClosedOf(int a_iFeature, bool a_blAdd) { return m_closed[a_iFeature][a_blAdd ? 1 : 0]; }

  // A later change of the feature: what an edit closed before left is no
  // longer what is in force.
  void Dirty(int a_iFeature) {
    ClosedOf(a_iFeature, false).blClean = false;
    ClosedOf(a_iFeature, true).blClean = false;
  }

  // Whether the open edit, settled as a kept end would, is put back: a
  // refused value left in force, or an add of a feature with items that
  // made none.
  // 1 yes, 0 no, -1 not known.
  int SettlePutsBack() const {
    const int feature = m_open.iFeature;
    if (!MarksIn(m_blocks[feature]).empty()) return 1;
    if (m_open.blAdd && feature != 1 && m_open.iCreated == 0) return 1;
    // Two size rules bound each other's lengths: whether a profile of them
    // gives them back (else the edit is put back) is not worked out here.
    if (feature == 3 && ItemCount(Shape(m_blocks[feature], feature, nullptr), feature) >= 2) return -1;
    if (!m_open.blAdd || feature == 1) return 0;
    return m_open.iCreated < 0 ? -1 : 0;
  }

  // The open edit of the command's own feature settles before the command
  // acts: what the feature holds then, or "" when it is not known.
  std::string SettleOwn(bool* a_pblKnown, int* a_piCount) {
    const int feature = m_open.iFeature;
    const int back = SettlePutsBack();
    ClosedEdit& closed = ClosedOf(feature, m_open.blAdd);
    closed.eclosed = back < 0 ? Closed::kEither : back ? Closed::kUndone : Closed::kKept;
    Dirty(feature);
    closed.blClean = back == 0;
    closed.snapshot = m_blocks[feature];
    closed.blPreKnown = m_open.blKnown;
    closed.pre = m_open.pre;
    // A kept patch edit puts a rule of the type "all" last: where one
    // shows, the order after is not known.
    const bool all = feature == 2 && m_blocks[feature].find("<valuecurrent>all</valuecurrent>") != std::string::npos;
    *a_pblKnown = back < 0 ? false : back ? m_open.blKnown : !all;
    *a_piCount = back < 0 ? -1 : back ? m_open.iPreCount : ItemCount(Shape(m_blocks[feature], feature, nullptr), feature);
    const std::string state = back ? m_open.pre : m_blocks[feature];
    m_open = OpenEdit();
    return state;
  }

  // The open edit of another feature settles: its feature is either as it
  // was or as before the edit.
  void SettleOther() {
    const int feature = m_open.iFeature;
    Touch(feature);
    const std::string& now = After(feature);
    const bool same = Same(Canonical(now), Canonical(m_blocks[feature]));
    const bool back = m_open.blKnown && Same(now, m_open.pre);
    ClosedEdit& closed = ClosedOf(feature, m_open.blAdd);
    Dirty(feature);
    if (!m_open.blKnown) {
      // What the feature held before the edit is not known: either way.
      closed.eclosed = Closed::kEither;
    } else if (same && back) {
      closed.eclosed = Closed::kEither;
    } else if (same) {
      closed.eclosed = Closed::kKept;
      if (!MarksIn(m_blocks[feature]).empty())
        Fail(1, std::string("a begin of another feature kept the open ") + kNames[feature] +
                    " edit, whose refused value must have put it back");
      else if (SettlePutsBack() == 1)
        Fail(2, std::string("a begin of another feature kept the open ") + kNames[feature] +
                    " add, which made no item and must have been put back");
    } else if (back) {
      closed.eclosed = Closed::kUndone;
      if (SettlePutsBack() == 0)
        Fail(2, std::string("a begin of another feature put back the open ") + kNames[feature] +
                    " edit, which was valid: " + Difference(m_blocks[feature], now));
    } else {
      Fail(2, std::string("a begin of another feature left ") + kNames[feature] +
                  " neither as it was nor as before its edit: " + Difference(m_blocks[feature], now));
    }
    closed.blClean = closed.eclosed == Closed::kKept;
    closed.snapshot = m_blocks[feature];
    closed.blPreKnown = m_open.blKnown;
    closed.pre = m_open.pre;
    m_open = OpenEdit();
  }

  void Begin(const sortwalk::Step& a_step) {
    if (a_step.features.size() != 1) {
      // Refused before anything: nothing changes, nothing opens.
      if (Succeeded()) Fail(3, "a begin naming two features answered success");
      return;
    }
    const int feature = a_step.iFeature;
    const bool add = a_step.eop == Op::kAddBegin;
    std::string pre = m_blocks[feature];
    bool known = true;
    int count = ItemCount(Shape(pre, feature, nullptr), feature);
    if (m_open.blOpen && m_open.iFeature == feature)
      pre = SettleOwn(&known, &count);
    else if (m_open.blOpen)
      SettleOther();
    Touch(feature);
    m_open = OpenEdit();
    m_open.blOpen = true;
    m_open.iFeature = feature;
    m_open.blAdd = add;
    m_open.pre = pre;
    m_open.blKnown = known;
    m_open.iPreCount = count;
    const std::vector<int> before = Shape(pre, feature, nullptr);
    const std::vector<int> now = Shape(After(feature), feature, nullptr);
    if (!Succeeded()) {
      if (known && !Same(After(feature), pre))
        Fail(1, std::string("a refused begin left ") + kNames[feature] + " other than before it: " +
                    Difference(pre, After(feature)));
    } else if (known) {
      const int grown = ItemCount(now, feature) - ItemCount(before, feature);
      if (grown != 0 && !(add && grown > 0 && grown <= 2))
        Fail(3, std::string("a begin changed the lists of ") + kNames[feature] + " from " + ShapeText(before) +
                    " to " + ShapeText(now));
    }
    m_open.iCreated = count < 0 ? -1 : ItemCount(now, feature) > count;
    if (Succeeded()) Dirty(feature);
  }

  // Whether a closed edit is in force now: 1 yes, 0 no, -1 not known.
  int InForce(const ClosedEdit& a_closed, int a_iFeature) const {
    if (a_closed.blPreKnown && Same(Canonical(a_closed.pre), Canonical(a_closed.snapshot))) return -1;
    if (a_closed.eclosed == Closed::kUndone) return 0;
    if (a_closed.eclosed != Closed::kKept || !a_closed.blClean) return -1;
    return Same(Canonical(a_closed.snapshot), Canonical(m_blocks[a_iFeature])) ? 1 : 0;
  }

  void End(const sortwalk::Step& a_step) {
    const int feature = a_step.iFeature;
    const bool add = a_step.eop == Op::kAddEnd;
    if (m_open.blOpen && m_open.iFeature == feature) {
      // The open edit ends, whatever its kind.
      Touch(feature);
      const std::string& now = After(feature);
      if (a_step.blCancel) {
        if (!Succeeded()) Fail(2, "a cancel of the open edit answered " + m_status);
        if (m_open.blKnown && !Same(now, m_open.pre))
          Fail(2, std::string("a cancel left ") + kNames[feature] + " other than before its edit: " +
                      Difference(m_open.pre, now));
      } else {
        const int back = SettlePutsBack();
        if (Succeeded()) {
          if (!Same(Canonical(now), Canonical(m_blocks[feature])))
            Fail(2, std::string("a kept end answered success and changed ") + kNames[feature] + ": " +
                        Difference(m_blocks[feature], now));
          if (back == 1) Fail(2, "a kept end answered success for an edit that cannot be kept (a refused value or an "
                            "add that made nothing)");
        } else {
          if (m_open.blKnown && !Same(now, m_open.pre))
            Fail(2, std::string("a kept end answered ") + m_status + " and left " + kNames[feature] +
                        " other than before its edit: " + Difference(m_open.pre, now));
          if (back == 0) Fail(2, "a kept end of a valid edit answered " + m_status);
        }
      }
      Dirty(feature);
      if (m_open.blAdd != add) {
        // An end of the other kind: the edit's own end answers for what
        // became of it.
        ClosedEdit& closed = ClosedOf(feature, m_open.blAdd);
        closed = ClosedEdit();
        const bool kept = !a_step.blCancel && Succeeded();
        closed.eclosed = kept ? Closed::kKept : Closed::kUndone;
        closed.blClean = kept;
        closed.snapshot = m_blocks[feature];
        closed.blPreKnown = m_open.blKnown;
        closed.pre = m_open.pre;
      }
      m_open = OpenEdit();
      return;
    }
    ClosedEdit& closed = ClosedOf(feature, add);
    if (closed.eclosed != Closed::kNone) {
      // The end of an edit another command closed changes nothing; it
      // answers by what became of that edit.
      const int inForce = InForce(closed, feature);
      const std::string how = std::string(" of an edit of ") + kNames[feature] + " that another command " +
                              (closed.eclosed == Closed::kUndone ? "put back" : "kept");
      if (a_step.blCancel && Succeeded() && inForce == 1)
        Fail(2, "a cancel" + how + " answered success with that edit in force");
      else if (!a_step.blCancel && Succeeded() && inForce == 0)
        Fail(2, "a kept end" + how + " answered success with that edit out of force" +
                    (closed.eclosed == Closed::kKept ? ": " + Difference(closed.snapshot, m_blocks[feature]) : ""));
      else if (!a_step.blCancel && !Succeeded() && inForce == 1)
        Fail(2, "a kept end" + how + " answered " + m_status + " with that edit in force");
      closed = ClosedEdit();
      return;
    }
    // No edit to end: it changes nothing (as every command must leave a
    // feature it does not touch), whatever it answers.
  }

  void SettingChanged(const sortwalk::Step& a_step) {
    for (int feature : a_step.features) {
      Touch(feature);
      Dirty(feature);
      const std::vector<int> before = Shape(m_blocks[feature], feature, nullptr);
      const std::vector<int> now = Shape(After(feature), feature, nullptr);
      if (before != now)
        Fail(3, std::string("a setting change changed the lists of ") + kNames[feature] + " from " +
                    ShapeText(before) + " to " + ShapeText(now));
      const bool inEdit = m_open.blOpen && m_open.iFeature == feature;
      if (inEdit) {
        for (const auto& value : a_step.refused)
          if (value.first == feature) m_open.allowed.insert(value.second);
        continue;
      }
      // Outside an edit only the feature's own values apply; its groups'
      // and rules' elements change nothing.
      bool refused = false;
      for (const auto& value : a_step.refusedOfFeature) refused = refused || value.first == feature;
      if (refused && !Same(After(feature), m_blocks[feature]))
        Fail(1, std::string("a setting change refused outside an edit of ") + kNames[feature] +
                    " left it changed: " + Difference(m_blocks[feature], After(feature)));
      else if (!a_step.featureValues.count(feature) && !Same(After(feature), m_blocks[feature]))
        Fail(3, std::string("a setting change of the groups or rules of ") + kNames[feature] +
                    " outside an edit of it changed it: " + Difference(m_blocks[feature], After(feature)));
    }
  }

  void DeleteOrMove(const sortwalk::Step& a_step) {
    if (a_step.blCancel) return;
    const int feature = a_step.iFeature;
    Touch(feature);
    std::string from = m_blocks[feature];
    bool known = true;
    int count = 0;
    if (m_open.blOpen && m_open.iFeature == feature) from = SettleOwn(&known, &count);
    Dirty(feature);
    if (!known) return;
    std::vector<int> expected = Shape(from, feature, nullptr);
    const std::vector<int> now = Shape(After(feature), feature, nullptr);
    if (Succeeded()) {
      if (a_step.eop == Op::kDelete) {
        if (feature == 0 && a_step.iGroup < 0 && a_step.iItem >= 0 && a_step.iItem < (int)expected.size())
          expected.erase(expected.begin() + a_step.iItem);
        else if (feature == 0 && a_step.iGroup >= 0 && a_step.iGroup < (int)expected.size())
          expected[a_step.iGroup]--;
        else if (feature >= 2 && !expected.empty())
          expected[0]--;
      } else if (feature == 0 && a_step.iItem >= 0 && a_step.iItem < (int)expected.size()) {
        const int other = a_step.iItem + (a_step.blDown ? 1 : -1);
        if (other >= 0 && other < (int)expected.size()) std::swap(expected[a_step.iItem], expected[other]);
      }
    }
    if (now != expected)
      Fail(3, std::string(a_step.eop == Op::kDelete ? "a delete" : "a move") + " answering " + m_status +
                  " left the lists of " + kNames[feature] + " " + ShapeText(now) + " where " + ShapeText(expected) +
                  " was due");
    if (!Succeeded() && !Same(After(feature), from) && a_step.eop == Op::kMove)
      Fail(3, std::string("a refused move changed ") + kNames[feature] + ": " + Difference(from, After(feature)));
  }

  // A set or a load: an open edit of a feature it names is undone first,
  // and an edit of it settled as kept is so no longer.  A load of the
  // profile in force that nothing changed reaches no feature (with no edit
  // open): an edit settled as kept may then still be in force, and its end
  // may answer either way.
  void UndoEdits(const std::set<int>& a_features, bool a_blLoad = false) {
    for (int feature : a_features) {
      Touch(feature);
      Dirty(feature);
      if (m_open.blOpen && m_open.iFeature == feature) {
        ClosedEdit& closed = ClosedOf(feature, m_open.blAdd);
        closed = ClosedEdit();
        closed.eclosed = Closed::kUndone;
        m_open = OpenEdit();
      }
      for (bool add : {false, true}) {
        Closed& closed = ClosedOf(feature, add).eclosed;
        if (closed == Closed::kNone) continue;
        closed = a_blLoad && closed != Closed::kUndone ? Closed::kEither : Closed::kUndone;
      }
    }
  }

  void Set(const sortwalk::Step& a_step) {
    UndoEdits(a_step.features);
    if (!Succeeded()) return;
    // The same configuration set again reports the same.
    for (int feature : a_step.features) {
      const std::string key = a_step.text + "#" + std::to_string(feature);
      auto known = m_sets.find(key);
      if (known == m_sets.end())
        m_sets[key] = After(feature);
      else if (!Same(known->second, After(feature)))
        Fail(4, std::string("a set answered success without its configuration of ") + kNames[feature] +
                    " in force: " + Difference(known->second, After(feature)));
    }
  }

  void Create(const sortwalk::Step& a_step, const Outcome& a_outcome) {
    Saved& saved = m_saved[a_step.text];
    saved = Saved();
    saved.blValid = Succeeded();
    for (int feature = 0; feature < kFeatures; feature++) {
      saved.blocks[feature] = m_blocks[feature];
      saved.known[feature] = true;
    }
    if (m_open.blOpen) {
      // The edit's feature is saved as it was before the edit.
      saved.blocks[m_open.iFeature] = m_open.pre;
      saved.known[m_open.iFeature] = m_open.blKnown;
    }
    for (const std::string& mark : MarksInSaved(a_outcome.saved))
      Fail(1, "the saved profile holds the refused value " + mark);
    m_profile = saved;
    m_profile.blKnown = saved.blValid;
  }

  // Whether the profile's modified state is the one the configuration in
  // force gives: modified when a value differs from the profile, current
  // when none does.  A value a report shows as hidden may or may not be
  // kept by the profile: a difference only there allows either answer.
  void ProfileState(const std::string* a_pafter, const std::string& a_state) {
    bool allKnown = true;
    bool mayDiffer = false;
    for (int feature = 0; feature < kFeatures; feature++) {
      if (!m_profile.known[feature]) {
        allKnown = false;
        continue;
      }
      const std::string& saved = m_profile.blocks[feature];
      if (!Same(a_pafter[feature], saved)) {
        if (a_state == "current")
          Fail(4, std::string("the profile counts as current with ") + kNames[feature] +
                      " other than the profile's: " + Difference(saved, a_pafter[feature]));
        return;
      }
      mayDiffer = mayDiffer || Comparable(a_pafter[feature], {}) != Comparable(saved, {});
    }
    if (allKnown && !mayDiffer && a_state == "modified")
      Fail(4, "the profile counts as modified with the configuration of the profile in force");
  }

  void Load(const sortwalk::Step& a_step) {
    UndoEdits(a_step.features, true);
    auto saved = m_saved.find(a_step.text);
    if (saved == m_saved.end() || !saved->second.blValid || !Succeeded()) {
      // What a load that failed (or of no profile the walk saved) leaves is
      // not pinned down: the walk is checked no further.
      m_blLost = true;
      return;
    }
    for (int feature = 0; feature < kFeatures; feature++)
      if (saved->second.known[feature] && !Same(saved->second.blocks[feature], After(feature)))
        Fail(4, std::string("a load answered success without the profile's ") + kNames[feature] + " in force: " +
                    Difference(saved->second.blocks[feature], After(feature)));
    m_profile = saved->second;
    m_profile.blKnown = true;
  }

  struct Saved {
    bool blValid = false;
    std::string blocks[kFeatures];
    bool known[kFeatures] = {false, false, false, false};
    // As the profile the walk last saved or loaded (Saved of m_profile).
    bool blKnown = false;
  };

  std::string m_blocks[kFeatures];
  bool m_blLost = false;
  OpenEdit m_open;
  ClosedEdit m_closed[kFeatures][2];
  std::map<std::string, Saved> m_saved;
  // What the current profile holds, once the walk saved or loaded one.
  Saved m_profile;
  std::map<std::string, std::string> m_sets;
  // While a command is checked.
  Finding* m_pfinding = nullptr;
  std::string m_status;
  std::set<int> m_touched;
  const std::string* m_after[kFeatures] = {nullptr, nullptr, nullptr, nullptr};
};

// ---------------------------------------------------------------------------
// Running and shrinking.

// Runs the commands from the start (no edit open, the baseline set) and
// gives what each gave back, and the report before the first; an empty
// list when the run itself failed.
typedef std::function<std::vector<Outcome>(const std::vector<Step>&, std::string* a_pstart)> Runner;

// The first command that broke a rule.
inline Finding Check(const std::vector<Step>& a_steps, const std::vector<Outcome>& a_outcomes,
                     const std::string& a_start) {
  Finding finding;
  Model model(a_start);
  for (size_t at = 0; at < a_steps.size() && at < a_outcomes.size(); at++)
    if (!model.Step(a_steps[at], a_outcomes[at], &finding)) {
      finding.iStep = at;
      return finding;
    }
  return finding;
}

inline Finding RunAndCheck(const Runner& a_run, const std::vector<Step>& a_steps) {
  std::string start;
  const std::vector<Outcome> outcomes = a_run(a_steps, &start);
  Finding finding;
  if (outcomes.size() != a_steps.size()) {
    finding.blFound = true;
    finding.iRule = 5;
    finding.iStep = outcomes.size();
    finding.what = "the run gave " + std::to_string(outcomes.size()) + " outcomes for " +
                   std::to_string(a_steps.size()) + " commands";
    return finding;
  }
  return Check(a_steps, outcomes, start);
}

inline std::string Listing(const std::vector<Step>& a_steps, const std::vector<std::string>& a_statuses) {
  std::string text;
  for (size_t at = 0; at < a_steps.size(); at++)
    text += "  " + std::to_string(at + 1) + ". " + Describe(a_steps[at]) +
            (at < a_statuses.size() ? "  -> " + a_statuses[at] : "") + "\n";
  return text;
}

// The shortest failing sequence found from a failing one: the prefix up to
// the failing command, then single commands dropped while the same rule
// still breaks (at most a_iRuns runs).
inline std::vector<Step> Shrink(const Runner& a_run, std::vector<Step> a_steps, Finding* a_pfinding, int a_iRuns) {
  a_steps.resize(a_pfinding->iStep + 1);
  const int rule = a_pfinding->iRule;
  for (size_t at = a_steps.size() - 1; at-- > 0 && a_iRuns > 0;) {
    // A profile a later load names stays.
    bool named = false;
    for (size_t later = at + 1; later < a_steps.size() && a_steps[at].eop == Op::kCreate; later++)
      named = named || (a_steps[later].eop == Op::kLoad && a_steps[later].text == a_steps[at].text);
    if (named) continue;
    std::vector<Step> shorter = a_steps;
    shorter.erase(shorter.begin() + at);
    a_iRuns--;
    const Finding finding = RunAndCheck(a_run, shorter);
    if (finding.blFound && finding.iRule == rule) {
      shorter.resize(finding.iStep + 1);
      a_steps = shorter;
      *a_pfinding = finding;
      if (at > a_steps.size()) at = a_steps.size();
    }
  }
  return a_steps;
}

// The whole account of a failing seed: the rule, the finding and the
// shortest sequence with each command's answer.
inline std::string Account(const Runner& a_run, const std::string& a_origin, const std::vector<Step>& a_steps,
                           Finding a_finding, int a_iRuns) {
  const std::vector<Step> shortest = Shrink(a_run, a_steps, &a_finding, a_iRuns);
  std::string start;
  std::vector<std::string> statuses;
  for (const Outcome& outcome : a_run(shortest, &start)) statuses.push_back(outcome.status);
  return a_origin + ": rule " + std::to_string(a_finding.iRule) + " broken at command " +
         std::to_string(a_finding.iStep + 1) + " of the shortest sequence (" + std::to_string(shortest.size()) +
         " commands, from " + std::to_string(a_steps.size()) + "): " + a_finding.what + "\n" +
         Listing(shortest, statuses);
}

}  // namespace sortwalk

#endif
