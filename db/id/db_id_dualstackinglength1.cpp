#include "db/id/db_id_dualstackinglength1.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_dualstacking.h"

EOSSTS CDUALSTACKINGLENGTH1::FixAccess() {
  bool used = dbidrule::Current(DB_ID_DUALSTACKINGLENGTHMODE) != DB_ID_DUALSTACKINGLENGTHMODE_ENUM_NONE;
  SetAccess(dbidrule::DualStackingOn() && used ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS CDUALSTACKINGLENGTH1::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_DUALSTACKINGENABLED) || dbidrule::ChangedId(DB_ID_DUALSTACKINGLENGTHMODE)) return FixAccess();
  if (!dbidrule::ChangedId(DB_ID_DUALSTACKINGLENGTH2)) return OS_STS_SUCCESS;
  // Follow the second bound down, but never below this bound's own range.
  int second = dbidrule::Current(DB_ID_DUALSTACKINGLENGTH2);
  if (second < GetCurrentLong() && second >= GetMin()) SetCurrentLong(second);
  return OS_STS_SUCCESS;
}

EOSSTS CDUALSTACKINGLENGTH1::FixDefault() {
  return dbidrule::DualStackingLengthDefault(this, "dualstackinglength1");
}
