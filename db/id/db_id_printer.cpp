#include "db/id/db_id_printer.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_printer.h"

EOSSTS CPRINTER::FixDefault() {
  return dbidrule::SupportedWhen(this, dbidrule::HasKey("printer"));
}
