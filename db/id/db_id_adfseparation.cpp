#include "db/id/db_id_adfseparation.h"

#include "db/id/db_id_feeder.h"

EOSSTS CADFSEPARATION::FixDefault() {
  dbfeeder::BuildFromModel(this, 1, 3, "adfseparation");
  return OS_STS_SUCCESS;
}
