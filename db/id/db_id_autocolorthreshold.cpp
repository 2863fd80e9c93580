/*
 * Hands both rules to CAUTOCOLORAMOUNT, which chooses the threshold preset by the setting's id.
 */
#include "db/id/db_id_autocolorthreshold.h"

#include "db/id/db_id_autocoloramount.h"

EOSSTS CAUTOCOLORTHRESHOLD::FixAccess() { return CAUTOCOLORAMOUNT::CustomLevelAccess(this); }

EOSSTS CAUTOCOLORTHRESHOLD::FixCurrent() { return CAUTOCOLORAMOUNT::FollowContentLevel(this); }
