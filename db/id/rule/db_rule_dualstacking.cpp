/*
 * Ties the dual-stacking settings to two conditions: the model's configuration keys decide what is
 * supported, and the current value of the master switch decides what is editable.
 */
#include "db/id/rule/db_rule_dualstacking.h"

#include "db/id/rule/db_rule.h"

namespace dbrule {

namespace {
const char kDualStacking[] = "dualstacking";
const char kHighPatches[] = "dualstackingpatchtype10thru15";
}  // namespace

EOSSTS DualStackingDefault(CDbDatum* a_pdbdatum) { return SupportedWhen(a_pdbdatum, HasKey(kDualStacking)); }

bool DualStackingOn() { return Current(DB_ID_DUALSTACKINGENABLED) == DB_ID_DUALSTACKINGENABLED_ENUM_TRUE; }

EOSSTS DualStackingAccess(CDbDatum* a_pdbdatum) {
  a_pdbdatum->SetAccess(DualStackingOn() ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS DualStackingHighPatchDefault(CDbDatum* a_pdbdatum) {
  return SupportedWhen(a_pdbdatum, HasKey(kDualStacking) && HasKey(kHighPatches));
}

EOSSTS DualStackingHighPatchAccess(CDbDatum* a_pdbdatum) {
  // The switch alone is not enough here: with it on but the patch type key absent, the setting
  // stays disabled.
  a_pdbdatum->SetAccess(DualStackingOn() && HasKey(kHighPatches) ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS DualStackingLengthDefault(CDbRange* a_pdbrange, const char* a_szKey) {
  // Support is settled before the range, so a model without dual stacking never has its length
  // keys read.
  if (!HasKey(kDualStacking)) return SupportedWhen(a_pdbrange, false);
  // Without both ends the default profile's range and value stay.
  if (HasRangeKeys(a_szKey)) RangeFromModel(a_pdbrange, a_szKey);
  return OS_STS_SUCCESS;
}

}  // namespace dbrule
