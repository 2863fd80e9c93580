// The list of cache entries: newest first, with the reconnection thread
// kept on the entry of each scanner's best wire; and the registry of live
// entries that library callbacks are checked against.
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>

#include "os/os_coslnk.h"
#include "os/os_coslog.h"
#include "os/os_cosmonitorcache.h"

namespace {

// Entries alive, each with the number of library callbacks running on it.
struct Registry {
  std::mutex mutex;
  std::condition_variable idle;
  std::map<COsMonitorCache*, int> live;
};

Registry& TheRegistry() {
  static Registry* s_registry = new Registry();
  return *s_registry;
}

COsMonitorCache* EntryAt(void* a_pvItem) { return a_pvItem ? *static_cast<COsMonitorCache**>(a_pvItem) : nullptr; }

}  // namespace

namespace osmonitorcache {

void Register(COsMonitorCache* a_posmonitorcache) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.mutex);
  r.live[a_posmonitorcache] = 0;
}

void Unregister(COsMonitorCache* a_posmonitorcache) {
  Registry& r = TheRegistry();
  std::unique_lock<std::mutex> lock(r.mutex);
  auto it = r.live.find(a_posmonitorcache);
  if (it == r.live.end()) return;
  r.idle.wait(lock, [&] { return r.live[a_posmonitorcache] == 0; });
  r.live.erase(a_posmonitorcache);
}

COsMonitorCache* Acquire(unsigned long long a_u64Address) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.mutex);
  for (auto& entry : r.live) {
    if ((unsigned long long)(uintptr_t)entry.first != a_u64Address) continue;
    ++entry.second;
    return entry.first;
  }
  return nullptr;
}

void Release(COsMonitorCache* a_posmonitorcache) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.mutex);
  auto it = r.live.find(a_posmonitorcache);
  if (it != r.live.end() && --it->second == 0) r.idle.notify_all();
}

}  // namespace osmonitorcache

// The list is made with the manager: made on the first New, it would be
// read by walks on other threads while it is being made.
COsMonitorCacheMgr::COsMonitorCacheMgr()
    : m_poslnk(new (std::nothrow) COsLnk(sizeof(COsMonitorCache*), 8)), m_pvCurrent(nullptr) {}

COsMonitorCacheMgr::~COsMonitorCacheMgr() {
  if (!m_poslnk) return;
  for (;;) {
    void* item = m_poslnk->GetFirstAndLock(__FUNCTION__, __FILE__, __LINE__, true);
    COsMonitorCache* entry = EntryAt(item);
    if (item) m_poslnk->Remove(item, false, false);
    if (entry) Destroy(entry, false);
    m_poslnk->Unlock();
    if (!item) break;
  }
  delete m_poslnk;
  m_poslnk = nullptr;
}

COsMonitorCache* COsMonitorCacheMgr::New(bool a_blSpawn, bool a_blPrefer, const char* a_szRecord,
                                         const char* a_szLoggedIn, const char* a_szSessionId,
                                         const char* a_szUserName, OsMonitorCacheCallback a_pfnCallback,
                                         void* a_pvArgument) {
  if (!m_poslnk) {
    OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
    return nullptr;
  }
  COsMonitorCache* entry = new (std::nothrow)
      COsMonitorCache(a_blSpawn, a_szRecord, a_szLoggedIn, a_szSessionId, a_szUserName, a_pfnCallback, a_pvArgument);
  if (!entry || !entry->IsValid()) {
    OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
    delete entry;
    return nullptr;
  }
  // The preferred entry of the scanner is chosen, and the new entry added
  // at the head, under one hold of the list.
  COsMonitorCache* other = GetFirstAndLock(__FUNCTION__, __FILE__, __LINE__);
  if (a_blPrefer) {
    // The lower wire value is the better wire; on equal wires the newer
    // entry wins.
    COsMonitorCache* best = entry;
    for (; other; other = GetNext()) {
      if (other->GetVid() != entry->GetVid() || other->GetPid() != entry->GetPid()) continue;
      if (other->GetWire() >= best->GetWire())
        other->ReconnectionStop();
      else
        best = other;
    }
    best->ReconnectionStart();
  }
  m_pvCurrent = nullptr;
  // Adding at the head releases the list.
  if (!m_poslnk->Add(&entry, nullptr, true)) {
    OSLOG(OS_LOG_ERROR, "Add failed...");
    delete entry;
    return nullptr;
  }
  return entry;
}

void COsMonitorCacheMgr::Destroy(COsMonitorCache* a_posmonitorcache, bool a_blHandOn) {
  bool had = a_posmonitorcache->ReconnectionStop();
  EOSUSBWIRE wire = a_posmonitorcache->GetWire();
  uint32_t vid = a_posmonitorcache->GetVid();
  uint32_t pid = a_posmonitorcache->GetPid();
  std::string serial = a_posmonitorcache->GetSerialnumber();
  delete a_posmonitorcache;
  if (had && a_blHandOn) HandOnThread(wire, vid, pid, serial.c_str());
}

// The successor of a removed entry that ran the thread: the same model on
// USB or with the same serial number, a later one on a better wire than
// the removed entry's replacing the first found.
void COsMonitorCacheMgr::HandOnThread(EOSUSBWIRE a_eosusbwire, uint32_t a_u32Vid, uint32_t a_u32Pid,
                                      const char* a_szSerial) {
  COsMonitorCache* successor = nullptr;
  for (COsMonitorCache* other = GetFirstAndLock(__FUNCTION__, __FILE__, __LINE__); other; other = GetNext()) {
    if (other->GetVid() != a_u32Vid || other->GetPid() != a_u32Pid) continue;
    if (other->GetWire() != OS_USBWIRE_USB && strcmp(other->GetSerialnumber(), a_szSerial) != 0) continue;
    if (!successor || other->GetWire() < a_eosusbwire) successor = other;
  }
  if (successor) successor->ReconnectionStart();
  Unlock();
}

void COsMonitorCacheMgr::Delete(COsMonitorCache** a_pposmonitorcache) {
  if (!a_pposmonitorcache || !*a_pposmonitorcache || !m_poslnk) return;
  COsMonitorCache* entry = *a_pposmonitorcache;
  *a_pposmonitorcache = nullptr;
  // Only a listed entry is destroyed, and only by the caller that unlinked
  // it.
  bool listed = false;
  for (void* item = m_poslnk->GetFirstAndLock(__FUNCTION__, __FILE__, __LINE__, true); item;
       item = m_poslnk->GetNext(item)) {
    if (EntryAt(item) != entry) continue;
    m_poslnk->Remove(item, false, false);
    listed = true;
    break;
  }
  m_poslnk->Unlock();
  if (listed) Destroy(entry, true);
}

bool COsMonitorCacheMgr::DeleteMatching(const char* a_szText) {
  if (!m_poslnk) return false;
  COsMonitorCache* found = nullptr;
  for (void* item = m_poslnk->GetFirstAndLock(__FUNCTION__, __FILE__, __LINE__, true); item;
       item = m_poslnk->GetNext(item)) {
    if (!EntryAt(item)->CheckPnpList(a_szText)) continue;
    found = EntryAt(item);
    m_poslnk->Remove(item, false, false);
    break;
  }
  m_poslnk->Unlock();
  if (found) Destroy(found, true);
  return found != nullptr;
}

bool COsMonitorCacheMgr::DeleteFirst() {
  if (!m_poslnk) return false;
  void* item = m_poslnk->GetFirstAndLock(__FUNCTION__, __FILE__, __LINE__, true);
  COsMonitorCache* found = EntryAt(item);
  if (item) m_poslnk->Remove(item, false, false);
  m_poslnk->Unlock();
  if (found) Destroy(found, true);
  return found != nullptr;
}

COsMonitorCache* COsMonitorCacheMgr::GetFirstAndLock(const char* a_szFunction, const char* a_szFile, int a_iLine) {
  if (!m_poslnk) return nullptr;
  m_pvCurrent = m_poslnk->GetFirstAndLock(a_szFunction, a_szFile, a_iLine, true);
  return EntryAt(m_pvCurrent);
}

COsMonitorCache* COsMonitorCacheMgr::GetNext() {
  if (!m_poslnk || !m_pvCurrent) return nullptr;
  m_pvCurrent = m_poslnk->GetNext(m_pvCurrent);
  return EntryAt(m_pvCurrent);
}

void COsMonitorCacheMgr::Unlock() {
  m_pvCurrent = nullptr;
  if (m_poslnk) m_poslnk->Unlock();
}
