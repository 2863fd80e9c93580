// Every exported entry point called from several threads at once, as a host
// with threads of its own calls them, through the exported symbols of
// libdrv.so alone: the library loaded with dlopen from a private
// installation laid out as "make demo" lays it out, with the device-manager
// stand-in and the device-event library stand-in beside it.  Each entry in
// turn: an open and close loop against a task loop, two open and close
// loops, two task loops; then the entries beside each other: DriverEntry
// opening and closing while DataEntry works on the driver's device data and
// while DeviceEvent opens and closes, LogCollector opening beside
// DriverEntry's open, the services' own exports beside each other and
// beside every entry's open, task and close, LogCollector's close beside
// DataEntry calls that hold nothing; and two or three event-list pollers
// beside a scan while the device-manager stand-in raises a known number of
// button events.  Every loop runs a
// bounded number of rounds.  Each road: the process lives, every reply
// parses (libxml2, xmllint's parser), the platform services start once and
// stop once (their log lines counted), every event reaches exactly one
// poll.  The platform services start once per process, so each road runs in
// a child process of its own.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/driver_host.h"
#include "tests/support/private_loopback.h"
#include "tests/support/support.h"

namespace {

using hostroad::EntryFn;
using hostroad::Status;

const auto kBound = std::chrono::seconds(60);
const char kModel[] = "simduplex";
const char kDataOpen[] = "<interfaceopen><callername>tool</callername></interfaceopen>";
const char kEventOpen[] = "<interfaceopen><callername>monitor</callername></interfaceopen>";
const char kCollectorOpen[] = "<interfaceopen/>";

xmlDocPtr ParseReply(const std::string& a_text) {
  return xmlReadMemory(a_text.data(), (int)a_text.size(), "reply.xml", nullptr,
                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

// The text of the first child element of the name, or "".
std::string ChildText(xmlNodePtr a_pnode, const char* a_szName) {
  for (xmlNodePtr child = a_pnode->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE || strcmp((const char*)child->name, a_szName) != 0) continue;
    xmlChar* text = xmlNodeGetContent(child);
    std::string value = text ? (const char*)text : "";
    xmlFree(text);
    return value;
  }
  return "";
}

// The values of the list's device-button items, in order.
void ButtonValues(xmlNodePtr a_pnode, std::vector<std::string>* a_pvalues) {
  for (xmlNodePtr node = a_pnode; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    if (strcmp((const char*)node->name, "eventitem") == 0 && ChildText(node, "event") == "devicebutton")
      a_pvalues->push_back(ChildText(node, "value"));
    ButtonValues(node->children, a_pvalues);
  }
}

// The number in the reply's envelope field, or -1.
long EnvelopeField(const std::string& a_reply, const char* a_szField) {
  const std::string key = std::string(" ") + a_szField + "='";
  const size_t at = a_reply.find(key);
  return at == std::string::npos ? -1 : strtol(a_reply.c_str() + at + key.size(), nullptr, 10);
}

enum Entry { kDriverEntry, kDataEntry, kDeviceEvent, kLogCollector, kEntries };
const char* const kEntryNames[kEntries] = {"DriverEntry", "DataEntry", "DeviceEvent", "LogCollector"};

// The library installed for the model with the device-event library beside
// it, loaded as a host loads it, every entry point bound.  Every reply any
// thread receives is parsed as it comes; the ones that do not parse are
// kept for the message.
class EntryHost : public hostroad::ModelHost {
 public:
  EntryHost(const std::string& a_root, const hostroad::ScanModel& a_model) : hostroad::ModelHost(a_root, a_model) {}

  void Prepare() {
    ASSERT_NO_FATAL_FAILURE(Install());
    const std::string built = DRV_LIBRARY_PATH;
    const std::string folder = Root() + "/opt/velmora/" + GetModel().szName;
    ASSERT_EQ(0, symlink((built.substr(0, built.rfind('/')) + "/devnotify.dll.so").c_str(),
                         (folder + "/devnotify.dll.so").c_str()));
    ASSERT_NO_FATAL_FAILURE(Load());
    void* library = dlopen((folder + "/libdrv.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, library) << dlerror();
    for (int entry = 0; entry < kEntries; ++entry) {
      m_apfnEntry[entry] = reinterpret_cast<EntryFn>(dlsym(library, kEntryNames[entry]));
      ASSERT_NE(nullptr, m_apfnEntry[entry]) << kEntryNames[entry];
    }
    m_pfnSetArguments = reinterpret_cast<SetArgumentsFn>(dlsym(library, "OsServicesSetArguments"));
    m_pfnInterfaceOpen = reinterpret_cast<void (*)(const char*, bool)>(dlsym(library, "OsServicesProcessInterfaceOpen"));
    m_pfnDbcEntry = reinterpret_cast<EntryFn>(dlsym(library, "DbcEntry"));
    m_pfnStart = reinterpret_cast<void (*)(const char*)>(dlsym(library, "OsServicesStart"));
    m_pfnStop = reinterpret_cast<void (*)()>(dlsym(library, "OsServicesStop"));
    ASSERT_TRUE(m_pfnSetArguments && m_pfnInterfaceOpen && m_pfnDbcEntry && m_pfnStart && m_pfnStop);
  }

  // The task sent to the entry in an envelope of its own number, which the
  // envelope's reply is to carry back; the reply as it was at the return.
  std::string Call(Entry a_entry, const std::string& a_body, long* a_pTaskId = nullptr) {
    const long id = ++m_iTaskId;
    if (a_pTaskId) *a_pTaskId = id;
    char head[96];
    snprintf(head, sizeof head, "<task bytes='00000000000000000000' id='%020ld' reply='00000000000000000000'>", id);
    const char* reply = m_apfnEntry[a_entry]((head + a_body + "</task>").c_str());
    const std::string text = reply ? reply : "";
    Tally(text, a_body);
    return text;
  }

  // The task text handed to the entry as it is, null included; the reply.
  std::string CallRaw(Entry a_entry, const char* a_szTask) {
    const char* reply = m_apfnEntry[a_entry](a_szTask);
    const std::string text = reply ? reply : "";
    Tally(text, a_szTask ? a_szTask : "(null)");
    return text;
  }

  // A reply read as it came; the document, or null when it did not parse.
  xmlDocPtr Tally(const std::string& a_text, const std::string& a_body, bool a_blKeep = false) {
    xmlDocPtr doc = ParseReply(a_text);
    ++m_iReplies;
    if (!doc) {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_broken.size() < 4) m_broken.push_back(a_body + " answered:\n" + a_text.substr(0, 600));
      ++m_iBroken;
    }
    if (doc && !a_blKeep) {
      xmlFreeDoc(doc);
      doc = nullptr;
    }
    return doc;
  }

  void CheckRepliesParsed() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string examples;
    for (const std::string& text : m_broken) examples += text + "\n----\n";
    EXPECT_EQ(0, m_iBroken.load()) << "of " << m_iReplies.load() << " replies, these did not parse:\n" << examples;
    EXPECT_LT(0, m_iReplies.load());
  }

  // The platform services' start and stop, by the lines each writes once.
  void CheckServicesStartedAndStoppedOnce() {
    EXPECT_EQ(1, hostroad::LogLinesFound(Root(), {"-F", "### OsServicesStart..."})) << "services starts";
    EXPECT_EQ(1, hostroad::LogLinesFound(Root(), {"-F", "### OsServicesStop..."})) << "services stops";
  }

  using SetArgumentsFn = void (*)(const char*, const char*, const char*, const char*, const char*, bool, bool);
  SetArgumentsFn m_pfnSetArguments = nullptr;
  void (*m_pfnInterfaceOpen)(const char*, bool) = nullptr;
  EntryFn m_pfnDbcEntry = nullptr;
  void (*m_pfnStart)(const char*) = nullptr;
  void (*m_pfnStop)() = nullptr;

 private:
  EntryFn m_apfnEntry[kEntries] = {};
  std::atomic<long> m_iTaskId{0};
  std::atomic<int> m_iReplies{0};
  std::atomic<int> m_iBroken{0};
  std::mutex m_mutex;
  std::vector<std::string> m_broken;
};

const hostroad::ScanModel& Duplex() { return hostroad::kScanModels[0]; }

// The threads run together from one start; all have ended at the return.
void Together(const std::vector<std::function<void()>>& a_threads) {
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (const auto& body : a_threads)
    threads.emplace_back([&go, body] {
      while (!go.load()) std::this_thread::yield();
      body();
    });
  go = true;
  for (std::thread& thread : threads) thread.join();
}

// Runs the road in a child on a host of the duplex model, prepared; every
// reply parsed and, on roads of the task entries, the services started and
// stopped once.
enum class Services { kOnce, kNotCounted };

void RunPrepared(const std::function<void(EntryHost&)>& a_road, Services a_services = Services::kOnce) {
  hostroad::RunInChild([&](const std::string& a_root) {
    xmlInitParser();
    EntryHost host(a_root, Duplex());
    host.Prepare();
    if (::testing::Test::HasFatalFailure()) return;
    a_road(host);
    host.CheckRepliesParsed();
    if (a_services == Services::kOnce) host.CheckServicesStartedAndStoppedOnce();
  });
}

// ---------------------------------------------------------------------------
// Each entry from several threads.

// One entry as its loops drive it: its open and close, the tasks its task
// loops send in turn ("@" stands for the loop's number), the entry whose
// open keeps the platform services up meanwhile, and the rounds of its
// open and close loops and of its task loops.
struct EntryRow {
  const char* szName;
  Entry eEntry;
  const char* szOpen;
  std::vector<const char*> tasks;
  Entry eHolder;
  const char* szHolderOpen;
  int iRounds;
  int iTaskRounds;
};

void PrintTo(const EntryRow& a_row, std::ostream* a_pstream) { *a_pstream << a_row.szName; }

const EntryRow kEntryRows[] = {
    {"DeviceEvent", kDeviceEvent, kEventOpen, {"<notify/>", "<monitorbegin/>"}, kDataEntry, kDataOpen, 200, 800},
    {"DataEntry",
     kDataEntry,
     kDataOpen,
     {"<export><id>devicelist</id><filename>@ROOT@/list@.xml</filename></export>"},
     kDeviceEvent,
     kEventOpen,
     100,
     200},
    // Each stop of a collector that a client reached waits a second for its
    // connections to settle: few rounds.
    {"LogCollector", kLogCollector, kCollectorOpen, {"<logbegin/>", "<logend/>", "<checkfiles/>"}, kDataEntry,
     kDataOpen, 3, 9},
    {"DriverEntry", kDriverEntry, nullptr, {"<get><id>contrast</id></get>", "<get><id>eventlist</id></get>"},
     kDeviceEvent, kEventOpen, 4, 16},
};

class HostEntryThreads : public ::testing::TestWithParam<EntryRow> {};

// Each road: an open and close loop against a task loop, two open and close
// loops, then two task loops on the open entry.  Every close is answered
// success, every open success or, while another thread's open holds the
// object, the entry's refusal of a second open.
TEST_P(HostEntryThreads, EachEntryTakesOneCallAtATimeFromSeveralThreads) {
  const EntryRow& row = GetParam();
  if (row.eEntry == kLogCollector && !testsupport::PrivateLoopback())
    GTEST_SKIP() << "needs a private network namespace (root) for the log collector's fixed port 41114";
  RunPrepared([&](EntryHost& host) {
    const std::string open = row.szOpen ? row.szOpen : host.OpenTask();
    const std::string holder = host.Call(row.eHolder, row.szHolderOpen);
    ASSERT_EQ("success", Status(holder)) << holder;
    std::atomic<int> closesRefused{0}, opensFailed{0};
    auto openClose = [&] {
      for (int round = 0; round < row.iRounds; ++round) {
        const std::string opened = host.Call(row.eEntry, open);
        if (Status(opened) == "fail") ++opensFailed;
        const std::string closed = host.Call(row.eEntry, "<interfaceclose/>");
        if (Status(closed) != "success") ++closesRefused;
      }
    };
    auto tasks = [&](int a_iLoop) {
      for (int round = 0; round < row.iTaskRounds; ++round) {
        std::string task = row.tasks[round % row.tasks.size()];
        for (size_t at; (at = task.find("@ROOT@")) != std::string::npos;) task.replace(at, 6, host.Root());
        for (size_t at; (at = task.find('@')) != std::string::npos;) task.replace(at, 1, std::to_string(a_iLoop));
        host.Call(row.eEntry, task);
      }
    };
    Together({openClose, [&] { tasks(1); }});
    Together({openClose, openClose});
    const std::string opened = host.Call(row.eEntry, open);
    EXPECT_EQ("success", Status(opened)) << opened;
    Together({[&] { tasks(1); }, [&] { tasks(2); }});
    EXPECT_EQ("success", Status(host.Call(row.eEntry, "<interfaceclose/>")));
    EXPECT_EQ(0, closesRefused.load()) << "closes not answered success";
    // A second open is refused only by the driver, whose object another
    // thread's open already made.
    if (row.eEntry != kDriverEntry) {
      EXPECT_EQ(0, opensFailed.load()) << "opens answered fail";
    }
    EXPECT_EQ("success", Status(host.Call(row.eHolder, "<interfaceclose/>")));
  });
}

INSTANTIATE_TEST_SUITE_P(EachEntry, HostEntryThreads, ::testing::ValuesIn(kEntryRows),
                         [](const ::testing::TestParamInfo<EntryRow>& a_info) {
                           return std::string(a_info.param.szName);
                         });

// ---------------------------------------------------------------------------
// The entries beside each other.

// One step of a road that two threads take in turns: each waits for the
// other's step before its next.
class Steps {
 public:
  void Done(int a_iStep) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_iStep = a_iStep;
    m_cv.notify_all();
  }
  // False (and the road fails) when the step did not come within the bound.
  bool Await(int a_iStep, const char* a_szWhat) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_cv.wait_for(lock, kBound, [&] { return m_iStep >= a_iStep; })) return true;
    ADD_FAILURE() << "no " << a_szWhat << " within a minute (step " << a_iStep << ")";
    return false;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  int m_iStep = 0;
};

// DriverEntry closes while DataEntry works on the driver's device data: each
// round the driver opens, DataEntry opens on its device data and sends
// tasks in a loop, and the driver closes beside them.  The close waits for
// the task inside; the next DataEntry task is answered fail and the one
// after it finds DataEntry closed; the next round's driver opens again
// (DataEntry made no device data of its own).
TEST(HostEntriesThreads, DriverEntryClosesBesideDataEntryTasksOnItsDeviceData) {
  RunPrepared([](EntryHost& host) {
    ASSERT_EQ("success", Status(host.Call(kDeviceEvent, kEventOpen)));
    const int kRounds = 16;
    Steps driverSteps, dataSteps;
    std::atomic<int> tasksBeforeTheClose{0};
    auto driver = [&] {
      for (int round = 1; round <= kRounds; ++round) {
        const std::string opened = host.Call(kDriverEntry, host.OpenTask());
        EXPECT_EQ("success", Status(opened)) << "round " << round << ": " << opened;
        driverSteps.Done(2 * round - 1);
        if (!dataSteps.Await(2 * round - 1, "DataEntry open")) return;
        const std::string closed = host.Call(kDriverEntry, "<interfaceclose/>");
        EXPECT_EQ("success", Status(closed)) << closed;
        driverSteps.Done(2 * round);
        if (!dataSteps.Await(2 * round, "DataEntry task after the close")) return;
      }
    };
    auto data = [&] {
      const std::string list = "<export><id>devicelist</id><filename>" + host.Root() + "/list.xml</filename></export>";
      for (int round = 1; round <= kRounds; ++round) {
        if (!driverSteps.Await(2 * round - 1, "driver open")) return;
        const std::string opened = host.Call(kDataEntry, kDataOpen);
        EXPECT_EQ("success", Status(opened)) << opened;
        dataSteps.Done(2 * round - 1);
        // Tasks until the close has come; a task still inside the device
        // data when the close began is answered before the data goes.
        std::string status = "success";
        for (int task = 0; task < 100000 && status == "success"; ++task) {
          status = Status(host.Call(kDataEntry, list));
          if (status == "success") ++tasksBeforeTheClose;
        }
        EXPECT_EQ("fail", status) << "the task after the driver's close";
        EXPECT_TRUE(driverSteps.Await(2 * round, "driver close"));
        const std::string after = host.Call(kDataEntry, list);
        EXPECT_EQ("fail", Status(after)) << "DataEntry is closed once the driver closed under it: " << after;
        dataSteps.Done(2 * round);
      }
    };
    Together({driver, data});
    EXPECT_LT(0, tasksBeforeTheClose.load());
    ASSERT_EQ("success", Status(host.Call(kDeviceEvent, "<interfaceclose/>")));
  });
}

// DriverEntry opens, begins a session and closes beside DeviceEvent
// opening, forwarding and closing, from one start: the services start once
// at the first open and stop once when the last object closes; from then on
// every open is refused, on both entries.
TEST(HostEntriesThreads, DriverEntryOpensAndClosesBesideDeviceEventOpeningAndClosing) {
  RunPrepared([](EntryHost& host) {
    std::atomic<bool> refused{false};
    std::atomic<int> openedAfterRefusal{0}, closesRefused{0}, opens[kEntries] = {};
    // The first opens of both entries meet before either closes: otherwise
    // one loop may run through its close (stopping the services for good)
    // before the other's first open, and the entry that came late never
    // opens at all.
    Steps firstOpen[kEntries];
    auto loop = [&](Entry a_entry, Entry a_other, const std::string& a_open, const std::string& a_task,
                    int a_iRounds) {
      for (int round = 0; round < a_iRounds; ++round) {
        const std::string opened = host.Call(a_entry, a_open);
        if (round == 0) {
          firstOpen[a_entry].Done(1);
          if (!firstOpen[a_other].Await(1, "first open of the other entry")) return;
        }
        // Read before the open's answer is judged: an open that another
        // thread's refusal followed was still served before it.
        const bool refusedBefore = refused.load();
        if (Status(opened) == "success") {
          if (refusedBefore) ++openedAfterRefusal;
          ++opens[a_entry];
          const std::string task = host.Call(a_entry, a_task);
          EXPECT_EQ("success", Status(task)) << kEntryNames[a_entry] << ": " << task;
        } else {
          refused = true;
        }
        if (Status(host.Call(a_entry, "<interfaceclose/>")) != "success") ++closesRefused;
      }
    };
    Together({[&] { loop(kDriverEntry, kDeviceEvent, host.OpenTask(), hostroad::kSessionBegin, 4); },
              [&] { loop(kDeviceEvent, kDriverEntry, kEventOpen, "<notify/>", 400); }});
    EXPECT_EQ(0, openedAfterRefusal.load()) << "the services started again after they stopped";
    EXPECT_EQ(0, closesRefused.load());
    EXPECT_LT(0, opens[kDriverEntry].load());
    EXPECT_LT(0, opens[kDeviceEvent].load());
  });
}

// How two calls of a road meet: one after the other either way, or from
// one start.
enum class Order { kCollectorFirst, kDriverFirst, kTogether };

void InOrder(Order a_order, const std::function<void()>& a_driver, const std::function<void()>& a_collector) {
  if (a_order == Order::kTogether) return Together({a_driver, a_collector});
  const bool collectorFirst = a_order == Order::kCollectorFirst;
  (collectorFirst ? a_collector : a_driver)();
  (collectorFirst ? a_driver : a_collector)();
}

// LogCollector's open beside DriverEntry's open and both closes likewise,
// in each order and from one start: whichever opens first starts the
// services, the other joins them, the driver works on them whoever started
// them, and they stop once, when the last lets go.  One process per row:
// the services start once per process.
TEST(HostEntriesThreads, LogCollectorOpensBesideDriverEntryOpen) {
  const std::pair<Order, Order> kRows[] = {
      {Order::kCollectorFirst, Order::kDriverFirst}, {Order::kCollectorFirst, Order::kCollectorFirst},
      {Order::kDriverFirst, Order::kDriverFirst},    {Order::kDriverFirst, Order::kCollectorFirst},
      {Order::kTogether, Order::kTogether},          {Order::kTogether, Order::kTogether}};
  for (const auto& row : kRows) {
    SCOPED_TRACE("open order " + std::to_string((int)row.first) + ", close order " + std::to_string((int)row.second));
    RunPrepared([&row](EntryHost& host) {
      std::string driver, collector;
      InOrder(row.first, [&] { driver = host.Call(kDriverEntry, host.OpenTask()); },
              [&] { collector = host.Call(kLogCollector, kCollectorOpen); });
      EXPECT_EQ("success", Status(driver)) << driver;
      EXPECT_EQ("success", Status(collector)) << collector;
      const std::string begin = host.Call(kDriverEntry, hostroad::kSessionBegin);
      EXPECT_EQ("success", Status(begin)) << begin;
      InOrder(row.second, [&] { driver = host.Call(kDriverEntry, "<interfaceclose/>"); },
              [&] { collector = host.Call(kLogCollector, "<interfaceclose/>"); });
      EXPECT_EQ("success", Status(driver)) << driver;
      EXPECT_EQ("success", Status(collector)) << collector;
    });
  }
}

// The services' own exports beside each other before a start: two threads
// open the interface for their callers (each time anew, inheriting
// nothing), two set the arguments; the arguments published for children
// are one whole block of one caller's.
TEST(HostEntriesThreads, ServicesArgumentsSetFromThreadsStayWhole) {
  RunPrepared([](EntryHost& host) {
    const int kRounds = 200;
    auto open = [&](const std::string& a_caller) {
      const std::string task = "<task bytes='00000000000000000000' id='00000000000000000001' "
                               "reply='00000000000000000000'><interfaceopen><callername>" +
                               a_caller + "</callername><inherit>false</inherit></interfaceopen></task>";
      for (int round = 0; round < kRounds; ++round) host.m_pfnInterfaceOpen(task.c_str(), false);
    };
    auto set = [&](const char* a_szLevel) {
      for (int round = 0; round < kRounds; ++round)
        host.m_pfnSetArguments(nullptr, nullptr, a_szLevel, nullptr, nullptr, false, false);
    };
    Together({[&] { open("callera"); }, [&] { open("callerb"); }, [&] { set("1"); }, [&] { set("2"); }});
    const char* published = getenv("VSQ_OSSERVICESARGUMENTS");
    ASSERT_NE(nullptr, published);
    xmlDocPtr doc = host.Tally(published, "the published arguments", true);
    ASSERT_NE(nullptr, doc);
    const std::string caller = ChildText(xmlDocGetRootElement(doc), "callersuniquename");
    xmlFreeDoc(doc);
    EXPECT_TRUE(caller == "callera" || caller == "callerb") << published;
  }, Services::kNotCounted);
}

// The resource compiler's entry from two threads: each call starts and
// stops the services around its task, one call at a time; every answer is
// the refusal of the target, read whole.
TEST(HostEntriesThreads, DbcEntryCallsFromThreadsTakeTurns) {
  RunPrepared([](EntryHost& host) {
    const std::string task = "<dbc><source>" + host.Root() + "</source><destination>" + host.Root() +
                             "</destination><target>Component</target></dbc>";
    std::atomic<int> refused{0};
    auto compile = [&] {
      for (int round = 0; round < 12; ++round) {
        const char* reply = host.m_pfnDbcEntry(task.c_str());
        const std::string text = reply ? reply : "";
        host.Tally(text, task);
        if (text == "<status>fail</status>") ++refused;
      }
    };
    Together({compile, compile});
    EXPECT_EQ(24, refused.load()) << "calls answered with the refusal";
  }, Services::kNotCounted);
}

// ---------------------------------------------------------------------------
// The services' own exports beside the entries' calls.

// What a host's own thread does with the services' exports, over and over,
// beside an entry's calls.
enum class HostServices { kStop, kStartAndStop, kInterfaceOpenWithClear };

// The callers a host's interface open names: never an entry's.
const char kHostCaller[] = "hostcaller";
const char kHostCallerWhileHeld[] = "hostcallerheld";

void HostServicesOnce(EntryHost& a_host, HostServices a_action, const char* a_szCaller = kHostCaller) {
  const std::string task =
      std::string("<task bytes='00000000000000000000' id='00000000000000000001' reply='00000000000000000000'>"
                  "<interfaceopen><callername>") +
      a_szCaller + "</callername><inherit>false</inherit></interfaceopen></task>";
  switch (a_action) {
    case HostServices::kStop:
      a_host.m_pfnStop();
      break;
    case HostServices::kStartAndStop:
      a_host.m_pfnStart(nullptr);
      a_host.m_pfnStop();
      break;
    case HostServices::kInterfaceOpenWithClear:
      a_host.m_pfnInterfaceOpen(task.c_str(), true);
      break;
  }
}

// A road's calls that do not all return within the bound end the road's
// process with a message, rather than leave it hanging: a call that waits
// on the lock of an object freed under it never returns.
class Watchdog {
 public:
  explicit Watchdog(const char* a_szRoad)
      : m_thread([this, a_szRoad] {
          std::unique_lock<std::mutex> lock(m_mutex);
          if (m_cv.wait_for(lock, kBound, [this] { return m_blDone; })) return;
          fprintf(stderr, "%s: the calls did not all return within a minute\n", a_szRoad);
          fflush(stderr);
          _exit(3);
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_blDone = true;
    }
    m_cv.notify_all();
    m_thread.join();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_blDone = false;
  std::thread m_thread;
};

// The caller named by the services arguments published for children; "" when none.
std::string PublishedCaller(EntryHost& a_host) {
  const char* published = getenv("VSQ_OSSERVICESARGUMENTS");
  if (!published) return "";
  xmlDocPtr doc = a_host.Tally(published, "the published arguments", true);
  if (!doc) return "";
  const std::string caller = ChildText(xmlDocGetRootElement(doc), "callersuniquename");
  xmlFreeDoc(doc);
  return caller;
}

// One entry's open, task and close as a host's other thread meets them
// with one of the services' exports.
struct ServicesRow {
  const char* szName;
  Entry eEntry;
  const char* szOpen;  // null: the driver's open of the model
  const char* szTask;       // while the host's export comes once
  const char* szTaskAfter;  // beside the host's loop, before the close
  HostServices eAction;
};

void PrintTo(const ServicesRow& a_row, std::ostream* a_pstream) { *a_pstream << a_row.szName; }

const char kSessionEnd[] = "<sessionend/>";
const char kDataTask[] = "<export><id>devicelist</id><filename>@ROOT@/list.xml</filename></export>";

const ServicesRow kServicesRows[] = {
    {"DriverEntry_Stop", kDriverEntry, nullptr, hostroad::kSessionBegin, kSessionEnd, HostServices::kStop},
    {"DriverEntry_StartAndStop", kDriverEntry, nullptr, hostroad::kSessionBegin, kSessionEnd,
     HostServices::kStartAndStop},
    {"DriverEntry_InterfaceOpenWithClear", kDriverEntry, nullptr, hostroad::kSessionBegin, kSessionEnd,
     HostServices::kInterfaceOpenWithClear},
    {"DataEntry_Stop", kDataEntry, kDataOpen, kDataTask, kDataTask, HostServices::kStop},
    {"DataEntry_StartAndStop", kDataEntry, kDataOpen, kDataTask, kDataTask, HostServices::kStartAndStop},
    {"DataEntry_InterfaceOpenWithClear", kDataEntry, kDataOpen, kDataTask, kDataTask,
     HostServices::kInterfaceOpenWithClear},
    {"DeviceEvent_Stop", kDeviceEvent, kEventOpen, "<notify/>", "<notify/>", HostServices::kStop},
    {"DeviceEvent_StartAndStop", kDeviceEvent, kEventOpen, "<notify/>", "<notify/>", HostServices::kStartAndStop},
    {"DeviceEvent_InterfaceOpenWithClear", kDeviceEvent, kEventOpen, "<notify/>", "<notify/>",
     HostServices::kInterfaceOpenWithClear},
    {"LogCollector_Stop", kLogCollector, kCollectorOpen, "<checkfiles/>", "<checkfiles/>", HostServices::kStop},
    {"LogCollector_StartAndStop", kLogCollector, kCollectorOpen, "<checkfiles/>", "<checkfiles/>",
     HostServices::kStartAndStop},
    {"LogCollector_InterfaceOpenWithClear", kLogCollector, kCollectorOpen, "<checkfiles/>", "<checkfiles/>",
     HostServices::kInterfaceOpenWithClear},
};

class HostServicesThreads : public ::testing::TestWithParam<ServicesRow> {};

// A host's thread calls the services' export over and over while the
// entry opens, then once more while the entry holds the services, then
// over and over while the entry works and closes.  The process lives
// (under AddressSanitizer: nothing of the services is freed under a call),
// every reply parses, the entry answers its open, task and close with
// success, and while the entry holds the services the host's export
// changes nothing under it: a stop leaves them running with one line in
// the log, an interface open publishes no arguments of its own.
TEST_P(HostServicesThreads, TheServicesExportsBesideAnEntrysOpenTaskAndClose) {
  const ServicesRow& row = GetParam();
  RunPrepared([&](EntryHost& host) {
    const std::string open = row.szOpen ? row.szOpen : host.OpenTask();
    auto rooted = [&](std::string a_task) {
      for (size_t at; (at = a_task.find("@ROOT@")) != std::string::npos;) a_task.replace(at, 6, host.Root());
      return a_task;
    };
    const std::string task = rooted(row.szTask), taskAfter = rooted(row.szTaskAfter);
    std::atomic<bool> entryDone{false};
    std::atomic<int> rounds{0};
    auto hostLoop = [&] {
      do {
        HostServicesOnce(host, row.eAction);
        ++rounds;
      } while (!entryDone.load());
    };
    std::string opened, tasked, closed;
    const Watchdog watchdog(row.szName);
    Together({[&] {
                opened = host.Call(row.eEntry, open);
                entryDone = true;
              },
              hostLoop});
    ASSERT_EQ("success", Status(opened)) << opened;

    // Once more while the entry holds the services, for certain.
    const int stopsLeftBefore = hostroad::LogLinesFound(host.Root(), {"-F", "OsServicesStop: the library's entries"});
    HostServicesOnce(host, row.eAction, kHostCallerWhileHeld);
    if (row.eAction == HostServices::kInterfaceOpenWithClear) {
      EXPECT_NE(kHostCallerWhileHeld, PublishedCaller(host))
          << "the host's interface open replaced the arguments of the running services";
    } else if (row.eEntry != kLogCollector) {
      // The collector's own start writes no log file.
      EXPECT_EQ(stopsLeftBefore + 1,
                hostroad::LogLinesFound(host.Root(), {"-F", "OsServicesStop: the library's entries"}))
          << "the host's stop beside the entry's hold logs one line";
    }
    const std::string held = host.Call(row.eEntry, task);
    EXPECT_EQ("success", Status(held)) << "the entry's task after the host's " << row.szName << ": " << held;

    entryDone = false;
    Together({[&] {
                tasked = host.Call(row.eEntry, taskAfter);
                closed = host.Call(row.eEntry, "<interfaceclose/>");
                entryDone = true;
              },
              hostLoop});
    EXPECT_EQ("success", Status(tasked)) << tasked;
    EXPECT_EQ("success", Status(closed)) << closed;
    EXPECT_LT(1, rounds.load());
    // The host lets go of whatever it still holds.
    host.m_pfnStop();
  }, Services::kNotCounted);
}

INSTANTIATE_TEST_SUITE_P(EachEntry, HostServicesThreads, ::testing::ValuesIn(kServicesRows),
                         [](const ::testing::TestParamInfo<ServicesRow>& a_info) {
                           return std::string(a_info.param.szName);
                         });

// LogCollector opens and closes, starting and stopping the services each
// time, while DataEntry is called beside it with tasks that no open holds
// the services for (a null task, logged; a task to the closed entry): the
// close's stop waits for the calls in progress, so that none logs into a
// freed log.  The process lives and every reply parses.
TEST(HostEntriesThreads, LogCollectorClosesBesideDataEntryCallsInProgress) {
  RunPrepared([](EntryHost& host) {
    const int kRounds = 40;
    std::atomic<bool> done{false};
    std::atomic<int> calls{0};
    auto collector = [&] {
      for (int round = 0; round < kRounds; ++round) {
        EXPECT_EQ("success", Status(host.Call(kLogCollector, kCollectorOpen)));
        EXPECT_EQ("success", Status(host.Call(kLogCollector, "<interfaceclose/>")));
      }
      done = true;
    };
    auto data = [&] {
      while (!done.load()) {
        EXPECT_EQ("fail", Status(host.CallRaw(kDataEntry, nullptr)));
        EXPECT_EQ("fail", Status(host.Call(kDataEntry, "<get><id>devicelist</id></get>")));
        ++calls;
      }
    };
    {
      const Watchdog watchdog("LogCollector beside DataEntry");
      Together({collector, data});
    }
    EXPECT_LT(0, calls.load());
  }, Services::kNotCounted);
}

// The resource compiler's entry called beside DataEntry's open and tasks,
// as a host that does not keep it apart would: it joins the services that
// DataEntry holds instead of starting them again, stops nothing under
// DataEntry's calls and leaves the host's description as it was.  The
// services start once and stop once, at DataEntry's close.
TEST(HostEntriesThreads, DbcEntryBesideAnOpenEntryJoinsItsServices) {
  RunPrepared([](EntryHost& host) {
    void* library = dlopen((host.Root() + "/opt/velmora/" + host.GetModel().szName + "/libdrv.so").c_str(),
                           RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, library);
    auto description = reinterpret_cast<const char**>(dlsym(library, "g_szOsXml"));
    ASSERT_NE(nullptr, description);
    const std::string described = *description;
    ASSERT_EQ("success", Status(host.Call(kDataEntry, kDataOpen)));
    const std::string compile = "<dbc><source>" + host.Root() + "</source><destination>" + host.Root() +
                                "</destination><target>Component</target></dbc>";
    const std::string list = "<export><id>devicelist</id><filename>" + host.Root() + "/list.xml</filename></export>";
    const int kCompiles = 3;
    std::atomic<bool> done{false};
    std::atomic<int> refused{0}, tasksFailed{0}, tasks{0};
    {
      const Watchdog watchdog("DbcEntry beside DataEntry");
      Together({[&] {
                  for (int round = 0; round < kCompiles; ++round) {
                    const char* reply = host.m_pfnDbcEntry(compile.c_str());
                    const std::string text = reply ? reply : "";
                    host.Tally(text, compile);
                    if (text == "<status>fail</status>") ++refused;
                  }
                  done = true;
                },
                [&] {
                  for (; !done.load(); ++tasks)
                    if (Status(host.Call(kDataEntry, list)) != "success") ++tasksFailed;
                }});
    }
    EXPECT_EQ(kCompiles, refused.load()) << "compiles answered with the refusal of the target";
    EXPECT_EQ(0, tasksFailed.load()) << "DataEntry tasks beside the compiles failed, of " << tasks.load();
    EXPECT_EQ("success", Status(host.Call(kDataEntry, list)));
    EXPECT_EQ(described, *description) << "the host's services description";
    EXPECT_EQ("success", Status(host.Call(kDataEntry, "<interfaceclose/>")));
  });
}

// ---------------------------------------------------------------------------
// Event-list pollers beside a scan.

class HostEventPollThreads : public ::testing::TestWithParam<int> {};

// Two or three threads poll the event list while a fourth reads a scan
// and the device-manager stand-in raises button events, each with a value
// of its own, in batches that fit the event table; each batch is raised
// once the polls have taken the one before.  Every reply parses and carries
// the number of the poll it answers; every event reaches exactly one poll.
TEST_P(HostEventPollThreads, EveryEventReachesExactlyOnePoll) {
  const int pollers = GetParam();
  RunPrepared([pollers](EntryHost& host) {
    ASSERT_EQ("success", Status(host.Call(kDriverEntry, host.OpenTask())));
    ASSERT_EQ("success", Status(host.Call(kDriverEntry, hostroad::kSessionBegin)));
    ASSERT_NO_FATAL_FAILURE(host.SetSides());
    ASSERT_NO_FATAL_FAILURE(host.StartScan(6, "polled"));

    const int kBatches = 25, kBatch = 16;
    std::mutex mutex;
    std::condition_variable seenMore;
    std::map<std::string, int> seen;
    int seenCount = 0, foreignIds = 0;
    std::atomic<bool> stop{false};
    auto poll = [&] {
      while (!stop.load()) {
        long id = 0;
        const std::string reply = host.Call(kDriverEntry, "<get><id>eventlist</id></get>", &id);
        std::vector<std::string> values;
        if (xmlDocPtr doc = ParseReply(reply)) {
          ButtonValues(xmlDocGetRootElement(doc), &values);
          xmlFreeDoc(doc);
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (EnvelopeField(reply, "id") != id) ++foreignIds;
        for (const std::string& value : values) ++seen[value];
        seenCount += (int)values.size();
        if (!values.empty()) seenMore.notify_all();
      }
    };
    int images = 0;
    auto scan = [&] {
      images = host.TakeImages([](const std::string&) {}, hostroad::Events::Ignored);
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < pollers; ++i) threads.emplace_back(poll);
    threads.emplace_back(scan);
    int raised = 0;
    for (int batch = 0; batch < kBatches; ++batch) {
      for (int i = 0; i < kBatch; ++i) {
        char elements[64];
        snprintf(elements, sizeof elements, "<button>b%04d</button>", raised++);
        host.Device().pfnCallback("buttonevent", elements, 1);
      }
      std::unique_lock<std::mutex> lock(mutex);
      if (!seenMore.wait_for(lock, kBound, [&] { return seenCount >= raised; })) {
        ADD_FAILURE() << "the polls took " << seenCount << " of " << raised << " events within a minute";
        break;
      }
    }
    stop = true;
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(6 * host.GetModel().iImagesPerSheet, images);
    EXPECT_EQ(0, foreignIds) << "replies carrying another poll's number";
    EXPECT_EQ(raised, (int)seen.size()) << "events that reached a poll, of those raised";
    for (int i = 0; i < raised; ++i) {
      char value[16];
      snprintf(value, sizeof value, "b%04d", i);
      EXPECT_EQ(1, seen.count(value) ? seen[value] : 0) << "polls that received " << value;
    }
    EXPECT_EQ("success", Status(host.Call(kDriverEntry, "<scanend/>")));
    EXPECT_EQ("success", Status(host.Call(kDriverEntry, "<sessionend/>")));
    EXPECT_EQ("success", Status(host.Call(kDriverEntry, "<interfaceclose/>")));
  });
}

INSTANTIATE_TEST_SUITE_P(Pollers, HostEventPollThreads, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& a_info) {
                           return std::to_string(a_info.param) + "Pollers";
                         });

}  // namespace
