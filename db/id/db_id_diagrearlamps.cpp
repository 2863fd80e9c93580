/*
 * A firmware change reruns FixDefault, which has the database decide this control's access under
 * the key "diaglamprear".
 */
#include "db/id/db_id_diagrearlamps.h"

#include "db/id/rule/db_rule.h"

EOSSTS CDIAGREARLAMPS::FixCurrent() {
  if (dbrule::Changed(DB_ID_FIRMWARE)) FixDefault();
  return OS_STS_SUCCESS;
}

EOSSTS CDIAGREARLAMPS::FixDefault() {
  dbrule::Db()->SetAccessDiag(this, "diaglamprear");
  return OS_STS_SUCCESS;
}
