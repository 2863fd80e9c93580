/*
 * Follows the length mode, the split count and the first length, and shares the first length's
 * default range.
 */
#include "db/id/db_id_splitdocumentlength2.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_split.h"
#include "db/id/db_id_splitdocumentlength1.h"

using namespace dbrule;
using namespace dbrule::split;

EOSSTS CSPLITDOCUMENTLENGTH2::FixAccess() {
  // The mode is tested before the split count, so outside the between mode the setting is hidden
  // even when splitting is off.
  if (Read(DB_ID_SPLITDOCUMENTLENGTHMODE, DB_BIN_MACHINE) != DB_ID_SPLITDOCUMENTLENGTHMODE_ENUM_BETWEEN)
    SetAccess(DB_ACCESS_HIDDEN);
  else
    SetAccess(IsSplitOff() ? DB_ACCESS_DISABLED : DB_ACCESS_READWRITE);
  return OS_STS_SUCCESS;
}

EOSSTS CSPLITDOCUMENTLENGTH2::FixCurrent() {
  CDbDatum* first;
  if (Changed(DB_ID_SPLITDOCUMENTCOUNT) || Changed(DB_ID_SPLITDOCUMENTLENGTHMODE)) {
    FixAccess();
  } else if (Changed(DB_ID_PHYSICALHEIGHTADJUST) || WasModified()) {
    Db()->FixRangeFromPhysicalHeightAdjust(this, false);
  } else if ((first = Changed(DB_ID_SPLITDOCUMENTLENGTH1))) {
    int value = first->GetCurrentLong();
    // With a second length of 200 and a maximum of 400, a first of 300 raises it to 300, but 500
    // leaves it at 200.
    if (value > GetCurrentLong() && value <= GetMax()) SetCurrentLong(value);
  }
  return OS_STS_SUCCESS;
}

EOSSTS CSPLITDOCUMENTLENGTH2::FixDefault() { return CSPLITDOCUMENTLENGTH1::FixLengthDefault(this); }
