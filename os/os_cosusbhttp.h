// The network-scanner event channel of the device monitor service.  Device
// access uses only its reading of the PC identifier.
#ifndef OS_COSUSBHTTP_H
#define OS_COSUSBHTTP_H

#include <cstddef>

#include "os/os_types.h"

class COsUsbHttp {
 public:
  // With buttons 0xFFFFFFFF, no folder, no callback and no events, only reads
  // the PC identifier (a GUID text) from "pcid.txt" in the scanner service's
  // filters folder, writing a new one when the file does not hold one.
  COsUsbHttp(unsigned int a_u32Buttons, const char* a_szFolder, EOSSTS (*a_pfnCallback)(void*), bool a_blEvents,
             char* a_szPcid, size_t a_sizePcid);
  ~COsUsbHttp();
  COsUsbHttp(const COsUsbHttp&) = delete;
  COsUsbHttp& operator=(const COsUsbHttp&) = delete;

 private:
  static void ReadPcid(char* a_szPcid, size_t a_sizePcid);
};

#endif
