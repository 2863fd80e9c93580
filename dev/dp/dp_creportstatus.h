// The status word of a report.  The code stays from one reply to the next:
// a reply without a status element leaves the last reply's code.
#ifndef DP_CREPORTSTATUS_H
#define DP_CREPORTSTATUS_H

#include "dev/dp/dp_creport.h"
#include "dev/dp/dp_edpsts.h"

class CReportStatus {
 public:
  EDPSTS GetStatus() const { return m_edpsts; }

  DP_HANDLER(CReportStatus, EnterReportstatus);
  DP_HANDLER(CReportStatus, ExitReportstatus);
  DP_HANDLER(CReportStatus, EnterReportstatusStatus);

 private:
  EDPSTS m_edpsts = DP_STS_SUCCESS;
};

#endif
