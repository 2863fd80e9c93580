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
// DriverEntry is not opened here: its open needs the library's own
// installation, which the host-road walk lays out; its tasks on the closed
// entry are calls in progress all the same.
#include <ftw.h>
#include <libxml/parser.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "drv/driverentry.h"
#include "os/os_services.h"
#include "tests/host/services_holdwalk.h"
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

std::string ParsedStatus(const std::string& a_text) {
  xmlDocPtr doc = xmlReadMemory(a_text.data(), (int)a_text.size(), "reply.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return "";
  xmlFreeDoc(doc);
  const std::string status = testsupport::Status(a_text);
  return status.empty() ? "(no status)" : status;
}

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
  runner.status = ParsedStatus;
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

int RemoveEntry(const char* a_szPath, const struct stat*, int, struct FTW*) { return remove(a_szPath); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  if (a_size > 256) return 0;
  holdwalk::ByteChooser chooser(a_data, a_size);
  const std::vector<holdwalk::Op> steps = holdwalk::Sequence(
      &chooser, std::vector<holdwalk::Op>(std::begin(kOffered), std::end(kOffered)), 1, kMaxSteps);
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/serviceholds.XXXXXX";
  std::vector<char> folder(pattern.begin(), pattern.end());
  folder.push_back(0);
  if (!mkdtemp(folder.data())) abort();
  const std::string root = folder.data();
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = fork();
  if (child < 0) abort();
  if (child == 0) _exit(WalkInChild(root, steps));
  int status = 0;
  const bool waited = waitpid(child, &status, 0) == child;
  nftw(root.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  if (!waited || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the walk's process %s %d\n", waited && WIFSIGNALED(status) ? "ended by signal" : "exited",
                 waited && WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
    abort();
  }
  return 0;
}
