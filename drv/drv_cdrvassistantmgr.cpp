// The driver assistant's manager: the decisions at scan begin and at the
// first user-action request, the choice of the program, the creation of the
// body, and the answer the manager gives itself when there is no body.
#include "drv/drv_cdrvassistantmgr.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "db/db_cdatabase.h"
#include "drv/driverentry.h"
#include "drv/drv_cdriver.h"
#include "drv/drv_cdrvassistantimpl.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cosxml.h"

namespace {

// Decides whether a scan gets a helper program and passes the scan's actions on to it. Action is
// the way in: it tracks whether the helper is wanted, makes a single attempt to create the body,
// then hands the action to the body if there is one. Creation runs through ChooseProgram, which
// settles a path, and a check that the file exists. Without a body, a user-action entry is settled
// through the driver's image queue, and other actions are reported as not taken.
const unsigned int kTagForceDriverAssistantBounce = 1016;
const unsigned int kTagForceAssistpanel = 1018;
const unsigned int kTagForceShowDriverAssistant = 1019;
const int kMultifeedResponseInteractive = 9;
const unsigned long kFileNameSize = 512;
const unsigned long kActionSize = 256;
const unsigned long kUserInputSize = 512;

// A missing configuration and a missing value both come back as an empty string, so callers can
// test the first character or search the text without a null check.
const char* CfgText(unsigned int a_u32Section, unsigned int a_u32Tag) {
  const char* text = g_poscfg ? g_poscfg->Get(a_u32Section, a_u32Tag) : "";
  return text ? text : "";
}

// The setting is accessible and holds the value.
bool Holds(CDatabase* a_pdatabase, EDBID a_edbid, long a_lValue) {
  return a_pdatabase->Find(a_edbid) && a_pdatabase->GetCurrentLongFromId(a_edbid) == a_lValue;
}

}  // namespace

void DrvAssistantUserAction(const CDrvAssistantAction* a_pdrvassistantaction, char* a_szAction,
                            unsigned long a_u32Size) {
  // Emptied first, so the early return below leaves a valid empty string. The buffer must hold at
  // least one byte and the entry must not be null.
  a_szAction[0] = 0;
  const char* source = a_pdrvassistantaction->szSecond ? a_pdrvassistantaction->szSecond
                                                       : a_pdrvassistantaction->szReport;
  if (!source) {
    OSLOG(OS_LOG_ERROR, "We shouldn't be here...");
    return;
  }
  COsXml::GetContent(source, "<useraction>", "</useraction>", a_szAction, a_u32Size, true);
}

int DrvAssistantAnswerAlone(CDriver* a_pdriver, const CDrvAssistantAction* a_pdrvassistantaction) {
  const char* report = a_pdrvassistantaction ? a_pdrvassistantaction->szReport : nullptr;
  if (!report) return DRV_ASSISTANT_TAKEN;
  // An image report is settled by its file name alone: the name is queued with success, and a
  // useraction in the same entry is not looked at.
  if (strstr(report, "<reportimage>")) {
    char name[kFileNameSize];
    COsXml::GetContent(report, "<imagefilename>", "</imagefilename>", name, sizeof name, true);
    if (a_pdriver) a_pdriver->ImageQueuePush(false, DEV_STS_SUCCESS, name);
    return DRV_ASSISTANT_TAKEN;
  }
  const char* source = a_pdrvassistantaction->szSecond ? a_pdrvassistantaction->szSecond : report;
  // The second test matches a prefix, so any action that begins with "show" is taken without a
  // reply. An action of "continue" passes both tests and is queued as the user's input.
  if (!strstr(source, "<useraction>") || strstr(source, "<useraction>show")) return DRV_ASSISTANT_TAKEN;
  char action[kActionSize];
  COsXml::GetContent(source, "<useraction>", "</useraction>", action, sizeof action, true);
  char text[kUserInputSize];
  COsString::SStrPrintf(text, sizeof text, "\t<userinput>\n\t\t<useraction>%s</useraction>\n</userinput>\n", action);
  OSLOGDBG(OS_LOG_INFO, "assistant: send user action");
  if (a_pdriver) a_pdriver->ImageQueuePush(true, DEV_STS_USERINPUT, text);
  return DRV_ASSISTANT_TAKEN;
}

CDrvAssistantMgr::CDrvAssistantMgr(CDatabase* a_pdatabase, CDriver* a_pdriver)
    : m_pdrvassistantimpl(nullptr),
      m_pdatabase(a_pdatabase),
      m_pdriver(a_pdriver),
      m_blCreateAllowed(true),
      m_blWanted(false) {}

// The manager owns just the body; the database and the driver are borrowed and left alone.
CDrvAssistantMgr::~CDrvAssistantMgr() { OsMemDelete(m_pdrvassistantimpl); }

int CDrvAssistantMgr::Action(EDRVASSISTANTACTION a_edrvassistantaction, CDrvAssistantAction* a_pdrvassistantaction) {
  bool create = false;
  switch (a_edrvassistantaction) {
    case DRV_ASSISTANTACTION_USERACTION:
      // Until an entry with DEV_STS_USERACTION has come, entries are turned away here, even when a
      // body exists. That first request sets m_blWanted, and later entries with other statuses
      // then pass until a scan begin, scan end or hide clears it.
      if (!m_blWanted) {
        const unsigned int status = a_pdrvassistantaction ? a_pdrvassistantaction->u32Status : 0;
        if (status != DEV_STS_USERACTION) {
          OSLOGDBG(OS_LOG_INFO, "DrvAssistant>>> status=%d", (int)status);
          return DRV_ASSISTANT_NOTTAKEN;
        }
        m_blWanted = true;
      }
      create = true;
      break;
    case DRV_ASSISTANTACTION_SCANBEGIN:
      m_blWanted = false;
      // With the bounce setting at 1 nothing is created here: m_blCreateAllowed stays true, and
      // the first user-action request makes the attempt instead.
      create = NeedUi() && StartUiAtScanBegin();
      break;
    // Neither action deletes the body; both still reach it below.
    case DRV_ASSISTANTACTION_SCANEND:
    case DRV_ASSISTANTACTION_HIDE:
      m_blWanted = false;
      break;
    default:
      break;
  }
  if (create && m_blCreateAllowed && OkToRunUi()) {
    OSLOGDBG(OS_LOG_INFO, "DrvAssistant>>> CreateDrvAssistantImpl triggered...%s",
             DrvAssistantActionName(a_edrvassistantaction));
    // Cleared before the attempt and not set again, so a program that is missing or switched off
    // is not looked for at each request. When OkToRunUi refused, the flag is still true and a
    // later action may try again.
    m_blCreateAllowed = false;
    CreateDrvAssistantImpl();
  }
  OSLOGDBG(OS_LOG_INFO, "DrvAssistant>>> object=%p", (void*)m_pdrvassistantimpl);
  if (m_pdrvassistantimpl) return m_pdrvassistantimpl->Action(a_edrvassistantaction, a_pdrvassistantaction);
  if (a_edrvassistantaction != DRV_ASSISTANTACTION_USERACTION) return DRV_ASSISTANT_NOTTAKEN;
  return DrvAssistantAnswerAlone(m_pdriver, a_pdrvassistantaction);
}

bool CDrvAssistantMgr::NeedUi() {
  if (!m_pdatabase || !m_pdatabase->ConfigExists("interactivemultifeed", DB_CONFIG_TARGET_SCANNER)) return false;
  return m_pdatabase->IsIdSupported(DB_ID_MULTIFEEDRESPONSE) &&
         m_pdatabase->GetCurrentLongFromId(DB_ID_MULTIFEEDRESPONSE) == kMultifeedResponseInteractive;
}

bool CDrvAssistantMgr::OkToRunUi() {
  // A nonzero force setting outranks the indicator settings and works even without a database.
  if (DrvCfgIdentityNumber(kTagForceShowDriverAssistant) != 0) return true;
  if (!m_pdatabase) return false;
  CDbDatum* mode = m_pdatabase->Find(DB_ID_INDICATORSMODE);
  // Indicators at 2 with mode item 2 or 3 current is enough. Indicators at 2 with neither item
  // falls through to the warm-up setting, which must then be 2 itself.
  if (Holds(m_pdatabase, DB_ID_INDICATORS, 2) && mode &&
      (m_pdatabase->EnumHasCurrentItem(mode, 2) || m_pdatabase->EnumHasCurrentItem(mode, 3)))
    return true;
  return Holds(m_pdatabase, DB_ID_INDICATORSWARMUP, 2);
}

bool CDrvAssistantMgr::StartUiAtScanBegin() {
  return !(g_poscfg && DrvCfgIdentityNumber(kTagForceDriverAssistantBounce) == 1);
}

// The first source that yields text wins, in this order: two environment variables, the identity
// setting, the main force-GUI setting, and last the default program under the home directory. The
// result may be a path, "none", or empty when the default path could not be built.
void CDrvAssistantMgr::ChooseProgram(char* a_szPath, unsigned long a_u32Size) {
  a_szPath[0] = 0;
  // This test stands before the overrides, so when it succeeds no environment or configuration
  // value can bring the assistant back.
  if (COsCfg::InfoGetLong(OS_CFGINFO_OS_PLATFORM, 0, false) == 1) {
    COsFile wia;
    if (wia.SharedLibraryLoad("wiabridge.dll", OS_FILEOPEN_EXISTING, nullptr, 0) == OS_STS_SUCCESS) {
      OSLOGDBG(OS_LOG_INFO, "assistant>>> WIA detected, turning the Driver Assistant off...");
      COsString::SStrCpy(a_szPath, a_u32Size, "none");
      return;
    }
  }
  COsCfg::GetEnv("VSQ_FORCEASSISTPANEL", "", a_u32Size, a_szPath, false);
  if (a_szPath[0]) {
    OSLOGDBG(OS_LOG_INFO, "assistant>>> VSQ_FORCEASSISTPANEL...<%s>", a_szPath);
    return;
  }
  COsCfg::GetEnv("VSQ_FORCEGUI", "", a_u32Size, a_szPath, false);
  if (a_szPath[0]) return;
  COsString::SStrCpy(a_szPath, a_u32Size, CfgText(DRV_CFGSECTION_DSIDENTITY, kTagForceAssistpanel));
  if (a_szPath[0]) return;
  COsString::SStrCpy(a_szPath, a_u32Size, CfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_GUI));
  if (a_szPath[0]) return;
  // A substring search, so an application given with its full path matches too; the case of the
  // letters must agree.
  if (strstr(CfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_APPLICATION), "TwainDirect.OnTwain.exe")) {
    OSLOGDBG(OS_LOG_INFO, "assistant>>> TwainDirect.OnTwain.exe detected, turning the Driver Assistant off...");
    COsString::SStrCpy(a_szPath, a_u32Size, "none");
    return;
  }
  if (!OsFilePathJoin(a_szPath, a_u32Size, CfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_HOMEDIRECTORY), "assistpanel")) {
    // An empty path makes CreateDrvAssistantImpl report the program as not found, rather than look
    // for a half-joined name.
    a_szPath[0] = 0;
    return;
  }
  COsFile::PathAppendExe(a_szPath, a_u32Size);
}

void CDrvAssistantMgr::CreateDrvAssistantImpl() {
  char path[kFileNameSize];
  ChooseProgram(path, sizeof path);
  // Case is ignored, so an override of "None" switches the assistant off as well.
  if (!strcasecmp(path, "none")) {
    OSLOGDBG(OS_LOG_INFO, "assistant>>> Driver Assistant set to 'none'...");
    m_blCreateAllowed = false;
    return;
  }
  OsFileInfo info;
  // Zeroed because FindClose below receives it even when an empty path skipped FindFirst.
  memset(&info, 0, sizeof info);
  const bool found = path[0] && COsFile::FindFirst(path, &info) == OS_STS_SUCCESS;
  // Must come before FindClose, while info is still in use. When nothing was found, path keeps the
  // chosen name for the log line.
  if (found) COsString::SStrCpy(path, sizeof path, info.szAbsolutePath);
  COsFile::FindClose(&info);
  if (!found) {
    OSLOG(OS_LOG_ERROR, "assistant>>> Driver Assistant executable (%s) not found! Driver Assistant will not be loaded",
          path);
    m_blCreateAllowed = false;
    return;
  }
  m_pdrvassistantimpl = OsMemNew(CDrvAssistantImpl, m_pdatabase, m_pdriver, path);
  // A body without its parts must never be reached: the manager answers.
  if (m_pdrvassistantimpl && !m_pdrvassistantimpl->IsConstructed()) OsMemDelete(m_pdrvassistantimpl);
}
