// The rules the patch-type actions share: the actions the model offers, and
// one patch type per action.
#ifndef DB_RULE_PATCH_H
#define DB_RULE_PATCH_H

#include "db/db_cdbenum.h"

namespace dbrule {

// The actions of the model's "patchtypeaction" list; unsupported without.
EOSSTS PatchTypeDefault(CDbEnum* a_pdbenum);

// Editable when the model lists actions, disabled otherwise.
EOSSTS PatchTypeAccess(CDbEnum* a_pdbenum);

// An action is held by one patch type only: the one changed last keeps it
// and the other falls back to "none".
EOSSTS PatchTypeExclusive(CDbEnum* a_pdbenum);

}  // namespace dbrule

#endif
