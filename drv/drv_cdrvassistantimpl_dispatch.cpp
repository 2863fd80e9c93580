// The tasks the assistant sends, as the callback template dispatches them:
// its image ends, its interface-open report with the labels it asks for
// (answered with sessionbegin), its ready report and the user's decision.
#include <algorithm>
#include <cstring>
#include <string>

#include "db/db_cdatabase.h"
#include "drv/drv_cdriver.h"
#include "drv/drv_cdrvassistantimpl.h"
#include "os/os_coslocale.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cosxml_chars.h"

namespace {

const unsigned long kLabelsSize = 0x30000;
const unsigned long kSessionBeginSize = 0x40000;
const unsigned long kImageEndReplySize = 512;
const unsigned long kUserInputReplySize = 1024;
const unsigned long kUserInputSize = 1024;
const unsigned long kMainFormSize = 64;
const unsigned long kReplyIdSize = 1024;

const char kStatusReply[] =
    "<task bytes='@2222222222222222222' id='@1111111111111111111' reply='%s'>\n\t<reportstatus>\n"
    "\t\t<status>%s</status>\n\t</reportstatus>\n</task>";
const char kSessionBegin[] =
    "<task bytes='@2222222222222222222' id='@1111111111111111111' reply='00000000000000000000'>\n\t<sessionbegin>\n"
    "%s\t\t<mainform><![CDATA[%s]]></mainform>\n\t\t<model><![CDATA[%s]]></model>\n\t</sessionbegin>\n</task>";
const char kSessionBeginLabels[] =
    "<task bytes='@2222222222222222222' id='@1111111111111111111' reply='00000000000000000000'>\n\t<sessionbegin>\n"
    "%s\t\t<mainform><![CDATA[%s]]></mainform>\n\t\t<model><![CDATA[%s]]></model>\n\t\t<reportlabels>\n"
    "%s\t\t</reportlabels>\n\t</sessionbegin>\n</task>";

CDrvAssistantImpl* Body(OsXmlCallback* a_posxmlcallback) {
  return static_cast<CDrvAssistantImpl*>(a_posxmlcallback->pvObject);
}

const char* TaskId(OsXmlCallback* a_posxmlcallback) {
  return a_posxmlcallback->pvArg ? static_cast<const char*>(a_posxmlcallback->pvArg) : "";
}

// Text as XML takes it: each character it does not take written as U+FFFD.
std::string XmlText(const char* a_szText) {
  std::string text;
  if (!a_szText) return text;
  OsXmlCharsPieces(a_szText, strlen(a_szText), [&text](const char* a_p, size_t a_n) { text.append(a_p, a_n); });
  return text;
}

// Free text for a CDATA section: a "]]>" in it is split over two sections.
std::string CdataText(const char* a_szText) {
  std::string text;
  const std::string xml = XmlText(a_szText);
  for (const char* p = xml.c_str(); *p; ++p) {
    if (strncmp(p, "]]>", 3) == 0) {
      text += "]]]]><![CDATA[>";
      p += 2;
    } else {
      text += *p;
    }
  }
  return text;
}

// A label name the assistant asked for, as element content: as it stands
// when it holds no markup character, else in a CDATA section; either way
// with the characters XML does not take replaced.
std::string LabelNameText(const char* a_szName) {
  if (!strpbrk(a_szName, "<>&]")) return XmlText(a_szName);
  return "<![CDATA[" + CdataText(a_szName) + "]]>";
}

// Whether the label's name can stand as an element name.
bool IsElementName(const char* a_szName) {
  if (!a_szName || !(isalpha((unsigned char)a_szName[0]) || a_szName[0] == '_')) return false;
  for (const char* p = a_szName; *p; ++p)
    if (!isalnum((unsigned char)*p) && *p != '_' && *p != '-' && *p != '.') return false;
  return true;
}

// The main form's title: the label used as a format when it holds exactly
// one "%s" and nothing else a format would read, else the label as it
// stands; cut to 63 characters.
void MainFormTitle(CDatabase* a_pdatabase, char* a_szTitle, unsigned long a_u32Size) {
  const char* label = a_pdatabase ? a_pdatabase->LabelGet("mainform", "???", -1) : "???";
  const char* model = a_pdatabase ? a_pdatabase->ConfigGetString("modelnamedialog", DB_CONFIG_TARGET_SCANNER) : nullptr;
  const char* placeholder = strstr(label, "%s");
  const char* percent = strchr(label, '%');
  const bool one = placeholder && percent == placeholder && !strchr(placeholder + 2, '%');
  std::string title = label;
  if (one) title = std::string(label, placeholder) + (model ? model : "") + (placeholder + 2);
  COsString::SStrNcpy(a_szTitle, a_u32Size, title.c_str(), a_u32Size - 1);
  a_szTitle[a_u32Size - 1] = 0;
}

}  // namespace

const char CDrvAssistantImpl::s_szDispatch[] =
    "<task enter='this.EnterTask' exit='this.ExitTask'>\n"
    "\t<imageend enter='this.EnterTaskImageend'>\n"
    "\t\t<imagefilename enter='this.EnterTaskImageendImagefilename'></imagefilename>\n"
    "\t</imageend>\n"
    "\t<reportinterfaceopen enter='this.EnterTaskReportinterfaceopen' exit='this.ExitTaskReportinterfaceopen'>\n"
    "\t\t<getlabels exit='this.ExitTaskReportinterfaceopenGetlabels'>\n"
    "\t\t\t<labels exit='this.ExitTaskReportinterfaceopenGetlabelsLabels'></labels>\n"
    "\t\t</getlabels>\n"
    "\t</reportinterfaceopen>\n"
    "\t<reportsessionbegin exit='this.ExitTaskReportsessionbegin'></reportsessionbegin>\n"
    "\t<userinput enter='this.EnterTaskUserinput' exit='this.ExitTaskUserinput'>\n"
    "\t\t<useraction enter='this.EnterTaskUserinputUseraction'></useraction>\n"
    "\t</userinput>\n"
    "</task>";

#define DRV_ASSISTANT_TWIN(handler)                                                             \
  EOSSTS CDrvAssistantImpl::CDrvAssistantImpl_##handler(OsXmlCallback* a_posxmlcallback) {    \
    return a_posxmlcallback && a_posxmlcallback->pvObject ? Body(a_posxmlcallback)->handler(a_posxmlcallback) \
                                                          : OS_STS_FAIL;                       \
  }

DRV_ASSISTANT_TWIN(EnterTask)
DRV_ASSISTANT_TWIN(ExitTask)
DRV_ASSISTANT_TWIN(EnterTaskImageend)
DRV_ASSISTANT_TWIN(EnterTaskImageendImagefilename)
DRV_ASSISTANT_TWIN(EnterTaskReportinterfaceopen)
DRV_ASSISTANT_TWIN(ExitTaskReportinterfaceopen)
DRV_ASSISTANT_TWIN(ExitTaskReportinterfaceopenGetlabels)
DRV_ASSISTANT_TWIN(ExitTaskReportinterfaceopenGetlabelsLabels)
DRV_ASSISTANT_TWIN(ExitTaskReportsessionbegin)
DRV_ASSISTANT_TWIN(EnterTaskUserinput)
DRV_ASSISTANT_TWIN(EnterTaskUserinputUseraction)
DRV_ASSISTANT_TWIN(ExitTaskUserinput)

#undef DRV_ASSISTANT_TWIN

EOSSTS CDrvAssistantImpl::EnterTask(OsXmlCallback*) { return OS_STS_SUCCESS; }
EOSSTS CDrvAssistantImpl::ExitTask(OsXmlCallback*) { return OS_STS_SUCCESS; }
EOSSTS CDrvAssistantImpl::EnterTaskImageend(OsXmlCallback*) { return OS_STS_SUCCESS; }
EOSSTS CDrvAssistantImpl::EnterTaskUserinput(OsXmlCallback*) { return OS_STS_SUCCESS; }
EOSSTS CDrvAssistantImpl::EnterTaskUserinputUseraction(OsXmlCallback*) { return OS_STS_SUCCESS; }

// The reply to an assistant's task, "success" unless another status word
// is given.  The id goes back as it came, only characters that could break
// out of the attribute replaced.  Every task is answered: the reply is
// composed in at least a_u32Size bytes, more when the id needs them.
void CDrvAssistantImpl::SendReply(const char* a_szId, unsigned long a_u32Size, const char* a_szStatus) {
  char kept[kReplyIdSize];
  COsString::SStrNcpy(kept, sizeof kept, a_szId, sizeof kept - 1);
  kept[sizeof kept - 1] = 0;
  // The id goes back in an attribute: markup characters become '_', and
  // what XML does not take at all (controls, broken UTF-8) U+FFFD.
  std::string id = XmlText(kept);
  for (char& c : id)
    if (c == '\'' || c == '"' || c == '<' || c == '>' || c == '&') c = '_';
  const unsigned long size = std::max<unsigned long>(a_u32Size, sizeof kStatusReply + id.size() + strlen(a_szStatus));
  std::string reply(size, '\0');
  if (COsString::SStrPrintf(&reply[0], size, kStatusReply, id.c_str(), a_szStatus) < 0) {
    OSLOG(OS_LOG_PROGRAM, "DrvAssistant>>> reply does not fit...%lu", size);
    return;
  }
  SendToDrvAssistant(reply.c_str(), __FILE__, __LINE__);
}

EOSSTS CDrvAssistantImpl::EnterTaskImageendImagefilename(OsXmlCallback* a_posxmlcallback) {
  SendReply(TaskId(a_posxmlcallback), kImageEndReplySize);
  Push(false, DEV_STS_SUCCESS, a_posxmlcallback->szContent ? a_posxmlcallback->szContent : "");
  return OS_STS_SUCCESS;
}

EOSSTS CDrvAssistantImpl::EnterTaskReportinterfaceopen(OsXmlCallback*) {
  OsMemFree(m_szLabels);
  m_szLabels = nullptr;
  return OS_STS_SUCCESS;
}

// Appends one label entry; false when the text has no room for it (it is
// then left out whole).
bool CDrvAssistantImpl::AppendLabel(const char* a_szFormat, const char* a_szName, const char* a_szText) {
  if (!m_szLabels) m_szLabels = static_cast<char*>(OsMemAlloc(kLabelsSize));
  if (!m_szLabels) {
    OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
    return false;
  }
  const std::string text = CdataText(a_szText);
  const size_t used = strlen(m_szLabels);
  const int n = snprintf(m_szLabels + used, kLabelsSize - used, a_szFormat, a_szName, text.c_str(), a_szName);
  if (n < 0 || (size_t)n >= kLabelsSize - used) {
    m_szLabels[used] = 0;
    OSLOG(OS_LOG_ERROR, "assistant>>> no room for the label <%s>...", a_szName);
    return false;
  }
  return true;
}

EOSSTS CDrvAssistantImpl::ExitTaskReportinterfaceopenGetlabelsLabels(OsXmlCallback* a_posxmlcallback) {
  const char* name = a_posxmlcallback->szContent ? a_posxmlcallback->szContent : "";
  const char* text = m_pdatabase ? m_pdatabase->LabelGet(name, "???", -1) : "???";
  AppendLabel("\t\t\t<label>%s</label>\n\t\t\t<text><![CDATA[%s]]></text>\n", LabelNameText(name).c_str(), text);
  return OS_STS_SUCCESS;
}

EOSSTS CDrvAssistantImpl::ExitTaskReportinterfaceopenGetlabels(OsXmlCallback*) {
  if (m_szLabels) return OS_STS_SUCCESS;
  m_szLabels = static_cast<char*>(OsMemAlloc(kLabelsSize));
  if (!m_szLabels || !m_pdatabase) return OS_STS_SUCCESS;
  for (int index = 0;; ++index) {
    const char* block = m_pdatabase->LabelGet(nullptr, nullptr, index);
    if (!block) break;
    // The block holds the name, a NUL and the text.
    const std::string name = block;
    const std::string text = block + name.size() + 1;
    if (!IsElementName(name.c_str())) continue;
    if (!AppendLabel("\t\t\t<%s><![CDATA[%s]]></%s>\n", name.c_str(), text.c_str())) break;
  }
  return OS_STS_SUCCESS;
}

EOSSTS CDrvAssistantImpl::ExitTaskReportinterfaceopen(OsXmlCallback*) {
  SendSessionBegin();
  OsMemFree(m_szLabels);
  m_szLabels = nullptr;
  return OS_STS_SUCCESS;
}

void CDrvAssistantImpl::SendSessionBegin() {
  char* task = static_cast<char*>(OsMemAlloc(kSessionBeginSize));
  if (!task) {
    OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
    return;
  }
  char title[kMainFormSize];
  MainFormTitle(m_pdatabase, title, sizeof title);
  const char* model = m_pdatabase ? m_pdatabase->ConfigGetString("model", DB_CONFIG_TARGET_ADF) : nullptr;
  const char* language = g_poslocale ? g_poslocale->GetLangInfo() : "";
  const std::string titleText = CdataText(title), modelText = CdataText(model);
  const bool labels = m_szLabels && m_szLabels[0];
  const int n = labels ? COsString::SStrPrintf(task, kSessionBeginSize, kSessionBeginLabels, language,
                                                titleText.c_str(), modelText.c_str(), m_szLabels)
                       : COsString::SStrPrintf(task, kSessionBeginSize, kSessionBegin, language, titleText.c_str(),
                                                modelText.c_str());
  if (n >= 0) SendToDrvAssistant(task, __FILE__, __LINE__);
  OsMemFree(task);
}

EOSSTS CDrvAssistantImpl::ExitTaskReportsessionbegin(OsXmlCallback*) {
  m_blReady = true;
  m_u32ShowState = DRVASSISTANT_SHOWSTATE_SHOWBEGIN;
  return OS_STS_SUCCESS;
}

EOSSTS CDrvAssistantImpl::ExitTaskUserinput(OsXmlCallback* a_posxmlcallback) {
  const uint32_t state = m_u32ShowState;
  if (state != DRVASSISTANT_SHOWSTATE_SHOWEND && state != DRVASSISTANT_SHOWSTATE_USERACTIONPENDING) return OS_STS_SUCCESS;
  char text[kUserInputSize];
  // A cut decision would reach the scanner as a broken task: it is refused,
  // and the decision stays asked for, so that the assistant can send one
  // that fits.
  if (COsString::SStrPrintf(text, sizeof text, "\t<userinput>%s</userinput>\n",
                            a_posxmlcallback->szContent ? a_posxmlcallback->szContent : "") < 0) {
    OSLOG(OS_LOG_ERROR, "DrvAssistant>>> user input too long...");
    SendReply(TaskId(a_posxmlcallback), kUserInputReplySize, "fail");
    return OS_STS_SUCCESS;
  }
  // The decision may have been taken for an assistant that seemed gone.
  if (!TakeDecision(state)) return OS_STS_SUCCESS;
  SendReply(TaskId(a_posxmlcallback), kUserInputReplySize);
  Push(true, DEV_STS_USERINPUT, text);
  return OS_STS_SUCCESS;
}
