// The open-description loader over arbitrary bytes, into a record guarded
// on both sides: nothing outside the record may change, however many pipes
// the text names.
#include <cstdint>
#include <cstring>
#include <string>

#include "os/os_cosusb.h"
#include "os/os_cosusbimpl.h"
#include "tests/os/test_cosxml_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  static XmlTestServices* services = new XmlTestServices();
  (void)services;
  std::string text(reinterpret_cast<const char*>(a_data), a_size);
  struct Guarded {
    uint8_t before[32];
    OsUsbOpen open;
    uint8_t after[32];
  } guarded;
  memset(&guarded, 0xA5, sizeof(guarded));
  COsUsbImpl body;
  body.LoadOsUsbOpen(text.c_str(), &guarded.open);
  for (uint8_t b : guarded.before)
    if (b != 0xA5) __builtin_trap();
  for (uint8_t b : guarded.after)
    if (b != 0xA5) __builtin_trap();
  return 0;
}
