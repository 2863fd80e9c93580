/*
 * Hands both rules to the shared red code, passing itself so that its own bin and access are used.
 */
#include "db/id/db_id_colorbalanceblue.h"

#include "db/id/db_id_colorbalancered.h"

EOSSTS CCOLORBALANCEBLUE::FixAccess() { return CCOLORBALANCERED::BalanceAccess(this); }

EOSSTS CCOLORBALANCEBLUE::FixCurrent() { return CCOLORBALANCERED::BalanceCurrent(this); }
