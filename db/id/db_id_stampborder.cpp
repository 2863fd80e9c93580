#include "db/id/db_id_stampborder.h"

#include "db/id/db_idrule_stamp.h"

EOSSTS CSTAMPBORDER::FixDefault() {
  return dbidrule::StampDefault(this);
}
