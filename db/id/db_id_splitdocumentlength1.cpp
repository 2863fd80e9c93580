/*
 * Builds the range shared by both split lengths and keeps the first from exceeding the second. The
 * second length's rules do the mirror adjustment, so whichever length was changed wins and the
 * other follows.
 */
#include "db/id/db_id_splitdocumentlength1.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_split.h"

using namespace dbrule;
using namespace dbrule::split;

// Both lengths take the model's bounds, capped by the physical sheet
// height.
EOSSTS CSPLITDOCUMENTLENGTH1::FixLengthDefault(CDbRange* a_pdbrange) {
  if (!HasSplitting()) {
    a_pdbrange->SetAccess(DB_ACCESS_UNDEFINED);
    return OS_STS_SUCCESS;
  }
  CDatabase* db = Db();
  // Either key is enough to load the range; with neither, range and access stay as they were.
  if (!db->ConfigExists("splitdocumentlength_rangemax", DB_CONFIG_TARGET_SCANNER) &&
      !db->ConfigExists("splitdocumentlength_rangemin", DB_CONFIG_TARGET_SCANNER))
    return OS_STS_SUCCESS;
  dbrule::RangeFromModel(a_pdbrange, "splitdocumentlength");
  // The cap works on the model's bounds, so they must be loaded first.
  db->FixRangeFromPhysicalHeightAdjust(a_pdbrange, false);
  return OS_STS_SUCCESS;
}

EOSSTS CSPLITDOCUMENTLENGTH1::FixAccess() {
  SetAccess(IsSplitOff() ? DB_ACCESS_DISABLED : DB_ACCESS_READWRITE);
  return OS_STS_SUCCESS;
}

EOSSTS CSPLITDOCUMENTLENGTH1::FixCurrent() {
  CDbDatum* second;
  if (Changed(DB_ID_SPLITDOCUMENTCOUNT)) {
    FixAccess();
  } else if (Changed(DB_ID_PHYSICALHEIGHTADJUST) || WasModified()) {
    Db()->FixRangeFromPhysicalHeightAdjust(this, false);
  } else if ((second = Changed(DB_ID_SPLITDOCUMENTLENGTH2))) {
    int value = second->GetCurrentLong();
    // With a first length of 300 and a minimum of 100, a second of 200 pulls it to 200, while 50
    // leaves it at 300.
    if (value < GetCurrentLong() && value >= GetMin()) SetCurrentLong(value);
  }
  return OS_STS_SUCCESS;
}

EOSSTS CSPLITDOCUMENTLENGTH1::FixDefault() { return FixLengthDefault(this); }
