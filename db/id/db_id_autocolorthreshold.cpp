#include "db/id/db_id_autocolorthreshold.h"

#include "db/id/db_id_autocoloramount.h"
#include "db/id/db_id_rulehelp.h"

using namespace dbrule;

EOSSTS CAUTOCOLORTHRESHOLD::FixAccess() {
  SetAccess(Read(DB_ID_AUTOCOLORCONTENT, GetBin()) == DB_ID_AUTOCOLORCONTENT_ENUM_CUSTOM ? DB_ACCESS_READWRITE
                                                                                         : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS CAUTOCOLORTHRESHOLD::FixCurrent() { return CAUTOCOLORAMOUNT::FollowContentLevel(this); }
