/*
 * Allows editing only under a contrast halftone and mirrors the value between the front and rear
 * bitonal bins.
 */
#include "db/id/db_id_filterprocessing.h"

#include "db/id/rule/db_rule.h"

using namespace dbrule;

EOSSTS CFILTERPROCESSING::FixAccess() {
  SetAccess(IsContrastHalftone(Read(DB_ID_HALFTONES, GetBin())) ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS CFILTERPROCESSING::FixCurrent() {
  CDbDatum* own = Changed(DB_ID_FILTERPROCESSING);
  int other = GetBin() == DB_BIN_BITONAL_FRONT  ? DB_BIN_BITONAL_REAR
              : GetBin() == DB_BIN_BITONAL_REAR ? DB_BIN_BITONAL_FRONT
                                                : DB_BIN_SEARCH;
  // A change in the rear bin is copied to the front one and the reverse; for other bins the
  // partner stays DB_BIN_SEARCH and nothing is copied.
  if (own && other != DB_BIN_SEARCH && own->GetBin() == other) {
    SetCurrentLong(own->GetCurrentLong());
    FixAccess();
  }
  return OS_STS_SUCCESS;
}
