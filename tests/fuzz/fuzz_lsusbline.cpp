// lsusb -v's output, line by line, through the device parser: the open
// record's pipe table and texts stay within their bounds, and a completed
// device has both ids.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os/os_coslinuxlsusb.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  FuzzServices::Get();
  COsLinuxLsUsb lsusb(nullptr);
  OsUsbOpen* item = new OsUsbOpen();
  std::string text(reinterpret_cast<const char*>(a_data), a_size);
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
    if (lsusb.ParseLine(item, line.c_str())) {
      if (!item->osusbfind.lVid || !item->osusbfind.lPid) abort();
      memset(item, 0, sizeof *item);
    }
    if (!memchr(item->osusbfind.szSerialNumber, 0, sizeof item->osusbfind.szSerialNumber)) abort();
    if (end == std::string::npos) break;
    at = end + 1;
  }
  delete item;
  return 0;
}
