// Stand-in for the GUI program "scanpanel".  Started by the driver with its
// path as first argument (and "-newlayout" when the model asks for it), it
// connects to the two endpoints that VSQ_UISOCKETS describes, drv2gui
// first, with the platform's own socket, then runs the script that
// SCANPANEL_SCRIPT names, one step a line:
//   send <element>...      a task holding the element(s), framed with its length
//   raw <text>             the text as it stands (to send a broken message)
//   join <a>|<b>           two framed tasks in one write
//   split <element>        one framed task in two writes, 200 ms apart
//   wait <text>            until a received message holds the text (60 s)
//   answer <button>        wait for the next box or dialog and clear it with the button
//   clear <button>         clear the message box with the button at once
//   sleep <ms>             pause
//   die                    leave at once, without a word
//   noconnect              stop before connecting gui2drv; wait to be killed
//   idle                   connect nothing; wait to be stopped (another client
//                          takes the channels)
// Every argument, the variables the driver sets and every message in both
// directions go to the transcript SCANPANEL_TRANSCRIPT names:
//   ARG <text> / ENV <name> <length> then the value / SENT|RECV <length>
//   then the message, each block ending with a line feed.
// With shared-memory channels it starts the platform services, its named
// events in SCANPANEL_COMMONDIR when that is set.  After the script it reads on and leaves when "uiexit" comes or the
// driver goes.
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "drv/drv_cdrvguiframing.h"
#include "os/os_cossocket.h"
#include "sim/scanpanel/panelchannel.h"

namespace {

const int kWaitSeconds = 60;

std::mutex s_mutex;
std::condition_variable s_cv;
std::vector<std::string> s_received;
bool s_blClosed = false;
long long s_i64Id = 0;

std::string Frame(const std::string& a_body) {
  char head[128];
  snprintf(head, sizeof head, "<task bytes='%s' id='%020lld' reply='00000000000000000000'>\n", g_szGuiLengthPlaceholder,
           ++s_i64Id);
  std::string task = head + a_body + "\n</task>";
  std::vector<char> text(task.begin(), task.end());
  text.push_back(0);
  DrvGuiFrameFill(text.data(), s_i64Id);
  return std::string(text.data());
}

// Writes the text, in two writes 200 ms apart when asked; the transcript
// holds it whole.
bool Write(COsSocket* a_psocket, const std::string& a_text, bool a_blSplit = false) {
  PanelRecord("SENT", a_text);
  const size_t half = a_blSplit ? a_text.size() / 2 : a_text.size();
  for (const std::string& part : {a_text.substr(0, half), a_text.substr(half)}) {
    if (part.empty()) continue;
    unsigned long written = 0;
    if (a_psocket->WriteString(part.c_str(), &written, false) != OS_STS_SUCCESS || written != part.size()) return false;
    if (a_blSplit) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return true;
}

void ReadLoop(COsSocket* a_psocket) {
  PanelReadMessages(a_psocket, [](const std::string& a_message) {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_received.push_back(a_message);
    s_cv.notify_all();
    return true;
  });
  std::lock_guard<std::mutex> lock(s_mutex);
  s_blClosed = true;
  s_cv.notify_all();
}

// Waits for a message after a_u64From holding the text; its index, or -1.
long WaitFor(const std::string& a_text, size_t a_u64From) {
  std::unique_lock<std::mutex> lock(s_mutex);
  long found = -1;
  s_cv.wait_for(lock, std::chrono::seconds(kWaitSeconds), [&] {
    for (size_t i = a_u64From; i < s_received.size(); ++i)
      if (s_received[i].find(a_text) != std::string::npos) {
        found = (long)i;
        return true;
      }
    return s_blClosed;
  });
  return found;
}

void RecordEnvironment(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) PanelRecord("ARG", argv[i]);
  for (const char* name : {"VSQ_UISOCKETS", "VSQ_UISOCKETSUNICODE", "VSQ_UIRESOURCEFILE", "VSQ_FIRMWARE", "UI_TIMEOUT"}) {
    const char* value = getenv(name);
    if (value) PanelRecord((std::string("ENV ") + name).c_str(), value);
  }
}

// Runs the script; false when it asked to leave at once.
bool RunScript(COsSocket* a_pwrite, const std::string& a_script) {
  std::ifstream in(a_script);
  std::string line;
  size_t seen = 0;
  while (std::getline(in, line)) {
    const size_t space = line.find(' ');
    const std::string step = line.substr(0, space);
    const std::string arg = space == std::string::npos ? "" : line.substr(space + 1);
    if (step == "send") {
      Write(a_pwrite, Frame(arg));
    } else if (step == "raw") {
      Write(a_pwrite, arg);
    } else if (step == "join") {
      const size_t bar = arg.find('|');
      const std::string first = Frame(arg.substr(0, bar));
      Write(a_pwrite, first + Frame(arg.substr(bar + 1)));
    } else if (step == "split") {
      Write(a_pwrite, Frame(arg), true);
    } else if (step == "wait") {
      const long at = WaitFor(arg, seen);
      if (at >= 0) seen = (size_t)at + 1;
    } else if (step == "answer") {
      long at = WaitFor("<dialogshow>", seen);
      if (at < 0) continue;
      seen = (size_t)at + 1;
      std::string message;
      {
        std::lock_guard<std::mutex> lock(s_mutex);
        message = s_received[(size_t)at];
      }
      const std::string type = message.substr(message.find("<dialogtype>") + 12,
                                              message.find("</dialogtype>") - message.find("<dialogtype>") - 12);
      if (type == "message")
        Write(a_pwrite, Frame("\t<messagecleared>\n\t\t<button>" + arg + "</button>\n\t</messagecleared>"));
      else
        Write(a_pwrite, Frame("\t<dialogcleared>\n\t\t<button>" + arg + "</button>\n\t\t<dialogtype>" + type +
                              "</dialogtype>\n\t</dialogcleared>"));
    } else if (step == "clear") {
      Write(a_pwrite, Frame("\t<messagecleared>\n\t\t<button>" + arg + "</button>\n\t</messagecleared>"));
    } else if (step == "sleep") {
      std::this_thread::sleep_for(std::chrono::milliseconds(atoi(arg.c_str())));
    } else if (step == "die") {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  PanelTranscriptOpen("SCANPANEL_TRANSCRIPT");
  RecordEnvironment(argc, argv);
  const char* uisocketsText = getenv("VSQ_UISOCKETS");
  const std::string uisockets = uisocketsText ? uisocketsText : "";
  const bool services = PanelServicesStart(uisockets, "scanpanel");
  const char* scriptName = getenv("SCANPANEL_SCRIPT");
  const std::string script = scriptName ? scriptName : "";
  bool noConnect = false, idle = false;
  {
    std::ifstream in(script);
    std::string line;
    while (std::getline(in, line)) {
      noConnect = noConnect || line == "noconnect";
      idle = idle || line == "idle";
    }
  }
  if (idle) {
    std::this_thread::sleep_for(std::chrono::seconds(600));
    return 0;
  }
  int code = 0;
  {
    COsSocket read, write;
    if (!PanelConnect(&read, uisockets, "drv2gui", "scanpanel")) {
      code = 3;
    } else if (noConnect) {
      std::this_thread::sleep_for(std::chrono::seconds(kWaitSeconds * 2));
      code = 4;
    } else if (!PanelConnect(&write, uisockets, "gui2drv", "scanpanel")) {
      code = 3;
    } else {
      std::thread reader(ReadLoop, &read);
      if (!RunScript(&write, script)) _exit(9);
      WaitFor("<uiexit>", 0);
      write.Close(false);
      // The reader leaves on the cancel; the channel it reads is closed
      // only once it has gone.
      read.CancelSelect();
      reader.join();
      read.Close(false);
    }
  }
  PanelServicesStop(services);
  PanelTranscriptClose();
  return code;
}
