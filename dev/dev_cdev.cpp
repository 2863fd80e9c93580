// The device facade without its device layer: no body, so every operation
// logs and answers its failure value.
#include "dev/dev_cdev.h"

#include "os/os_coslog.h"

CDev::CDev() : m_pdevimpl(nullptr) {}

CDev::~CDev() {}

int CDev::GetDeviceStatus() {
  OS_BODY_OR_RETURN(m_pdevimpl, OS_LOG_PROGRAM, "m_pdevimpl is null...", 0);
  return 0;
}
