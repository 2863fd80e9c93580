#include "db/id/db_id_indicatorswarmup.h"

#include <cstdlib>

#include "db/id/db_id_rulehelp.h"

using namespace dbrule;

namespace {

const int kFalse = 1;
const int kTrue = 2;

// The driver's own configuration section and the tags of the indicator
// defaults.
const unsigned int kDriverSection = 1001;
const unsigned int kForceIndicatorsWarmup = 1009;
const unsigned int kForceIndicatorsWarmupNoFix = 1014;

// A host of the SANE/TWAIN bridge.
bool IsSaneTwain() {
  long version = 0;
  return CfgNumber(OS_CFGSECTION_MAIN, OS_CFGTAG_SANETWAINVERSION, &version) && version > 0;
}

// A host that declares an application protocol above 202.
bool IsNewProtocol() {
  char text[32];
  COsCfg::GetEnv("VSQ_APPPROTOCOL", "0", sizeof text, text, false);
  return atoi(text) > 202;
}

}  // namespace

EOSSTS CINDICATORSWARMUP::FixCurrent() {
  CDbDatum* changed;
  if ((changed = Changed(DB_ID_INDICATORS))) {
    if (changed->GetCurrentLong() != DB_ID_INDICATORS_ENUM_FALSE) return OS_STS_SUCCESS;
    long quickPress = 0;
    long noFix = 0;
    bool store = CfgNumber(OS_CFGSECTION_MAIN, OS_CFGTAG_APPLICATIONQUICKPRESS, &quickPress);
    store = store && CfgNumber(kDriverSection, kForceIndicatorsWarmupNoFix, &noFix);
    SetCurrentLong(store && (quickPress || noFix) ? kTrue : kFalse);
  } else if ((changed = Changed(DB_ID_INDICATORSMODE))) {
    CDbEnum* modes = static_cast<CDbEnum*>(changed);
    bool warmupOnly = !modes->HasCurrentItem(DB_ID_INDICATORSMODE_ENUM_INFO) &&
                      !modes->HasCurrentItem(DB_ID_INDICATORSMODE_ENUM_ERROR) &&
                      modes->HasCurrentItem(DB_ID_INDICATORSMODE_ENUM_WARNING) &&
                      modes->HasCurrentItem(DB_ID_INDICATORSMODE_ENUM_WARMUP);
    SetCurrentLong(warmupOnly ? kTrue : kFalse);
  }
  return OS_STS_SUCCESS;
}

EOSSTS CINDICATORSWARMUP::FixDefault() {
  long force = 0;
  if (!CfgNumber(kDriverSection, kForceIndicatorsWarmup, &force)) force = 0;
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
