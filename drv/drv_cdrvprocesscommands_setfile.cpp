// The data-file and profile-item forms of a set command: a profile group
// applied from a file the host names, an override document, and the
// profile made current by its name.
#include <cstring>

#include "db/db_cdatabase.h"
#include "drv/drv_cdriver.h"
#include "drv/drv_cdrvprocesscommands.h"
#include "drv/drv_cdrvoverride.h"
#include "drv/drv_cdrvprocesscommandsbody.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosxmltask.h"

namespace {

bool IsProfileGroup(const char* a_szId) {
  for (const char* group : {"profileall", "profileiaprinter", "profilenoiaprinter", "profilesortbarcode"})
    if (strcmp(a_szId, group) == 0) return true;
  return false;
}

// Reads exactly a_iSize bytes of the file into the record's buffer, grown
// when it is smaller than the text and its terminator need.
bool ReadOverride(DeviceLog* a_pdevicelog, const char* a_szFile, int a_iSize) {
  COsFile file;
  EOSSTS sts = file.Open(a_szFile, OS_FILEOPEN_EXISTING, OS_FILEACCESS_READ, OS_FILESHARE_EXCLUSIVE);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Failed to open override file...<%d>", (int)sts);
    return false;
  }
  const unsigned long needed = (unsigned long)a_iSize + 16;
  if ((unsigned long)a_pdevicelog->iDataCapacity < needed) {
    OsMemFree(a_pdevicelog->pData);
    a_pdevicelog->pData = static_cast<char*>(OsMemAlloc(needed));
    a_pdevicelog->iDataCapacity = a_pdevicelog->pData ? (int)needed : 0;
    if (!a_pdevicelog->pData) {
      OSLOG(OS_LOG_ERROR, "OsMemAlloc failed ...");
      return false;
    }
  }
  memset(a_pdevicelog->pData, 0, (size_t)a_pdevicelog->iDataCapacity);
  unsigned long read = 0;
  sts = file.Read(a_pdevicelog->pData, (unsigned long)a_iSize, &read);
  file.Close();
  if (sts != OS_STS_SUCCESS || read != (unsigned long)a_iSize) {
    OSLOG(OS_LOG_ERROR, "Failed to read override file...<%d>", (int)sts);
    return false;
  }
  a_pdevicelog->iDataSize = a_iSize;
  return true;
}

}  // namespace

int CDrvProcessCommands::SetDataFile() {
  const DrvCommandArea& area = m_pbody->commandarea;
  if (strcmp(area.szId, "customoverride") == 0) return SetCustomOverride();
  if (!IsProfileGroup(area.szId)) {
    OSLOG(OS_LOG_ERROR, "Unsupported lexicon id for <datafile>...");
    ReplyStatus("fail");
    return DB_STS_FAIL;
  }
  if (!area.datafile.szFileName[0]) {
    OSLOG(OS_LOG_ERROR, "Must specify filename...");
    ReplyStatus("badvalue");
    return DB_STS_BADVALUE;
  }
  if (area.datafile.iDataSize == 0) {
    OSLOG(OS_LOG_ERROR, "Must specify file size...");
    ReplyStatus("badvalue");
    return DB_STS_BADVALUE;
  }
  const EDBSTS sts =
      m_pbody->pdatabase->ProfileSetCurrent(area.szId, area.datafile.szFileName, (unsigned int)area.datafile.iDataSize);
  ReplyStatus(sts == DB_STS_SUCCESS ? "success" : "fail");
  return sts;
}

// The host's file is read and left where it is: the driver removes only
// files it made itself.
int CDrvProcessCommands::SetCustomOverride() {
  const DrvDataFile& datafile = m_pbody->commandarea.datafile;
  DeviceLog* record = m_pbody->pdriver ? m_pbody->pdriver->GetDeviceLog() : nullptr;
  if (!record) {
    OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
    ReplyStatus("fail");
    return DB_STS_FAIL;
  }
  if (datafile.iDataSize < 0 || !ReadOverride(record, datafile.szFileName, datafile.iDataSize)) {
    if (datafile.iDataSize < 0) OSLOG(OS_LOG_ERROR, "Failed to read override file...<%d>", datafile.iDataSize);
    ReplyStatus("fail");
    return DB_STS_FAIL;
  }
  COverride* parser = m_pbody->poverride;
  const EOSSTS setup = parser ? parser->SetupDispatchTemplate() : OS_STS_FAIL;
  if (setup != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Failed to SetupDispatchTemplate for override...<%d>", (int)setup);
    ReplyStatus("fail");
    return DB_STS_FAIL;
  }
  if (parser->Process(record->pData, m_pbody->pdatabase) != OS_STS_SUCCESS) {
    ReplyStatus("fail");
    return DB_STS_FAIL;
  }
  ReplyStatus("success");
  return DB_STS_SUCCESS;
}

int CDrvProcessCommands::SetProfileItem() {
  CDatabase* database = m_pbody->pdatabase;
  const DrvCommandArea& area = m_pbody->commandarea;
  if (strcmp(area.szId, "profile") != 0) {
    OSLOG(OS_LOG_ERROR, "Unrecognized id %s...", area.szId);
    ReplyStatus("fail");
    return DB_STS_FAIL;
  }
  if (database->ProfileSetCurrent(area.szSetValue ? area.szSetValue : "") != DB_STS_SUCCESS) {
    ReplyStatus("fail");
    return DB_STS_FAIL;
  }
  StartReply("success");
  {
    // The report is copied and released before another thread's report
    // can take the profile list's builder.
    DbLock lock(database);
    const char* list = database->ProfileReportProfileList();
    if (list) database->GetXmlTask()->AddPassThrough(list, 0, 0);
    database->ProfileFree();
  }
  CreateTaskReportGetSet(nullptr, true, true);
  // The profile is current now, whatever its reports take.
  FinishReply(true);
  return DB_STS_SUCCESS;
}
