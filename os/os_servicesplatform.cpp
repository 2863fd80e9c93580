// The neighbouring services the start and stop rely on, in their present
// form.  Each grows into its own layer's call as that layer lands.
#include "os/os_servicesplatform.h"

#include <sched.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "os/os_coscfg.h"
#include "os/os_coscfgimpl.h"
#include "os/os_coslog.h"
#include "os/os_cossocket.h"
#include "os/os_cosstring.h"
#include "os/os_cosusb.h"


static void CutLastComponent(char* a_szPath, char* a_szComponent, unsigned long a_u32Size) {
  char* slash = strrchr(a_szPath, '/');
  COsString::SStrCpy(a_szComponent, a_u32Size, slash ? slash + 1 : a_szPath);
  if (slash) *slash = 0; else a_szPath[0] = 0;
}

EOSSTS OsServicesQueryLayout(const char*, bool, char* a_szLogRoot, unsigned long a_u32LogRootSize, char* a_szModel,
                             unsigned long a_u32ModelSize, char* a_szCompany, unsigned long a_u32CompanySize,
                             char* a_szRootPath, unsigned long a_u32RootPathSize) {
  char folder[512];
  COsCfg::GetModuleName((const void*)&OsServicesQueryLayout, folder, sizeof folder);
  char* slash = strrchr(folder, '/');
  if (!slash || slash == folder) {
    OSLOG(OS_LOG_PROGRAM, "slash not found...<%s>", folder);
    return OS_STS_FAIL;
  }
  *slash = 0;
  char model[512], company[512];
  CutLastComponent(folder, model, sizeof model);
  bool inLib = strcasecmp(model, "lib") == 0;
  if (inLib) CutLastComponent(folder, model, sizeof model);
  COsString::SStrCpy(a_szModel, a_u32ModelSize, model);
  CutLastComponent(folder, company, sizeof company);
  if (!company[0]) {
    OSLOG(OS_LOG_PROGRAM, "slash not found...<%s>", folder);
    return OS_STS_FAIL;
  }
  if (inLib && strcasecmp(company, "velmora") == 0) COsString::SStrCpy(company, sizeof company, "vsq_velmora");
  if (a_szCompany) COsString::SStrCpy(a_szCompany, a_u32CompanySize, company);

  // The writable root: a relocated tree (VSQ_SHGETFOLDERPATH) moves the logs
  // with it, so that a relocated installation never writes under /var.
  char root[512] = "";
  char relocated[512];
  if (COsCfg::GetEnv("VSQ_SHGETFOLDERPATH", nullptr, sizeof relocated, relocated) == OS_STS_SUCCESS)
    COsString::SStrCpy(root, sizeof root, relocated);
  COsString::SStrCat(root, sizeof root, "/var");
  if (a_szRootPath) COsString::SStrPrintf(a_szRootPath, a_u32RootPathSize, "%s/velmora", root);
  char lowerRoot[512], lowerCompany[512];
  COsString::SStrCpy(lowerRoot, sizeof lowerRoot, root);
  COsString::SStrCpy(lowerCompany, sizeof lowerCompany, company);
  for (char* p = lowerRoot; *p; ++p) *p = (char)tolower((unsigned char)*p);
  for (char* p = lowerCompany; *p; ++p) *p = (char)tolower((unsigned char)*p);
  if (!strstr(lowerRoot, lowerCompany)) {
    COsString::SStrCat(root, sizeof root, "/");
    COsString::SStrCat(root, sizeof root, company);
  }
  COsString::SStrCpy(a_szLogRoot, a_u32LogRootSize, root);
  return OS_STS_SUCCESS;
}

void OsServicesSetThreadAffinity(long a_lMask) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu = 0; cpu < (int)(8 * sizeof a_lMask) && cpu < CPU_SETSIZE; ++cpu)
    if (a_lMask & (1L << cpu)) CPU_SET(cpu, &set);
  sched_setaffinity(0, sizeof set, &set);
}

void OsServicesCleanupStatics() {
  OsSocketCleanupStatic();
  OsUsbCleanupStatic();
}

void OsServicesClearCaches() {
  COsCfgProfileCache::Clear();
  COsCfgImpl::ClearSystemInfo();
}

void OsServicesTimeText(char* a_szText, unsigned long a_u32Size) {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  struct tm tm;
  localtime_r(&tv.tv_sec, &tm);
  COsString::SStrPrintf(a_szText, a_u32Size, "%04d%02d%02d%02d%02d%02d%03d", tm.tm_year + 1900, tm.tm_mon + 1,
                        tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, (int)(tv.tv_usec / 1000));
}

// Creates a folder and its missing parents (0755, under the umask).
void OsServicesCreateFolder(const char* a_szPath) {
  char path[512];
  COsString::SStrCpy(path, sizeof path, a_szPath);
  for (char* p = path + 1; *p; ++p) {
    if (*p != '/') continue;
    *p = 0;
    mkdir(path, 0755);
    *p = '/';
  }
  mkdir(path, 0755);
}

bool OsServicesIsSafeComponent(const char* a_szName) {
  if (!a_szName || !a_szName[0] || strcmp(a_szName, ".") == 0 || strcmp(a_szName, "..") == 0) return false;
  return strpbrk(a_szName, "/<>&") == nullptr;
}
