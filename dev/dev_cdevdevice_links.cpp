// The table of live device-manager links: each link with the number of
// callbacks acting on it.
#include "dev/dev_cdevdevice_links.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace {

struct LinkTable {
  std::mutex mutex;
  std::condition_variable released;
  std::unordered_map<CDevDevice*, int> users;
};

// Never destroyed: callbacks of libraries may still arrive while the
// process ends.
LinkTable& Table() {
  static LinkTable* table = new LinkTable;
  return *table;
}

}  // namespace

void DevLinks::Register(CDevDevice* a_pdevdevice) {
  LinkTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  table.users[a_pdevdevice] = 0;
}

void DevLinks::Unregister(CDevDevice* a_pdevdevice) {
  LinkTable& table = Table();
  std::unique_lock<std::mutex> lock(table.mutex);
  auto it = table.users.find(a_pdevdevice);
  if (it == table.users.end()) return;
  table.released.wait(lock, [&] { return table.users[a_pdevdevice] == 0; });
  table.users.erase(a_pdevdevice);
}

CDevDevice* DevLinks::Acquire(unsigned long long a_u64Address) {
  CDevDevice* link = reinterpret_cast<CDevDevice*>(static_cast<uintptr_t>(a_u64Address));
  LinkTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.users.find(link);
  if (it == table.users.end()) return nullptr;
  it->second++;
  return link;
}

void DevLinks::Release(CDevDevice* a_pdevdevice) {
  LinkTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.users.find(a_pdevdevice);
  if (it != table.users.end() && --it->second == 0) table.released.notify_all();
}
