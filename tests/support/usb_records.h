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

// One scanner of that model as a source reports it on a wire, with its
// serial number.
inline OsUsbFind ConnectedScanner(EOSUSBWIRE a_eosusbwire, const char* a_szSerial, const char* a_szFolder = "model1",
                                  int a_iPid = 0x201) {
  OsUsbFind record = SupportedUsbScanner(a_iPid, a_szFolder);
  record.eosusbwire = a_eosusbwire;
  strcpy(record.szSerialNumber, a_szSerial);
  return record;
}

}  // namespace testsupport

#endif
