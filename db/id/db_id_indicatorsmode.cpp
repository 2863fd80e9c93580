#include "db/id/db_id_indicatorsmode.h"

#include <cstdlib>

#include "db/id/db_id_rulehelp.h"

using namespace dbrule;

namespace {

// The driver's own configuration section and the tags of the indicator
// defaults.
const unsigned int kDriverSection = 1001;
const unsigned int kForceIndicatorsWarmup = 1009;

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

// Adds each value the default list offers and the current list lacks.
void CINDICATORSMODE::Ensure(std::initializer_list<int> a_values) {
  for (int value : a_values)
    if (HasDefaultItem(value) && !HasCurrentItem(value)) AddCurrentItem(value);
}

EOSSTS CINDICATORSMODE::FixCurrent() {
  CDbDatum* changed;
  if ((changed = Changed(DB_ID_INDICATORS))) {
    if (changed->GetCurrentLong() == DB_ID_INDICATORS_ENUM_TRUE)
      Ensure({DB_ID_INDICATORSMODE_ENUM_NONE, DB_ID_INDICATORSMODE_ENUM_INFO, DB_ID_INDICATORSMODE_ENUM_ERROR,
              DB_ID_INDICATORSMODE_ENUM_WARNING, DB_ID_INDICATORSMODE_ENUM_WARMUP});
  } else if ((changed = Changed(DB_ID_INDICATORSWARMUP))) {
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
  long force = 0;
  if (!CfgNumber(kDriverSection, kForceIndicatorsWarmup, &force)) force = 0;
  const int none = DB_ID_INDICATORSMODE_ENUM_NONE;
  const int warning = DB_ID_INDICATORSMODE_ENUM_WARNING;
  const int warmup = DB_ID_INDICATORSMODE_ENUM_WARMUP;
  switch (force) {
    case 1:
      Ensure({warning, warmup, none});
      break;
    case 2:
      if (IsSaneTwain()) {
        DeleteAllCurrentItems();
        Ensure({none});
      } else if (!IsNewProtocol()) {
        DeleteAllCurrentItems();
        Ensure({none, warning, warmup});
      }
      break;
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
