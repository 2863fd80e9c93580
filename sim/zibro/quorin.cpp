// Stand-in for the helper program "quorin", which runs the image-processing
// component outside the driver's process.  Started as
//   quorin dll:<library without extension> entry:<export> addr:<address>
//          port:<port> pid:<driver's process id, 16 hex digits>
//          maxmemory:<bytes>
// it loads the library, connects back to the driver over the transport the
// address names, with the platform's own socket, and answers every task
// with one reply ending in "</task>": its own free-memory report for
// passthroughquorin, the library's reply for everything else.  It leaves
// after answering interfaceclose or when the driver goes.  zibro.ini beside
// the library (see the component stand-in) may hold:
//   connect=never        leave at once without connecting
//   exitafter=COMMAND    leave without answering when that command comes
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os/os_cossocket.h"

namespace {

typedef char* (*ZibEntryProc)(const char*);

const unsigned long kReadPiece = 8192;
const unsigned long kReadTimeoutMs = 60000;
const char kTaskEnd[] = "</task>";

struct Arguments {
  std::string dll, entry, addr, port, pid;
};

bool TakeArguments(int argc, char** argv, Arguments* a_pargs) {
  const struct {
    const char* prefix;
    std::string* value;
  } known[] = {{"dll:", &a_pargs->dll},
               {"entry:", &a_pargs->entry},
               {"addr:", &a_pargs->addr},
               {"port:", &a_pargs->port},
               {"pid:", &a_pargs->pid}};
  for (int i = 1; i < argc; i++)
    for (const auto& k : known)
      if (strncmp(argv[i], k.prefix, strlen(k.prefix)) == 0) *k.value = argv[i] + strlen(k.prefix);
  return !a_pargs->dll.empty() && !a_pargs->entry.empty() && !a_pargs->port.empty();
}

// A key of zibro.ini beside the library; empty when absent.
std::string Setting(const std::string& a_dll, const char* a_szKey) {
  std::string folder = a_dll.substr(0, a_dll.rfind('/') + 1);
  FILE* file = fopen((folder + "zibro.ini").c_str(), "r");
  if (!file) return "";
  char line[1024];
  std::string value;
  size_t length = strlen(a_szKey);
  while (fgets(line, sizeof line, file)) {
    line[strcspn(line, "\r\n")] = 0;
    if (strncmp(line, a_szKey, length) == 0 && line[length] == '=') value = line + length + 1;
  }
  fclose(file);
  return value;
}

std::string CommandOf(const std::string& a_task) {
  size_t start = a_task.find("<task");
  size_t close = start == std::string::npos ? start : a_task.find('>', start);
  size_t element = close == std::string::npos ? close : a_task.find('<', close);
  if (element == std::string::npos || a_task.compare(element, 2, "</") == 0) return "";
  size_t end = a_task.find_first_of(" \t\r\n/>", element + 1);
  return a_task.substr(element + 1, end == std::string::npos ? std::string::npos : end - element - 1);
}

unsigned long TaskId(const std::string& a_task) {
  size_t id = a_task.find(" id='");
  return id == std::string::npos ? 0 : strtoul(a_task.c_str() + id + 5, nullptr, 10);
}

// The helper's own answer to passthroughquorin: the memory still free.
std::string FreeMemoryReply(unsigned long a_u32Id) {
  unsigned long long available = 0;
  FILE* file = fopen("/proc/meminfo", "r");
  char line[256];
  while (file && fgets(line, sizeof line, file))
    if (sscanf(line, "MemAvailable: %llu kB", &available) == 1) break;
  if (file) fclose(file);
  char body[512];
  snprintf(body, sizeof body,
           "\t<reportstatus>\n\t\t<status>success</status>\n\t</reportstatus>\n"
           "\t<reportfreememory>\n\t\t<freememory>%llu</freememory>\n\t</reportfreememory>\n</task>\n",
           available * 1024);
  char head[128];
  snprintf(head, sizeof head, "<task bytes='%020zu' id='%020lu' reply='%020lu'>\n", (size_t)0, 1UL, a_u32Id);
  std::string reply = std::string(head) + body;
  snprintf(head, sizeof head, "%020zu", reply.size());
  reply.replace(reply.find("bytes='") + 7, 20, head);
  return reply;
}

// The next whole task from the connection; false when the driver went.
bool ReadTask(COsSocket* a_possocket, std::string* a_ppending, std::string* a_ptask) {
  static char buffer[kReadPiece + 1];
  for (;;) {
    size_t end = a_ppending->find(kTaskEnd);
    if (end != std::string::npos) {
      *a_ptask = a_ppending->substr(0, end + strlen(kTaskEnd));
      a_ppending->erase(0, end + strlen(kTaskEnd));
      return true;
    }
    unsigned long count = 0;
    EOSSTS sts = a_possocket->ReadString(buffer, kReadPiece, &count, kReadTimeoutMs, 0);
    if (sts == OS_STS_TIMEOUT || sts == (EOSSTS)12) continue;
    if (sts != OS_STS_SUCCESS) return false;
    a_ppending->append(buffer, count);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  if (!TakeArguments(argc, argv, &args)) {
    fprintf(stderr, "quorin: dll:, entry: and port: are required\n");
    return 2;
  }
  if (Setting(args.dll, "connect") == "never") return 3;
  std::string library = args.dll;
  if (library.size() < 3 || library.compare(library.size() - 3, 3, ".so") != 0) library += ".so";
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  ZibEntryProc entry = handle ? (ZibEntryProc)dlsym(handle, args.entry.c_str()) : nullptr;
  if (!entry) {
    fprintf(stderr, "quorin: cannot load %s %s\n", library.c_str(), args.entry.c_str());
    return 4;
  }
  COsSocket socket;
  unsigned long long driver = strtoull(args.pid.c_str(), nullptr, 16);
  if (socket.Connect(args.addr.c_str(), args.port.c_str(), "QuorinZibro", driver, false, 0, true, false,
                     OS_SOCKETTLS_NONE) != OS_STS_SUCCESS) {
    fprintf(stderr, "quorin: cannot connect to <%s> <%s>\n", args.addr.c_str(), args.port.c_str());
    return 5;
  }
  std::string exitAfter = Setting(args.dll, "exitafter");
  std::string pending, task;
  while (ReadTask(&socket, &pending, &task)) {
    std::string command = CommandOf(task);
    if (!exitAfter.empty() && command == exitAfter) return 6;
    std::string reply = command == "passthroughquorin" ? FreeMemoryReply(TaskId(task)) : entry(task.c_str());
    unsigned long written = 0;
    if (socket.WriteString(reply.c_str(), &written, false) != OS_STS_SUCCESS) return 7;
    if (command == "interfaceclose") break;
  }
  socket.Close(true);
  dlclose(handle);
  return 0;
}
