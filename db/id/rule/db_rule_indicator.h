// What the indicator settings read of their host and configuration: the
// driver's tags that force their defaults, whether the SANE/TWAIN bridge
// drives the driver, and the application protocol the host declares.
#ifndef DB_RULE_INDICATOR_H
#define DB_RULE_INDICATOR_H

#include <cstdlib>

#include "db/id/rule/db_rule.h"

namespace dbrule::indicator {

const int kFalse = 1;
const int kTrue = 2;

// The driver's own configuration section and its indicator tags.
const unsigned int kDriverSection = 1001;
const unsigned int kForceIndicatorsWarmup = 1009;
const unsigned int kForceIndicators = 1010;
const unsigned int kForceIndicatorsWarmupNoFix = 1014;

// A forcing tag of the driver's section; 0 without a configuration store.
inline long Force(unsigned int a_u32Tag) {
  long value = 0;
  return dbrule::CfgNumber(kDriverSection, a_u32Tag, &value) ? value : 0;
}

inline bool IsSaneTwain() {
  long version = 0;
  return dbrule::CfgNumber(OS_CFGSECTION_MAIN, OS_CFGTAG_SANETWAINVERSION, &version) && version > 0;
}

// A host that declares an application protocol above 202.
inline bool IsNewProtocol() {
  char text[32];
  COsCfg::GetEnv("VSQ_APPPROTOCOL", "0", sizeof text, text, false);
  return atoi(text) > 202;
}

}  // namespace dbrule::indicator

#endif
