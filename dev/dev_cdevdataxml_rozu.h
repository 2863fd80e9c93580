// The ROZU driver's configsettings.xml: its <config> holds one <settings>
// element per driver, whose logging switches follow the ROZU debug
// facility.
#ifndef DEV_CDEVDATAXML_ROZU_H
#define DEV_CDEVDATAXML_ROZU_H

#include "os/os_types.h"

struct DevDataDebugInfo;

// Writes the switches into the driver's settings of the file (the file,
// its config and the settings made as needed), or reads them and clears
// the ROZU bit with a mismatch when they disagree with the record.
EOSSTS DevDataRozuConfigSettings(const char* a_szFile, const char* a_szDriver, DevDataDebugInfo* a_pdebug);

#endif
