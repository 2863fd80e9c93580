// A diagnostic report: the diagnostic's timings for the model
// configuration, the value the diagnosed setting now has, and the file that
// holds a diagnostic's data.
#ifndef DP_CREPORTDIAGNOSTIC_H
#define DP_CREPORTDIAGNOSTIC_H

#include "dev/dp/dp_creport.h"

class CReportDiagnostic {
 public:
  DP_HANDLER(CReportDiagnostic, EnterReportdiagnostic);
  DP_HANDLER(CReportDiagnostic, ExitReportdiagnostic);
  DP_HANDLER(CReportDiagnostic, EnterReportdiagnosticDiagendtime);
  DP_HANDLER(CReportDiagnostic, EnterReportdiagnosticDiagruntimeout);
  DP_HANDLER(CReportDiagnostic, EnterReportdiagnosticFilename);
  DP_HANDLER(CReportDiagnostic, EnterReportdiagnosticDiagnostictype);
  DP_HANDLER(CReportDiagnostic, EnterReportdiagnosticDiagnosticvalue);
  DP_HANDLER(CReportDiagnostic, EnterReportdiagnosticDatafileFilename);
  DP_HANDLER(CReportDiagnostic, EnterReportdiagnosticDatafileDatasize);
  DP_HANDLER(CReportDiagnostic, EnterReportdiagnosticDatafileDataoffset);

 private:
  char m_szDiagnosticType[512] = "";
};

#endif
