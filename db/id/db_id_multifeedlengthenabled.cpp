#include "db/id/db_id_multifeedlengthenabled.h"

#include "db/id/db_id_multifeed.h"
#include "db/id/db_id_rulehelp.h"

using namespace dbrule;
using namespace dbmultifeed;

EOSSTS CMULTIFEEDLENGTHENABLED::FixAccess() { return FeederAccess(this, true); }

EOSSTS CMULTIFEEDLENGTHENABLED::FixCurrent() {
  if (Changed(DB_ID_PAPERSOURCE)) FixAccess();
  return OS_STS_SUCCESS;
}
