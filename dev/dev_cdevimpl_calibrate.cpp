// Calibration.  The calibration thread is not built yet: each operation
// answers as the facade does without a body.
#include "dev/dev_cdevimpl.h"

EDEVSTS CDevImpl::CalibrateBegin() { return DEV_STS_FAIL; }
EDEVSTS CDevImpl::CalibrateRun() { return DEV_STS_FAIL; }
EDEVSTS CDevImpl::CalibrateReset() { return DEV_STS_FAIL; }
EDEVSTS CDevImpl::CalibrateEnd() { return DEV_STS_FAIL; }
