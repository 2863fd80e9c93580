// The library's task entry points, the process-wide objects behind them,
// the reference-counted start and stop of the platform services that
// DriverEntry, DataEntry and DeviceEvent share, and the driver's own
// configuration table handed to the platform at start.
#ifndef DRV_DRIVERENTRY_H
#define DRV_DRIVERENTRY_H

#include <atomic>

#include "os/os_types.h"

class CDriver;
class CDrvDeviceEvent;

OS_EXTERN_C const char* DriverEntry(const char* a_szTask);
OS_EXTERN_C const char* DataEntry(const char* a_szTask);
OS_EXTERN_C const char* DeviceEvent(const char* a_szTask);
OS_EXTERN_C const char* LogCollector(const char* a_szTask);
OS_EXTERN_C void MagicLocalCfgFunction_NotUnique();

// One reference on the services, starting them (or joining them when they
// run already) on the first; false when the entries' services stopped once.
bool DrvOsServicesStart(const char* a_szTask);
// Gives one reference back; true when it was the last.  The services stop
// then, or as the last entry's call in progress returns, unless a host's
// start or another hold keeps them.
bool DrvOsServicesStop();
const char* DestroyDriver(const char* a_szReply, std::atomic<CDriver*>* a_ppdriver);
const char* DestroyDeviceEvent(const char* a_szReply, CDrvDeviceEvent** a_ppdrvdeviceevent);

// True in a process whose host is an ROZU data source: event names then
// live in the global namespace.
extern bool g_blIsROZU;

// The driver's own configuration sections and the tags its code reads by
// number.
enum : unsigned int {
  DRV_CFGSECTION_DSIDENTITY = 1001,
  DRV_CFGSECTION_IMAGES = 1002,
  DRV_CFGSECTION_ENCRYPTIONPROFILES = 1003,
  DRV_CFGTAG_FORCEGUIDELAY = 1004,
  DRV_CFGTAG_FORCEUIRESOURCEBEGINEND = 1021,
  DRV_CFGTAG_FORCEUSENOTAVAILABLE = 1025,
  DRV_CFGTAG_FORCEENABLECOPYSIDESDIFFERENT = 1030,
  DRV_CFGTAG_FORCEFBAFTERADF = 1031,
  DRV_CFGTAG_DEVSAVE = 1033,
  DRV_CFGTAG_APPSAVE = 1034,
};

// The three tables as the platform's configuration store reads them, and
// the arguments text that hands them over.  The defaults are written into
// the data table by DrvCfgWriteDefaults.
void DrvCfgWriteDefaults();
// A tag of the driver's identity section read as a number in C notation;
// 0 without a configuration store.
long DrvCfgIdentityNumber(unsigned int a_u32Tag);
bool DrvCfgArguments(char* a_szArguments, unsigned long a_u32Size);

#endif
