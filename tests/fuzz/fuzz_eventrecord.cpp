// The events record of one event against a button file: the input is split
// at its first NUL byte into the event text and the button file's text.
#include <cstdint>
#include <string>

#include "os/os_cosusbhttp_impl.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  FuzzServices::Get();
  std::string input(reinterpret_cast<const char*>(a_data), a_size);
  size_t split = input.find('\0');
  std::string event = input.substr(0, split);
  std::string buttons = split == std::string::npos ? std::string() : input.substr(split + 1);
  std::string button;
  OsUsbHttpEventRecord(event.c_str(), buttons.c_str(), "user", 17, &button);
  return 0;
}
