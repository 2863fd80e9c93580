// The holders of the platform services under sequences of steps decoded
// from arbitrary bytes: each input is a walk of tests/host/services_holdwalk.h
// (a host's own OsServicesStart and OsServicesStop, the opens, tasks and
// closes of DataEntry and DeviceEvent, DriverEntry's tasks, LogCollector's
// open and close; at most 40 steps, then the closes that let go of every
// holder) sent to the exported entry points of the library linked into this
// program.  After every step the walk's model says whether the services
// must run, read from the start and stop lines of the library's logs, and
// every reply must parse.  A broken rule stops the run with the steps up
// to the first one after which it was broken.
//
// The entries start the services once per process and DriverEntry refuses
// to open once DataEntry made device data of its own, for the rest of the
// process: every input walks in a child process of its own, in a fresh
// private layout, so that each starts from nothing whatever came before.
// The child is this program started afresh (posix_spawn of its own file),
// never a fork of the fuzzing process: beside libFuzzer's own thread a
// forked child may inherit the sanitizer allocator's lock held and hang in
// its first allocation, as fork mode (-fork=1) showed.  The started child
// finds the input and its folder in its environment and walks from
// LLVMFuzzerInitialize, before the fuzzer starts anything.
// DriverEntry is not opened here: its open needs the library's own
// installation, which the host-road walk lays out; its tasks on the closed
// entry are calls in progress all the same.
#include <ftw.h>
#include <libxml/parser.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "drv/driverentry.h"
#include "os/os_services.h"
#include "tests/host/services_holdwalk.h"
#include "tests/fuzz/walk_child.h"
#include "tests/support/support.h"

namespace {

const int kMaxSteps = 40;

const holdwalk::Op kOffered[] = {holdwalk::Op::kHostStart,      holdwalk::Op::kHostStop,
                                 holdwalk::Op::kDriverTask,     holdwalk::Op::kDataOpen,
                                 holdwalk::Op::kDataTask,       holdwalk::Op::kDataClose,
                                 holdwalk::Op::kEventOpen,      holdwalk::Op::kEventClose,
                                 holdwalk::Op::kCollectorOpen,  holdwalk::Op::kCollectorClose};

const char kDescription[] =
    "<arguments><uniquename>drv</uniquename><entity>driver</entity><loglevel>1</loglevel></arguments>";

std::string Call(holdwalk::Op a_eop, const std::string& a_body) {
  static int s_iTaskId = 0;
  char head[96];
  snprintf(head, sizeof head, "<task bytes='00000000000000000000' id='%020d' reply='00000000000000000000'>",
           ++s_iTaskId);
  const std::string task = head + a_body + "</task>";
  const char* reply = nullptr;
  if (a_eop <= holdwalk::Op::kDriverClose)
    reply = DriverEntry(task.c_str());
  else if (a_eop <= holdwalk::Op::kDataClose)
    reply = DataEntry(task.c_str());
  else if (a_eop <= holdwalk::Op::kEventClose)
    reply = DeviceEvent(task.c_str());
  else
    reply = LogCollector(task.c_str());
  return reply ? reply : "";
}

// The child's part: the layout rooted in the folder, the walk; its exit
// status is 1 when a rule broke.
int WalkInChild(const std::string& a_root, const std::vector<holdwalk::Op>& a_steps) {
  std::FILE* file = std::fopen((a_root + "/override.ini").c_str(), "w");
  if (!file) return 2;
  std::fprintf(file, "[main]\nroot=%s\nwriteable=%s\n", a_root.c_str(), a_root.c_str());
  std::fclose(file);
  mkdir((a_root + "/tmp").c_str(), 0700);
  setenv("VSQ_SHGETFOLDERPATH", a_root.c_str(), 1);
  setenv("VSQ_OVERRIDEINI", (a_root + "/override.ini").c_str(), 1);
  setenv("TMPDIR", (a_root + "/tmp").c_str(), 1);
  unsetenv("VSQ_OSSERVICESARGUMENTS");
  unsetenv("VSQ_NOLOGGING");
  g_szOsXml = kDescription;
  xmlInitParser();

  holdwalk::Runner runner;
  runner.call = Call;
  runner.start = [] { OsServicesStart(nullptr); };
  runner.stop = [] { OsServicesStop(); };
  runner.status = walkchild::ParsedStatus;
  runner.lines = [a_root] { return holdwalk::CountLines(a_root); };
  runner.driverTask = "<get><id>contrast</id></get>";
  runner.dataOpen = "<interfaceopen><callername>tool</callername></interfaceopen>";
  runner.dataTask = "<get><id>devicelist</id></get>";
  runner.eventOpen = "<interfaceopen><callername>monitor</callername></interfaceopen>";
  const holdwalk::Finding finding = holdwalk::Walk(runner, a_steps);
  if (!finding.blFound) return 0;
  std::fprintf(stderr, "%s", holdwalk::Account("the input", finding, a_steps.size()).c_str());
  std::fflush(stderr);
  return 1;
}

// The variables that tell a started child to walk.
const walkchild::Variables kWalk = {"SERVICEHOLDS_WALK_INPUT", "SERVICEHOLDS_WALK_ROOT", 256};

std::vector<holdwalk::Op> StepsOf(const uint8_t* a_data, size_t a_size) {
  holdwalk::ByteChooser chooser(a_data, a_size);
  return holdwalk::Sequence(&chooser, std::vector<holdwalk::Op>(std::begin(kOffered), std::end(kOffered)), 1,
                            kMaxSteps);
}

}  // namespace

// In a started child: the walk of the input its environment holds, and the
// process's end with the walk's status.  Otherwise nothing.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::vector<uint8_t> bytes;
  std::string folder;
  if (!walkchild::TakeInput(kWalk, &bytes, &folder)) return 0;
  std::fflush(stdout);
  _exit(WalkInChild(folder, StepsOf(bytes.data(), bytes.size())));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  return walkchild::RunInput(kWalk, "serviceholds", a_data, a_size);
}
