// Small services the debug log needs of its neighbours (threads, paths,
// files and the configuration store), kept private to the log: the log runs
// before those layers exist and must never log through itself while using
// them.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "os/os_coscfg.h"
#include "os/os_coslogimpl.h"

namespace oslogplatform {

bool PathSet(char* a_szOut, unsigned long a_u32Size, const char* a_szPath) {
  if (!a_szOut || !a_u32Size) return false;
  size_t length = a_szPath ? strlen(a_szPath) : 0;
  if (length >= a_u32Size) {
    a_szOut[0] = 0;
    return false;
  }
  for (size_t i = 0; i < length; ++i) a_szOut[i] = a_szPath[i] == '\\' ? '/' : a_szPath[i];
  a_szOut[length] = 0;
  return true;
}

bool Exists(const char* a_szPath) {
  struct stat st;
  return a_szPath && a_szPath[0] && stat(a_szPath, &st) == 0;
}

void CreateFolder(const char* a_szPath, unsigned int a_u32Mode) {
  char path[512];
  if (!PathSet(path, sizeof path, a_szPath) || !path[0]) return;
  for (char* p = path + 1; *p; ++p) {
    if (*p != '/') continue;
    *p = 0;
    mkdir(path, a_u32Mode);
    *p = '/';
  }
  mkdir(path, a_u32Mode);
}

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
