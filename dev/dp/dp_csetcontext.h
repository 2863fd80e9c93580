// The context element of a report: accepted, no effect.
#ifndef DP_CSETCONTEXT_H
#define DP_CSETCONTEXT_H

#include "dev/dp/dp_creport.h"

class CSetContext {
 public:
  DP_HANDLER(CSetContext, EnterSetcontext);
  DP_HANDLER(CSetContext, ExitSetcontext);
  DP_HANDLER(CSetContext, EnterSetcontextContext);
};

#endif
