// Minimal tracked allocator: zero-filled blocks and the named globals.  The
// full tracker (table, counters, "mem>>>" lines) replaces this body.
#include "os/os_cosmem.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

COsMem* g_posmem = nullptr;

class COsMemImpl {
 public:
  std::mutex lock;
  bool globalsStarted = false;
  std::map<std::string, std::pair<void*, void (*)(void*)>> globals;
};

COsMem::COsMem(EOSMEMMETHOD, int) : m_posmemimpl(nullptr) {
  g_posmem = this;
  m_posmemimpl = new (std::nothrow) COsMemImpl;
}

COsMem::~COsMem() {
  GlobalStop();
  delete m_posmemimpl;
  m_posmemimpl = nullptr;
  if (g_posmem == this) g_posmem = nullptr;
}

void* COsMem::Alloc(unsigned long a_u64Size, const char*, int, unsigned int, bool, const char*) {
  if (!m_posmemimpl) return nullptr;
  return calloc(1, a_u64Size ? a_u64Size : 1);
}

void COsMem::Free(const void* a_pvBlock, const char*, long, unsigned int, bool) {
  free(const_cast<void*>(a_pvBlock));
}

void COsMem::GlobalStart() {
  if (!m_posmemimpl) return;
  std::lock_guard<std::mutex> g(m_posmemimpl->lock);
  m_posmemimpl->globalsStarted = true;
}

void COsMem::GlobalStop() {
  if (!m_posmemimpl) return;
  std::lock_guard<std::mutex> g(m_posmemimpl->lock);
  for (auto& kv : m_posmemimpl->globals)
    if (kv.second.second) kv.second.second(kv.second.first);
  m_posmemimpl->globals.clear();
  m_posmemimpl->globalsStarted = false;
}

bool COsMem::GlobalSet(const char* a_szName, const void* a_pvValue, void (*a_pfnDestroy)(void*)) {
  if (!m_posmemimpl || !a_szName) return false;
  std::lock_guard<std::mutex> g(m_posmemimpl->lock);
  if (!m_posmemimpl->globalsStarted) return false;
  return m_posmemimpl->globals.emplace(a_szName, std::make_pair(const_cast<void*>(a_pvValue), a_pfnDestroy)).second;
}

void* COsMem::GlobalGet(const char* a_szName) {
  if (!m_posmemimpl || !a_szName) return nullptr;
  std::lock_guard<std::mutex> g(m_posmemimpl->lock);
  auto it = m_posmemimpl->globals.find(a_szName);
  return it == m_posmemimpl->globals.end() ? nullptr : it->second.first;
}
