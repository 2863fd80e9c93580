// Memory follows the threads that are alive: every exported entry point
// called, as a host that serves each request on a thread of its own calls
// it, 500 times, each time from a new thread that ends after its call.
// One row per export and the builder its task reaches: DriverEntry's
// setting <get> in a session (the driver's reply task) and its event-list
// poll (the event-reply builder, a block per calling thread), DataEntry's
// <debuginquiry/> (its reply builder, a block per calling thread) on its own
// device data and on the driver's, DeviceEvent's <notify/>, LogCollector's
// open, DbcEntry beside DataEntry's services, and the host's own
// OsServicesProcessInterfaceOpen, OsServicesSetArguments, OsServicesStart
// and OsServicesStop there too.  The process's resident memory after 500
// calls stays within 8 KB a call of what it was after 50; the same calls
// from one thread are the control.  Every reply parses.
//
// Each row runs in a process of its own, this program started afresh for
// the one row: the platform services start once per process, and the
// address sanitizer's quarantine, which holds freed memory back from reuse,
// is turned off there so that what the library frees is measured as freed.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/driver_host.h"
#include "tests/support/support.h"

namespace {

using hostroad::EntryFn;
using hostroad::Status;

const char kRowVariable[] = "HOST_THREADMEMORY_ROW";
const int kCalls = 500;
const int kFirstLook = 50;
const long kBytesPerCall = 8 * 1024;
const auto kChildBound = std::chrono::seconds(240);

const char kDataOpen[] = "<interfaceopen><callername>tool</callername></interfaceopen>";
const char kEventOpen[] = "<interfaceopen><callername>monitor</callername></interfaceopen>";

// The process's resident memory in bytes.
long Resident() {
  std::FILE* file = std::fopen("/proc/self/statm", "r");
  if (!file) return -1;
  long size = 0, resident = -1;
  if (std::fscanf(file, "%ld %ld", &size, &resident) != 2) resident = -1;
  std::fclose(file);
  return resident < 0 ? -1 : resident * sysconf(_SC_PAGESIZE);
}

bool Parses(const std::string& a_text) {
  xmlDocPtr doc = xmlReadMemory(a_text.data(), (int)a_text.size(), "reply.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return false;
  xmlFreeDoc(doc);
  return true;
}

// The library installed for the duplex model with the device-event library
// beside it and loaded as a host loads it, every export bound.
class ExportHost : public hostroad::Host {
 public:
  explicit ExportHost(const std::string& a_root) : hostroad::Host(a_root, "simduplex") {}

  void Prepare() {
    ASSERT_NO_FATAL_FAILURE(Install());
    const std::string built = DRV_LIBRARY_PATH;
    const std::string folder = Root() + "/opt/velmora/simduplex";
    ASSERT_EQ(0, symlink((built.substr(0, built.rfind('/')) + "/devnotify.dll.so").c_str(),
                         (folder + "/devnotify.dll.so").c_str()));
    ASSERT_NO_FATAL_FAILURE(Load());
    void* library = dlopen((folder + "/libdrv.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, library) << dlerror();
    pfnDriverEntry = Bind<EntryFn>(library, "DriverEntry");
    pfnDataEntry = Bind<EntryFn>(library, "DataEntry");
    pfnDeviceEvent = Bind<EntryFn>(library, "DeviceEvent");
    pfnLogCollector = Bind<EntryFn>(library, "LogCollector");
    pfnDbcEntry = Bind<EntryFn>(library, "DbcEntry");
    pfnStart = Bind<void (*)(const char*)>(library, "OsServicesStart");
    pfnStop = Bind<void (*)()>(library, "OsServicesStop");
    pfnInterfaceOpen = Bind<void (*)(const char*, bool)>(library, "OsServicesProcessInterfaceOpen");
    pfnSetArguments = Bind<SetArgumentsFn>(library, "OsServicesSetArguments");
  }

  // The task body sent to the export in an envelope; the reply as it was
  // at the return.  Unlike the road host's calls, nothing is kept: the
  // test's own memory must not grow with the calls it measures.
  std::string Call(EntryFn a_pfn, const std::string& a_body) {
    char head[96];
    snprintf(head, sizeof head, "<task bytes='00000000000000000000' id='%020d' reply='00000000000000000000'>", 1);
    const char* reply = a_pfn((head + a_body + "</task>").c_str());
    return reply ? reply : "";
  }

  using SetArgumentsFn = void (*)(const char*, const char*, const char*, const char*, const char*, bool, bool);
  EntryFn pfnDriverEntry = nullptr;
  EntryFn pfnDataEntry = nullptr;
  EntryFn pfnDeviceEvent = nullptr;
  EntryFn pfnLogCollector = nullptr;
  EntryFn pfnDbcEntry = nullptr;
  void (*pfnStart)(const char*) = nullptr;
  void (*pfnStop)() = nullptr;
  void (*pfnInterfaceOpen)(const char*, bool) = nullptr;
  SetArgumentsFn pfnSetArguments = nullptr;

 private:
  template <class Fn>
  Fn Bind(void* a_pvLibrary, const char* a_szName) {
    Fn fn = reinterpret_cast<Fn>(dlsym(a_pvLibrary, a_szName));
    EXPECT_NE(nullptr, fn) << a_szName;
    return fn;
  }
};

// One export as a row drives it: what opens it on the main thread, the one
// call measured (its reply, "" for an export that answers nothing), the
// status every reply of the call carries ("" for any), and what closes it.
struct ExportRow {
  const char* szName;
  std::function<void(ExportHost&)> open;
  std::function<std::string(ExportHost&)> call;
  const char* szStatus;
  std::function<void(ExportHost&)> close;
};

void PrintTo(const ExportRow& a_row, std::ostream* a_pstream) { *a_pstream << a_row.szName; }

void OpenDriver(ExportHost& a_host) { ASSERT_EQ("success", Status(a_host.Driver(a_host.OpenTask()))); }
void CloseDriver(ExportHost& a_host) { EXPECT_EQ("success", Status(a_host.Driver("<interfaceclose/>"))); }
void OpenData(ExportHost& a_host) { ASSERT_EQ("success", Status(a_host.Call(a_host.pfnDataEntry, kDataOpen))); }
void CloseData(ExportHost& a_host) {
  EXPECT_EQ("success", Status(a_host.Call(a_host.pfnDataEntry, "<interfaceclose/>")));
}

const char kHostOpen[] =
    "<task bytes='00000000000000000000' id='00000000000000000001' reply='00000000000000000000'>"
    "<interfaceopen><callername>hostcaller</callername><inherit>false</inherit></interfaceopen></task>";

const ExportRow kRows[] = {
    {"DriverEntry_Get",
     [](ExportHost& h) {
       OpenDriver(h);
       ASSERT_EQ("success", Status(h.Driver(hostroad::kSessionBegin)));
     },
     [](ExportHost& h) { return h.Call(h.pfnDriverEntry, "<get><id>contrast</id></get>"); }, "success", CloseDriver},
    {"DriverEntry_EventList", OpenDriver,
     [](ExportHost& h) { return h.Call(h.pfnDriverEntry, "<get><id>eventlist</id></get>"); }, "", CloseDriver},
    {"DataEntry_Own", OpenData, [](ExportHost& h) { return h.Call(h.pfnDataEntry, "<debuginquiry/>"); }, "success",
     CloseData},
    {"DataEntry_OnTheDriversData",
     [](ExportHost& h) {
       OpenDriver(h);
       OpenData(h);
     },
     [](ExportHost& h) { return h.Call(h.pfnDataEntry, "<debuginquiry/>"); }, "success",
     [](ExportHost& h) {
       CloseData(h);
       CloseDriver(h);
     }},
    {"DeviceEvent", [](ExportHost& h) { ASSERT_EQ("success", Status(h.Call(h.pfnDeviceEvent, kEventOpen))); },
     [](ExportHost& h) { return h.Call(h.pfnDeviceEvent, "<notify/>"); }, "",
     [](ExportHost& h) { EXPECT_EQ("success", Status(h.Call(h.pfnDeviceEvent, "<interfaceclose/>"))); }},
    // Its open, again and again: the collector's hold is taken once, and
    // every reply is the calling thread's copy.  (Its <checkfiles/> reads
    // the descriptors of every process of the machine, far too slow a call
    // for a thousand of them.)
    {"LogCollector", [](ExportHost& h) { ASSERT_EQ("success", Status(h.Call(h.pfnLogCollector, "<interfaceopen/>"))); },
     [](ExportHost& h) { return h.Call(h.pfnLogCollector, "<interfaceopen/>"); }, "success",
     [](ExportHost& h) { EXPECT_EQ("success", Status(h.Call(h.pfnLogCollector, "<interfaceclose/>"))); }},
    // Beside DataEntry's open, which holds the services, which the call
    // joins; a null task, refused before the compiler's object is made:
    // that object, made and deleted within each call, clears tables of
    // hundreds of megabytes, half a second a call under the sanitizers.
    {"DbcEntry", OpenData,
     [](ExportHost& h) {
       const char* reply = h.pfnDbcEntry(nullptr);
       return std::string(reply ? reply : "");
     },
     "fail", CloseData},
    // The host's own use of the services beside DataEntry's open: its
    // interface open (refused while an entry uses the services), its
    // arguments, its start (joined) and its stop (its hold let go).
    {"OsServices", OpenData,
     [](ExportHost& h) {
       h.pfnInterfaceOpen(kHostOpen, true);
       h.pfnSetArguments(nullptr, nullptr, "1", nullptr, nullptr, false, false);
       h.pfnStart(nullptr);
       h.pfnStop();
       return std::string();
     },
     "", CloseData},
};

// The resident memory's parts as the kernel counts them (anonymous,
// file-backed, shared) and, under the address sanitizer, the heap it holds
// live and in all, for the account printed beside the figures.
std::string ResidentParts() {
  std::FILE* file = std::fopen("/proc/self/status", "r");
  if (!file) return "";
  std::string parts;
  char line[256];
  while (std::fgets(line, sizeof line, file))
    if (strncmp(line, "RssAnon:", 8) == 0 || strncmp(line, "RssFile:", 8) == 0 || strncmp(line, "RssShmem:", 9) == 0) {
      std::string text = line;
      text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
      std::replace(text.begin(), text.end(), '\t', ' ');
      text.erase(std::unique(text.begin(), text.end(), [](char a, char b) { return a == ' ' && b == ' '; }),
                 text.end());
      parts += (parts.empty() ? "" : ", ") + text;
    }
  std::fclose(file);
  if (auto fn = reinterpret_cast<size_t (*)()>(dlsym(RTLD_DEFAULT, "__sanitizer_get_current_allocated_bytes")))
    parts += ", heap live " + std::to_string(fn());
  if (auto fn = reinterpret_cast<size_t (*)()>(dlsym(RTLD_DEFAULT, "__sanitizer_get_heap_size")))
    parts += ", heap " + std::to_string(fn());
  return parts;
}

// Runs the row's call kCalls times, each call on a thread made by the
// given runner; the resident memory after the first kFirstLook calls and
// after the last.
struct Growth {
  long lAfterFirst = 0;
  long lAfterLast = 0;
  std::string partsFirst, partsLast;
  long PerCall() const { return (lAfterLast - lAfterFirst) / (kCalls - kFirstLook); }
};

class RowRun {
 public:
  RowRun(ExportHost* a_phost, const ExportRow& a_row) : m_phost(a_phost), m_row(a_row) {}

  void Once() {
    const std::string reply = m_row.call(*m_phost);
    ++m_iCalls;
    if (reply.empty() && !m_row.szStatus[0]) return;
    if (!Parses(reply)) {
      if (m_broken.size() < 3) m_broken.push_back(reply.substr(0, 400));
      ++m_iBroken;
    } else if (m_row.szStatus[0] && Status(reply) != m_row.szStatus) {
      if (m_wrong.size() < 3) m_wrong.push_back(reply.substr(0, 400));
      ++m_iWrong;
    }
  }

  // Every call from the one thread that runs them all.
  Growth OneThread() {
    Growth growth;
    std::thread one([&] {
      for (int i = 0; i < kCalls; ++i) {
        if (i == kFirstLook) growth.lAfterFirst = Resident(), growth.partsFirst = ResidentParts();
        Once();
      }
      growth.lAfterLast = Resident();
      growth.partsLast = ResidentParts();
    });
    one.join();
    return growth;
  }

  // Each call from a new thread that ends after it.
  Growth ThreadPerCall() {
    Growth growth;
    for (int i = 0; i < kCalls; ++i) {
      if (i == kFirstLook) growth.lAfterFirst = Resident(), growth.partsFirst = ResidentParts();
      std::thread([this] { Once(); }).join();
    }
    growth.lAfterLast = Resident();
    growth.partsLast = ResidentParts();
    return growth;
  }

  void CheckReplies() {
    std::string examples;
    for (const std::string& text : m_broken) examples += text + "\n----\n";
    EXPECT_EQ(0, m_iBroken) << "of " << m_iCalls << " replies, these did not parse:\n" << examples;
    examples.clear();
    for (const std::string& text : m_wrong) examples += text + "\n----\n";
    EXPECT_EQ(0, m_iWrong) << "of " << m_iCalls << " replies, these did not carry " << m_row.szStatus << ":\n"
                           << examples;
  }

 private:
  ExportHost* m_phost;
  const ExportRow& m_row;
  int m_iCalls = 0, m_iBroken = 0, m_iWrong = 0;
  std::vector<std::string> m_broken, m_wrong;
};

void ExpectBounded(const char* a_szHow, const Growth& a_growth) {
  std::printf("%s: resident %ld KB after %d calls, %ld KB after %d: %ld bytes a call\n", a_szHow,
              a_growth.lAfterFirst / 1024, kFirstLook, a_growth.lAfterLast / 1024, kCalls, a_growth.PerCall());
  std::printf("  after %d: %s\n  after %d: %s\n", kFirstLook, a_growth.partsFirst.c_str(), kCalls,
              a_growth.partsLast.c_str());
  ASSERT_LT(0, a_growth.lAfterFirst) << "/proc/self/statm could not be read";
  EXPECT_LE(a_growth.PerCall(), kBytesPerCall)
      << a_szHow << ": the process grew from " << a_growth.lAfterFirst / 1024 << " KB after " << kFirstLook
      << " calls to " << a_growth.lAfterLast / 1024 << " KB after " << kCalls << ", " << a_growth.PerCall()
      << " bytes a call";
}

// The row in this process, started afresh for it.
void RunRowHere(const ExportRow& a_row) {
  xmlInitParser();
  testsupport::TempDir dir;
  ExportHost host(dir.path());
  ASSERT_NO_FATAL_FAILURE(host.Prepare());
  ASSERT_NO_FATAL_FAILURE(a_row.open(host));
  RowRun run(&host, a_row);
  const Growth control = run.OneThread();
  const Growth threads = run.ThreadPerCall();
  run.CheckReplies();
  a_row.close(host);
  ExpectBounded("one thread (control)", control);
  ExpectBounded("a new thread a call", threads);
}

// This program started afresh for the current test alone, the row's
// variable set and the sanitizer's quarantine off; its exit status.
int RunRowInFreshProcess() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  std::vector<std::string> variables;
  const char* asan = getenv("ASAN_OPTIONS");
  for (char** at = environ; *at; ++at)
    if (strncmp(*at, "ASAN_OPTIONS=", 13) != 0) variables.push_back(*at);
  variables.push_back(std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") +
                      "quarantine_size_mb=0:thread_local_quarantine_size_kb=0");
  variables.push_back(std::string(kRowVariable) + "=1");
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(&variable[0]);
  envp.push_back(nullptr);
  char self[] = "/proc/self/exe";
  std::vector<char> filterArg(filter.begin(), filter.end());
  filterArg.push_back(0);
  char* argv[] = {self, filterArg.data(), nullptr};
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t child = -1;
  if (posix_spawn(&child, self, nullptr, nullptr, argv, envp.data()) != 0) return -1;
  // A process that does not end within the bound is killed, by a watchdog
  // that the wait's end releases.
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false, killed = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (ended.wait_for(lock, kChildBound, [&] { return done; })) return;
    killed = true;
    kill(child, SIGKILL);
  });
  int status = 0;
  pid_t waited;
  while ((waited = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  ended.notify_all();
  watchdog.join();
  if (killed) ADD_FAILURE() << "the row's process did not end within " << kChildBound.count() << " s";
  if (waited != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class HostThreadMemory : public ::testing::TestWithParam<ExportRow> {};

TEST_P(HostThreadMemory, ResidentMemoryFollowsTheLiveThreads) {
  if (getenv(kRowVariable)) {
    RunRowHere(GetParam());
    // The row's process ends here, as a host road's child does: what the
    // library still holds at the end is not this test's question.
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    bool failed = false;
    for (int i = 0; i < result->total_part_count(); i++) failed |= result->GetTestPartResult(i).failed();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(failed ? 1 : 0);
  }
  EXPECT_EQ(0, RunRowInFreshProcess()) << "the row failed in its own process: see its lines above";
}

INSTANTIATE_TEST_SUITE_P(Exports, HostThreadMemory, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<ExportRow>& a_info) {
                           return std::string(a_info.param.szName);
                         });

}  // namespace
