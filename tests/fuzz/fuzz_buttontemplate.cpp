// A scanner's button file through the channel's button template: the panel
// state, the display image and the "EventButtons" fragment it gives.
#include <cstdint>
#include <string>

#include "os/os_coscfg.h"
#include "os/os_cosusbhttp.h"
#include "tests/fuzz/fuzz_monitor_support.h"

namespace {

struct ButtonServices : MonitorFuzzServices {
  COsUsbHttp* pchannel;
  ButtonServices() : MonitorFuzzServices("fuzzbuttons") {
    pchannel = new COsUsbHttp(31, folder.c_str(), nullptr, true, nullptr, 0);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  static ButtonServices* services = new ButtonServices();
  std::string text(reinterpret_cast<const char*>(a_data), a_size);
  services->pchannel->ParseButtons(text.c_str());
  return 0;
}
