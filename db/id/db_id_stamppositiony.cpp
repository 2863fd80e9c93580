#include "db/id/db_id_stamppositiony.h"

#include "db/id/db_idrule_stamp.h"

EOSSTS CSTAMPPOSITIONY::FixDefault() {
  return dbidrule::StampPositionDefault(this, "stamppositiony");
}
