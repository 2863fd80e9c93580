#include "db/id/db_id_multifeedsoundenabled.h"

#include "db/id/db_id_multifeed.h"
#include "db/id/db_id_rulehelp.h"

using namespace dbrule;
using namespace dbmultifeed;

EOSSTS CMULTIFEEDSOUNDENABLED::FixAccess() { return FeederAccess(this, IsDetecting()); }

EOSSTS CMULTIFEEDSOUNDENABLED::FixCurrent() {
  if (DetectionChanged()) FixAccess();
  return OS_STS_SUCCESS;
}
