// The device records the list benchmarks fill their lists with: scanner i
// of a made-up installation, on one wire for odd i and another for even i.
#ifndef BENCH_DEVICERECORD_H
#define BENCH_DEVICERECORD_H

#include <cstdio>

#include "os/os_cosusb.h"

inline OsUsbFind BenchDeviceRecord(int a_i, EOSUSBWIRE a_eosusbwireOdd, EOSUSBWIRE a_eosusbwireEven,
                                   const char* a_szMdnsSuffix) {
  OsUsbFind r = {};
  r.eosusbwire = a_i % 2 ? a_eosusbwireOdd : a_eosusbwireEven;
  r.blComplete = true;
  r.lVid = 0x40;
  r.lPid = 0x1000 + a_i;
  snprintf(r.szGroup, sizeof r.szGroup, "models");
  snprintf(r.szDeviceType, sizeof r.szDeviceType, "adf");
  snprintf(r.szModelName, sizeof r.szModelName, "Model S%d", a_i);
  snprintf(r.szDeviceFriendlyName, sizeof r.szDeviceFriendlyName, "Scanner %d", a_i);
  snprintf(r.szFolder, sizeof r.szFolder, "model%d", a_i % 8);
  snprintf(r.szSerialNumber, sizeof r.szSerialNumber, "%d", 100000 + a_i);
  snprintf(r.szMfg, sizeof r.szMfg, "Maker");
  snprintf(r.szMdl, sizeof r.szMdl, "S%d", a_i);
  snprintf(r.szIpv4, sizeof r.szIpv4, "192.0.2.%d", a_i);
  snprintf(r.szMdnsName, sizeof r.szMdnsName, "scanner%d%s", a_i, a_szMdnsSuffix);
  snprintf(r.szLockPortOut, sizeof r.szLockPortOut, "5000");
  return r;
}

#endif
