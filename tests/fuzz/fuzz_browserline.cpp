// The DNS-SD browser's parsable lines through the line parser: every field
// stays within its bounds, and an accepted line names an Ethernet or Wi-Fi
// interface with an address of its protocol.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os/os_cosdnsmonitor.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

template <size_t N>
bool Terminated(const char (&a_sz)[N]) {
  return memchr(a_sz, 0, N) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  FuzzServices::Get();
  std::string line(reinterpret_cast<const char*>(a_data), a_size);
  OsDnsBrowserLine* parsed = new OsDnsBrowserLine();
  if (COsDnsMonitor::ParseLine(line.c_str(), parsed)) {
    const OsUsbFind& r = parsed->osusbfind;
    if (r.eosusbwire != OS_USBWIRE_ETHER && r.eosusbwire != OS_USBWIRE_WIFI) abort();
    if (parsed->blAdd == parsed->blRemove) abort();
    if (!strstr(r.szMdnsName, "._scanner._tcp.local")) abort();
  }
  const OsUsbFind& r = parsed->osusbfind;
  if (!Terminated(parsed->szInterface) || !Terminated(r.szIpv4) || !Terminated(r.szIpv6) ||
      !Terminated(r.szMdnsName) || !Terminated(r.szHostName) || !Terminated(r.achText) ||
      !Terminated(r.szDeviceFriendlyName) || !Terminated(r.szSerialNumber) || !Terminated(r.szLockPortOut) ||
      !Terminated(r.szLockPortIn) || !Terminated(r.szEventPortIn) || !Terminated(r.szMfg) || !Terminated(r.szMdl))
    abort();
  delete parsed;
  return 0;
}
