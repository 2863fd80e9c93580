// The task element of a report: accepted, no effect.
#ifndef DP_CTASK_H
#define DP_CTASK_H

#include "dev/dp/dp_creport.h"

class CTask {
 public:
  DP_HANDLER(CTask, EnterTask);
  DP_HANDLER(CTask, ExitTask);
};

#endif
