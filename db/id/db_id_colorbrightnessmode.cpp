#include "db/id/db_id_colorbrightnessmode.h"

#include "db/id/rule/db_rule.h"

using namespace dbrule;

// The camera-bin test, then the modes the model lists, when it lists any.
EOSSTS CCOLORBRIGHTNESSMODE::FixModeList(CDbEnum* a_pdbenum) {
  a_pdbenum->CDbDatum::FixDefault();
  const char* key = ListKey(a_pdbenum);
  if (a_pdbenum->GetAccess() != DB_ACCESS_UNDEFINED && key && Db()->ConfigEnumGetFirst(key, DB_CONFIG_TARGET_SCANNER))
    Db()->FixDefaultEnumFromDbConfig(a_pdbenum, DB_CONFIG_TARGET_SCANNER, nullptr);
  return OS_STS_SUCCESS;
}

EOSSTS CCOLORBRIGHTNESSMODE::FixDefault() { return FixModeList(this); }
