// Resets as a host makes them on the simulated duplex model: the host's
// reset of every setting and the TWAIN Direct configure action, each read
// back through the data file of the current settings that a get of
// "profileall" writes.  Every reset gives the default profile's settings
// with the model's rules applied, the same whatever the reset before it
// left.  And a profile saved by one process opens quietly in the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/drv/test_drv_hostsession.h"

using drvtest::Element;
using drvtest::Status;

namespace {

const char kGetSettings[] = "<get><id>profileall</id></get>";
const char kConfigure[] = "<twaindirect><task><![CDATA[{\"actions\":[{\"action\":\"configure\"}]}]]></task></twaindirect>";

class ResetEntryTest : public drvtest::HostSessionTest {
 protected:
  void SetUp() override { Install("simduplex"); }

  // Each setting of a profile data file, by its word, with its values as
  // the file holds them (machine and camera elements alike).
  static std::map<std::string, std::string> Settings(const std::string& a_reply) {
    std::map<std::string, std::string> settings;
    const std::string text = testsupport::ReadFileText(Element(a_reply, "filename"));
    const size_t start = text.find("<database>");
    const size_t end = text.find("</database>");
    if (start == std::string::npos || end == std::string::npos) return settings;
    const std::string database = text.substr(start, end - start);
    static const std::regex kSetting("<d i='([^']*)'>([\\s\\S]*?)</d>");
    for (std::sregex_iterator m(database.begin(), database.end(), kSetting), last; m != last; ++m)
      settings[(*m)[1]] = (*m)[2];
    return settings;
  }
  // Every value of a setting as the file holds it, machine or camera,
  // each once: "textwithgraphics" when all cameras agree.
  static std::string Values(const std::map<std::string, std::string>& a_settings, const std::string& a_word) {
    auto setting = a_settings.find(a_word);
    if (setting == a_settings.end()) return "(missing)";
    static const std::regex kValue("<(m|[fr][bc][0-9]{2})>([^<]*)</");
    std::string values;
    for (std::sregex_iterator m(setting->second.begin(), setting->second.end(), kValue), last; m != last; ++m)
      if (values.find((*m)[2].str()) == std::string::npos) values += (values.empty() ? "" : " ") + (*m)[2].str();
    return values;
  }
  // The settings whose values differ between two readings.
  static std::string Differences(const std::map<std::string, std::string>& a_before,
                                 const std::map<std::string, std::string>& a_after) {
    std::string differences;
    for (const auto& setting : a_after) {
      auto before = a_before.find(setting.first);
      if (before == a_before.end() || before->second != setting.second)
        differences += setting.first + ": " + (before == a_before.end() ? "(missing)" : before->second) + " -> " +
                       setting.second + "\n";
    }
    for (const auto& setting : a_before)
      if (!a_after.count(setting.first)) differences += setting.first + ": gone\n";
    return differences;
  }
};

// Three resets and two configure actions in a row: each gives the default
// document and media type, and every setting as the one before gave it.
TEST_F(ResetEntryTest, EveryResetGivesTheSameSettings) {
  const std::vector<std::string> steps = {"<reset/>", "<reset/>", "<reset/>", kConfigure, kConfigure};
  std::vector<std::string> bodies;
  for (const std::string& step : steps) {
    bodies.push_back(step);
    bodies.push_back(kGetSettings);
  }
  const std::vector<std::string> replies = Session(bodies);
  ASSERT_EQ(bodies.size(), replies.size());
  std::map<std::string, std::string> previous;
  for (size_t at = 0; at < replies.size(); at += 2) {
    const std::string label = steps[at / 2] + " #" + std::to_string(at / 2 + 1);
    EXPECT_EQ("success", Status(replies[at])) << label << "\n" << replies[at];
    ASSERT_EQ("success", Status(replies[at + 1])) << label << "\n" << replies[at + 1];
    EXPECT_TRUE(drvtest::WellFormed(m_dir, replies[at + 1])) << replies[at + 1];
    const std::map<std::string, std::string> settings = Settings(replies[at + 1]);
    ASSERT_FALSE(settings.empty()) << label << "\n" << replies[at + 1];
    EXPECT_EQ("textwithgraphics", Values(settings, "documenttype")) << label;
    EXPECT_EQ("plainpaper", Values(settings, "mediatype")) << label;
    for (const char* word : {"ecdoenum", "ecdocustom"}) EXPECT_TRUE(settings.count(word)) << label << ": " << word;
    if (!previous.empty()) {
      EXPECT_EQ("", Differences(previous, settings)) << label;
    }
    previous = settings;
  }
}

// Lines of the logs under the installation holding a text.
size_t LoggedLines(const testsupport::TempDir& a_dir, const std::string& a_text) {
  std::string found;
  testsupport::RunProgram({"grep", "-rhoF", a_text, a_dir.path()}, &found);
  return (size_t)std::count(found.begin(), found.end(), '\n');
}

// A user profile saved in one process is listed quietly by the next one's
// open and session begin: the group word its file holds is read whole.
TEST_F(ResetEntryTest, AProfileSavedByOneProcessOpensQuietlyInTheNext) {
  const std::vector<std::string> saved =
      Session({"<create><id>profile</id><profileitem><text>Saved one</text></profileitem></create>"});
  ASSERT_EQ(1u, saved.size());
  ASSERT_EQ("success", Status(saved[0])) << saved[0];
  std::string files;
  testsupport::RunProgram({"grep", "-rlF", "<group>profilenormalsave</group>", m_dir.path()}, &files);
  ASSERT_NE("", files) << "no saved profile file";
  const size_t before = LoggedLines(m_dir, "header text cut to fit");
  const std::vector<std::string> next = Session({"<get><id>profilelist</id></get>"});
  ASSERT_EQ(1u, next.size());
  EXPECT_NE(std::string::npos, next[0].find("Saved one")) << next[0];
  EXPECT_EQ(before, LoggedLines(m_dir, "header text cut to fit"));
}

}  // namespace
