#include "db/id/db_id_indicators.h"

#include <cstdlib>

#include "db/id/db_id_rulehelp.h"

using namespace dbrule;

namespace {

const int kFalse = 1;
const int kTrue = 2;

// The driver's own configuration section and the tags of the indicator
// defaults.
const unsigned int kDriverSection = 1001;
const unsigned int kForceIndicators = 1010;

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

EOSSTS CINDICATORS::FixDefault() {
  long force = 0;
  int value = kFalse;
  if (CfgNumber(kDriverSection, kForceIndicators, &force)) {
    if (force == 1)
      value = kTrue;
    else if (force == 2)
      value = IsSaneTwain() ? kFalse : IsNewProtocol() ? kTrue : 0;
    else if (force == 3)
      value = 0;
  }
  if (value) {
    SetDefaultLong(value);
    SetCurrentLong(value);
  }
  return OS_STS_SUCCESS;
}
