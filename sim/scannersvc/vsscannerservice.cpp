// Stand-in for the maker's scanner service: it runs the library's device
// monitor in service mode, as the service program does.
//
//   vsscannerservice [--filters FOLDER]
//
// It starts the platform services (its program name makes it the service),
// builds the device facade in monitor mode 2, prints the word of the filter
// load ("filterload success|notconfigured|uninstall"), starts the monitor
// and prints "started".  While it runs:
//   - a line "user <loggedin> <sessionid> <name>" on standard input tells
//     the monitor of a user change ("user <name>" is printed);
//   - a ".filter" file written, moved in or out or deleted in the filters
//     folder (--filters, else VSQ_MONITORFOLDER) whose text now differs
//     from the text the monitor last loaded rebuilds the monitor whole, in
//     this process: the monitor is stopped and the facade deleted, a new
//     facade loads every filter anew ("filterload ..." is printed), is
//     started and told the user last heard of, and "reloaded" is printed.
//     A filter written again with the text it had changes nothing
//     ("unchanged <file>" is printed), so a client's handshake that
//     rewrites its filter as it was disconnects no scanner.  Only regular
//     files are filters: anything else of the name (a FIFO) is taken for
//     absent, and is never waited on.
// SIGTERM or SIGINT stops the monitor, deletes the facade, stops the
// services and prints "stopped", also when it comes during a rebuild.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "os/os_cosusb.h"
#include "os/os_services.h"

namespace {

// The stop signals arrive through a pipe: blocking them instead would hand
// the blocked mask on to every program the library starts.
int s_aiStop[2] = {-1, -1};

void OnStop(int) {
  char byte = 1;
  ssize_t ignored = write(s_aiStop[1], &byte, 1);
  (void)ignored;
}

const char kArguments[] =
    "<arguments><uniquename>vsscannerservice</uniquename><entity>utility</entity><loglevel>1</loglevel>"
    "</arguments>";

void Say(const char* a_szFormat, const char* a_szValue = "") {
  printf(a_szFormat, a_szValue);
  printf("\n");
  fflush(stdout);
}

std::string StatusWord(const char* a_szReply) {
  const char* open = strstr(a_szReply, "<status>");
  const char* close = open ? strstr(open, "</status>") : nullptr;
  if (!close) return "(none)";
  return std::string(open + 8, close);
}

// The facade in service mode: built, its filter word printed, started.
COsUsb* StartMonitor() {
  char reply[1024] = "";
  COsUsb* usb = new COsUsb(nullptr, nullptr, nullptr, nullptr, false, OS_USBMONITORMODE_SERVICE, nullptr, nullptr,
                           nullptr, nullptr, false, reply, sizeof reply, false);
  Say("filterload %s", StatusWord(reply).c_str());
  usb->MonitorStart(false);
  return usb;
}

void StopMonitor(COsUsb* a_posusb) {
  a_posusb->MonitorStop();
  delete a_posusb;
}

// The user last told, told again to a monitor built anew.
struct User {
  char szLoggedIn[16] = "";
  char szSession[16] = "";
  char szName[256] = "";
};

void TellUser(COsUsb* a_posusb, const User& a_user) {
  if (a_user.szName[0]) a_posusb->MonitorUserChanged(a_user.szLoggedIn, a_user.szSession, a_user.szName);
}

// Stdin lines are gathered until a whole line is there.
bool HandleInput(COsUsb* a_posusb, std::string* a_ppending, User* a_puser) {
  char buffer[512];
  ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
  if (n <= 0) return false;
  a_ppending->append(buffer, (size_t)n);
  for (size_t end; (end = a_ppending->find('\n')) != std::string::npos;) {
    std::string line = a_ppending->substr(0, end);
    a_ppending->erase(0, end + 1);
    User user;
    if (sscanf(line.c_str(), "user %15s %15s %255s", user.szLoggedIn, user.szSession, user.szName) == 3) {
      *a_puser = user;
      TellUser(a_posusb, user);
      Say("user %s", user.szName);
    }
  }
  return true;
}

bool IsFilterName(const std::string& a_name) {
  return a_name.size() > 7 && a_name.compare(a_name.size() - 7, 7, ".filter") == 0;
}

typedef std::map<std::string, std::string> FilterTexts;

// A filter is a regular file, read as the library reads it: opened without
// blocking, since the open of a FIFO would wait for a writer for ever and
// leave the program deaf to a stop, and anything else taken for absent.
// Opened close-on-exec: the monitor's threads start programs meanwhile.
bool ReadText(const std::string& a_path, std::string* a_ptext) {
  int fd = open(a_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat sb;
  int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode) || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return false;
  }
  a_ptext->clear();
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) a_ptext->append(buffer, (size_t)n);
  close(fd);
  return n == 0;
}

// The text of every ".filter" file of the folder, by file name.  Taken
// before the monitor is built, so that a file written while the monitor
// loads is seen as changed afterwards rather than lost.
FilterTexts ReadFilters(const char* a_szFolder) {
  FilterTexts texts;
  DIR* dir = a_szFolder && a_szFolder[0] ? opendir(a_szFolder) : nullptr;
  if (!dir) return texts;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name, text;
    if (IsFilterName(name) && ReadText(std::string(a_szFolder) + "/" + name, &text)) texts[name] = text;
  }
  closedir(dir);
  return texts;
}

// The names of the ".filter" files the folder's events are about.
std::set<std::string> ChangedFilterNames(int a_iInotify) {
  alignas(inotify_event) char buffer[4096];
  ssize_t n = read(a_iInotify, buffer, sizeof buffer);
  std::set<std::string> names;
  for (ssize_t at = 0; n > 0 && at < n;) {
    const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
    std::string name(event->name, event->len ? strnlen(event->name, event->len) : 0);
    if (IsFilterName(name)) names.insert(name);
    at += (ssize_t)(sizeof(inotify_event) + event->len);
  }
  return names;
}

// Whether one of the named filters now has another text than the one the
// monitor loaded (a file that came or went counts).  The unchanged ones
// are told.
bool AnyFilterChanged(const char* a_szFolder, const std::set<std::string>& a_names, const FilterTexts& a_loaded) {
  bool changed = false;
  for (const std::string& name : a_names) {
    std::string text;
    bool present = ReadText(std::string(a_szFolder) + "/" + name, &text);
    FilterTexts::const_iterator loaded = a_loaded.find(name);
    bool same = present ? loaded != a_loaded.end() && loaded->second == text : loaded == a_loaded.end();
    if (same)
      Say("unchanged %s", name.c_str());
    else
      changed = true;
  }
  return changed;
}

bool StopRequested() {
  pollfd stop = {s_aiStop[0], POLLIN, 0};
  return poll(&stop, 1, 0) > 0;
}

// Runs the monitor until a stop (false) or a filter whose text changed
// (true).  Input and the user heard of are kept across rebuilds.
bool RunUntilStopOrChange(COsUsb* a_posusb, const char* a_szFilters, int a_iInotify, const FilterTexts& a_loaded,
                          std::string* a_ppending, bool* a_pblInput, User* a_puser) {
  for (;;) {
    pollfd fds[3] = {
        {s_aiStop[0], POLLIN, 0}, {a_iInotify, POLLIN, 0}, {*a_pblInput ? STDIN_FILENO : -1, POLLIN, 0}};
    if (poll(fds, 3, -1) < 0) continue;
    if (fds[0].revents) return false;
    if (fds[2].revents && !HandleInput(a_posusb, a_ppending, a_puser)) *a_pblInput = false;
    if (fds[1].revents && AnyFilterChanged(a_szFilters, ChangedFilterNames(a_iInotify), a_loaded)) return true;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* filters = getenv("VSQ_MONITORFOLDER");
  if (argc == 3 && !strcmp(argv[1], "--filters")) {
    filters = argv[2];
  } else if (argc != 1) {
    fprintf(stderr, "usage: vsscannerservice [--filters FOLDER]\n");
    return 2;
  }
  if (pipe2(s_aiStop, O_CLOEXEC) != 0) return 1;
  struct sigaction action = {};
  action.sa_handler = OnStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  // Watched before the filters are read, so that no change is missed.
  int inotify = inotify_init1(IN_CLOEXEC);
  if (inotify >= 0 && filters && filters[0] &&
      inotify_add_watch(inotify, filters, IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE) < 0)
    fprintf(stderr, "vsscannerservice: cannot watch %s\n", filters);

  OsServicesStart(kArguments);
  FilterTexts loaded = ReadFilters(filters);
  COsUsb* usb = StartMonitor();
  Say("started");
  User user;
  std::string pending;
  bool input = true;
  // A changed filter rebuilds the monitor whole; a stop that came
  // meanwhile is in the stop pipe and ends the program before or after
  // the new monitor starts.
  while (RunUntilStopOrChange(usb, filters, inotify, loaded, &pending, &input, &user)) {
    StopMonitor(usb);
    usb = nullptr;
    if (StopRequested()) break;
    loaded = ReadFilters(filters);
    usb = StartMonitor();
    TellUser(usb, user);
    Say("reloaded");
  }
  if (usb) StopMonitor(usb);
  OsServicesStop();
  Say("stopped");
  if (inotify >= 0) close(inotify);
  return 0;
}
