// The exported start and stop of the platform services.
#ifndef OS_SERVICES_H
#define OS_SERVICES_H

#include "os/os_types.h"

// The services description a host may point elsewhere before the start.
OS_EXTERN_C const char* g_szOsXml;

OS_EXTERN_C void OsServicesStart(const char* a_szArguments);
OS_EXTERN_C void OsServicesStop();
OS_EXTERN_C void OsServicesProcessInterfaceOpen(const char* a_szTask, bool a_blClear);
OS_EXTERN_C void OsServicesSetArguments(const char* a_szLogPath, const char* a_szModel, const char* a_szLevel,
                                        const char* a_szArguments, const char* a_szRootPath,
                                        bool a_blFromInterfaceOpen, bool a_blForceSetAccess);

#endif
