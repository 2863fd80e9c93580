// TWAIN Direct task texts over arbitrary bytes: read into the tree, checked,
// mapped and run against a settings database, whose dictionary comes from
// the library built beside this program when there is one.  Whatever the
// task, the published reply is JSON and the selected profile stays within
// its buffer.
#include <rapidjson/document.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "db/db_cdatabase.h"
#include "drv/drv_cdrvtwaindirect.h"
#include "drv/drv_cdrvtwaindirectvendor.h"
#include "os/os_coscfg.h"
#include "os/os_cosjson.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

struct TwainDirectServices {
  std::string library;
  COsCfg* pcfg = nullptr;
  CDatabase* pdatabase = nullptr;

  TwainDirectServices() {
    FuzzServices& services = FuzzServices::Get();
    setenv("VSQ_SHGETFOLDERPATH", services.dir.path().c_str(), 1);
    OsCfgVersion version = {};
    pcfg = new COsCfg("fuzztwaindirect", OS_CFG_ENTITY_UTILITY, nullptr, &version, false, nullptr);
    pcfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY, services.dir.path().c_str());
    char self[PATH_MAX] = "";
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
      self[length] = 0;
      library = std::string(self, strrchr(self, '/') - self) + "/libdrv.so";
      if (access(library.c_str(), R_OK) == 0) pcfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_DRIVERPATH, library.c_str());
    }
    pdatabase = new CDatabase();
    pdatabase->Load(1, DB_LOADMETHOD_RESOURCE, "OsResourceGetLocal", false);
    pdatabase->ConfigSetString("model", "simduplex", DB_CONFIG_TARGET_ADF);
  }

  static TwainDirectServices& Get() {
    static TwainDirectServices* s_pservices = new TwainDirectServices();
    return *s_pservices;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  TwainDirectServices& services = TwainDirectServices::Get();
  std::string text(reinterpret_cast<const char*>(a_data), a_size);
  COsJson json;
  CProcessSwordTask processor(services.pdatabase);
  char buffer[2048];
  memset(buffer, 'x', sizeof buffer);
  if (processor.Deserialize(text.c_str(), kTwainDirectVendorOwn, &json)) {
    processor.ProcessAndRun(buffer, sizeof buffer);
    if (!memchr(buffer, 0, sizeof buffer)) abort();
  }
  const char* reply = processor.GetTaskReply();
  rapidjson::Document document;
  if (reply && document.Parse(reply).HasParseError()) abort();
  return 0;
}
