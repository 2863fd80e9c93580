// The task element of a report.  Its only effect is that it was met: a
// reply whose root is anything else is no report and fails its parse.
#ifndef DP_CTASK_H
#define DP_CTASK_H

#include "dev/dp/dp_creport.h"

class CTask {
 public:
  DP_HANDLER(CTask, EnterTask);
  DP_HANDLER(CTask, ExitTask);

  // Forgets the task of the last parse; whether the parse since met one.
  void Begin() { m_blEntered = false; }
  bool Entered() const { return m_blEntered; }

 private:
  bool m_blEntered = false;
};

#endif
