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

// The variables that tell a started child to walk: the input in
// hexadecimal, and the private folder it walks in.
const char kInputVariable[] = "SERVICEHOLDS_WALK_INPUT";
const char kRootVariable[] = "SERVICEHOLDS_WALK_ROOT";
const size_t kMaxInput = 256;

std::vector<holdwalk::Op> StepsOf(const uint8_t* a_data, size_t a_size) {
  holdwalk::ByteChooser chooser(a_data, a_size);
  return holdwalk::Sequence(&chooser, std::vector<holdwalk::Op>(std::begin(kOffered), std::end(kOffered)), 1,
                            kMaxSteps);
}

std::string Hex(const uint8_t* a_data, size_t a_size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < a_size; ++i) {
    text += kDigits[a_data[i] >> 4];
    text += kDigits[a_data[i] & 15];
  }
  return text;
}

bool Unhex(const char* a_szText, std::vector<uint8_t>* a_pbytes) {
  auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
  for (const char* at = a_szText; *at; at += 2) {
    const int high = digit(at[0]), low = at[1] ? digit(at[1]) : -1;
    if (high < 0 || low < 0) return false;
    a_pbytes->push_back((uint8_t)(high * 16 + low));
  }
  return a_pbytes->size() <= kMaxInput;
}

// This program started afresh with the walk's variables beside the
// fuzzer's environment; its process id, or -1.
pid_t StartWalk(const uint8_t* a_data, size_t a_size, const std::string& a_root) {
  std::vector<std::string> variables;
  for (char** at = environ; *at; ++at)
    if (strncmp(*at, kInputVariable, sizeof kInputVariable - 1) != 0 &&
        strncmp(*at, kRootVariable, sizeof kRootVariable - 1) != 0)
      variables.push_back(*at);
  variables.push_back(std::string(kInputVariable) + "=" + Hex(a_data, a_size));
  variables.push_back(std::string(kRootVariable) + "=" + a_root);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(&variable[0]);
  envp.push_back(nullptr);
  // By its own path, not /proc/self/exe: the library finds the files it
  // loads beside the program's file by the name it was started by.
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return -1;
  self[length] = 0;
  char* argv[] = {self, nullptr};
  pid_t child = -1;
  return posix_spawn(&child, self, nullptr, nullptr, argv, envp.data()) == 0 ? child : -1;
}

// The walk's end; libFuzzer's alarm interrupts the wait every half time-out.
bool AwaitWalk(pid_t a_child, int* a_piStatus) {
  for (;;) {
    const pid_t waited = waitpid(a_child, a_piStatus, 0);
    if (waited == a_child) return true;
    if (waited < 0 && errno == EINTR) continue;
    return false;
  }
}

}  // namespace

// In a started child: the walk of the input its environment holds, and the
// process's end with the walk's status.  Otherwise nothing.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* input = getenv(kInputVariable);
  const char* root = getenv(kRootVariable);
  if (!input || !root) return 0;
  std::vector<uint8_t> bytes;
  if (!Unhex(input, &bytes)) _exit(2);
  const std::string folder = root;
  unsetenv(kInputVariable);
  unsetenv(kRootVariable);
  std::fflush(stdout);
  _exit(WalkInChild(folder, StepsOf(bytes.data(), bytes.size())));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  if (a_size > kMaxInput) return 0;
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/serviceholds.XXXXXX";
  std::vector<char> folder(pattern.begin(), pattern.end());
  folder.push_back(0);
  if (!mkdtemp(folder.data())) abort();
  const std::string root = folder.data();
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = StartWalk(a_data, a_size, root);
  if (child < 0) abort();
  int status = 0;
  const bool waited = AwaitWalk(child, &status);
  nftw(root.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  if (!waited || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the walk's process %s %d\n", waited && WIFSIGNALED(status) ? "ended by signal" : "exited",
                 waited && WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
    abort();
  }
  return 0;
}
