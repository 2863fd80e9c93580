// The resource reader in its first form: every name is "not found" (14).
#include "os/os_cosresource.h"

#include <sys/stat.h>

#include <cstring>
#include <new>

#include "os/os_coslog.h"

class COsResourceImpl {};

COsResource::COsResource() : m_posresourceimpl(new (std::nothrow) COsResourceImpl) {
  if (m_posresourceimpl)
    OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p  size:%7d  new %s", (void*)m_posresourceimpl, 1, "COsResourceImpl");
}

COsResource::~COsResource() {
  delete m_posresourceimpl;
  m_posresourceimpl = nullptr;
}

EOSSTS COsResource::Open(const char*, const char*, int) {
  if (!m_posresourceimpl) {
    OSLOG(OS_LOG_PROGRAM, "m_posresourceimpl is null...");
    return OS_STS_FAIL;
  }
  return OS_STS_NOT_FOUND;
}

const void* COsResource::GetPointer() {
  if (!m_posresourceimpl) OSLOG(OS_LOG_PROGRAM, "m_posresourceimpl is null...");
  return nullptr;
}

unsigned long COsResource::GetSize() {
  if (!m_posresourceimpl) OSLOG(OS_LOG_PROGRAM, "m_posresourceimpl is null...");
  return 0;
}

void COsResource::Close() {
  if (!m_posresourceimpl) OSLOG(OS_LOG_PROGRAM, "m_posresourceimpl is null...");
}

EOSSTS COsResource::GetVersion(const char* a_szFile, char* a_szBuffer, unsigned long a_u32Size, const char* a_szName,
                               bool) {
  if (a_szBuffer && a_u32Size) a_szBuffer[0] = 0;
  if (!a_szFile || !a_szFile[0]) return OS_STS_FILE_NOT_FOUND;
  struct stat st;
  if (strcmp(a_szFile, "OsResourceGetLocal") != 0 && stat(a_szFile, &st) != 0) return OS_STS_FILE_NOT_FOUND;
  OSLOGDBG(OS_LOG_INFO, "Resource %s not found", a_szName ? a_szName : "");
  return OS_STS_NOT_FOUND;
}
