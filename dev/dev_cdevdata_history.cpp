// The scan history file: one record per scan job.  Not built yet: no
// record is written.
#include "dev/dev_cdevdata.h"

void CDevData::CreateScanHistory(EDBID_FIRMWARE, CDatabase*, EDEVSTS, const OsTimeRecord*, unsigned int, unsigned int,
                                 unsigned int) {}
