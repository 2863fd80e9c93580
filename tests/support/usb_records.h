// Device records the USB-source tests, fuzz targets and benchmarks start
// from.  Header-only.
#ifndef TEST_USB_RECORDS_H
#define TEST_USB_RECORDS_H

#include <cstring>

#include "os/os_cosusb.h"

namespace testsupport {

// A supported USB scanner of vendor 0x40 as a model's library declares it.
inline OsUsbFind SupportedUsbScanner(int a_iPid, const char* a_szFolder) {
  OsUsbFind record = {};
  record.eosusbwire = OS_USBWIRE_USB;
  record.lVid = 0x40;
  record.lPid = a_iPid;
  strcpy(record.szGroup, "models");
  strcpy(record.szDeviceType, "adf");
  strcpy(record.szModelName, a_szFolder);
  strcpy(record.szFolder, a_szFolder);
  record.blComplete = true;
  return record;
}

}  // namespace testsupport

#endif
