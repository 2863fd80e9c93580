/*
 * Expresses conflicts through access alone, so the chosen count survives until the conflicting
 * mode ends. The sleeve's own rules cover the reverse case, where splitting is switched on while
 * the sleeve is folded.
 */
#include "db/id/db_id_splitdocumentcount.h"

#include "db/id/rule/db_rule.h"

using namespace dbrule;

EOSSTS CSPLITDOCUMENTCOUNT::FixAccess() {
  // A folded sleeve blocks only while it is itself read-write.
  bool blocked = IsOnAndEditable(DB_ID_IMAGEMERGE) || IsOnAndEditable(DB_ID_TOGGLEPATCH) ||
                 (Read(DB_ID_SLEEVEDOCUMENT, DB_BIN_MACHINE) == DB_ID_SLEEVEDOCUMENT_ENUM_FOLDED &&
                  IsReadWrite(DB_ID_SLEEVEDOCUMENT, DB_BIN_MACHINE));
  SetAccess(blocked ? DB_ACCESS_READWRITEDISABLED : DB_ACCESS_READWRITE);
  return OS_STS_SUCCESS;
}

EOSSTS CSPLITDOCUMENTCOUNT::FixCurrent() {
  if (ChangedAny({DB_ID_AUTOCOLORCONTENT, DB_ID_IMAGEMERGE, DB_ID_INPUTDOCUMENT, DB_ID_PAPERSOURCE,
                  DB_ID_SIDESDIFFERENT, DB_ID_SLEEVEDOCUMENT, DB_ID_TOGGLEPATCH}) ||
      Changed(DB_ID_SLEEVEMULTIDOCLOCATE))
    FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CSPLITDOCUMENTCOUNT::FixDefault() {
  Db()->FixDefaultEnumFromDbConfig(this, DB_CONFIG_TARGET_SCANNER, nullptr);
  // A list with fewer than two counts offers no choice, so the setting is withdrawn.
  if (GetDefaultItemCount() <= 1) SetAccess(DB_ACCESS_UNDEFINED);
  return OS_STS_SUCCESS;
}
