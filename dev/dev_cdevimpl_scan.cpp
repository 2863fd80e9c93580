// Scanning: the scan thread, its queues and the caller side.  Not built
// yet: each operation answers as the facade does without a body.
#include "dev/dev_cdevimpl.h"

EDEVSTS CDevImpl::ScanBegin() { return DEV_STS_FAIL; }
EDEVSTS CDevImpl::ScanRegisterFirstImageCallback(EOSSTS (*a_pfnCallback)(void*), void* a_pvContext) {
  return DEV_STS_FAIL;
}
bool CDevImpl::ScanIsScanning() { return false; }
EDEVSTS CDevImpl::ScanRequestStop(EDEVSTOPACTION a_edevstopaction) { return DEV_STS_FAIL; }
EDEVSTS CDevImpl::GetOutput(char* a_szReport, int a_iSize, int* a_piImages, int* a_piSheets, int* a_piSheetImages) {
  return DEV_STS_FAIL;
}
EDEVSTS CDevImpl::ImageEnd(const char* a_szText, bool a_blFlag, bool a_blSecondFlag) { return DEV_STS_FAIL; }
void CDevImpl::ScanEnd() {}
bool CDevImpl::ScanIsDiscardBlankImage() { return false; }
int CDevImpl::ScanImageCountRemaining() { return 0; }
int CDevImpl::ScanGetOutputImageCount() { return 0; }
