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
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/host/driver_host.h"
#include "tests/host/host_call.h"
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
  std::vector<int> sheetCounts;    // the sheet count of each image's reply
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
        a_pseen->sheetCounts.push_back(atoi(Element(reply, "outputsheetcount").c_str()));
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

  // The device's tasks of the command so far, counted by the stand-in past
  // the tasks it keeps.
  int DeviceCommands(const char* a_szCommand) {
    if (!m_pfnCommandCount) {
      const std::string library = Root() + "/opt/velmora/" + m_model.scan.szName + "/lib/device.so";
      void* device = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
      if (device) {
        m_pfnCommandCount = reinterpret_cast<int (*)(const char*)>(dlsym(device, "DevicelibCommandCount"));
        dlclose(device);
      }
    }
    EXPECT_NE(nullptr, m_pfnCommandCount) << "the stand-in counts no command";
    return m_pfnCommandCount ? m_pfnCommandCount(a_szCommand) : 0;
  }
  int DeviceGetoutputs() { return DeviceCommands("getoutput"); }

  // The device's image-available callback, delivered: one wake-up of the
  // scan thread.
  void WakeScanThread() {
    Device().pfnCallback("imageavailable", "", 1);
    ASSERT_EQ(0, Device().pfnWaitDelivered(60000)) << "the stand-in did not deliver its callback";
  }

  // Waits until the device has had the getoutput tasks given, or the
  // scan's polls reach a word that does not ask again (given then); false
  // when neither came within a minute.
  bool AwaitAskedOrOver(int a_iGetoutputs, std::string* a_pFinal, std::vector<std::string>* a_pWords) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      if (DeviceGetoutputs() >= a_iGetoutputs) return true;
      const std::string status = Status(Driver("<getoutput/>"));
      a_pWords->push_back(status);
      if (!AsksAgain(status)) {
        *a_pFinal = status;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // The sheet count the reply of an image gives.
  static int SheetCount(const std::string& a_reply) { return atoi(Element(a_reply, "outputsheetcount").c_str()); }

  // The images of a scan polled to its end, each ended: their replies, and
  // the word the scan ended on.
  std::vector<std::string> PollToTheEnd(std::string* a_pFinal) {
    std::vector<std::string> images;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string reply = Driver("<getoutput/>");
      const std::string status = Status(reply);
      if (status == "success") {
        images.push_back(reply);
        Driver("<imageend><imagefilename>" + Element(reply, "imagefilename") + "</imagefilename></imageend>");
        continue;
      }
      if (!AsksAgain(status)) {
        *a_pFinal = status;
        return images;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ADD_FAILURE() << "the scan did not end within a minute";
    return images;
  }

  const Model& GetScanModel() const { return m_model; }

  void SetAutoScan(bool a_blAuto) {
    Set(std::string("<set><id>autoscan</id><valuecurrent>") + (a_blAuto ? "true" : "false") + "</valuecurrent></set>");
  }

 private:
  void Set(const std::string& a_body) {
    const std::string reply = Driver(a_body);
    EXPECT_EQ("success", Status(reply)) << a_body << "\n" << reply;
  }

  const Model& m_model;
  int (*m_pfnCommandCount)(const char*) = nullptr;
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

// ---------------------------------------------------------------------
// A word the device repeats at every getoutput of a scan.

// A user action that is not "show", with no image: the word's reports in
// place of the stand-in's own.
const char kUserActionNoImage[] = "useraction, no image";
const char kUserActionReport[] = "\t<reportuseraction>\n\t\t<useraction>continue</useraction>\n\t</reportuseraction>\n";

// The line the driver logs for a run of the word, when it logs one.
const char* EpisodeLine(const std::string& a_word) {
  if (a_word == "useraction" || a_word == kUserActionNoImage) return "ScanThread: useraction button...";
  if (a_word == "endofsheet") return "ScanThread: end of sheet again with no image since the last";
  return nullptr;
}

// Every word of the table, and the user action with no image.
std::vector<std::string> RepeatedWords() {
  std::vector<std::string> words = DeviceWords();
  words.push_back(kUserActionNoImage);
  return words;
}

// The scan thread's shortest bounded wait between two asks of a run of
// answers that hand out nothing.
const std::chrono::milliseconds kShortestWait(100);

// The words a device that repeats one hands out nothing with.
const std::string kWaitedWords[] = {"endofsheet", "noimageready", "useraction", kUserActionNoImage};

// One repeated word: a clean two-sheet scan for the counts, then a scan
// whose device answers the word at every getoutput from its first.  The
// scan thread asks the device at its start, once more for every wake-up
// it is given (the device's callback at the scan's begin, then the test's,
// each delivered once the device had the ask before; the answer to a user
// action, handed to the device), and otherwise after a bounded wait: an
// end of sheet is counted once and asked past at once, as the design's end
// of sheet is, and so is the run's first word.  The host polls between the
// wake-ups and is told to ask again, or the scan's final word.  The word's
// line is logged once for the run.  Then the device answers as before (a
// device that asked the user, once it has the answer): the scan hands out
// its two sheets whole, their sheet counts follow the clean scan's by its
// two sheets (and the end of sheet counted once), every image the library
// made is named once, and the next session scans whole.
void RunRepeatedWord(Host& a_host, const std::string& a_word) {
  const std::string word = a_word == kUserActionNoImage ? "useraction" : a_word;
  ASSERT_NO_FATAL_FAILURE(a_host.BeginSession());
  ScanSeen clean;
  ASSERT_NO_FATAL_FAILURE(a_host.Scan("clean", 2, false, &clean));
  ASSERT_EQ("endofoutput", clean.final);
  EXPECT_EQ("success", Status(a_host.Driver("<scanend/>")));
  const std::string pages = a_host.Root() + "/batch/repeated";
  ASSERT_EQ(0, mkdir(pages.c_str(), 0755));
  a_host.Device().pfnScanBatch(2, pages.c_str());
  a_host.Device().pfnAnswer("getoutput", word.c_str());
  if (a_word == kUserActionNoImage) a_host.Device().pfnReplaceReport("getoutput", kUserActionReport);
  const char* line = EpisodeLine(a_word);
  const int lines = line ? hostroad::LogLinesFound(a_host.Root(), {"-F", line}) : 0;
  const int before = a_host.DeviceGetoutputs();
  const int answers = a_host.DeviceCommands("userinput");
  const auto started = std::chrono::steady_clock::now();
  const std::string begin = a_host.Driver("<scanbegin/>");
  ASSERT_EQ("success", Status(begin)) << begin;
  ASSERT_EQ(0, a_host.Device().pfnWaitDelivered(60000)) << "the stand-in did not deliver its scan begin's callback";

  const int extra = word == "endofsheet" ? 1 : 0;
  const int wakes = 4;
  std::string final;
  std::vector<std::string> heard;
  for (int wake = 1; wake <= wakes && final.empty(); ++wake) {
    if (wake > 1) {
      ASSERT_NO_FATAL_FAILURE(a_host.WakeScanThread());
    }
    ASSERT_TRUE(a_host.AwaitAskedOrOver(before + 1 + extra + wake, &final, &heard))
        << "the scan thread did not ask the device again within a minute of wake-up " << wake;
    if (final.empty()) heard.push_back(Status(a_host.Driver("<getoutput/>")));
    // The asks so far: the first, the end of sheet asked past at once,
    // one per wake-up and per user input handed to the device (a user
    // action is answered by the driver's assistant when none shows,
    // through the host's next poll), one per shortest bounded wait
    // elapsed, and the ask at once after the run's first word.  Load can
    // only lower the count; the time is read after the asks.
    const int asks = a_host.DeviceGetoutputs() - before;
    const int answered = a_host.DeviceCommands("userinput") - answers;
    const long long waits = (std::chrono::steady_clock::now() - started) / kShortestWait;
    EXPECT_GE(1 + extra + wake + answered + waits + 1, asks)
        << "the device was asked more than wake-ups, user inputs and bounded waits allow, at wake-up " << wake
        << ": " << asks << " asks, " << answered << " user actions answered, " << waits << " waits of "
        << kShortestWait.count() << " ms elapsed";
  }
  for (const std::string& status : heard)
    EXPECT_TRUE(AsksAgain(status) || status == final) << "a poll during the run heard " << status;
  if (line) {
    EXPECT_EQ(lines + 1, hostroad::LogLinesFound(a_host.Root(), {"-F", line})) << "the run's line, once: " << line;
  }

  // A device that asked the user goes on once it has the answer, as the
  // interactive devices do: an image it handed out before would be offered
  // inside the user-action episode, which the driver ends unseen.
  if (a_word == kUserActionNoImage)
    a_host.Device().pfnAnswerUntil("getoutput", "useraction", kUserActionReport, "userinput");
  a_host.Device().pfnAnswer(nullptr, nullptr);
  a_host.Device().pfnReplaceReport(nullptr, nullptr);
  ASSERT_NO_FATAL_FAILURE(a_host.WakeScanThread());
  std::string end;
  const std::vector<std::string> images = a_host.PollToTheEnd(&end);
  std::multiset<std::string> named;
  for (const std::string& reply : images) named.insert(Element(reply, "imagefilename"));
  for (const std::string& file : a_host.MadeImages("repeated"))
    EXPECT_EQ(1u, named.count(file)) << "an image the library made was named " << named.count(file)
                                     << " times to the host: " << file;
  const bool waited = std::find(std::begin(kWaitedWords), std::end(kWaitedWords), a_word) != std::end(kWaitedWords);
  if (waited) {
    EXPECT_EQ("endofoutput", end) << "the scan after the run";
    ASSERT_EQ((size_t)(2 * a_host.GetScanModel().scan.iImagesPerSheet), images.size()) << "images of two sheets";
    for (const std::string& reply : images) {
      std::string info;
      const std::string file = Element(reply, "imagefilename");
      EXPECT_EQ(0, testsupport::RunProgram({"tiffinfo", file}, &info)) << file << "\n" << info;
    }
    ASSERT_FALSE(clean.sheetCounts.empty());
    EXPECT_EQ(clean.sheetCounts.front() + 2 + extra, Host::SheetCount(images.front()))
        << "the sheets counted before the first image of the scan";
    EXPECT_EQ(1, Host::SheetCount(images.back()) - Host::SheetCount(images.front())) << "the sheets of the scan";
  } else {
    EXPECT_FALSE(AsksAgain(end)) << end;
  }
  EXPECT_EQ("success", Status(a_host.Driver("<scanend/>")));
  a_host.Driver("<sessionend/>");
  ASSERT_NO_FATAL_FAILURE(a_host.BeginSession());
  ASSERT_NO_FATAL_FAILURE(a_host.ScanTwoSheetsWhole("after"));
}

class HostScanWordRepeatedThread : public ::testing::TestWithParam<Param> {};

// The word at every getoutput of a scan: no spin, one line for the run,
// the counters count what was scanned, the next scan is whole.
TEST_P(HostScanWordRepeatedThread, AWordTheDeviceRepeatsIsAskedOncePerWakeUpOrBoundedWaitAndCountedOnce) {
  const Model& model = std::get<0>(GetParam());
  const std::string word = std::get<1>(GetParam());
  hostroad::RunInChild([&](const std::string& a_root) {
    Host host(a_root, model);
    ASSERT_NO_FATAL_FAILURE(host.StartQuiet());
    RunRepeatedWord(host, word);
    EXPECT_EQ("success", Status(host.Driver("<interfaceclose/>")));
    host.CheckReplies();
  });
}

// Every word on the simplex model; the words that hand out nothing on the
// others.
INSTANTIATE_TEST_SUITE_P(EachWord, HostScanWordRepeatedThread,
                         ::testing::Combine(::testing::Values(kModels[1]), ::testing::ValuesIn(RepeatedWords())),
                         ParamName);
INSTANTIATE_TEST_SUITE_P(WaitedWords, HostScanWordRepeatedThread,
                         ::testing::Combine(::testing::Values(kModels[0], kModels[2]),
                                            ::testing::ValuesIn(kWaitedWords)),
                         ParamName);

// ---------------------------------------------------------------------
// A word that hands out nothing, said once by a device that does not call
// back after it: the scan thread asks it again on its own.

// What the device answers the scan's first getoutputs with.
struct OnceRoad {
  const char* szName;
  std::vector<const char*> words;  // the words of the first getoutputs, in order, each once
  bool blAsksUser;                 // the device asks the user (a user action, no image) until it has the answer
};

const OnceRoad kOnceRoads[] = {
    {"useraction_no_report", {"useraction"}, false},
    {"useraction_no_image", {}, true},
    {"endofsheet_twice", {"endofsheet", "endofsheet"}, false},
    {"alternating", {"useraction", "endofsheet", "useraction", "endofsheet", "useraction"}, false},
};

using OnceParam = std::tuple<Model, OnceRoad, bool>;

void PrintTo(const OnceRoad& a_road, std::ostream* a_pstream) { *a_pstream << a_road.szName; }

std::string OnceName(const ::testing::TestParamInfo<OnceParam>& a_info) {
  return std::string(std::get<0>(a_info.param).scan.szName) + "_" + std::get<1>(a_info.param).szName +
         (std::get<2>(a_info.param) ? "_auto" : "_plain");
}

class HostScanWordOnceThread : public ::testing::TestWithParam<OnceParam> {};

// The words at the scan's first asks, then the device's own answers: the
// host only polls (an auto scan's poll waits for an entry) and ends each
// image.  Every poll answers within a minute, every sheet of the batch is
// read, and the scan ends on the end of output.
TEST_P(HostScanWordOnceThread, AWordSaidOnceIsAskedPastAndEverySheetIsRead) {
  const Model& model = std::get<0>(GetParam());
  const OnceRoad& road = std::get<1>(GetParam());
  const bool autoScan = std::get<2>(GetParam());
  hostroad::RunInChild([&](const std::string& a_root) {
    Host host(a_root, model);
    ASSERT_NO_FATAL_FAILURE(host.StartQuiet());
    ASSERT_NE(nullptr, host.Device().pfnAnswerAtWith) << "the stand-in sets no answer's callback";
    ASSERT_NE(nullptr, host.Device().pfnAnswerUntil) << "the stand-in does not wait for a user input";
    ASSERT_NO_FATAL_FAILURE(host.BeginSession());
    host.SetAutoScan(autoScan);
    const std::string pages = a_root + "/batch/once";
    ASSERT_EQ(0, mkdir(pages.c_str(), 0755)) << pages;
    host.Device().pfnScanBatch(2, pages.c_str());
    for (size_t at = 0; at < road.words.size(); ++at)
      host.Device().pfnAnswerAtWith("getoutput", (int)at + 1, road.words[at], nullptr, nullptr);
    if (road.blAsksUser) host.Device().pfnAnswerUntil("getoutput", "useraction", kUserActionReport, "userinput");
    const std::string begin = host.Driver("<scanbegin/>");
    ASSERT_EQ("success", Status(begin)) << begin;

    std::vector<std::string> names;
    std::string final;
    int polls = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (final.empty() && std::chrono::steady_clock::now() < deadline) {
      hostroad::Call poll(&host, "<getoutput/>");
      const std::string reply = poll.Reply("getoutput #" + std::to_string(++polls));
      const std::string status = Status(reply);
      if (status == "success") {
        names.push_back(Element(reply, "imagefilename"));
        host.Driver("<imageend><imagefilename>" + names.back() + "</imagefilename></imageend>");
      } else if (AsksAgain(status)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      } else {
        final = status;
      }
    }
    ASSERT_FALSE(final.empty()) << "the scan did not end within a minute: " << polls << " polls, " << names.size()
                                << " images";
    EXPECT_EQ("endofoutput", final);
    EXPECT_EQ((size_t)(2 * model.scan.iImagesPerSheet), names.size()) << "images of two sheets, " << model.scan.szSides;
    std::multiset<std::string> named(names.begin(), names.end());
    for (const std::string& file : host.MadeImages("once"))
      EXPECT_EQ(1u, named.count(file)) << "an image the library made was named " << named.count(file)
                                       << " times to the host: " << file;
    host.Device().pfnAnswerAt(nullptr, 0, nullptr);
    host.Device().pfnAnswerUntil(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ("success", Status(host.Driver("<scanend/>")));
    host.Driver("<sessionend/>");
    EXPECT_EQ("success", Status(host.Driver("<interfaceclose/>")));
    host.CheckReplies();
  });
}

INSTANTIATE_TEST_SUITE_P(EachRoad, HostScanWordOnceThread,
                         ::testing::Combine(::testing::ValuesIn(kModels), ::testing::ValuesIn(kOnceRoads),
                                            ::testing::Bool()),
                         OnceName);

// A user action with no image that the device repeats while the host does
// not poll: handed out once, so one user input reaches the device once the
// host polls, not one per ask.  The device asks until it has the answer,
// then feeds its sheets.
class HostScanWordUserActionOnce : public ::testing::TestWithParam<Model> {};

TEST_P(HostScanWordUserActionOnce, AUserActionRepeatedBeforeItsAnswerIsHandedOutOnce) {
  const Model& model = GetParam();
  hostroad::RunInChild([&](const std::string& a_root) {
    Host host(a_root, model);
    ASSERT_NO_FATAL_FAILURE(host.StartQuiet());
    ASSERT_NE(nullptr, host.Device().pfnAnswerUntil) << "the stand-in does not wait for a user input";
    ASSERT_NO_FATAL_FAILURE(host.BeginSession());
    host.SetAutoScan(false);
    const std::string pages = a_root + "/batch/asked";
    ASSERT_EQ(0, mkdir(pages.c_str(), 0755)) << pages;
    host.Device().pfnScanBatch(2, pages.c_str());
    host.Device().pfnAnswerUntil("getoutput", "useraction", kUserActionReport, "userinput");
    const int before = host.DeviceGetoutputs();
    const int answers = host.DeviceCommands("userinput");
    ASSERT_EQ("success", Status(host.Driver("<scanbegin/>")));
    // Five asks, the host silent: the thread has taken four answers in.
    const int kAsks = 5;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (host.DeviceGetoutputs() < before + kAsks && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_LE(before + kAsks, host.DeviceGetoutputs()) << "the scan thread did not ask the device again in a minute";
    std::string end;
    const std::vector<std::string> images = host.PollToTheEnd(&end);
    EXPECT_EQ("endofoutput", end);
    EXPECT_EQ((size_t)(2 * model.scan.iImagesPerSheet), images.size()) << "images of two sheets";
    EXPECT_EQ(1, host.DeviceCommands("userinput") - answers)
        << "user inputs the device had for its one question, asked " << kAsks << " times before the host polled";
    EXPECT_EQ("success", Status(host.Driver("<scanend/>")));
    host.Driver("<sessionend/>");
    EXPECT_EQ("success", Status(host.Driver("<interfaceclose/>")));
    host.CheckReplies();
  });
}

INSTANTIATE_TEST_SUITE_P(EachModel, HostScanWordUserActionOnce, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<Model>& a_info) { return a_info.param.scan.szName; });

}  // namespace
