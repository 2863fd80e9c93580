// The sort manager as a host reaches it: the stand-in host loads the
// library from a private installation of the simulated sorting model,
// whose inquiry reports barcode, multifeed, patch and size sorting, and
// sends <sortmgrsend> tasks through DriverEntry.  A get reports every
// configuration; hostile texts in every value kind leave every reply one
// XML document for xmllint, and a set that fails leaves the configuration.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "db/db_cdbsorter.h"
#include "tests/db/test_cdbsorter_hostile.h"
#include "tests/drv/test_drv_hostsession.h"
#include "tests/drv/test_sortreports.h"
#include "tests/support/xml_batch.h"

using drvtest::Element;
using drvtest::Status;
using sortreports::Difference;

namespace {

const char kModel[] = "simsort";

class SortEntryTest : public drvtest::HostSessionTest {
 protected:
  void SetUp() override { Install(kModel); }
  static std::string Send(const std::string& a_command) { return "<sortmgrsend>" + a_command + "</sortmgrsend>"; }
};

// The model's scanner sorts by all four: a get reports each configuration,
// and a set is read back.
TEST_F(SortEntryTest, AGetReportsEveryConfigurationOfTheModel) {
  const std::vector<std::string> replies =
      Session({Send(sortertest::kGetAll), Send("<sortmgrset>" + sortertest::Baseline() + "</sortmgrset>"),
               Send(sortertest::kGetAll)});
  ASSERT_EQ(3u, replies.size());
  for (const std::string& reply : replies) {
    EXPECT_EQ("success", Status(reply)) << reply;
    EXPECT_EQ("completelist", Element(reply, "sortmgrreporttype")) << reply;
    EXPECT_TRUE(drvtest::WellFormed(m_dir, reply)) << reply;
    for (const char* config : {"sortbarcodeconfig", "sortmultifeedconfig", "sortpatchconfig", "sortsizeconfig"})
      EXPECT_NE("", Element(reply, config)) << config << "\n" << reply;
  }
  EXPECT_NE(std::string::npos, replies[0].find("<id>sortbarcodeenable</id>"));
  EXPECT_NE(std::string::npos, replies[0].find("<id>sortpatchenable</id>"));
  EXPECT_NE(std::string::npos, replies[0].find("<id>sortsizeenable</id>"));
  EXPECT_EQ(0u, testsupport::CountOf(replies[0], "<sortbarcoderulegroup>"));
  EXPECT_EQ(1u, testsupport::CountOf(replies[2], "<sortbarcoderulegroup>"));
  EXPECT_EQ(2u, testsupport::CountOf(replies[2], "<sortbarcoderule>"));
  EXPECT_EQ(2u, testsupport::CountOf(replies[2], "<sortpatchrule>"));
  EXPECT_EQ(2u, testsupport::CountOf(replies[2], "<sortsizerule>"));
  EXPECT_NE(std::string::npos, replies[2].find("<id>sortbarcodetype</id>\n\t\t<access>enabled</access>\n\t\t"
                                               "<valuecurrent>qrcode</valuecurrent>"));
}

// A change that names its rule and carries a paper destination neither
// rule of the baseline has, for the patch and the size rules: it goes to
// the rule named; cancelled, every rule is as before; kept, only that rule
// changed.
TEST_F(SortEntryTest, AChangeNamingItsRuleEditsThatRule) {
  for (const auto& feature : {std::make_pair(std::string("patch"), std::string("uppertray")),
                              std::make_pair(std::string("size"), std::string("rearexit"))}) {
    const std::string& name = feature.first;
    const std::string& fresh = feature.second;
    const std::string config = "sort" + name + "config", rule = "sort" + name + "rule";
    const std::string destination = "sort" + name + "paperdestination";
    const std::string get = "<sortmgrget><" + config + "></" + config + "></sortmgrget>";
    const std::string begin = "<sortmgrchangebegin><" + config + "><" + rule + "><sortmgrid>0</sortmgrid><" +
                              destination + ">" + fresh + "</" + destination + "></" + rule + "></" + config +
                              "></sortmgrchangebegin>";
    auto end = [&](bool a_blCancel) {
      return "<sortmgrchangeend><" + config + "><" + rule + "><sortmgrid>0</sortmgrid></" + rule + "></" + config +
             ">" + (a_blCancel ? "<cancel>true</cancel>" : "") + "</sortmgrchangeend>";
    };
    const std::vector<std::string> replies =
        Session({Send("<sortmgrset>" + sortertest::Baseline() + "</sortmgrset>"), Send(get), Send(begin),
                 Send(end(true)), Send(get), Send(begin), Send(end(false)), Send(get)});
    ASSERT_EQ(8u, replies.size()) << name;
    for (const std::string& reply : replies) EXPECT_EQ("success", Status(reply)) << name << "\n" << reply;
    // The destination of each rule of a report, in order.
    auto destinations = [&](const std::string& a_reply) {
      std::vector<std::string> values;
      const std::regex value("<id>" + destination + "</id>\\s*<access>[^<]*</access>\\s*<valuecurrent>([^<]*)<");
      for (std::sregex_iterator m(a_reply.begin(), a_reply.end(), value), last; m != last; ++m) values.push_back((*m)[1]);
      return values;
    };
    const std::vector<std::string> before = destinations(replies[1]);
    ASSERT_EQ(2u, before.size()) << replies[1];
    ASSERT_NE(fresh, before[0]) << name;
    ASSERT_NE(fresh, before[1]) << name;
    EXPECT_EQ(before, destinations(replies[4])) << name << ": the cancelled change";
    EXPECT_EQ((std::vector<std::string>{fresh, before[1]}), destinations(replies[7])) << name;
  }
}

// The roads by which a host's value comes into the configuration in force,
// for values around what the reply of a full get can hold with the host's
// envelope.  A road is the commands that bring the value (kValue marks its
// place) after commands that set its scene; the last command decides
// whether the value stays.
const char kValue[] = "@VALUE@";

struct LargeValueRoad {
  std::string name;
  int iFeature;
  std::vector<std::string> scene;
  std::vector<std::string> commands;
  // Under the bound, the last command answers success and the value is in
  // force.  Otherwise the value is one the feature's checks refuse, and
  // what it answers is the feature's own business.
  bool blKeptUnder;
  // The last command's answer past the bound, after which the
  // configuration is the one before the road.
  std::string overStatus;
};

void PrintTo(const LargeValueRoad& a_road, std::ostream* a_pos) { *a_pos << a_road.name; }

std::string Replaced(std::string a_text, const std::string& a_value) {
  const size_t at = a_text.find(kValue);
  return at == std::string::npos ? a_text : a_text.replace(at, strlen(kValue), a_value);
}

std::vector<LargeValueRoad> LargeValueRoads() {
  const std::string barcodeSwitch =
      "<sortbarcodeconfig><sortbarcodeuserotatedimage>" + std::string(kValue) + "</sortbarcodeuserotatedimage>";
  const std::string group0 = "<sortbarcoderulegroup><sortmgrid>0</sortmgrid></sortbarcoderulegroup>";
  const std::string changeBarcode =
      "<sortmgrchangebegin>" + barcodeSwitch + "</sortbarcodeconfig></sortmgrchangebegin>";
  const std::string endBarcode = "<sortmgrchangeend><sortbarcodeconfig></sortbarcodeconfig></sortmgrchangeend>";
  const std::string changeGroup0 = "<sortmgrchangebegin><sortbarcodeconfig>" + group0 +
                                   "</sortbarcodeconfig></sortmgrchangebegin>";
  auto endGroup0 = [&](bool a_blCancel) {
    return "<sortmgrchangeend><sortbarcodeconfig>" + group0 + "</sortbarcodeconfig>" +
           (a_blCancel ? "<cancel>true</cancel>" : "") + "</sortmgrchangeend>";
  };
  auto rule0 = [](const std::string& a_feature, const std::string& a_element) {
    return "<sort" + a_feature + "config><sort" + a_feature + "rule><sortmgrid>0</sortmgrid><" + a_element + ">" +
           kValue + "</" + a_element + "></sort" + a_feature + "rule></sort" + a_feature + "config>";
  };
  auto newRule = [](const std::string& a_feature, const std::string& a_element) {
    return "<sort" + a_feature + "config><sort" + a_feature + "rule><" + a_element + ">" + kValue + "</" +
           a_element + "></sort" + a_feature + "rule></sort" + a_feature + "config>";
  };
  auto endRule0 = [](const std::string& a_feature) {
    return "<sort" + a_feature + "config><sort" + a_feature + "rule><sortmgrid>0</sortmgrid></sort" + a_feature +
           "rule></sort" + a_feature + "config>";
  };
  auto empty = [](const std::string& a_feature) {
    return "<sort" + a_feature + "config></sort" + a_feature + "config>";
  };
  auto wrap = [](const std::string& a_command, const std::string& a_body) {
    return "<" + a_command + ">" + a_body + "</" + a_command + ">";
  };
  return {
      {"Set", 0, {}, {wrap("sortmgrset", sortertest::WithValue(sortertest::kValueKinds[1], kValue))}, true, "fail"},
      // The road the fault was found on: a change of nothing but the
      // switch, ended with an empty element (the issue's 500,000 bytes are
      // one of the sizes).
      {"ChangeEnd", 0, {}, {changeBarcode, endBarcode}, true, "fail"},
      {"AddEndOfAGroup", 0, {},
       {wrap("sortmgraddbegin", barcodeSwitch + "<sortbarcoderulegroup><sortbarcodepaperdestination>uppertray"
                                                "</sortbarcodepaperdestination></sortbarcoderulegroup>"
                                                "</sortbarcodeconfig>"),
        wrap("sortmgraddend", "<sortbarcodeconfig><sortbarcoderulegroup></sortbarcoderulegroup></sortbarcodeconfig>")},
       true, "fail"},
      {"AddEndOfARule", 0, {},
       {wrap("sortmgraddbegin", barcodeSwitch + "<sortbarcoderulegroup><sortmgrid>0</sortmgrid><sortbarcoderule>"
                                                "<sortbarcodetype>code128</sortbarcodetype></sortbarcoderule>"
                                                "</sortbarcoderulegroup></sortbarcodeconfig>"),
        wrap("sortmgraddend", "<sortbarcodeconfig><sortbarcoderulegroup><sortmgrid>0</sortmgrid><sortbarcoderule>"
                              "</sortbarcoderule></sortbarcoderulegroup></sortbarcodeconfig>")},
       true, "fail"},
      {"SettingChangedOutsideAnEdit", 0, {}, {wrap("sortmgrsettingchanged", barcodeSwitch + "</sortbarcodeconfig>")},
       true, "fail"},
      {"SettingChangedWithinAChange", 0, {},
       {changeGroup0, wrap("sortmgrsettingchanged", barcodeSwitch + "</sortbarcodeconfig>"),
        endGroup0(false)},
       true, "fail"},
      // The add begun over the open change first settles the change as its
      // end would: past the bound it goes back, and the add given up leaves
      // what was in force before the change.
      {"SecondBeginOverTheEdit", 0, {},
       {changeBarcode,
        wrap("sortmgraddbegin", "<sortbarcodeconfig><sortbarcoderulegroup><sortbarcodepaperdestination>uppertray"
                                "</sortbarcodepaperdestination></sortbarcoderulegroup></sortbarcodeconfig>"),
        wrap("sortmgraddend", "<sortbarcodeconfig><sortbarcoderulegroup></sortbarcoderulegroup></sortbarcodeconfig>"
                              "<cancel>true</cancel>")},
       true, "success"},
      // Another feature's begin settles the change; its own end, after the
      // other edit's, answers whether the change stayed.
      {"EndOfAnotherFeaturesEdit", 0, {},
       {changeBarcode, wrap("sortmgrchangebegin", Replaced(rule0("patch", "sortpatchfollowingcount"), "3")),
        wrap("sortmgrchangeend", endRule0("patch")), endBarcode},
       true, "fail"},
      {"CancelledChangeEnd", 0, {},
       {changeGroup0, wrap("sortmgrsettingchanged", barcodeSwitch + "</sortbarcodeconfig>"), endGroup0(true)},
       false, "success"},
      // A set of the feature undoes its open edit whatever the value: the
      // end keeps nothing.
      {"FailedSetWithinTheEdit", 0, {}, {changeBarcode, sortertest::FailingSet(0), endBarcode}, false, "fail"},
      {"MultifeedChangeEnd", 1, {},
       {wrap("sortmgrchangebegin", "<sortmultifeedconfig><sortmultifeedpaperdestination>" + std::string(kValue) +
                                       "</sortmultifeedpaperdestination></sortmultifeedconfig>"),
        wrap("sortmgrchangeend", empty("multifeed"))},
       false, "fail"},
      {"MultifeedSettingChanged", 1, {},
       {wrap("sortmgrsettingchanged", "<sortmultifeedconfig><sortmultifeedpaperdestination>" + std::string(kValue) +
                                          "</sortmultifeedpaperdestination></sortmultifeedconfig>")},
       false, "fail"},
      // The checks refuse a destination the scanner does not have: the
      // refused begin puts the rule back at once, and the end keeps it as
      // it was.
      {"PatchChangeEnd", 2, {},
       {wrap("sortmgrchangebegin", rule0("patch", "sortpatchpaperdestination")),
        wrap("sortmgrchangeend", endRule0("patch"))},
       false, "success"},
      {"PatchAddEnd", 2, {},
       {wrap("sortmgraddbegin", newRule("patch", "sortpatchpaperdestination")),
        wrap("sortmgraddend", "<sortpatchconfig><sortpatchrule></sortpatchrule></sortpatchconfig>")},
       false, "fail"},
      {"PatchSettingChanged", 2, {},
       {wrap("sortmgrsettingchanged", "<sortpatchconfig><sortpatchenable>" + std::string(kValue) +
                                          "</sortpatchenable></sortpatchconfig>")},
       false, "fail"},
      {"SizeChangeEnd", 3, {},
       {wrap("sortmgrchangebegin", rule0("size", "sortsizepaperdestination")),
        wrap("sortmgrchangeend", endRule0("size"))},
       false, "success"},
      // The model takes two size rules: the add needs one gone first.
      {"SizeAddEnd", 3,
       {wrap("sortmgrdelete",
             "<sortsizeconfig><sortsizerule><sortmgrid>1</sortmgrid></sortsizerule></sortsizeconfig>")},
       {wrap("sortmgraddbegin", newRule("size", "sortsizepaperdestination")),
        wrap("sortmgraddend", "<sortsizeconfig><sortsizerule></sortsizerule></sortsizeconfig>")},
       false, "fail"},
      {"SizeSettingChanged", 3, {},
       {wrap("sortmgrsettingchanged", "<sortsizeconfig><sortsizeenable>" + std::string(kValue) +
                                          "</sortsizeenable></sortsizeconfig>")},
       false, "fail"},
  };
}

class LargeValue : public SortEntryTest, public testing::WithParamInterface<LargeValueRoad> {
 protected:
  // One session: for each value in turn, the baseline, the scene, a full
  // get, the road with the value, a full get and a get of the road's
  // feature.
  std::vector<std::string> Run(const std::vector<std::string>& a_values) {
    const LargeValueRoad& road = GetParam();
    const std::string baseline = Send("<sortmgrset>" + sortertest::Baseline() + "</sortmgrset>");
    std::vector<std::string> bodies;
    for (const std::string& value : a_values) {
      bodies.push_back(baseline);
      for (const std::string& command : road.scene) bodies.push_back(Send(command));
      bodies.push_back(Send(sortertest::kGetAll));
      for (const std::string& command : road.commands) bodies.push_back(Send(Replaced(command, value)));
      bodies.push_back(Send(sortertest::kGetAll));
      bodies.push_back(Send(sortertest::GetOne(road.iFeature)));
    }
    return Session(bodies);
  }
  size_t PerValue() const { return GetParam().scene.size() + GetParam().commands.size() + 4; }
};

// Values on both sides of the bound, the issue's 500,000 bytes and 1 MB:
// under the bound the road keeps the value (where the feature takes it);
// past it, the configuration is as it was before the road; after each,
// both gets answer success and every reply reads as XML.
TEST_P(LargeValue, NeverStaysInForcePastTheBound) {
  const LargeValueRoad& road = GetParam();
  // The road with a short value of the same kind gives the length of the
  // full get's report it leaves; a value n bytes longer lengthens it by n.
  const std::string probe = "<&<&";
  const std::vector<std::string> probed = Run({"<![CDATA[" + probe + "]]>"});
  ASSERT_EQ(PerValue(), probed.size());
  const std::string probedReport = Element(probed[PerValue() - 2], "sortmgrreport");
  ASSERT_EQ("success", Status(probed[PerValue() - 2])) << probed[PerValue() - 2];
  const size_t room = DB_SORTER_REPLY_SIZE - DB_SORTER_REPLY_ENVELOPE;
  ASSERT_LT(probedReport.size() + 4000, room);
  const size_t bound = room - probedReport.size() + probe.size();
  const std::vector<size_t> sizes = {bound - 2000, bound + 2000, 500000, 1000000};
  std::vector<std::string> values;
  for (size_t size : sizes) {
    std::string value;
    while (value.size() < size) value += "<&";
    values.push_back("<![CDATA[" + value + "]]>");
  }
  const std::vector<std::string> replies = Run(values);
  ASSERT_EQ(PerValue() * sizes.size(), replies.size());
  testsupport::XmlBatch batch(m_dir.path());
  for (size_t i = 0; i < sizes.size(); i++) {
    const std::string label = road.name + ", a value of " + std::to_string(sizes[i]) + " bytes";
    const size_t first = i * PerValue();
    for (size_t at = first; at < first + PerValue(); at++)
      batch.Add(label + ", reply " + std::to_string(at), replies[at]);
    const std::string& before = replies[first + 1 + road.scene.size()];
    const std::string& last = replies[first + PerValue() - 3];
    const std::string& getAll = replies[first + PerValue() - 2];
    const std::string& getOne = replies[first + PerValue() - 1];
    ASSERT_EQ("success", Status(replies[first])) << label << ": the baseline\n" << replies[first].substr(0, 400);
    ASSERT_EQ("success", Status(before)) << label << ": the get before the road\n" << before.substr(0, 400);
    ASSERT_EQ("success", Status(getAll)) << label << ": the full get after the road\n" << getAll.substr(0, 400);
    ASSERT_EQ("success", Status(getOne)) << label << ": the feature's get after the road\n" << getOne.substr(0, 400);
    const bool inForce = getAll.find("<&<&<&<&") != std::string::npos;
    if (sizes[i] < bound) {
      if (!road.blKeptUnder) continue;
      EXPECT_EQ("success", Status(last)) << label << "\n" << last.substr(0, 400);
      EXPECT_TRUE(inForce) << label;
      continue;
    }
    EXPECT_EQ(road.overStatus, Status(last)) << label << "\n" << last.substr(0, 400);
    EXPECT_FALSE(inForce) << label;
    // An edit of another feature kept on the road selects its item.
    EXPECT_EQ("", Difference(sortreports::Report(before), sortreports::Report(getAll))) << label;
  }
  const std::vector<std::string> refused = batch.Refused();
  EXPECT_TRUE(refused.empty()) << refused.size() << " replies refused by xmllint; the first: "
                               << (refused.empty() ? "" : refused.front().substr(0, 400));
}

INSTANTIATE_TEST_SUITE_P(EachRoad, LargeValue, testing::ValuesIn(LargeValueRoads()),
                         [](const testing::TestParamInfo<LargeValueRoad>& a_info) { return a_info.param.name; });

// The hostile table through <sortmgrsend>, one session per part of a
// feature's value kinds: a set of the feature, an edit given up and an edit
// kept followed by a set that fails; every reply reads as XML and the
// failed set leaves the configuration as the get before it showed.
class SortEntryHostile : public SortEntryTest, public testing::WithParamInterface<sortertest::SortTablePart> {};

TEST_P(SortEntryHostile, EveryReplyParses) {
  using sortertest::SortValueKind;
  const sortertest::SortTablePart& part = GetParam();
  const std::string baseline = "<sortmgrset>" + std::string(sortertest::kBaselines[part.iFeature]) + "</sortmgrset>";
  const std::string get = sortertest::GetOne(part.iFeature);
  std::vector<std::string> bodies, labels;
  std::vector<size_t> failedSets;
  auto add = [&](const std::string& a_label, const std::string& a_command) {
    labels.push_back(a_label);
    bodies.push_back(Send(a_command));
  };
  for (int index = part.iFirst; index <= part.iLast; index++) {
    const SortValueKind& kind = sortertest::kValueKinds[index];
    for (const std::string& content : sortertest::HostileContents()) {
      const std::string label = std::string(kind.szElement) + " <- " + content.substr(0, 48);
      add(label + ": baseline", baseline);
      add(label + ": set", "<sortmgrset>" + sortertest::WithValue(kind, content) + "</sortmgrset>");
      add(label + ": baseline", baseline);
      for (bool cancel : {true, false}) {
        const std::string body = sortertest::EditBody(kind, content);
        add(label + ": change begin", "<sortmgrchangebegin>" + body + "</sortmgrchangebegin>");
        add(label + ": setting changed", "<sortmgrsettingchanged>" + body + "</sortmgrsettingchanged>");
        add(label + ": change end", "<sortmgrchangeend>" + sortertest::EndBody(kind) +
                                        (cancel ? "<cancel>true</cancel>" : "") + "</sortmgrchangeend>");
      }
      add(label + ": get", get);
      failedSets.push_back(bodies.size());
      add(label + ": failed set", sortertest::FailingSet(part.iFeature));
      add(label + ": get", get);
    }
  }
  const std::vector<std::string> replies = Session(bodies);
  ASSERT_EQ(bodies.size(), replies.size());
  testsupport::XmlBatch batch(m_dir.path());
  for (size_t at = 0; at < replies.size(); at++) {
    batch.Add(labels[at], replies[at]);
    if (bodies[at] == Send(baseline)) {
      EXPECT_EQ("success", Status(replies[at])) << labels[at] << "\n" << replies[at];
    }
  }
  for (size_t at : failedSets) {
    EXPECT_EQ("fail", Status(replies[at])) << labels[at];
    EXPECT_EQ(Element(replies[at - 1], "sortmgrreport"), Element(replies[at + 1], "sortmgrreport")) << labels[at];
  }
  const std::vector<std::string> refused = batch.Refused();
  EXPECT_TRUE(refused.empty()) << refused.size() << " replies refused by xmllint; the first: "
                               << (refused.empty() ? "" : refused.front());
}

INSTANTIATE_TEST_SUITE_P(EachFeature, SortEntryHostile, testing::ValuesIn(sortertest::TableParts()),
                         [](const testing::TestParamInfo<sortertest::SortTablePart>& a_info) {
                           return a_info.param.name;
                         });

}  // namespace
