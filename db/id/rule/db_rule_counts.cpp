/*
 * Decides when a count must give way and which access it gets, from the pass's changed datum, the
 * paper source and the configuration; nothing is stored here.
 */
#include "db/id/rule/db_rule_counts.h"

#include "db/id/rule/db_rule.h"

namespace dbrule::counts {

bool ClearsCount(EDBID a_edbidOther) {
  CDbDatum* modified = CDbDatum::GetModified();
  if (!modified) return false;
  int value = CDbDatum::GetModifiedLong();
  EDBID id = modified->GetId();
  return (id == DB_ID_BATCHCOUNTENABLED && value == DB_ID_BATCHCOUNTENABLED_ENUM_TRUE) ||
         (id == DB_ID_CROPPINGMODE && value == DB_ID_CROPPINGMODE_ENUM_LONGPAPER) || (id == a_edbidOther && value >= 1);
}

EDBACCESS AccessFor(int a_iPaperSource, int a_iValue, EDBACCESS a_edbaccessLimited) {
  // A flatbed count of 1 or less stays editable. From 2 up the configuration decides: a count of 3
  // with ForceRepeatPlaten at 0 gets the limited access.
  if (a_iPaperSource != DB_ID_PAPERSOURCE_ENUM_FLATBED || a_iValue <= 1) return DB_ACCESS_READWRITE;
  return dbrule::CfgNumber("ForceRepeatPlaten") != 0 ? DB_ACCESS_READWRITE : a_edbaccessLimited;
}

bool Quiet() {
  CDatabase* database = dbrule::Db();
  return database && !dbrule::Preview() && !CDbDatum::TestDbState(DB_STATE_SCAN) && !database->NeedScanFromFlatbed(false);
}

}  // namespace dbrule::counts
