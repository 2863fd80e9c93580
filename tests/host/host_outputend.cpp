// What a host's output poll is told once the scan is over, through the
// exported entry points alone: a getoutput after the scan's end, after a
// scan the device refused, or from a call left waiting while the host ends
// the scan or the session, is answered at once with the scan's final word,
// and the next scan's images and end all reach the host.  A poll waiting
// for a sheet the device keeps lets the tasks of other threads be
// answered, answers only for the scan it arrived during, asks again when
// a stop overtakes it, and a stopped scan whose device never ends the job
// ends for the host all the same; a sheet such a device hands out once the
// polls gave up on it is not made.  An ending command whose scan thread the
// device holds past the end's bound answers by that bound, and the thread
// left behind changes nothing once it comes back.  A bounce after a
// begin the device did not complete lets go of the lock that begin holds,
// and a colour learning whose scan the device refused or ended early is
// answered.  Every call that may wait runs on a thread of its own with a
// bound, so that a call that never returns fails its road instead of
// stopping the suite.  The library is loaded with dlopen from a private
// installation laid out as "make demo" lays it out, with the
// device-manager and image-processing stand-ins; every reply is read back
// by xmllint and every image by tiffinfo.  The platform services start
// once per process, so each road runs in a child process of its own.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/host/driver_host.h"
#include "tests/host/host_call.h"
#include "tests/host/host_heldthread.h"
#include "tests/support/support.h"

namespace {

using hostroad::Element;
using hostroad::HoldsReleasedOnExit;
using hostroad::Status;

using Model = hostroad::ScanModel;
const auto& kModels = hostroad::kScanModels;

const auto kBound = std::chrono::seconds(60);

// Words that tell a host to ask again: never the answer once a scan is
// over.
bool AsksAgain(const std::string& a_status) { return a_status == "noimageready" || a_status == "busy"; }

// The number the driver gave its reply: it counts the tasks it answered,
// so it tells which of two replies was written first.
long ReplyNumber(const std::string& a_reply) {
  const size_t at = a_reply.find(" id='");
  return at == std::string::npos ? -1 : strtol(a_reply.c_str() + at + 5, nullptr, 10);
}

using hostroad::Call;

class Host : public hostroad::ModelHost {
 public:
  Host(const std::string& a_root, const Model& a_model) : hostroad::ModelHost(a_root, a_model) {}

  // The task on a thread of its own, its reply within the bound.
  std::string Within(const std::string& a_body) { return Call(this, a_body).Reply(a_body); }

  void BeginSession() {
    const std::string begin = Within(hostroad::kSessionBegin);
    ASSERT_EQ("success", Status(begin)) << begin;
    ASSERT_NO_FATAL_FAILURE(SetSides());
  }

  // The host's side of a scan up to its end, or up to the number of images
  // given, each poll bounded: every image read back by tiffinfo and ended;
  // gives the images counted (their files, when asked) and the word that
  // ended the scan (left as it was when the scan has not ended).
  int TakeImagesWithin(std::string* a_pEnd, int a_iMost = 1 << 30, std::vector<std::string>* a_pFiles = nullptr) {
    int images = 0;
    for (int polls = 0; polls < 10000 && images < a_iMost; ++polls) {
      const std::string reply = Within("<getoutput/>");
      const std::string status = Status(reply);
      if (status == "noimageready" || status == "endofsheet") continue;
      if (status != "success") {
        *a_pEnd = status;
        return images;
      }
      ++images;
      const std::string file = Element(reply, "imagefilename");
      if (a_pFiles) a_pFiles->push_back(file);
      std::string info;
      EXPECT_EQ(0, testsupport::RunProgram({"tiffinfo", file}, &info)) << file << "\n" << info;
      const std::string ended = Within("<imageend><imagefilename>" + file + "</imagefilename></imageend>");
      EXPECT_EQ("success", Status(ended)) << ended;
    }
    if (images < a_iMost) ADD_FAILURE() << "the scan did not end";
    return images;
  }

  // A scan of two sheets fed under the name, read whole to its end, and
  // ended.
  void ScanTwoSheets(const std::string& a_name) {
    ASSERT_NO_FATAL_FAILURE(StartScan(2, a_name));
    std::string end;
    EXPECT_EQ(2 * GetModel().iImagesPerSheet, TakeImagesWithin(&end)) << "images of two sheets, " << GetModel().szSides;
    EXPECT_EQ("endofoutput", end);
    EXPECT_EQ("success", Status(Within("<scanend/>")));
  }

  // The lock as the device counts it: locks less unlocks.
  int LockCount() { return Device().pfnLockCount(); }

  // How many polls have begun to wait for the scan's next entry beside the
  // other threads' tasks, as the driver's log tells.
  int PollsBeside() {
    return hostroad::LogLinesFound(Root(), {"-F", "--", "the poll waits for the scan's next entry beside"});
  }

  // A poll sent on a thread of its own, once it waits for the scan's next
  // entry; null (the road failed) when it answered instead, or never began
  // to wait.
  std::unique_ptr<Call> PollThatWaits() {
    const int before = PollsBeside();
    auto poll = std::make_unique<Call>(this, "<getoutput/>");
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (PollsBeside() == before && !poll->Answered() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (poll->Answered()) {
      ADD_FAILURE() << "the poll did not wait: " << poll->Reply("the poll");
      return nullptr;
    }
    if (PollsBeside() == before) {
      ADD_FAILURE() << "the poll did not begin to wait within a minute";
      fflush(stdout);
      _exit(1);
    }
    return poll;
  }

  // A scan of the sheets given whose second the device keeps as the
  // trouble says, its first images taken, and a poll that then waits;
  // null when the road failed on the way.
  std::unique_ptr<Call> PollWaitingForAKeptSheet(const char* a_szTrouble, int a_iSheets, int a_iImages) {
    BeginSession();
    if (::testing::Test::HasFatalFailure()) return nullptr;
    Device().pfnScanTrouble(a_szTrouble, 2);
    StartScan(a_iSheets, "kept");
    if (::testing::Test::HasFatalFailure()) return nullptr;
    std::string end;
    const int images = TakeImagesWithin(&end, a_iImages);
    if (images != a_iImages) {
      ADD_FAILURE() << "the scan handed out " << images << " images before the kept sheet and ended on " << end;
      return nullptr;
    }
    return PollThatWaits();
  }

  // A stop from this thread overtakes the waiting poll: it answers first,
  // asking again, and the stop answers success.
  void StopOvertakes(Call* a_ppoll) {
    const std::string stop = Within("<scanrequeststop/>");
    EXPECT_EQ("success", Status(stop)) << stop;
    const std::string polled = a_ppoll->Reply("the waiting poll");
    EXPECT_EQ("noimageready", Status(polled)) << polled;
    EXPECT_LT(ReplyNumber(polled), ReplyNumber(stop)) << "the stop answered before the poll\n" << polled << "\n" << stop;
  }

  // The scan ended, a next one read whole, the interface closed.
  void EndAndScanAgain() {
    EXPECT_EQ("success", Status(Within("<scanend/>")));
    ScanTwoSheets("after");
    EXPECT_EQ("success", Status(Within("<interfaceclose/>")));
  }
};

std::string ModelName(const ::testing::TestParamInfo<Model>& a_info) { return a_info.param.szName; }

template <class Param>
std::string ModelAndName(const ::testing::TestParamInfo<Param>& a_info) {
  std::string name = std::string(std::get<0>(a_info.param).szName) + "_" + std::get<1>(a_info.param).szName;
  for (char& c : name)
    if (!isalnum((unsigned char)c)) c = '_';
  return name;
}

void RunInChild(const Model& a_model, const std::function<void(Host&)>& a_road) {
  hostroad::RunOpened<Host>(a_model, a_road);
}

// ---------------------------------------------------------------------
// A getoutput once the scan is over.

struct OverRoad {
  const char* szName;
  // Brings the scan to its end and sends the polls that follow it; gives
  // their replies.
  std::function<std::vector<std::string>(Host&)> pfnRoad;
};

using OverRoadParam = std::tuple<Model, OverRoad>;

void PrintTo(const OverRoad& a_road, std::ostream* a_pstream) { *a_pstream << a_road.szName; }

const OverRoad kOverRoads[] = {
    {"OnceMoreAfterTheEnd",
     [](Host& host) -> std::vector<std::string> {
       host.StartScan(1, "one");
       std::string end;
       EXPECT_EQ(host.GetModel().iImagesPerSheet, host.TakeImagesWithin(&end));
       EXPECT_EQ("endofoutput", end);
       return {host.Within("<getoutput/>"), host.Within("<getoutput/>")};
     }},
    {"TwoInOneTaskAfterNoSheet",
     [](Host& host) -> std::vector<std::string> {
       host.StartScan(0, "none");
       return {host.Within("<getoutput/><getoutput/>"), host.Within("<getoutput/>")};
     }},
    {"AfterImageEndsReleasedTheQueue",
     [](Host& host) -> std::vector<std::string> {
       host.StartScan(1, "released");
       std::string end;
       EXPECT_EQ(host.GetModel().iImagesPerSheet, host.TakeImagesWithin(&end));
       for (int i = 0; i < 2; ++i)
         EXPECT_EQ("success", Status(host.Within("<imageend><imagefilename>gone</imagefilename></imageend>")));
       return {host.Within("<getoutput/><getoutput/>"), host.Within("<getoutput/>")};
     }},
    {"FromUi",
     [](Host& host) -> std::vector<std::string> {
       host.Within("<uibegin/>");
       host.Device().pfnScanBatch(0, (host.Root() + "/batch").c_str());
       const std::string task = host.Within("<scanbegin/><get><id>contrast</id></get><getoutput/>");
       return {task, host.Within("<getoutput/>"), host.Within("<getoutput/>")};
     }},
};

class HostOutputOver : public ::testing::TestWithParam<OverRoadParam> {};

// Every poll after the scan's end is answered at once, with a word that
// does not ask the host to ask again; a two-sheet scan afterwards hands
// every image and its end to the host.
TEST_P(HostOutputOver, APollAfterTheScansEndIsAnsweredWithItsFinalWord) {
  RunInChild(std::get<0>(GetParam()), [&](Host& host) {
    ASSERT_NO_FATAL_FAILURE(host.BeginSession());
    const std::vector<std::string> replies = std::get<1>(GetParam()).pfnRoad(host);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    for (size_t i = 1; i < replies.size(); ++i) {
      const std::string status = Status(replies[i]);
      EXPECT_FALSE(AsksAgain(status)) << "poll " << i << " after the end: " << replies[i];
      EXPECT_NE("success", status) << replies[i];
    }
    EXPECT_EQ(Status(replies[replies.size() - 2]), Status(replies.back())) << "the final word changed";
    host.Within("<uiend/>");
    EXPECT_EQ("success", Status(host.Within("<scanend/>")));
    host.ScanTwoSheets("after");
    EXPECT_EQ("success", Status(host.Within("<sessionend/>")));
    EXPECT_EQ("success", Status(host.Within("<interfaceclose/>")));
  });
}

INSTANTIATE_TEST_SUITE_P(EachRoad, HostOutputOver,
                         ::testing::Combine(::testing::ValuesIn(kModels), ::testing::ValuesIn(kOverRoads)),
                         ModelAndName<OverRoadParam>);

// ---------------------------------------------------------------------
// A scan the device refused.

struct Refusal {
  const char* szName;
  const char* szWord;   // the device's answer to its scan begin
  const char* szFirst;  // the host's first poll
  const char* szFinal;  // every later poll
};

using RefusalParam = std::tuple<Model, Refusal>;

void PrintTo(const Refusal& a_refusal, std::ostream* a_pstream) { *a_pstream << a_refusal.szName; }

// A busy device is worded "not yet" (the host asks again, and is then told
// the scan failed); a device that answers nothing failed.
const Refusal kRefusals[] = {{"busy", "busy", "noimageready", "fail"},
                             {"fail", "fail", "fail", "fail"},
                             {"disconnected", "disconnected", "disconnected", "disconnected"},
                             {"nothing", "(none)", "fail", "fail"},
                             {"notcomplete", "notcomplete", "notcomplete", "notcomplete"}};

class HostRefusedScan : public ::testing::TestWithParam<RefusalParam> {};

// The host's begin is answered success (the device's begin runs on the
// scan thread); the first poll answers the device's word, every later one
// at once the final word; once the device scans again, the next scan hands
// the host every image and its end.
TEST_P(HostRefusedScan, EveryPollAfterARefusedScanIsAnswered) {
  const Refusal& refusal = std::get<1>(GetParam());
  RunInChild(std::get<0>(GetParam()), [&](Host& host) {
    ASSERT_NO_FATAL_FAILURE(host.BeginSession());
    host.Device().pfnAnswer("scanbegin", refusal.szWord);
    host.StartScan(1, "refused");
    EXPECT_EQ(refusal.szFirst, Status(host.Within("<getoutput/>")));
    for (int i = 0; i < 3; ++i) {
      const std::string reply = host.Within("<getoutput/>");
      EXPECT_EQ(refusal.szFinal, Status(reply)) << "poll " << i + 2 << ": " << reply;
    }
    host.Device().pfnAnswer(nullptr, nullptr);
    EXPECT_EQ("success", Status(host.Within("<scanend/>")));
    host.ScanTwoSheets("after");
    EXPECT_EQ("success", Status(host.Within("<interfaceclose/>")));
  });
}

INSTANTIATE_TEST_SUITE_P(EachWord, HostRefusedScan,
                         ::testing::Combine(::testing::ValuesIn(kModels), ::testing::ValuesIn(kRefusals)),
                         ModelAndName<RefusalParam>);

// ---------------------------------------------------------------------
// A call left waiting while another thread ends the scan or the session.

struct Ender {
  const char* szName;
  const char* szBody;
  // Whether the command ends the scan (and so waits for the scan thread,
  // which the device holds), keeps the session, closes the interface.
  bool blEndsScan;
  bool blKeepsSession;
  bool blClosesInterface;
};

using EnderParam = std::tuple<Model, Ender>;

void PrintTo(const Ender& a_ender, std::ostream* a_pstream) { *a_pstream << a_ender.szName; }

const Ender kEnders[] = {{"scanend", "<scanend/>", true, true, false},
                         {"sessionend", "<sessionend/>", true, false, false},
                         {"sessionbounce", "<sessionbounce/>", true, false, false},
                         {"interfaceclose", "<interfaceclose/>", true, false, true}};

class HostEndWhileWaitingThread : public ::testing::TestWithParam<EnderParam> {};

// The device holds the scan thread in its getoutput, so the host's poll
// truly waits; the ending command sent from another thread makes it return
// first (the driver numbers its replies in the order it writes them), and
// the ending command, held by the scan thread while it ends the scan,
// answers after the device lets go.  The next scan's images and end all
// reach the host.
TEST_P(HostEndWhileWaitingThread, AnEndingCommandMakesAWaitingPollReturnFirst) {
  const Ender& ender = std::get<1>(GetParam());
  RunInChild(std::get<0>(GetParam()), [&](Host& host) {
    ASSERT_NO_FATAL_FAILURE(host.BeginSession());
    std::unique_ptr<Call> poll, end;
    const HoldsReleasedOnExit letGo(host);
    host.Device().pfnHold("getoutput");
    ASSERT_NO_FATAL_FAILURE(host.StartScan(1, "held"));
    // The scan waits for the host's poll before it asks the device (paper
    // on demand): once the device holds the scan thread's ask, the poll is
    // inside the driver, waiting for an entry that cannot come.
    poll = std::make_unique<Call>(&host, "<getoutput/>");
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (host.Device().pfnHeld() == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(1, host.Device().pfnHeld()) << "the scan thread never asked the device for an image";
    ASSERT_FALSE(poll->Answered()) << "the poll did not wait: " << poll->Reply("the poll");

    end = std::make_unique<Call>(&host, ender.szBody);
    const std::string polled = poll->Reply("the waiting poll");
    EXPECT_EQ("cancel", Status(polled)) << polled;
    if (ender.blEndsScan) {
      EXPECT_EQ(1, host.Device().pfnHeld()) << "the device let the scan thread go";
      EXPECT_FALSE(end->Answered()) << "the end answered while the scan thread ran";
    }
    host.Device().pfnRelease();
    const std::string ended = end->Reply(ender.szBody);
    EXPECT_EQ("success", Status(ended)) << ended;
    EXPECT_LT(ReplyNumber(polled), ReplyNumber(ended)) << "the end answered before the poll\n"
                                                       << polled << "\n"
                                                       << ended;

    // The platform services start once per process: after the close the
    // road is over.
    if (ender.blClosesInterface) return;
    // A bounce, like a session's end, leaves the driver without a session.
    if (!ender.blKeepsSession) {
      ASSERT_NO_FATAL_FAILURE(host.BeginSession());
    }
    host.ScanTwoSheets("next");
    EXPECT_EQ("success", Status(host.Within("<interfaceclose/>")));
  });
}

INSTANTIATE_TEST_SUITE_P(EachEnd, HostEndWhileWaitingThread,
                         ::testing::Combine(::testing::ValuesIn(kModels), ::testing::ValuesIn(kEnders)),
                         ModelAndName<EnderParam>);

// ---------------------------------------------------------------------
// A device call held past the scan end's bound.

// The end waits this long for a scan thread before it goes on without it.
const auto kEndBound = std::chrono::seconds(30);

// The text of the line a begin refused while the old scan's thread is
// still inside the device writes into the log.
const char kStillInside[] = "the last scan's thread is still inside a device call";

// The name the driver gives its scan threads in the log.
const char kScanThread[] = "ScanThread";

// Waits, up to the bound, until the thread of the id has ended; false when
// it never did.
bool AwaitThreadGone(unsigned long long a_u64Tid) {
  const std::string task = "/proc/self/task/" + std::to_string(a_u64Tid);
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  while (access(task.c_str(), F_OK) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The handle the driver's log gives the device library at its last load
// ("SharedLibrary: load <handle> <.../lib/device.so>"); empty when none.
std::string DeviceLibraryHandle(const std::string& a_root) {
  std::string found;
  testsupport::RunProgram(
      {"grep", "-rhoE", "SharedLibrary: load 0x[0-9a-f]+ <[^>]*/lib/device\\.so>", a_root + "/var"}, &found);
  const size_t at = found.rfind("SharedLibrary: load ");
  if (at == std::string::npos) return "";
  const size_t from = at + strlen("SharedLibrary: load ");
  return found.substr(from, found.find(' ', from) - from);
}

// How many times the driver's log tells that it unloaded the library of
// the handle ("SharedLibrary: free <handle>").
int LibraryFrees(const std::string& a_root, const std::string& a_handle) {
  return hostroad::LogLinesFound(a_root, {"-Fw", "SharedLibrary: free " + a_handle});
}

// The scan history and the accumulators of the run's devices, as digests
// of their files.
std::string DeviceDataDigest(const std::string& a_root) {
  std::string digests;
  testsupport::RunProgram({"find", a_root + "/var", "(", "-name", "*.hst", "-o", "-name", "accumulators.xml", ")",
                           "-exec", "md5sum", "{}", "+"},
                          &digests);
  return digests;
}

// One road: what holds the scan thread in the device's getoutput, and the
// host's commands that end it.
struct HeldEnd {
  const char* szName;
  bool blAutoScan;        // the host's poll waits on its own thread for the held image
  bool blLearning;        // a colour learning runs the held scan, and the end cuts it short
  const char* szEnd;      // the ending command, sent from a thread of its own
  const char* szRefused;  // the begin sent while the old thread is inside, or null after a close
};

// The issue's own roads: a scan end with nothing else waiting; a session's
// end, a bounce and a close with the host's poll waiting for the held
// image; a learning scan cut short by a session's end.
const HeldEnd kHeldEnds[] = {
    {"scanend", false, false, "<scanend/>", "<scanbegin/>"},
    {"sessionend", true, false, "<sessionend/>", hostroad::kSessionBegin},
    {"sessionbounce", true, false, "<sessionbounce/>", hostroad::kSessionBegin},
    {"interfaceclose", true, false, "<interfaceclose/>", nullptr},
    {"learning", false, true, "<sessionend/>", hostroad::kSessionBegin},
};

// The held road in its child: the ending command (and the learning it cuts
// short) answers within the end's bound and a margin although the device
// never lets go, and has not unloaded the device library the thread is
// inside (a close leaves it loaded), as the driver's log of its unloads
// tells; a begin meanwhile answers fail with one log line; once the
// device lets go, the old thread ends without touching what was freed
// (AddressSanitizer ends the child otherwise), and the next scan hands out
// two sheets of its own, whole.
void RunHeldEnd(Host& a_host, const HeldEnd& a_road) {
  SCOPED_TRACE(a_road.szName);
  ASSERT_NO_FATAL_FAILURE(a_host.BeginSession());
  if (!a_road.blAutoScan) {
    const std::string set = a_host.Within("<set><id>autoscan</id><valuecurrent>false</valuecurrent></set>");
    ASSERT_EQ("success", Status(set)) << set;
  }
  std::unique_ptr<Call> learning, poll, end;
  const HoldsReleasedOnExit letGo(a_host);
  const int named = hostroad::ThreadsNamed(a_host.Root(), kScanThread);
  a_host.Device().pfnHold("getoutput");
  if (a_road.blLearning) {
    const std::string custom =
        a_host.Within("<set><id>autocolorcontent</id><valuecurrent>custom</valuecurrent></set>");
    ASSERT_EQ("success", Status(custom)) << custom;
    const std::string pages = a_host.Root() + "/batch/learn";
    ASSERT_EQ(0, mkdir(pages.c_str(), 0755));
    a_host.Device().pfnScanBatch(2, pages.c_str());
    learning = std::make_unique<Call>(&a_host, "<autocolorlearn/>");
  } else {
    ASSERT_NO_FATAL_FAILURE(a_host.StartScan(1, "held"));
    // An auto scan asks the device once the host polls.
    if (a_road.blAutoScan) poll = std::make_unique<Call>(&a_host, "<getoutput/>");
  }
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  while (a_host.Device().pfnHeld() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(1, a_host.Device().pfnHeld()) << "the scan thread never asked the device for an image";
  const unsigned long long tid = hostroad::AwaitThreadId(a_host.Root(), kScanThread, named, kBound);
  ASSERT_NE(0u, tid) << "the log named no scan thread within a minute of the device holding its call";
  const std::string device = DeviceLibraryHandle(a_host.Root());
  ASSERT_FALSE(device.empty()) << "the log names no load of the device library";
  const int frees = LibraryFrees(a_host.Root(), device);

  const auto sent = std::chrono::steady_clock::now();
  end = std::make_unique<Call>(&a_host, a_road.szEnd);
  if (poll) {
    EXPECT_EQ("cancel", Status(poll->Reply("the waiting poll")));
  }
  if (learning) {
    const std::string learned = learning->Reply("the learning");
    EXPECT_EQ("fail", Status(learned)) << learned;
  }
  const std::string ended = end->Reply(a_road.szEnd);
  const auto took = std::chrono::steady_clock::now() - sent;
  EXPECT_EQ("success", Status(ended)) << ended;
  EXPECT_EQ(1, a_host.Device().pfnHeld()) << "the device let the scan thread go before the end answered";
  EXPECT_GE(took, kEndBound) << "the end did not wait for the scan thread";
  EXPECT_EQ(frees, LibraryFrees(a_host.Root(), device))
      << "the device library was unloaded while the scan thread was still inside it";

  if (a_road.szRefused) {
    const int lines = hostroad::LogLinesFound(a_host.Root(), {"-F", kStillInside});
    const std::string refused = a_host.Within(a_road.szRefused);
    EXPECT_EQ("fail", Status(refused)) << "a begin while the old scan's thread is inside: " << refused;
    EXPECT_EQ(lines + 1, hostroad::LogLinesFound(a_host.Root(), {"-F", kStillInside}))
        << "the refused begin's log line";
  }
  const std::string kept = DeviceDataDigest(a_host.Root());
  a_host.Device().pfnRelease();
  ASSERT_TRUE(AwaitThreadGone(tid)) << "the old scan thread never ended after the device let go";
  EXPECT_EQ(kept, DeviceDataDigest(a_host.Root())) << "the old thread counted its job after the end answered";
  if (!a_road.szRefused) return;

  if (a_road.blLearning || std::string(a_road.szRefused) == hostroad::kSessionBegin) {
    ASSERT_NO_FATAL_FAILURE(a_host.BeginSession());
  }
  // The next scan's images are all its own: the old scan's batch was never
  // read past its hold.
  ASSERT_NO_FATAL_FAILURE(a_host.StartScan(2, "next"));
  std::string last;
  int images = 0;
  for (int polls = 0; polls < 10000 && last.empty(); ++polls) {
    const std::string reply = a_host.Within("<getoutput/>");
    const std::string status = Status(reply);
    if (status == "noimageready" || status == "endofsheet") continue;
    if (status != "success") {
      last = status;
      break;
    }
    ++images;
    const std::string file = Element(reply, "imagefilename");
    EXPECT_NE(std::string::npos, file.find("/batch/next/")) << "an image not of the next scan: " << reply;
    std::string info;
    EXPECT_EQ(0, testsupport::RunProgram({"tiffinfo", file}, &info)) << file << "\n" << info;
    a_host.Within("<imageend><imagefilename>" + file + "</imagefilename></imageend>");
  }
  EXPECT_EQ(2 * a_host.GetModel().iImagesPerSheet, images) << "images of two sheets, " << a_host.GetModel().szSides;
  EXPECT_EQ("endofoutput", last);
  EXPECT_EQ("success", Status(a_host.Within("<scanend/>")));
  // With no thread inside, the close unloads the device library, and the
  // log tells it as above.
  const std::string loaded = DeviceLibraryHandle(a_host.Root());
  const int before = LibraryFrees(a_host.Root(), loaded);
  EXPECT_EQ("success", Status(a_host.Within("<interfaceclose/>")));
  EXPECT_EQ(before + 1, LibraryFrees(a_host.Root(), loaded)) << "the close did not unload the device library " << loaded;
}

class HostEndHeldPastItsBoundThread : public ::testing::TestWithParam<Model> {};

// Each road runs in a child of its own, all at once, so that the model's
// roads take one end's bound together.
TEST_P(HostEndHeldPastItsBoundThread, EveryEndingCommandAnswersByItsBoundAndTheNextScanIsWhole) {
  std::vector<std::string> names;
  for (const HeldEnd& road : kHeldEnds) names.push_back(road.szName);
  hostroad::RunInChildrenAtOnce(names, [&](size_t a_index, const std::string& root) {
    const HeldEnd& road = kHeldEnds[a_index];
    {
      Host host(root, GetParam());
      host.Start();
      if (!::testing::Test::HasFailure()) RunHeldEnd(host, road);
      host.CheckReplies();
    }
  });
}

INSTANTIATE_TEST_SUITE_P(EachModel, HostEndHeldPastItsBoundThread, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<Model>& a_info) { return std::string(a_info.param.szName); });
// A poll waiting for a sheet the device keeps, and the other host threads.

class HostPollBesideThread : public ::testing::TestWithParam<Model> {};

// The device keeps the second sheet, so the poll after the first waits;
// a task of another thread, and ones that cannot be read, are answered
// meanwhile, and the poll waits on.  A stop from another thread makes it
// answer first, with a word that asks again; the device gives up the sheet
// it kept, and the scan ends.
TEST_P(HostPollBesideThread, AnotherThreadsTasksAreAnsweredWhileAPollWaitsForAKeptSheet) {
  RunInChild(GetParam(), [&](Host& host) {
    std::unique_ptr<Call> poll = host.PollWaitingForAKeptSheet("hold", 2, host.GetModel().iImagesPerSheet);
    ASSERT_TRUE(poll);
    const std::string get = host.Within("<get><id>contrast</id></get>");
    EXPECT_EQ("success", Status(get)) << get;
    EXPECT_NE("", Element(get, "valuecurrent")) << get;
    // A task that cannot be read, also one that begins with a poll, is
    // answered at once.
    for (const char* body : {"<scanend", "<getoutput/><scanend"}) {
      const std::string malformed = host.Within(body);
      EXPECT_EQ("fail", Status(malformed)) << body << "\n" << malformed;
    }
    EXPECT_FALSE(poll->Answered()) << "the poll answered while the device keeps the sheet: " << poll->Reply("the poll");

    host.StopOvertakes(poll.get());
    std::string end;
    EXPECT_EQ(0, host.TakeImagesWithin(&end)) << "the device fed the sheet it kept after the stop";
    EXPECT_EQ("endofoutput", end);
    host.EndAndScanAgain();
  });
}

INSTANTIATE_TEST_SUITE_P(EachModel, HostPollBesideThread, ::testing::ValuesIn(kModels), ModelName);

class HostPollArrivalThread : public ::testing::TestWithParam<Model> {};

// A poll that waits in the first scan, while another thread begins the
// next: the begin answers first (the driver numbers its replies in the
// order it writes them), and the poll is answered the first scan's final
// word, never an image of the next scan, whose images and end all reach
// the host.
TEST_P(HostPollArrivalThread, APollAnswersOnlyForTheScanItArrivedDuring) {
  RunInChild(GetParam(), [&](Host& host) {
    std::unique_ptr<Call> poll = host.PollWaitingForAKeptSheet("hold", 2, host.GetModel().iImagesPerSheet);
    ASSERT_TRUE(poll);
    host.Device().pfnScanTrouble("hold", 0);
    const std::string pages = host.Root() + "/batch/next";
    ASSERT_EQ(0, mkdir(pages.c_str(), 0755));
    host.Device().pfnScanBatch(1, pages.c_str());
    const std::string begin = host.Within("<scanbegin/>");
    ASSERT_EQ("success", Status(begin)) << begin;
    const std::string polled = poll->Reply("the poll of the first scan");
    EXPECT_LT(ReplyNumber(begin), ReplyNumber(polled)) << "the poll answered before the next scan began";
    const std::string status = Status(polled);
    EXPECT_NE("success", status) << "a poll of the first scan was answered with an image of the next: " << polled;
    EXPECT_EQ(std::string::npos, polled.find(pages)) << polled;
    EXPECT_FALSE(AsksAgain(status) || status == "endofsheet") << "not a final word: " << polled;

    std::vector<std::string> files;
    std::string end;
    EXPECT_EQ(host.GetModel().iImagesPerSheet, host.TakeImagesWithin(&end, 1 << 30, &files));
    EXPECT_EQ("endofoutput", end);
    for (const std::string& file : files) EXPECT_EQ(0u, file.find(pages)) << file;
    host.EndAndScanAgain();
  });
}

INSTANTIATE_TEST_SUITE_P(EachModel, HostPollArrivalThread, ::testing::ValuesIn(kModels), ModelName);

// ---------------------------------------------------------------------
// A poll that a stop request overtakes.

struct StopRoad {
  const Model* pModel;
  const char* szTrouble;  // where the device keeps the second sheet
  int iImagesBefore;      // the images handed out before the poll waits
  const char* szKept;     // the image the device hands out after the stop, if any
};

void PrintTo(const StopRoad& a_road, std::ostream* a_pstream) { *a_pstream << a_road.pModel->szName; }

// The duplex model keeps the second sheet before its rear, so that the
// stop lets it hand out the rear; the simplex model has none.
const StopRoad kStopRoads[] = {{&kModels[0], "holdrear", 3, "sheet0002_rear"}, {&kModels[1], "hold", 1, nullptr}};

std::string StopRoadName(const ::testing::TestParamInfo<StopRoad>& a_info) { return a_info.param.pModel->szName; }

class HostStopOvertakesThread : public ::testing::TestWithParam<StopRoad> {};

// Three sheets, the second kept; a poll waits for it, and a stop from
// another thread makes it answer first, asking again.  The next poll hands
// out what the device still held, then the scan ends on the word of a job
// the device ended, and stays on it.
TEST_P(HostStopOvertakesThread, APollAStopOvertakesAsksAgainAndWhatTheScanHeldFollows) {
  const StopRoad& road = GetParam();
  RunInChild(*road.pModel, [&](Host& host) {
    std::unique_ptr<Call> poll = host.PollWaitingForAKeptSheet(road.szTrouble, 3, road.iImagesBefore);
    ASSERT_TRUE(poll);
    host.StopOvertakes(poll.get());
    std::vector<std::string> files;
    std::string end;
    EXPECT_EQ(road.szKept ? 1 : 0, host.TakeImagesWithin(&end, 1 << 30, &files));
    if (road.szKept && !files.empty()) {
      EXPECT_NE(std::string::npos, files[0].find(road.szKept)) << files[0];
    }
    EXPECT_EQ("endofoutput", end);
    const std::string again = host.Within("<getoutput/>");
    EXPECT_EQ("endofoutput", Status(again)) << again;
    host.EndAndScanAgain();
  });
}

INSTANTIATE_TEST_SUITE_P(EachModel, HostStopOvertakesThread, ::testing::ValuesIn(kStopRoads), StopRoadName);

class HostStopUnendedThread : public ::testing::TestWithParam<Model> {};

// The device, told to stop, never ends the job (it has no image ready
// whenever it is asked): the poll the stop overtook asks again, the next
// poll answers cancel by itself (the minute is only the road's guard) and
// every later one the same; the scan's end answers, and the next scan
// hands out every image.
TEST_P(HostStopUnendedThread, APollAfterAStopTheDeviceNeverEndsIsAnsweredAFinalWord) {
  RunInChild(GetParam(), [&](Host& host) {
    std::unique_ptr<Call> poll = host.PollWaitingForAKeptSheet("hold", 2, host.GetModel().iImagesPerSheet);
    ASSERT_TRUE(poll);
    host.Device().pfnAnswer("getoutput", "noimageready");
    host.StopOvertakes(poll.get());
    const std::string later = host.Within("<getoutput/>");
    EXPECT_EQ("cancel", Status(later)) << later;
    const std::string again = host.Within("<getoutput/>");
    EXPECT_EQ("cancel", Status(again)) << "the final word changed: " << again;

    host.Device().pfnAnswer(nullptr, nullptr);
    host.Device().pfnScanTrouble("hold", 0);
    host.EndAndScanAgain();
  });
}

INSTANTIATE_TEST_SUITE_P(EachModel, HostStopUnendedThread, ::testing::ValuesIn(kModels), ModelName);

// The image files the library made in a scan's folder: every one but the
// device's own page images ("sheetNNNN_front.tif").
std::set<std::string> MadeImages(const std::string& a_folder) {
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

// The models whose device keeps a sheet's rear in hand: the stop lets it
// hand the rear out.
const Model kRearModels[] = {kModels[0], {"simsort", "twosided", 2}};

class HostStopGivenUpThread : public ::testing::TestWithParam<Model> {};

// Three sheets, the rear of the second kept; a poll waits for it, the
// device's next getoutput is held, and a stop overtakes the poll.  The next
// poll answers cancel once the stopped device has handed out nothing for
// the stop's bound (the minute is only the road's guard); the device then
// lets go of the call with the kept rear.  The rear is
// ended at the device and nothing is made of it: every image the library
// made in the scan's folder was named to the host once, every later poll
// answers cancel, and the next scan is whole.
TEST_P(HostStopGivenUpThread, ASheetTheStoppedDeviceHandsOutAfterThePollsGaveUpIsNotMade) {
  RunInChild(GetParam(), [&](Host& host) {
    ASSERT_NO_FATAL_FAILURE(host.BeginSession());
    host.Device().pfnScanTrouble("holdrear", 2);
    ASSERT_NO_FATAL_FAILURE(host.StartScan(3, "late"));
    std::vector<std::string> named;
    std::string end;
    ASSERT_EQ(3, host.TakeImagesWithin(&end, 3, &named)) << "the scan ended on " << end;
    std::unique_ptr<Call> poll = host.PollThatWaits();
    ASSERT_TRUE(poll);
    const HoldsReleasedOnExit letGo(host);
    host.Device().pfnHold("getoutput");
    host.StopOvertakes(poll.get());
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (host.Device().pfnHeld() == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(1, host.Device().pfnHeld()) << "the scan thread never asked the stopped device again";

    const std::string given = host.Within("<getoutput/>");
    EXPECT_EQ("cancel", Status(given)) << given;
    // Once the thread has done with the rear it asks the device again.
    const size_t asked = host.DeviceTasks("getoutput");
    host.Device().pfnRelease();
    const auto released = std::chrono::steady_clock::now() + kBound;
    while (host.DeviceTasks("getoutput") == asked && std::chrono::steady_clock::now() < released)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_LT(asked, host.DeviceTasks("getoutput")) << "the scan thread never asked the device again once it let go";
    const std::string after = host.Within("<getoutput/>");
    EXPECT_EQ("cancel", Status(after)) << "the final word changed: " << after;

    const std::string folder = host.Root() + "/batch/late";
    std::multiset<std::string> names(named.begin(), named.end());
    for (const std::string& file : MadeImages(folder))
      EXPECT_EQ(1u, names.count(file)) << "an image the library made was named " << names.count(file)
                                       << " times to the host: " << file;
    int rearEnds = 0;
    for (const std::string& task : host.Device().Tasks())
      rearEnds += task.find("<imageend>") != std::string::npos && task.find(folder + "/sheet0002_rear.tif") != std::string::npos;
    EXPECT_EQ(1, rearEnds) << "the device was not told once to end the rear it handed out late";
    // The stopped job waits for a caller at its end of sheet, so the device
    // is not asked again before the scan's end: it keeps no sheet for the
    // next scan.
    host.Device().pfnScanTrouble("holdrear", 0);
    host.EndAndScanAgain();
  });
}

INSTANTIATE_TEST_SUITE_P(EachModel, HostStopGivenUpThread, ::testing::ValuesIn(kRearModels), ModelName);

// ---------------------------------------------------------------------
// A bounce after a begin the device did not complete.

struct Point {
  const char* szName;
};

using PointParam = std::tuple<Model, Point>;

void PrintTo(const Point& a_point, std::ostream* a_pstream) { *a_pstream << a_point.szName; }

const Point kPoints[] = {{"querysupport"}, {"registercallback"}};

class HostBounceUncompleted : public ::testing::TestWithParam<PointParam> {};

// The bounce lets go of the lock the uncompleted begin holds, once: the
// device's lock is free after it, and a second bounce sends the device only
// the lock and release of its own task.  The next begin answers success and
// scans, and its session's end sends no release for a lock it does not
// hold.  (The device's lock is a flag: every completed begin releases it
// twice in a row by design, so the counted lock goes below zero there
// whatever the bounce did; the windows below are where the uncompleted
// begin's lock showed.)
TEST_P(HostBounceUncompleted, ABounceLetsGoOfWhatAnUncompletedBeginHolds) {
  const char* point = std::get<1>(GetParam()).szName;
  RunInChild(std::get<0>(GetParam()), [&](Host& host) {
    ASSERT_NE(nullptr, host.Device().pfnLockCount) << "the stand-in does not count its lock";
    host.Device().pfnAnswer(point, "notcomplete");
    const std::string begin = host.Within(hostroad::kSessionBegin);
    EXPECT_EQ("success", Status(begin)) << begin;
    EXPECT_TRUE(host.Device().pfnLocked()) << "the uncompleted begin holds no lock";
    host.Device().pfnAnswer(nullptr, nullptr);
    const int held = host.LockCount();
    EXPECT_EQ("success", Status(host.Within("<sessionbounce/>")));
    EXPECT_LT(host.LockCount(), held) << "the bounce let go of nothing the uncompleted begin held";
    EXPECT_FALSE(host.Device().pfnLocked()) << "the bounce left the uncompleted begin's lock";
    const int count = host.LockCount();
    const size_t unlocks = host.DeviceTasks("resourceunlock");
    EXPECT_EQ("success", Status(host.Within("<sessionbounce/>")));
    EXPECT_EQ(count, host.LockCount()) << "a second bounce let go of the begin's lock again";
    EXPECT_EQ(unlocks + 1, host.DeviceTasks("resourceunlock")) << "a second bounce let go of the begin's lock again";
    const std::string again = host.Within(hostroad::kSessionBegin);
    ASSERT_EQ("success", Status(again)) << again;
    EXPECT_NE("", Element(again, "reportinquiry")) << again;
    EXPECT_FALSE(host.Device().pfnLocked()) << "the begin kept its lock";
    ASSERT_NO_FATAL_FAILURE(host.SetSides());
    host.ScanTwoSheets("after the bounce");
    const size_t before = host.DeviceTasks("resourceunlock");
    EXPECT_EQ("success", Status(host.Within("<sessionend/>")));
    EXPECT_EQ(before, host.DeviceTasks("resourceunlock")) << "the session's end released a lock it does not hold";
    EXPECT_EQ("success", Status(host.Within("<interfaceclose/>")));
  });
}

INSTANTIATE_TEST_SUITE_P(EachStep, HostBounceUncompleted,
                         ::testing::Combine(::testing::ValuesIn(kModels), ::testing::ValuesIn(kPoints)),
                         ModelAndName<PointParam>);

// ---------------------------------------------------------------------
// A colour learning whose scan the device refused or ended early.

struct LearnRoad {
  const char* szName;
  const char* szScanBegin;  // the device's answer to its scan begin, or null
  int iSheets;
  const char* szReply;
};

using LearnRoadParam = std::tuple<Model, LearnRoad>;

void PrintTo(const LearnRoad& a_road, std::ostream* a_pstream) { *a_pstream << a_road.szName; }

const LearnRoad kLearnRoads[] = {{"busy", "busy", 0, "fail"},
                                 {"fail", "fail", 0, "fail"},
                                 {"disconnected", "disconnected", 0, "fail"},
                                 {"endsearly", nullptr, 1, "notenoughpages"}};

class HostColorLearnEnds : public ::testing::TestWithParam<LearnRoadParam> {};

TEST_P(HostColorLearnEnds, AColorLearningWhoseScanEndedIsAnswered) {
  const LearnRoad& road = std::get<1>(GetParam());
  RunInChild(std::get<0>(GetParam()), [&](Host& host) {
    ASSERT_NO_FATAL_FAILURE(host.BeginSession());
    const std::string was = Element(host.Within("<get><id>autocolorcontent</id></get>"), "valuecurrent");
    const std::string custom =
        host.Within("<set><id>autocolorcontent</id><valuecurrent>custom</valuecurrent></set>");
    ASSERT_EQ("success", Status(custom)) << custom;
    if (road.szScanBegin) host.Device().pfnAnswer("scanbegin", road.szScanBegin);
    const std::string pages = host.Root() + "/batch/learn";
    ASSERT_EQ(0, mkdir(pages.c_str(), 0755));
    host.Device().pfnScanBatch(road.iSheets, pages.c_str());
    const std::string learned = host.Within("<autocolorlearn/>");
    EXPECT_EQ(road.szReply, Status(learned)) << learned;
    host.Device().pfnAnswer(nullptr, nullptr);
    // The learning's colour content set for two images a side: the scan
    // after it goes back to the model's own.
    const std::string back =
        host.Within("<set><id>autocolorcontent</id><valuecurrent>" + was + "</valuecurrent></set>");
    ASSERT_EQ("success", Status(back)) << back;
    host.ScanTwoSheets("after");
    EXPECT_EQ("success", Status(host.Within("<interfaceclose/>")));
  });
}

INSTANTIATE_TEST_SUITE_P(EachEnd, HostColorLearnEnds,
                         ::testing::Combine(::testing::ValuesIn(kModels), ::testing::ValuesIn(kLearnRoads)),
                         ModelAndName<LearnRoadParam>);

// ---------------------------------------------------------------------
// Random walks of a host's scan commands.

using WalkParam = std::tuple<Model, unsigned>;

class HostOutputWalk : public ::testing::TestWithParam<WalkParam> {};

std::string WalkName(const ::testing::TestParamInfo<WalkParam>& a_info) {
  return std::string(std::get<0>(a_info.param).szName) + "_seed" + std::to_string(std::get<1>(a_info.param));
}

// Walks of scans the device begins or refuses, polled, their images ended
// or not, ended by the scan's end, the session's end or a bounce: every
// call is answered within the bound, and once a poll of a scan has
// answered a final word, every later poll of that scan answers the same
// word; a scan reaches its final word within a bound of polls.
TEST_P(HostOutputWalk, EveryPollOfAWalkIsAnsweredAndTheFinalWordStays) {
  const unsigned seed = std::get<1>(GetParam());
  RunInChild(std::get<0>(GetParam()), [&](Host& host) {
    static const char* const kWords[] = {nullptr, nullptr, nullptr, "busy", "fail", "disconnected", "(none)",
                                         "notcomplete"};
    unsigned state = seed;
    auto draw = [&state](unsigned a_u32Range) {
      state = state * 1103515245u + 12345u;
      return (state >> 16) % a_u32Range;
    };
    bool session = false, scanning = false;
    std::string final, image;
    int polls = 0, sheets = 0;
    for (int step = 0; step < 40 && !::testing::Test::HasFailure(); ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      if (!session) {
        ASSERT_NO_FATAL_FAILURE(host.BeginSession());
        session = true;
      }
      if (!scanning) {
        const char* word = kWords[draw(sizeof kWords / sizeof kWords[0])];
        host.Device().pfnAnswer(nullptr, nullptr);
        if (word) host.Device().pfnAnswer("scanbegin", word);
        sheets = (int)draw(3);
        ASSERT_NO_FATAL_FAILURE(host.StartScan(sheets, "walk" + std::to_string(step)));
        scanning = true;
        final.clear();
        image.clear();
        polls = 0;
        continue;
      }
      switch (draw(8)) {
        case 0:
          if (!image.empty()) {
            const std::string ended = host.Within("<imageend><imagefilename>" + image + "</imagefilename></imageend>");
            EXPECT_EQ("success", Status(ended)) << ended;
          }
          image.clear();
          break;
        case 1:
          EXPECT_EQ("success", Status(host.Within("<scanend/>")));
          scanning = false;
          break;
        case 2:
          EXPECT_EQ("success", Status(host.Within("<sessionend/>")));
          scanning = session = false;
          break;
        case 3:
          EXPECT_EQ("success", Status(host.Within("<sessionbounce/>")));
          scanning = session = false;
          break;
        default: {
          const std::string reply = host.Within("<getoutput/>");
          const std::string status = Status(reply);
          ++polls;
          if (!final.empty()) {
            EXPECT_EQ(final, status) << "the final word changed: " << reply;
          } else if (status == "success") {
            image = Element(reply, "imagefilename");
          } else if (status != "noimageready" && status != "endofsheet") {
            final = status;
          }
          EXPECT_TRUE(!final.empty() || polls < 6 * (sheets + 1)) << "the scan never ended: " << reply;
        }
      }
    }
    host.Device().pfnAnswer(nullptr, nullptr);
    EXPECT_EQ("success", Status(host.Within("<interfaceclose/>")));
  });
}

INSTANTIATE_TEST_SUITE_P(EachSeed, HostOutputWalk,
                         ::testing::Combine(::testing::ValuesIn(kModels), ::testing::Values(7u, 1234u, 99991u)),
                         WalkName);

}  // namespace
