/*
 * A firmware change reruns FixDefault, which has the database decide this control's access under
 * the key "diagadfmotor".
 */
#include "db/id/db_id_diagtransportmotor.h"

#include "db/id/rule/db_rule.h"

EOSSTS CDIAGTRANSPORTMOTOR::FixCurrent() {
  if (dbrule::Changed(DB_ID_FIRMWARE)) FixDefault();
  return OS_STS_SUCCESS;
}

EOSSTS CDIAGTRANSPORTMOTOR::FixDefault() {
  dbrule::Db()->SetAccessDiag(this, "diagadfmotor");
  return OS_STS_SUCCESS;
}
