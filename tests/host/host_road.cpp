// The host road: a program that knows libdrv.so only as a host knows it.
// It loads the built library with dlopen from a private installation laid
// out as "make demo" lays it out (the library in the model's folder, the
// device-manager and image-processing stand-ins in its "lib", the override
// file moving every tree into a temporary folder) and drives it through
// its exported entry points alone: open, a session with a batch of sheets,
// the session's end, a second session with a batch of its own, the close,
// and an open that the closed services refuse.  Every image is read back
// with tiffinfo and counted against the sheets fed; the scan history is
// found through DataEntry by the device's serial number; every reply is
// read back by xmllint; and the driver's log holds no error line but the
// ones the design asks for.  The platform services start once per process,
// so each model runs its road in a child process of its own.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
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

// Error lines that the design itself asks for on this road, by the start of
// their text: the multifeed sorting feature (of the duplex model) refuses
// an inquiry value every time the model's configuration is built; a device
// from which no meter can be read (the simplex model keeps none) leaves
// device.xml as it is, with an error line, at every update.
const char* const kErrorLinesAsked[] = {"Can't set 'Inquiry' value...1",
                                        "Our device isn't online, so we're not going to write device.xml...<"};

struct Model {
  const char* szName;
  const char* szSerial;         // the serial number the stand-in reports
  const char* szFirstSides;     // the first session's inputdocument
  int iFirstImagesPerSheet;
  int iFirstSheets;
  int iSecondSheets;            // the second session scans one side
};

const Model kModels[] = {
    {"simduplex", "SIM00000009", "twosided", 2, 3, 2},
    {"simsimplex", "SIM00000010", "onesidedfront", 1, 3, 2},
};

std::string Element(const std::string& a_text, const std::string& a_name) {
  const std::string open = "<" + a_name + ">", close = "</" + a_name + ">";
  const size_t start = a_text.find(open);
  if (start == std::string::npos) return "";
  const size_t end = a_text.find(close, start + open.size());
  return end == std::string::npos ? "" : a_text.substr(start + open.size(), end - start - open.size());
}

std::string Status(const std::string& a_reply) { return Element(a_reply, "status"); }

// The road of one model, run in the child process.
class Road {
 public:
  Road(const Model& a_model, const std::string& a_root) : m_model(a_model), m_root(a_root) {}

  void Run() {
    ASSERT_NO_FATAL_FAILURE(Install());
    ASSERT_NO_FATAL_FAILURE(Load());
    const std::string open = Driver("<interfaceopen><callername>demo</callername><simulate><simulation>on</simulation>"
                                    "<simmodel>" + std::string(m_model.szName) + "</simmodel></simulate></interfaceopen>");
    ASSERT_EQ("success", Status(open)) << open;
    const std::string profiles = Element(open, "profiledirectory");
    EXPECT_TRUE(!profiles.empty() && testsupport::FileExists(profiles)) << "the profile folder named: " << profiles;

    // Two sessions on one open: the state table admits a session begin
    // after a session end, and each session's scan delivers every page.
    Session(m_model.szFirstSides, m_model.iFirstSheets, m_model.iFirstImagesPerSheet, "first");
    Session("onesidedfront", m_model.iSecondSheets, 1, "second");
    // A session the device was asked to bounce is begun again as well.
    for (const char* body : {"<sessionbegin><language>en_usa</language></sessionbegin>", "<sessionbounce/>",
                             "<sessionbegin><language>en_usa</language></sessionbegin>", "<sessionend/>"}) {
      const std::string reply = Driver(body);
      EXPECT_EQ("success", Status(reply)) << body << "\n" << reply;
    }

    History();

    const std::string close = Driver("<interfaceclose/>");
    EXPECT_EQ("success", Status(close)) << close;
    // The services stopped with the last close and never start again.
    const std::string reopen = Driver("<interfaceopen><callername>demo</callername></interfaceopen>");
    EXPECT_EQ("fail", Status(reopen)) << reopen;

    CheckReplies();
    CheckErrorLines();
  }

 private:
  void Install() {
    const std::string model = m_root + "/opt/velmora/" + m_model.szName;
    for (const std::string& folder : {m_root + "/opt", m_root + "/opt/velmora", model, model + "/lib", m_root + "/batch",
                                      m_root + "/history"})
      ASSERT_EQ(0, mkdir(folder.c_str(), 0755)) << folder;
    ASSERT_EQ(0, symlink(DRV_LIBRARY_PATH, (model + "/libdrv.so").c_str()));
    const std::string device = ReadFileText(testsupport::DeviceLibraryBuilt());
    ASSERT_FALSE(device.empty());
    WriteFileText(model + "/lib/device.so", device);
    const std::string zibro = ReadFileText(testsupport::ZibroBuildFolder() + "/zibro.so");
    ASSERT_FALSE(zibro.empty());
    WriteFileText(model + "/lib/zibro.so", zibro);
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
    m_pfnDataEntry = reinterpret_cast<EntryFn>(dlsym(driver, "DataEntry"));
    ASSERT_NE(nullptr, m_pfnDriverEntry);
    ASSERT_NE(nullptr, m_pfnDataEntry);
    // The host names its log as the demo's host does.
    auto slot = reinterpret_cast<const char**>(dlsym(driver, "g_szOsXml"));
    ASSERT_NE(nullptr, slot);
    *slot = kOsXml;
  }

  std::string Send(EntryFn a_pfn, const std::string& a_body) {
    char head[96];
    snprintf(head, sizeof head, "<task bytes='00000000000000000000' id='%020d' reply='00000000000000000000'>",
             ++m_iTaskId);
    const char* reply = a_pfn((head + a_body + "</task>").c_str());
    EXPECT_NE(nullptr, reply) << a_body;
    const std::string text = reply ? reply : "";
    m_replies.insert(text);
    return text;
  }
  std::string Driver(const std::string& a_body) { return Send(m_pfnDriverEntry, a_body); }
  std::string Data(const std::string& a_body) { return Send(m_pfnDataEntry, a_body); }

  void Session(const char* a_szSides, int a_iSheets, int a_iImagesPerSheet, const char* a_szName) {
    SCOPED_TRACE(std::string(a_szName) + " session");
    const std::string begin = Driver("<sessionbegin><language>en_usa</language></sessionbegin>");
    ASSERT_EQ("success", Status(begin)) << begin;
    EXPECT_NE("", Element(begin, "reportinquiry")) << begin;
    const std::string set =
        Driver("<set><id>inputdocument</id><valuecurrent>" + std::string(a_szSides) + "</valuecurrent></set>");
    EXPECT_EQ("success", Status(set)) << set;
    const std::string pages = m_root + "/batch/" + a_szName;
    ASSERT_EQ(0, mkdir(pages.c_str(), 0755));
    m_pfnBatch(a_iSheets, pages.c_str());
    const std::string scan = Driver("<scanbegin/>");
    ASSERT_EQ("success", Status(scan)) << scan;
    EXPECT_EQ(a_iSheets * a_iImagesPerSheet, Scan()) << "images of " << a_iSheets << " sheets, " << a_szSides;
    const std::string end = Driver("<scanend/>");
    EXPECT_EQ("success", Status(end)) << end;
    const std::string sessionEnd = Driver("<sessionend/>");
    EXPECT_EQ("success", Status(sessionEnd)) << sessionEnd;
    EXPECT_NE(std::string::npos, sessionEnd.find("<reportsessionend>")) << sessionEnd;
  }

  // The host's side of a scan: poll for the next image, read it back,
  // end it; the scan is over at the first status that is neither an
  // image, an end of sheet nor "not yet".  Gives the images counted.
  int Scan() {
    int images = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string reply = Driver("<getoutput/>");
      const std::string status = Status(reply);
      if (status == "noimageready") {
        // A host polls its events meanwhile, as the named event tells it.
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
      CheckImage(Element(reply, "reportimage"));
      const std::string file = Element(reply, "imagefilename");
      const std::string ended = Driver("<imageend><imagefilename>" + file + "</imagefilename></imageend>");
      EXPECT_EQ("success", Status(ended)) << ended;
    }
    ADD_FAILURE() << "the scan did not end within two minutes";
    return images;
  }

  // The image as its own format's reader sees it: the size, resolution
  // and compression its report gives.
  void CheckImage(const std::string& a_report) {
    const std::string file = Element(a_report, "imagefilename");
    std::string info;
    ASSERT_EQ(0, RunProgram({"tiffinfo", file}, &info)) << file << "\n" << info;
    std::smatch size, resolution, compression;
    ASSERT_TRUE(std::regex_search(info, size, std::regex("Image Width: (\\d+) Image Length: (\\d+)"))) << info;
    ASSERT_TRUE(std::regex_search(info, resolution, std::regex("Resolution: (\\d+), (\\d+)"))) << info;
    ASSERT_TRUE(std::regex_search(info, compression, std::regex("Compression Scheme: ([^\\n]+)"))) << info;
    // The report gives the size in 1/1200 inch.
    const long dpi = atol(Element(a_report, "imageresolutionx").c_str());
    EXPECT_EQ(atol(Element(a_report, "imagewidth").c_str()) * dpi / 1200, atol(size[1].str().c_str())) << file;
    EXPECT_EQ(atol(Element(a_report, "imageheight").c_str()) * dpi / 1200, atol(size[2].str().c_str())) << file;
    EXPECT_EQ(dpi, atol(resolution[1].str().c_str())) << file;
    EXPECT_EQ(resolution[1].str(), resolution[2].str()) << file;
    const std::string mode = Element(a_report, "compressionmode");
    EXPECT_EQ(mode == "group4" ? "CCITT Group 4" : "None", compression[1].str()) << file << " " << mode;
  }

  // The device's history, found by its serial number through DataEntry
  // while the driver is open (DataEntry then shares the driver's data).
  void History() {
    const std::string open = Data("<interfaceopen><callername>demo</callername></interfaceopen>");
    ASSERT_EQ("success", Status(open)) << open;
    const std::string file = m_root + "/history/" + m_model.szSerial + ".xml";
    const std::string get = Data(std::string("<manageget><id>historyforserialnumber</id><serialnumber>") +
                                 m_model.szSerial + "</serialnumber><filename>" + file + "</filename></manageget>");
    EXPECT_EQ("success", Status(get)) << get;
    const std::string history = ReadFileText(file);
    std::string lint;
    EXPECT_EQ(0, RunProgram({"xmllint", "--noout", file}, &lint)) << lint << history;
    EXPECT_EQ(2u, testsupport::CountOf(history, "<scan>")) << history;
    EXPECT_EQ(2u, testsupport::CountOf(history, std::string("<serialnumber>") + m_model.szSerial + "</serialnumber>"))
        << history;
    const std::string first = std::to_string(m_model.iFirstSheets * m_model.iFirstImagesPerSheet);
    EXPECT_NE(std::string::npos, history.find("<totalimagecount>" + first + "</totalimagecount>")) << history;
    const std::string close = Data("<interfaceclose/>");
    EXPECT_EQ("success", Status(close)) << close;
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
    EXPECT_GT(n, 20) << "too few replies to have driven the road";
  }

  // The error-level lines of every log the run wrote: none but the ones
  // the design asks for.
  void CheckErrorLines() {
    std::string logs;
    ASSERT_EQ(0, RunProgram({"find", m_root + "/var", "-name", "*.log", "-type", "f"}, &logs));
    ASSERT_FALSE(logs.empty()) << "no log was written";
    size_t lines = 0;
    for (size_t at = 0, end; (end = logs.find('\n', at)) != std::string::npos; at = end + 1) {
      std::istringstream text(ReadFileText(logs.substr(at, end - at)));
      for (std::string line; std::getline(text, line);) {
        // The log's lines end with a carriage return and a line feed.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The level word follows the thread and state fields: "VE" error,
        // "VA" programming error.
        static const std::regex kLevel(" T\\d+ S\\d+ V[EA] (.*)$");
        std::smatch match;
        if (line.find(" V") == std::string::npos || !std::regex_search(line, match, kLevel)) continue;
        const std::string message = match[1].str();
        bool asked = false;
        for (const char* allowed : kErrorLinesAsked) asked |= message.compare(0, strlen(allowed), allowed) == 0;
        if (!asked) ADD_FAILURE() << "error line: " << line;
        ++lines;
      }
    }
    EXPECT_GT(lines, 0u) << "the design's own error lines were not seen: is the log read? " << logs;
  }

  static constexpr const char* kOsXml =
      "<arguments><uniquename>drv</uniquename><entity>driver</entity><loglevel>1</loglevel></arguments>";

  const Model& m_model;
  std::string m_root;
  std::string m_library;
  std::string m_device;
  EntryFn m_pfnDriverEntry = nullptr;
  EntryFn m_pfnDataEntry = nullptr;
  BatchFn m_pfnBatch = nullptr;
  int m_iTaskId = 0;
  std::set<std::string> m_replies;
};

void PrintTo(const Model& a_model, std::ostream* a_pstream) { *a_pstream << a_model.szName; }

class HostRoad : public ::testing::TestWithParam<Model> {};

// The road runs in a child: its failures are reported there, and its exit
// status tells the parent whether it had any.
TEST_P(HostRoad, TwoSessionsOnOneOpenThroughTheExportedEntries) {
  testsupport::TempDir dir;
  fflush(stdout);
  const pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    Road(GetParam(), dir.path()).Run();
    fflush(stdout);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status)) << "the road's process ended by signal " << WTERMSIG(status);
  EXPECT_EQ(0, WEXITSTATUS(status)) << "the road failed: see its lines above";
}

INSTANTIATE_TEST_SUITE_P(Models, HostRoad, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<Model>& a_info) { return std::string(a_info.param.szName); });

}  // namespace
