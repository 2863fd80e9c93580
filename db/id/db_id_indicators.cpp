/*
 * Derives the default and current value from a forcing number. A result of 0, as for the number 3,
 * leaves both untouched; numbers other than 1, 2 and 3 give kFalse.
 */
#include "db/id/db_id_indicators.h"

#include "db/id/rule/db_rule_indicator.h"
#include "db/id/rule/db_rule.h"

using namespace dbrule;
using namespace dbrule::indicator;

EOSSTS CINDICATORS::FixDefault() {
  long force = Force(kForceIndicators);
  int value = kFalse;
  if (force == 1)
    value = kTrue;
  else if (force == 2)
    value = IsSaneTwain() ? kFalse : IsNewProtocol() ? kTrue : 0;
  else if (force == 3)
    value = 0;
  if (value) {
    SetDefaultLong(value);
    SetCurrentLong(value);
  }
  return OS_STS_SUCCESS;
}
