// Scan statistics.  Not built yet: each operation answers as the facade
// does without a body.
#include "dev/dev_cdevimpl.h"

void CDevImpl::ScanStatisticsReset() {}
int CDevImpl::ScanStatisticsGetImageCountFromZero() { return 0; }
const char* CDevImpl::ScanStatisticsGetSheetCount() { return nullptr; }
const char* CDevImpl::ScanStatisticsGetPageCount() { return nullptr; }
