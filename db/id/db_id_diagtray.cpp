/*
 * A firmware change reruns FixDefault, which has the database decide this control's access under
 * the key "diagtray".
 */
#include "db/id/db_id_diagtray.h"

#include "db/id/rule/db_rule.h"

EOSSTS CDIAGTRAY::FixCurrent() {
  if (dbrule::Changed(DB_ID_FIRMWARE)) FixDefault();
  return OS_STS_SUCCESS;
}

EOSSTS CDIAGTRAY::FixDefault() {
  dbrule::Db()->SetAccessDiag(this, "diagtray");
  return OS_STS_SUCCESS;
}
