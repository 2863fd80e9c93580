// A scanner web API's answer (or a status file) read into a status record,
// and the status file written back from what was read.
#include <cstdint>
#include <string>

#include "os/os_coswebapi.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  FuzzServices::Get();
  std::string text(reinterpret_cast<const char*>(a_data), a_size);
  WebApiData data{};
  COsWebApi::GetWebApiData(text.c_str(), &data, true);
  COsWebApi::GetWebApiData(text.c_str(), &data, false);
  char* status = COsWebApi::StatusFileText(&data);
  OsMemFree(status);
  return 0;
}
