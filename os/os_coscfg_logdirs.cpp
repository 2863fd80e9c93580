// The log-directory manager.
#include "os/os_coscfgimpl.h"

void COsCfgImpl::StartLogDirectoryManager() {}
void COsCfgImpl::StopLogDirectoryManager() {}
