// What the services start and stop share: the query of the directory
// layout, the caches the stop clears, the test of a caller's name, and the
// composition of the services arguments.
#ifndef OS_SERVICESPLATFORM_H
#define OS_SERVICESPLATFORM_H

#include "os/os_types.h"

// The directory set-up in its query form, on a temporary configuration body
// for a_szUniqueName (utility entity), with or without its brand record: the
// log root, the model, and when given the company name and the root path.
EOSSTS OsServicesQueryLayout(const char* a_szUniqueName, bool a_blLoadBrand, char* a_szLogRoot,
                             unsigned long a_u32LogRootSize, char* a_szModel, unsigned long a_u32ModelSize,
                             char* a_szCompany, unsigned long a_u32CompanySize, char* a_szRootPath,
                             unsigned long a_u32RootPathSize);
// Elements of the services description, of a task and of the arguments: the
// text between the first <name> and the next </name>, into a bounded buffer.
// The clean form is that of logfile and logfilter.
void OsServicesReadElement(const char* a_szXml, const char* a_szName, char* a_szOut, unsigned long a_u32Size);
void OsServicesReadCleanElement(const char* a_szXml, const char* a_szName, char* a_szOut, unsigned long a_u32Size);
// A name element read whole: true with its text (empty when the element is
// absent or empty); false, and the buffer empty, when it holds a text that
// the buffer does not take.  Such a name is refused, never cut or taken
// for an absent one.
bool OsServicesReadName(const char* a_szXml, const char* a_szName, char* a_szOut, unsigned long a_u32Size);
// The caches the stop clears: INI profile cache, SANE-TWAIN text, system information.
void OsServicesClearCaches();
// Creates a folder and its missing parents (COsFile::Create).  Kept only for
// the sync objects' folder; the services call the file layer themselves.
void OsServicesCreateFolder(const char* a_szPath);
// A caller or unique name becomes a folder and an XML value: one path
// component, no markup, and short enough for the unique name's field
// (OS_SERVICES_NAME_SIZE with its terminator) that the services keep it in.
const unsigned long OS_SERVICES_NAME_SIZE = 64;
bool OsServicesIsSafeComponent(const char* a_szName);

// The unique name made from a module's file name (for a description's "*").
void OsServicesUniqueNameFromModule(const char* a_szModule, char* a_szOut, unsigned long a_u32Size);

// The services arguments (os_servicesarguments.cpp).
void OsServicesAdoptArguments(const char* a_szArguments, bool a_blLogPath, bool a_blModel, bool a_blLevel);
void OsServicesUpdateRunning(const char* a_szLogPath, const char* a_szModel, const char* a_szLevel);
void OsServicesComposeArguments(const char* a_szLogPath, const char* a_szModel, const char* a_szLevel,
                                const char* a_szRootPath, bool a_blFromInterfaceOpen, bool a_blForceSetAccess);

#endif
