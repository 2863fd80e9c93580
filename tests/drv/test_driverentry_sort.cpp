// The sort manager as a host reaches it: the stand-in host loads the
// library from a private installation of the simulated sorting model,
// whose inquiry reports barcode, multifeed, patch and size sorting, and
// sends <sortmgrsend> tasks through DriverEntry.  A get reports every
// configuration; hostile texts in every value kind leave every reply one
// XML document for xmllint, and a set that fails leaves the configuration.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/db/test_cdbsorter_hostile.h"
#include "tests/drv/test_drv_hostsession.h"
#include "tests/support/xml_batch.h"

using drvtest::Element;
using drvtest::Status;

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

// A set whose one value is as long as the whole reply, or longer, in sizes
// around what the reply of a full get can hold with the host's envelope
// (the baseline's report is some 27,000 bytes): every full get after it
// answers, and the configuration in force is the one the set made when it
// answered success, else the one before it.
TEST_F(SortEntryTest, AValueTooLargeForTheReplyNeverStaysInForce) {
  const sortertest::SortValueKind& rotated = sortertest::kValueKinds[1];
  ASSERT_STREQ("sortbarcodeuserotatedimage", rotated.szElement);
  const std::string baseline = "<sortmgrset>" + sortertest::Baseline() + "</sortmgrset>";
  const std::vector<size_t> sizes = {340000, 349000, 350000, 352000, 370000, 393216, 1000000};
  std::vector<std::string> bodies = {Send(baseline), Send(sortertest::kGetAll)};
  for (size_t size : sizes) {
    std::string value;
    while (value.size() < size) value += "<&";
    bodies.push_back(Send("<sortmgrset>" + sortertest::WithValue(rotated, "<![CDATA[" + value + "]]>") +
                          "</sortmgrset>"));
    bodies.push_back(Send(sortertest::kGetAll));
    bodies.push_back(Send(baseline));
  }
  const std::vector<std::string> replies = Session(bodies);
  ASSERT_EQ(bodies.size(), replies.size());
  const std::string before = Element(replies[1], "sortmgrreport");
  ASSERT_EQ("success", Status(replies[1])) << replies[1];
  bool kept = false, refused = false;
  for (size_t at = 2, i = 0; i < sizes.size(); at += 3, i++) {
    const std::string label = "a value of " + std::to_string(sizes[i]) + " bytes";
    const std::string get = replies[at + 1];
    ASSERT_EQ("success", Status(get)) << label << ": the get after the set\n" << get.substr(0, 400);
    EXPECT_TRUE(drvtest::WellFormed(m_dir, get)) << label;
    if (Status(replies[at]) == "success") {
      kept = true;
      EXPECT_NE(std::string::npos, get.find("<&<&<&<&")) << label;
    } else {
      refused = true;
      EXPECT_EQ("fail", Status(replies[at])) << label;
      EXPECT_EQ(before, Element(get, "sortmgrreport")) << label;
    }
    EXPECT_EQ("success", Status(replies[at + 2])) << label << ": the baseline after it";
  }
  EXPECT_TRUE(kept) << "no size was kept";
  EXPECT_TRUE(refused) << "no size was refused";
}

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
