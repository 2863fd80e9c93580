// The files of a device's data directory over arbitrary bytes: device.xml
// gathered into a device-list entry, accumulators.xml read back, and the
// ROZU configsettings.xml read against a record.
#include <cstdint>
#include <string>

#include "dev/dev_cdevdata.h"
#include "dev/dev_cdevdataxml_rozu.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  FuzzServices& services = FuzzServices::Get();
  if (a_size > 1 << 20) return 0;
  static const std::string s_folder = services.dir / "SN1001";
  static const int s_made = testsupport::RunProgram({"mkdir", "-p", s_folder}, nullptr);
  (void)s_made;
  std::string text(reinterpret_cast<const char*>(a_data), a_size);
  testsupport::WriteFileText(s_folder + "/device.xml", text);
  testsupport::WriteFileText(s_folder + "/accumulators.xml", text);
  LogInfo* log = CDevDataLog::AllocLogInfo(nullptr, nullptr);
  CDevDataLog::GatherInfo(log, GLI_TYPE_DEVICELIST, s_folder.c_str(), DB_FIRMWARE_ADF);
  CDevDataLog::FreeLogInfo(&log);
  DevDataDebugInfo debug = {};
  debug.u32Types = DEV_DEBUG_ROZU;
  DevDataRozuConfigSettings((s_folder + "/device.xml").c_str(), "rozudrv", &debug);
  return 0;
}
