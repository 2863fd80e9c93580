#include "db/id/db_id_cartridgedetected.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_printer.h"

EOSSTS CCARTRIDGEDETECTED::FixDefault() {
  return dbidrule::SupportedWhen(this, dbidrule::HasKey("cartridgedetect"));
}
