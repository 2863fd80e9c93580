// The interface-open report: the simulated models, flatbeds and flags that
// the device-manager library reports, written into the database's
// simulation record.  Entries past the record's lists are ignored.
#ifndef DP_CREPORTINTERFACEOPEN_H
#define DP_CREPORTINTERFACEOPEN_H

#include "dev/dp/dp_creport.h"

struct DbSimulation;

class CReportInterfaceOpen {
 public:
  DP_HANDLER(CReportInterfaceOpen, EnterReportinterfaceopen);
  DP_HANDLER(CReportInterfaceOpen, ExitReportinterfaceopen);
  DP_HANDLER(CReportInterfaceOpen, EnterReportinterfaceopenSimulateSimulation);
  DP_HANDLER(CReportInterfaceOpen, EnterReportinterfaceopenSimulateSimmodel);
  DP_HANDLER(CReportInterfaceOpen, EnterReportinterfaceopenSimulateSimflatbed);
  DP_HANDLER(CReportInterfaceOpen, EnterReportinterfaceopenSimulateSimflatbedIntegrated);
  DP_HANDLER(CReportInterfaceOpen, ExitReportinterfaceopenSimulateSimflag);
  DP_HANDLER(CReportInterfaceOpen, EnterReportinterfaceopenSimulateSimflagId);
  DP_HANDLER(CReportInterfaceOpen, EnterReportinterfaceopenSimulateSimflagValue);
  DP_HANDLER(CReportInterfaceOpen, EnterReportinterfaceopenSimulateSimflagText);

 private:
  // The record being filled; null until a report's start names one.
  DbSimulation* Record(OsXmlCallback* a_posxmlcallback);
  bool IsFlatbedName(const char* a_szName) const;

  DbSimulation* m_pdbsimulation = nullptr;
  unsigned int m_u32Models = 0;
  unsigned int m_u32Flatbeds = 0;
  unsigned int m_u32Flags = 0;
};

#endif
