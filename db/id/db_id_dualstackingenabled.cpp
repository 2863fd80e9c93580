#include "db/id/db_id_dualstackingenabled.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_dualstacking.h"

EOSSTS CDUALSTACKINGENABLED::FixDefault() {
  return dbidrule::DualStackingDefault(this);
}
