// The version report of the current half: its version text and its version
// number, which is also the half's firmware version.
#ifndef DP_CREPORTVERSION_H
#define DP_CREPORTVERSION_H

#include "dev/dp/dp_creport.h"

class CReportVersion {
 public:
  DP_HANDLER(CReportVersion, EnterReportversion);
  DP_HANDLER(CReportVersion, ExitReportversion);
  DP_HANDLER(CReportVersion, EnterReportversionVersionnumber);
  DP_HANDLER(CReportVersion, EnterReportversionVersiontext);
};

// A version number as dotted text: a text with a point stays as it is (cut
// to 4,095 characters); a plain number n gives A.B.C.D of its decimal
// digit pairs (A = n / 1000000), without a last part of 0 or last two parts
// of 0.
void DpVersionText(const char* a_szNumber, char* a_szText, unsigned long a_u32Size);

#endif
