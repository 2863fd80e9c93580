// Driver events and the callbacks of the device-manager library.  The event
// table is not built yet: its operations answer as the facade does without
// a body.
#include "dev/dev_cdevimpl.h"

EOSSTS CDevImpl::SetDriverEvent(EDEVEVENT a_edevevent, const char* a_szValue) { return OS_STS_FAIL; }
EOSSTS CDevImpl::GetDriverEvent(COsXmlTask* a_posxmltask) { return OS_STS_FAIL; }
const char* CDevImpl::GetDriverEventName() { return nullptr; }
void CDevImpl::SkipSendingEvent(bool a_blSkip) {}
void CDevImpl::AllowNotifyImageAvailable(bool a_blAllow) {}
