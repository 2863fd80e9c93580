#include "db/id/db_id_stamppositionx.h"

#include "db/id/db_idrule_stamp.h"

EOSSTS CSTAMPPOSITIONX::FixDefault() {
  return dbidrule::StampPositionDefault(this, "stamppositionx");
}
