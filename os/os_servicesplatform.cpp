// What the services start and stop need of the configuration body, and the
// test of a caller's name.
#include "os/os_servicesplatform.h"

#include <cstring>
#include <new>

#include "os/os_coscfgimpl.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"

EOSSTS OsServicesQueryLayout(const char* a_szUniqueName, bool a_blLoadBrand, char* a_szLogRoot,
                             unsigned long a_u32LogRootSize, char* a_szModel, unsigned long a_u32ModelSize,
                             char* a_szCompany, unsigned long a_u32CompanySize, char* a_szRootPath,
                             unsigned long a_u32RootPathSize) {
  // The body is large: it lives on the heap for the query only.
  COsCfgImpl* body = new (std::nothrow) COsCfgImpl(a_szUniqueName, OS_CFG_ENTITY_UTILITY);
  if (!body) {
    OSLOG(OS_LOG_PROGRAM, "allocation failed...");
    return OS_STS_FAIL;
  }
  if (a_blLoadBrand) body->GetBrand();
  EOSSTS sts = body->SetDirectories(a_szLogRoot, a_u32LogRootSize, a_szModel, a_u32ModelSize, a_szCompany,
                                    a_u32CompanySize, a_szRootPath, a_u32RootPathSize);
  delete body;
  return sts;
}

void OsServicesClearCaches() {
  COsCfgProfileCache::Clear();
  COsCfgImpl::ClearSaneTwainVersion();
  COsCfgImpl::ClearSystemInfo();
}

void OsServicesCreateFolder(const char* a_szPath) { COsFile::Create(a_szPath); }

bool OsServicesIsSafeComponent(const char* a_szName) {
  if (!a_szName || !a_szName[0] || strcmp(a_szName, ".") == 0 || strcmp(a_szName, "..") == 0) return false;
  return strpbrk(a_szName, "/<>&") == nullptr;
}
