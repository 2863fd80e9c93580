// A pairing id from the setup wizard read as scanner addresses.
#include <cstdint>
#include <string>

#include "os/os_cosmonitor.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  FuzzServices::Get();
  std::string text(reinterpret_cast<const char*>(a_data), a_size);
  OsMonitorPairingAddresses(text.c_str());
  return 0;
}
