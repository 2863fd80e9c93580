#include "db/id/db_id_stampgraphic.h"

#include "db/id/db_idrule_stamp.h"

EOSSTS CSTAMPGRAPHIC::FixDefault() {
  return dbidrule::StampDefault(this);
}
