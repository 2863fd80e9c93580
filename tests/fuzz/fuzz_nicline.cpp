// udevadm's output, line by line, through the adapter event parser: the
// record stays within its bounds, and a reported event is of an Ethernet
// or Wi-Fi adapter whose name says so.
#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os/os_coslinuxudevadm.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  FuzzServices::Get();
  COsLinuxUdevadm udevadm(nullptr);
  OsUsbFind* record = new OsUsbFind();
  std::string text(reinterpret_cast<const char*>(a_data), a_size);
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
    if (udevadm.ParseLineNic(record, line.c_str())) {
      bool ether = record->eosusbwire == OS_USBWIRE_ETHER && !strncasecmp(record->szNicFriendlyName, "eth", 3);
      bool wifi = record->eosusbwire == OS_USBWIRE_WIFI && !strncasecmp(record->szNicFriendlyName, "wlan", 4);
      if (!ether && !wifi) abort();
    }
    if (!memchr(record->szNicFriendlyName, 0, sizeof record->szNicFriendlyName) ||
        !memchr(record->szDescription, 0, sizeof record->szDescription) ||
        !memchr(record->szNicGuid, 0, sizeof record->szNicGuid))
      abort();
    if (end == std::string::npos) break;
    at = end + 1;
  }
  delete record;
  return 0;
}
