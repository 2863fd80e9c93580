// The driver's filter of a PnP-change list: of the devices added and
// removed, only those that concern this driver's flatbed arrangement are
// kept.
#ifndef DRV_PNPFILTER_H
#define DRV_PNPFILTER_H

#include "os/os_types.h"

// The flatbed arrangement of the model configuration, and whether the
// configured flatbed has left; the filter updates the file and the flag as
// the flatbed comes and goes.
struct DrvPnpFlatbed {
  char szModel[512];  // the flatbed's model
  char szKind[512];   // "flatbedintegrated", "flatbedaccessory" or empty
  char szFile[512];   // the configured flatbed's device file
  bool blRemoved;
};

// Writes "<pnpchange>" and the kept devices, each "<device>...</device>",
// and "</pnpchange>" into the output; false when no device is kept (or the
// output has no room).  The list is the content of a report's
// <pnpchange> element.
bool DrvPnpFilter(DrvPnpFlatbed* a_pflatbed, const char* a_szList, char* a_szOut, unsigned long a_u32Size);

#endif
