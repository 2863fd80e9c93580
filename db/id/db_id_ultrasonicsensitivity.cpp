#include "db/id/db_id_ultrasonicsensitivity.h"

#include "db/id/db_id_multifeed.h"
#include "db/id/db_id_rulehelp.h"

using namespace dbrule;
using namespace dbmultifeed;

EOSSTS CULTRASONICSENSITIVITY::FixAccess() { return FeederAccess(this, true); }

EOSSTS CULTRASONICSENSITIVITY::FixCurrent() {
  if (Changed(DB_ID_PAPERSOURCE)) FixAccess();
  return OS_STS_SUCCESS;
}
