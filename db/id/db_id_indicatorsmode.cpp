/*
 * Keeps the list of message kinds in step with the indicators and warm-up settings. FixDefault
 * adjusts the starting list by a forcing number, and FixCurrent adds or removes kinds when one of
 * the two settings changes. Both add through Ensure, which skips duplicates and kinds the default
 * list lacks.
 */
#include "db/id/db_id_indicatorsmode.h"

#include "db/id/rule/db_rule_indicator.h"
#include "db/id/rule/db_rule.h"

using namespace dbrule;
using namespace dbrule::indicator;

// Adds each value the default list offers and the current list lacks.
void CINDICATORSMODE::Ensure(std::initializer_list<int> a_values) {
  for (int value : a_values)
    if (HasDefaultItem(value) && !HasCurrentItem(value)) AddCurrentItem(value);
}

EOSSTS CINDICATORSMODE::FixCurrent() {
  CDbDatum* changed;
  if ((changed = Changed(DB_ID_INDICATORS))) {
    // Only switching the indicators on has an effect here; switching them off leaves the list as
    // it is.
    if (changed->GetCurrentLong() == DB_ID_INDICATORS_ENUM_TRUE)
      Ensure({DB_ID_INDICATORSMODE_ENUM_NONE, DB_ID_INDICATORSMODE_ENUM_INFO, DB_ID_INDICATORSMODE_ENUM_ERROR,
              DB_ID_INDICATORSMODE_ENUM_WARNING, DB_ID_INDICATORSMODE_ENUM_WARMUP});
  } else if ((changed = Changed(DB_ID_INDICATORSWARMUP))) {
    // Switching on leaves the mix that CINDICATORSWARMUP::FixCurrent recognizes as warm-up.
    // Switching off brings information back but adds no errors.
    if (changed->GetCurrentLong() == DB_ID_INDICATORSWARMUP_ENUM_TRUE) {
      DeleteCurrentItem(DB_ID_INDICATORSMODE_ENUM_INFO);
      DeleteCurrentItem(DB_ID_INDICATORSMODE_ENUM_ERROR);
      Ensure({DB_ID_INDICATORSMODE_ENUM_NONE, DB_ID_INDICATORSMODE_ENUM_WARNING, DB_ID_INDICATORSMODE_ENUM_WARMUP});
    } else {
      DeleteCurrentItem(DB_ID_INDICATORSMODE_ENUM_WARNING);
      DeleteCurrentItem(DB_ID_INDICATORSMODE_ENUM_WARMUP);
      Ensure({DB_ID_INDICATORSMODE_ENUM_NONE, DB_ID_INDICATORSMODE_ENUM_INFO});
    }
  }
  return OS_STS_SUCCESS;
}

EOSSTS CINDICATORSMODE::FixDefault() {
  long force = Force(kForceIndicatorsWarmup);
  const int none = DB_ID_INDICATORSMODE_ENUM_NONE;
  const int warning = DB_ID_INDICATORSMODE_ENUM_WARNING;
  const int warmup = DB_ID_INDICATORSMODE_ENUM_WARMUP;
  switch (force) {
    case 1:
      Ensure({warning, warmup, none});
      break;
    case 2:
      // These two cases empty the list first, so that no other kind remains. With the new protocol
      // and no SaneTwain the list is left alone.
      if (IsSaneTwain()) {
        DeleteAllCurrentItems();
        Ensure({none});
      } else if (!IsNewProtocol()) {
        DeleteAllCurrentItems();
        Ensure({none, warning, warmup});
      }
      break;
    // The number 3 keeps the list untouched, whereas an unlisted number such as 0 falls to the
    // default and drops warnings and warm-up.
    case 3:
      break;
    case 4:
      Ensure({warmup, none});
      break;
    default:
      DeleteCurrentItem(warning);
      DeleteCurrentItem(warmup);
      Ensure({none});
      break;
  }
  return OS_STS_SUCCESS;
}
