/*
 * Records in m_blEntered that a task element was met; Begin must clear it before each parse, or
 * Entered still answers for an earlier one.
 */
#include "dev/dp/dp_ctask.h"

EOSSTS CTask::EnterTask(OsXmlCallback* /*a_posxmlcallback*/) {
  m_blEntered = true;
  return OS_STS_SUCCESS;
}
DP_TWIN(CTask, EnterTask)

DP_ACCEPT(CTask, ExitTask)
