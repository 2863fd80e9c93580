// The legacy plug-and-play list's change text through a client monitor:
// each "<device>" entry read, looked up among the filters and turned into
// callback texts, caches made for additions and deleted for removals.
#include <cstdint>
#include <cstring>
#include <string>

#include "os/os_coscfg.h"
#include "os/os_cosdevicelist.h"
#include "os/os_cosmonitor.h"
#include "tests/fuzz/fuzz_monitor_support.h"

namespace {

struct LegacyServices : MonitorFuzzServices {
  LegacyServices() : MonitorFuzzServices("fuzzlegacy") {
    // No reconnection threads: the fuzzer runs the reading alone.
    g_poscfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_RECONENCTIONSTART, "0");
    g_poscfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_BUTTONTIMESTAMPWINDOW, "10");
  }
};

int Ignore(const char*, void*) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  static LegacyServices* services = new LegacyServices();
  (void)services;
  COsMonitor monitor(OS_USBMONITORMODE_CALLBACK, nullptr, "fuzz", &Ignore, nullptr, false, nullptr, 0, false, false);
  // The filters name the model's USB scanners with any serial.
  OsUsbFind filter = {};
  filter.eosusbwire = OS_USBWIRE_USB;
  filter.lVid = 0x40;
  filter.lPid = 0x201;
  strcpy(filter.szFolder, "model1");
  monitor.FilterList()->LinkCreate(&filter);
  std::string text(reinterpret_cast<const char*>(a_data), a_size);
  monitor.MonitorPnpListChanges(text.c_str());
  return 0;
}
