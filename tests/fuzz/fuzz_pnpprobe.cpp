// The probes' readers of outside text: the input is a device list as a
// device library registers it and a change text as the plug-and-play list
// reports it, split at the first "@@@@" (the same text twice without one).
// The legacy probe reads the list; the plug-and-play list probe reads it
// too and then the change text, and walks what it found.
#include <cstdint>
#include <string>

#include "os/os_coscfg.h"
#include "os/os_cosusbprobelegacy.h"
#include "os/os_cosusbprobepnplist.h"
#include "tests/os/test_cosxml_support.h"

namespace {

struct ProbeServices {
  XmlTestServices xml;
  COsCfg* pcfg;
  ProbeServices() {
    OsCfgVersion version = {};
    pcfg = new COsCfg("fuzzprobe", OS_CFG_ENTITY_UTILITY, nullptr, &version, false, nullptr);
    g_poscfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_ROOTCOMMONDIRECTORY, xml.Dir().path().c_str());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  static ProbeServices* services = new ProbeServices();
  (void)services;
  std::string input(reinterpret_cast<const char*>(a_data), a_size);
  size_t split = input.find("@@@@");
  std::string list = input.substr(0, split);
  std::string change = split == std::string::npos ? list : input.substr(split + 4);
  // A static-IP device without an address would be looked up in the DNS:
  // the fuzzer sends no queries out.
  if (change.find("<staticip>") != std::string::npos) return 0;

  COsUsbProbeLegacy legacy(nullptr, nullptr);
  legacy.RegisterDevicesForProbe(list.c_str(), change.c_str());
  for (OsUsbInfo* entry = legacy.GetFirstFilter(); entry; entry = legacy.GetNextFilter()) {
  }
  if (legacy.IsSimulation()) legacy.Probe();

  COsUsbProbePnpList probe(nullptr, nullptr);
  probe.RegisterDevicesForProbe(list.c_str(), nullptr);
  probe.ProbeText(change.c_str());
  for (OsUsbInfo* entry = probe.GetFirst(); entry; entry = probe.GetNext()) {
  }
  for (OsUsbInfo* entry = probe.GetFirstOnline(); entry; entry = probe.GetNextOnline()) {
  }
  return 0;
}
