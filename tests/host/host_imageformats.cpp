// Image formats and compressions on the host road: a host that knows
// libdrv.so only through dlopen and its exported entry points asks a
// window for black and white, grey or colour, uncompressed, group 4 or
// JPEG, as each simulated model offers them in its configuration
// (res/dbconfig.xml), and scans two sheets with each.  Every image must
// read back whole with tiffinfo in the photometric interpretation, bits
// per sample, compression, resolution and pixel size asked, and its
// report must name that format and compression.  Each model runs twice:
// with the image-processing component in its folder (the host gets the
// component's images, made from the device's) and without it (the host
// gets the device's images as they are).  The platform services start
// once per process, so each run has a child process of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "tests/host/driver_host.h"
#include "tests/support/support.h"

namespace {

using hostroad::Element;
using hostroad::Status;
using testsupport::ReadFileText;
using testsupport::RunProgram;

// The frame every window is set to, in 1/1200 inch (5 by 7 inches), and
// the sheets each combination scans.
const long kFrameWidth = 6000, kFrameHeight = 8400;
const int kSheets = 2;

struct Model {
  const char* szName;
  const char* szSides;  // inputdocument
  bool blDuplex;
};

struct Road {
  Model model;
  bool blComponent;  // the image-processing component is installed
};

const Road kRoads[] = {
    {{"simduplex", "twosided", true}, true},    {{"simduplex", "twosided", true}, false},
    {{"simsimplex", "onesidedfront", false}, true}, {{"simsimplex", "onesidedfront", false}, false},
    {{"simsort", "twosided", true}, true},      {{"simsort", "twosided", true}, false},
};

// One combination asked of the windows.
struct Asked {
  std::string format;       // imageformat
  std::string compression;  // compressionmode
  int iDpi;
};

// The values of a configuration enum of the model's section of
// res/dbconfig.xml, in their order (the flatbed part left out).
std::vector<std::string> ConfiguredValues(const std::string& a_model, const std::string& a_id) {
  const std::string text = ReadFileText(std::string(DRV_SOURCE_DIR) + "/res/dbconfig.xml");
  const size_t start = text.find("<" + a_model + ">");
  const size_t end = text.find("</" + a_model + ">");
  if (start == std::string::npos || end == std::string::npos) return {};
  std::string section = text.substr(start, end - start);
  const size_t flatbed = section.find("<inquiryflatbed>");
  if (flatbed != std::string::npos) section.resize(flatbed);
  const size_t id = section.find("<id>" + a_id + "</id>");
  if (id == std::string::npos) return {};
  const std::string list = section.substr(id, section.find("</enum>", id) - id);
  std::vector<std::string> values;
  static const std::regex kValue("<value>([^<]*)</value>");
  for (std::sregex_iterator it(list.begin(), list.end(), kValue), done; it != done; ++it) values.push_back((*it)[1]);
  return values;
}

// Every combination the model offers: each format with each compression
// that can code it (group 4 codes only black and white, JPEG only grey and
// colour), each at one of the model's resolutions up to 300 dpi in turn.
std::vector<Asked> Combinations(const std::string& a_model) {
  std::vector<int> resolutions;
  for (const std::string& value : ConfiguredValues(a_model, "imageresolutionx"))
    if (atoi(value.c_str()) <= 300) resolutions.push_back(atoi(value.c_str()));
  std::vector<Asked> combinations;
  if (resolutions.empty()) return combinations;
  for (const std::string& format : ConfiguredValues(a_model, "imageformat"))
    for (const std::string& compression : ConfiguredValues(a_model, "compressionmode")) {
      const bool bw = format == "bw";
      if ((compression == "group4" && !bw) || (compression == "jpeg" && bw)) continue;
      combinations.push_back({format, compression, resolutions[combinations.size() % resolutions.size()]});
    }
  return combinations;
}

// What tiffinfo is to read of an image of the format and compression.
struct Expected {
  const char* szPhotometric;
  int iBits;
  int iSamples;
  const char* szCompression;
};

Expected ExpectedOf(const Asked& a_asked) {
  Expected expected = {"min-is-white", 1, 1, "None"};
  if (a_asked.format == "gray_8") expected = {"min-is-black", 8, 1, "None"};
  if (a_asked.format == "rgb_24") expected = {"RGB color", 8, 3, "None"};
  if (a_asked.compression == "group4") expected.szCompression = "CCITT Group 4";
  if (a_asked.compression == "jpeg") expected.szCompression = "JPEG";
  return expected;
}

// The road of one model, run in the child process, with the
// image-processing component installed or not.
class Formats {
 public:
  Formats(const Road& a_road, const std::string& a_root)
      : m_road(a_road), m_host(a_root, a_road.model.szName, {a_road.blComponent, false}) {}

  void Run() {
    const std::vector<Asked> combinations = Combinations(m_road.model.szName);
    ASSERT_FALSE(combinations.empty()) << "the model offers no format in res/dbconfig.xml";
    ASSERT_NO_FATAL_FAILURE(m_host.Start());
    for (size_t i = 0; i < combinations.size(); i++) Session(combinations[i], i);
    const std::string close = Driver("<interfaceclose/>");
    EXPECT_EQ("success", Status(close)) << close;
    m_host.CheckReplies();
    m_host.CheckErrorLines();
  }

 private:
  std::string Driver(const std::string& a_body) { return m_host.Driver(a_body); }

  // A set on both cameras of the windows of the kind.
  void Set(const std::string& a_id, const std::string& a_value, const char* a_szWindowType) {
    const std::string reply = Driver("<set><id>" + a_id + "</id><cameratype>" +
                                     (m_road.model.blDuplex ? "frontrear" : "front") + "</cameratype><windowtype>" +
                                     a_szWindowType + "</windowtype><valuecurrent>" + a_value +
                                     "</valuecurrent></set>");
    EXPECT_EQ("success", Status(reply)) << a_id << " " << a_value << "\n" << reply;
  }

  void Session(const Asked& a_asked, size_t a_index) {
    SCOPED_TRACE(a_asked.format + " " + a_asked.compression + " " + std::to_string(a_asked.iDpi) + " dpi");
    const std::string begin = Driver("<sessionbegin><language>en_usa</language></sessionbegin>");
    ASSERT_EQ("success", Status(begin)) << begin;
    const std::string sides =
        Driver("<set><id>inputdocument</id><valuecurrent>" + std::string(m_road.model.szSides) + "</valuecurrent></set>");
    EXPECT_EQ("success", Status(sides)) << sides;
    // One window on each side, of the kind the format needs.
    const bool bw = a_asked.format == "bw";
    const char* kind = bw ? "bitonal" : "color";
    std::string windows = std::string("<value>front") + kind + "_00</value>";
    if (m_road.model.blDuplex) windows += std::string("<value>rear") + kind + "_00</value>";
    const std::string enabled = Driver("<set><id>windowenabledlist</id><list>" + windows + "</list></set>");
    EXPECT_EQ("success", Status(enabled)) << enabled;
    Set("imageformat", a_asked.format, kind);
    Set("compressionmode", a_asked.compression, kind);
    Set("imageresolutionx", std::to_string(a_asked.iDpi) + "_dpi", kind);
    Set("imagewidth", std::to_string(kFrameWidth), kind);
    Set("imageheight", std::to_string(kFrameHeight), kind);

    ASSERT_NO_FATAL_FAILURE(m_host.StartScan(kSheets, std::to_string(a_index)));
    const int images = m_host.TakeImages(
        [&](const std::string& a_reply) { CheckImage(Element(a_reply, "reportimage"), a_asked); },
        hostroad::Events::Polled);
    EXPECT_EQ(kSheets * (m_road.model.blDuplex ? 2 : 1), images) << "images of " << kSheets << " sheets";
    const std::string end = Driver("<scanend/>");
    EXPECT_EQ("success", Status(end)) << end;
    const std::string sessionEnd = Driver("<sessionend/>");
    EXPECT_EQ("success", Status(sessionEnd)) << sessionEnd;
  }

  // The image as tiffinfo reads it, every strip decoded, against what was
  // asked and what its report names.
  void CheckImage(const std::string& a_report, const Asked& a_asked) {
    const std::string file = Element(a_report, "imagefilename");
    SCOPED_TRACE(file);
    EXPECT_EQ(a_asked.format, Element(a_report, "imageformat")) << a_report;
    EXPECT_EQ(a_asked.compression, Element(a_report, "compressionmode")) << a_report;
    std::string info;
    ASSERT_EQ(0, RunProgram({"tiffinfo", "-D", file}, &info)) << "the image does not read back whole\n" << info;
    auto field = [&info](const char* a_szPattern) {
      std::smatch match;
      return std::regex_search(info, match, std::regex(a_szPattern)) ? match[1].str() : std::string("(none)");
    };
    const Expected expected = ExpectedOf(a_asked);
    EXPECT_EQ(expected.szPhotometric, field("Photometric Interpretation: ([^\\n]+)")) << info;
    EXPECT_EQ(std::to_string(expected.iBits), field("Bits/Sample: (\\d+)")) << info;
    EXPECT_EQ(std::to_string(expected.iSamples), field("Samples/Pixel: (\\d+)")) << info;
    EXPECT_EQ(expected.szCompression, field("Compression Scheme: ([^\\n]+)")) << info;
    EXPECT_EQ(std::to_string(a_asked.iDpi), field("Resolution: (\\d+),")) << info;
    // The pixels of the frame asked, and the report's sizes (in 1/1200
    // inch at its resolution) naming the same.
    const long width = kFrameWidth * a_asked.iDpi / 1200, height = kFrameHeight * a_asked.iDpi / 1200;
    EXPECT_EQ(std::to_string(width), field("Image Width: (\\d+)")) << info;
    EXPECT_EQ(std::to_string(height), field("Image Length: (\\d+)")) << info;
    const long dpi = atol(Element(a_report, "imageresolutionx").c_str());
    EXPECT_EQ(a_asked.iDpi, dpi) << a_report;
    EXPECT_EQ(width, atol(Element(a_report, "imagewidth").c_str()) * dpi / 1200) << a_report;
    EXPECT_EQ(height, atol(Element(a_report, "imageheight").c_str()) * dpi / 1200) << a_report;
  }

  const Road& m_road;
  hostroad::Host m_host;
};

void PrintTo(const Road& a_road, std::ostream* a_pstream) {
  *a_pstream << a_road.model.szName << (a_road.blComponent ? " with" : " without") << " image processing";
}

class HostImageFormats : public ::testing::TestWithParam<Road> {};

TEST_P(HostImageFormats, EveryOfferedFormatAndCompressionComesBackAsAsked) {
  hostroad::RunInChild([this](const std::string& a_root) { Formats(GetParam(), a_root).Run(); });
}

INSTANTIATE_TEST_SUITE_P(Models, HostImageFormats, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<Road>& a_info) {
                           return std::string(a_info.param.model.szName) +
                                  (a_info.param.blComponent ? "WithImageProcessing" : "DeviceImagesAsTheyAre");
                         });

}  // namespace
