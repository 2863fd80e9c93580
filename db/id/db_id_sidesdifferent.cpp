/*
 * Makes the sides alike when the running pass was started by the sleeve becoming folded, except
 * during a profile load.
 */
#include "db/id/db_id_sidesdifferent.h"

#include "db/id/rule/db_rule.h"

EOSSTS CSIDESDIFFERENT::FixCurrent() {
  CDbDatum* sleeve = dbrule::Changed(DB_ID_SLEEVEDOCUMENT);
  if (!sleeve || sleeve->GetCurrentLong() != DB_ID_SLEEVEDOCUMENT_ENUM_FOLDED ||
      CDbDatum::TestDbState(DB_STATE_PROFILELOAD))
    return OS_STS_SUCCESS;
  SetCurrentLong(DB_ID_SIDESDIFFERENT_ENUM_FALSE);
  CDbDatum* merge = CDbDatum::DbDatumFind(0, DB_ID_IMAGEMERGE, DB_BIN_MACHINE);
  // The cast is unchecked, so the container type must be tested first.
  if (merge && merge->GetAccess() != DB_ACCESS_UNDEFINED && merge->GetContainerType() == DB_CONTAINERTYPE_ENUM)
    static_cast<CDbEnum*>(merge)->FixAccess();
  return OS_STS_SUCCESS;
}
