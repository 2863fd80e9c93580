// The platform services as the library's entries share them: the reference
// count of DriverEntry, DataEntry and DeviceEvent, and the log collector's
// hold beside it.  Every decision is taken under the services' own turn,
// so that two entries opening at once neither both start them nor both
// stop them, and none stops them under another that still uses them.  The
// services start once per process, by whichever entry asks first; they
// stop when the last of the count and the collector lets go.
#include "drv/driverentry.h"
#include "drv/driverentry_shared.h"
#include "os/os_coscfg.h"
#include "os/os_cosmem.h"
#include "os/os_services.h"
#include "os/os_servicesturn.h"

namespace {

int s_iOsReferenceCount = 0;
// The counted entries started the services once: never again.
bool s_blEverStarted = false;
// LogCollector holds the services from its interfaceopen to its
// interfaceclose, outside the count.
bool s_blCollectorHolds = false;
// The collector started them itself, finding none running: an entry of
// the count that opens meanwhile joins them instead of starting them again,
// which would replace the objects the collector's threads use.
bool s_blCollectorStarted = false;
// The count fell to none while the collector held the services: the
// collector's close stops them.
bool s_blStopDeferred = false;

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

void StopServices() {
  OsServicesStopInTurn();
  s_blCollectorStarted = false;
  s_blStopDeferred = false;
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
  if (!s_blCollectorStarted) StartServices(a_szTask);
  return true;
}

bool DrvOsServicesStop() {
  OsServicesTurn turn;
  if (s_iOsReferenceCount >= 2) {
    --s_iOsReferenceCount;
    return false;
  }
  s_iOsReferenceCount = 0;
  if (s_blCollectorHolds) {
    s_blStopDeferred = true;
    return false;
  }
  StopServices();
  return true;
}

void DrvCollectorServicesHold() {
  OsServicesTurn turn;
  if (s_blCollectorHolds) return;
  s_blCollectorHolds = true;
  // Services that run already (an entry's, or a host's own start) are
  // only joined.
  if (g_posmem) return;
  // The collector's own start makes no layout folders.  Set only here,
  // where no services run: the environment is not changed under the
  // threads of running services, which read it.
  COsCfg::SetEnv("VSQ_NOLOGGING", "1");
  StartServices(nullptr);
  s_blCollectorStarted = true;
}

void DrvCollectorServicesRelease() {
  OsServicesTurn turn;
  if (!s_blCollectorHolds) return;
  s_blCollectorHolds = false;
  if (s_iOsReferenceCount == 0 && (s_blCollectorStarted || s_blStopDeferred)) StopServices();
}
