/*
 * Takes the offered actions and the access from the model's list, and keeps two patch types from
 * holding the same action.
 */
#include "db/id/rule/db_rule_patch.h"

#include "db/id/rule/db_rule.h"

namespace dbrule {

namespace {
const char kActions[] = "patchtypeaction";
const int kLastAction = 5;

bool ModelListsActions() { return dbrule::ConfigEnumGetFirstExists(kActions); }
}  // namespace

EOSSTS PatchTypeDefault(CDbEnum* a_pdbenum) {
  if (ModelListsActions()) {
    Db()->BuildOrderedListFromDbConfig(a_pdbenum, DB_ID_PATCHTYPE10_ENUM_NONE, kLastAction, kActions,
                                       DB_CONFIG_TARGET_SCANNER);
    // A list whose words match no action leaves no items, and the setting then ends up unsupported
    // as well.
    if (a_pdbenum->GetDefaultItemCount() > 0) {
      a_pdbenum->FixDefaultReset();
      return a_pdbenum->CDbEnum::FixDefault();
    }
  }
  return SupportedWhen(a_pdbenum, false);
}

EOSSTS PatchTypeAccess(CDbEnum* a_pdbenum) {
  a_pdbenum->SetAccess(ModelListsActions() ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS PatchTypeExclusive(CDbEnum* a_pdbenum) {
  CDbDatum* modified = CDbDatum::GetModified();
  // Without the id test a setting would match its own new action and clear itself.
  if (!modified || modified->GetId() == a_pdbenum->GetId()) return OS_STS_SUCCESS;
  // The range test relies on the ids of patch types 10 to 15 being consecutive.
  if (modified->GetId() < DB_ID_PATCHTYPE10 || modified->GetId() > DB_ID_PATCHTYPE15) return OS_STS_SUCCESS;
  int action = modified->GetCurrentLong();
  // If type 10 changes to action 3 and type 12 holds 3, type 12 falls back to "none"; "none"
  // itself may be shared.
  if (action != DB_ID_PATCHTYPE10_ENUM_NONE && action == a_pdbenum->GetCurrentLong())
    a_pdbenum->SetCurrentLong(DB_ID_PATCHTYPE10_ENUM_NONE);
  return OS_STS_SUCCESS;
}

}  // namespace dbrule
