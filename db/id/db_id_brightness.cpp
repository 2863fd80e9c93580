/*
 * Ties brightness in a colour bin to that bin's colour brightness mode; in other bins FixAccess
 * leaves the access as it is.
 */
#include "db/id/db_id_brightness.h"

#include "db/id/rule/db_rule.h"

using namespace dbrule;

EOSSTS CBRIGHTNESS::FixAccess() {
  if (IsColorBin(GetBin()))
    SetAccess(Read(DB_ID_COLORBRIGHTNESSMODE, GetBin()) == DB_ID_COLORBRIGHTNESSMODE_ENUM_MANUAL
                  ? DB_ACCESS_READWRITE
                  : DB_ACCESS_READWRITEDISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS CBRIGHTNESS::FixCurrent() {
  if (ChangedInBin(DB_ID_COLORBRIGHTNESSMODE, GetBin())) FixAccess();
  return OS_STS_SUCCESS;
}
