// The DNS-SD discovery over the avahi-browse stand-in: a monitor that
// starts the stand-in, knows the adapters a test names, and makes no
// adapter list of the system's.
#ifndef TEST_COSDNSMONITOR_SUPPORT_H
#define TEST_COSDNSMONITOR_SUPPORT_H

#include <atomic>
#include <cstring>
#include <map>
#include <string>

#include "os/os_cosdnsmonitor.h"
#include "os/os_cosdnsnics.h"
#include "os/os_costhread.h"
#include "tests/os/test_cosusbmonitor_support.h"

// Adapters without sockets or a udev watcher.
class AdapterlessNics : public COsDnsNics {
 public:
  using COsDnsNics::COsDnsNics;

 protected:
  COsLinuxUdevadm* NewNicMonitor(COsDeviceList*) override { return nullptr; }
};

class StandInDnsMonitor : public COsDnsMonitor {
 public:
  using COsDnsMonitor::COsDnsMonitor;

  // Interface name to the index and description of an adapter.
  std::map<std::string, uint32_t> indexes = {{"eth0", 100}, {"wlan1", 201}};
  std::atomic<int> spawns{0};
  bool blMissingBrowser = false;

 protected:
  EOSSTS SpawnBrowser(COsThread* a_posthreadChild) override {
    ++spawns;
    std::string program = blMissingBrowser ? MonitorTool("bin/no-such-browser") : MonitorTool("bin/avahi-browse");
    return a_posthreadChild->Spawn(OS_SPAWNFLAGS_PIPES, program.c_str(), program.c_str(), "-vpr", "_scanner._tcp",
                                   nullptr);
  }
  COsDnsNics* NewNics(COsDeviceList* a_poslistFilter) override { return new AdapterlessNics(a_poslistFilter); }
  uint32_t InterfaceIndex(const char* a_szInterface) override {
    auto it = indexes.find(a_szInterface);
    return it == indexes.end() ? 0 : it->second;
  }
  bool FindAdapter(uint32_t a_uIndex, SocketInfo* a_pinfo) override {
    for (const auto& entry : indexes) {
      if (entry.second != a_uIndex) continue;
      memset(a_pinfo, 0, sizeof *a_pinfo);
      a_pinfo->uIndex = a_uIndex;
      snprintf(a_pinfo->szDescription, sizeof a_pinfo->szDescription, "adapter %s", entry.first.c_str());
      snprintf(a_pinfo->szGuid, sizeof a_pinfo->szGuid, "guid-%u", a_uIndex);
      a_pinfo->uMtu = 1500;
      return true;
    }
    return false;
  }
};

#endif
