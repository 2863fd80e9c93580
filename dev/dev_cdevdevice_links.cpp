// The tables of live objects that libraries call back into.
#include "dev/dev_cdevdevice_links.h"

#include <cstring>

#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_cosxml.h"

// Keeps a count of running callbacks for each live object, and reads the callback texts that name
// those objects. DevCallbackArgument yields an address, Acquire raises the count if it is
// registered, and Release lowers it; Unregister blocks until it is zero. Registering an address
// again resets its count.
void DevLiveTable::Register(const void* a_pv) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_users[a_pv] = 0;
}

void DevLiveTable::Unregister(const void* a_pv) {
  std::unique_lock<std::mutex> lock(m_mutex);
  auto it = m_users.find(a_pv);
  if (it == m_users.end()) return;
  // Waiting gives up the mutex, so Release can get in. The count is looked up afresh because other
  // registrations may rehash the map and invalidate the iterator.
  m_released.wait(lock, [&] { return m_users[a_pv] == 0; });
  m_users.erase(a_pv);
  // With no object left the table gives its memory back: a host may
  // unload the library next.
  if (m_users.empty()) std::unordered_map<const void*, int>().swap(m_users);
}

bool DevLiveTable::Acquire(const void* a_pv) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_users.find(a_pv);
  if (it == m_users.end()) return false;
  it->second++;
  return true;
}

void DevLiveTable::Release(const void* a_pv) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_users.find(a_pv);
  // Waiters for different objects share one condition, so all are woken and each checks its own
  // count.
  if (it != m_users.end() && --it->second == 0) m_released.notify_all();
}

void DevCallbackElement(const char* a_szText, const char* a_szName, char* a_szValue) {
  char open[DEV_CALLBACK_ELEMENT_SIZE], close[DEV_CALLBACK_ELEMENT_SIZE];
  COsString::SStrPrintf(open, sizeof open, "<%s>", a_szName);
  COsString::SStrPrintf(close, sizeof close, "</%s>", a_szName);
  if (!COsXml::GetContent(a_szText, open, close, a_szValue, DEV_CALLBACK_ELEMENT_SIZE, false)) a_szValue[0] = 0;
}

unsigned long long DevCallbackArgument(const char* a_szText, const char* a_szExpected) {
  if (!a_szText) {
    OSLOG(OS_LOG_PROGRAM, "a_pvArg is null...");
    return 0;
  }
  char name[DEV_CALLBACK_ELEMENT_SIZE];
  DevCallbackElement(a_szText, "callbackname", name);
  if (strcmp(name, a_szExpected) != 0) {
    OSLOG(OS_LOG_ERROR, "Unknown callbackname <%s>...", name);
    return 0;
  }
  char argument[DEV_CALLBACK_ELEMENT_SIZE];
  DevCallbackElement(a_szText, "userargumentptr", argument);
  // An empty or missing argument must come out as 0, which callers take as no object.
  const unsigned long long address = COsString::StrToFastHex64(argument);
  if (!address) OSLOG(OS_LOG_ERROR, "userargumentptr is null...");
  return address;
}
