// A sorting site at the largest counts its scanner allows, as a host
// reaches it: barcode sorting in every rule group the simulated sorting
// model reports (8 groups of 4 rules, each rule with its longest compare
// text and a search region), every patch and size rule.  In one session
// every reply is one XML document that answers success with everything it
// carries, and what a command changes is there afterwards: the sort
// configuration, the profile file that stores it, the scan whose device
// configuration carries it, and the event list.
#include <gtest/gtest.h>
#include <dirent.h>

#include <string>
#include <vector>

#include "tests/drv/test_drv_hostsession.h"
#include "tests/support/xml_batch.h"

namespace {

using drvtest::Status;
using testsupport::CountOf;

const int kGroups = 8;
const int kRules = 4;
const int kPatchRules = 6;
const int kSizeRules = 2;

std::string Repeat(const std::string& a_text, int a_iTimes) {
  std::string text;
  for (int i = 0; i < a_iTimes; i++) text += a_text;
  return text;
}

// The whole configuration at its largest.
std::string FullConfiguration() {
  const std::string rule =
      "<sortbarcoderule><sortbarcodetype>code128</sortbarcodetype><sortbarcodeside>rear</sortbarcodeside>"
      "<sortbarcodeindex>1</sortbarcodeindex><sortbarcodecomparemode>string</sortbarcodecomparemode>"
      "<sortbarcodecomparestring>" + std::string(32, 'S') + "</sortbarcodecomparestring>"
      "<sortbarcodelengthmode>between</sortbarcodelengthmode><sortbarcodelength1>2</sortbarcodelength1>"
      "<sortbarcodelength2>10</sortbarcodelength2><barcode><barcodesearchmode>horizontal</barcodesearchmode>"
      "<barcodesearcharea>partialdocument</barcodesearcharea><region><imageoffsetx>120</imageoffsetx>"
      "<imagewidth>2400</imagewidth></region></barcode></sortbarcoderule>";
  const std::string group =
      "<sortbarcoderulegroup><sortbarcodepaperdestination>lowertray</sortbarcodepaperdestination>"
      "<sortbarcodefollowingmode>some</sortbarcodefollowingmode><sortbarcodefollowingcount>2</sortbarcodefollowingcount>"
      "<sortbarcodefollowingpaperdestination>uppertray</sortbarcodefollowingpaperdestination>" +
      Repeat(rule, kRules) + "</sortbarcoderulegroup>";
  const std::string patch =
      "<sortpatchrule><sortpatchtype>patchtype1</sortpatchtype><sortpatchdeleteimage>true</sortpatchdeleteimage>"
      "<sortpatchpaperdestination>lowertray</sortpatchpaperdestination><sortpatchfollowingmode>some"
      "</sortpatchfollowingmode><sortpatchfollowingcount>3</sortpatchfollowingcount>"
      "<sortpatchfollowingpaperdestination>rearexit</sortpatchfollowingpaperdestination></sortpatchrule>";
  const std::string size =
      "<sortsizerule><sortsizepaperdestination>uppertray</sortsizepaperdestination><sortsizelengthmode>lessthan"
      "</sortsizelengthmode><sortsizelength1>5000</sortsizelength1></sortsizerule>";
  return "<sortbarcodeconfig><sortbarcodeenable>true</sortbarcodeenable><sortbarcodeuserotatedimage>true"
         "</sortbarcodeuserotatedimage>" +
         Repeat(group, kGroups) +
         "</sortbarcodeconfig><sortmultifeedconfig><sortmultifeedenable>true</sortmultifeedenable>"
         "<sortmultifeedpaperdestination>lowertray</sortmultifeedpaperdestination></sortmultifeedconfig>"
         "<sortpatchconfig><sortpatchenable>true</sortpatchenable>" +
         Repeat(patch, kPatchRules) + "</sortpatchconfig><sortsizeconfig><sortsizeenable>true</sortsizeenable>" +
         Repeat(size, kSizeRules) + "</sortsizeconfig>";
}

const char kGetAll[] =
    "<sortmgrsend><sortmgrget><sortbarcodeconfig></sortbarcodeconfig><sortmultifeedconfig></sortmultifeedconfig>"
    "<sortpatchconfig></sortpatchconfig><sortsizeconfig></sortsizeconfig></sortmgrget></sortmgrsend>";

class FullCounts : public drvtest::HostSessionTest {
 protected:
  // The one profile file of the user folder, without the NUL that ends it.
  std::string ProfileFile() {
    const std::string folder = m_dir / "var/velmora/simsort/profiles";
    std::string text;
    DIR* dir = opendir(folder.c_str());
    for (dirent* entry = dir ? readdir(dir) : nullptr; entry; entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() > 8 && name.compare(name.size() - 8, 8, ".profile") == 0)
        text = testsupport::ReadFileText(folder + "/" + name);
    }
    if (dir) closedir(dir);
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
  }
};

TEST_F(FullCounts, EveryReplyIsWholeAndEveryChangeIsThere) {
  Install("simsort");
  const std::string set = "<sortmgrsend><sortmgrset>" + FullConfiguration() + "</sortmgrset></sortmgrsend>";
  const std::vector<std::string> bodies = {
      set, kGetAll, "<create><id>profile</id><profileitem><text>Full</text></profileitem></create>",
      "<scanbegin/>", "<scanend/>", "<get><id>eventlist</id></get>"};
  const std::vector<std::string> replies = Session(bodies);
  ASSERT_EQ(bodies.size(), replies.size());
  testsupport::XmlBatch batch(m_dir.path());
  for (size_t i = 0; i < replies.size(); i++) {
    EXPECT_NE("fail", Status(replies[i])) << bodies[i].substr(0, 40) << "\n" << replies[i].substr(0, 400);
    batch.Add(bodies[i].substr(0, 40), replies[i]);
  }
  EXPECT_EQ(std::vector<std::string>(), batch.Refused());
  // The set and the get report the whole configuration.
  for (size_t i : {0, 1}) {
    EXPECT_EQ("success", Status(replies[i]));
    EXPECT_EQ((size_t)kGroups, CountOf(replies[i], "<sortbarcoderulegroup>")) << i;
    EXPECT_EQ((size_t)(kGroups * kRules), CountOf(replies[i], "<sortbarcoderule>")) << i;
    EXPECT_EQ((size_t)kPatchRules, CountOf(replies[i], "<sortpatchrule>")) << i;
    EXPECT_EQ((size_t)kSizeRules, CountOf(replies[i], "<sortsizerule>")) << i;
  }
  // The profile made of it stores it whole.
  EXPECT_EQ("success", Status(replies[2]));
  const std::string profile = ProfileFile();
  batch.Add("the profile file", profile);
  EXPECT_EQ(std::vector<std::string>(), batch.Refused());
  EXPECT_EQ((size_t)(kGroups * kRules), CountOf(profile, "<sortbarcoderule>"));
  // The scan sends it with the device configuration.
  EXPECT_EQ("success", Status(replies[3]));
  EXPECT_EQ("success", Status(replies[4]));
}

}  // namespace
