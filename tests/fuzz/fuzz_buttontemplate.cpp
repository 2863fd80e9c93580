// A scanner's button file through the channel's button template: the panel
// state, the display image and the "EventButtons" fragment it gives.
#include <cstdint>
#include <string>

#include "os/os_coscfg.h"
#include "os/os_cosusbhttp.h"
#include "tests/os/test_cosxml_support.h"

namespace {

struct ButtonServices {
  XmlTestServices xml;
  COsCfg* pcfg;
  COsUsbHttp* pchannel;
  std::string folder;  // the configuration keeps the pointer
  ButtonServices() {
    OsCfgVersion version = {};
    pcfg = new COsCfg("fuzzbuttons", OS_CFG_ENTITY_UTILITY, nullptr, &version, false, nullptr);
    folder = xml.Dir().path();
    for (unsigned int tag : {OS_CFGTAG_ROOTCOMMONDIRECTORY, OS_CFGTAG_ROOTCOMMONDIRECTORYSHARED,
                             OS_CFGTAG_SYSTEMDIRECTORY})
      g_poscfg->Set(OS_CFGSECTION_MAIN, tag, folder.c_str());
    g_poscfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL, "model1");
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
