/*
 * Defines the context element's handlers through DP_ACCEPT, with none written out.
 */
#include "dev/dp/dp_csetcontext.h"

DP_ACCEPT(CSetContext, EnterSetcontext)
DP_ACCEPT(CSetContext, ExitSetcontext)
DP_ACCEPT(CSetContext, EnterSetcontextContext)
