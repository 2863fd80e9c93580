// The handlers of session begin, end and bounce: the host's wishes left in
// the model configuration, the GUI started when the configuration asks for
// it, the device session opened and answered with the device's inquiry.
#include <cstring>

#include "db/db_cdatabase.h"
#include "dev/dev_cdev.h"
#include "drv/driverentry.h"
#include "drv/drv_cdrvprocesscommands.h"
#include "drv/drv_cdrvprocesscommandsbody.h"
#include "os/os_coscfg.h"
#include "os/os_coslocale.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cosxmltask.h"

namespace {

bool IsTrueText(const OsXmlCallback* a_posxmlcallback) { return strcmp(a_posxmlcallback->szContent, "true") == 0; }

// The names a set-support list is kept under: "app_" and the setting's
// host name, that name followed by "_action" for its actions.
const char kSetSupportPrefix[] = "app_";
const char kSetSupportActionSuffix[] = "_action";
// The room of a setting's host name in <setsupport>, such that both names
// built from it fit.
const unsigned long kSetSupportIdSize =
    DRV_TEXT_SIZE - (sizeof kSetSupportPrefix - 1) - (sizeof kSetSupportActionSuffix - 1);

}  // namespace

EOSSTS CDrvProcessCommands::ConfigAddIfTrue(const char* a_szKey, const OsXmlCallback* a_posxmlcallback) {
  if (IsTrueText(a_posxmlcallback)) m_pbody->pdatabase->ConfigAdd(a_szKey, DB_CONFIG_TARGET_SCANNER);
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::EnterSessionbeginMonitorbuttonevents(OsXmlCallback* a_posxmlcallback) {
  return ConfigAddIfTrue("monitorbuttonevents", a_posxmlcallback);
}

EOSSTS CDrvProcessCommands::EnterSessionbeginLanguage(OsXmlCallback* a_posxmlcallback) {
  EOSLANGUAGE language = g_poslocale ? g_poslocale->GetLanguageId(a_posxmlcallback->szContent) : OS_LANGUAGE_UNDEFINED;
  if (language == OS_LANGUAGE_UNDEFINED) {
    OSLOG(OS_LOG_ERROR, "Unknown language <%s>, using en_usa...", a_posxmlcallback->szContent);
    language = OS_LANGUAGE_EN_USA;
  }
  m_pbody->pdatabase->SetCurrentLongFromId(DB_ID_LANGUAGE, (int)language, true);
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::EnterSessionbeginUi(OsXmlCallback* a_posxmlcallback) {
  return ConfigSetString("ui", a_posxmlcallback->szContent);
}

EOSSTS CDrvProcessCommands::EnterSessionbeginSkipresourceunlock(OsXmlCallback* a_posxmlcallback) {
  return ConfigAddIfTrue("skipresourceunlock", a_posxmlcallback);
}

EOSSTS CDrvProcessCommands::EnterSessionbeginProfileitemValue(OsXmlCallback* a_posxmlcallback) {
  if (TakeElementText(m_pbody->szProfileItemValue, sizeof m_pbody->szProfileItemValue, a_posxmlcallback, "fail") !=
      OS_STS_SUCCESS)
    return OS_STS_FAIL;
  return ConfigSetString("profileitem", a_posxmlcallback->szContent);
}

EOSSTS CDrvProcessCommands::EnterSessionbeginCompressionallowed(OsXmlCallback* a_posxmlcallback) {
  m_pbody->pdatabase->ConfigEnumAdd("compressionallowed", a_posxmlcallback->szContent, DB_CONFIG_TARGET_SCANNER);
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::EnterSessionbeginUsesheetheight(OsXmlCallback* a_posxmlcallback) {
  return ConfigAddIfTrue("usesheetheight", a_posxmlcallback);
}

// Each <id> of a <setsupport> names the setting whose host-supported values
// the following <action> and <value> elements list.  A name that does not
// fit refuses the begin: the values must not go to the list an earlier
// <id> named.
EOSSTS CDrvProcessCommands::EnterSessionbeginSetsupportEnumId(OsXmlCallback* a_posxmlcallback) {
  char id[kSetSupportIdSize];
  if (TakeElementText(id, sizeof id, a_posxmlcallback, "fail") != OS_STS_SUCCESS) return OS_STS_FAIL;
  COsString::SStrPrintf(m_pbody->szSetSupportList, sizeof m_pbody->szSetSupportList, "%s%s", kSetSupportPrefix, id);
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::ConfigEnumAddToList(const char* a_szSuffix, const char* a_szValue) {
  if (!m_pbody->szSetSupportList[0]) return OS_STS_SUCCESS;
  char name[DRV_TEXT_SIZE];
  if (COsString::SStrPrintf(name, sizeof name, "%s%s", m_pbody->szSetSupportList, a_szSuffix) > 0)
    m_pbody->pdatabase->ConfigEnumAdd(name, a_szValue, DB_CONFIG_TARGET_SCANNER);
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::EnterSessionbeginSetsupportEnumAction(OsXmlCallback* a_posxmlcallback) {
  return ConfigEnumAddToList(kSetSupportActionSuffix, a_posxmlcallback->szContent);
}

EOSSTS CDrvProcessCommands::EnterSessionbeginSetsupportEnumValue(OsXmlCallback* a_posxmlcallback) {
  return ConfigEnumAddToList("", a_posxmlcallback->szContent);
}

// ForceGuiDelay 0 starts no GUI here, 2 only on a single-processor machine
// of platform 1 or 3 without the SANE-TWAIN bridge; anything else starts it.
bool CDrvProcessCommands::GuiWanted() {
  const long delay = DrvCfgIdentityNumber(DRV_CFGTAG_FORCEGUIDELAY);
  if (delay == 0) return false;
  if (delay != 2) return true;
  const int platform = COsCfg::InfoGetLong(OS_CFGINFO_OS_PLATFORM, 0, false);
  const char* sane = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_SANETWAINVERSION) : nullptr;
  return COsCfg::InfoGetLong(OS_CFGINFO_CPU_TOTAL, 0, false) < 2 && (platform == 1 || platform == 3) &&
         strtol(sane ? sane : "0", nullptr, 0) == 0;
}

DevMessageProc CDrvProcessCommands::MessageProcOfGui() {
  if (!m_pbody->pdrvgui) return nullptr;
  CDrvGuiDisplayMessageManager record;
  record.edrvguiaction = DRV_GUIACTION_DISPLAYMESSAGEMANAGER;
  record.pfnMessageProc = nullptr;
  if (m_pbody->pdrvgui->Action(DRV_GUIACTION_DISPLAYMESSAGEMANAGER, &record) != OS_STS_SUCCESS) return nullptr;
  return record.pfnMessageProc;
}

EOSSTS CDrvProcessCommands::StartGui() {
  CDrvGuiBase start = {DRV_GUIACTION_START};
  if (!m_pbody->pdrvgui || m_pbody->pdrvgui->Action(DRV_GUIACTION_START, &start) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Failed to launch the GUI...");
    return OS_STS_FAIL;
  }
  m_pbody->pfnMessageProc = MessageProcOfGui();
  return OS_STS_SUCCESS;
}

// Opened, or not complete yet; any other status is answered with its word.
EOSSTS CDrvProcessCommands::OpenDevice() {
  const EDEVSTS edevsts = m_pbody->pdev->SessionBegin(MessageProcOfGui());
  if (edevsts == DEV_STS_SUCCESS || edevsts == DEV_STS_NOTCOMPLETE) return OS_STS_SUCCESS;
  ReplyDevice(edevsts, false);
  return OS_STS_FAIL;
}

void CDrvProcessCommands::ReplySessionOpened() {
  if (COsCfg::IsWia()) {
    ReplyStatus("notcomplete");
    return;
  }
  StartReply("success");
  const char* inquiry = m_pbody->pdev->GetReportInquiry();
  if (inquiry && inquiry[0]) m_pbody->pdatabase->GetXmlTask()->AddPassThrough(inquiry, 0, 0);
  FinishReply();
}

EOSSTS CDrvProcessCommands::ExitSessionbegin(OsXmlCallback*) {
  if (GuiWanted()) {
    const EOSSTS sts = StartGui();
    if (sts != OS_STS_SUCCESS) OSLOG(OS_LOG_ERROR, "StartGui failed...%d", (int)sts);
  }
  if (OpenDevice() != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Unable to open device...");
    CDrvGuiBase stop = {DRV_GUIACTION_STOP};
    if (m_pbody->pdrvgui) m_pbody->pdrvgui->Action(DRV_GUIACTION_STOP, &stop);
    // The reply already says the session did not open: the state machine
    // takes the fail row with it, so no session's commands are admitted.
    // The device interface stays open, as the driver is still Opened: the
    // host's next session begin (a device busy for a moment) needs it, and
    // its <interfaceclose> closes it.
    return OS_STS_FAIL;
  }
  m_pbody->pdev->RegisterFirstImageCallback(FirstImageCallbackProc, this);
  ReplySessionOpened();
  if (g_poslog && g_poslog->GetDebugLevel() && g_posmem) g_posmem->DumpSystem("VsqMemOpen.txt");
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::FirstImageCallbackProc(void* a_pvContext) {
  return a_pvContext ? static_cast<CDrvProcessCommands*>(a_pvContext)->FirstImageCallback() : OS_STS_FAIL;
}

// Runs on the scan thread: it only posts the event, which the device
// facade guards itself.
EOSSTS CDrvProcessCommands::FirstImageCallback() {
  m_pbody->pdev->SetDriverEvent(DEV_EVENT_IMAGEAVAILABLE, nullptr);
  return OS_STS_SUCCESS;
}

// The session itself stays open until the interface closes; a running scan
// ends first, and an open the device has not completed lets go of what its
// begin holds.
EOSSTS CDrvProcessCommands::ExitSessionend(OsXmlCallback* a_posxmlcallback) {
  if (m_pbody->pdev->ScanIsScanning()) ExitScanend(a_posxmlcallback);
  m_pbody->pdev->SessionEnd();
  CDrvGuiBase stop = {DRV_GUIACTION_STOP};
  if (m_pbody->pdrvgui) m_pbody->pdrvgui->Action(DRV_GUIACTION_STOP, &stop);
  CDatabase* database = m_pbody->pdatabase;
  StartReply("success");
  COsXmlTask* task = database->GetXmlTask();
  task->StartCommand("reportsessionend", 1);
  {
    // The report is copied and released before another thread's report
    // can take the profile list's builder.
    DbLock lock(database);
    const char* item = database->ProfileItem(2);
    if (item && item[0]) task->AddPassThrough(item, 0, 0);
    database->ProfileFree();
  }
  task->FinalizeCommand("reportsessionend");
  FinishReply();
  return OS_STS_SUCCESS;
}

// The device drops its session and makes it again, and the driver is left
// without a session: a running scan ends first (its thread would go on
// beside the next session's begin), and an open the device had not
// completed lets go of what its begin holds, as at the host's end of the
// session.
EOSSTS CDrvProcessCommands::ExitSessionbounce(OsXmlCallback* a_posxmlcallback) {
  if (m_pbody->pdev) {
    if (m_pbody->pdev->ScanIsScanning()) ExitScanend(a_posxmlcallback);
    m_pbody->pdev->SessionEnd();
    m_pbody->pdev->SessionBounce();
  }
  ReplyStatus("success");
  return OS_STS_SUCCESS;
}
