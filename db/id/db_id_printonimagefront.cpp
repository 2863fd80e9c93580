/*
 * Delegates the front side to the shared printer rules: a new scanned side decides access again,
 * and other changes go to the indexing-format switch.
 */
#include "db/id/db_id_printonimagefront.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_printer.h"

EOSSTS CPRINTONIMAGEFRONT::FixAccess() {
  return dbrule::PrintOnImageAccess(this, DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDFRONT);
}

EOSSTS CPRINTONIMAGEFRONT::FixCurrent() {
  if (dbrule::Changed(DB_ID_INPUTDOCUMENT)) return FixAccess();
  return dbrule::SwitchWithIndexingFormat(this);
}

EOSSTS CPRINTONIMAGEFRONT::FixDefault() {
  return dbrule::SupportedWhen(this, dbrule::HasKey("printonimage"));
}
