// What the services start and stop need of the configuration body, and the
// test of a caller's name.
#include "os/os_servicesplatform.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "os/os_coscfgimpl.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosxml.h"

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

// One element of an XML text (a CDATA wrapper removed); a text that does
// not fit reads as empty.
void OsServicesReadElement(const char* a_szXml, const char* a_szName, char* a_szOut, unsigned long a_u32Size) {
  a_szOut[0] = 0;
  if (!a_szXml) return;
  char open[80], close[80];
  snprintf(open, sizeof open, "<%s>", a_szName);
  snprintf(close, sizeof close, "</%s>", a_szName);
  if (!COsXml::GetContent(a_szXml, open, close, a_szOut, a_u32Size, true)) a_szOut[0] = 0;
}

bool OsServicesReadName(const char* a_szXml, const char* a_szName, char* a_szOut, unsigned long a_u32Size) {
  a_szOut[0] = 0;
  if (!a_szXml) return true;
  char open[80], close[80];
  snprintf(open, sizeof open, "<%s>", a_szName);
  snprintf(close, sizeof close, "</%s>", a_szName);
  const char* start = strstr(a_szXml, open);
  const char* end = start ? strstr(start + strlen(open), close) : nullptr;
  if (!end) return true;
  // Read into room for all the element holds, then measured; a text there
  // is no room for in memory is refused as well.
  std::string text;
  try {
    text.assign(end - start, '\0');
  } catch (...) {
    return false;
  }
  if (!COsXml::GetContent(a_szXml, open, close, &text[0], text.size(), true)) return true;
  const size_t length = strlen(text.c_str());
  if (length >= a_u32Size) return false;
  memcpy(a_szOut, text.c_str(), length + 1);
  return true;
}

// _T("...") unwrapped; "0" and "NULL" (any case) mean none.
void OsServicesReadCleanElement(const char* a_szXml, const char* a_szName, char* a_szOut, unsigned long a_u32Size) {
  OsServicesReadElement(a_szXml, a_szName, a_szOut, a_u32Size);
  size_t len = strlen(a_szOut);
  if (len >= 6 && strncmp(a_szOut, "_T(\"", 4) == 0) {
    memmove(a_szOut, a_szOut + 4, len - 4 + 1);
    a_szOut[len - 4 - 2] = 0;
  }
  if (strcmp(a_szOut, "0") == 0 || strcasecmp(a_szOut, "NULL") == 0) a_szOut[0] = 0;
}

void OsServicesClearCaches() {
  COsCfgProfileCache::Clear();
  COsCfgImpl::ClearSaneTwainVersion();
  COsCfgImpl::ClearSystemInfo();
}

void OsServicesCreateFolder(const char* a_szPath) { COsFile::Create(a_szPath); }

bool OsServicesIsSafeComponent(const char* a_szName) {
  return OsFileIsSafeComponent(a_szName) && strpbrk(a_szName, "<>&") == nullptr &&
         strnlen(a_szName, OS_SERVICES_NAME_SIZE) < OS_SERVICES_NAME_SIZE;
}
