// The wires the scanner service watches: the configured mask, the
// platform's rule, and whether any installed model needs the network.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "os/os_coscfg.h"
#include "os/os_cosdevicelist.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmonitor.h"
#include "os/os_cosusb_impl.h"

// Works out, as a bit mask, which wires the scanner service starts with. InitialWireMask reads the
// configured value, applies the platform rule unless a force bit is set, and drops to USB when
// IsNetworkNeeded finds no installed model that uses the network. The result is returned to the
// caller and not stored in this atomic, which starts at 0.
std::atomic<uint32_t> g_u32OsMonitorWireMask{0};

namespace {

uint32_t ConfiguredMask() {
  long mask = COsCfg::GetEnvLong("VSQ_MONITORMASK", 0);
  // A 0 from the environment counts as not set, so the configuration text decides. Base 0 lets
  // that text be decimal, octal or 0x hexadecimal.
  if (mask == 0) mask = strtol(OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_MONITORMASK), nullptr, 0);
  return (uint32_t)mask;
}

uint32_t DefaultMask() {
  uint32_t mask;
  if (COsCfg::PcIsServerSystem()) {
    mask = 5;
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> ForceMonitorMask default for server: 0x%x...", mask);
  } else if (COsCfg::TlsSecurityLevel() != 0) {
    mask = 5;
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> ForceMonitorMask default for tls: 0x%x...", mask);
  } else {
    mask = 7;
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> ForceMonitorMask default for non-tls desktop: 0x%x...", mask);
  }
  return mask;
}

uint32_t PlatformRule(uint32_t a_u32Mask) {
  int platform = COsCfg::InfoGetLong(OS_CFGINFO_OS_PLATFORM, 0, false);
  if (platform == 1) {
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> Windows uses all wires...0x%x", a_u32Mask);
    return a_u32Mask;
  }
  if (platform == 2 || platform == 3) {
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> USB only (Linux/Mac restriction)...");
    // The configured bits are dropped here, so even a mask of 0 becomes USB.
    return COsMonitor::kMaskUsb;
  }
  OSLOG(OS_LOG_ERROR, "usbpnp>>> What platform is this...%d", platform);
  return a_u32Mask;
}

}  // namespace

uint32_t COsMonitor::InitialWireMask() {
  uint32_t mask = ConfiguredMask();
  // All ones asks for the default. This comes before the force test, because 0xFFFFFFFF would pass
  // that test and skip the platform rule.
  if (mask == 0xFFFFFFFFu) mask = DefaultMask();
  if (mask & kMaskForced) {
    mask &= ~kMaskForced;
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> ForceMonitorMask forced to 0x%x...", mask);
  } else {
    mask = PlatformRule(mask);
  }
  // Forcing skips the platform rule but not this check, so a forced network mask also falls back
  // to USB.
  if (mask > kMaskUsb && !IsNetworkNeeded()) {
    mask = kMaskUsb;
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> USB only (we didn't detect any network capable scanners)...");
  }
  return mask;
}

bool COsMonitor::IsNetworkNeeded() {
  const char* system = OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_SYSTEMDIRECTORY);
  char pattern[512];
  if (!OsFilePathJoin(pattern, sizeof pattern, system, "*")) return false;
  OsFileInfo* info = new (std::nothrow) OsFileInfo();
  if (!info) return false;
  bool needed = false;
  // The walk ends at the first network-capable model. FindClose runs even when FindFirst found
  // nothing.
  for (EOSSTS sts = COsFile::FindFirst(pattern, info); sts == OS_STS_SUCCESS && !needed;
       sts = COsFile::FindNext(info)) {
    if (info->eosfiletype != OS_FILETYPE_DIRECTORY || !strcmp(info->szName, ".") || !strcmp(info->szName, "..") ||
        !strcasecmp(info->szName, "vsscannerservice"))
      continue;
    char library[512];
    OsUsbModelLibrary(library, sizeof library, info->szName);
    bool network = false;
    if (COsFile::Exists(library) &&
        COsDeviceList::IsVsScannerServiceSupported(library, nullptr, &network, nullptr) && network)
      needed = true;
  }
  COsFile::FindClose(info);
  delete info;
  return needed;
}
