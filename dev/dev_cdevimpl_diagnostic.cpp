// Diagnostics.  Not built yet: each operation answers as the facade does
// without a body.
#include "dev/dev_cdevimpl.h"

EDEVSTS CDevImpl::DiagnosticBegin(bool a_blFlag) { return DEV_STS_FAIL; }
EDEVSTS CDevImpl::DiagnosticRun(const char* a_szType, const char* a_szValue) { return DEV_STS_FAIL; }
EDEVSTS CDevImpl::DiagnosticEnd() { return DEV_STS_FAIL; }
EDEVSTS CDevImpl::DiagnosticGetInputResult(DeviceLog* a_pdevicelog) { return DEV_STS_FAIL; }
