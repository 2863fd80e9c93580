// Legacy INI profiles over arbitrary bytes: the input is converted into an
// XML profile file of a private user folder, through the platform's INI
// reader and every row of the conversion table.
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "db/db_cdatabase.h"
#include "db/db_cdbprofileitem.h"
#include "os/os_coscfg.h"
#include "os/os_coscfgimpl.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/support.h"

namespace {

struct Legacy {
  std::string folder;
  std::string user;
  std::string ini;
  COsCfg* pcfg = nullptr;
  CDatabase* pdatabase = nullptr;
};

Legacy& Get() {
  static Legacy* s_plegacy = [] {
    Legacy* legacy = new Legacy();
    legacy->folder = FuzzServices::Get().dir.path();
    legacy->user = legacy->folder + "/profiles";
    legacy->ini = legacy->folder + "/legacy.profile";
    mkdir(legacy->user.c_str(), 0755);
    setenv("VSQ_SHGETFOLDERPATH", legacy->folder.c_str(), 1);
    OsCfgVersion version = {};
    legacy->pcfg = new COsCfg("fuzzprofileini", OS_CFG_ENTITY_UTILITY, nullptr, &version, false, nullptr);
    legacy->pdatabase = new CDatabase();
    return legacy;
  }();
  return *s_plegacy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  Legacy& legacy = Get();
  testsupport::WriteFileText(legacy.ini, std::string(reinterpret_cast<const char*>(a_data), a_size));
  // A file rewritten within one tick of the file system's clock would look
  // unchanged to the INI cache.
  COsCfgProfileCache::Clear();
  CDbProfileItem item(legacy.ini.c_str(), nullptr, legacy.folder.c_str(), legacy.folder.c_str(), legacy.user.c_str(),
                      legacy.folder.c_str(), legacy.pdatabase, nullptr);
  char converted[512];
  item.ConvertIni2Xml(legacy.ini.c_str(), false, converted, sizeof converted);
  return 0;
}
