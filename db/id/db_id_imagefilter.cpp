/*
 * Opens the filter for editing while the halftone mode of its bin is adaptive and disables it
 * otherwise. The static helper takes the setting as a parameter, so another one can share the
 * rule.
 */
#include "db/id/db_id_imagefilter.h"

#include "db/id/rule/db_rule.h"

using namespace dbrule;

EOSSTS CIMAGEFILTER::FixAccessFromHalftone(CDbDatum* a_pdbdatum) {
  a_pdbdatum->SetAccess(IsAdaptiveHalftone(Read(DB_ID_HALFTONES, a_pdbdatum->GetBin())) ? DB_ACCESS_READWRITE
                                                                                        : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS CIMAGEFILTER::FixAccess() { return FixAccessFromHalftone(this); }

EOSSTS CIMAGEFILTER::FixCurrent() {
  if (ChangedInBin(DB_ID_HALFTONES, GetBin())) FixAccess();
  return OS_STS_SUCCESS;
}
