#include "db/id/db_id_printonimagefront.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_printer.h"

EOSSTS CPRINTONIMAGEFRONT::FixAccess() {
  return dbidrule::PrintOnImageAccess(this, DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDFRONT);
}

EOSSTS CPRINTONIMAGEFRONT::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_INPUTDOCUMENT)) return FixAccess();
  return dbidrule::SwitchWithIndexingFormat(this);
}

EOSSTS CPRINTONIMAGEFRONT::FixDefault() {
  return dbidrule::SupportedWhen(this, dbidrule::HasKey("printonimage"));
}
