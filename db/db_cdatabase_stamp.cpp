// Stamp graphics added to and deleted from the user's stamp folder; the
// stamp graphic setting then lists the folder again.
#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbnotify.h"
#include "db/db_dbstampfile.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosxml.h"

namespace {

bool ReadRequest(const char* a_szXml, char* a_szPath) {
  a_szPath[0] = 0;
  return a_szXml &&
         COsXml::GetContent(a_szXml, "<stampgraphicfilename>", "</stampgraphicfilename>", a_szPath,
                            DB_STAMP_PATH_SIZE, true) &&
         a_szPath[0];
}

}  // namespace

bool CDatabase::StampFolder(char* a_szFolder) {
  const char* profiles = ProfileGetUserProfileDirectory();
  if (profiles && OsFilePathJoin(a_szFolder, DB_STAMP_PATH_SIZE, profiles, "stamps")) return true;
  OSLOG(OS_LOG_ERROR, "Error - No stamp folder...");
  return false;
}

// The setting lists the folder again and counts as differing from the
// applied profile.
void CDatabase::StampGraphicRelist(const char* a_szSelect) {
  CDbDatum* datum = Find(DB_ID_STAMPGRAPHICFILENAME);
  if (!datum) return;
  FixCurrentAll(datum);
  const DbLookupEnum* entry = a_szSelect ? LookupLexiconEnum(datum->GetLookup2(), a_szSelect) : nullptr;
  if (entry) SetCurrentLong(datum, (int)entry->u32Value, false);
  NotifySet(DB_NOTIFY_PROFILES, datum);
}

EDBSTS CDatabase::StampGraphicAdd(const char* a_szXml) {
  DbLock lock(this);
  OSLOGDBG(OS_LOG_TRACE, ">>> StampGraphicAdd...");
  NotifyResetAll();
  char source[DB_STAMP_PATH_SIZE];
  if (!ReadRequest(a_szXml, source) || !COsFile::Exists(source)) {
    OSLOG(OS_LOG_ERROR, "Error - Cannot add StampGraphic. Provided file does not exist...");
    return DB_STS_FAIL;
  }
  if (!IsStampGraphicSizeValid(source)) {
    OSLOG(OS_LOG_ERROR, "Error - Cannot add StampGraphic. Provided file exceeds max size...");
    return DB_STS_FAIL;
  }
  char folder[DB_STAMP_PATH_SIZE];
  char destination[DB_STAMP_PATH_SIZE];
  if (!StampFolder(folder) || DbStampFileCopy(folder, source, destination) != DB_STS_SUCCESS) return DB_STS_FAIL;
  StampGraphicRelist(destination);
  return DB_STS_SUCCESS;
}

// Only a graphic of the stamp folder is ever deleted: the request names a
// file, and nothing outside the folder is the GUI's to remove.
EDBSTS CDatabase::StampGraphicDelete(const char* a_szXml) {
  DbLock lock(this);
  OSLOGDBG(OS_LOG_TRACE, ">>> StampGraphicDelete...");
  NotifyResetAll();
  char path[DB_STAMP_PATH_SIZE];
  char folder[DB_STAMP_PATH_SIZE];
  EDBSTS sts = DB_STS_SUCCESS;
  if (ReadRequest(a_szXml, path)) sts = StampFolder(folder) ? DbStampFileDelete(folder, path) : DB_STS_FAIL;
  StampGraphicRelist(nullptr);
  return sts;
}
