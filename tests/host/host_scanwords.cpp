// Every word a device can answer, at every device command of a scan, on
// every model, through the exported entry points alone: one table whose
// rows and columns are read from the code, not written out here.  The
// words are those the library's device link knows (its table of device
// status words), those the device stand-in answers on its own, and the
// answers no table holds: none at all, "fail", "cancel" and an unknown
// word.  The steps are the device commands a two-sheet scan sends, as a
// clean scan of the same model records them, from the host's scanbegin
// through its scanend and sessionend, and the device's scanrequeststop
// of a scan the host asks to stop; each command at its first, second,
// third and last occurrence.  For every cell:
//   - every image the library made is named to the host once, and every
//     name is such an image;
//   - "endofoutput" only when the device ended the job;
//   - the scan reaches a word that does not ask the host to ask again,
//     and every later poll answers that word;
//   - the next session scans two sheets whole (each image read back by
//     tiffinfo).
// The platform services start once per process: each model and word runs
// its steps in one child process, one session per step, the session
// after a step beginning with the whole scan that checks it.  The host
// polls for itself (no automatic scan) and its frames are small, so that
// a step takes a session rather than a scan's waits.  Every reply is read
// back by xmllint at the end.
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/host/driver_host.h"
#include "tests/support/support.h"

namespace {

using hostroad::Element;
using hostroad::Status;

struct Model {
  hostroad::ScanModel scan;
  const char* szCameras;  // the cameras its windows are set on
};

const Model kModels[] = {{{"simduplex", "twosided", 2}, "frontrear"},
                         {{"simsimplex", "onesidedfront", 1}, "front"},
                         {{"simsort", "twosided", 2}, "frontrear"}};

// The stand-in's answer that is no reply at all.
const char kNoReply[] = "(none)";

// Words that tell a host to ask again: never where a scan ends.
bool AsksAgain(const std::string& a_word) {
  return a_word == "noimageready" || a_word == "endofsheet" || a_word == "lampswarming" ||
         a_word == "useraction" || a_word == "busy";
}

// The words of every "{"word", DEV_STS_..." row of the table of device
// words in the library's source, and of every `return "word";` of the
// stand-in's sources.
void AddMatches(const std::string& a_text, const std::regex& a_pattern, std::set<std::string>* a_pWords) {
  for (std::sregex_iterator it(a_text.begin(), a_text.end(), a_pattern), end; it != end; ++it)
    a_pWords->insert((*it)[1].str());
}

std::vector<std::string> DeviceWords() {
  std::set<std::string> words;
  const std::string library = testsupport::ReadFileText(std::string(DRV_SOURCE_DIR) + "/dev/dev_status.cpp");
  const size_t table = library.find("s_aDeviceWords[]");
  const size_t tableEnd = library.find("};", table);
  if (table != std::string::npos && tableEnd != std::string::npos)
    AddMatches(library.substr(table, tableEnd - table), std::regex("\\{\"([a-z]+)\", DEV_STS_"), &words);
  const std::string folder = std::string(DRV_SOURCE_DIR) + "/sim/devicelib";
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() > 2 && name.compare(name.size() - 2, 2, ".c") == 0)
        AddMatches(testsupport::ReadFileText(folder + "/" + name), std::regex("return \"([a-z]+)\";"), &words);
    }
    closedir(dir);
  }
  words.erase("success");
  for (const char* other : {kNoReply, "fail", "cancel", "nosuchword"}) words.insert(other);
  return std::vector<std::string>(words.begin(), words.end());
}

// A device command at one of its occurrences, counted from the host's
// scanbegin; the host command during which a clean scan sent it.
struct Step {
  std::string hostCommand;
  std::string command;
  int iOccurrence;
  bool blStopRoad;  // the host asks the scan to stop after its first image
  std::string Name() const {
    return (blStopRoad ? "stopped scan, " : "") + hostCommand + ": device " + command + " #" +
           std::to_string(iOccurrence);
  }
};

std::string CommandOf(const std::string& a_task) {
  size_t at = a_task.find("<task");
  at = at == std::string::npos ? at : a_task.find('>', at);
  at = at == std::string::npos ? at : a_task.find('<', at + 1);
  if (at == std::string::npos) return "";
  const size_t end = a_task.find_first_of("> /", at + 1);
  return a_task.substr(at + 1, end - at - 1);
}

// What one scan of a step showed the host.
struct ScanSeen {
  std::string begin;               // the scanbegin's status
  std::vector<std::string> names;  // the image files named, in order
  std::string final;               // the word the host's polls ended on
  std::vector<std::string> after;  // the words of the polls after it
  bool blEnded = false;            // the polls reached a final word
  bool blDeviceEnded = false;      // the device answered a task of the scan endofoutput
  int iFirstTask = 0;              // the device's first task of the scan
};

class Host : public hostroad::ModelHost {
 public:
  Host(const std::string& a_root, const Model& a_model) : hostroad::ModelHost(a_root, a_model.scan), m_model(a_model) {}

  // Opened with the log kept at its least: the table runs many sessions.
  void StartQuiet() {
    ASSERT_NO_FATAL_FAILURE(Install());
    ASSERT_NO_FATAL_FAILURE(Load());
    const std::string library = Root() + "/opt/velmora/" + m_model.scan.szName + "/libdrv.so";
    void* driver = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, driver);
    auto slot = reinterpret_cast<const char**>(dlsym(driver, "g_szOsXml"));
    ASSERT_NE(nullptr, slot);
    *slot = "<arguments><uniquename>drv</uniquename><entity>driver</entity><loglevel>0</loglevel></arguments>";
    dlclose(driver);
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NE(nullptr, Device().pfnAnswerAt) << "the stand-in answers no word at one later task";
    ASSERT_NE(nullptr, Device().pfnJobEnds) << "the stand-in does not count the jobs it ended";
  }

  // A session on small frames.
  void BeginSession() {
    const std::string begin = Driver(hostroad::kSessionBegin);
    ASSERT_EQ("success", Status(begin)) << begin;
    ASSERT_NO_FATAL_FAILURE(SetSides());
    for (const char* id : {"imagewidth", "imageheight"})
      Set(std::string("<set><id>") + id + "</id><cameratype>" + m_model.szCameras +
          "</cameratype><windowtype>bitonal</windowtype><valuecurrent>1200</valuecurrent></set>");
  }

  // A two-sheet scan read whole: every image read back by tiffinfo, the
  // end of output, the scan's end.
  void ScanTwoSheetsWhole(const std::string& a_name) {
    ScanSeen seen;
    ASSERT_NO_FATAL_FAILURE(Scan(a_name, 2, false, &seen));
    EXPECT_EQ("success", seen.begin);
    EXPECT_EQ((size_t)(2 * m_model.scan.iImagesPerSheet), seen.names.size())
        << "images of two sheets, " << m_model.scan.szSides;
    EXPECT_EQ("endofoutput", seen.final);
    for (const std::string& file : seen.names) {
      std::string info;
      EXPECT_EQ(0, testsupport::RunProgram({"tiffinfo", file}, &info)) << file << "\n" << info;
    }
    EXPECT_EQ("success", Status(Driver("<scanend/>")));
  }

  // The device commands of a clean scan and its ends, each with the host
  // command it came during; for the stop road, the scanrequeststops.
  std::vector<Step> Steps(bool a_blStopRoad) {
    std::vector<std::pair<std::string, std::string>> sent;  // host command, device command
    ScanSeen seen;
    Scan("reference" + std::string(a_blStopRoad ? "stop" : ""), 2, a_blStopRoad, &seen);
    EXPECT_EQ("endofoutput", seen.final) << "the clean scan";
    std::vector<std::string> tasks = Device().Tasks();
    for (size_t at = seen.iFirstTask; at < tasks.size(); ++at) sent.emplace_back("scan", CommandOf(tasks[at]));
    for (const char* end : {"scanend", "sessionend"}) {
      const size_t from = Device().Tasks().size();
      EXPECT_EQ("success", Status(Driver(std::string("<") + end + "/>")));
      tasks = Device().Tasks();
      for (size_t at = from; at < tasks.size(); ++at) sent.emplace_back(end, CommandOf(tasks[at]));
    }
    std::map<std::string, int> count;
    for (const auto& one : sent) ++count[one.second];
    std::vector<Step> steps;
    std::map<std::string, int> seenSoFar;
    for (const auto& one : sent) {
      const int occurrence = ++seenSoFar[one.second];
      const int last = count[one.second];
      if (occurrence > 3 && occurrence != last) continue;
      if (a_blStopRoad && one.second != "scanrequeststop") continue;
      steps.push_back({one.first, one.second, occurrence, a_blStopRoad});
    }
    return steps;
  }

  // One scan of sheets: the host polls until a word that does not ask it
  // to ask again, ends every image it is given, asks the scan to stop
  // after the first when told to, and asks again once the scan is over.
  // A scan the host asks to stop runs automatically: its thread waits for
  // the host's poll at the end of each sheet, so the stop comes while the
  // device still feeds and the thread tells the device too.  Any other scan
  // leaves the polling to the host, which waits for nothing.
  // The word, when given, answers the step's device command at its
  // occurrence counted from the host's scanbegin.
  void Scan(const std::string& a_name, int a_iSheets, bool a_blStop, ScanSeen* a_pseen, const Step* a_pstep = nullptr,
            const std::string& a_word = "") {
    const std::string pages = Root() + "/batch/" + a_name;
    ASSERT_EQ(0, mkdir(pages.c_str(), 0755)) << pages;
    Set(std::string("<set><id>autoscan</id><valuecurrent>") + (a_blStop ? "true" : "false") +
        "</valuecurrent></set>");
    Device().pfnScanBatch(a_iSheets, pages.c_str());
    if (a_pstep) Device().pfnAnswerAt(a_pstep->command.c_str(), a_pstep->iOccurrence, a_word.c_str());
    const int ends = Device().pfnJobEnds();
    a_pseen->iFirstTask = Device().pfnTaskCount();
    a_pseen->begin = Status(Driver("<scanbegin/>"));
    if (a_pseen->begin != "success") return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string reply = Driver("<getoutput/>");
      const std::string status = Status(reply);
      if (status == "success") {
        const std::string file = Element(reply, "imagefilename");
        a_pseen->names.push_back(file);
        Driver("<imageend><imagefilename>" + file + "</imagefilename></imageend>");
        if (a_blStop && a_pseen->names.size() == 1) {
          EXPECT_EQ("success", Status(Driver("<scanrequeststop/>")));
        }
        continue;
      }
      if (AsksAgain(status)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      a_pseen->final = status;
      a_pseen->blEnded = true;
      break;
    }
    // Asked again, the scan answers its final word (a poll may come before
    // the scan thread has marked its end, and be told to ask again).
    for (int polls = 0; a_pseen->blEnded && polls < 1000; ++polls) {
      const std::string status = Status(Driver("<getoutput/>"));
      a_pseen->after.push_back(status);
      if (!AsksAgain(status)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    a_pseen->blDeviceEnded = Device().pfnJobEnds() > ends;
  }

  // The image files the library made in the folder of the scan: every one
  // but the device's own page images ("sheetNNNN_front.tif").
  std::set<std::string> MadeImages(const std::string& a_name) {
    std::set<std::string> made;
    const std::string folder = Root() + "/batch/" + a_name;
    static const std::regex kDevicePage("sheet[0-9]+_(front|rear)\\.tif");
    if (DIR* dir = opendir(folder.c_str())) {
      while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name[0] != '.' && !std::regex_match(name, kDevicePage)) made.insert(folder + "/" + name);
      }
      closedir(dir);
    }
    return made;
  }

  // Every image end the device received since the task given names an
  // image it delivered, and none twice.
  void ExpectImageEndsOfDeviceImages(const std::string& a_name, int a_iFirstTask) {
    const std::regex devicePage(".*/batch/" + a_name + "/sheet[0-9]+_(front|rear)\\.tif");
    std::set<std::string> ended;
    const int count = Device().pfnTaskCount();
    for (int at = a_iFirstTask; at < count; ++at) {
      const char* task = Device().pfnTask(at);
      ASSERT_NE(nullptr, task) << "the stand-in kept no record of task " << at;
      if (CommandOf(task) != "imageend") continue;
      std::string name = Element(task, "imagefilename");
      if (name.compare(0, 9, "<![CDATA[") == 0 && name.size() >= 12) name = name.substr(9, name.size() - 12);
      EXPECT_TRUE(std::regex_match(name, devicePage)) << "the device was told to end an image it never delivered: "
                                                       << name;
      EXPECT_TRUE(ended.insert(name).second) << "the device was told twice to end " << name;
    }
  }

  // One step with its word: the scan, its end and the session's end; the
  // rules of the table on what the host saw.
  void RunStep(const Step& a_step, const std::string& a_word, const std::string& a_name) {
    ScanSeen seen;
    ASSERT_NO_FATAL_FAILURE(Scan(a_name, 2, a_step.blStopRoad, &seen, &a_step, a_word));
    // A scan the driver could not begin has been ended by the driver.
    if (seen.begin == "success") {
      EXPECT_EQ("success", Status(Driver("<scanend/>")));
    }
    Driver("<sessionend/>");
    Device().pfnAnswerAt(nullptr, 0, nullptr);
    ExpectImageEndsOfDeviceImages(a_name, seen.iFirstTask);

    std::multiset<std::string> named(seen.names.begin(), seen.names.end());
    const std::set<std::string> made = MadeImages(a_name);
    for (const std::string& file : made)
      EXPECT_EQ(1u, named.count(file)) << "an image the library made was named " << named.count(file)
                                       << " times to the host: " << file;
    for (const std::string& file : named)
      EXPECT_EQ(1u, made.count(file)) << "the host was named an image the library did not make: " << file;
    if (seen.begin != "success") return;
    ASSERT_TRUE(seen.blEnded) << "the scan never reached a final word";
    EXPECT_FALSE(AsksAgain(seen.final)) << seen.final;
    ASSERT_FALSE(seen.after.empty());
    EXPECT_EQ(seen.final, seen.after.back()) << "asked again after the final word " << seen.final;
    for (const std::string& word : seen.after)
      EXPECT_NE("success", word) << "an image after the final word " << seen.final;
    if (seen.final == "endofoutput") {
      EXPECT_TRUE(seen.blDeviceEnded) << "endofoutput, but the device did not end the job";
    }
  }

 private:
  void Set(const std::string& a_body) {
    const std::string reply = Driver(a_body);
    EXPECT_EQ("success", Status(reply)) << a_body << "\n" << reply;
  }

  const Model& m_model;
};

using Param = std::tuple<Model, std::string>;

void PrintTo(const Model& a_model, std::ostream* a_pstream) { *a_pstream << a_model.scan.szName; }

std::string ParamName(const ::testing::TestParamInfo<Param>& a_info) {
  std::string word = std::get<1>(a_info.param) == kNoReply ? "noreply" : std::get<1>(a_info.param);
  std::string name = std::string(std::get<0>(a_info.param).scan.szName) + "_" + word;
  for (char& c : name)
    if (!isalnum((unsigned char)c)) c = '_';
  return name;
}

// The table's words come from the code: a table read wrong would be empty
// and pass.
TEST(HostScanWordList, TheWordsAreReadFromTheLibraryAndTheStandIn) {
  const std::vector<std::string> words = DeviceWords();
  for (const char* word : {"busy", "fail", "disconnected", "notcomplete", kNoReply, "paperjam", "multifeed",
                           "lampswarming", "criticalerror", "noimageready", "cancel", "endofoutput", "useraction",
                           "notowner", "endofsheet", "nosuchword"})
    EXPECT_NE(words.end(), std::find(words.begin(), words.end(), word)) << word;
  EXPECT_EQ(words.end(), std::find(words.begin(), words.end(), "success"));
  EXPECT_LE(26u, words.size());
}

class HostScanWord : public ::testing::TestWithParam<Param> {};

// The word at every step of a scan on the model: each step's rules, and
// the next session scans whole.
TEST_P(HostScanWord, AWordAtAnyStepOfAScanLosesNoImageAndEndsOnAFinalWord) {
  const Model& model = std::get<0>(GetParam());
  const std::string word = std::get<1>(GetParam());
  hostroad::RunInChild([&](const std::string& a_root) {
    Host host(a_root, model);
    ASSERT_NO_FATAL_FAILURE(host.StartQuiet());
    ASSERT_NO_FATAL_FAILURE(host.BeginSession());
    std::vector<Step> steps = host.Steps(false);
    ASSERT_NO_FATAL_FAILURE(host.BeginSession());
    const std::vector<Step> stopSteps = host.Steps(true);
    steps.insert(steps.end(), stopSteps.begin(), stopSteps.end());
    ASSERT_FALSE(stopSteps.empty()) << "a stopped scan sent the device no scanrequeststop";
    // The session after a step begins with the whole scan that checks it,
    // and goes on with the next step.
    ASSERT_NO_FATAL_FAILURE(host.BeginSession());
    int n = 0;
    for (const Step& step : steps) {
      SCOPED_TRACE("\"" + word + "\" at " + step.Name());
      const std::string name = "step" + std::to_string(++n);
      host.RunStep(step, word, name);
      ASSERT_NO_FATAL_FAILURE(host.BeginSession());
      ASSERT_NO_FATAL_FAILURE(host.ScanTwoSheetsWhole(name + "next"));
    }
    EXPECT_EQ("success", Status(host.Driver("<interfaceclose/>")));
    host.CheckReplies();
  });
}

INSTANTIATE_TEST_SUITE_P(EachWord, HostScanWord,
                         ::testing::Combine(::testing::ValuesIn(kModels), ::testing::ValuesIn(DeviceWords())),
                         ParamName);

}  // namespace
