// The handlers of <twaindirect>, <uibegin> and <uiend>: one TWAIN Direct
// task run by the task processor over the settings, and the driver's own
// GUI window shown and taken down through the GUI bridge, with the debug and
// simulation settings of the interface open reported at its end.
#include <cstring>

#include "db/db_cdatabase.h"
#include "dev/dev_cdev.h"
#include "drv/driverentry.h"
#include "drv/drv_cdrvprocesscommands.h"
#include "drv/drv_cdrvprocesscommandsbody.h"
#include "drv/drv_cdrvtwaindirect.h"
#include "drv/drv_cdrvtwaindirectvendor.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosjson.h"
#include "os/os_cosxmltask.h"

namespace {

// Pairs a <uimode> text with the number ExitUibegin passes to the GUI when it creates the window.
struct UiMode {
  const char* szText;
  int edevmsg;
};

const UiMode kUiModes[] = {
    {"about", 22},         {"scan", 24},           {"scanadvanced", 25},     {"scanpreview", 26},
    {"setup", 27},         {"setupadvanced", 28},  {"setupeol", 29},         {"setupiaprinter", 30},
    {"setupnoiaprinter", 31}, {"setupnoiaprinterocp", 32}, {"setupservice", 33}, {"setupsortbarcode", 36},
};

// The size of the name of the encryption profile a task selects.
const unsigned long kEncryptionProfileSize = 2048;

}  // namespace

// Drops the text of an earlier command, so that a <twaindirect> without a task fails instead of
// running the old one again.
EOSSTS CDrvProcessCommands::EnterTwaindirect(OsXmlCallback*) {
  OsMemFree(m_pbody->pszTwainDirectTask);
  m_pbody->pszTwainDirectTask = nullptr;
  return OS_STS_SUCCESS;
}

// The callback's text is copied because it is used only when the command ends. A failed allocation
// leaves the pointer null, which ExitTwaindirect answers like a missing task.
EOSSTS CDrvProcessCommands::EnterTwaindirectTask(OsXmlCallback* a_posxmlcallback) {
  const char* text = a_posxmlcallback->szContent;
  // Empty content keeps whatever text has been stored so far; a later text that is not empty
  // replaces it.
  if (!text[0]) return OS_STS_SUCCESS;
  OsMemFree(m_pbody->pszTwainDirectTask);
  const size_t length = strlen(text);
  m_pbody->pszTwainDirectTask = static_cast<char*>(OsMemAlloc(length + 1));
  if (m_pbody->pszTwainDirectTask) memcpy(m_pbody->pszTwainDirectTask, text, length + 1);
  return OS_STS_SUCCESS;
}

// The processor writes the reply of every task it reads; a command without
// a task, or whose processor cannot be made, answers fail for itself.
EOSSTS CDrvProcessCommands::ExitTwaindirect(OsXmlCallback*) {
  CDatabase* database = m_pbody->pdatabase;
  // Cleared before anything can fail, so a missing or unreadable task leaves no profile selected
  // from an earlier one.
  database->SetEncryptionProfile("");
  char* task = m_pbody->pszTwainDirectTask;
  // The text now belongs to this function alone, which frees it at the end; the body no longer
  // points to it.
  m_pbody->pszTwainDirectTask = nullptr;
  if (!task) {
    ReplyStatus("fail");
    return OS_STS_SUCCESS;
  }
  COsJson* json = OsMemNew(COsJson);
  // The processor is made only if the JSON object was, so the single test below covers both
  // allocations.
  CProcessSwordTask* processor = json ? OsMemNew(CProcessSwordTask, database) : nullptr;
  if (!processor) {
    OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
    ReplyStatus("fail");
  } else if (processor->Deserialize(task, kTwainDirectVendorOwn, json)) {
    // Starts out empty, so a run that names no profile selects none.
    char profile[kEncryptionProfileSize] = {};
    processor->ProcessAndRun(profile, sizeof profile);
    database->SetEncryptionProfile(profile);
  }
  // The processor goes first, because it was given the JSON object to work with.
  OsMemDelete(processor);
  OsMemDelete(json);
  OsMemFree(task);
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::EnterUibeginModal(OsXmlCallback* a_posxmlcallback) {
  m_pbody->blModal = strcmp(a_posxmlcallback->szContent, "true") == 0;
  return OS_STS_SUCCESS;
}

// Texts must match exactly. An unknown one is answered here and stops the task with the stored
// mode unchanged, so no window is created for a guessed mode.
EOSSTS CDrvProcessCommands::EnterUibeginUimode(OsXmlCallback* a_posxmlcallback) {
  for (const UiMode& mode : kUiModes) {
    if (strcmp(mode.szText, a_posxmlcallback->szContent) != 0) continue;
    m_pbody->iUiMode = mode.edevmsg;
    return OS_STS_SUCCESS;
  }
  OSLOG(OS_LOG_ERROR, "Unrecognized uimode %s...", a_posxmlcallback->szContent);
  ReplyStatus("fail");
  return OS_STS_FAIL;
}

// A missing GUI bridge is a status rather than a crash, which is why ExitUiend can send its
// actions without testing the pointer.
EOSSTS CDrvProcessCommands::GuiAction(EDRVGUIACTION a_edrvguiaction, int a_iValue) {
  if (!m_pbody->pdrvgui) return DRV_GUI_STS_NOGUIMANAGER;
  CDrvGuiValue record;
  record.edrvguiaction = a_edrvguiaction;
  record.iValue = a_iValue;
  return m_pbody->pdrvgui->Action(a_edrvguiaction, &record);
}

// 0 turns the bracket off, 2 leaves it to the scanner's configuration entry, and other values turn
// it on. Both <uibegin> and <uiend> ask here, and their answers must agree for ResourceBegin to be
// paired with ResourceEnd.
bool CDrvProcessCommands::UiResourceBracket() {
  const long mode = DrvCfgIdentityNumber(DRV_CFGTAG_FORCEUIRESOURCEBEGINEND);
  if (mode == 0) return false;
  if (mode == 2) return !m_pbody->pdatabase->ConfigExists("uiskipresourcebeginend", DB_CONFIG_TARGET_SCANNER);
  return true;
}

EOSSTS CDrvProcessCommands::ExitUibegin(OsXmlCallback*) {
  CDatabase* database = m_pbody->pdatabase;
  // Success of this action means that there is no GUI. A null bridge yields
  // DRV_GUI_STS_NOGUIMANAGER, and the order of the tests below then ends the condition before the
  // pointer is used.
  const EOSSTS nogui = m_pbody->pdrvgui ? m_pbody->pdrvgui->Action(DRV_GUIACTION_NOGUI, nullptr)
                                        : DRV_GUI_STS_NOGUIMANAGER;
  if (nogui == OS_STS_SUCCESS || nogui == DRV_GUI_STS_NOGUIMANAGER ||
      m_pbody->pdrvgui->Action(DRV_GUIACTION_ISGUIRUNNING, nullptr) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "We have no GUI...");
    return ReplyDevice(DEV_STS_FAIL, true);
  }
  if (g_posmem) g_posmem->ThreadSafeFree(nullptr, __FILE__, __LINE__, OS_LOG_MEM);
  // The dictionary names only the true value of the preview mode: 1 is false.
  database->SetCurrentLongFromId(DB_ID_PREVIEWMODE, 1, false);
  // The device's resources are taken before any window exists, so a refusal can be answered with
  // the device's status and nothing has to be taken down.
  if (UiResourceBracket()) {
    const EDEVSTS sts = m_pbody->pdev->ResourceBegin(true);
    if (sts != DEV_STS_SUCCESS) return ReplyDevice(sts, true);
  }
  if (m_pbody->blModal) GuiAction(DRV_GUIACTION_SETMODAL, 1);
  // The GUI puts these back when the user cancels.
  database->RememberAll();
  // The window must be created before it is marked as shown; its mode is the one
  // EnterUibeginUimode stored.
  GuiAction(DRV_GUIACTION_MESSAGEMANAGERUICREATE, m_pbody->iUiMode);
  GuiAction(DRV_GUIACTION_SETSHOWUI, 1);
  ReplyStatus("success");
  return OS_STS_SUCCESS;
}

// Undoes ExitUibegin roughly in reverse: the window is hidden and destroyed before modality and
// the device's resources are given up. The results of the GUI actions are ignored, so the command
// reports success even when no GUI is there.
EOSSTS CDrvProcessCommands::ExitUiend(OsXmlCallback*) {
  GuiAction(DRV_GUIACTION_SETUIVISIBLE, 0);
  GuiAction(DRV_GUIACTION_SETREQUESTOKPRESSED, 0);
  GuiAction(DRV_GUIACTION_MESSAGEMANAGERUIDESTROY, 0);
  GuiAction(DRV_GUIACTION_SETSHOWUI, 0);
  if (m_pbody->blModal) GuiAction(DRV_GUIACTION_SETMODAL, 2);
  if (UiResourceBracket()) m_pbody->pdev->ResourceEnd();
  StartReply("success");
  AddUiEndReport();
  FinishReply();
  return OS_STS_SUCCESS;
}

// Missing debug or simulation records give empty texts and a level of 0, so the reader of the
// reply finds the same elements either way, apart from the flags.
void CDrvProcessCommands::AddUiEndReport() {
  COsXmlTask* task = m_pbody->pdatabase->GetXmlTask();
  const DbDebug* debug = m_pbody->pdbdebug;
  const DbSimulation* simulation = m_pbody->pdbsimulation;
  task->StartCommand("reportuiend", 1);
  task->StartCommand("debug", 2);
  task->AddArgument("logging", debug ? debug->szLogging : "");
  task->AddArgument("logginglevel", debug ? debug->iLoggingLevel : 0);
  task->AddArgument("imagesfromscanner", debug ? debug->szImagesFromScanner : "");
  task->AddArgument("imagestoapp", debug ? debug->szImagesToApp : "");
  task->FinalizeCommand("debug");
  task->StartCommand("simulate", 2);
  const char* mode = simulation ? simulation->szSimulation : "";
  // A simulation for one session only is over once the UI ends.
  task->AddArgument("simulation", strcmp(mode, "once") == 0 ? "false" : mode);
  task->AddArgument("simmodel", simulation ? simulation->szModel : "");
  task->AddArgument("simflatbed", simulation ? simulation->szFlatbed : "");
  // The flag count is kept in the body, apart from the record, so the pointer is tested as well.
  for (unsigned int i = 0; simulation && i < m_pbody->u32SimulationFlagCount; ++i) {
    task->StartCommand("simflag", 3);
    task->AddArgument("id", simulation->aflag[i].szId);
    task->AddArgument("value", simulation->aflag[i].szValue);
    task->AddArgument("text", simulation->aflag[i].szText);
    task->FinalizeCommand("simflag");
  }
  task->FinalizeCommand("simulate");
  task->FinalizeCommand("reportuiend");
}
