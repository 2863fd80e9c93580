/*
 * Builds the noise filter list from the scanner's configuration and takes access from the halftone
 * rule shared with the image filter.
 */
#include "db/id/db_id_noisefilter.h"

#include "db/id/db_id_imagefilter.h"
#include "db/id/rule/db_rule.h"

using namespace dbrule;

namespace {
// The noise filters the model may list, by value.
const int kLastNoiseFilter = 6;
}  // namespace

EOSSTS CNOISEFILTER::FixAccess() { return CIMAGEFILTER::FixAccessFromHalftone(this); }

EOSSTS CNOISEFILTER::FixCurrent() {
  // Only a halftone change in this setting's own bin matters.
  if (ChangedInBin(DB_ID_HALFTONES, GetBin())) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CNOISEFILTER::FixDefault() {
  CDatabase* db = Db();
  // Without configured filters the existing list and default stay.
  if (!db->ConfigEnumGetFirst("filternoise", DB_CONFIG_TARGET_SCANNER)) return OS_STS_SUCCESS;
  db->BuildOrderedListFromDbConfig(this, 1, kLastNoiseFilter, "filternoise", DB_CONFIG_TARGET_SCANNER);
  if (GetDefaultItemCount() == 0)
    SetAccess(DB_ACCESS_UNDEFINED);
  else if (!HasDefaultItem(GetDefaultLong()))
    SetDefaultLong(GetDefaultItem(0));
  return OS_STS_SUCCESS;
}
