// drvhost: a stand-in for the host program.  It loads libdrv.so and runs a
// list of steps against its exports, printing what comes back:
//   osxml FILE           point g_szOsXml at the text of FILE
//   interfaceopen FILE   OsServicesProcessInterfaceOpen with the task in FILE
//   start [FILE]         OsServicesStart (arguments text from FILE), counted
//   stop                 OsServicesStop when the count falls back to 0
//   args                 print the published services arguments
//   task ENTRY FILE      send the task in FILE to ENTRY and print the reply
//   tasks ENTRY FILE     send each task of FILE to ENTRY in turn and print
//                        each reply; tasks are separated by lines "----"
//   batch LIB N DIR      load the device-manager stand-in LIB before the
//                        driver does and lay a batch of N sheets in its
//                        feeder, their pages written into DIR
//   scan DIR             poll DriverEntry's <getoutput> until the scan ends:
//                        print each answer with the image's camera, format,
//                        compression and counters, copy
//                        the named image into DIR and end the image
//   waitevent TEXT       poll DriverEntry's event list until a reply holds
//                        TEXT (60 s at most) and print that reply
//   poll ENTRY FILE TEXT send the task in FILE to ENTRY until a reply holds
//                        TEXT (60 s at most) and print that reply, as a
//                        utility polls DataEntry for a log package's end
//   waitfile FILE        wait until FILE exists (120 s at most), as a host
//                        waits for its user between two tasks; what was
//                        printed so far is flushed first
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using StartFn = void (*)(const char*);
using StopFn = void (*)();
using OpenFn = void (*)(const char*, bool);
using EntryFn = const char* (*)(const char*);

bool ReadFile(const char* a_szPath, std::string* a_pText) {
  std::ifstream in(a_szPath, std::ios::binary);
  if (!in) {
    fprintf(stderr, "drvhost: cannot read %s\n", a_szPath);
    return false;
  }
  std::ostringstream s;
  s << in.rdbuf();
  *a_pText = s.str();
  return true;
}

template <class F>
F Find(void* a_pvLib, const char* a_szName) {
  F f = reinterpret_cast<F>(dlsym(a_pvLib, a_szName));
  if (!f) fprintf(stderr, "drvhost: %s not exported\n", a_szName);
  return f;
}

class Host {
 public:
  explicit Host(void* a_pvLib) : m_pvLib(a_pvLib) {}

  // Runs the steps from index i; returns the exit status.
  int Run(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
      std::string step = argv[i];
      auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
      bool ok = true;
      if (step == "osxml") ok = SetOsXml(next());
      else if (step == "interfaceopen") ok = InterfaceOpen(next());
      else if (step == "start") ok = Start(i + 1 < argc && IsFile(argv[i + 1]) ? next() : nullptr);
      else if (step == "stop") ok = Stop();
      else if (step == "args") PrintArgs();
      else if (step == "task") {
        const char* entry = next();
        ok = Task(entry, next());
      } else if (step == "tasks") {
        const char* entry = next();
        ok = Tasks(entry, next());
      } else if (step == "batch") {
        const char* library = next();
        const char* sheets = next();
        ok = Batch(library, sheets, next());
      } else if (step == "scan") {
        ok = Scan(next());
      } else if (step == "waitevent") {
        ok = WaitEvent(next());
      } else if (step == "poll") {
        const char* entry = next();
        const char* file = next();
        ok = PollFile(entry, file, next());
      } else if (step == "waitfile") {
        ok = WaitFile(next());
      } else {
        fprintf(stderr, "drvhost: unknown step %s\n", step.c_str());
        ok = false;
      }
      if (!ok) return 1;
    }
    return 0;
  }

 private:
  static bool IsFile(const char* a_szArg) { return strchr(a_szArg, '/') || strchr(a_szArg, '.'); }

  bool SetOsXml(const char* a_szFile) {
    if (!a_szFile || !ReadFile(a_szFile, &m_osXml)) return false;
    auto slot = reinterpret_cast<const char**>(dlsym(m_pvLib, "g_szOsXml"));
    if (!slot) return false;
    *slot = m_osXml.c_str();
    return true;
  }

  bool InterfaceOpen(const char* a_szFile) {
    std::string task;
    auto fn = Find<OpenFn>(m_pvLib, "OsServicesProcessInterfaceOpen");
    if (!a_szFile || !fn || !ReadFile(a_szFile, &task)) return false;
    fn(task.c_str(), false);
    printf("interfaceopen: done\n");
    return true;
  }

  // A host keeps its own count: the services start once and stop once.
  bool Start(const char* a_szFile) {
    std::string args;
    if (a_szFile && !ReadFile(a_szFile, &args)) return false;
    auto fn = Find<StartFn>(m_pvLib, "OsServicesStart");
    if (!fn) return false;
    if (m_iStarts++ == 0) fn(a_szFile ? args.c_str() : nullptr);
    printf("start: count %d\n", m_iStarts);
    return true;
  }

  bool Stop() {
    auto fn = Find<StopFn>(m_pvLib, "OsServicesStop");
    if (!fn) return false;
    if (m_iStarts > 0 && --m_iStarts == 0) fn();
    printf("stop: count %d\n", m_iStarts);
    return true;
  }

  void PrintArgs() {
    const char* v = getenv("VSQ_OSSERVICESARGUMENTS");
    printf("VSQ_OSSERVICESARGUMENTS=%s\n", v ? v : "(unset)");
  }

  bool Task(const char* a_szEntry, const char* a_szFile) {
    std::string task;
    if (!a_szEntry || !a_szFile || !ReadFile(a_szFile, &task)) return false;
    auto fn = Find<EntryFn>(m_pvLib, a_szEntry);
    if (!fn) return false;
    Send(fn, a_szEntry, task);
    return true;
  }

  bool Tasks(const char* a_szEntry, const char* a_szFile) {
    std::string text;
    if (!a_szEntry || !a_szFile || !ReadFile(a_szFile, &text)) return false;
    auto fn = Find<EntryFn>(m_pvLib, a_szEntry);
    if (!fn) return false;
    for (const std::string& task : SplitTasks(text)) Send(fn, a_szEntry, task);
    return true;
  }

  static void Send(EntryFn a_fn, const char* a_szEntry, const std::string& a_task) {
    const char* reply = a_fn(a_task.c_str());
    printf("%s reply:\n%s\n", a_szEntry, reply ? reply : "(null)");
    fflush(stdout);
  }

  static std::string Element(const std::string& a_text, const std::string& a_name) {
    const std::string open = "<" + a_name + ">", close = "</" + a_name + ">";
    const size_t start = a_text.find(open);
    if (start == std::string::npos) return "";
    const size_t end = a_text.find(close, start + open.size());
    return end == std::string::npos ? "" : a_text.substr(start + open.size(), end - start - open.size());
  }

  std::string Envelope(const std::string& a_body) {
    char head[96];
    snprintf(head, sizeof head, "<task bytes='00000000000000000000' id='%020d' reply='00000000000000000000'>",
             ++m_iTaskId);
    return head + a_body + "</task>";
  }

  // The driver later loads the same file and shares the loaded copy, which
  // stays loaded as long as the host runs.
  bool Batch(const char* a_szLibrary, const char* a_szSheets, const char* a_szFolder) {
    if (!a_szLibrary || !a_szSheets || !a_szFolder) return false;
    void* device = dlopen(a_szLibrary, RTLD_NOW | RTLD_LOCAL);
    auto fn = device ? reinterpret_cast<void (*)(int, const char*)>(dlsym(device, "DevicelibScanBatch")) : nullptr;
    if (!fn) {
      fprintf(stderr, "drvhost: no device stand-in at %s\n", a_szLibrary);
      return false;
    }
    fn(atoi(a_szSheets), a_szFolder);
    printf("batch: %s sheets in the feeder\n", a_szSheets);
    return true;
  }

  // The host's side of a scan: poll, copy each image, end it, and stop at
  // the first status that is neither an image nor "not yet".
  bool Scan(const char* a_szFolder) {
    auto fn = Find<EntryFn>(m_pvLib, "DriverEntry");
    if (!fn || !a_szFolder) return false;
    int waiting = 0;
    const time_t deadline = time(nullptr) + 120;
    while (time(nullptr) < deadline) {
      const char* text = fn(Envelope("<getoutput/>").c_str());
      const std::string reply = text ? text : "";
      const std::string status = Element(reply, "status");
      if (status == "noimageready") {
        if (waiting++ == 0) printf("getoutput: noimageready (polling)\n");
        struct timespec pause = {0, 5000000};
        nanosleep(&pause, nullptr);
        continue;
      }
      waiting = 0;
      if (status == "endofsheet") continue;
      if (status != "success") {
        printf("getoutput: %s, the scan is over\n", status.c_str());
        return true;
      }
      const std::string file = Element(reply, "imagefilename");
      const std::string name = file.substr(file.rfind('/') + 1);
      // The image as its report names it: camera, format and compression.
      printf("getoutput: reportimage %s (%s, %s, %s) outputimagecount %s outputsheetcount %s outputsheetimagecount %s\n",
             name.c_str(), Element(reply, "cameratype").c_str(), Element(reply, "imageformat").c_str(),
             Element(reply, "compressionmode").c_str(), Element(reply, "outputimagecount").c_str(),
             Element(reply, "outputsheetcount").c_str(), Element(reply, "outputsheetimagecount").c_str());
      std::ifstream in(file, std::ios::binary);
      std::ofstream out(std::string(a_szFolder) + "/" + name, std::ios::binary);
      out << in.rdbuf();
      if (!in || !out) fprintf(stderr, "drvhost: cannot copy %s\n", file.c_str());
      const char* ended = fn(Envelope("<imageend><imagefilename>" + file + "</imagefilename></imageend>").c_str());
      printf("imageend: %s\n", Element(ended ? ended : "", "status").c_str());
    }
    fprintf(stderr, "drvhost: the scan did not end in time\n");
    return false;
  }

  // The host's wait for a driver event, as a host polls the event list.
  bool WaitEvent(const char* a_szText) {
    if (!a_szText) return false;
    if (Poll("DriverEntry", Envelope("<get><id>eventlist</id></get>"), a_szText, "eventlist")) return true;
    fprintf(stderr, "drvhost: no event %s in time\n", a_szText);
    return false;
  }

  bool PollFile(const char* a_szEntry, const char* a_szFile, const char* a_szText) {
    std::string task;
    if (!a_szEntry || !a_szFile || !a_szText || !ReadFile(a_szFile, &task)) return false;
    if (Poll(a_szEntry, task, a_szText, a_szEntry)) return true;
    fprintf(stderr, "drvhost: no reply of %s held %s in time\n", a_szEntry, a_szText);
    return false;
  }

  bool WaitFile(const char* a_szFile) {
    if (!a_szFile) return false;
    fflush(stdout);
    const time_t deadline = time(nullptr) + 120;
    while (time(nullptr) < deadline) {
      if (access(a_szFile, F_OK) == 0) return true;
      struct timespec pause = {0, 10000000};
      nanosleep(&pause, nullptr);
    }
    fprintf(stderr, "drvhost: no file %s in time\n", a_szFile);
    return false;
  }

  // Sends the task until a reply holds the text (60 s at most) and prints
  // that reply.
  bool Poll(const char* a_szEntry, const std::string& a_task, const char* a_szText, const char* a_szLabel) {
    auto fn = Find<EntryFn>(m_pvLib, a_szEntry);
    if (!fn) return false;
    const time_t deadline = time(nullptr) + 60;
    while (time(nullptr) < deadline) {
      const char* text = fn(a_task.c_str());
      const std::string reply = text ? text : "";
      if (reply.find(a_szText) != std::string::npos) {
        printf("%s reply:\n%s\n", a_szLabel, reply.c_str());
        return true;
      }
      struct timespec pause = {0, 100000000};
      nanosleep(&pause, nullptr);
    }
    return false;
  }

  // The tasks of a file: the text between lines that hold only "----";
  // parts holding nothing but white space are no tasks.
  static std::vector<std::string> SplitTasks(const std::string& a_text) {
    std::vector<std::string> tasks;
    std::string current, line;
    std::istringstream lines(a_text);
    auto flush = [&]() {
      if (current.find_first_not_of(" \t\r\n") != std::string::npos) tasks.push_back(current);
      current.clear();
    };
    while (std::getline(lines, line)) {
      if (line == "----" || line == "----\r") {
        flush();
        continue;
      }
      current += line;
      current += '\n';
    }
    flush();
    return tasks;
  }

  void* m_pvLib;
  std::string m_osXml;
  int m_iStarts = 0;
  int m_iTaskId = 1000;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: drvhost LIBRARY STEP...\n");
    return 2;
  }
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    fprintf(stderr, "drvhost: %s\n", dlerror());
    return 1;
  }
  int rc = Host(lib).Run(argc - 2, argv + 2);
  dlclose(lib);
  return rc;
}
