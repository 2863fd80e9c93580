// What the device monitor's fuzz targets need: tracked memory, a private
// folder and a configuration store whose scanner-service and installation
// folders are that folder, with the model "model1".
#ifndef TEST_FUZZ_MONITOR_SUPPORT_H
#define TEST_FUZZ_MONITOR_SUPPORT_H

#include <string>

#include "os/os_coscfg.h"
#include "tests/os/test_cosxml_support.h"

struct MonitorFuzzServices {
  XmlTestServices xml;
  COsCfg* pcfg;
  std::string folder;  // the store keeps the pointer
  explicit MonitorFuzzServices(const char* a_szName) {
    OsCfgVersion version = {};
    pcfg = new COsCfg(a_szName, OS_CFG_ENTITY_UTILITY, nullptr, &version, false, nullptr);
    folder = xml.Dir().path();
    for (unsigned int tag : {OS_CFGTAG_ROOTCOMMONDIRECTORY, OS_CFGTAG_ROOTCOMMONDIRECTORYSHARED,
                             OS_CFGTAG_SYSTEMDIRECTORY})
      g_poscfg->Set(OS_CFGSECTION_MAIN, tag, folder.c_str());
    g_poscfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL, "model1");
  }
};

#endif
