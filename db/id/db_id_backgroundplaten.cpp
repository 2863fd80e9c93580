/*
 * Gives the platen background the model's scanner values where a flatbed exists, otherwise
 * withdraws the setting.
 */
#include "db/id/db_id_backgroundplaten.h"

#include "db/id/db_id_background.h"
#include "db/id/rule/db_rule.h"

EOSSTS CBACKGROUNDPLATEN::FixDefault() {
  if (dbrule::HasKey("modeldirectoryflatbed"))
    CBACKGROUND::FromModel(this, DB_CONFIG_TARGET_SCANNER);
  else
    SetAccess(DB_ACCESS_UNDEFINED);
  return CDbEnum::FixDefault();
}
