// The actions the manager hands the body: the start at scan begin, the
// close at scan end, the end of an episode, and the offers of a
// user-action episode, which the show state turns into showbegin,
// showimage, showend and userinput tasks for the assistant.
#include <cstring>

#include "db/db_cdatabase.h"
#include "drv/drv_cdriver.h"
#include "drv/drv_cdrvassistantimpl.h"
#include "drv/drv_cdrvassistantmgr.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"
#include "os/os_cosxml.h"

namespace {

const long kReadyWaitMs = 60000;

const char kShowBegin[] =
    "<task bytes='@2222222222222222222' id='@1111111111111111111' reply='00000000000000000000'>\n\t<showbegin>\n"
    "\t\t<useraction>%s</useraction>\n\t</showbegin>\n</task>";
const char kShowImage[] =
    "<task bytes='@2222222222222222222' id='@1111111111111111111' reply='00000000000000000000'>\n"
    "\t<showimage>%s</showimage>\n</task>";
const char kShowEnd[] =
    "<task bytes='@2222222222222222222' id='@1111111111111111111' reply='00000000000000000000'>\n\t<showend>\n"
    "\t</showend>\n</task>";
const char kUserInput[] =
    "<task bytes='@2222222222222222222' id='@1111111111111111111' reply='00000000000000000000'>\n\t<userinput>\n"
    "\t\t<useraction>%s</useraction>\n\t</userinput>\n</task>";

// An image report's longest text, as the scan hands it on: a show task
// holds it whole in its envelope, so that the assistant sees every image
// the host gets.
const unsigned long kImageReportSize = 65536;
const unsigned long kTaskSize = kImageReportSize + sizeof kShowImage;
const unsigned long kComposeSize = kTaskSize - 1;

// A text buffer of the task size that frees itself.
struct WorkText {
  char* sz = static_cast<char*>(OsMemAlloc(kTaskSize));
  ~WorkText() { OsMemFree(sz); }
};

}  // namespace

int CDrvAssistantImpl::Action(EDRVASSISTANTACTION a_edrvassistantaction, CDrvAssistantAction* a_pdrvassistantaction) {
  WorkText work;
  if (!work.sz) {
    OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
    return DRV_ASSISTANT_FAILED;
  }
  if (a_pdrvassistantaction && a_pdrvassistantaction->u32Action != (unsigned int)a_edrvassistantaction) {
    OSLOG(OS_LOG_PROGRAM, "Bad CDrvAssistantAction...%d != %d", (int)a_pdrvassistantaction->u32Action,
          (int)a_edrvassistantaction);
    return DRV_ASSISTANT_FAILED;
  }
  const char* state = DrvAssistantShowStateName(m_u32ShowState);
  switch (a_edrvassistantaction) {
    case DRV_ASSISTANTACTION_SCANBEGIN:
      OSLOGDBG(OS_LOG_INFO, "DrvAssistant>>> scanbegin state=%s", state);
      m_blNotRunning = false;
      m_u32LoadState = DRVASSISTANT_LOAD_STARTING;
      m_u32ShowState = DRVASSISTANT_SHOWSTATE_UNDEFINED;
      return StartThread() == OS_STS_SUCCESS ? DRV_ASSISTANT_NOTTAKEN : DRV_ASSISTANT_FAILED;
    case DRV_ASSISTANTACTION_SCANEND:
      OSLOGDBG(OS_LOG_INFO, "DrvAssistant>>> scanend state=%s", state);
      if (m_pdatabase) m_pdatabase->ClearDbState(DB_STATE_ASSISTANT);
      if (!m_blNotRunning && m_szPath[0]) Close();
      return DRV_ASSISTANT_NOTTAKEN;
    case DRV_ASSISTANTACTION_HIDE:
      OSLOGDBG(OS_LOG_INFO, "DrvAssistant>>> hide state=%s", state);
      if (m_pdatabase) m_pdatabase->ClearDbState(DB_STATE_ASSISTANT);
      m_u32ShowState = DRVASSISTANT_SHOWSTATE_SHOWBEGIN;
      return DRV_ASSISTANT_NOTTAKEN;
    case DRV_ASSISTANTACTION_USERACTION:
      OSLOGDBG(OS_LOG_INFO, "DrvAssistant>>> useraction state=%s", state);
      return UserAction(a_pdrvassistantaction, work.sz);
    default:
      OSLOGDBG(OS_LOG_INFO, "DrvAssistant>>> default %d", (int)a_edrvassistantaction);
      OSLOG(OS_LOG_PROGRAM, "Unrecognized a_edrvassistantaction...%d", (int)a_edrvassistantaction);
      return DRV_ASSISTANT_FAILED;
  }
}

// Starts the assistant from an episode's first offer and waits until the
// start thread has its ready event; 1 when it cannot start.
int CDrvAssistantImpl::StartFromUserAction() {
  OSLOGDBG(OS_LOG_INFO, "DrvAssistant>>> starting");
  m_blStarted = false;
  m_blNotRunning = false;
  m_u32LoadState = DRVASSISTANT_LOAD_STARTING;
  m_u32ShowState = DRVASSISTANT_SHOWSTATE_UNDEFINED;
  if (StartThread() != OS_STS_SUCCESS) return DRV_ASSISTANT_FAILED;
  if (!m_posthreadStart->AwaitReported(
          [this] { return m_blStarted.load() || m_u32LoadState.load() == DRVASSISTANT_LOAD_FAILED; })) {
    // The start thread ended before it made its ready event or failed.
    m_u32LoadState = DRVASSISTANT_LOAD_FAILED;
    return DRV_ASSISTANT_FAILED;
  }
  return DRV_ASSISTANT_NOTTAKEN;
}

int CDrvAssistantImpl::UserAction(CDrvAssistantAction* a_pdrvassistantaction, char* a_szTask) {
  if (!a_pdrvassistantaction) {
    OSLOG(OS_LOG_PROGRAM, "null pdrvassistantactionuseraction...");
    return DRV_ASSISTANT_FAILED;
  }
  if (m_pdatabase) m_pdatabase->SetDbState(DB_STATE_ASSISTANT);
  if (m_blNotRunning && m_u32ShowState != DRVASSISTANT_SHOWSTATE_SHOWBEGIN) {
    const int started = StartFromUserAction();
    if (started != DRV_ASSISTANT_NOTTAKEN) return started;
  }
  const int ready = WaitForDrvAssistant(kReadyWaitMs);
  if (ready != DRV_ASSISTANT_NOTTAKEN) {
    OSLOG(OS_LOG_ERROR, "Driver Assistant never reported ready...");
    m_u32LoadState = DRVASSISTANT_LOAD_FAILED;
    return ready;
  }
  return Show(a_pdrvassistantaction, a_szTask);
}

// Sends a composed task; a task that did not fit or that the mailbox
// refused is answered as the manager does without an assistant, so that
// neither the image nor the scanner's request is lost.
int CDrvAssistantImpl::SendOrAnswer(const char* a_szTask, int a_iComposed, CDrvAssistantAction* a_pdrvassistantaction) {
  return Deliver(a_szTask, a_iComposed) ? DRV_ASSISTANT_TAKEN : DrvAssistantAnswerAlone(m_pdriver, a_pdrvassistantaction);
}

// Whether a composed task reached the mailbox.
bool CDrvAssistantImpl::Deliver(const char* a_szTask, int a_iComposed) {
  if (a_iComposed < 0) {
    OSLOG(OS_LOG_ERROR, "DrvAssistant>>> task too long for the Driver Assistant...");
    return false;
  }
  return SendToDrvAssistant(a_szTask, __FILE__, __LINE__) == DRVASSISTANT_SEND_DONE;
}

int CDrvAssistantImpl::Show(CDrvAssistantAction* a_pdrvassistantaction, char* a_szTask) {
  const unsigned int status = a_pdrvassistantaction->u32Status;
  const char* report = a_pdrvassistantaction->szReport;
  WorkText content;
  if (!content.sz) {
    OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
    return DRV_ASSISTANT_FAILED;
  }
  if (m_u32ShowState == DRVASSISTANT_SHOWSTATE_SHOWBEGIN) {
    OSLOGDBG(OS_LOG_INFO, "DrvAssistant>>> showbegin");
    DrvAssistantUserAction(a_pdrvassistantaction, content.sz, kTaskSize);
    m_u32ShowState = DRVASSISTANT_SHOWSTATE_SHOWIMAGE;
    const int composed = COsString::SStrPrintf(a_szTask, kComposeSize, kShowBegin, content.sz);
    // An assistant that cannot be told of the show cannot take the entry.
    if (!Deliver(a_szTask, composed)) return DrvAssistantAnswerAlone(m_pdriver, a_pdrvassistantaction);
  }
  if (m_u32ShowState == DRVASSISTANT_SHOWSTATE_SHOWIMAGE) {
    if (status == DEV_STS_ENDOFSHEET) {
      OSLOGDBG(OS_LOG_INFO, "DrvAssistant>>> showend");
      m_u32ShowState = DRVASSISTANT_SHOWSTATE_SHOWEND;
      COsString::SStrCpy(a_szTask, kComposeSize, kShowEnd);
      return SendOrAnswer(a_szTask, 0, a_pdrvassistantaction);
    }
    if (report && strstr(report, "<reportimage>")) {
      OSLOGDBG(OS_LOG_INFO, "DrvAssistant>>> reportimage");
      COsXml::GetContent(report, "<reportimage>", "</reportimage>", content.sz, kTaskSize, true);
      const int composed = COsString::SStrPrintf(a_szTask, kComposeSize, kShowImage, content.sz);
      return SendOrAnswer(a_szTask, composed, a_pdrvassistantaction);
    }
    if (!report) OSLOG(OS_LOG_ERROR, "We shouldn't be here...");
  }
  uint32_t state = m_u32ShowState;
  if ((state == DRVASSISTANT_SHOWSTATE_SHOWIMAGE || state == DRVASSISTANT_SHOWSTATE_SHOWEND) &&
      status == DEV_STS_USERACTION) {
    DrvAssistantUserAction(a_pdrvassistantaction, content.sz, kTaskSize);
    OSLOGDBG(OS_LOG_INFO, "DrvAssistant>>> userinput=%s", content.sz);
    AtHook(DRVASSISTANT_HOOK_ASKING);
    m_szProposed = content.sz;
    // Once the sheet has ended the assistant may decide before it is asked:
    // a decision taken since the state was read stands, and the request
    // that comes after it is a state error like any other entry.
    if (m_u32ShowState.compare_exchange_strong(state, DRVASSISTANT_SHOWSTATE_USERACTIONPENDING))
      return AskDecision(content.sz, a_szTask, a_pdrvassistantaction);
  }
  OSLOG(OS_LOG_ERROR, "DrvAssistant>>> state error: %d %d %s", (int)status, (int)state, report ? report : "");
  return DRV_ASSISTANT_NOTTAKEN;
}

// The decision asked for goes to the assistant.  When the request cannot
// reach it, the scanner's request is answered alone, unless the going of
// the assistant has answered it already: whichever comes first takes it.
int CDrvAssistantImpl::AskDecision(const char* a_szAction, char* a_szTask, CDrvAssistantAction* a_pdrvassistantaction) {
  AtHook(DRVASSISTANT_HOOK_ASKED);
  const int composed = COsString::SStrPrintf(a_szTask, kComposeSize, kUserInput, a_szAction);
  if (Deliver(a_szTask, composed)) return DRV_ASSISTANT_TAKEN;
  if (TakeDecision(DRVASSISTANT_SHOWSTATE_USERACTIONPENDING)) DrvAssistantAnswerAlone(m_pdriver, a_pdrvassistantaction);
  AtHook(DRVASSISTANT_HOOK_REFUSED);
  return DRV_ASSISTANT_TAKEN;
}

std::atomic<CDrvAssistantImpl::Hook> CDrvAssistantImpl::s_pfnHook{nullptr};

void CDrvAssistantImpl::AtHook(EDRVASSISTANTHOOK a_ehook) {
  if (Hook hook = s_pfnHook.load()) hook(this, a_ehook);
}

void CDrvAssistantImpl::Push(bool a_blOutput, EDEVSTS a_edevsts, const char* a_szText) {
  if (m_pdriver) m_pdriver->ImageQueuePush(a_blOutput, a_edevsts, a_szText);
}

bool CDrvAssistantImpl::TakeDecision(uint32_t a_u32From) {
  return m_u32ShowState.compare_exchange_strong(a_u32From, DRVASSISTANT_SHOWSTATE_USERACTION);
}

void CDrvAssistantImpl::AssistantGone() {
  AtHook(DRVASSISTANT_HOOK_GONE);
  if (TakeDecision(DRVASSISTANT_SHOWSTATE_USERACTIONPENDING)) {
    OSLOG(OS_LOG_ERROR, "DrvAssistant>>> the Driver Assistant left before deciding, taking <%s>...",
          m_szProposed.c_str());
    CDrvAssistantActionUserAction request(DEV_STS_USERACTION,
                                          ("<useraction>" + m_szProposed + "</useraction>").c_str(), nullptr);
    DrvAssistantAnswerAlone(m_pdriver, &request);
  }
  AtHook(DRVASSISTANT_HOOK_GONEDONE);
}
