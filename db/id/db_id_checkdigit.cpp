#include "db/id/db_id_checkdigit.h"

#include "db/id/db_idrule.h"

EOSSTS CCHECKDIGIT::FixDefault() {
  return dbidrule::SupportedWhen(this, dbidrule::HasKey("iacheckdigit"));
}
