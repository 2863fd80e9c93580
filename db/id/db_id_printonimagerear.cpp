#include "db/id/db_id_printonimagerear.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_printer.h"

EOSSTS CPRINTONIMAGEREAR::FixAccess() {
  return dbidrule::PrintOnImageAccess(this, DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDREAR);
}

EOSSTS CPRINTONIMAGEREAR::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_INPUTDOCUMENT)) return FixAccess();
  return dbidrule::SwitchWithIndexingFormat(this);
}

EOSSTS CPRINTONIMAGEREAR::FixDefault() {
  return dbidrule::SupportedWhen(this, dbidrule::HasKey("printonimage"));
}
