/*
 * Offers the values the configuration lists and hides the setting when the paper source is the
 * flatbed or the current list is empty. FixDefault settles whether the setting exists at all: once
 * it is undefined, FixAccess does not bring it back.
 */
#include "db/id/db_id_intelligentdocumentprotection.h"

#include "db/id/rule/db_rule.h"

EOSSTS CINTELLIGENTDOCUMENTPROTECTION::FixDefault() {
  CDatabase* database = dbrule::Db();
  if (database) database->FixDefaultEnumFromDbConfig(this, DB_CONFIG_TARGET_SCANNER, nullptr);
  int count = GetDefaultItemCount();
  if (count == 0) SetAccess(DB_ACCESS_UNDEFINED);
  if (count == 1) SetAccess(DB_ACCESS_READONLY);
  return CDbEnum::FixDefault();
}

EOSSTS CINTELLIGENTDOCUMENTPROTECTION::FixAccess() {
  if (GetAccess() == DB_ACCESS_UNDEFINED) return OS_STS_SUCCESS;
  bool feeds = GetCurrentItemCount() > 0 && dbrule::Current(DB_ID_PAPERSOURCE) != DB_ID_PAPERSOURCE_ENUM_FLATBED;
  SetAccess(feeds ? DB_ACCESS_READWRITE : DB_ACCESS_HIDDEN);
  return OS_STS_SUCCESS;
}

EOSSTS CINTELLIGENTDOCUMENTPROTECTION::FixCurrent() {
  if (dbrule::Changed(DB_ID_PAPERSOURCE)) FixAccess();
  return OS_STS_SUCCESS;
}
