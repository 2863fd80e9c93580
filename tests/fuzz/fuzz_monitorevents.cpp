// A scanner's events text, as the scanner service writes it into the lists
// folder, through a client monitor's callback: the JSON read, the staleness
// test and the callback text built from its members.  The model has one
// connected scanner, so that every text is read.
#include <cstdint>
#include <string>

#include "os/os_coscfg.h"
#include "os/os_cosmonitor.h"
#include "tests/os/test_cosxml_support.h"

namespace {

struct EventsServices {
  XmlTestServices xml;
  COsCfg* pcfg;
  std::string folder;
  EventsServices() {
    OsCfgVersion version = {};
    pcfg = new COsCfg("fuzzevents", OS_CFG_ENTITY_UTILITY, nullptr, &version, false, nullptr);
    folder = xml.Dir().path();
    for (unsigned int tag : {OS_CFGTAG_ROOTCOMMONDIRECTORY, OS_CFGTAG_ROOTCOMMONDIRECTORYSHARED,
                             OS_CFGTAG_SYSTEMDIRECTORY})
      g_poscfg->Set(OS_CFGSECTION_MAIN, tag, folder.c_str());
    g_poscfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL, "model1");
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
