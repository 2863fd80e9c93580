// A long-poll answer of a scanner's event channel: its sequence number and
// the events record made of it.
#include <cstdint>
#include <string>

#include "os/os_cosusbhttp_impl.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  FuzzServices::Get();
  std::string text(reinterpret_cast<const char*>(a_data), a_size);
  OsUsbHttpSequenceNumber(text.c_str(), 5);
  OsUsbHttpEventRecord(text.c_str(), "", "user", 1700000000ULL, nullptr);
  return 0;
}
