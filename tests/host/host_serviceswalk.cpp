// Random walks over the holders of the platform services, as a host meets
// them through the exported symbols of libdrv.so alone: the library loaded
// with dlopen from a private installation of the duplex model, with the
// device-manager and device-event stand-ins beside it, and driven from one
// thread by up to 40 steps made from a seed (the host's own OsServicesStart
// and OsServicesStop, the opens, tasks and closes of DriverEntry, DataEntry
// and DeviceEvent, LogCollector's open and close), then the closes that let
// go of every holder.  The model of tests/host/services_holdwalk.h checks
// after every step whether the services run, by the start and stop lines
// of the library's logs, and that every reply parses; a broken rule shows
// the steps up to the first step that broke it.  The entries start the
// services once per process, so every seed walks in a child process of its
// own.
//
// SERVICES_WALK_SEEDS=first-last walks other seeds than the fixed ones.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/host/driver_host.h"
#include "tests/host/services_holdwalk.h"
#include "tests/support/walk_chooser.h"
#include "tests/support/support.h"

namespace {

using hostroad::EntryFn;

// The seeds CI walks.
const uint32_t kSeeds[] = {1, 2, 3, 5, 8, 13};
const int kMinSteps = 20;
const int kMaxSteps = 40;

// The reply's status, "" when it does not parse (libxml2, xmllint's parser).
std::string ParsedStatus(const std::string& a_text) {
  xmlDocPtr doc = xmlReadMemory(a_text.data(), (int)a_text.size(), "reply.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return "";
  xmlFreeDoc(doc);
  const std::string status = hostroad::Status(a_text);
  return status.empty() ? "(no status)" : status;
}

// The installation of the duplex model with the device-event library
// beside the driver, loaded as a host loads it.
class WalkHost : public hostroad::Host {
 public:
  explicit WalkHost(const std::string& a_root) : hostroad::Host(a_root, kModel) {}

  void Prepare() {
    ASSERT_NO_FATAL_FAILURE(Install());
    const std::string built = DRV_LIBRARY_PATH;
    const std::string folder = Root() + "/opt/velmora/" + kModel;
    ASSERT_EQ(0, symlink((built.substr(0, built.rfind('/')) + "/devnotify.dll.so").c_str(),
                         (folder + "/devnotify.dll.so").c_str()));
    // The log's private fall-back file stays inside the root, where the
    // walk counts lines.
    ASSERT_EQ(0, mkdir((Root() + "/tmp").c_str(), 0700));
    setenv("TMPDIR", (Root() + "/tmp").c_str(), 1);
    unsetenv("VSQ_OSSERVICESARGUMENTS");
    ASSERT_NO_FATAL_FAILURE(Load());
    void* library = dlopen((folder + "/libdrv.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, library) << dlerror();
    for (const char* name : {"DriverEntry", "DataEntry", "DeviceEvent", "LogCollector"}) {
      m_entries.push_back(reinterpret_cast<EntryFn>(dlsym(library, name)));
      ASSERT_NE(nullptr, m_entries.back()) << name;
    }
    m_pfnStart = reinterpret_cast<void (*)(const char*)>(dlsym(library, "OsServicesStart"));
    m_pfnStop = reinterpret_cast<void (*)()>(dlsym(library, "OsServicesStop"));
    ASSERT_TRUE(m_pfnStart && m_pfnStop);
  }

  holdwalk::Runner Runner() {
    holdwalk::Runner runner;
    runner.call = [this](holdwalk::Op a_eop, const std::string& a_body) { return Call(a_eop, a_body); };
    runner.start = [this] { m_pfnStart(nullptr); };
    runner.stop = [this] { m_pfnStop(); };
    runner.status = ParsedStatus;
    const std::string root = Root();
    runner.lines = [root] { return holdwalk::CountLines(root); };
    runner.driverOpen = OpenTask();
    runner.driverTask = "<get><id>contrast</id></get>";
    runner.dataOpen = "<interfaceopen><callername>tool</callername></interfaceopen>";
    runner.dataTask = "<export><id>devicelist</id><filename>" + Root() + "/list.xml</filename></export>";
    runner.eventOpen = "<interfaceopen><callername>monitor</callername></interfaceopen>";
    return runner;
  }

 private:
  static constexpr const char* kModel = "simduplex";

  std::string Call(holdwalk::Op a_eop, const std::string& a_body) {
    int entry = 3;
    if (a_eop <= holdwalk::Op::kDriverClose)
      entry = 0;
    else if (a_eop <= holdwalk::Op::kDataClose)
      entry = 1;
    else if (a_eop <= holdwalk::Op::kEventClose)
      entry = 2;
    char head[96];
    snprintf(head, sizeof head, "<task bytes='00000000000000000000' id='%020d' reply='00000000000000000000'>",
             ++m_iTaskId);
    const char* reply = m_entries[entry]((head + a_body + "</task>").c_str());
    return reply ? reply : "";
  }

  std::vector<EntryFn> m_entries;
  void (*m_pfnStart)(const char*) = nullptr;
  void (*m_pfnStop)() = nullptr;
  int m_iTaskId = 0;
};

std::vector<uint32_t> Seeds() { return walkchoice::Seeds("SERVICES_WALK_SEEDS", kSeeds); }

class ServicesHoldWalk : public ::testing::TestWithParam<uint32_t> {};

TEST_P(ServicesHoldWalk, TheServicesRunExactlyWhileSomeoneHoldsThem) {
  const uint32_t seed = GetParam();
  holdwalk::SeedChooser chooser(seed);
  const std::vector<holdwalk::Op> steps =
      holdwalk::Sequence(&chooser, std::vector<holdwalk::Op>(std::begin(holdwalk::kAll), std::end(holdwalk::kAll)),
                         kMinSteps, kMaxSteps);
  hostroad::RunInChild([&](const std::string& a_root) {
    xmlInitParser();
    WalkHost host(a_root);
    host.Prepare();
    if (::testing::Test::HasFatalFailure()) return;
    const holdwalk::Finding finding = holdwalk::Walk(host.Runner(), steps);
    EXPECT_FALSE(finding.blFound) << holdwalk::Account("seed " + std::to_string(seed), finding, steps.size());
  });
}

INSTANTIATE_TEST_SUITE_P(Seeds, ServicesHoldWalk, ::testing::ValuesIn(Seeds()),
                         [](const ::testing::TestParamInfo<uint32_t>& a_info) {
                           return "Seed" + std::to_string(a_info.param);
                         });

}  // namespace
