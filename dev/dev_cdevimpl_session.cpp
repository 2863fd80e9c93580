// The interface and the session: opening the device-side libraries, the
// session begin, the device resource lock and the online notification.
// Not built yet: each operation answers as the facade does without a body.
#include "dev/dev_cdevimpl.h"

EDEVSTS CDevImpl::InterfaceOpen(EDEVDRIVER a_edevdriver, CDev* a_pdev) { return DEV_STS_FAIL; }
void CDevImpl::InterfaceClose() {}
EDEVSTS CDevImpl::SessionBegin(DevMessageProc a_pfnMessageProc, bool a_blFlag, COsThread* a_posthread) {
  return DEV_STS_FAIL;
}
void CDevImpl::SessionBounce() {}
EDEVSTS CDevImpl::ResourceLock() { return DEV_STS_FAIL; }
void CDevImpl::ResourceUnlock() {}
EDEVSTS CDevImpl::ResourceBegin(bool a_blDisconnectWontUnlock) { return DEV_STS_FAIL; }
void CDevImpl::ResourceEnd() {}
void CDevImpl::NotifyDeviceStatusDeviceOnline(bool a_blOnline) {}
void CDevImpl::NotifyDeviceStatusDeviceOnline(EDBID_FIRMWARE a_edbidfirmware, bool a_blOnline) {}
