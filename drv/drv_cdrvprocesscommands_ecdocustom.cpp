// The handlers of custom document types and automatic colour learning: the
// custom-type commands relayed to the device side (the model's
// device-manager library, or else the image-processing component) and its
// answer turned into the reply, the variability learning run through the
// GUI bridge, and the colour learning run by the driver or the GUI.
#include <cstring>
#include <string>

#include "db/db_cdatabase.h"
#include "db/db_dbrecords.h"
#include "dev/dev_cdev.h"
#include "drv/drv_cdriver.h"
#include "drv/drv_cdrvprocesscommands.h"
#include "drv/drv_cdrvprocesscommandsbody.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cosxml.h"
#include "os/os_cosxmlrelay.h"
#include "os/os_cosxmltask.h"

namespace {

// A content this short carries no element and is left out.
const size_t kShortestContent = 7;
const unsigned int kRelaySize = 0x20000;
const int kLearnNoColor = 46;
const int kLearnTooFewSheets = 47;

}  // namespace

// The host's command, rebuilt from its parsed content rather than copied,
// so that no text of the host's reaches the device side unescaped.
bool CDrvProcessCommands::BuildEcdoCustomTask(COsXmlTask* a_posxmltask, const char* a_szName, const char* a_szContent) {
  a_posxmltask->StartTask(0, 0, nullptr);
  a_posxmltask->StartCommand(a_szName, 1);
  if (a_szContent && strlen(a_szContent) > kShortestContent) {
    COsXmlRelay content("the host's custom-type content");
    if (!content.Read(a_szContent)) {
      OSLOG(OS_LOG_ERROR, "Fail to read the content of <%s>...", a_szName);
      return false;
    }
    content.Write(a_posxmltask, 2);
  }
  a_posxmltask->FinalizeCommand(a_szName);
  a_posxmltask->FinalizeTask();
  return !a_posxmltask->IsError(true);
}

char* CDrvProcessCommands::SendEcdoCustom(EDBID_FIRMWARE a_edbidfirmware, COsXmlTask* a_posxmltask) {
  CDev* dev = m_pbody->pdev;
  if (m_pbody->pdatabase->ConfigExists("ecdocustom", DB_CONFIG_TARGET_SCANNER))
    return dev->ScannerEntry(a_edbidfirmware, a_posxmltask);
  return dev->ZibEntry(a_edbidfirmware, a_posxmltask);
}

EOSSTS CDrvProcessCommands::ProcessEcdoCustom(OsXmlCallback* a_posxmlcallback) {
  const char* name = a_posxmlcallback->szName;
  COsXmlTask outgoing("ecdocustom", kRelaySize);
  if (!BuildEcdoCustomTask(&outgoing, name, a_posxmlcallback->szContent)) {
    ReplyStatus("fail");
    return OS_STS_FAIL;
  }
  CDatabase* database = m_pbody->pdatabase;
  const bool bothUnits = !strcmp(name, "ecdocustombegin") || !strcmp(name, "ecdocustomend");
  if (!bothUnits) {
    const char* answer = SendEcdoCustom(database->GetFirmware(), &outgoing);
    return CreateEcdoCustomTask(&answer, 1);
  }
  // The feeder unit first; a model with a flatbed unit sends that unit the
  // same command, and the reply carries both answers.
  const char* answers[2] = {SendEcdoCustom(DB_FIRMWARE_ADF, &outgoing), nullptr};
  std::string feeder = answers[0] ? answers[0] : "";
  answers[0] = answers[0] ? feeder.c_str() : nullptr;
  if (CreateEcdoCustomTask(answers, 1) != OS_STS_SUCCESS) return OS_STS_FAIL;
  if (!database->ConfigExists("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER)) return OS_STS_SUCCESS;
  answers[1] = SendEcdoCustom(DB_FIRMWARE_FLATBED, &outgoing);
  return CreateEcdoCustomTask(answers, 2);
}

// The reply's status is the last answer's word; its elements are those that
// follow each answer's reportstatus, in order, whatever they hold (a text,
// nothing, elements), each written again: an answer whose elements cannot
// be carried faithfully is answered as one that cannot be read.
EOSSTS CDrvProcessCommands::CreateEcdoCustomTask(const char* const* a_aszAnswers, int a_iCount) {
  COsXml* document = m_pbody->posxmlReply;
  char* general = m_pbody->szGeneral;
  std::string status;
  COsXmlRelay elements("the custom-type answer");
  for (int i = 0; i < a_iCount; i++) {
    EOSSTS sts = a_aszAnswers[i] ? document->DocumentLoad(a_aszAnswers[i]) : OS_STS_FAIL;
    if (sts != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "Fail to DocumentLoad...%d", (int)sts);
      ReplyStatus("fail");
      return OS_STS_FAIL;
    }
    document->NodeRewind();
    if ((sts = document->NodeChild()) != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "Fail to get the NodeChild...%d", (int)sts);
      ReplyStatus("fail");
      document->DocumentFree();
      return OS_STS_FAIL;
    }
    document->NodeGetName(general, DRV_TEXT_SIZE);
    if (strcmp(general, "reportstatus") != 0) {
      OSLOG(OS_LOG_ERROR, "Fail to get the <reportstatus>...");
      ReplyStatus("fail");
      document->DocumentFree();
      return OS_STS_FAIL;
    }
    document->NodePush();
    general[0] = 0;
    if (document->NodeChild() == OS_STS_SUCCESS) document->NodeGetContent(general, DRV_TEXT_SIZE);
    document->NodePop();
    status = general;
    while (document->NodeSibling() == OS_STS_SUCCESS) {
      if (elements.ReadElement(document)) continue;
      ReplyStatus("fail");
      document->DocumentFree();
      return OS_STS_FAIL;
    }
    document->DocumentFree();
  }
  StartReply(status.c_str());
  elements.Write(m_pbody->pdatabase->GetXmlTask(), 1);
  FinishReply();
  return status == "success" ? OS_STS_SUCCESS : OS_STS_FAIL;
}

// ---------------------------------------------------------------------------

#define DRV_ECDOCUSTOM_RELAY(handler)                                      \
  EOSSTS CDrvProcessCommands::handler(OsXmlCallback* a_posxmlcallback) { \
    return ProcessEcdoCustom(a_posxmlcallback);                            \
  }
DRV_ECDOCUSTOM_RELAY(ExitEcdocustomdelete)
DRV_ECDOCUSTOM_RELAY(ExitEcdocustomexport)
DRV_ECDOCUSTOM_RELAY(ExitEcdocustomimport)
DRV_ECDOCUSTOM_RELAY(ExitEcdocustomnew)
DRV_ECDOCUSTOM_RELAY(ExitEcdocustomrename)
DRV_ECDOCUSTOM_RELAY(ExitEcdocustomreset)
DRV_ECDOCUSTOM_RELAY(ExitEcdocustomsave)
DRV_ECDOCUSTOM_RELAY(ExitEcdocustomsettingsmultiple)
DRV_ECDOCUSTOM_RELAY(ExitEcdocustomsettingssingle)
DRV_ECDOCUSTOM_RELAY(ExitGetecdocustom)
#undef DRV_ECDOCUSTOM_RELAY

// The device layer's custom-type session follows the relay whatever it
// answered.
EOSSTS CDrvProcessCommands::ExitEcdocustombegin(OsXmlCallback* a_posxmlcallback) {
  const EOSSTS sts = ProcessEcdoCustom(a_posxmlcallback);
  m_pbody->pdev->EcdoCustomBegin();
  return sts;
}

EOSSTS CDrvProcessCommands::ExitEcdocustomend(OsXmlCallback* a_posxmlcallback) {
  const EOSSTS sts = ProcessEcdoCustom(a_posxmlcallback);
  m_pbody->pdev->EcdoCustomEnd();
  return sts;
}

EOSSTS CDrvProcessCommands::ExitEcdocustomlearnvariability(OsXmlCallback*) {
  DbEcdoCustomSettings* settings = m_pbody->pdatabase->GetEcdoCustomSettings();
  if (settings) COsString::SStrCpy(settings->szEcdo, sizeof settings->szEcdo, "(none)");
  const EOSSTS result = GuiAction(DRV_GUIACTION_ECDOCUSTOMLEARN, 0);
  MessageManagerClear(DEV_DLG_SCANNING);
  ReplyStatus(result == OS_STS_SUCCESS ? "success" : "fail");
  return result == OS_STS_SUCCESS ? OS_STS_SUCCESS : OS_STS_FAIL;
}

EOSSTS CDrvProcessCommands::ExitAutocolorlearn(OsXmlCallback*) {
  CDatabase* database = m_pbody->pdatabase;
  if (database->GetCurrentLongFromId(DB_ID_AUTOCOLORCONTENT) != DB_ID_AUTOCOLORCONTENT_ENUM_CUSTOM) {
    OSLOG(OS_LOG_ERROR, "autocolorlearn only supported for custom color content");
    ReplyStatus("notavailable");
    return OS_STS_FAIL;
  }
  CDev* dev = m_pbody->pdev;
  const EDEVSTS held = dev->ResourceBegin(true);
  if (held != DEV_STS_SUCCESS) return ReplyDevice(held, true);
  const EOSSTS gui = GuiAction(DRV_GUIACTION_NOGUI, 0);
  int result = 1;
  if (gui == OS_STS_SUCCESS || gui == DRV_GUI_STS_NOGUIMANAGER)
    result = m_pbody->pdriver ? m_pbody->pdriver->AutoColorLearn() : 1;
  else
    result = (int)GuiAction(DRV_GUIACTION_AUTOCOLORLEARN, 0);
  dev->ResourceEnd();
  if (result == kLearnNoColor || result == kLearnTooFewSheets) {
    ReplyStatus(result == kLearnNoColor ? "notenoughcolor" : "notenoughpages");
    return OS_STS_FAIL;
  }
  ReplyStatus(result == 0 ? "success" : "fail");
  return result == 0 ? OS_STS_SUCCESS : OS_STS_FAIL;
}
