// The debug log's own small helpers: configured values read straight from
// the store (no layer offers numbers from it) and the modes of what the log
// creates.
#include <cstdlib>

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

}  // namespace oslogplatform
