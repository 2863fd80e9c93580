// Texts of the host and the GUI in every value of the sort manager's
// documents.  Whatever a command carries, every reply, device form, scan
// history text and profile copy stays one XML document that a third-party
// reader takes, the value itself kept as the features check it; a command
// that fails leaves the configuration in force as it was, byte for byte,
// also when a value the checks refuse was in force before it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/db_cdatabase.h"
#include "tests/db/test_cdbsorter_hostile.h"
#include "tests/db/test_cdbsorter_support.h"
#include "tests/support/xml_batch.h"

namespace {

using namespace sortertest;

const EDB_SORTER_FEATURE kFeatures[] = {DB_SORTER_FEATURE_BARCODE, DB_SORTER_FEATURE_MULTIFEED,
                                        DB_SORTER_FEATURE_PATCH, DB_SORTER_FEATURE_SIZE};

class SorterHostile : public SorterTest {
 protected:
  void SetUp() override {
    SorterTest::SetUp();
    m_sorter = Make(std::string(kBarcodeInquiry) + kMultifeedInquiry + kPatchInquiry + kSizeInquiry);
    for (EDB_SORTER_FEATURE feature : kFeatures) ASSERT_TRUE(m_sorter->FeatureExists(feature));
  }
  std::string Send(const std::string& a_command) { return Take(m_sorter->ProcessSortmgrSend(a_command.c_str())); }
  std::string Device(EDB_SORTER_FEATURE a_efeature) { return Take(m_sorter->ReconstructXML(a_efeature, false)); }
  // The text the scan history keeps of the sorter.
  std::string History() {
    return std::string("<") + m_sorter->GetStringList() + ">" +
           Take(m_sorter->GetAll(DB_SORTER_DATATYPE_CURRENT, false)) + "</" + m_sorter->GetStringList() + ">";
  }
  // The configuration in force: every feature's device form and the
  // complete report.
  std::string InForce() { return History() + "\n----\n" + Send(kGetAll); }
  bool SetBaseline() { return Send("<sortmgrset>" + Baseline() + "</sortmgrset>") != "(null)"; }
  std::string Profile(EDB_SORTER_FEATURE a_efeature) {
    const char* text = m_sorter->Get(a_efeature, DB_SORTER_DATATYPE_PROFILE);
    return text ? text : "";
  }
  void GatherProfiles(const std::string& a_label) {
    for (EDB_SORTER_FEATURE feature : kFeatures)
      if (!Profile(feature).empty()) m_batch.Add(a_label + ": profile copy", Profile(feature));
  }
  std::string Gathered(const std::string& a_label, const std::string& a_command) {
    const std::string reply = Send(a_command);
    if (reply != "(null)") m_batch.Add(a_label, reply, true);
    return reply;
  }
  // A change of the item the kind names: begin, a setting change, end.  A
  // change that is given up is begun as a GUI begins it, naming the item
  // only (a patch or size change begun with values writes them before it
  // reads which rule it names); a change kept is begun with the value.
  void Edit(const std::string& a_label, const SortValueKind& a_kind, const std::string& a_content, bool a_blCancel) {
    const std::string body = EditBody(a_kind, a_content);
    Gathered(a_label + ": change begin",
             "<sortmgrchangebegin>" + (a_blCancel ? EndBody(a_kind) : body) + "</sortmgrchangebegin>");
    Gathered(a_label + ": setting changed", "<sortmgrsettingchanged>" + body + "</sortmgrsettingchanged>");
    Gathered(a_label + ": change end", "<sortmgrchangeend>" + EndBody(a_kind) +
                                           (a_blCancel ? "<cancel>true</cancel>" : "") + "</sortmgrchangeend>");
  }
  std::vector<std::string> Refused() { return m_batch.Refused(); }

  CDbSorter* m_sorter = nullptr;
  testsupport::XmlBatch m_batch{m_dir.path()};
};

// The review's cases: a switch that nothing checks, a patch rule's paper
// destination written in by a change, a size rule's length mode.
TEST_F(SorterHostile, TheHostsTextStaysInsideItsElement) {
  const std::string block =
      "<sortbarcodeconfig><sortbarcodeenable>true</sortbarcodeenable><sortbarcodeuserotatedimage>"
      "<![CDATA[</valuecurrent><evil/>]]></sortbarcodeuserotatedimage></sortbarcodeconfig>";
  const std::string set = Send("<sortmgrset>" + block + "</sortmgrset>");
  ASSERT_NE("(null)", set);
  EXPECT_TRUE(WellFormed(set)) << set;
  EXPECT_TRUE(WellFormed(Send(kGetAll)));
  EXPECT_NE(std::string::npos, Device(DB_SORTER_FEATURE_BARCODE).find("<![CDATA[</valuecurrent><evil/>]]>"));
  ASSERT_TRUE(m_database->SorterSetXml(DB_GROUP_SORTALL, block.c_str(), true));
  EXPECT_TRUE(WellFormed(Send(kGetAll)));
  EXPECT_TRUE(WellFormed(Profile(DB_SORTER_FEATURE_BARCODE))) << Profile(DB_SORTER_FEATURE_BARCODE);

  struct Case {
    const char* szFeature;
    const char* szElement;
    const char* szContent;
  } const cases[] = {{"patch", "sortpatchpaperdestination", "<![CDATA[</valuecurrent><evil/>]]>"},
                     {"size", "sortsizelengthmode", "<![CDATA[a&b<c>]]>"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szFeature);
    ASSERT_TRUE(SetBaseline());
    const std::string rule = std::string("<sort") + c.szFeature + "config><sort" + c.szFeature +
                             "rule><sortmgrid>1</sortmgrid>";
    const std::string end = std::string("</sort") + c.szFeature + "rule></sort" + c.szFeature + "config>";
    const std::string value = std::string("<") + c.szElement + ">" + c.szContent + "</" + c.szElement + ">";
    const std::string begin = Send("<sortmgrchangebegin>" + rule + value + end + "</sortmgrchangebegin>");
    if (begin != "(null)") {
      EXPECT_TRUE(WellFormed(begin)) << begin;
    }
    const std::string kept = Send("<sortmgrchangeend>" + rule + end + "</sortmgrchangeend>");
    ASSERT_NE("(null)", kept);
    EXPECT_TRUE(WellFormed(kept)) << kept;
    EXPECT_TRUE(WellFormed(Send(kGetAll)));
    EXPECT_TRUE(WellFormed(History())) << History();
    ASSERT_EQ(DB_STS_SUCCESS, m_sorter->SaveProfile());
    for (EDB_SORTER_FEATURE feature : kFeatures) EXPECT_TRUE(WellFormed(Profile(feature))) << Profile(feature);
  }
}

// A set that fails after a change put a value in force that the checks
// refuse: the rules in force stay, also when the value is markup.
TEST_F(SorterHostile, AFailedSetKeepsTheRulesInForce) {
  for (const char* value : {"<![CDATA[</valuecurrent><evil/>]]>", "sidetray"}) {
    SCOPED_TRACE(value);
    ASSERT_TRUE(SetBaseline());
    const std::string rule = "<sortpatchconfig><sortpatchrule><sortmgrid>1</sortmgrid>";
    const std::string end = "</sortpatchrule></sortpatchconfig>";
    Send("<sortmgrchangebegin>" + rule + "<sortpatchpaperdestination>" + value + "</sortpatchpaperdestination>" + end +
         "</sortmgrchangebegin>");
    ASSERT_NE("(null)", Send("<sortmgrchangeend>" + rule + end + "</sortmgrchangeend>"));
    const std::string before = InForce();
    ASSERT_EQ(2u, testsupport::CountOf(Device(DB_SORTER_FEATURE_PATCH), "<sortpatchrule>"));
    EXPECT_EQ("(null)", Send(FailingSet(2)));
    EXPECT_EQ(before, InForce());
    EXPECT_NE(std::string::npos, Device(DB_SORTER_FEATURE_PATCH).find("<sortpatchenable>true</sortpatchenable>"));
  }
}

// Every value kind of every feature with every hostile text, through a
// set, the profile road, an edit given up and an edit kept (followed by a
// set that fails).  One instance per part of a feature's kinds; the
// configuration compared is the feature's device form and its report.
class SorterHostileTable : public SorterHostile, public testing::WithParamInterface<SortTablePart> {
 protected:
  EDB_SORTER_FEATURE Feature() const { return kFeatures[GetParam().iFeature]; }
  std::string InForceOfFeature() { return Device(Feature()) + "\n----\n" + Send(GetOne(GetParam().iFeature)); }
  bool SetFeatureBaseline() {
    return Send("<sortmgrset>" + std::string(kBaselines[GetParam().iFeature]) + "</sortmgrset>") != "(null)";
  }
  void GatherFeature(const std::string& a_label) {
    m_batch.Add(a_label + ": history", History());
    m_batch.Add(a_label + ": report", Send(GetOne(GetParam().iFeature)), true);
  }
};

TEST_P(SorterHostileTable, EveryTextParsesAndAFailedCommandKeepsTheConfiguration) {
  const SortTablePart& part = GetParam();
  const std::vector<std::string> contents = HostileContents();
  ASSERT_TRUE(SetFeatureBaseline());
  const std::string baseline = InForceOfFeature();
  const std::string baselineDevice = Device(Feature());
  for (int index = part.iFirst; index <= part.iLast; index++) {
    const SortValueKind& kind = kValueKinds[index];
    for (const std::string& content : contents) {
      const std::string label = std::string(kind.szElement) + "#" + std::to_string(kind.iOccurrence) + " <- " +
                                content.substr(0, 48);
      SCOPED_TRACE(label);
      const std::string block = WithValue(kind, content);

      ASSERT_TRUE(SetFeatureBaseline());
      if (Gathered(label + ": set", "<sortmgrset>" + block + "</sortmgrset>") == "(null)") {
        EXPECT_EQ(baseline, InForceOfFeature()) << "a failed set";
      } else {
        GatherFeature(label + ": set");
      }

      // A profile's block becomes the profile copy as it was given.
      ASSERT_TRUE(SetFeatureBaseline());
      if (m_database->SorterSetXml(DB_GROUP_SORTALL, block.c_str(), true)) {
        GatherFeature(label + ": profile applied");
        EXPECT_EQ(block, Profile(Feature()));
      } else {
        EXPECT_EQ(baseline, InForceOfFeature()) << "a profile refused";
      }

      // A change given up brings the item back (the selection follows the
      // edit); a switch is no item.
      ASSERT_TRUE(SetFeatureBaseline());
      Edit(label, kind, content, true);
      if (!kind.blSwitch) {
        EXPECT_EQ(baselineDevice, Device(Feature())) << "a change given up";
      }
      GatherFeature(label + ": change given up");

      // A change kept puts the value in force as the checks left it; a set
      // that fails keeps it so.
      ASSERT_TRUE(SetFeatureBaseline());
      Edit(label, kind, content, false);
      GatherFeature(label + ": change kept");
      EXPECT_EQ(DB_STS_SUCCESS, m_sorter->SaveProfile());
      GatherProfiles(label + ": change kept");
      const std::string before = InForceOfFeature();
      EXPECT_EQ("(null)", Send(FailingSet(kind.iFeature)));
      EXPECT_EQ(before, InForceOfFeature()) << "a failed set after the change";
      // The backup that came back is the current text now.
      const char* current = m_sorter->Get(Feature(), DB_SORTER_DATATYPE_CURRENT);
      m_batch.Add(label + ": current text after the failed set", current ? current : "(none)");
    }
  }
  const std::vector<std::string> refused = Refused();
  EXPECT_TRUE(refused.empty()) << refused.size() << " texts refused by xmllint; the first: "
                               << (refused.empty() ? "" : refused.front());
}

INSTANTIATE_TEST_SUITE_P(EachFeature, SorterHostileTable, testing::ValuesIn(TableParts()),
                         [](const testing::TestParamInfo<SortTablePart>& a_info) { return a_info.param.name; });

}  // namespace
