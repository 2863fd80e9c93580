// Legacy INI profiles into XML profile files.
#include "db/db_cdbprofileitem.h"
#include "os/os_coslog.h"

EDBSTS CDbProfileItem::ConvertIni2Xml(const char* a_szFilename, bool, char*, unsigned int) {
  OSLOG(OS_LOG_ERROR, "legacy INI profile not converted...<%s>", a_szFilename ? a_szFilename : "");
  return DB_STS_FAIL;
}
