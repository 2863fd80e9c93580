#include "db/id/db_id_backgroundplaten.h"

#include "db/id/db_id_background.h"
#include "db/id/db_id_rules.h"

EOSSTS CBACKGROUNDPLATEN::FixDefault() {
  if (dbrules::ConfigExists("modeldirectoryflatbed"))
    CBACKGROUND::FromModel(this, DB_CONFIG_TARGET_SCANNER);
  else
    SetAccess(DB_ACCESS_UNDEFINED);
  return CDbEnum::FixDefault();
}
