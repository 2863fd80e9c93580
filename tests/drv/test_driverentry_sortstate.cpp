// The sort manager keeps one open edit at a time, as a host drives it: the
// stand-in host loads the library from a private installation of the
// simulated sorting model and sends <sortmgrsend> tasks, profile saves and
// profile loads through DriverEntry.  Each row is a road by which that one
// edit once leaked into another feature's commands: a refused setting
// change of one feature beside another feature's edit, a profile load or
// a set over an open edit, a refused begin over an open change, a cancel
// naming another rule, a setting change with no edit open, a multifeed
// add, a cancel with nothing to put back.  And the roads by which an edit
// answered for what it was not: an end of the other kind ending an edit
// whose own end then answered success either way, a size edit kept that
// no profile of it gives back, a refused begin that changed nothing
// counted as a change of the profile.  Every command's answer is
// checked, ends included, and after each a full get: the values a row
// names, how many groups and rules each feature holds, ids that count
// 0, 1, 2 ... in each list, no refused value in force, and where a row
// says so, the very configuration of an earlier step.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <utility>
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

std::string Wrap(const std::string& a_tag, const std::string& a_body) {
  return "<" + a_tag + ">" + a_body + "</" + a_tag + ">";
}

std::string Send(const std::string& a_command) { return Wrap("sortmgrsend", a_command); }

// A configuration of every feature whose profile form holds every value
// its report shows, so that a profile saved and loaded gives the same
// report: barcode sorting of two groups, of two rules and of one,
// multifeed sorting, two patch rules and one size rule.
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
    "</sortbarcoderulegroup>"
    "<sortbarcoderulegroup><sortmgrid>1</sortmgrid><sortbarcodepaperdestination>uppertray"
    "</sortbarcodepaperdestination><sortbarcoderule><sortmgrid>0</sortmgrid><sortbarcodetype>code3of9"
    "</sortbarcodetype></sortbarcoderule></sortbarcoderulegroup></sortbarcodeconfig>"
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
const char kBaselineShape[] = "barcode[2,1] patch[2] size[1]";

// Another configuration, set between saving a profile and loading it.
const char kOther[] =
    "<sortbarcodeconfig><sortbarcodeenable>false</sortbarcodeenable><sortbarcoderulegroup>"
    "<sortbarcodepaperdestination>uppertray</sortbarcodepaperdestination><sortbarcoderule>"
    "<sortbarcodetype>code128</sortbarcodetype></sortbarcoderule></sortbarcoderulegroup></sortbarcodeconfig>"
    "<sortmultifeedconfig><sortmultifeedenable>false</sortmultifeedenable></sortmultifeedconfig>"
    "<sortpatchconfig><sortpatchenable>false</sortpatchenable><sortpatchrule><sortpatchtype>patchtype3"
    "</sortpatchtype></sortpatchrule></sortpatchconfig>"
    "<sortsizeconfig><sortsizeenable>false</sortsizeenable></sortsizeconfig>";
const char kOtherShape[] = "barcode[1] patch[1] size[0]";

const char kGetAll[] =
    "<sortmgrget><sortbarcodeconfig></sortbarcodeconfig><sortmultifeedconfig></sortmultifeedconfig>"
    "<sortpatchconfig></sortpatchconfig><sortsizeconfig></sortsizeconfig></sortmgrget>";

// The values the rows send that the validation refuses.
const char* const kRefused[] = {"bogus", "nosuchtype", "TRUE"};

// The commands of the rows.
std::string Set(const char* a_szConfiguration) { return Send(Wrap("sortmgrset", a_szConfiguration)); }
std::string Create(const std::string& a_name) {
  return "<create><id>profile</id><profileitem><text>" + a_name + "</text></profileitem></create>";
}
std::string Load(const std::string& a_name) {
  return "<set><id>profile</id><profileitem><value>" + a_name + "</value></profileitem></set>";
}
std::string Edit(const char* a_szCommand, const std::string& a_body, bool a_blCancel = false) {
  return Send(Wrap(a_szCommand, a_body + (a_blCancel ? "<cancel>true</cancel>" : "")));
}
std::string BarcodeRule(int a_iGroup, int a_iRule, const std::string& a_values = "") {
  return Wrap("sortbarcodeconfig",
              Wrap("sortbarcoderulegroup", Wrap("sortmgrid", std::to_string(a_iGroup)) +
                                               Wrap("sortbarcoderule", Wrap("sortmgrid", std::to_string(a_iRule)) +
                                                                           a_values)));
}
std::string Rule(const std::string& a_feature, int a_iRule, const std::string& a_values = "") {
  return Wrap("sort" + a_feature + "config",
              Wrap("sort" + a_feature + "rule", (a_iRule < 0 ? "" : Wrap("sortmgrid", std::to_string(a_iRule))) +
                                                   a_values));
}
std::string PatchRule(int a_iRule, const std::string& a_values = "") { return Rule("patch", a_iRule, a_values); }
std::string SizeRule(int a_iRule, const std::string& a_values = "") { return Rule("size", a_iRule, a_values); }
const std::string kSizeSwitchTrue = Wrap("sortsizeconfig", "<sortsizeenable>TRUE</sortsizeenable>");
const std::string kPatchType3 = "<sortpatchtype>patchtype3</sortpatchtype>";
const char kPatchAdded[] = "barcode[2,1] patch[3] size[1]";
std::string BarcodeGroup(int a_iGroup, const std::string& a_values = "") {
  const std::string id = a_iGroup < 0 ? "" : Wrap("sortmgrid", std::to_string(a_iGroup));
  return Wrap("sortbarcodeconfig", Wrap("sortbarcoderulegroup", id + a_values));
}
const std::string kBarcodeGroup =
    BarcodeGroup(-1, "<sortbarcodepaperdestination>uppertray</sortbarcodepaperdestination>");
const char kGroupAdded[] = "barcode[2,1,0] patch[2] size[1]";
const std::string kUpperTray = "<sortsizepaperdestination>uppertray</sortsizepaperdestination>";
const char kSizeAdded[] = "barcode[2,1] patch[2] size[2]";
// Two size rules: shorter than 5000 to the upper tray, longer than 6000 to
// the upper tray; then size sorting without rules.
const char kSizePair[] =
    "<sortsizeconfig><sortsizeenable>true</sortsizeenable>"
    "<sortsizerule><sortsizelengthmode>lessthan</sortsizelengthmode><sortsizelength1>5000</sortsizelength1>"
    "</sortsizerule><sortsizerule><sortsizepaperdestination>uppertray</sortsizepaperdestination>"
    "<sortsizelengthmode>greaterthan</sortsizelengthmode><sortsizelength1>6000</sortsizelength1></sortsizerule>"
    "</sortsizeconfig>";
const char kSizeOff[] = "<sortsizeconfig><sortsizeenable>false</sortsizeenable></sortsizeconfig>";
const std::string kCount4 = "<sortpatchfollowingcount>4</sortpatchfollowingcount>";
const std::string kDeleteImage = "<sortpatchdeleteimage>true</sortpatchdeleteimage>";

// What the full get after a command must show: values by their place
// ("patch/1 sortpatchtype" is the type of the second patch rule, "barcode/0/1
// sortbarcodeside" the side of the second rule of the first group,
// "multifeed sortmultifeedenable" the switch) and "shape", how many rules
// each group, the patch and the size sorting hold.
using Checks = std::vector<std::pair<std::string, std::string>>;

struct Step {
  std::string command;
  const char* szAnswer;
  Checks checks;
  // The full get after the step is the one after this earlier step (-1:
  // none), the selected-item marks aside.
  int iSameAs;
  // The command saves a profile of this name: its file holds no refused
  // value and as many groups and rules as the configuration in force.
  const char* szProfile;
  // A text the command's reply holds (null: none asked for).
  const char* szReplyHas;
};

Step Do(const std::string& a_command, const char* a_szAnswer, Checks a_checks = {}, int a_iSameAs = -1) {
  return Step{a_command, a_szAnswer, std::move(a_checks), a_iSameAs, nullptr, nullptr};
}
Step Save(const char* a_szName, int a_iSameAs) {
  return Step{Create(a_szName), "success", {}, a_iSameAs, a_szName, nullptr};
}
// The profile list, whose current profile is in the state given.
Step ProfileState(const char* a_szState, int a_iSameAs) {
  static const std::string kModified = "<profilestate>modified</profilestate>";
  static const std::string kCurrent = "<profilestate>current</profilestate>";
  Step step = Do("<get><id>profilelist</id></get>", "success", {}, a_iSameAs);
  step.szReplyHas = std::string(a_szState) == "modified" ? kModified.c_str() : kCurrent.c_str();
  return step;
}
// Export and import of every profile through a package in the row's folder
// ("{dir}" stands for it).
const char kExport[] = "<export><id>profilelist</id><filename>{dir}/profiles.pkg</filename></export>";
const char kImport[] = "<import><id>profilelist</id><filename>{dir}/profiles.pkg</filename></import>";
Step SetBaseline() { return Do(Set(kBaseline), "success", {{"shape", kBaselineShape}}); }
Step SetOther() { return Do(Set(kOther), "success", {{"shape", kOtherShape}}); }

struct Row {
  const char* szName;
  std::vector<Step> steps;
};

void PrintTo(const Row& a_row, std::ostream* a_pos) { *a_pos << a_row.szName; }

std::vector<Row> Rows() {
  const Checks untouched = {{"shape", kBaselineShape},
                            {"patch/0 sortpatchtype", "patchtype1"},
                            {"patch/0 sortpatchfollowingcount", "3"},
                            {"patch/1 sortpatchtype", "patchtype2"},
                            {"patch/1 sortpatchdeleteimage", "false"},
                            {"size/0 sortsizelengthmode", "greaterthan"}};
  const Checks sizePair = {{"size/0 sortsizelengthmode", "lessthan"},
                           {"size/0 sortsizelength1", "5000"},
                           {"size/1 sortsizelengthmode", "greaterthan"},
                           {"size/1 sortsizelength1", "6000"}};
  const Checks count4 = {{"shape", kBaselineShape},
                         {"patch/0 sortpatchtype", "patchtype1"},
                         {"patch/0 sortpatchfollowingcount", "4"},
                         {"patch/1 sortpatchtype", "patchtype2"}};
  // A setting change of a rule of a feature whose edit is not the open one
  // reads none of the rule's values: nothing is refused, nothing changes,
  // and it answers success, as it does with a valid value.
  return {
      // The patch type refused beside a barcode edit never comes into
      // force, nor into a profile, and the profile loads back whole.
      {"RefusedSettingOfAnotherFeatureBesideAChange",
       {SetBaseline(),
        Do(Edit("sortmgrchangebegin", BarcodeRule(0, 1, "<sortbarcodeside>bothsides</sortbarcodeside>")), "success",
           {{"barcode/0/1 sortbarcodeside", "bothsides"}}),
        Do(Send(Wrap("sortmgrsettingchanged", PatchRule(1, "<sortpatchtype>bogus</sortpatchtype>"))), "success",
           {{"shape", kBaselineShape}, {"patch/1 sortpatchtype", "patchtype2"}}),
        Do(Edit("sortmgrchangeend", BarcodeRule(0, 1)), "success",
           {{"barcode/0/1 sortbarcodeside", "bothsides"}, {"patch/1 sortpatchtype", "patchtype2"}}),
        Save("Refused beside a change", 3), SetOther(), Do(Load("Refused beside a change"), "success", {}, 4)}},
      // The same with the roles turned: a patch edit open, refused values of
      // the size and the barcode sorting.
      {"RefusedSettingsOfOtherFeaturesBesideAPatchChange",
       {SetBaseline(), Do(Edit("sortmgrchangebegin", PatchRule(0, kCount4)), "success", count4),
        Do(Send(Wrap("sortmgrsettingchanged", SizeRule(0, "<sortsizelengthmode>bogus</sortsizelengthmode>"))),
           "success",
           {{"size/0 sortsizelengthmode", "greaterthan"}}),
        Do(Send(Wrap("sortmgrsettingchanged", BarcodeRule(0, 0, "<sortbarcodetype>nosuchtype</sortbarcodetype>"))),
           "success", {{"barcode/0/0 sortbarcodetype", "qrcode"}}),
        Do(Edit("sortmgrchangeend", PatchRule(0)), "success",
           {{"shape", kBaselineShape},
            {"patch/0 sortpatchfollowingcount", "4"},
            {"size/0 sortsizelengthmode", "greaterthan"},
            {"barcode/0/0 sortbarcodetype", "qrcode"}}),
        Save("Refused beside a patch change", 4), SetOther(),
        Do(Load("Refused beside a patch change"), "success", {}, 5)}},
      // The open "edit" is a refused begin that no end closes: the set of
      // another configuration undoes it, so that its kept end fails.
      {"RefusedSettingOfAnotherFeatureBesideARefusedBegin",
       {SetBaseline(), Do(Edit("sortmgrchangebegin", kSizeSwitchTrue), "fail", untouched, 0),
        Do(Send(Wrap("sortmgrsettingchanged", PatchRule(1, "<sortpatchtype>bogus</sortpatchtype>"))), "success",
           untouched, 0),
        Save("Refused beside a refused begin", 0), SetOther(),
        Do(Load("Refused beside a refused begin"), "success", untouched, 3),
        Do(Edit("sortmgrchangeend", Wrap("sortsizeconfig", "")), "fail", {}, 3)}},
      // A load over an open edit opened by a refused begin puts the profile
      // in force; so does a set.
      {"ProfileLoadOverARefusedBegin",
       {SetBaseline(), Save("Loaded over a refused begin", 0), SetOther(),
        Do(Edit("sortmgrchangebegin", kSizeSwitchTrue), "fail", {{"size sortsizeenable", "false"}}, 2),
        Do(Load("Loaded over a refused begin"), "success", untouched, 1),
        Do(Edit("sortmgrchangebegin", kSizeSwitchTrue), "fail", {{"size sortsizeenable", "true"}}, 1),
        Do(Set(kOther), "success", {{"shape", kOtherShape}}, 2),
        Do(Edit("sortmgrchangeend", Wrap("sortsizeconfig", "")), "fail", {}, 2)}},
      // A load over an open change puts the profile in force; the change's
      // end then fails and keeps nothing.
      {"ProfileLoadOverAChange",
       {SetBaseline(), Save("Loaded over a change", 0), SetOther(),
        Do(Edit("sortmgrchangebegin", PatchRule(0, kDeleteImage)), "success",
           {{"shape", kOtherShape}, {"patch/0 sortpatchtype", "patchtype3"}, {"patch/0 sortpatchdeleteimage", "true"}}),
        Do(Load("Loaded over a change"), "success", untouched, 1),
        Do(Edit("sortmgrchangeend", PatchRule(0)), "fail", untouched, 1)}},
      // An add begin refused over an open change of the same feature settles
      // the change first: its value stays, and its end answers success.
      {"RefusedAddBeginOverAChange",
       {SetBaseline(), Do(Edit("sortmgrchangebegin", PatchRule(0, kCount4)), "success", count4),
        Do(Edit("sortmgraddbegin", PatchRule(-1, "<sortpatchtype>bogus</sortpatchtype>")), "fail", count4, 1),
        Do(Edit("sortmgraddend", PatchRule(-1), true), "success", count4, 1),
        Do(Edit("sortmgrchangeend", PatchRule(0)), "success", count4, 1)}},
      // A cancel naming another rule than its begin puts back the rule the
      // begin copied and leaves the other.
      {"CancelNamingAnotherRule",
       {SetBaseline(), Do(Edit("sortmgrchangebegin", PatchRule(0, kCount4)), "success", count4),
        Do(Edit("sortmgrchangeend", PatchRule(1), true), "success",
           {{"shape", kBaselineShape},
            {"patch/0 sortpatchtype", "patchtype1"},
            {"patch/0 sortpatchfollowingcount", "3"},
            {"patch/1 sortpatchtype", "patchtype2"},
            {"patch/1 sortpatchfollowingcount", "1"}},
           0)}},
      // A second change begin settles the first as kept: the cancel puts
      // back only the second rule, and a cancel of the first fails.
      {"CancelAfterASecondChangeBegin",
       {SetBaseline(), Do(Edit("sortmgrchangebegin", PatchRule(0, kCount4)), "success", count4),
        Do(Edit("sortmgrchangebegin", PatchRule(1, kDeleteImage)), "success",
           {{"shape", kBaselineShape},
            {"patch/0 sortpatchfollowingcount", "4"},
            {"patch/1 sortpatchdeleteimage", "true"}}),
        Do(Edit("sortmgrchangeend", PatchRule(1), true), "success",
           {{"shape", kBaselineShape},
            {"patch/0 sortpatchfollowingcount", "4"},
            {"patch/1 sortpatchtype", "patchtype2"},
            {"patch/1 sortpatchdeleteimage", "false"}}),
        Do(Edit("sortmgrchangeend", PatchRule(0), true), "fail", {}, 3)}},
      // With no edit open, a setting change of a rule changes no list.
      {"SettingChangeOutsideAnEdit",
       {SetBaseline(),
        Do(Send(Wrap("sortmgrsettingchanged", BarcodeRule(0, 1, "<sortbarcodeside>bothsides</sortbarcodeside>"))),
           "success", {{"shape", kBaselineShape}, {"barcode/0/1 sortbarcodeside", "front"}}, 0)}},
      // A multifeed add has no item to make: its kept end keeps it.
      {"MultifeedAdd",
       {SetBaseline(),
        Do(Edit("sortmgraddbegin", Wrap("sortmultifeedconfig", "<sortmultifeedenable>false</sortmultifeedenable>")),
           "success", {{"multifeed sortmultifeedenable", "false"}}),
        Do(Edit("sortmgraddend", Wrap("sortmultifeedconfig", "")), "success",
           {{"shape", kBaselineShape}, {"multifeed sortmultifeedenable", "false"}})}},
      // A cancel with no copy to put back fails: no change at all, and a
      // change its rule's delete settled.
      {"CancelWithNothingToPutBack",
       {SetBaseline(), Do(Edit("sortmgrchangeend", SizeRule(0), true), "fail", untouched, 0),
        Do(Edit("sortmgrchangebegin", PatchRule(1, kDeleteImage)), "success", {{"patch/1 sortpatchdeleteimage", "true"}}),
        Do(Edit("sortmgrdelete", PatchRule(1)), "success",
           {{"shape", "barcode[2,1] patch[1] size[1]"}, {"patch/0 sortpatchtype", "patchtype1"}}),
        Do(Edit("sortmgrchangeend", PatchRule(1), true), "fail", {}, 3)}},
      // An end of the other kind ends the open add; the add's own end then
      // answers for what became of it: a cancel fails with the add kept,
      // and a kept end fails with the add undone.  A patch rule, a barcode
      // group and a size rule.
      {"PatchAddKeptByAChangeEndThenCancelled",
       {SetBaseline(), Do(Edit("sortmgraddbegin", PatchRule(-1, kPatchType3)), "success", {{"shape", kPatchAdded}}),
        Do(Edit("sortmgrchangeend", PatchRule(0)), "success",
           {{"shape", kPatchAdded}, {"patch/2 sortpatchtype", "patchtype3"}}),
        Do(Edit("sortmgraddend", PatchRule(-1), true), "fail", {{"shape", kPatchAdded}}, 2)}},
      {"PatchAddUndoneByACancelledChangeEndThenKept",
       {SetBaseline(), Do(Edit("sortmgraddbegin", PatchRule(-1, kPatchType3)), "success", {{"shape", kPatchAdded}}),
        Do(Edit("sortmgrchangeend", PatchRule(0), true), "success", untouched, 0),
        Do(Edit("sortmgraddend", PatchRule(-1)), "fail", untouched, 0)}},
      {"BarcodeGroupAddKeptByAChangeEndThenCancelled",
       {SetBaseline(), Do(Edit("sortmgraddbegin", kBarcodeGroup), "success", {{"shape", kGroupAdded}}),
        Do(Edit("sortmgrchangeend", BarcodeGroup(0)), "success", {{"shape", kGroupAdded}}),
        Do(Edit("sortmgraddend", BarcodeGroup(-1), true), "fail", {{"shape", kGroupAdded}}, 2)}},
      {"BarcodeGroupAddUndoneByACancelledChangeEndThenKept",
       {SetBaseline(), Do(Edit("sortmgraddbegin", kBarcodeGroup), "success", {{"shape", kGroupAdded}}),
        Do(Edit("sortmgrchangeend", BarcodeGroup(0), true), "success", untouched, 0),
        Do(Edit("sortmgraddend", BarcodeGroup(-1)), "fail", untouched, 0)}},
      {"SizeAddKeptByAChangeEndThenCancelled",
       {SetBaseline(), Do(Edit("sortmgraddbegin", SizeRule(-1, kUpperTray)), "success", {{"shape", kSizeAdded}}),
        Do(Edit("sortmgrchangeend", SizeRule(0)), "success", {{"shape", kSizeAdded}}),
        Do(Edit("sortmgraddend", SizeRule(-1), true), "fail", {{"shape", kSizeAdded}}, 2)}},
      {"SizeAddUndoneByACancelledChangeEndThenKept",
       {SetBaseline(), Do(Edit("sortmgraddbegin", SizeRule(-1, kUpperTray)), "success", {{"shape", kSizeAdded}}),
        Do(Edit("sortmgrchangeend", SizeRule(0), true), "success", untouched, 0),
        Do(Edit("sortmgraddend", SizeRule(-1)), "fail", untouched, 0)}},
      // The same turned round: a change ended by an add end.
      {"PatchChangeKeptByAnAddEndThenCancelled",
       {SetBaseline(), Do(Edit("sortmgrchangebegin", PatchRule(0, kCount4)), "success", count4),
        Do(Edit("sortmgraddend", PatchRule(-1)), "success", count4, 1),
        Do(Edit("sortmgrchangeend", PatchRule(0), true), "fail", count4, 1)}},
      {"PatchChangeUndoneByACancelledAddEndThenKept",
       {SetBaseline(), Do(Edit("sortmgrchangebegin", PatchRule(0, kCount4)), "success", count4),
        Do(Edit("sortmgraddend", PatchRule(-1), true), "success", untouched, 0),
        Do(Edit("sortmgrchangeend", PatchRule(0)), "fail", untouched, 0)}},
      // A size change that the checks of each rule alone take, but that a
      // profile would give back otherwise (the load bounds the second rule
      // by the first): its kept end fails and leaves the rules as they
      // were, and a profile of them loads back as it was saved.
      {"SizeChangeNoProfileGivesBack",
       {Do(Set(kSizePair), "success", sizePair),
        Do(Edit("sortmgrchangebegin", SizeRule(0, "<sortsizelengthmode>greaterthan</sortsizelengthmode>")),
           "success", {{"size/0 sortsizelengthmode", "between"}, {"size/1 sortsizelength1", "6000"}}),
        Do(Edit("sortmgrchangeend", SizeRule(0)), "fail", sizePair, 0), Save("Size pair", 0),
        Do(Set(kSizeOff), "success", {{"size sortsizeenable", "false"}}),
        Do(Load("Size pair"), "success", sizePair, 0)}},
      // One the load gives back is kept.
      {"SizeChangeAProfileGivesBack",
       {Do(Set(kSizePair), "success", sizePair),
        Do(Edit("sortmgrchangebegin", SizeRule(0, "<sortsizelength1>4000</sortsizelength1>")), "success",
           {{"size/0 sortsizelength1", "4000"}}),
        Do(Edit("sortmgrchangeend", SizeRule(0)), "success",
           {{"size/0 sortsizelength1", "4000"}, {"size/1 sortsizelength1", "6000"}}),
        Save("Size pair changed", 2), Do(Set(kSizeOff), "success", {{"size sortsizeenable", "false"}}),
        Do(Load("Size pair changed"), "success", {{"size/0 sortsizelength1", "4000"}}, 2)}},
      // A refused begin that changed nothing is no change of the profile:
      // export and import go on, the profile list shows it current.  A
      // load of it still ends the edit (were it passed over, the kept end
      // after it would keep the edit).
      {"RefusedBeginLeavesTheProfileAsItWas",
       {SetBaseline(), Save("Exported", 0), Do(kExport, "success", {}, 0), ProfileState("current", 0),
        Do(Edit("sortmgrchangebegin", kSizeSwitchTrue), "fail", untouched, 0), ProfileState("current", 0),
        Do(kExport, "success", {}, 0), Do(Load("Exported"), "success", untouched, 0),
        Do(Edit("sortmgrchangeend", Wrap("sortsizeconfig", "")), "fail", untouched, 0),
        Do(Edit("sortmgrchangebegin", kSizeSwitchTrue), "fail", untouched, 0), Do(kImport, "success")}},
      // An open edit that changed the profile still counts.
      {"OpenChangeCountsAsAChangeOfTheProfile",
       {SetBaseline(), Save("Changed", 0), Do(Edit("sortmgrchangebegin", PatchRule(0, kCount4)), "success", count4),
        ProfileState("modified", 2), Do(kExport, "notavailable", {}, 2),
        Do(Edit("sortmgrchangeend", PatchRule(0), true), "success", untouched, 0), ProfileState("current", 0)}},
  };
}

// A full get's report read into the places of its values, its shape, and
// each item whose id is not its place in its list.
struct Reading {
  std::map<std::string, std::string> values;
  std::vector<std::string> misnumbered;
};

Reading Read(const std::string& a_report) {
  static const std::map<std::string, std::string> kFeatures = {{"sortbarcodeconfig", "barcode"},
                                                               {"sortmultifeedconfig", "multifeed"},
                                                               {"sortpatchconfig", "patch"},
                                                               {"sortsizeconfig", "size"}};
  static const char* const kItems[] = {"sortbarcoderulegroup", "sortbarcoderule", "sortpatchrule", "sortsizerule"};
  Reading reading;
  std::vector<std::string> places;
  std::map<std::string, int> children;
  std::string id;
  auto textAfter = [&](size_t a_at) {
    std::string text = a_report.substr(a_at, a_report.find("</", a_at) - a_at);
    if (text.compare(0, 9, "<![CDATA[") == 0) text = text.substr(9, text.size() - 12);
    return text;
  };
  for (size_t at = a_report.find('<'); at != std::string::npos; at = a_report.find('<', at + 1)) {
    const size_t close = a_report.find('>', at);
    if (close == std::string::npos) break;
    const std::string tag = a_report.substr(at + 1, close - at - 1);
    const bool end = !tag.empty() && tag[0] == '/';
    const std::string name = end ? tag.substr(1) : tag;
    const bool item = std::find(std::begin(kItems), std::end(kItems), name) != std::end(kItems);
    if (kFeatures.count(name) || item) {
      if (end) {
        if (!places.empty()) places.pop_back();
        continue;
      }
      const std::string parent = places.empty() ? "" : places.back();
      places.push_back(item ? parent + "/" + std::to_string(children[parent]++) : kFeatures.at(name));
      children[places.back()] = 0;
    } else if (end || places.empty()) {
      continue;
    } else if (name == "sortmgrid") {
      const std::string& place = places.back();
      if (place.substr(place.rfind('/') + 1) != textAfter(close + 1))
        reading.misnumbered.push_back(place + " has the id " + textAfter(close + 1));
    } else if (name == "id") {
      id = textAfter(close + 1);
    } else if (name == "valuecurrent") {
      reading.values[places.back() + " " + id] = textAfter(close + 1);
    }
  }
  std::string barcode;
  for (int group = 0; children.count("barcode/" + std::to_string(group)); group++)
    barcode += (group ? "," : "") + std::to_string(children["barcode/" + std::to_string(group)]);
  reading.values["shape"] = "barcode[" + barcode + "] patch[" + std::to_string(children["patch"]) + "] size[" +
                            std::to_string(children["size"]) + "]";
  return reading;
}

std::string RefusedInForce(const std::string& a_report) {
  for (const char* value : kRefused)
    if (a_report.find(std::string("<valuecurrent>") + value + "<") != std::string::npos) return value;
  return "";
}

// The profile file of a name under the installation's writable folders.
std::string ProfileFile(const testsupport::TempDir& a_dir, const std::string& a_name) {
  std::string files;
  testsupport::RunProgram({"grep", "-rlF", "<id><![CDATA[" + a_name + "]]></id>", a_dir / "var"}, &files);
  if (files.empty() || files.find('\n') != files.size() - 1) return "";
  return testsupport::ReadFileText(files.substr(0, files.size() - 1));
}

class SortStateRow : public drvtest::HostSessionTest, public testing::WithParamInterface<Row> {
 protected:
  void SetUp() override { Install(kModel); }
};

// One session per row, so that no row starts inside what another left.
TEST_P(SortStateRow, AnswersAndLeavesWhatTheOneOpenEditAllows) {
  const Row& row = GetParam();
  std::vector<std::string> bodies;
  for (const Step& step : row.steps) {
    std::string body = step.command;
    const size_t dir = body.find("{dir}");
    if (dir != std::string::npos) body.replace(dir, 5, m_dir.path());
    bodies.push_back(body);
    bodies.push_back(Send(kGetAll));
  }
  const std::vector<std::string> replies = Session(bodies);
  ASSERT_EQ(bodies.size(), replies.size());
  testsupport::XmlBatch batch(m_dir.path());
  std::vector<std::string> reports;
  for (size_t at = 0; at < row.steps.size(); at++) {
    const Step& step = row.steps[at];
    const std::string label = "step " + std::to_string(at) + ": " + step.command.substr(0, 160);
    const std::string& reply = replies[2 * at];
    const std::string& get = replies[2 * at + 1];
    batch.Add(label, reply);
    batch.Add(label + ": the full get after it", get);
    EXPECT_EQ(step.szAnswer, Status(reply)) << label << "\n" << reply.substr(0, 600);
    if (step.szReplyHas) {
      EXPECT_NE(std::string::npos, reply.find(step.szReplyHas)) << label << "\n" << reply;
    }
    ASSERT_EQ("success", Status(get)) << label << ": the full get after it\n" << get.substr(0, 400);
    reports.push_back(Report(get));
    const std::string& report = reports.back();
    const Reading reading = Read(report);
    EXPECT_EQ("", RefusedInForce(report)) << label;
    EXPECT_TRUE(reading.misnumbered.empty()) << label << ": " << reading.misnumbered.front();
    for (const auto& check : step.checks) {
      const auto found = reading.values.find(check.first);
      EXPECT_EQ(check.second, found == reading.values.end() ? "(none)" : found->second)
          << label << ": " << check.first;
    }
    if (step.iSameAs >= 0) {
      EXPECT_EQ("", Difference(reports[step.iSameAs], report)) << label << ": the full get after step "
                                                               << step.iSameAs;
    }
    if (step.szProfile) {
      const std::string file = ProfileFile(m_dir, step.szProfile);
      const std::string sorter = Element(file, "sorter");
      ASSERT_NE("", sorter) << label << ": no profile file with a sorter block";
      for (const char* value : kRefused)
        EXPECT_EQ(std::string::npos, sorter.find(std::string(">") + value + "<")) << label << ": " << value;
      for (const char* element : {"sortbarcoderulegroup", "sortbarcoderule", "sortpatchrule", "sortsizerule"}) {
        const std::string open = std::string("<") + element + ">";
        EXPECT_EQ(testsupport::CountOf(report, open), testsupport::CountOf(sorter, open)) << label << ": " << element;
      }
    }
  }
  const std::vector<std::string> refused = batch.Refused();
  EXPECT_TRUE(refused.empty()) << refused.size() << " replies refused by xmllint; the first: "
                               << (refused.empty() ? "" : refused.front().substr(0, 400));
  std::string logged;
  testsupport::RunProgram({"grep", "-rhF", "Error setting Sorter data from Profile", m_dir / "var"}, &logged);
  EXPECT_EQ("", logged);
}

INSTANTIATE_TEST_SUITE_P(EachRoad, SortStateRow, testing::ValuesIn(Rows()),
                         [](const testing::TestParamInfo<Row>& a_info) { return std::string(a_info.param.szName); });

}  // namespace
