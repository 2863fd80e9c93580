// The configuration dump.
#include "os/os_coscfgimpl.h"

EOSSTS COsCfgImpl::Dump(const char*) { return OS_STS_SUCCESS; }
