/*
 * Hands both rules to the shared red code, passing itself so that its own bin and access are used.
 */
#include "db/id/db_id_colorbalancegreen.h"

#include "db/id/db_id_colorbalancered.h"

EOSSTS CCOLORBALANCEGREEN::FixAccess() { return CCOLORBALANCERED::BalanceAccess(this); }

EOSSTS CCOLORBALANCEGREEN::FixCurrent() { return CCOLORBALANCERED::BalanceCurrent(this); }
