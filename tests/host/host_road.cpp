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
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "tests/host/driver_host.h"
#include "tests/support/support.h"

namespace {

using hostroad::Element;
using hostroad::Status;
using testsupport::ReadFileText;
using testsupport::RunProgram;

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

// The road of one model, run in the child process: the host binds
// DataEntry as well, to find the history through it.
class Road {
 public:
  Road(const Model& a_model, const std::string& a_root)
      : m_model(a_model), m_root(a_root), m_host(a_root, a_model.szName, {true, true}) {}

  void Run() {
    ASSERT_NO_FATAL_FAILURE(m_host.Install());
    ASSERT_EQ(0, mkdir((m_root + "/history").c_str(), 0755));
    ASSERT_NO_FATAL_FAILURE(m_host.Load());
    std::string open;
    ASSERT_NO_FATAL_FAILURE(m_host.Open(&open));
    const std::string profiles = Element(open, "profiledirectory");
    EXPECT_TRUE(!profiles.empty() && testsupport::FileExists(profiles)) << "the profile folder named: " << profiles;

    // Two sessions on one open: the state table admits a session begin
    // after a session end, and each session's scan delivers every page.
    Session(m_model.szFirstSides, m_model.iFirstSheets, m_model.iFirstImagesPerSheet, "first");
    Session("onesidedfront", m_model.iSecondSheets, 1, "second");
    // A session the device was asked to bounce is begun again as well.
    for (const char* body : {"<sessionbegin><language>en_usa</language></sessionbegin>", "<sessionbounce/>",
                             "<sessionbegin><language>en_usa</language></sessionbegin>", "<sessionend/>"}) {
      const std::string reply = m_host.Driver(body);
      EXPECT_EQ("success", Status(reply)) << body << "\n" << reply;
    }

    History();

    const std::string close = m_host.Driver("<interfaceclose/>");
    EXPECT_EQ("success", Status(close)) << close;
    // The services stopped with the last close and never start again.
    const std::string reopen = m_host.Driver("<interfaceopen><callername>demo</callername></interfaceopen>");
    EXPECT_EQ("fail", Status(reopen)) << reopen;

    m_host.CheckReplies();
    EXPECT_GT(m_host.RepliesSeen(), 20u) << "too few replies to have driven the road";
    size_t asked = 0;
    ASSERT_NO_FATAL_FAILURE(m_host.CheckErrorLines(&asked));
    EXPECT_GT(asked, 0u) << "the design's own error lines were not seen: is the log under " << m_root
                         << "/var read?";
  }

 private:
  void Session(const char* a_szSides, int a_iSheets, int a_iImagesPerSheet, const char* a_szName) {
    SCOPED_TRACE(std::string(a_szName) + " session");
    const std::string begin = m_host.Driver("<sessionbegin><language>en_usa</language></sessionbegin>");
    ASSERT_EQ("success", Status(begin)) << begin;
    EXPECT_NE("", Element(begin, "reportinquiry")) << begin;
    const std::string set =
        m_host.Driver("<set><id>inputdocument</id><valuecurrent>" + std::string(a_szSides) + "</valuecurrent></set>");
    EXPECT_EQ("success", Status(set)) << set;
    ASSERT_NO_FATAL_FAILURE(m_host.StartScan(a_iSheets, a_szName));
    const int images = m_host.TakeImages(
        [this](const std::string& a_reply) { CheckImage(Element(a_reply, "reportimage")); }, hostroad::Events::Polled);
    EXPECT_EQ(a_iSheets * a_iImagesPerSheet, images) << "images of " << a_iSheets << " sheets, " << a_szSides;
    const std::string end = m_host.Driver("<scanend/>");
    EXPECT_EQ("success", Status(end)) << end;
    const std::string sessionEnd = m_host.Driver("<sessionend/>");
    EXPECT_EQ("success", Status(sessionEnd)) << sessionEnd;
    EXPECT_NE(std::string::npos, sessionEnd.find("<reportsessionend>")) << sessionEnd;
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
    const std::string open = m_host.Data("<interfaceopen><callername>demo</callername></interfaceopen>");
    ASSERT_EQ("success", Status(open)) << open;
    const std::string file = m_root + "/history/" + m_model.szSerial + ".xml";
    const std::string get = m_host.Data(std::string("<manageget><id>historyforserialnumber</id><serialnumber>") +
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
    const std::string close = m_host.Data("<interfaceclose/>");
    EXPECT_EQ("success", Status(close)) << close;
  }

  const Model& m_model;
  std::string m_root;
  hostroad::Host m_host;
};

void PrintTo(const Model& a_model, std::ostream* a_pstream) { *a_pstream << a_model.szName; }

class HostRoad : public ::testing::TestWithParam<Model> {};

TEST_P(HostRoad, TwoSessionsOnOneOpenThroughTheExportedEntries) {
  hostroad::RunInChild([this](const std::string& a_root) { Road(GetParam(), a_root).Run(); });
}

INSTANTIATE_TEST_SUITE_P(Models, HostRoad, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<Model>& a_info) { return std::string(a_info.param.szName); });

}  // namespace
