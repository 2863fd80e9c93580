#include "db/id/db_id_stamptext.h"

#include "db/id/db_idrule_stamp.h"

EOSSTS CSTAMPTEXT::FixDefault() {
  return dbidrule::StampDefault(this);
}
