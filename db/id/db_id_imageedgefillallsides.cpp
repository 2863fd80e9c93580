/*
 * Follows the edge fill of its bin: without one the switch is disabled, and an undefined access
 * ends the default pass early.
 */
#include "db/id/db_id_imageedgefillallsides.h"

#include "db/id/db_id_imageedgetop.h"
#include "db/id/rule/db_rule.h"

using namespace dbrule;

EOSSTS CIMAGEEDGEFILLALLSIDES::FixAccess() {
  SetAccess(CIMAGEEDGETOP::IsFilled(GetBin()) ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS CIMAGEEDGEFILLALLSIDES::FixCurrent() {
  // A fill change in another bin also triggers this, harmlessly, as FixAccess tests only its own
  // bin.
  if (Changed(DB_ID_IMAGEEDGEFILL)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CIMAGEEDGEFILLALLSIDES::FixDefault() {
  if (Db()->FixAccessEdgeFill(this) == DB_ACCESS_UNDEFINED) return OS_STS_SUCCESS;
  return CDbEnum::FixDefault();
}
