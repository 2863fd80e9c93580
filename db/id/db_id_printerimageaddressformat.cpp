#include "db/id/db_id_printerimageaddressformat.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_printer.h"

EOSSTS CPRINTERIMAGEADDRESSFORMAT::FixDefault() {
  return dbidrule::SupportedWhen(this, dbidrule::Db()->GetDbIa() && dbidrule::PrintingConfigured());
}
