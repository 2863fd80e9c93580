// The platform services as the library's entries share them: the reference
// count of DriverEntry, DataEntry and DeviceEvent, and the log collector's
// and the resource compiler's holds beside it.  Every decision is taken
// under the services' own turn, so that two entries opening at once neither
// both start them nor both stop them.  The count, each hold and a host's
// own start are holds on the services (os_servicesholds.cpp): they stop
// when the last lets go and no entry's call is in progress, so that none
// stops them under another that still uses them.  The count starts them
// once per process, by whichever entry asks first, or joins them when they
// run already.
#include "drv/driverentry.h"
#include "drv/driverentry_shared.h"
#include "os/os_coscfg.h"
#include "os/os_services.h"
#include "os/os_servicesturn.h"

namespace {

int s_iOsReferenceCount = 0;
// The counted entries started the services once: never again.
bool s_blEverStarted = false;
// LogCollector holds the services from its interfaceopen to its
// interfaceclose, outside the count.
bool s_blCollectorHolds = false;

// Started with the driver's configuration tables, whichever entry starts
// them; with the host's interfaceopen task when an entry of the count does.
void StartServices(const char* a_szTask) {
  // The defaults are the same at every start; written only before the
  // store reads them, never under the threads of running services.
  DrvCfgWriteDefaults();
  if (a_szTask) OsServicesProcessInterfaceOpenInTurn(a_szTask, false);
  char arguments[256];
  DrvCfgArguments(arguments, sizeof arguments);
  OsServicesStartInTurn(arguments);
}

}  // namespace

bool DrvOsServicesStart(const char* a_szTask) {
  OsServicesTurn turn;
  if (++s_iOsReferenceCount > 1) return true;
  if (s_blEverStarted) {
    s_iOsReferenceCount = 0;
    return false;
  }
  s_blEverStarted = true;
  OsServicesHoldInTurn();
  // Services that run already (the collector's, a host's own) are only
  // joined: starting them again would replace the objects their users hold.
  if (!OsServicesRunningInTurn()) StartServices(a_szTask);
  return true;
}

bool DrvOsServicesStop() {
  OsServicesTurn turn;
  if (s_iOsReferenceCount >= 2) {
    --s_iOsReferenceCount;
    return false;
  }
  if (s_iOsReferenceCount == 0) return false;
  s_iOsReferenceCount = 0;
  OsServicesReleaseInTurn();
  return true;
}

void DrvCollectorServicesHold() {
  OsServicesTurn turn;
  if (s_blCollectorHolds) return;
  s_blCollectorHolds = true;
  OsServicesHoldInTurn();
  // Services that run already (an entry's, or a host's own start) are
  // only joined.
  if (OsServicesRunningInTurn()) return;
  // The collector's own start makes no layout folders.  Set only here,
  // where no services run: the environment is not changed under the
  // threads of running services, which read it.
  COsCfg::SetEnv("VSQ_NOLOGGING", "1");
  StartServices(nullptr);
}

void DrvCollectorServicesRelease() {
  OsServicesTurn turn;
  if (!s_blCollectorHolds) return;
  s_blCollectorHolds = false;
  OsServicesReleaseInTurn();
}

void DrvDbcServicesHold(const char* a_szDescription) {
  OsServicesTurn turn;
  OsServicesHoldInTurn();
  if (OsServicesRunningInTurn()) return;
  g_szOsXml = a_szDescription;
  OsServicesStartInTurn(nullptr);
}

void DrvDbcServicesRelease() {
  OsServicesTurn turn;
  OsServicesReleaseInTurn();
}
