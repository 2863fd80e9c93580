/*
 * Decides whether the threshold can be edited: a color camera disables it, a bitonal one opens it
 * for two halftone modes, and a halftone change in the same bin repeats the decision.
 */
#include "db/id/db_id_threshold.h"

#include "db/id/rule/db_rule.h"

using namespace dbrule;

EOSSTS CTHRESHOLD::FixAccess() {
  int bin = GetBin();
  if (IsColorBin(bin)) {
    SetAccess(DB_ACCESS_DISABLED);
    return OS_STS_SUCCESS;
  }
  if (!IsCameraBin(bin)) return OS_STS_SUCCESS;
  int mode = Read(DB_ID_HALFTONES, bin);
  if (mode == DB_ID_HALFTONES_ENUM_ATP || mode == DB_ID_HALFTONES_ENUM_FIXED) {
    SetAccess(DB_ACCESS_READWRITE);
    return OS_STS_SUCCESS;
  }
  // The TWAIN bridge keeps the threshold as it stands.
  long bridge = 0;
  // Access stays as it was only if the bridge setting is read and is not zero.
  if (!CfgNumber(OS_CFGSECTION_MAIN, OS_CFGTAG_APPLICATIONTWAINBRIDGE, &bridge) || bridge == 0)
    SetAccess(DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS CTHRESHOLD::FixCurrent() {
  if (ChangedInBin(DB_ID_HALFTONES, GetBin())) FixAccess();
  return OS_STS_SUCCESS;
}
