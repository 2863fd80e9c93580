/*
 * Reuses the mode-list builder of the background adjustment, passing its own key and the automatic
 * value plus one.
 */
#include "db/id/db_id_foregroundboldnessmode.h"

#include "db/id/db_id_backgroundadjustmode.h"

EOSSTS CFOREGROUNDBOLDNESSMODE::FixDefault() {
  return CBACKGROUNDADJUSTMODE::BuildModeList(this, "foregroundboldnessmode",
                                              DB_ID_FOREGROUNDBOLDNESSMODE_ENUM_AUTOMATIC + 1);
}
