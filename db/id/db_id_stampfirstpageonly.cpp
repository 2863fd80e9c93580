#include "db/id/db_id_stampfirstpageonly.h"

#include "db/id/db_idrule_stamp.h"

EOSSTS CSTAMPFIRSTPAGEONLY::FixDefault() {
  return dbidrule::StampDefault(this);
}
