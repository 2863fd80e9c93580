#include "db/id/db_id_stamporientation.h"

#include "db/id/db_idrule_stamp.h"

EOSSTS CSTAMPORIENTATION::FixDefault() {
  return dbidrule::StampDefault(this);
}
