/*
 * Offers the mode only on a model with split counts, and enables it only while a count other than
 * none is set.
 */
#include "db/id/db_id_splitdocumentlengthmode.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_split.h"

using namespace dbrule;
using namespace dbrule::split;

EOSSTS CSPLITDOCUMENTLENGTHMODE::FixAccess() {
  SetAccess(Db()->GetCurrentLongFromId(DB_ID_SPLITDOCUMENTCOUNT) == DB_ID_SPLITDOCUMENTCOUNT_ENUM_NONE
                ? DB_ACCESS_DISABLED
                : DB_ACCESS_READWRITE);
  return OS_STS_SUCCESS;
}

EOSSTS CSPLITDOCUMENTLENGTHMODE::FixCurrent() {
  if (Changed(DB_ID_SPLITDOCUMENTCOUNT)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CSPLITDOCUMENTLENGTHMODE::FixDefault() {
  // The early return skips the mode's own list, which has no use without splitting.
  if (!HasSplitting()) {
    SetAccess(DB_ACCESS_UNDEFINED);
    return OS_STS_SUCCESS;
  }
  Db()->FixDefaultEnumFromDbConfig(this, DB_CONFIG_TARGET_SCANNER, nullptr);
  // A single mode is no choice, so it is withdrawn too.
  if (GetDefaultItemCount() <= 1) SetAccess(DB_ACCESS_UNDEFINED);
  return OS_STS_SUCCESS;
}
