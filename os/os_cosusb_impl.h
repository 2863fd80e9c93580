// Helpers shared by the device-access sources.
#ifndef OS_COSUSB_IMPL_H
#define OS_COSUSB_IMPL_H

#include "os/os_types.h"

// A configuration text, empty when there is no configuration store.
const char* OsUsbCfgText(unsigned int a_u32Section, unsigned int a_u32Tag);
// A configuration number read with base 0; 0 without a configuration store.
long OsUsbCfgLong(unsigned int a_u32Section, unsigned int a_u32Tag);
// True when the text is one safe path component: not empty, no '/', not
// "." or "..".
bool OsUsbIsSafeComponent(const char* a_szName);

#endif
