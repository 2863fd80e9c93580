// The device-manager link's calibration, diagnostic and log tasks.
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdblookup.h"
#include "dev/dev_cdevdevice.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cossync.h"
#include "os/os_cosxmltask.h"

namespace {

// Diagnostics that take no value.
bool TakesNoValue(const char* a_szType) {
  // For these SendDiagnostic is given a null value and leaves the diagnosticvalue element out. The
  // match is exact, including case.
  for (const char* type : {"diagclearflash", "diaggetrasters", "diagimagetest", "diaglockcamera", "diaggetinputs"})
    if (!strcmp(type, a_szType)) return true;
  return false;
}

// A diagnostic that runs longer than this shows its dialog meanwhile.
const long s_lDiagnosticDialogMs = 2000;

}  // namespace

EDEVSTS CDevDevice::CalibrateBegin() {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::CalibrateBegin()");
  // The word for the current calibration type is needed first; without it no task is built.
  // CurrentWord is given the messages for both ways the lookup can fail.
  const char* type = CurrentWord(DB_ID_CALIBRATIONTYPE, "Unrecognized DB_ID_CALIBRATIONTYPE...",
                                 "Unable to lookup for the lexicon enum DB_ID_CALIBRATIONTYPE...");
  if (!type) return DEV_STS_FAIL;
  COsXmlTask* task = NewTask("calibratebegin");
  if (task) {
    task->AddArgument("calibrationtype", type);
    // Only the setting's value 2 gives "true"; 1 or any other value gives "false".
    task->AddArgument("calibrationsavedata",
                      m_pdatabase->GetCurrentLongFromId(DB_ID_CALIBRATEKEEPIMAGE) == 2 ? "true" : "false");
    // The directory is sent only when the id is supported; a supported one without a value is sent
    // as an empty string.
    if (m_pdatabase->IsIdSupported(DB_ID_CALIBRATIONDIRECTORY)) {
      const char* folder = m_pdatabase->GetCurrentStringFromId(DB_ID_CALIBRATIONDIRECTORY);
      task->AddArgument("calibrationdirectory", folder ? folder : "");
    }
  }
  return Exchange(FirmwareHalf(), task, "calibratebegin");
}

EDEVSTS CDevDevice::CalibrateRun() { return Simple(FirmwareHalf(), "calibraterun"); }

EDEVSTS CDevDevice::CalibrateReset() {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::CalibrateReset()");
  // The reset names the same current type as CalibrateBegin, but sends neither the save choice nor
  // the directory.
  const char* type = CurrentWord(DB_ID_CALIBRATIONTYPE, "Unrecognized DB_ID_CALIBRATIONTYPE...",
                                 "Unable to lookup for the lexicon enum DB_ID_CALIBRATIONTYPE...");
  if (!type) return DEV_STS_FAIL;
  COsXmlTask* task = NewTask("calibratereset");
  if (task) task->AddArgument("calibrationtype", type);
  return Exchange(FirmwareHalf(), task, "calibratereset");
}

EDEVSTS CDevDevice::CalibrateEnd() { return Simple(FirmwareHalf(), "calibrateend"); }

EDEVSTS CDevDevice::DiagnosticBegin(EDBID_FIRMWARE a_edbidfirmware) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::DiagnosticBegin()");
  COsXmlTask* task = NewTask("diagnosticbegin");
  // The device type is named only under this configuration entry. It follows FirmwareHalf(), while
  // the task itself goes to the half passed in.
  if (task && m_pdatabase->ConfigExists("usedevicetypecommandset", DB_CONFIG_TARGET_SCANNER))
    task->AddArgument("devicetype", FirmwareHalf() == DB_FIRMWARE_ADF ? "adf" : "flatbedviaadf");
  return Exchange(a_edbidfirmware, task, "diagnosticbegin");
}

// Every form of diagnosticrun uses the interface task under the diagnostic
// lock; no value element when the value is null.
EDEVSTS CDevDevice::SendDiagnostic(EDBID_FIRMWARE a_edbidfirmware, const char* a_szType, const char* a_szValue,
                                   DeviceLog* a_pdevicelog) {
  if (!m_posxmltaskInterface) return DEV_STS_FAIL;
  // The interface task is one object reused by every diagnosticrun. The lock covers filling,
  // sending and dispatching, so that another thread cannot refill the task halfway. An early
  // return added before the unlock would leave it locked and make the next diagnostic spin.
  COsSync::SpinLock(&m_vpvDiagnosticLock);
  StartCommands(m_posxmltaskInterface, "diagnosticrun", nullptr);
  m_posxmltaskInterface->AddArgument("diagnostictype", a_szType);
  if (a_szValue) m_posxmltaskInterface->AddArgument("diagnosticvalue", a_szValue);
  const char* reply = Send(a_edbidfirmware, m_posxmltaskInterface, "diagnosticrun");
  // With a log the reply is dispatched into it; without one it goes to the database.
  const EDEVSTS edevsts = a_pdevicelog ? Dispatch(reply, a_pdevicelog, false, a_edbidfirmware)
                                       : Dispatch(reply, m_pdatabase, false, a_edbidfirmware);
  COsSync::SpinUnlock(&m_vpvDiagnosticLock);
  return edevsts;
}

EDEVSTS CDevDevice::DiagnosticRun(EDBID a_edbid, int a_iValue) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::DiagnosticRun()");
  // The id's lexicon word becomes the diagnostic type and the word for a_iValue becomes its value.
  // Both must exist, and the id's lookup is checked first because the second search works on it.
  DbLookup2* lookup = m_pdatabase->LookupEdbid(a_edbid);
  if (!lookup || !lookup->szLexicon) {
    OSLOG(OS_LOG_ERROR, "pdblookup2 is NULL...%d", (int)a_edbid);
    return DEV_STS_FAIL;
  }
  DbLookupEnum* item = m_pdatabase->LookupDbEnum(lookup, a_iValue);
  if (!item || !item->szLexicon) {
    OSLOG(OS_LOG_ERROR, "pdblookupenum is NULL...%d", a_iValue);
    return DEV_STS_FAIL;
  }
  return SendDiagnostic(FirmwareHalf(), lookup->szLexicon, item->szLexicon, nullptr);
}

EDEVSTS CDevDevice::DiagnosticRun(EDBID_FIRMWARE a_edbidfirmware, EDBID a_edbid) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::DiagnosticRun()");
  // Here the value is not passed in: it is the word of the id's current setting in the database.
  const char* value =
      CurrentWord(a_edbid, "Unrecognized a_edbid...%d", "Unable to lookup for the lexicon enum a_edbid...%d");
  DbLookup2* lookup = m_pdatabase->LookupEdbid(a_edbid);
  if (!value || !lookup || !lookup->szLexicon) return DEV_STS_FAIL;
  return SendDiagnostic(a_edbidfirmware, lookup->szLexicon, value, nullptr);
}

EDEVSTS CDevDevice::UnsupportedDiagnostic(const char* a_szType, DeviceLog* a_pdevicelog) {
  // With no log to fill there is nothing to do, and skipping the diagnostic counts as success.
  if (!a_pdevicelog) return DEV_STS_SUCCESS;
  // Writing an empty string creates the file, so a caller that opens the log by name finds it with
  // no content. If that fails, the log's size and data stay as they were.
  const EOSSTS sts = COsFile::WriteFile(a_pdevicelog->szFileName, "", false, false, -1, 0);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Failed to Open file %d <%s>...", (int)sts, a_pdevicelog->szFileName);
    OSLOG(OS_LOG_ERROR, "Return task is NULL for 'unsupported' diagnostic...%s", a_szType);
    return DEV_STS_FAIL;
  }
  // The size is set to 0 and the whole capacity is zeroed, so data from an earlier log cannot be
  // taken for this one.
  a_pdevicelog->iDataSize = 0;
  if (a_pdevicelog->pData && a_pdevicelog->iDataCapacity > 0)
    memset(a_pdevicelog->pData, 0, (size_t)a_pdevicelog->iDataCapacity);
  return DEV_STS_SUCCESS;
}

// A diagnostic the model does not list is not sent: a log asked for gets
// an empty file.
EDEVSTS CDevDevice::DiagnosticRun(const char* a_szType, const char* a_szValue, DeviceLog* a_pdevicelog) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::DiagnosticRun(%s)", a_szType ? a_szType : "");
  if (!a_szType) return DEV_STS_FAIL;
  const EDBID_FIRMWARE half = FirmwareHalf();
  // The list of diagnostics is looked up for the half that will get the task; any half other than
  // the flatbed uses the ADF list.
  const EDBCONFIGTARGET target = half == DB_FIRMWARE_FLATBED ? DB_CONFIG_TARGET_FLATBED : DB_CONFIG_TARGET_ADF;
  if (!m_pdatabase->ConfigEnumExists("diagnostictype", a_szType, target))
    return UnsupportedDiagnostic(a_szType, a_pdevicelog);
  // Three cases: "diaglockcamera" gets no value element even if a value was given, another type
  // with a null value gets an empty element, and otherwise the value goes out as passed.
  return SendDiagnostic(half, a_szType, TakesNoValue(a_szType) ? nullptr : (a_szValue ? a_szValue : ""), a_pdevicelog);
}

EDEVSTS CDevDevice::DiagnosticEnd(EDBID_FIRMWARE a_edbidfirmware) {
  const long endTime = m_pdatabase->ConfigGetNumber("diagendtime", DB_CONFIG_TARGET_SCANNER);
  // The comparison is strict: a configured time of 2000 shows no dialog, while 5000 shows one and
  // passes 5000 along as its duration.
  if (endTime > s_lDiagnosticDialogMs) MessageProc(DEV_DLG_DIAGNOSTIC, DEV_MSG_SHOW, nullptr, (int)endTime);
  const EDEVSTS edevsts = Simple(a_edbidfirmware, "diagnosticend");
  // The same condition as for showing, so that a dialog put up is taken down whatever status the
  // task returned.
  if (endTime > s_lDiagnosticDialogMs) MessageProc(DEV_DLG_DIAGNOSTIC, DEV_MSG_CLEAR, nullptr, 0);
  return edevsts;
}

EDEVSTS CDevDevice::GetLog(DeviceLog* a_pdevicelog) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::GetLog()");
  if (!a_pdevicelog) return DEV_STS_FAIL;
  if (!m_pdatabase->Find(DB_ID_LOG)) {
    OSLOG(OS_LOG_ERROR, "Unable to get hdbdatum of DB_ID_LOG...");
    return DEV_STS_FAIL;
  }
  // The log's numeric type is turned into the lexicon word the device is sent; a number without a
  // word fails before a task is made.
  DbLookupEnum* type = m_pdatabase->LookupDbEnum(m_pdatabase->LookupEdbid(DB_ID_LOG), (int)a_pdevicelog->u32LogType);
  if (!type || !type->szLexicon) {
    OSLOG(OS_LOG_ERROR, "Unable to find the lookup for logtype...");
    return DEV_STS_FAIL;
  }
  COsXmlTask* task = NewTask("getlog");
  if (!task) return DEV_STS_FAIL;
  // The log structure carries its own half, and the language, the send and the dispatch all use
  // that one and not FirmwareHalf().
  const char* language = m_pdatabase->ConfigUseLanguage(true, a_pdevicelog->edbidfirmware);
  task->AddArgument("language", language ? language : "en_usa");
  task->AddArgument("logtype", type->szLexicon);
  const char* reply = Send(a_pdevicelog->edbidfirmware, task, "getlog");
  OsMemDelete(task);
  return Dispatch(reply, a_pdevicelog, false, a_pdevicelog->edbidfirmware);
}

EDEVSTS CDevDevice::GetDebugLog(DeviceLog* a_pdevicelog) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::GetDebugLog()");
  if (!a_pdevicelog) return DEV_STS_FAIL;
  // Read once, so that the reply is dispatched for the same half the task was sent to.
  const EDBID_FIRMWARE half = FirmwareHalf();
  COsXmlTask* task = NewTask("getdebuglog");
  const char* reply = Send(half, task, "getdebuglog");
  OsMemDelete(task);
  return Dispatch(reply, a_pdevicelog, false, half);
}

EDEVSTS CDevDevice::ClearLog(const char* a_szLogType) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::ClearLog(%s)", a_szLogType ? a_szLogType : "");
  // The log type is sent as the word given, with no lookup as in GetLog, so the caller must pass
  // the device's own word.
  if (!a_szLogType) {
    OSLOG(OS_LOG_PROGRAM, "a_szLogType is null...");
    return DEV_STS_FAIL;
  }
  COsXmlTask* task = NewTask("clearlog");
  if (task) task->AddArgument("logtype", a_szLogType);
  return Exchange(FirmwareHalf(), task, "clearlog");
}
