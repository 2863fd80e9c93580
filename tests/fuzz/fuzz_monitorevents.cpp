// A scanner's events text, as the scanner service writes it into the lists
// folder, through a client monitor's callback: the JSON read, the staleness
// test and the callback text built from its members.  The model has one
// connected scanner, so that every text is read.
#include <cstdint>
#include <string>

#include "os/os_coscfg.h"
#include "os/os_cosmonitor.h"
#include "tests/fuzz/fuzz_monitor_support.h"

namespace {

struct EventsServices : MonitorFuzzServices {
  EventsServices() : MonitorFuzzServices("fuzzevents") {
    g_poscfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_BUTTONEVENTGRACEPERIOD, "1");
    std::string lists = folder + "/vsscannerservice/lists";
    testsupport::RunProgram({"mkdir", "-p", lists}, nullptr);
    testsupport::WriteFileText(lists + "/model1.pnp.list",
                               "<devicelist><device><folder>model1</folder><usb><vid>0x40</vid><pid>0x201</pid>"
                               "<serialnumber>S1</serialnumber></usb></device></devicelist>");
  }
};

int Ignore(const char*, void*) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  static EventsServices* services = new EventsServices();
  static COsMonitor* monitor = new COsMonitor(OS_USBMONITORMODE_CALLBACK, nullptr, "fuzz", &Ignore, nullptr, false,
                                              nullptr, 0, true, false);
  (void)services;
  std::string text(reinterpret_cast<const char*>(a_data), a_size);
  monitor->MonitorNewPnpListRegistercallback(text.c_str());
  return 0;
}
