// The test of a library path the driver loads by itself.
#include "drv/drv_installpath.h"

#include <cstring>

bool DrvIsInstallationPath(const char* a_szPath) {
  if (!a_szPath || a_szPath[0] != '/') return false;
  for (const char* p = a_szPath; *p;) {
    const char* component = p + strspn(p, "/");
    const size_t length = strcspn(component, "/");
    if ((length == 1 && component[0] == '.') || (length == 2 && component[0] == '.' && component[1] == '.'))
      return false;
    p = component + length;
  }
  return true;
}
