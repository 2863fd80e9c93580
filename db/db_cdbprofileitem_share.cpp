// The values every profile shares while their switches say so.  The shared
// record starts from the settings' defaults; reading and writing the file
// "profile.share" and converting legacy INI profiles come with the
// profile periphery.
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdbprofileitem.h"
#include "db/db_cdbprofileitembody.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

EDBSTS CDbProfileItem::LoadShare(bool) {
  if (!m_pbody) return DB_STS_FAIL;
  DbProfileShare*& share = m_pbody->pdbprofileshare;
  if (!share) {
    share = static_cast<DbProfileShare*>(OsMemAlloc(sizeof(DbProfileShare)));
    if (!share) {
      OSLOG(OS_LOG_ERROR, "OsMemAlloc failed...");
      return DB_STS_FAIL;
    }
    memset(share, 0, sizeof *share);
  }
  CDatabase* database = m_pbody->pdatabase;
  const struct {
    EDBID edbid;
    int* piValue;
  } entries[] = {{DB_ID_ENERGYSTAR, &share->iEnergyStar},
                 {DB_ID_POWEROFFTIMEOUT, &share->iPowerOffTimeout},
                 {DB_ID_POWEROFFTIMEOUTENABLED, &share->iPowerOffTimeoutEnabled},
                 {DB_ID_ADFTIMEOUTENABLED, &share->iAdfTimeoutEnabled},
                 {DB_ID_TRANSPORTTIMEOUT, &share->iTransportTimeout},
                 {DB_ID_TRANSPORTTIMEOUTRESPONSE, &share->iTransportTimeoutResponse},
                 {DB_ID_TRANSPORTAUTOSTART, &share->iTransportAutoStart}};
  for (const auto& entry : entries)
    if (database->IsIdSupported(entry.edbid)) *entry.piValue = database->GetDefaultLongFromId(entry.edbid);
  return DB_STS_SUCCESS;
}

EDBSTS CDbProfileItem::SaveShare() { return DB_STS_SUCCESS; }

EDBSTS CDbProfileItem::UpdateShare(EDBID) { return DB_STS_SUCCESS; }

const DbProfileShare* CDbProfileItem::GetShare() { return m_pbody ? m_pbody->pdbprofileshare : nullptr; }

EDBSTS CDbProfileItem::ConvertIni2Xml(const char* a_szFilename, bool, char*, unsigned int) {
  OSLOG(OS_LOG_ERROR, "legacy INI profile not converted...<%s>", a_szFilename ? a_szFilename : "");
  return DB_STS_FAIL;
}
