// The table that orders the settings a configure action writes.
#ifndef DRV_CDRVTWAINDIRECT_CAPABILITIES_H
#define DRV_CDRVTWAINDIRECT_CAPABILITIES_H

#include "db/db_def.h"

struct SwordCapabilityOrder {
  int edbid;
  int iGroup;
};

// The rows: the written groups in order, the device-owned group, then end
// rows.  The first row (the time and date in UTC) is never applied.
extern const SwordCapabilityOrder s_adbidcapabilityordering[];
extern const int s_idbidcapabilityorderingcount;
// A row of the groups a task may write.
bool SwordCapabilityIsWritten(const SwordCapabilityOrder& a_row);
bool SwordCapabilityIsEnd(const SwordCapabilityOrder& a_row);

#endif
