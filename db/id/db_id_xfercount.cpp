/*
 * Writes out how many images to transfer. The order of the tests in MakeXml sets the priority:
 * preview first, then scan state or flatbed, then a sheet count, then the forced count, and last
 * the value passed in.
 */
#include "db/id/db_id_xfercount.h"

#include "db/id/rule/db_rule_counts.h"
#include "db/id/rule/db_rule.h"
#include "os/os_coslog.h"

EOSSTS CXFERCOUNT::FixAccess() {
  CDatabase* database = dbrule::Db();
  int source = database ? dbrule::Read(database->Find(DB_ID_PAPERSOURCE)) : 0;
  SetAccess(dbrule::counts::AccessFor(source, GetCurrentLong(), DB_ACCESS_READWRITEDISABLED));
  return OS_STS_SUCCESS;
}

EOSSTS CXFERCOUNT::FixCurrent() {
  // Clearing comes before the access step, since FixAccess hands the current count to the access
  // rule.
  if (dbrule::counts::ClearsCount(DB_ID_PAGECOUNT)) SetCurrentLong(0);
  if (dbrule::Changed(DB_ID_PAPERSOURCE)) FixAccess();
  return OS_STS_SUCCESS;
}

void CXFERCOUNT::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  CDatabase* database = dbrule::Db();
  if (!database) return;
  if (dbrule::Preview()) {
    int cameras = 0;
    // A preview asks for one image per enabled camera: front and rear color together give 2.
    for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++)
      if (database->GetCameraEnable((EDBBIN)bin)) cameras++;
    if (cameras == 0) {
      OSLOG(OS_LOG_PROGRAM, "There are no cameras enabled...");
      return;
    }
    CDbRange::MakeXml(cameras, a_edbdevicedata);
    return;
  }
  // This comes before the sheet count test, so a 0 is written here even if a sheet count is set.
  if (CDbDatum::TestDbState(DB_STATE_SCAN) || database->NeedScanFromFlatbed(false)) {
    CDbRange::MakeXml(0, a_edbdevicedata);
    return;
  }
  // A sheet count carries the image count in its own element.
  if (dbrule::Read(database->Find(DB_ID_PAGECOUNT)) > 0) return;
  long forced = dbrule::CfgNumber("ForceImageCount");
  // A forced count of 5 replaces a value of 20; a forced count below 1 leaves the 20.
  CDbRange::MakeXml(forced >= 1 ? forced : a_lValue, a_edbdevicedata);
}
