#include "dev/dp/dp_ctask.h"

DP_ACCEPT(CTask, EnterTask)
DP_ACCEPT(CTask, ExitTask)
