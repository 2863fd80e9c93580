// The handlers of calibration, diagnostics, firmware download and the
// consumable meters: the arguments taken into the database or the command
// object, the work done by the device facade (the calibration run on the
// device layer's own thread), and the device's status word answered.
#include <cstdlib>
#include <cstring>
#include <string>

#include "db/db_cdatabase.h"
#include "db/db_cdblookup.h"
#include "dev/dev_cdev.h"
#include "drv/drv_cdrvprocesscommands.h"
#include "drv/drv_cdrvprocesscommandsbody.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosxmlrelay.h"
#include "os/os_cosxmltask.h"

namespace {

// A final calibration result is answered once: the status is put back to
// this afterwards.
const EDEVSTS kCalibrateAnswered = DEV_STS_PROCESSERROR;

}  // namespace

// ---------------------------------------------------------------------------
// Calibration.

EOSSTS CDrvProcessCommands::EnterCalibratebegin(OsXmlCallback*) { return OS_STS_SUCCESS; }

// The name is resolved in three steps, from dictionary record to setting to enumerated item, and
// each step runs only if the one before it gave something. A miss therefore leaves the later
// pointers null, and exactly one of the three log lines tells where the chain broke.
EOSSTS CDrvProcessCommands::EnterCalibratebeginCalibrationtype(OsXmlCallback* a_posxmlcallback) {
  CDatabase* database = m_pbody->pdatabase;
  DbLookup2* record = database->LookupLexicon("calibrationtype");
  CDbDatum* setting = record ? database->Find((EDBID)record->u32Id) : nullptr;
  DbLookupEnum* item = setting ? database->LookupLexiconEnum(record, a_posxmlcallback->szContent) : nullptr;
  if (!record) OSLOG(OS_LOG_PROGRAM, "pdblookup2 is NULL");
  if (record && !setting) OSLOG(OS_LOG_PROGRAM, "hdbdatum is NULL");
  if (setting && !item) OSLOG(OS_LOG_PROGRAM, "pdblookupenum is NULL");
  // A refused value clears the item, so that it leaves by the same failure exit as a failed
  // lookup. That exit answers the host itself, and nothing is answered on success because the
  // reply belongs to ExitCalibratebegin.
  if (item && database->SetCurrentLong(setting, (int)item->u32Value, false) != DB_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Failed to set calibrationtype %d", (int)item->u32Value);
    item = nullptr;
  }
  if (item) return OS_STS_SUCCESS;
  ReplyStatus("fail");
  return OS_STS_FAIL;
}

EOSSTS CDrvProcessCommands::EnterCalibratebeginCalibrationsavedata(OsXmlCallback* a_posxmlcallback) {
  // The comparison is exact and case sensitive: "true" stores 2, while any other text, "TRUE" and
  // an empty element included, stores 1.
  m_pbody->pdatabase->SetCurrentLongFromId(DB_ID_CALIBRATEKEEPIMAGE,
                                           strcmp(a_posxmlcallback->szContent, "true") == 0 ? 2 : 1, false);
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::EnterCalibratebeginCalibrationdirectory(OsXmlCallback* a_posxmlcallback) {
  m_pbody->pdatabase->SetCurrentStringFromId(DB_ID_CALIBRATIONDIRECTORY, a_posxmlcallback->szContent);
  return OS_STS_SUCCESS;
}

// Takes the device before starting calibration and keeps it when the start succeeds, so the
// matching release comes later, in ExitCalibrateend. If the device cannot be taken, its status is
// answered at once and CalibrateBegin is not called.
EOSSTS CDrvProcessCommands::ExitCalibratebegin(OsXmlCallback*) {
  CDev* dev = m_pbody->pdev;
  const EDEVSTS held = dev->ResourceBegin(true);
  if (held != DEV_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Failed to resourcebegin");
    return ReplyDevice(held, true);
  }
  const EDEVSTS sts = dev->CalibrateBegin();
  const char* word = dev->GetLexiconStatus(sts);
  // A status without a dictionary word is answered as "fail", so the reply carries a status in
  // either case. The calibrate report below is added for a failed start too, not only for a
  // successful one.
  StartReply(word ? word : "fail");
  COsXmlTask* task = m_pbody->pdatabase->GetXmlTask();
  task->StartCommand("reportcalibrate", 1);
  task->AddArgument("calibrationtimeout", -1);
  task->FinalizeCommand("reportcalibrate");
  FinishReply();
  if (sts == DEV_STS_SUCCESS) return OS_STS_SUCCESS;
  // Only a failed start gives the device back here. Releasing it after a success would end the
  // hold that the following run and status commands work under.
  dev->ResourceEnd();
  return OS_STS_FAIL;
}

// The reply tells how the CalibrateRun call itself went. How the calibration ended is collected
// separately, by polling ExitCalibratestatus.
EOSSTS CDrvProcessCommands::ExitCalibraterun(OsXmlCallback*) {
  const EDEVSTS sts = m_pbody->pdev->CalibrateRun();
  if (sts != DEV_STS_SUCCESS) OSLOG(OS_LOG_ERROR, "Failed to calibraterun");
  return ReplyDevice(sts, true);
}

// The host polls this for the outcome of a run. A final result is handed out once and then
// overwritten, while busy is left as it is and can be read again. Polls that find busy, busy and
// success answer those words in turn, and a further poll with no new run answers "invalidstate".
EOSSTS CDrvProcessCommands::ExitCalibratestatus(OsXmlCallback*) {
  CDev* dev = m_pbody->pdev;
  switch (dev->GetCalibrateStatus()) {
    case DEV_STS_SUCCESS:
      dev->SetCalibrateStatus(kCalibrateAnswered);
      ReplyStatus("success");
      return OS_STS_SUCCESS;
    // Three different device results share one word, so the host cannot tell a paper jam from a
    // double feed by this reply.
    case DEV_STS_FAIL:
    case DEV_STS_DOUBLEDOCUMENT:
    case DEV_STS_PAPERJAM:
      dev->SetCalibrateStatus(kCalibrateAnswered);
      ReplyStatus("fail");
      return OS_STS_FAIL;
    case DEV_STS_BUSY:
      ReplyStatus("busy");
      return OS_STS_BUSY;
    // A cancelled run has its own word in the reply, but the handler's return value is the same as
    // for a failure.
    case DEV_STS_CANCEL:
      dev->SetCalibrateStatus(kCalibrateAnswered);
      ReplyStatus("cancel");
      return OS_STS_FAIL;
    // The value stored after a final answer has no case of its own and lands here, which is what
    // makes a repeated poll answer "invalidstate".
    default:
      ReplyStatus("invalidstate");
      return OS_STS_FAIL;
  }
}

EOSSTS CDrvProcessCommands::ExitCalibratereset(OsXmlCallback*) {
  return ReplyDevice(m_pbody->pdev->CalibrateReset(), false);
}

// The calibration is closed while the device is still held, and the device is then released
// whatever CalibrateEnd returned. The saved status keeps the reply about the calibration and not
// about the release.
EOSSTS CDrvProcessCommands::ExitCalibrateend(OsXmlCallback*) {
  const EDEVSTS sts = m_pbody->pdev->CalibrateEnd();
  m_pbody->pdev->ResourceEnd();
  return ReplyDevice(sts, false);
}

// ---------------------------------------------------------------------------
// Diagnostics.

EOSSTS CDrvProcessCommands::ExitDiagnosticbegin(OsXmlCallback*) {
  return ReplyDevice(m_pbody->pdev->DiagnosticBegin(true), false);
}

// The text waits in the command body until the closing element arrives, when ExitDiagnosticrun
// passes it to the device together with the value taken by the next handler.
EOSSTS CDrvProcessCommands::EnterDiagnosticrunDiagnostictype(OsXmlCallback* a_posxmlcallback) {
  return TakeElementText(m_pbody->szDiagnosticType, sizeof m_pbody->szDiagnosticType, a_posxmlcallback, "fail");
}

EOSSTS CDrvProcessCommands::EnterDiagnosticrunDiagnosticvalue(OsXmlCallback* a_posxmlcallback) {
  return TakeElementText(m_pbody->szDiagnosticValue, sizeof m_pbody->szDiagnosticValue, a_posxmlcallback, "fail");
}

// A failed run is answered with the device's status alone. A successful one also gets a report,
// built from the same two buffers that were passed to the device.
EOSSTS CDrvProcessCommands::ExitDiagnosticrun(OsXmlCallback*) {
  const EDEVSTS sts = m_pbody->pdev->DiagnosticRun(m_pbody->szDiagnosticType, m_pbody->szDiagnosticValue);
  if (sts != DEV_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "DiagnosticRun failed %d", (int)sts);
    return ReplyDevice(sts, true);
  }
  StartReply("success");
  COsXmlTask* task = m_pbody->pdatabase->GetXmlTask();
  task->StartCommand("reportdiagnostic", 1);
  task->AddArgument("diagnostictype", m_pbody->szDiagnosticType);
  task->AddArgument("diagnosticvalue", m_pbody->szDiagnosticValue);
  task->FinalizeCommand("reportdiagnostic");
  FinishReply();
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::ExitDiagnosticend(OsXmlCallback*) {
  return ReplyDevice(m_pbody->pdev->DiagnosticEnd(), false);
}

// ---------------------------------------------------------------------------
// Firmware download.

EOSSTS CDrvProcessCommands::EnterDownloadbeginDatafileFilename(OsXmlCallback* a_posxmlcallback) {
  DrvDataFile& file = m_pbody->commandarea.datafile;
  return TakeElementText(file.szFileName, sizeof file.szFileName, a_posxmlcallback, "fail");
}

// The number is kept in the data file record of the command area, next to the file name, and
// ExitDownloadbegin reads both from there.
EOSSTS CDrvProcessCommands::EnterDownloadbeginDatafileDatasize(OsXmlCallback* a_posxmlcallback) {
  return TakeElementNumber(&m_pbody->commandarea.datafile.iDataSize, a_posxmlcallback, "fail");
}

EOSSTS CDrvProcessCommands::EnterDownloadbeginDatafileDataoffset(OsXmlCallback* a_posxmlcallback) {
  return TakeElementNumber(&m_pbody->commandarea.datafile.iDataOffset, a_posxmlcallback, "fail");
}

EOSSTS CDrvProcessCommands::ExitDownloadbegin(OsXmlCallback*) {
  const DrvDataFile& file = m_pbody->commandarea.datafile;
  return ReplyDevice(m_pbody->pdev->DownloadBegin(file.szFileName, (unsigned int)file.iDataSize), false);
}

EOSSTS CDrvProcessCommands::ExitDownloadrun(OsXmlCallback*) { return ReplyDevice(m_pbody->pdev->DownloadRun(), false); }

EOSSTS CDrvProcessCommands::ExitDownloadend(OsXmlCallback*) { return ReplyDevice(m_pbody->pdev->DownloadEnd(), false); }

// ---------------------------------------------------------------------------
// Consumable meters.

// The meter text is the device's content of its own reportconsumablemeters:
// put back into that element, it is read and written again whole (a text,
// or elements), and a text that cannot be read is answered as a failure.
EOSSTS CDrvProcessCommands::ExitGetconsumablemeters(OsXmlCallback*) {
  // Starting from null lets the release at the end tell whether the device handed out a buffer.
  // Once it has, the buffer belongs to this method.
  char* text = nullptr;
  const EDEVSTS sts = m_pbody->pdev->GetConsumableMeters(&text);
  COsXmlRelay meters("the consumable-meter report");
  // The order of the tests matters: the text is looked at only after a good status, and it must be
  // known to be non-null before it is joined to a string. The joined string is a temporary that
  // lives until Read has returned.
  const bool read = sts == DEV_STS_SUCCESS && text &&
                    meters.Read((std::string("<reportconsumablemeters>") + text + "</reportconsumablemeters>").c_str());
  if (read) {
    // The reply is opened only once the text has been read completely, so a failure never has to
    // take back a half-written report.
    StartReply("success");
    meters.Write(m_pbody->pdatabase->GetXmlTask(), 1);
    FinishReply();
  } else {
    OSLOG(OS_LOG_ERROR, "GetConsumableMeters failed");
    ReplyStatus("fail");
  }
  // The buffer is released on both paths, including the one where the device returned text
  // together with a failure status.
  if (text) OsMemFree(text);
  return OS_STS_SUCCESS;
}

// The element's text goes to the device as it came. Both outcomes return success from the handler,
// so a failure shows only in the reply and the log, unlike in the calibration and diagnostic
// handlers.
EOSSTS CDrvProcessCommands::ExitSetconsumablemeter(OsXmlCallback* a_posxmlcallback) {
  if (m_pbody->pdev->SetConsumableMeter(a_posxmlcallback->szContent) != DEV_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "SetConsumableMeter failed");
    ReplyStatus("fail");
  } else {
    ReplyStatus("success");
  }
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::ExitResetconsumablemeter(OsXmlCallback* a_posxmlcallback) {
  if (m_pbody->pdev->ResetConsumableMeter(a_posxmlcallback->szContent) != DEV_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "ResetConsumableMeter failed");
    ReplyStatus("fail");
  } else {
    ReplyStatus("success");
  }
  return OS_STS_SUCCESS;
}
