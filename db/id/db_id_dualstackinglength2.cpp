#include "db/id/db_id_dualstackinglength2.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_dualstacking.h"

EOSSTS CDUALSTACKINGLENGTH2::FixAccess() {
  if (dbidrule::Current(DB_ID_DUALSTACKINGLENGTHMODE) != DB_ID_DUALSTACKINGLENGTHMODE_ENUM_BETWEEN)
    SetAccess(DB_ACCESS_HIDDEN);
  else
    SetAccess(dbidrule::DualStackingOn() ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS CDUALSTACKINGLENGTH2::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_DUALSTACKINGENABLED) || dbidrule::ChangedId(DB_ID_DUALSTACKINGLENGTHMODE)) return FixAccess();
  if (!dbidrule::ChangedId(DB_ID_DUALSTACKINGLENGTH1)) return OS_STS_SUCCESS;
  // Follow the first bound up, but never above this bound's own range.
  int first = dbidrule::Current(DB_ID_DUALSTACKINGLENGTH1);
  if (first > GetCurrentLong() && first <= GetMax()) SetCurrentLong(first);
  return OS_STS_SUCCESS;
}

EOSSTS CDUALSTACKINGLENGTH2::FixDefault() {
  return dbidrule::DualStackingLengthDefault(this, "dualstackinglength2");
}
