// Stand-in for the driver-assistant program "assistpanel".  Started by the
// driver with its path as its only argument, it connects to the two
// endpoints that VSQ_UISOCKETS describes (drv2gui first) and answers the
// driver's tasks as the script that ASSISTPANEL_SCRIPT names says, one
// setting a line:
//   labels <name>...       ask for these labels in reportinterfaceopen
//   labels all             ask for every label (an empty getlabels)
//   imageend now|decision|never
//                          return each shown image at once (the default),
//                          just before the decision, or never
//   decision <word>        the user's decision (default: the action the
//                          driver proposed); "wait": the user never decides.
//                          Given again, the next one is sent when the
//                          driver answers the last one "fail"
//   decisionid <id>        the decisions are sent with this id, as it stands
//   die showimage <n>      leave without a word on the n-th showimage
//   die userinput          leave without a word when asked for a decision
//   send <element>...      a task sent once the session has begun
//   sendid <id> <element>  the same with the id given, as it stands
// Without labels it reports the interface open without getlabels.  It
// answers sessionbegin with reportsessionbegin and leaves on
// interfaceclose.  Arguments, the variables the driver set and every
// message go to the transcript ASSISTPANEL_TRANSCRIPT names, in the form
// the scanpanel stand-in writes.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "drv/drv_cdrvguiframing.h"
#include "os/os_cossocket.h"
#include "sim/scanpanel/panelchannel.h"

namespace {

struct Script {
  std::string labels;  // empty: none; "all"; else names
  std::string imageEnd = "now";
  std::string decision;
  // The decisions given after the first, for the driver's refusals.
  std::vector<std::string> retries;
  std::string decisionId;  // empty: the next number
  int dieAtShowImage = 0;
  bool dieAtUserInput = false;
  // Tasks sent once the session has begun: the id (empty: the next
  // number) and the body.
  std::vector<std::pair<std::string, std::string>> sends;
};

long long s_i64Id = 0;

Script ReadScript(const char* a_szPath) {
  Script script;
  std::ifstream in(a_szPath ? a_szPath : "");
  std::string line;
  while (std::getline(in, line)) {
    const size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
    if (key == "labels") script.labels = value;
    if (key == "imageend") script.imageEnd = value;
    if (key == "decision") {
      if (script.decision.empty())
        script.decision = value;
      else
        script.retries.push_back(value);
    }
    if (key == "decisionid") script.decisionId = value;
    if (key == "send") script.sends.push_back({"", value});
    if (key == "sendid") {
      const size_t gap = value.find(' ');
      script.sends.push_back({value.substr(0, gap), gap == std::string::npos ? "" : value.substr(gap + 1)});
    }
    if (key == "die" && value.rfind("showimage ", 0) == 0) script.dieAtShowImage = atoi(value.c_str() + 10);
    if (key == "die" && value == "userinput") script.dieAtUserInput = true;
  }
  return script;
}

// The text between the first <name> and </name> after a_u64From.
std::string Between(const std::string& a_text, const std::string& a_name, size_t a_u64From = 0) {
  const std::string open = "<" + a_name + ">", close = "</" + a_name + ">";
  const size_t at = a_text.find(open, a_u64From);
  if (at == std::string::npos) return "";
  const size_t end = a_text.find(close, at + open.size());
  return end == std::string::npos ? "" : a_text.substr(at + open.size(), end - at - open.size());
}

class Panel {
 public:
  Panel(COsSocket* a_pread, COsSocket* a_pwrite, const Script& a_script)
      : m_read(a_pread), m_write(a_pwrite), m_script(a_script) {}

  // Answers the driver until it closes the interface or goes; false when
  // the script asked to leave without a word.
  bool Run() {
    int outcome = kGoOn;
    PanelReadMessages(m_read, [&](const std::string& a_message) {
      outcome = Handle(a_message);
      return outcome == kGoOn;
    });
    return outcome != kDie;
  }

 private:
  enum { kGoOn, kClosed, kDie };

  // The id of the task sent.
  std::string Send(const std::string& a_body, const std::string& a_id = "") {
    char id[32];
    snprintf(id, sizeof id, "%020lld", ++s_i64Id);
    char head[1200];
    snprintf(head, sizeof head, "<task bytes='%s' id='%s' reply='00000000000000000000'>\n", g_szGuiLengthPlaceholder,
             a_id.empty() ? id : a_id.c_str());
    std::string task = head + a_body + "\n</task>";
    std::vector<char> text(task.begin(), task.end());
    text.push_back(0);
    DrvGuiFrameFill(text.data(), s_i64Id);
    task = text.data();
    PanelRecord("SENT", task);
    unsigned long written = 0;
    m_write->WriteString(task.c_str(), &written, false);
    return a_id.empty() ? id : a_id;
  }

  void EndImages() {
    for (const std::string& name : m_images)
      Send("\t<imageend>\n\t\t<imagefilename>" + name + "</imagefilename>\n\t</imageend>");
    m_images.clear();
  }

  void OpenReport() {
    if (m_script.labels.empty()) {
      Send("\t<reportinterfaceopen>\n\t</reportinterfaceopen>");
      return;
    }
    std::string body = "\t<reportinterfaceopen>\n\t\t<getlabels>\n";
    if (m_script.labels != "all") {
      std::istringstream names(m_script.labels);
      std::string name;
      while (names >> name) body += "\t\t\t<labels>" + name + "</labels>\n";
    }
    Send(body + "\t\t</getlabels>\n\t</reportinterfaceopen>");
  }

  int Handle(const std::string& a_message) {
    if (a_message.find("<interfaceopen>") != std::string::npos) {
      OpenReport();
    } else if (a_message.find("<sessionbegin>") != std::string::npos) {
      Send("\t<reportsessionbegin>\n\t</reportsessionbegin>");
      for (const auto& task : m_script.sends) Send(task.second, task.first);
    } else if (a_message.find("<showimage>") != std::string::npos) {
      if (++m_iShown == m_script.dieAtShowImage) return kDie;
      m_images.push_back(Between(a_message, "imagefilename"));
      if (m_script.imageEnd == "now") EndImages();
    } else if (a_message.find("<userinput>") != std::string::npos) {
      if (m_script.dieAtUserInput) return kDie;
      if (m_script.decision == "wait") return kGoOn;
      if (m_script.imageEnd == "decision") EndImages();
      const std::string decision = m_script.decision.empty() ? Between(a_message, "useraction") : m_script.decision;
      SendDecision(decision);
    } else if (a_message.find("<status>fail</status>") != std::string::npos && !m_decisionId.empty() &&
               a_message.find("reply='" + m_decisionId + "'") != std::string::npos) {
      if (m_u64Retry < m_script.retries.size()) SendDecision(m_script.retries[m_u64Retry++]);
    } else if (a_message.find("<interfaceclose>") != std::string::npos) {
      return kClosed;
    }
    return kGoOn;
  }

  void SendDecision(const std::string& a_decision) {
    m_decisionId =
        Send("\t<userinput>\n\t\t<useraction>" + a_decision + "</useraction>\n\t</userinput>", m_script.decisionId);
  }

  COsSocket* m_read;
  COsSocket* m_write;
  Script m_script;
  std::string m_decisionId;
  size_t m_u64Retry = 0;
  std::vector<std::string> m_images;
  int m_iShown = 0;
};

}  // namespace

int main(int argc, char** argv) {
  PanelTranscriptOpen("ASSISTPANEL_TRANSCRIPT");
  for (int i = 0; i < argc; ++i) PanelRecord("ARG", argv[i]);
  for (const char* name : {"VSQ_UISOCKETS", "VSQ_UISOCKETSUNICODE", "VSQ_UIRESOURCEFILE"}) {
    const char* value = getenv(name);
    if (value) PanelRecord((std::string("ENV ") + name).c_str(), value);
  }
  const Script script = ReadScript(getenv("ASSISTPANEL_SCRIPT"));
  const char* uisocketsText = getenv("VSQ_UISOCKETS");
  const std::string uisockets = uisocketsText ? uisocketsText : "";
  const bool services = PanelServicesStart(uisockets, "assistpanel");
  int code = 0;
  {
    COsSocket read, write;
    if (!PanelConnect(&read, uisockets, "drv2gui", "assistpanel") || !PanelConnect(&write, uisockets, "gui2drv", "assistpanel")) {
      code = 3;
    } else {
      Panel panel(&read, &write, script);
      if (!panel.Run()) _exit(9);
      write.Close(false);
      read.Close(false);
    }
  }
  PanelServicesStop(services);
  PanelTranscriptClose();
  return code;
}
