#include "db/id/db_id_xfercount.h"

#include "db/id/db_id_counts.h"
#include "db/id/db_id_rules.h"
#include "os/os_coslog.h"

EOSSTS CXFERCOUNT::FixAccess() {
  CDatabase* database = dbrules::Db();
  int source = database ? dbrules::Read(database->Find(DB_ID_PAPERSOURCE)) : 0;
  SetAccess(dbcounts::AccessFor(source, GetCurrentLong(), DB_ACCESS_READWRITEDISABLED));
  return OS_STS_SUCCESS;
}

EOSSTS CXFERCOUNT::FixCurrent() {
  if (dbcounts::ClearsCount(DB_ID_PAGECOUNT)) SetCurrentLong(0);
  if (dbrules::ModifiedOf(DB_ID_PAPERSOURCE)) FixAccess();
  return OS_STS_SUCCESS;
}

void CXFERCOUNT::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  CDatabase* database = dbrules::Db();
  if (!database) return;
  if (dbrules::Preview()) {
    int cameras = 0;
    for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++)
      if (database->GetCameraEnable((EDBBIN)bin)) cameras++;
    if (cameras == 0) {
      OSLOG(OS_LOG_PROGRAM, "There are no cameras enabled...");
      return;
    }
    CDbRange::MakeXml(cameras, a_edbdevicedata);
    return;
  }
  if (CDbDatum::TestDbState(DB_STATE_SCAN) || database->NeedScanFromFlatbed(false)) {
    CDbRange::MakeXml(0, a_edbdevicedata);
    return;
  }
  // A sheet count carries the image count in its own element.
  if (dbrules::Read(database->Find(DB_ID_PAGECOUNT)) > 0) return;
  long forced = dbrules::CfgNumber("ForceImageCount");
  CDbRange::MakeXml(forced >= 1 ? forced : a_lValue, a_edbdevicedata);
}
