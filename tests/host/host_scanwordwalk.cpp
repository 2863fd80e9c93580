// Random walks of a device's answers to a scan's getoutput calls, as a
// host meets them through the exported entry points of libdrv.so alone:
// a model, a plain or automatic scan of 1 to 3 sheets, and up to 12 first
// answers of the device drawn from its own, useraction with no report, a
// user action with no image, endofsheet and noimageready, with or without
// the callback after them where the device may give one
// (tests/host/scanwords_walk.h says the walk and its rules).  The platform
// services start once per process: each seed walks in a child process of
// its own.  A broken rule shows the seed and the walk's answers up to the
// getoutput call it broke at.
//
// SCANWORD_WALK_SEEDS=first-last walks other seeds than the fixed ones.
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>

#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "tests/host/driver_host.h"
#include "tests/host/scanwords_walk.h"
#include "tests/support/support.h"
#include "tests/support/walk_chooser.h"

namespace {

// The seeds CI walks: between them every word, with and without its
// callback where the device may give one, plain scans (5, 13, 26) and
// automatic ones (2, 6, 12), every model; 2, 6, 12 and 26 each meet a
// once-word that a thread waiting on its event for ever never asks past.
const uint32_t kSeeds[] = {2, 5, 6, 12, 13, 26};

const hostroad::ScanModel kModels[wordwalk::kModels] = {
    {"simsimplex", "onesidedfront", 1}, {"simduplex", "twosided", 2}, {"simsort", "twosided", 2}};
const char* const kModelNames[wordwalk::kModels] = {"simsimplex", "simduplex", "simsort"};
const char* const kCameras[wordwalk::kModels] = {"front", "frontrear", "frontrear"};

// The reply's status, "" when it does not parse (libxml2, xmllint's parser).
std::string ParsedStatus(const std::string& a_text) {
  xmlDocPtr doc = xmlReadMemory(a_text.data(), (int)a_text.size(), "reply.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return "";
  xmlFreeDoc(doc);
  const std::string status = hostroad::Status(a_text);
  return status.empty() ? "(no status)" : status;
}

class WalkHost : public hostroad::ModelHost {
 public:
  WalkHost(const std::string& a_root, int a_iModel)
      : hostroad::ModelHost(a_root, kModels[a_iModel]), m_iModel(a_iModel) {}

  // Opened with the log kept at its least, a session on small frames.
  void Prepare() {
    ASSERT_NO_FATAL_FAILURE(Install());
    ASSERT_NO_FATAL_FAILURE(Load());
    const std::string library = Root() + "/opt/velmora/" + kModelNames[m_iModel] + "/libdrv.so";
    void* driver = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, driver);
    auto slot = reinterpret_cast<const char**>(dlsym(driver, "g_szOsXml"));
    ASSERT_NE(nullptr, slot);
    *slot = "<arguments><uniquename>drv</uniquename><entity>driver</entity><loglevel>0</loglevel></arguments>";
    dlclose(driver);
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NE(nullptr, Device().pfnAnswerAtWith) << "the stand-in sets no answer's callback";
    ASSERT_NE(nullptr, Device().pfnAnswerUntil) << "the stand-in does not wait for a user input";
    const std::string device = Root() + "/opt/velmora/" + kModelNames[m_iModel] + "/lib/device.so";
    void* handle = dlopen(device.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, handle) << dlerror();
    m_pfnCommandCount = reinterpret_cast<int (*)(const char*)>(dlsym(handle, "DevicelibCommandCount"));
    dlclose(handle);
    ASSERT_NE(nullptr, m_pfnCommandCount) << "the stand-in counts no command";
    const std::string begin = Driver(hostroad::kSessionBegin);
    ASSERT_EQ("success", hostroad::Status(begin)) << begin;
    ASSERT_NO_FATAL_FAILURE(SetSides());
    for (const char* id : {"imagewidth", "imageheight"}) {
      const std::string set = Driver(std::string("<set><id>") + id + "</id><cameratype>" + kCameras[m_iModel] +
                                     "</cameratype><windowtype>bitonal</windowtype><valuecurrent>1200</valuecurrent></set>");
      ASSERT_EQ("success", hostroad::Status(set)) << set;
    }
  }

  wordwalk::Runner Runner() {
    wordwalk::Runner runner;
    runner.driver = [this](const std::string& a_body) { return Driver(a_body); };
    runner.status = ParsedStatus;
    runner.element = [](const std::string& a_reply, const char* a_szName) {
      return hostroad::Element(a_reply, a_szName);
    };
    runner.answerAt = [this](int a_iTask, const char* a_szWord, const char* a_szReport, const char* a_szCallback) {
      Device().pfnAnswerAtWith(a_szWord ? "getoutput" : nullptr, a_iTask, a_szWord, a_szReport, a_szCallback);
    };
    runner.answerUntilInput = [this](const char* a_szWord, const char* a_szReport) {
      Device().pfnAnswerUntil(a_szWord ? "getoutput" : nullptr, a_szWord, a_szReport, a_szWord ? "userinput" : nullptr);
    };
    runner.scanBatch = [this](int a_iSheets, const std::string& a_folder) {
      Device().pfnScanBatch(a_iSheets, a_folder.c_str());
    };
    runner.commands = [this](const char* a_szCommand) { return m_pfnCommandCount(a_szCommand); };
    runner.madeImages = MadeImages;
    runner.readsBack = [](const std::string& a_file, std::string* a_pinfo) {
      return testsupport::RunProgram({"tiffinfo", a_file}, a_pinfo) == 0;
    };
    runner.makeFolder = [](const std::string& a_folder) { return mkdir(a_folder.c_str(), 0755) == 0; };
    runner.root = Root();
    runner.iImagesPerSheet = kModels[m_iModel].iImagesPerSheet;
    return runner;
  }

 private:
  // The image files the library made in the folder: every one but the
  // device's own page images ("sheetNNNN_front.tif").
  static std::set<std::string> MadeImages(const std::string& a_folder) {
    std::set<std::string> made;
    static const std::regex kDevicePage("sheet[0-9]+_(front|rear)\\.tif");
    if (DIR* dir = opendir(a_folder.c_str())) {
      while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name[0] != '.' && !std::regex_match(name, kDevicePage)) made.insert(a_folder + "/" + name);
      }
      closedir(dir);
    }
    return made;
  }

  int m_iModel;
  int (*m_pfnCommandCount)(const char*) = nullptr;
};

std::vector<uint32_t> Seeds() { return walkchoice::Seeds("SCANWORD_WALK_SEEDS", kSeeds); }

class ScanWordWalk : public ::testing::TestWithParam<uint32_t> {};

TEST_P(ScanWordWalk, EveryAnswerMixIsAskedPastAndTheBatchIsReadWhole) {
  const uint32_t seed = GetParam();
  wordwalk::SeedChooser chooser(seed);
  const wordwalk::Plan plan = wordwalk::MakePlan(&chooser);
  const std::string origin = "seed " + std::to_string(seed);
  std::printf("%s", wordwalk::Describe(plan, kModelNames, plan.answers.size()).c_str());
  hostroad::RunInChild([&](const std::string& a_root) {
    xmlInitParser();
    WalkHost host(a_root, plan.iModel);
    host.Prepare();
    if (::testing::Test::HasFatalFailure()) return;
    const wordwalk::Finding finding = wordwalk::Walk(host.Runner(), plan, [&](const wordwalk::Finding& a_finding) {
      ADD_FAILURE() << wordwalk::Account(origin, plan, kModelNames, a_finding);
    });
    EXPECT_FALSE(finding.blFound) << wordwalk::Account(origin, plan, kModelNames, finding);
    host.Driver("<sessionend/>");
    EXPECT_EQ("success", hostroad::Status(host.Driver("<interfaceclose/>")));
  });
}

INSTANTIATE_TEST_SUITE_P(Seeds, ScanWordWalk, ::testing::ValuesIn(Seeds()),
                         [](const ::testing::TestParamInfo<uint32_t>& a_info) {
                           return "Seed" + std::to_string(a_info.param);
                         });

}  // namespace
