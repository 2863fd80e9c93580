// A scan's or a calibration's thread that the device holds inside a call
// after its callers stopped waiting, through the exported entry points
// alone: one table of the roads by which such a thread outlives its callers
// (the scan end's bound, a session's end or bounce, the interface's close,
// a close and an open again in the same process, a second calibration run,
// a session's end or bounce and a close during a calibration, the
// calibration's end) by what the device hands the thread when it lets go
// (an image, the job's end, a sheet's end that would count a page, the
// paper of the host's next scan).  In every cell: the ending command
// answers by its bound (a calibration's end on a held run waits, as its
// busy loop does; what waits for nothing answers at once); the device
// library is not unloaded while the thread is inside it; every begin or
// run that would reach the device answers fail at once with one log line
// while it is inside, in the same open and after an open again; once the
// device lets go the thread ends, changes nothing the device data keeps
// and sends the device nothing for a session that is over; what a close
// kept for it is freed once it has ended; then the begins work again, the
// next calibration and scan are whole (tiffinfo), and every image the
// library made in a scan's folder was named to that scan's host once.
// Each cell runs in a child process of its own (the platform services
// start once per process), the cells of a road all at once, so that a road
// takes its bound once.  Every call that may wait runs on a thread of its
// own with a bound, and the device lets go on every way out of a cell, so
// that a failure ends the cell at once.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/driver_host.h"
#include "tests/host/host_call.h"
#include "tests/host/host_heldthread.h"
#include "tests/support/support.h"

namespace {

using hostroad::Element;
using hostroad::Status;
using Model = hostroad::ScanModel;
using Clock = std::chrono::steady_clock;

// The scan end waits this long for its thread; a worker's stop, 70 s.
const auto kScanEndBound = std::chrono::seconds(30);
const auto kStopBound = std::chrono::seconds(70);
// What a call answering by a bound is given beyond it before the road
// fails: a loaded machine, never a pass by chance.
const auto kMargin = std::chrono::seconds(30);
// A call that waits for nothing of the device, and the wait for an event
// the road expects.
const auto kPatience = std::chrono::seconds(60);
// What a call that waits for nothing (a refusal, an end that leaves a
// calibration inside) answers within, far below any thread's bound.
const auto kPromptly = std::chrono::seconds(5);

// The text of the line a refused begin writes into the driver's log.
const char kRefusal[] = "is still inside a device call, so nothing begins until it returns";
// The text of the line that frees what a close kept for such a thread,
// before the count of what it keeps still.
const char kKeptFreed[] = "what a close kept for threads left inside is freed, now they have ended...";

using hostroad::Call;
using hostroad::HoldsReleasedOnExit;

// What holds the thread inside the device.
enum class Held { Scan, Calibration };

// One road: the thread held, the command sent from a thread of its own
// that leaves it behind (or, for a calibration's end, waits for it), what
// that command answers and by when, and the tasks the host sends while the
// thread is still inside, each of which must be refused.
struct Road {
  const char* szName;
  Held held;
  const char* szEnd;
  const char* szEndAnswer;
  Clock::duration bound;     // the end waits for the thread this long, then answers
  Clock::duration within;    // and answers before this
  bool blWaitsForRelease;    // the end answers only once the device lets go
  bool blCloses;             // the end closes the interface
  bool blOpensInside;        // the host opens the interface again while the thread is inside
  std::vector<const char*> begins;
  const char* szAfterRelease;  // what the host sends once the thread has ended, if anything
};

const char kSessionBegin[] = "<sessionbegin><language>en_usa</language></sessionbegin>";
const char kSaveLog[] = "<export><id>rulog</id><filename>@ROOT@/rulog.zip</filename></export>";
// The driver's state machine enters diagnostics on a refused begin as on
// any begin it answered, so that a run follows there; its end leaves it.
const char kDiagnosticRun[] =
    "<diagnosticrun><diagnostictype>diagimagetest</diagnostictype><diagnosticvalue>on</diagnosticvalue></diagnosticrun>";
const char kDiagnosticEnd[] = "<diagnosticend/>";

const auto kScanEndWithin = kScanEndBound + kMargin;
const Road kRoads[] = {
    {"scanend", Held::Scan, "<scanend/>", "success", kScanEndBound, kScanEndWithin, false, false, false,
     {"<scanbegin/>", "<calibratebegin/>", kSaveLog, "<diagnosticbegin/>", kDiagnosticRun, kDiagnosticEnd}, nullptr},
    {"sessionend", Held::Scan, "<sessionend/>", "success", kScanEndBound, kScanEndWithin, false, false, false,
     {kSessionBegin}, nullptr},
    {"sessionbounce", Held::Scan, "<sessionbounce/>", "success", kScanEndBound, kScanEndWithin, false, false, false,
     {kSessionBegin}, nullptr},
    {"interfaceclose", Held::Scan, "<interfaceclose/>", "success", kScanEndBound, kScanEndWithin, false, true, false,
     {}, nullptr},
    {"reopen", Held::Scan, "<interfaceclose/>", "success", kScanEndBound, kScanEndWithin, false, true, true,
     {kSessionBegin}, nullptr},
    // A second run beside the held one is refused at once and stops
    // nothing; the calibration goes on, and its end once the device lets
    // go finds the first run's outcome.
    {"calibraterun", Held::Calibration, "<calibraterun/>", "fail", std::chrono::seconds(0), kPromptly, false, false,
     false, {"<calibraterun/>"}, "<calibrateend/>"},
    // A session's end leaves the calibration's thread inside, stops
    // nothing and waits for nothing; no session begins beside it.
    {"calibrationsessionend", Held::Calibration, "<sessionend/>", "success", std::chrono::seconds(0), kPromptly, false,
     false, false, {kSessionBegin}, nullptr},
    {"calibrationsessionbounce", Held::Calibration, "<sessionbounce/>", "success", std::chrono::seconds(0), kPromptly,
     false, false, false, {kSessionBegin}, nullptr},
    {"calibrationreopen", Held::Calibration, "<interfaceclose/>", "success", kStopBound, kStopBound + kMargin, false,
     true, true, {kSessionBegin}, nullptr},
    {"calibrateend", Held::Calibration, "<calibrateend/>", "success", std::chrono::seconds(0), kPatience, true, false,
     false, {}, nullptr},
};

// What the device hands the held thread when it lets go.
enum class LetGo { Image, EndOfJob, EndOfSheet, NextScansPaper };
struct Column {
  const char* szName;
  LetGo letgo;
};
const Column kScanColumns[] = {{"image", LetGo::Image},
                               {"endofjob", LetGo::EndOfJob},
                               {"endofsheet", LetGo::EndOfSheet},
                               {"nextscanspaper", LetGo::NextScansPaper}};
// A held calibration run is answered as the device answers it.
const Column kCalibrationColumns[] = {{"calibrated", LetGo::Image}};

// Every cell's model: the duplex one, whose sheets give two images.
const Model& kModel = hostroad::kScanModels[0];

class Host : public hostroad::Host {
 public:
  Host(const std::string& a_root, const Road& a_road)
      : hostroad::Host(a_root, kModel.szName, Options(a_road)) {}

  std::string Within(const std::string& a_body, Clock::duration a_bound = kPatience) {
    return Call(this, a_body).Reply(a_body, a_bound);
  }

  void Expect(const std::string& a_body, const std::string& a_status = "success") {
    const std::string reply = Within(a_body);
    ASSERT_EQ(a_status, Status(reply)) << a_body << "\n" << reply;
  }

  void BeginSession() {
    ASSERT_NO_FATAL_FAILURE(Expect(kSessionBegin));
    ASSERT_NO_FATAL_FAILURE(
        Expect("<set><id>inputdocument</id><valuecurrent>" + std::string(kModel.szSides) + "</valuecurrent></set>"));
    // The scan thread asks the device for an image without a poll.
    ASSERT_NO_FATAL_FAILURE(Expect("<set><id>autoscan</id><valuecurrent>false</valuecurrent></set>"));
  }

  // A batch of sheets laid in the feeder under the name.
  void Feed(int a_iSheets, const std::string& a_name) {
    const std::string pages = Root() + "/batch/" + a_name;
    if (access(pages.c_str(), F_OK) != 0) {
      ASSERT_EQ(0, mkdir(pages.c_str(), 0755)) << pages;
    }
    Device().pfnScanBatch(a_iSheets, pages.c_str());
  }

  int Refusals() { return hostroad::LogLinesFound(Root(), {"-F", kRefusal}); }

  // The lines of what a close kept for threads left inside being freed,
  // and how many things it still keeps by the last of them (-1 without).
  int KeptFrees(int* a_piKeptStill) {
    std::string found;
    testsupport::RunProgram({"grep", "-rhoE", std::string(kKeptFreed) + "[0-9]+ kept still", Root() + "/var"}, &found);
    int lines = 0;
    *a_piKeptStill = -1;
    std::istringstream text(found);
    for (std::string line; std::getline(text, line); lines++)
      *a_piKeptStill = atoi(line.c_str() + strlen(kKeptFreed));
    return lines;
  }

  size_t DeviceTasks(const std::string& a_command) {
    size_t count = 0;
    for (const std::string& task : Device().Tasks()) count += task.find("<" + a_command + ">") != std::string::npos;
    return count;
  }

  // The handle the log gives the device library at its last load.
  std::string DeviceLibraryHandle() {
    std::string found;
    testsupport::RunProgram(
        {"grep", "-rhoE", "SharedLibrary: load 0x[0-9a-f]+ <[^>]*/lib/device\\.so>", Root() + "/var"}, &found);
    const size_t at = found.rfind("SharedLibrary: load ");
    if (at == std::string::npos) return "";
    const size_t from = at + strlen("SharedLibrary: load ");
    return found.substr(from, found.find(' ', from) - from);
  }

  int LibraryFrees(const std::string& a_handle) {
    return hostroad::LogLinesFound(Root(), {"-Fw", "SharedLibrary: free " + a_handle});
  }

  // The scan history and the accumulators, as digests of their files.
  std::string DeviceDataDigest() {
    std::string digests;
    testsupport::RunProgram({"find", Root() + "/var", "(", "-name", "*.hst", "-o", "-name", "accumulators.xml", ")",
                             "-exec", "md5sum", "{}", "+"},
                            &digests);
    return digests;
  }

  // The host's side of a scan to its end: each image read back by tiffinfo
  // and ended; its names, in order, and the word that ended the scan.
  std::vector<std::string> TakeImages(std::string* a_pEnd) {
    std::vector<std::string> files;
    for (int polls = 0; polls < 10000; ++polls) {
      const std::string reply = Within("<getoutput/>");
      const std::string status = Status(reply);
      if (status == "noimageready" || status == "endofsheet") continue;
      if (status != "success") {
        *a_pEnd = status;
        return files;
      }
      const std::string file = Element(reply, "imagefilename");
      files.push_back(file);
      std::string info;
      EXPECT_EQ(0, testsupport::RunProgram({"tiffinfo", file}, &info)) << file << "\n" << info;
      Within("<imageend><imagefilename>" + file + "</imagefilename></imageend>");
    }
    ADD_FAILURE() << "the scan did not end";
    return files;
  }

 private:
  static hostroad::HostOptions Options(const Road& a_road) {
    hostroad::HostOptions options;
    // A host that closes the driver keeps the services with DataEntry, as
    // a host with a tool open beside the driver does.
    options.blDataEntry = a_road.blCloses;
    return options;
  }
};

// Waits, up to the patience, until the thread of the id has ended.
bool AwaitThreadGone(unsigned long long a_u64Tid) {
  const std::string task = "/proc/self/task/" + std::to_string(a_u64Tid);
  const auto deadline = Clock::now() + kPatience;
  while (access(task.c_str(), F_OK) == 0) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

bool AwaitHeld(Host& a_host) {
  const auto deadline = Clock::now() + kPatience;
  while (a_host.Device().pfnHeld() == 0 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return a_host.Device().pfnHeld() == 1;
}

// The files in the scan's folder that the device did not write (its own
// are "sheetNNNN_front.tif" and "sheetNNNN_rear.tif"): the library's.
std::vector<std::string> LibraryImages(const std::string& a_folder) {
  std::vector<std::string> files;
  DIR* dir = opendir(a_folder.c_str());
  if (!dir) return files;
  static const std::regex kDevice("sheet[0-9]{4}_(front|rear)\\.tif");
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || std::regex_match(name, kDevice)) continue;
    files.push_back(a_folder + "/" + name);
  }
  closedir(dir);
  return files;
}

// Every image the library made in the folder was named to the host once.
void ExpectEachNamedOnce(const std::string& a_folder, const std::vector<std::string>& a_named) {
  std::map<std::string, int> times;
  for (const std::string& file : a_named) times[file]++;
  for (const auto& named : times) EXPECT_EQ(1, named.second) << named.first << " named more than once";
  for (const std::string& made : LibraryImages(a_folder))
    EXPECT_EQ(1u, times.count(made)) << made << " was made in the scan's folder and never named to its host";
}

// The name the driver gives the held thread in its log.
const char* HeldThreadName(const Road& a_road) {
  return a_road.held == Held::Scan ? "ScanThread" : "DriverCalibrate";
}

// The thread held inside the device: a scan's in its getoutput, a
// calibration's in its calibraterun.  Gives the kernel id of the thread,
// once the log names it (0 on failure).
unsigned long long HoldThread(Host& a_host, const Road& a_road) {
  const int named = hostroad::ThreadsNamed(a_host.Root(), HeldThreadName(a_road));
  if (a_road.held == Held::Scan) {
    a_host.Device().pfnHold("getoutput");
    a_host.Feed(1, "held");
    a_host.Expect("<scanbegin/>");
  } else {
    a_host.Device().pfnHold("calibraterun");
    a_host.Expect("<calibratebegin/>");
    a_host.Expect("<calibraterun/>");
  }
  if (::testing::Test::HasFatalFailure()) return 0;
  if (!AwaitHeld(a_host)) {
    ADD_FAILURE() << "the device never held the thread";
    return 0;
  }
  const unsigned long long tid = hostroad::AwaitThreadId(a_host.Root(), HeldThreadName(a_road), named, kPatience);
  EXPECT_NE(0u, tid) << "the log named no new " << HeldThreadName(a_road)
                     << " thread within a minute of the device holding its call";
  return tid;
}

// What the device hands the held call when it lets go.
void LetGoWith(Host& a_host, const Road& a_road, LetGo a_letgo) {
  if (a_road.held != Held::Scan) return;
  if (a_letgo == LetGo::EndOfJob) a_host.Device().pfnAnswerAt("getoutput", 1, "endofoutput");
  if (a_letgo == LetGo::EndOfSheet) a_host.Device().pfnAnswerAt("getoutput", 1, "endofsheet");
}

// The begins and runs sent while the thread is inside: each answers fail
// with one log line.
void ExpectRefused(Host& a_host, const Road& a_road) {
  if (a_road.blOpensInside) {
    std::string open;
    a_host.Open(&open);
    if (::testing::Test::HasFatalFailure()) return;
  }
  for (const char* begin : a_road.begins) {
    std::string body = begin;
    const size_t at = body.find("@ROOT@");
    if (at != std::string::npos) body.replace(at, 6, a_host.Root());
    const int before = a_host.Refusals();
    const auto sent = Clock::now();
    const std::string reply = a_host.Within(body);
    const auto took = Clock::now() - sent;
    // The ends among them answer: they are no begins.
    if (body == "<calibrateend/>" || body == kDiagnosticEnd) {
      EXPECT_EQ("success", Status(reply)) << body << "\n" << reply;
      continue;
    }
    EXPECT_EQ("fail", Status(reply)) << "while the thread is inside: " << body << "\n" << reply;
    EXPECT_EQ(before + 1, a_host.Refusals()) << "the refusal's log line for " << body;
    EXPECT_LT(took, kPromptly) << "a refusal waited for the thread: " << body;
  }
  EXPECT_EQ(1, a_host.Device().pfnHeld())
      << "the device holds other than the one call: it let the thread go, or another call began beside it";
}

// After the thread has left: a whole calibration, when the road held one,
// then a scan of two sheets of its own, whole, and a close that unloads
// the device library.
void ExpectWholeAgain(Host& a_host, const Road& a_road) {
  if (a_road.blCloses && !a_road.blOpensInside) {
    ASSERT_NO_FATAL_FAILURE(a_host.Open());
  }
  const std::string ender = a_road.szEnd;
  if (a_road.blCloses || ender == "<sessionend/>" || ender == "<sessionbounce/>") {
    ASSERT_NO_FATAL_FAILURE(a_host.BeginSession());
  }
  if (a_road.held == Held::Calibration) {
    ASSERT_NO_FATAL_FAILURE(a_host.Expect("<calibratebegin/>"));
    ASSERT_NO_FATAL_FAILURE(a_host.Expect("<calibraterun/>"));
    const auto deadline = Clock::now() + kPatience;
    std::string status = a_host.Within("<calibratestatus/>");
    while (Status(status) == "busy" && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      status = a_host.Within("<calibratestatus/>");
    }
    EXPECT_EQ("success", Status(status)) << "the next calibration: " << status;
    ASSERT_NO_FATAL_FAILURE(a_host.Expect("<calibrateend/>"));
  }
  ASSERT_NO_FATAL_FAILURE(a_host.Feed(2, "next"));
  ASSERT_NO_FATAL_FAILURE(a_host.Expect("<scanbegin/>"));
  std::string end;
  const std::vector<std::string> files = a_host.TakeImages(&end);
  EXPECT_EQ(2u * kModel.iImagesPerSheet, files.size()) << "images of the next scan's two sheets";
  EXPECT_EQ("endofoutput", end);
  for (const std::string& file : files)
    EXPECT_NE(std::string::npos, file.find("/batch/next/")) << "an image not of the next scan: " << file;
  ExpectEachNamedOnce(a_host.Root() + "/batch/next", files);
  ASSERT_NO_FATAL_FAILURE(a_host.Expect("<scanend/>"));
  const std::string loaded = a_host.DeviceLibraryHandle();
  const int frees = a_host.LibraryFrees(loaded);
  ASSERT_NO_FATAL_FAILURE(a_host.Expect("<interfaceclose/>"));
  EXPECT_EQ(frees + 1, a_host.LibraryFrees(loaded)) << "the close did not unload the device library " << loaded;
}

void RunCell(Host& a_host, const Road& a_road, const Column& a_column) {
  SCOPED_TRACE(std::string(a_road.szName) + " / " + a_column.szName);
  if (a_road.blCloses) {
    const std::string data = a_host.Data("<interfaceopen><callername>tool</callername></interfaceopen>");
    ASSERT_EQ("success", Status(data)) << data;
  }
  ASSERT_NO_FATAL_FAILURE(a_host.BeginSession());
  // The ending command in flight, and after it the guard that lets the
  // device go on every way out, before the call is awaited.
  std::unique_ptr<Call> end;
  const HoldsReleasedOnExit letGo(a_host);
  const unsigned long long tid = HoldThread(a_host, a_road);
  ASSERT_NE(0u, tid) << "no thread held inside the device";
  const std::string device = a_host.DeviceLibraryHandle();
  ASSERT_FALSE(device.empty()) << "the log names no load of the device library";
  const int frees = a_host.LibraryFrees(device);

  const auto sent = Clock::now();
  end = std::make_unique<Call>(&a_host, a_road.szEnd);
  if (!a_road.blWaitsForRelease) {
    const std::string ended = end->Reply(a_road.szEnd, a_road.within);
    const auto took = Clock::now() - sent;
    EXPECT_EQ(a_road.szEndAnswer, Status(ended)) << ended;
    EXPECT_GE(took, a_road.bound) << "the end did not wait for the thread";
    EXPECT_LT(took, a_road.within) << "the end waited beyond its bound";
    EXPECT_EQ(1, a_host.Device().pfnHeld())
        << "the device holds other than the one call: it let the thread go before the end answered, or another "
           "call began beside it";
  }
  EXPECT_EQ(frees, a_host.LibraryFrees(device)) << "the device library was unloaded while the thread was inside it";
  if (a_column.letgo == LetGo::NextScansPaper) {
    ASSERT_NO_FATAL_FAILURE(a_host.Feed(2, "next"));
  }
  ASSERT_NO_FATAL_FAILURE(ExpectRefused(a_host, a_road));

  const std::string kept = a_host.DeviceDataDigest();
  int keptStill = 0;
  EXPECT_EQ(0, a_host.KeptFrees(&keptStill)) << "what a close kept was freed while the thread was inside";
  // The old session's calibration sends its device no end of its own once
  // that session is over.
  const std::string ender = a_road.szEnd;
  const bool sessionOver = a_road.blCloses || ender == "<sessionend/>" || ender == "<sessionbounce/>";
  const size_t calibrateEnds = a_host.DeviceTasks("calibrateend");
  LetGoWith(a_host, a_road, a_column.letgo);
  // A calibration's end on a held run waits in its loop for the run.
  if (a_road.blWaitsForRelease) {
    EXPECT_FALSE(end->Answered()) << "the end answered while the run was held";
  }
  a_host.Device().pfnRelease();
  ASSERT_TRUE(AwaitThreadGone(tid)) << "the thread never ended after the device let go";
  if (a_road.blWaitsForRelease) {
    const std::string ended = end->Reply(a_road.szEnd, kPatience);
    EXPECT_EQ(a_road.szEndAnswer, Status(ended)) << ended;
  }
  if (a_road.szAfterRelease) {
    ASSERT_NO_FATAL_FAILURE(a_host.Expect(a_road.szAfterRelease));
  }
  if (a_road.held == Held::Calibration) {
    EXPECT_EQ(calibrateEnds + (sessionOver ? 0 : 1), a_host.DeviceTasks("calibrateend"))
        << "the calibrateend the device had from the thread once the device let it go";
  }
  EXPECT_EQ(kept, a_host.DeviceDataDigest()) << "the old thread changed the device data after it was left";
  // The held scan's host was named no image: the library made none there.
  ExpectEachNamedOnce(a_host.Root() + "/batch/held", {});
  ExpectWholeAgain(a_host, a_road);
  // What the close kept for the thread went at the first look after the
  // thread had ended, all of it.
  if (a_road.blCloses) {
    EXPECT_LE(1, a_host.KeptFrees(&keptStill)) << "what the close kept for the thread was never freed";
    EXPECT_EQ(0, keptStill) << "what the close kept for the thread is kept still";
  }
}

// A road's cells, each in a child of its own, all at once.
void RunRoad(const Road& a_road) {
  std::vector<Column> columns;
  if (a_road.held == Held::Scan)
    columns.assign(std::begin(kScanColumns), std::end(kScanColumns));
  else
    columns.assign(std::begin(kCalibrationColumns), std::end(kCalibrationColumns));
  std::vector<std::string> names;
  for (const Column& column : columns) names.push_back(std::string(a_road.szName) + " / " + column.szName);
  hostroad::RunInChildrenAtOnce(names, [&](size_t a_index, const std::string& root) {
    {
      Host host(root, a_road);
      host.Start();
      if (!::testing::Test::HasFailure()) RunCell(host, a_road, columns[a_index]);
      // The tool's next call stops the services it kept, and their
      // threads; it answers fail, the driver whose data it used having
      // closed first.
      if (a_road.blCloses) {
        const std::string closed = host.Data("<interfaceclose/>");
        EXPECT_EQ("fail", Status(closed)) << closed;
      }
      host.CheckReplies();
    }
  });
}

// gtest prints a parameter it cannot name by its bytes: a road by its name.
void PrintTo(const Road& a_road, std::ostream* a_pstream) { *a_pstream << a_road.szName; }

class LeftBehindThread : public ::testing::TestWithParam<Road> {};

TEST_P(LeftBehindThread, NothingBeginsBesideItAndWhatItLeavesIsWhole) { RunRoad(GetParam()); }

INSTANTIATE_TEST_SUITE_P(EachRoad, LeftBehindThread, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<Road>& a_info) { return std::string(a_info.param.szName); });

}  // namespace
