/*
 * Builds a list of modes from the model's configuration; the key and the last value are
 * parameters, so that another mode setting can share the method.
 */
#include "db/id/db_id_backgroundadjustmode.h"

#include "db/id/rule/db_rule.h"

using namespace dbrule;

// The modes the model lists, in value order; none listed: unsupported.
EOSSTS CBACKGROUNDADJUSTMODE::BuildModeList(CDbEnum* a_pdbenum, const char* a_szKey, int a_iLast) {
  CDatabase* db = Db();
  if (!db->ConfigEnumGetFirst(a_szKey, DB_CONFIG_TARGET_SCANNER)) return OS_STS_SUCCESS;
  db->BuildOrderedListFromDbConfig(a_pdbenum, 1, a_iLast, a_szKey, DB_CONFIG_TARGET_SCANNER);
  // The count shows what the build above kept, so this test must follow it.
  if (a_pdbenum->GetDefaultItemCount() == 0) a_pdbenum->SetAccess(DB_ACCESS_UNDEFINED);
  return OS_STS_SUCCESS;
}

EOSSTS CBACKGROUNDADJUSTMODE::FixDefault() {
  return BuildModeList(this, "backgroundadjustmode", DB_ID_BACKGROUNDADJUSTMODE_ENUM_CHANGETOWHITE + 1);
}
