// The export and import commands of the DataEntry protocol: the device
// list written to a file, the profile list exported and imported, the
// diagnostic log package at once or with progress, and the history
// conversion.
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "db/db_cdatabase.h"
#include "dev/dev_cdev.h"
#include "dev/dev_cdevdata.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_cosfile_hostfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cosxmltask.h"

namespace {

// Passed to the read of the scanner service's list in DeviceList. A read that fails is no error
// there: the online state then comes from the marker files instead.
const int kListLockTimeoutMs = 5000;

}  // namespace

// Zero stands for a null or empty name, a failed stat and anything but a regular file, as well as
// for a file that is really empty, so a caller cannot tell these apart by the size.
unsigned long long DevDataFileSize(const char* a_szFile) {
  struct stat sb;
  return a_szFile && a_szFile[0] && stat(a_szFile, &sb) == 0 && S_ISREG(sb.st_mode) ? (unsigned long long)sb.st_size
                                                                                     : 0;
}

// ---------------------------------------------------------------------------
// Elements.

EOSSTS CDevDataXml::EnterTaskExport(OsXmlCallback*) { return StartRecord(&m_command.exportrecord); }

// Import has no record of its own: its elements fill m_command.exportrecord, the one
// ExitTaskImport reads, so a change to that record touches both commands.
EOSSTS CDevDataXml::EnterTaskImport(OsXmlCallback* a_posxmlcallback) { return EnterTaskExport(a_posxmlcallback); }

// Makes one element handler per use. The sizeof gives the capacity only while the field is a char
// array inside the record; a pointer field would pass the size of the pointer.
#define DEV_EXPORT_PATH(handler, field)                                                                     \
  EOSSTS CDevDataXml::handler(OsXmlCallback* a_posxmlcallback) {                                            \
    return TakeText(m_command.exportrecord.field, sizeof m_command.exportrecord.field, a_posxmlcallback,    \
                    OS_XMLFIELD_PATH);                                                                      \
  }
DEV_EXPORT_PATH(EnterTaskExportId, szId)
DEV_EXPORT_PATH(EnterTaskExportFilename, szFileName)
DEV_EXPORT_PATH(EnterTaskExportText, szText)
DEV_EXPORT_PATH(EnterTaskExportSource, szSource)
DEV_EXPORT_PATH(EnterTaskExportDestination, szDestination)
DEV_EXPORT_PATH(EnterTaskImportId, szId)
DEV_EXPORT_PATH(EnterTaskImportFilename, szFileName)
#undef DEV_EXPORT_PATH

EOSSTS CDevDataXml::EnterTaskExportAction(OsXmlCallback* a_posxmlcallback) {
  // Taken without OS_XMLFIELD_PATH, unlike the fields above. ExportRulog compares this text with
  // "begin".
  return TakeText(m_command.exportrecord.szAction, sizeof m_command.exportrecord.szAction, a_posxmlcallback);
}

EOSSTS CDevDataXml::EnterTaskExportModeldir(OsXmlCallback* a_posxmlcallback) {
  return TakeText(m_command.exportrecord.szModelDir, sizeof m_command.exportrecord.szModelDir, a_posxmlcallback);
}

EOSSTS CDevDataXml::EnterTaskExportSaveimages(OsXmlCallback* a_posxmlcallback) {
  // Only the exact text "true" switches the flag on; "TRUE", "1" or a padded " true" leave it
  // false.
  m_command.exportrecord.blSaveImages = !strcmp(a_posxmlcallback->szContent, "true");
  return OS_STS_SUCCESS;
}

EOSSTS CDevDataXml::EnterTaskExportSkipcreation(OsXmlCallback* a_posxmlcallback) {
  m_command.exportrecord.blSkipCreation = !strcmp(a_posxmlcallback->szContent, "true");
  return OS_STS_SUCCESS;
}

// ---------------------------------------------------------------------------
// The commands.

void CDevDataXml::AnswerDataFile(const char* a_szId, const char* a_szFileName, unsigned long long a_u64Size) {
  // The reply is built strictly from the outside in: the task opens first, then the command, then
  // its arguments, and the two are closed in reverse order.
  m_posxmltask->StartTask((int)m_u32TaskCounter, (int)m_u32AnsweredId, "success");
  m_posxmltask->StartCommand("reportdatafile", 1);
  m_posxmltask->AddArgument("id", a_szId);
  m_posxmltask->AddArgumentSafe("filename", a_szFileName);
  m_posxmltask->AddArgument("size", (unsigned long)a_u64Size);
  m_posxmltask->FinalizeCommand("reportdatafile");
  m_posxmltask->FinalizeTask();
}

// Dispatches on szId. Each branch sends its own answer and returns OS_STS_SUCCESS even when the
// command failed, so failure reaches the caller as the word in the answer and not as a status.
EOSSTS CDevDataXml::ExitTaskExport(OsXmlCallback*) {
  DevDataExport& record = m_command.exportrecord;
  const char* id = record.szId;
  if (!strcmp(id, "devicelist")) return ExportDeviceList();
  if (!strcmp(id, "rulog")) return ExportRulog(false);
  if (!strcmp(id, "rulogprogress")) return ExportRulog(true);
  if (!strcmp(id, "profilelist")) {
    // There is no else branch because ProfileListReady has already answered "fail" when it returns
    // false; a second Answer here would reply twice to one command.
    if (ProfileListReady())
      Answer(m_pdatabase->ProfileExport(record.szFileName) == DB_STS_SUCCESS ? "success" : "fail");
    return OS_STS_SUCCESS;
  }
  if (!strcmp(id, "historytoxml")) {
    // HistoryToXml returns the answer word itself, so it needs no translation from a status.
    Answer(HistoryToXml(record.szSource, record.szDestination));
    return OS_STS_SUCCESS;
  }
  // An unknown or empty id ends here, so that it too gets an answer.
  Answer("fail");
  return OS_STS_SUCCESS;
}

EOSSTS CDevDataXml::ExitTaskImport(OsXmlCallback*) {
  DevDataExport& record = m_command.exportrecord;
  if (strcmp(record.szId, "profilelist") != 0) {
    Answer("fail");
  } else if (ProfileListReady()) {
    const EDBSTS sts = m_pdatabase->ProfileImport(record.szFileName, true, record.szUserName);
    Answer(sts == DB_STS_SUCCESS ? "success" : "fail");
  }
  return OS_STS_SUCCESS;
}

// A profile list command names its file and has a database; otherwise it
// is answered fail here.
bool CDevDataXml::ProfileListReady() {
  // Checked before the database is created. No default name is reserved for a profile list, unlike
  // for the device list and the log package.
  if (!m_command.exportrecord.szFileName[0]) {
    OSLOG(OS_LOG_ERROR, "Must specify a filename for <profilelist>...");
    Answer("fail");
    return false;
  }
  if (!DatabaseCreate()) {
    OSLOG(OS_LOG_PROGRAM, "OsMemNew failed...");
    Answer("fail");
    return false;
  }
  return true;
}

EOSSTS CDevDataXml::ExportDeviceList() {
  DevDataExport& record = m_command.exportrecord;
  // The reserved name is written back into the record, which is how AnswerDataFile can tell the
  // caller where the list went.
  if (!record.szFileName[0] && !DefaultExportFile(record.szFileName, sizeof record.szFileName)) {
    Answer("fail");
    return OS_STS_SUCCESS;
  }
  if (!DeviceList(record.szFileName, record.szUserName, &record.u64Size)) {
    // Removes only a name that DefaultExportFile reserved and still holds; a file name the caller
    // supplied matches no hold and is left alone.
    DropExportFile(record.szFileName);
    Answer("fail");
    return OS_STS_SUCCESS;
  }
  AnswerDataFile("devicelist", record.szFileName, record.u64Size);
  return OS_STS_SUCCESS;
}

EOSSTS CDevDataXml::ExportRulog(bool a_blProgress) {
  DevDataExport& record = m_command.exportrecord;
  // A plain rulog always begins, whatever szAction holds. For rulogprogress only the action
  // "begin" does; other actions skip the naming and the check below and pass szFileName on as it
  // came.
  const bool begin = !a_blProgress || !strcmp(record.szAction, "begin");
  if (begin && !record.szFileName[0] && !DefaultExportFile(record.szFileName, sizeof record.szFileName)) {
    Answer("fail");
    return OS_STS_SUCCESS;
  }
  // The package is written whole at its name; a name that no file may take
  // is refused before the logs are gathered.
  if (begin && !OsFileMayReplace(record.szFileName)) {
    Answer("fail");
    return OS_STS_SUCCESS;
  }
  // Both must exist before m_pdev is used below. The device is not created when the database
  // fails.
  if (!DatabaseCreate() || !DevCreate()) {
    OSLOG(OS_LOG_PROGRAM, "OsMemNew failed...");
    Answer("fail");
    return OS_STS_SUCCESS;
  }
  if (a_blProgress) {
    // SaveLogProgress is handed the open task, so it must run between StartTask and FinalizeTask.
    // No result word is given, as the outcome is not known yet, and no data file answer follows on
    // this path.
    m_posxmltask->StartTask((int)m_u32TaskCounter, (int)m_u32AnsweredId, nullptr);
    m_pdev->SaveLogProgress(record.szAction, m_posxmltask, record.szFileName, record.szText, record.blSaveImages,
                            false, record.szModelDir, record.blSkipCreation);
    m_posxmltask->FinalizeTask();
    return OS_STS_SUCCESS;
  }
  const EDEVSTS sts = m_pdev->SaveLog(record.szFileName, record.szText, record.blSaveImages, false,
                                      record.szModelDir, record.blSkipCreation);
  if (sts != DEV_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Fail to save rulog %d <%s>...", (int)sts, record.szFileName);
    DropExportFile(record.szFileName);
    Answer("fail");
    return OS_STS_SUCCESS;
  }
  // Measured on disk after the package is saved, since SaveLog returns only a status.
  record.u64Size = DevDataFileSize(record.szFileName);
  AnswerDataFile("rulog", record.szFileName, record.u64Size);
  return OS_STS_SUCCESS;
}

// ---------------------------------------------------------------------------
// The device list.

// The scanner service's list names the device, or else its online marker is
// held open by another process; a marker nobody holds is left over from a
// process that ended without removing it, and goes.
bool CDevDataXml::DeviceOnline(const char* a_szSerialNumber, const char* a_szFolder, const char* a_szList) {
  // A list that was read decides alone: a device missing from it is offline even if its marker is
  // held.
  if (a_szList) {
    // The serial number may be written as CDATA or as plain text, so both forms are searched. The
    // tags on both sides keep "123" from matching "<serialnumber>1234</serialnumber>".
    const std::string cdata = std::string("<serialnumber><![CDATA[") + a_szSerialNumber + "]]></serialnumber>";
    const std::string plain = std::string("<serialnumber>") + a_szSerialNumber + "</serialnumber>";
    return strstr(a_szList, cdata.c_str()) || strstr(a_szList, plain.c_str());
  }
  char marker[OS_PATH_SIZE];
  COsFile::PathSet(marker, sizeof marker, a_szFolder);
  COsFile::PathAppend(marker, sizeof marker, "online");
  if (!COsFile::Exists(marker)) {
    OSLOGDBG(OS_LOG_INFO, "<devicelist> SN %s; offline", a_szSerialNumber);
    return false;
  }
  COsFile file;
  // The exclusive open is the test for a holder: failing to get it counts as online, getting it
  // means that nobody holds the marker.
  if (file.Open(marker, OS_FILEOPEN_TEMPORARY, OS_FILEACCESS_WRITE, OS_FILESHARE_EXCLUSIVE) != OS_STS_SUCCESS) {
    OSLOGDBG(OS_LOG_INFO, "<devicelist> SN %s; online (ignore CreateFile error above)", a_szSerialNumber);
    return true;
  }
  file.Close();
  OSLOGDBG(OS_LOG_INFO, "<devicelist> SN %s; offline", a_szSerialNumber);
  return false;
}

bool CDevDataXml::DeviceList(const char* a_szFile, const char* a_szUserName, unsigned long long* a_pu64Size) {
  char listFile[OS_PATH_SIZE];
  if (a_szUserName && a_szUserName[0]) {
    if (!g_poscfg || !g_poscfg->GetUsersFolder(a_szUserName, listFile, sizeof listFile)) listFile[0] = 0;
  } else {
    COsFile::PathSet(listFile, sizeof listFile, OsCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_ROOTCOMMONDIRECTORY));
  }
  COsFile::PathAppend(listFile, sizeof listFile, "vsscannerservice");
  COsFile::PathAppend(listFile, sizeof listFile, "lists");
  COsFile::PathAppend(listFile, sizeof listFile, OsCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL));
  // Joined as a suffix and not as a path part: a model directory "abc" gives
  // "vsscannerservice/lists/abc.pnp.list".
  COsString::SStrCat(listFile, sizeof listFile, ".pnp.list");
  char* list = nullptr;
  // From here on, every return has to free the list if there is one.
  if (COsFile::ReadFile(listFile, &list, true, 0, nullptr, kListLockTimeoutMs) != OS_STS_SUCCESS) list = nullptr;

  // A name no new file may take (a folder, a FIFO) is refused before the
  // list is gathered; the list is written whole, by a rename over the name.
  if (!OsFileMayReplace(a_szFile)) {
    OSLOG(OS_LOG_PROGRAM, "Open failed...<%s>", a_szFile);
    if (list) OsMemFree(list);
    return false;
  }
  char folder[OS_PATH_SIZE];
  // Fills in the folder and takes the data lock. No serial number is passed, as the walk covers
  // all device folders. Once this succeeds, the function must run through to DataUnlock at its
  // end.
  if (!DataDirectorySetAndLock(folder, sizeof folder, nullptr, 0, nullptr, DB_FIRMWARE_NONE, nullptr, nullptr)) {
    OSLOG(OS_LOG_PROGRAM, "Lock failed...");
    if (list) OsMemFree(list);
    return false;
  }
  LogInfo* log = CDevDataLog::AllocLogInfo(nullptr, nullptr);
  bool ok = log != nullptr;
  std::string text = "<devicelist>";
  OsFileInfo info = {};
  // Without a log record the search is never started, but control still reaches the shared cleanup
  // that releases the lock and the list.
  EOSSTS found = ok ? COsFile::FindFirst((std::string(folder) + "/*").c_str(), &info) : OS_STS_FAIL;
  for (; ok && found == OS_STS_SUCCESS; found = COsFile::FindNext(&info)) {
    // The leading dot rules out "." and ".." as well as hidden folders. The continue still
    // advances, because FindNext sits in the loop's own step.
    if (info.eosfiletype != OS_FILETYPE_DIRECTORY || info.szName[0] == '.') continue;
    // The name goes into the list as it is: a folder that no serial number
    // names (made by hand, or by an earlier version) is no device of the
    // list, and a name that XML cannot hold would spoil the whole file.
    if (!OsFileIsSerialName(info.szName)) {
      OSLOG(OS_LOG_ERROR, "<devicelist> not a serial number, folder left out...<%s>",
            OsFileLogName(info.szName).c_str());
      continue;
    }
    const bool online = DeviceOnline(info.szName, info.szAbsolutePath, list);
    // One record serves all devices, so it is reset before each gather to keep one device's text
    // out of the next.
    CDevDataLog::InitLogInfo(log);
    CDevDataLog::GatherInfo(log, GLI_TYPE_DEVICELIST, info.szAbsolutePath, DB_FIRMWARE_ADF);
    text += "\n\t<device>";
    text += online ? "\n\t\t<deviceonline>true</deviceonline>" : "\n\t\t<deviceonline>false</deviceonline>";
    text += "\n";
    text += log->szText;
    text += "\n\t</device>";
  }
  COsFile::FindClose(&info);
  // With no device folder the text is just the two tags and a newline, 26 bytes, and the export
  // still succeeds.
  text += "\n</devicelist>";
  // Written while the data lock is still held, and only if the log record could be allocated.
  if (ok && OsFileReplaceWhole(a_szFile, text) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "Open failed...<%s>", a_szFile);
    ok = false;
  }
  *a_pu64Size = ok ? text.size() : 0;
  CDevDataLog::FreeLogInfo(&log);
  DataUnlock();
  if (list) OsMemFree(list);
  return ok;
}
