// The debug log's own small helpers: configured values read straight from
// the store (no layer offers numbers from it), the modes of what the log
// creates, and the write of its lines, which must not go through a layer
// that logs.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "os/os_coscfg.h"
#include "os/os_coslogimpl.h"

namespace oslogplatform {

const char* ConfigValue(unsigned int a_u32Tag) {
  if (!g_poscfg) return nullptr;
  const char* value = g_poscfg->Get(OS_CFG_SECTION_IDENTITY, a_u32Tag);
  return value && value[0] ? value : nullptr;
}

long ConfigNumber(unsigned int a_u32Tag) {
  const char* value = ConfigValue(a_u32Tag);
  return value ? strtol(value, nullptr, 0) : 0;
}

// The configured creation mask narrows the modes; it never widens a log
// file or folder beyond 0644 and 0755, and the umask still applies.
static unsigned int ConfiguredMode(unsigned int a_u32Limit) {
  unsigned int mode = (unsigned int)ConfigNumber(OS_CFGTAG_FORCE_FILECREATIONMASK) & a_u32Limit;
  return mode ? mode : a_u32Limit;
}

unsigned int FolderMode() { return ConfiguredMode(0755); }
unsigned int FileMode() { return ConfiguredMode(0644); }

bool WriteAll(int a_iFd, const char* a_pData, unsigned long a_u32Length) {
  while (a_u32Length) {
    ssize_t n = write(a_iFd, a_pData, a_u32Length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    a_pData += n;
    a_u32Length -= (unsigned long)n;
  }
  return true;
}

}  // namespace oslogplatform
