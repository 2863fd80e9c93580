// What the sheet count and the image count share: both clear themselves
// when the other count, a batch count or long paper takes over, and both
// are limited on the flatbed, which scans one sheet unless told to repeat.
#ifndef DB_RULE_COUNTS_H
#define DB_RULE_COUNTS_H

#include "db/db_cdbrange.h"

namespace dbrule::counts {

// Whether the changed datum of the pass clears a count whose other count
// is a_edbidOther.
bool ClearsCount(EDBID a_edbidOther);
// The access of a count on the given paper source.
EDBACCESS AccessFor(int a_iPaperSource, int a_iValue, EDBACCESS a_edbaccessLimited);
// Whether the device configuration is written for an ordinary feeder scan
// being prepared: no preview, no scan running, not from the flatbed.
bool Quiet();

}  // namespace dbrule::counts

#endif
