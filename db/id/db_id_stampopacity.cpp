#include "db/id/db_id_stampopacity.h"

#include "db/id/db_idrule_stamp.h"

EOSSTS CSTAMPOPACITY::FixDefault() {
  return dbidrule::StampDefault(this);
}
