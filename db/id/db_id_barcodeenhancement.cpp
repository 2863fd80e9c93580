#include "db/id/db_id_barcodeenhancement.h"

#include "db/id/rule/db_rule.h"

// Offered on every camera bin the model has the key for, rear bins of a
// one-sided model included: the device ignores it there.
EOSSTS CBARCODEENHANCEMENT::FixDefault() {
  SetAccess(dbrule::HasKey("barcodeenhancement") ? DB_ACCESS_READWRITE : DB_ACCESS_UNDEFINED);
  return OS_STS_SUCCESS;
}
