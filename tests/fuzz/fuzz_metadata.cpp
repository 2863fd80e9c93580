// The image metadata over arbitrary report texts: whatever the device layer
// reports, the driver's metadata must be JSON that a reader takes, in the
// packed and in the indented form.
#include <rapidjson/document.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "drv/drv_cdriver.h"
#include "os/os_cosmem.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  FuzzServices::Get();
  static CDriver* s_pdriver = [] {
    static CDevData* s_pdevdata = nullptr;
    return new CDriver(&s_pdevdata);
  }();
  if (!s_pdriver->IsCreated() || a_size == 0) return 0;
  const std::string report(reinterpret_cast<const char*>(a_data) + 1, a_size - 1);
  char* json = s_pdriver->TwainDirectMetadata(report.c_str(), (a_data[0] & 1) != 0);
  if (!json) return 0;
  rapidjson::Document document;
  document.Parse(json);
  if (document.HasParseError() || !document.IsObject() || !document.HasMember("metadata")) abort();
  OsMemFree(json);
  return 0;
}
