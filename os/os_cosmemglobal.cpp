// Named globals: process-wide values found by name, each with its own
// destructor, disposed of when the services stop.
#include <cstring>

#include "os/os_cosmemimpl.h"

void COsMem::GlobalStart() {
  if (!m_posmemimpl) {
    OSLOG(OS_LOG_PROGRAM, "impl is null...");
    return;
  }
  std::lock_guard<std::mutex> guard(m_posmemimpl->m_globalsLock);
  if (m_posmemimpl->m_blGlobalsStarted) return;
  m_posmemimpl->m_blGlobalsStarted = true;
  OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p  size:%7d  new %s", (void*)&m_posmemimpl->m_globals,
           (int)sizeof m_posmemimpl->m_globals, "COsLnk");
}

void COsMem::GlobalStop() {
  if (!m_posmemimpl) {
    OSLOG(OS_LOG_PROGRAM, "impl is null...");
    return;
  }
  std::vector<OsMemGlobal> items;
  {
    std::lock_guard<std::mutex> guard(m_posmemimpl->m_globalsLock);
    if (!m_posmemimpl->m_blGlobalsStarted) return;
    items.swap(m_posmemimpl->m_globals);
    m_posmemimpl->m_blGlobalsStarted = false;
  }
  // Destructors run outside the lock: one of them may read another global.
  for (auto& item : items)
    if (item.pfnDestroy) item.pfnDestroy(item.pvValue);
  OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p delete-object", (void*)&m_posmemimpl->m_globals);
}

bool COsMem::GlobalSet(const char* a_szName, const void* a_pvValue, void (*a_pfnDestroy)(void*)) {
  if (!m_posmemimpl) {
    OSLOG(OS_LOG_PROGRAM, "impl is null...");
    return false;
  }
  if (!a_szName) return false;
  OsMemGlobal item;
  if (strlen(a_szName) >= sizeof item.szName) {
    OSLOG(OS_LOG_PROGRAM, "global name is too long...<%s>", a_szName);
    return false;
  }
  strcpy(item.szName, a_szName);
  item.pvValue = const_cast<void*>(a_pvValue);
  item.pfnDestroy = a_pfnDestroy;
  std::lock_guard<std::mutex> guard(m_posmemimpl->m_globalsLock);
  if (!m_posmemimpl->m_blGlobalsStarted) return false;
  for (const auto& g : m_posmemimpl->m_globals) {
    if (strcmp(g.szName, a_szName) == 0) {
      OSLOG(OS_LOG_PROGRAM, "duplicate global name...<%s>", a_szName);
      return false;
    }
  }
  try {
    m_posmemimpl->m_globals.push_back(item);
  } catch (...) {
    return false;
  }
  return true;
}

void* COsMem::GlobalGet(const char* a_szName) {
  if (!m_posmemimpl) {
    OSLOG(OS_LOG_PROGRAM, "impl is null...");
    return nullptr;
  }
  if (!a_szName) return nullptr;
  std::lock_guard<std::mutex> guard(m_posmemimpl->m_globalsLock);
  for (const auto& g : m_posmemimpl->m_globals)
    if (strcmp(g.szName, a_szName) == 0) return g.pvValue;
  return nullptr;
}
