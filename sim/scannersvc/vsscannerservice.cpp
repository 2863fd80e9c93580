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
//   - a ".filter" file written, moved in or deleted in the filters folder
//     (--filters, else VSQ_MONITORFOLDER) makes the monitor take that
//     model's filter again, which changes only what that filter changed:
//     the other models' scanners stay connected ("reloaded <model>" is
//     printed).
// SIGTERM or SIGINT stops the monitor, deletes the facade, stops the
// services and prints "stopped".
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Stdin lines are gathered until a whole line is there.
bool HandleInput(COsUsb* a_posusb, std::string* a_ppending) {
  char buffer[512];
  ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
  if (n <= 0) return false;
  a_ppending->append(buffer, (size_t)n);
  for (size_t end; (end = a_ppending->find('\n')) != std::string::npos;) {
    std::string line = a_ppending->substr(0, end);
    a_ppending->erase(0, end + 1);
    char loggedin[16], session[16], name[256];
    if (sscanf(line.c_str(), "user %15s %15s %255s", loggedin, session, name) == 3) {
      a_posusb->MonitorUserChanged(loggedin, session, name);
      Say("user %s", name);
    }
  }
  return true;
}

// The models whose ".filter" file of the folder changed: a filter file's
// model is its name up to the first ".".
std::set<std::string> ChangedModels(int a_iInotify) {
  alignas(inotify_event) char buffer[4096];
  ssize_t n = read(a_iInotify, buffer, sizeof buffer);
  std::set<std::string> models;
  for (ssize_t at = 0; n > 0 && at < n;) {
    const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
    size_t length = event->len ? strnlen(event->name, event->len) : 0;
    if (length > 7 && !strncmp(event->name + length - 7, ".filter", 7)) {
      std::string name(event->name, length);
      models.insert(name.substr(0, name.find('.')));
    }
    at += (ssize_t)(sizeof(inotify_event) + event->len);
  }
  return models;
}

}  // namespace

int main(int argc, char** argv) {
  const char* filters = getenv("VSQ_MONITORFOLDER");
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--filters") && i + 1 < argc) {
      filters = argv[++i];
    } else {
      fprintf(stderr, "usage: vsscannerservice [--filters FOLDER]\n");
      return 2;
    }
  }
  if (pipe2(s_aiStop, O_CLOEXEC) != 0) return 1;
  struct sigaction action = {};
  action.sa_handler = OnStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  int inotify = inotify_init1(IN_CLOEXEC);
  if (inotify >= 0 && filters && filters[0] &&
      inotify_add_watch(inotify, filters, IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE) < 0)
    fprintf(stderr, "vsscannerservice: cannot watch %s\n", filters);

  OsServicesStart(kArguments);
  COsUsb* usb = StartMonitor();
  Say("started");
  std::string pending;
  bool input = true;
  for (;;) {
    pollfd fds[3] = {{s_aiStop[0], POLLIN, 0}, {inotify, POLLIN, 0}, {input ? STDIN_FILENO : -1, POLLIN, 0}};
    if (poll(fds, 3, -1) < 0) continue;
    if (fds[0].revents) break;
    if (fds[1].revents) {
      for (const std::string& model : ChangedModels(inotify)) {
        usb->MonitorFilterReload(model.c_str());
        Say("reloaded %s", model.c_str());
      }
    }
    if (fds[2].revents && !HandleInput(usb, &pending)) input = false;
  }
  StopMonitor(usb);
  OsServicesStop();
  Say("stopped");
  if (inotify >= 0) close(inotify);
  return 0;
}
