#include "db/id/db_id_adfactivefeed.h"

#include "db/id/db_id_feeder.h"

EOSSTS CADFACTIVEFEED::FixDefault() {
  dbfeeder::BuildFromModel(this, 1, 4, "adfactivefeed");
  return OS_STS_SUCCESS;
}
