/*
 * Takes the elements of a command-list report through DP_ACCEPT alone.
 */
#include "dev/dp/dp_creportcommands.h"

DP_ACCEPT(CReportCommands, EnterReportcommands)
DP_ACCEPT(CReportCommands, ExitReportcommands)
DP_ACCEPT(CReportCommands, EnterReportcommandsCommand)
