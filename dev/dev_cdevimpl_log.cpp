// Logs and the scan history.  One log is read by its type from the
// device-manager library, the driver's own version report, the debug log
// files or the image-processing component; logs are cleared the same ways;
// the scanner reset saves its report before it clears.
#include <cstring>

#include "db/db_cdatabase.h"
#include "dev/dev_cdevdata.h"
#include "dev/dev_cdevdevice.h"
#include "dev/dev_cdevimpl.h"
#include "dev/dev_cdevimpl_state.h"
#include "dev/dev_cdevzibro.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_costime.h"
#include "os/os_cosxmltask.h"

namespace {
// Bytes in the one buffer ResetScanner allocates and lends to the version report and then to both
// logs. Text that ReadFile fetches from a log's file comes in a buffer of its own.
const int kResetLogSize = 65536;
}  // namespace

// The data store's result passes through as it is (0 written, 14 no scan,
// 1 failure): its callers read it as those numbers.
EDEVSTS CDevImpl::UnpackScanHistory(const char* a_szFile, const char* a_szFolder, OsTimeRecord* a_posTimeRecord) {
  // Tested first because the call below goes through this pointer; a missing store reads as an
  // ordinary failure.
  if (!m_pstate->pdevdata) {
    OSLOG(OS_LOG_ERROR, "ppod->m_pdevdata is null...");
    return DEV_STS_FAIL;
  }
  return (EDEVSTS)m_pstate->pdevdata->UnpackScanHistory(a_szFile, a_szFolder, a_posTimeRecord);
}
namespace {

// A record read again starts empty: no text and no further data files.
void ClearDeviceLog(DeviceLog* a_pdevicelog) {
  // The whole capacity is zeroed, not just iDataSize bytes, so no tail of a longer earlier text
  // survives behind a shorter new one. The capacity must be positive: the cast would turn a
  // negative one into a huge length.
  if (a_pdevicelog->pData && a_pdevicelog->iDataCapacity > 0)
    memset(a_pdevicelog->pData, 0, (size_t)a_pdevicelog->iDataCapacity);
  a_pdevicelog->iDataSize = 0;
  // Taken by reference, so the record's own entries change and not copies. An entry of -1 stands
  // for no file.
  for (int& offset : a_pdevicelog->aiDataFileOffset) offset = -1;
}

}  // namespace

// The caller fills in u32LogType and the buffer, and edbidfirmware for the imaging log. It gets
// back the type's name with either text in pData or a path in szFileName, depending on who owns
// the log. a_blWriteFile matters only to the version report.
EDEVSTS CDevImpl::GetLog(DeviceLog* a_pdevicelog, bool a_blWriteFile) {
  if (!a_pdevicelog) return DEV_STS_FAIL;
  // Emptied before the online check, so a caller refused because the scanner is away does not find
  // the previous log's text in its record.
  ClearDeviceLog(a_pdevicelog);
  if (GetDeviceStatus() != DEV_DEVICESTATUS_ONLINE) return DEV_STS_FAIL;
  CDatabase* database = m_pstate->pdatabase;
  CDbDatum* setting = database->Find(DB_ID_LOG);
  if (!setting) {
    OSLOG(OS_LOG_ERROR, "Unable to get hdbdatum of DB_ID_LOG...");
    return DEV_STS_FAIL;
  }
  // A type number the database does not list fails here, even where the switch below has a case
  // for it.
  const DbLookupEnum* type = database->LookupDbEnum(database->LookupEdbid(DB_ID_LOG), (int)a_pdevicelog->u32LogType);
  if (!type || !type->szLexicon) {
    OSLOG(OS_LOG_ERROR, "Unable to find the lookup for logtype...");
    return DEV_STS_FAIL;
  }
  // Copied before the read, so the name is set even when the read then fails.
  COsString::SStrCpy(a_pdevicelog->szName, sizeof a_pdevicelog->szName, type->szLexicon);
  CDevDevice* link = m_pstate->pdevdevice;
  switch (a_pdevicelog->u32LogType) {
    case DB_ID_LOG_ENUM_ACTIVITY:
    case DB_ID_LOG_ENUM_OPERATOR:
    case DB_ID_LOG_ENUM_SERVICE:
    case DB_ID_LOG_ENUM_TRACE:
    case DB_ID_LOG_ENUM_VERSION:
    case DB_ID_LOG_ENUM_EOL:
    case DB_ID_LOG_ENUM_METER:
      return link ? link->GetLog(a_pdevicelog) : DEV_STS_FAIL;
    case DB_ID_LOG_ENUM_INFO:
    case DB_ID_LOG_ENUM_GENERAL_XML:
      return GetVersionInfo(a_pdevicelog, a_blWriteFile);
    case DB_ID_LOG_ENUM_DRIVERDEBUG:
      // Only the path is handed back: pData stays empty and iDataSize stays 0, and success does
      // not say that the file exists.
      COsFile::PathSet(a_pdevicelog->szFileName, sizeof a_pdevicelog->szFileName,
                       g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY) : "");
      COsFile::PathAppend(a_pdevicelog->szFileName, sizeof a_pdevicelog->szFileName, "vsq.log");
      return DEV_STS_SUCCESS;
    case DB_ID_LOG_ENUM_IMAGINGDEBUG:
      // This helper returns nothing, so a missing component shows only as an empty record with a
      // success status.
      GetImagingDebugLog(a_pdevicelog);
      return DEV_STS_SUCCESS;
    case DB_ID_LOG_ENUM_SCANNERDEBUG:
      return link ? link->GetDebugLog(a_pdevicelog) : DEV_STS_FAIL;
    default:
      OSLOG(OS_LOG_ERROR, "Unknown DB_ID_LOG enum %d...", database->GetCurrentLong(setting));
      return DEV_STS_FAIL;
  }
}

// The image-processing component's debug log, parsed into the record as the
// device-manager library's would be; the component may have none.
void CDevImpl::GetImagingDebugLog(DeviceLog* a_pdevicelog) {
  CDevDevice* link = m_pstate->pdevdevice;
  CDevZibro* zibro = m_pstate->pdevzibro;
  // Both are needed: the component produces the answer and the device-manager link parses it into
  // the record.
  if (!link || !zibro) return;
  COsXmlTask* task = OsMemNew(COsXmlTask);
  if (!task) return;
  // The command has to be finalized before the task, and the task before ZibEntry is handed it.
  task->StartTask(0, 0, nullptr);
  task->StartCommand("getdebuglog", 1);
  task->FinalizeCommand("getdebuglog");
  task->FinalizeTask();
  // Kept once so that the component is asked about the same half the answer is then parsed for.
  const EDBID_FIRMWARE half = a_pdevicelog->edbidfirmware;
  link->Dispatch(zibro->ZibEntry(half, task), a_pdevicelog, false, half);
  OsMemDelete(task);
}
// Takes the log's name, not its number: the database lookup turns the name into the enum value the
// switch works on. Trace and general XML have no case here and end in the default failure,
// although GetLog can read both.
EDEVSTS CDevImpl::ClearLog(const char* a_szLogType) {
  // One non-null string then serves the trace line, the lookup and the error message.
  const char* name = a_szLogType ? a_szLogType : "";
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevImpl::ClearLog(%s)", name);
  CDatabase* database = m_pstate->pdatabase;
  CDbDatum* setting = database ? database->Find(DB_ID_LOG) : nullptr;
  if (!setting) {
    OSLOG(OS_LOG_ERROR, "Unable to get hdbdatum of DB_ID_LOG...");
    return DEV_STS_FAIL;
  }
  const DbLookupEnum* type = database->LookupLexiconEnum(database->LookupEdbid(DB_ID_LOG), name);
  if (!type) {
    OSLOG(OS_LOG_ERROR, "Unable to find the lookup for logtype %s...", name);
    return DEV_STS_FAIL;
  }
  CDevDevice* link = m_pstate->pdevdevice;
  switch ((int)type->u32Value) {
    case DB_ID_LOG_ENUM_ACTIVITY:
    case DB_ID_LOG_ENUM_OPERATOR:
    case DB_ID_LOG_ENUM_SERVICE:
      // Operator and service have no clear of their own; each of the three names clears the
      // activity log.
      return link ? link->ClearLog("activity") : DEV_STS_FAIL;
    case DB_ID_LOG_ENUM_VERSION:
    case DB_ID_LOG_ENUM_INFO:
    case DB_ID_LOG_ENUM_EOL:
    case DB_ID_LOG_ENUM_METER:
      // Nothing is cleared for these, yet the answer is success. The meters themselves are reset
      // by ClearMeters, which ResetScanner calls separately.
      return DEV_STS_SUCCESS;
    case DB_ID_LOG_ENUM_DRIVERDEBUG:
    case DB_ID_LOG_ENUM_IMAGINGDEBUG:
    case DB_ID_LOG_ENUM_SCANNERDEBUG:
      // The three are cleared together: asking for the scanner's debug log also empties the
      // driver's and the component's.
      return ClearDebugLogs();
    default:
      OSLOG(OS_LOG_ERROR, "Unknown DB_ID_LOG enum %d...", (int)type->u32Value);
      return DEV_STS_FAIL;
  }
}

// The component's and the device manager's debug logs are asked to clear
// (their answers do not count); the driver's own log is emptied here.
EDEVSTS CDevImpl::ClearDebugLogs() {
  CDevZibro* zibro = m_pstate->pdevzibro;
  CDatabase* database = m_pstate->pdatabase;
  COsXmlTask* task = OsMemNew(COsXmlTask);
  // Without the component, or without memory for the task, only this step is skipped; the two
  // other logs are still handled.
  if (zibro && task) {
    task->StartTask(0, 0, nullptr);
    task->StartCommand("clearlog", 1);
    task->AddArgument("logtype", "debug");
    task->FinalizeCommand("clearlog");
    task->FinalizeTask();
    zibro->ZibEntry(database->GetFirmware(), task);
  }
  // Outside the block above, because the task may have been allocated although there is no
  // component.
  OsMemDelete(task);
  if (m_pstate->pdevdevice) m_pstate->pdevdevice->ClearLog("debug");
  const char* file = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_VSQ_LOG) : "";
  // Only this step decides the method's result.
  if (COsFile::WriteFile(file, "", true, false, -1, 0) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Unabled to open log file %s", file);
    return DEV_STS_FAIL;
  }
  return DEV_STS_SUCCESS;
}

// ---------------------------------------------------------------------------
// The scanner reset: a report of the system, the versions and the activity
// log written under the user's folder, then the activity log and the meters
// cleared.

namespace {

// A short write counts as failure too: 80 of 100 bytes written gives false even with a success
// status.
bool WriteText(COsFile* a_posfile, const char* a_szText, unsigned long a_u64Length) {
  unsigned long written = 0;
  return a_posfile->Write(a_szText, a_u64Length, &written) == OS_STS_SUCCESS && written == a_u64Length;
}

// For terminated text only. Log contents go through the overload with a length, which does not
// stop at a zero byte.
bool WriteText(COsFile* a_posfile, const char* a_szText) {
  return WriteText(a_posfile, a_szText, (unsigned long)strlen(a_szText));
}

}  // namespace

// The log's file when it can be read, else its data.
void CDevImpl::WriteResetLog(COsFile* a_posfile, DeviceLog* a_pdevicelog, unsigned int a_u32Type,
                             const char* a_szHeading) {
  CDatabase* database = m_pstate->pdatabase;
  // The database's current log type is brought in line with the record before the device manager
  // is asked.
  database->SetCurrentLongFromId(DB_ID_LOG, (int)a_u32Type, false);
  a_pdevicelog->u32LogType = a_u32Type;
  if (m_pstate->pdevdevice) m_pstate->pdevdevice->GetLog(a_pdevicelog);
  // Written whatever the read gave, so a log that could not be had still shows as an empty
  // section.
  WriteText(a_posfile, a_szHeading);
  char* content = nullptr;
  unsigned long size = 0;
  // ReadFile allocates the content and it is freed here, while pData stays the caller's. A file
  // that is named but cannot be read falls through to the data.
  if (a_pdevicelog->szFileName[0] &&
      COsFile::ReadFile(a_pdevicelog->szFileName, &content, true, 0, &size, -1) == OS_STS_SUCCESS && content) {
    WriteText(a_posfile, content, size);
    OsMemFree(content);
  } else if (a_pdevicelog->pData && a_pdevicelog->iDataSize > 0) {
    WriteText(a_posfile, a_pdevicelog->pData, (unsigned long)a_pdevicelog->iDataSize);
  }
}

// Each failure ends the reset where it stands: if the report cannot be opened nothing is cleared,
// and if the activity log cannot be cleared the meters are left alone.
EDEVSTS CDevImpl::ResetScanner() {
  CDatabase* database = m_pstate->pdatabase;
  if (!database) return DEV_STS_FAIL;
  char path[OS_PATH_SIZE];
  COsString::SStrCpy(path, sizeof path, g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_USERROOTDIRECTORY) : "");
  const char* serial = database->GetCurrentStringFromId(DB_ID_SERIALNUMBER);
  // No separator is added, so the configured root must end in one: "/u/" with serial 123 gives
  // "/u/123.log".
  COsString::SStrCat(path, sizeof path, serial ? serial : "");
  COsString::SStrCat(path, sizeof path, ".log");
  COsFile report;
  if (report.Open(path, OS_FILEOPEN_CREATE, OS_FILEACCESS_WRITE, OS_FILESHARE_EXCLUSIVE) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Fail to open file %s", path);
    return DEV_STS_FAIL;
  }
  char line[1024];
  OsTimeRecord now = {};
  COsTime::GetLocalTime(&now, 0, nullptr);
  WriteText(&report, "[System Information]\r\n");
  // A value too long for the buffer is cut at 1023 characters, which also loses the line end.
  snprintf(line, sizeof line, "OS:           Build: %s\r\n", COsCfg::InfoGetString(OS_CFGINFO_OS_BUILDSTRING, 0, false));
  WriteText(&report, line);
  snprintf(line, sizeof line, "              Platform:  %s (%s)\r\n",
           COsCfg::InfoGetString(OS_CFGINFO_OS_NAMESTRING, 0, false),
           COsCfg::InfoGetString(OS_CFGINFO_OS_NAMERAWSTRING, 0, false));
  WriteText(&report, line);
  snprintf(line, sizeof line, "              Version:  %s\r\n",
           COsCfg::InfoGetString(OS_CFGINFO_OS_VERSIONSTRING, 0, false));
  WriteText(&report, line);
  snprintf(line, sizeof line, "              Username:  %s\r\n",
           COsCfg::InfoGetString(OS_CFGINFO_OS_USERNAME, 0, false));
  WriteText(&report, line);
  // The precision pads with zeros: 7 March 2024, 9:05 becomes 2024/03/07 09:05.
  snprintf(line, sizeof line, "              Date:  %.4d/%.2d/%.2d %.2d:%.2d\r\n", now.u16Year,
           now.u16Month, now.u16Day, now.u16Hour, now.u16Minute);
  WriteText(&report, line);
  WriteText(&report, "\r\n[General]\r\n");

  DeviceLog log = {};
  log.pData = (char*)OsMemAlloc(kResetLogSize);
  // A capacity of 0 keeps the record truthful when the allocation fails; the report then ends
  // after the [General] heading.
  log.iDataCapacity = log.pData ? kResetLogSize : 0;
  log.edbidfirmware = database->GetFirmware();
  log.u32LogType = 12;
  // Called directly and not through GetLog, which would refuse while the scanner is not online.
  if (log.pData && GetVersionInfo(&log, false) == DEV_STS_SUCCESS) {
    if (log.szCdName[0]) WriteText(&report, log.szCdName);
    if (log.szCdVersion[0]) {
      snprintf(line, sizeof line, "\r\n\r\n%s %s", database->LabelGet("about_version", "version: ", 0), log.szCdVersion);
      WriteText(&report, line);
    }
    WriteText(&report, "\r\n\r\n");
    if (log.iDataSize > 0) WriteText(&report, log.pData, (unsigned long)log.iDataSize);
  }
  if (log.pData) {
    WriteResetLog(&report, &log, DB_ID_LOG_ENUM_VERSION, "\r\n\r\n[Version]\r\n");
    WriteResetLog(&report, &log, DB_ID_LOG_ENUM_ACTIVITY, "\r\n[Log]\r\n");
  }
  OsMemFree(log.pData);
  // The file was opened exclusively, so it is released before the clearing starts.
  report.Close();
  EDEVSTS sts = ClearLog("activity");
  if (sts != DEV_STS_SUCCESS) {
    SetLastErrorText(database->LabelGet("messageclearlogfailed", "failed", 0));
    return sts;
  }
  sts = ClearMeters();
  // The activity log is already gone at this point, and a failure here does not bring it back.
  if (sts != DEV_STS_SUCCESS) {
    SetLastErrorText(database->LabelGet("messageclearmetersfailed", "failed", 0));
    return sts;
  }
  return DEV_STS_SUCCESS;
}
