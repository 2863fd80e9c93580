// udevadm's output, line by line, through the USB event parser: the record
// stays within its bounds, and a reported event is a whole USB device of the
// supported list.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os/os_cosdevicelist.h"
#include "os/os_coslinuxudevadm.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/usb_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  FuzzServices::Get();
  static COsDeviceList* s_psupported = [] {
    COsDeviceList* list = new COsDeviceList();
    OsUsbFind scanner = testsupport::SupportedUsbScanner(0x201, "simduplex");
    list->LinkCreate(&scanner);
    return list;
  }();
  COsLinuxUdevadm udevadm(s_psupported);
  OsUsbFind* record = new OsUsbFind();
  std::string text(reinterpret_cast<const char*>(a_data), a_size);
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
    if (udevadm.ParseLineUsb(record, line.c_str())) {
      if (record->lVid != 0x40 || record->lPid != 0x201 || record->eosusbwire != OS_USBWIRE_USB) abort();
      if (strcmp(record->szFolder, "simduplex")) abort();
    }
    if (!memchr(record->szSerialNumber, 0, sizeof record->szSerialNumber) ||
        !memchr(record->szUsbSerialNumber, 0, sizeof record->szUsbSerialNumber))
      abort();
    if (end == std::string::npos) break;
    at = end + 1;
  }
  delete record;
  return 0;
}
