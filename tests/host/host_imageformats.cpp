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
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/devicelib_install.h"
#include "tests/support/support.h"
#include "tests/support/zibro_standin.h"

namespace {

using EntryFn = const char* (*)(const char*);
using BatchFn = void (*)(int, const char*);
using testsupport::ReadFileText;
using testsupport::RunProgram;
using testsupport::WriteFileText;

// Error lines that the design itself asks for on this road (see the host
// road): the duplex models' multifeed sorting refuses an inquiry value, and
// the simplex model keeps no meter to write device.xml with.
const char* const kErrorLinesAsked[] = {"Can't set 'Inquiry' value...1",
                                        "Our device isn't online, so we're not going to write device.xml...<"};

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

std::string Element(const std::string& a_text, const std::string& a_name) {
  const std::string open = "<" + a_name + ">", close = "</" + a_name + ">";
  const size_t start = a_text.find(open);
  if (start == std::string::npos) return "";
  const size_t end = a_text.find(close, start + open.size());
  return end == std::string::npos ? "" : a_text.substr(start + open.size(), end - start - open.size());
}

std::string Status(const std::string& a_reply) { return Element(a_reply, "status"); }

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

// The road of one model, run in the child process.
class Formats {
 public:
  Formats(const Road& a_road, const std::string& a_root) : m_road(a_road), m_root(a_root) {}

  void Run() {
    const std::vector<Asked> combinations = Combinations(m_road.model.szName);
    ASSERT_FALSE(combinations.empty()) << "the model offers no format in res/dbconfig.xml";
    ASSERT_NO_FATAL_FAILURE(Install());
    ASSERT_NO_FATAL_FAILURE(Load());
    const std::string open =
        Driver("<interfaceopen><callername>demo</callername><simulate><simulation>on</simulation><simmodel>" +
               std::string(m_road.model.szName) + "</simmodel></simulate></interfaceopen>");
    ASSERT_EQ("success", Status(open)) << open;
    for (size_t i = 0; i < combinations.size(); i++) Session(combinations[i], i);
    const std::string close = Driver("<interfaceclose/>");
    EXPECT_EQ("success", Status(close)) << close;
    CheckReplies();
    CheckErrorLines();
  }

 private:
  void Install() {
    const std::string model = m_root + "/opt/velmora/" + m_road.model.szName;
    for (const std::string& folder : {m_root + "/opt", m_root + "/opt/velmora", model, model + "/lib", m_root + "/batch"})
      ASSERT_EQ(0, mkdir(folder.c_str(), 0755)) << folder;
    ASSERT_EQ(0, symlink(DRV_LIBRARY_PATH, (model + "/libdrv.so").c_str()));
    const std::string device = ReadFileText(testsupport::DeviceLibraryBuilt());
    ASSERT_FALSE(device.empty());
    WriteFileText(model + "/lib/device.so", device);
    if (m_road.blComponent) {
      const std::string zibro = ReadFileText(testsupport::ZibroBuildFolder() + "/zibro.so");
      ASSERT_FALSE(zibro.empty());
      WriteFileText(model + "/lib/zibro.so", zibro);
    }
    WriteFileText(m_root + "/override.ini", "[main]\nroot=" + m_root + "\nwriteable=" + m_root + "\n");
    setenv("VSQ_SHGETFOLDERPATH", m_root.c_str(), 1);
    setenv("VSQ_OVERRIDEINI", (m_root + "/override.ini").c_str(), 1);
    m_library = model + "/libdrv.so";
    m_device = model + "/lib/device.so";
  }

  // The device stand-in first (the driver shares the loaded copy and the
  // batch laid in its feeder), then the driver, by absolute path.
  void Load() {
    void* device = dlopen(m_device.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, device) << dlerror();
    m_pfnBatch = reinterpret_cast<BatchFn>(dlsym(device, "DevicelibScanBatch"));
    ASSERT_NE(nullptr, m_pfnBatch);
    void* driver = dlopen(m_library.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, driver) << dlerror();
    m_pfnDriverEntry = reinterpret_cast<EntryFn>(dlsym(driver, "DriverEntry"));
    ASSERT_NE(nullptr, m_pfnDriverEntry);
    auto slot = reinterpret_cast<const char**>(dlsym(driver, "g_szOsXml"));
    ASSERT_NE(nullptr, slot);
    *slot = "<arguments><uniquename>drv</uniquename><entity>driver</entity><loglevel>1</loglevel></arguments>";
  }

  std::string Driver(const std::string& a_body) {
    char head[96];
    snprintf(head, sizeof head, "<task bytes='00000000000000000000' id='%020d' reply='00000000000000000000'>",
             ++m_iTaskId);
    const char* reply = m_pfnDriverEntry((head + a_body + "</task>").c_str());
    EXPECT_NE(nullptr, reply) << a_body;
    const std::string text = reply ? reply : "";
    m_replies.insert(text);
    return text;
  }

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

    const std::string pages = m_root + "/batch/" + std::to_string(a_index);
    ASSERT_EQ(0, mkdir(pages.c_str(), 0755));
    m_pfnBatch(kSheets, pages.c_str());
    const std::string scan = Driver("<scanbegin/>");
    ASSERT_EQ("success", Status(scan)) << scan;
    EXPECT_EQ(kSheets * (m_road.model.blDuplex ? 2 : 1), Scan(a_asked)) << "images of " << kSheets << " sheets";
    const std::string end = Driver("<scanend/>");
    EXPECT_EQ("success", Status(end)) << end;
    const std::string sessionEnd = Driver("<sessionend/>");
    EXPECT_EQ("success", Status(sessionEnd)) << sessionEnd;
  }

  // The host's side of a scan: each image checked and ended; the images
  // counted.
  int Scan(const Asked& a_asked) {
    int images = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string reply = Driver("<getoutput/>");
      const std::string status = Status(reply);
      if (status == "noimageready") {
        Driver("<get><id>eventlist</id></get>");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      if (status == "endofsheet") continue;
      if (status != "success") {
        EXPECT_EQ("endofoutput", status) << "the scan ended with " << reply;
        return images;
      }
      ++images;
      CheckImage(Element(reply, "reportimage"), a_asked);
      const std::string file = Element(reply, "imagefilename");
      const std::string ended = Driver("<imageend><imagefilename>" + file + "</imagefilename></imageend>");
      EXPECT_EQ("success", Status(ended)) << ended;
    }
    ADD_FAILURE() << "the scan did not end within two minutes";
    return images;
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

  // Every reply read back by xmllint, each distinct text once.
  void CheckReplies() {
    std::vector<std::string> args = {"xmllint", "--noout"};
    int n = 0;
    for (const std::string& reply : m_replies) {
      const std::string file = m_root + "/reply" + std::to_string(++n) + ".xml";
      WriteFileText(file, reply);
      args.push_back(file);
    }
    std::string out;
    EXPECT_EQ(0, RunProgram(args, &out)) << "replies that are not well-formed XML:\n" << out;
  }

  // The error-level lines of every log the run wrote: none but the ones
  // the design asks for.
  void CheckErrorLines() {
    std::string logs;
    ASSERT_EQ(0, RunProgram({"find", m_root + "/var", "-name", "*.log", "-type", "f"}, &logs));
    ASSERT_FALSE(logs.empty()) << "no log was written";
    for (size_t at = 0, end; (end = logs.find('\n', at)) != std::string::npos; at = end + 1) {
      std::istringstream text(ReadFileText(logs.substr(at, end - at)));
      for (std::string line; std::getline(text, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        static const std::regex kLevel(" T\\d+ S\\d+ V[EA] (.*)$");
        std::smatch match;
        if (line.find(" V") == std::string::npos || !std::regex_search(line, match, kLevel)) continue;
        bool asked = false;
        for (const char* allowed : kErrorLinesAsked) asked |= match[1].str().compare(0, strlen(allowed), allowed) == 0;
        if (!asked) ADD_FAILURE() << "error line: " << line;
      }
    }
  }

  const Road& m_road;
  std::string m_root;
  std::string m_library;
  std::string m_device;
  EntryFn m_pfnDriverEntry = nullptr;
  BatchFn m_pfnBatch = nullptr;
  int m_iTaskId = 0;
  std::set<std::string> m_replies;
};

void PrintTo(const Road& a_road, std::ostream* a_pstream) {
  *a_pstream << a_road.model.szName << (a_road.blComponent ? " with" : " without") << " image processing";
}

class HostImageFormats : public ::testing::TestWithParam<Road> {};

// The road runs in a child: its failures are reported there, and its exit
// status tells the parent whether it had any.
TEST_P(HostImageFormats, EveryOfferedFormatAndCompressionComesBackAsAsked) {
  testsupport::TempDir dir;
  fflush(stdout);
  const pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    Formats(GetParam(), dir.path()).Run();
    fflush(stdout);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status)) << "the road's process ended by signal " << WTERMSIG(status);
  EXPECT_EQ(0, WEXITSTATUS(status)) << "the road failed: see its lines above";
}

INSTANTIATE_TEST_SUITE_P(Models, HostImageFormats, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<Road>& a_info) {
                           return std::string(a_info.param.model.szName) +
                                  (a_info.param.blComponent ? "WithImageProcessing" : "DeviceImagesAsTheyAre");
                         });

}  // namespace
