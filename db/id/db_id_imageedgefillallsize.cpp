/*
 * Needs an edge fill that is both active and offered in its bin, and copies its value from the
 * all-sides switch.
 */
#include "db/id/db_id_imageedgefillallsize.h"

#include "db/id/db_id_imageedgetop.h"
#include "db/id/rule/db_rule.h"

using namespace dbrule;

EOSSTS CIMAGEEDGEFILLALLSIZE::FixAccess() {
  bool on = CIMAGEEDGETOP::IsFilled(GetBin()) && Offered(DB_ID_IMAGEEDGEFILL, GetBin());
  SetAccess(on ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS CIMAGEEDGEFILLALLSIZE::FixCurrent() {
  CDbDatum* allSides = ChangedInBin(DB_ID_IMAGEEDGEFILLALLSIDES, GetBin());
  // A fill change comes first and refreshes the access only. Otherwise a change of the all-sides
  // switch in this bin is copied as the new value, with the access left alone.
  if (Changed(DB_ID_IMAGEEDGEFILL))
    FixAccess();
  else if (allSides)
    SetCurrentLong(allSides->GetCurrentLong());
  return OS_STS_SUCCESS;
}

EOSSTS CIMAGEEDGEFILLALLSIZE::FixDefault() {
  if (Db()->FixAccessEdgeFill(this) == DB_ACCESS_UNDEFINED) return OS_STS_SUCCESS;
  return CDbEnum::FixDefault();
}
