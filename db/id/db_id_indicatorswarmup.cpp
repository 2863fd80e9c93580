/*
 * Couples the warm-up switch to the indicators and to the list of message kinds. FixDefault picks
 * the starting value from a forcing number, where a result of 0 changes nothing, and FixCurrent
 * follows later changes.
 */
#include "db/id/db_id_indicatorswarmup.h"

#include "db/id/rule/db_rule_indicator.h"
#include "db/id/rule/db_rule.h"

using namespace dbrule;
using namespace dbrule::indicator;

EOSSTS CINDICATORSWARMUP::FixCurrent() {
  CDbDatum* changed;
  if ((changed = Changed(DB_ID_INDICATORS))) {
    if (changed->GetCurrentLong() != DB_ID_INDICATORS_ENUM_FALSE) return OS_STS_SUCCESS;
    long quickPress = 0;
    long noFix = 0;
    bool store = CfgNumber(OS_CFGSECTION_MAIN, OS_CFGTAG_APPLICATIONQUICKPRESS, &quickPress);
    // Both reads must succeed, and then one non-zero number is enough: 0 and 1 give kTrue, while a
    // failed read gives kFalse.
    store = store && CfgNumber(kDriverSection, kForceIndicatorsWarmupNoFix, &noFix);
    SetCurrentLong(store && (quickPress || noFix) ? kTrue : kFalse);
  } else if ((changed = Changed(DB_ID_INDICATORSMODE))) {
    CDbEnum* modes = static_cast<CDbEnum*>(changed);
    // This is the mix CINDICATORSMODE builds when the warm-up is switched on, so the two settings
    // agree.
    bool warmupOnly = !modes->HasCurrentItem(DB_ID_INDICATORSMODE_ENUM_INFO) &&
                      !modes->HasCurrentItem(DB_ID_INDICATORSMODE_ENUM_ERROR) &&
                      modes->HasCurrentItem(DB_ID_INDICATORSMODE_ENUM_WARNING) &&
                      modes->HasCurrentItem(DB_ID_INDICATORSMODE_ENUM_WARMUP);
    SetCurrentLong(warmupOnly ? kTrue : kFalse);
  }
  return OS_STS_SUCCESS;
}

EOSSTS CINDICATORSWARMUP::FixDefault() {
  long force = Force(kForceIndicatorsWarmup);
  int value = kFalse;
  if (force == 1)
    value = kTrue;
  else if (force == 2)
    value = IsSaneTwain() ? kFalse : IsNewProtocol() ? 0 : kTrue;
  else if (force == 3)
    value = 0;
  if (value) SetCurrentLong(value);
  return OS_STS_SUCCESS;
}
