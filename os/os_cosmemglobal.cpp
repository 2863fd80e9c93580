// Named globals: process-wide values found by name, each with its own
// destructor, disposed of when the services stop.
#include <cstring>

#include "os/os_cosmemimpl.h"

#define GLOBAL_BODY_OR(...) OS_BODY_OR_RETURN(m_posmemimpl, OS_LOG_PROGRAM, "impl is null...", __VA_ARGS__)

namespace {

const unsigned long kGlobalsPerBlock = 16;

// Returns 0 only for equal names; the value for a null argument is nonzero, so it never counts as
// a match.
int CompareGlobalName(const void* a_pvItem, const void* a_pvKey, unsigned long) {
  if (!a_pvItem || !a_pvKey) return -999;
  return strcmp(static_cast<const OsMemGlobal*>(a_pvItem)->szName, static_cast<const char*>(a_pvKey));
}

}  // namespace

// A second start keeps the existing list and its values. Before the start, and after GlobalStop,
// GlobalSet gives false and GlobalGet null.
void COsMem::GlobalStart() {
  GLOBAL_BODY_OR();
  std::lock_guard<std::mutex> guard(m_posmemimpl->m_globalsLock);
  if (m_posmemimpl->m_poslnkGlobals) return;
  m_posmemimpl->m_poslnkGlobals = OsMemNew(COsLnk, sizeof(OsMemGlobal), kGlobalsPerBlock, CompareGlobalName);
}

void COsMem::GlobalStop() {
  GLOBAL_BODY_OR();
  COsLnk* list = nullptr;
  {
    // This mutex is not recursive: a destructor calling GlobalGet while it was held would
    // deadlock, so it covers only the taking of the pointer.
    std::lock_guard<std::mutex> guard(m_posmemimpl->m_globalsLock);
    list = m_posmemimpl->m_poslnkGlobals;
    m_posmemimpl->m_poslnkGlobals = nullptr;
  }
  if (!list) return;
  // The list is out of reach now: a destructor that reads another global
  // finds none, and nothing waits on the list's lock.
  for (auto* item = static_cast<OsMemGlobal*>(list->GetFirstAndLock(__func__, __FILE__, __LINE__, true)); item;
       item = static_cast<OsMemGlobal*>(list->GetNext(item)))
    if (item->pfnDestroy) item->pfnDestroy(item->pvValue);
  list->Remove(nullptr, true, false);
  list->Unlock();
  OsMemDelete(list);
}

// On true GlobalStop will pass the value to the destructor, if one is given; on false the value
// stays with the caller and the destructor is not called.
bool COsMem::GlobalSet(const char* a_szName, const void* a_pvValue, void (*a_pfnDestroy)(void*)) {
  GLOBAL_BODY_OR(false);
  if (!a_szName) return false;
  OsMemGlobal item;
  // A name of 127 characters still fits with its terminator, one of 128 is refused.
  if (strlen(a_szName) >= sizeof item.szName) {
    OSLOG(OS_LOG_PROGRAM, "global name is too long...<%s>", a_szName);
    return false;
  }
  strcpy(item.szName, a_szName);
  item.pvValue = const_cast<void*>(a_pvValue);
  item.pfnDestroy = a_pfnDestroy;
  std::lock_guard<std::mutex> guard(m_posmemimpl->m_globalsLock);
  COsLnk* list = m_posmemimpl->m_poslnkGlobals;
  if (!list) return false;
  // Search and Add run under one hold of m_globalsLock, so two threads cannot both add a name. A
  // hit leaves the list locked and needs its Unlock.
  if (list->FindAndLock(__func__, __FILE__, __LINE__, a_szName)) {
    list->Unlock();
    OSLOG(OS_LOG_PROGRAM, "duplicate global name...<%s>", a_szName);
    return false;
  }
  return list->Add(&item);
}

// Null can also mean that the value itself was stored as null.
void* COsMem::GlobalGet(const char* a_szName) {
  GLOBAL_BODY_OR(nullptr);
  if (!a_szName) return nullptr;
  std::lock_guard<std::mutex> guard(m_posmemimpl->m_globalsLock);
  COsLnk* list = m_posmemimpl->m_poslnkGlobals;
  if (!list) return nullptr;
  auto* item = static_cast<OsMemGlobal*>(list->FindAndLock(__func__, __FILE__, __LINE__, a_szName));
  if (!item) return nullptr;
  void* value = item->pvValue;
  list->Unlock();
  return value;
}
