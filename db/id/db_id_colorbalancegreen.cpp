#include "db/id/db_id_colorbalancegreen.h"

#include "db/id/db_id_colorbalancered.h"
#include "db/id/db_id_rulehelp.h"

using namespace dbrule;

EOSSTS CCOLORBALANCEGREEN::FixAccess() { return CCOLORBALANCERED::BalanceAccess(this); }

EOSSTS CCOLORBALANCEGREEN::FixCurrent() { return CCOLORBALANCERED::BalanceCurrent(this); }
