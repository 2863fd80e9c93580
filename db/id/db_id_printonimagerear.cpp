/*
 * Delegates the rear side to the shared printer rules: a new scanned side decides access again,
 * and other changes go to the indexing-format switch.
 */
#include "db/id/db_id_printonimagerear.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_printer.h"

EOSSTS CPRINTONIMAGEREAR::FixAccess() {
  return dbrule::PrintOnImageAccess(this, DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDREAR);
}

EOSSTS CPRINTONIMAGEREAR::FixCurrent() {
  if (dbrule::Changed(DB_ID_INPUTDOCUMENT)) return FixAccess();
  return dbrule::SwitchWithIndexingFormat(this);
}

EOSSTS CPRINTONIMAGEREAR::FixDefault() {
  return dbrule::SupportedWhen(this, dbrule::HasKey("printonimage"));
}
