// DataEntry tasks through the device data store's template: arbitrary
// bytes are parsed and walked, and the handlers fill their records and
// answer.  The configuration roots every folder in the private folder, and
// tasks naming files, users or commands that make a folder or file per
// input (exports, imports, history and accumulator commands, force
// entries) are left out, so that a long run neither writes outside nor
// fills the disk.  Every reply must be well-formed XML.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dev/dev_cdevdata.h"
#include "os/os_coscfg.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

CDevData* Store() {
  static CDevData* s_pdata = [] {
    const std::string root = FuzzServices::Get().dir.path();
    setenv("VSQ_SHGETFOLDERPATH", root.c_str(), 1);
    setenv("PROGRAMDATA", root.c_str(), 1);
    setenv("APPDATA", root.c_str(), 1);
    static std::string s_values[] = {root + "/root", root + "/log", root + "/system", "simduplex"};
    OsCfgVersion version = {};
    COsCfg* cfg = new COsCfg("fuzzdataentry", OS_CFG_ENTITY_UTILITY, nullptr, &version, false, nullptr);
    for (unsigned int tag : {OS_CFGTAG_ROOTPATH, OS_CFGTAG_LEGACYROOTPATH, OS_CFGTAG_ROOTCOMMONDIRECTORY})
      cfg->Set(OS_CFGSECTION_MAIN, tag, s_values[0].c_str());
    cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY, s_values[1].c_str());
    cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_SYSTEMDIRECTORY, s_values[2].c_str());
    cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL, s_values[3].c_str());
    cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORY, s_values[3].c_str());
    return new CDevData(nullptr, nullptr);
  }();
  return s_pdata;
}

bool Excluded(const std::string& a_text) {
  for (const char* word : {"filename", "source", "destination", "username", "export", "import", "manage",
                           "setaccumulators", "force"})
    if (a_text.find(word) != std::string::npos) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  FuzzServices::Get();
  if (a_size > 1 << 16) return 0;
  const std::string text(reinterpret_cast<const char*>(a_data), a_size);
  if (Excluded(text)) return 0;
  const char* reply = nullptr;
  Store()->DataEntry(text.c_str(), &reply);
  FuzzExpectWellFormed(reply);
  return 0;
}
