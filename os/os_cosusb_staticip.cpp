// Finding the model of a scanner reached by a fixed address: the scanner is
// asked who it is through the device lock exchange, and the static-IP entry
// of the installed model with the same ids comes back as device-list text
// carrying the address and ports the caller gave.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "os/os_cosdevicelist.h"
#include "os/os_cosdnsresolver.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbimpl.h"

namespace {

// An address as a host name or dotted IPv4 text: letters, digits, '.' and
// '-' only, so that it cannot change the text it is written into.
bool IsAddressText(const char* a_sz) {
  if (!a_sz || !a_sz[0] || strlen(a_sz) > 253) return false;
  for (const char* p = a_sz; *p; ++p)
    if (!isalnum((unsigned char)*p) && *p != '.' && *p != '-') return false;
  return true;
}

// A port argument: absent, or decimal digits with a value of 0 (the entry's
// own port) to 65535.
bool IsPortText(const char* a_sz) {
  if (!a_sz || !a_sz[0]) return true;
  if (strlen(a_sz) > 5) return false;
  for (const char* p = a_sz; *p; ++p)
    if (!isdigit((unsigned char)*p)) return false;
  return strtoul(a_sz, nullptr, 10) <= 65535;
}

bool GivenPort(const char* a_sz) { return a_sz && a_sz[0] && strtoul(a_sz, nullptr, 10) != 0; }

// The port of an argument, or the entry's when the argument is absent or 0.
uint32_t PortOf(const char* a_szArgument, const char* a_szEntry) {
  return (uint32_t)strtoul(GivenPort(a_szArgument) ? a_szArgument : a_szEntry, nullptr, 10);
}

// The first static-IP entry of the list, with the given ids when they are
// not 0; copied into a_pentry.
bool FirstStaticip(COsDeviceList* a_plist, int32_t a_lVid, int32_t a_lPid, OsUsbFind* a_pentry) {
  bool found = false;
  for (OsUsbFind* p = a_plist->LinkGetFirstAndLock("DiscoverStaticipModel", __FILE__, __LINE__, true); p && !found;
       p = a_plist->LinkGetNext(p)) {
    if (p->eosusbwire != OS_USBPIPE_STATICIP) continue;
    if (a_lVid && (p->lVid != a_lVid || p->lPid != a_lPid)) continue;
    memcpy(a_pentry, p, sizeof(*p));
    found = true;
  }
  a_plist->LinkUnlock();
  return found;
}

// The entry as device-list text, with the address as the caller gave it and
// the ports given in place of the entry's.  The device-list writer wraps
// every text it writes; a text that does not fit the buffer is an error,
// not a cut entry.
void WriteStaticipEntry(OsUsbFind* a_pentry, const char* a_szAddress, const char* const a_aszPorts[3],
                        char* a_szBuffer, size_t a_sizeBuffer) {
  COsString::SStrCpy(a_pentry->szIpDns, sizeof(a_pentry->szIpDns), a_szAddress);
  char* targets[3] = {a_pentry->szLockPortOut, a_pentry->szLockPortIn, a_pentry->szEventPortIn};
  for (int i = 0; i < 3; ++i)
    if (GivenPort(a_aszPorts[i])) COsString::SStrCpy(targets[i], sizeof(a_pentry->szLockPortOut), a_aszPorts[i]);
  std::vector<char> text(0x10000);
  COsDeviceList::CreateDeviceList(nullptr, false, a_pentry, text.data(), (int)text.size(), nullptr, false, false,
                                  nullptr, false, false);
  size_t length = strnlen(text.data(), text.size());
  if (length + 1 > a_sizeBuffer || length + 1 >= text.size()) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> DiscoverStaticipModel: the buffer is too small...%d", (int)length);
    return;
  }
  memcpy(a_szBuffer, text.data(), length + 1);
}

}  // namespace

// Asks the scanner at the address for its ids through a lock exchange on the
// body, which it uses as scratch: the body is left without a device record.
static void AskScanner(COsUsbImpl* a_pimpl, const char* a_szAddress, const OsUsbFind& a_defaults,
                       const char* const a_aszPorts[3], unsigned short* a_pu16Vid, unsigned short* a_pu16Pid) {
  OsUsbState* st = a_pimpl->State();
  OsUsbXferState* x = &st->osusbxfer;
  OsUsbInfo* info = static_cast<OsUsbInfo*>(OsMemAlloc(sizeof(OsUsbInfo)));
  if (!info) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> OsMemAlloc failed...");
    return;
  }
  memset(info, 0, sizeof(*info));
  // The record this one replaces is freed when it is the body's own (the
  // one Init made for a body without a probe); a probe's entry stays the
  // probe's.
  if (st->posusbinfoOwned) {
    OsMemFree(st->posusbinfoOwned);
    st->posusbinfoOwned = nullptr;
  }
  st->posusbinfo = info;
  memset(&st->osusbopen, 0, sizeof(st->osusbopen));
  info->osusbfind.eosusbwire = OS_USBPIPE_STATICIP;
  st->osusbopen.apipe[OS_USBPIPE_LOCKIN].eosusbpipe = OS_USBPIPE_LOCKIN;
  st->osusbopen.apipe[OS_USBPIPE_LOCKOUT].eosusbpipe = OS_USBPIPE_LOCKOUT;
  st->u32Open = 1;
  COsDnsResolver resolver;
  resolver.QueryA(a_szAddress, info->osusbfind.szIpv4, sizeof(info->osusbfind.szIpv4));
  OSLOGDBG(OS_LOG_INFO, "upbpnp>>> DiscoverStaticipModel: <%s> --> <%s>", a_szAddress, info->osusbfind.szIpv4);
  if (!info->osusbfind.szIpv4[0]) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> DiscoverStaticipModel: couldn't find anything for...<%s>", a_szAddress);
  } else {
    x->u32LockPortOut = PortOf(a_aszPorts[0], a_defaults.szLockPortOut);
    x->u32LockPortIn = PortOf(a_aszPorts[1], a_defaults.szLockPortIn);
    x->u32EventPortIn = PortOf(a_aszPorts[2], a_defaults.szEventPortIn);
    a_pimpl->DeviceLock(3000, "DiscoverStaticipModel", false, true, false, a_pu16Vid, a_pu16Pid, false);
    a_pimpl->DeviceUnlock(true, false);
  }
  st->posusbinfo = nullptr;
  OsMemFree(info);
}

void COsUsbImpl::DiscoverStaticipModel(const char* a_szAddress, const char* a_szLockPortOut,
                                       const char* a_szLockPortIn, const char* a_szEventPortIn, char* a_szBuffer,
                                       size_t a_sizeBuffer) {
  if (a_szBuffer && a_sizeBuffer) memset(a_szBuffer, 0, a_sizeBuffer);
  const char* const ports[3] = {a_szLockPortOut, a_szLockPortIn, a_szEventPortIn};
  // The address and ports go to the network and into the returned text.
  if (!IsAddressText(a_szAddress) || !IsPortText(ports[0]) || !IsPortText(ports[1]) || !IsPortText(ports[2])) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> DiscoverStaticipModel: refused address or port...");
    return;
  }
  COsDeviceList* list = OsMemNew(COsDeviceList);
  if (!list) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> OsMemNew failed...");
    return;
  }
  OsUsbFind entry = {};
  unsigned short vid = 0, pid = 0;
  if (list->Load(true, nullptr) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> Load failed...");
  } else if (!FirstStaticip(list, 0, 0, &entry)) {
    OSLOG(OS_LOG_ERROR, "upbpnp>>> DiscoverStaticipModel: no staticip's found...");
  } else {
    AskScanner(this, a_szAddress, entry, ports, &vid, &pid);
    if (!vid || !pid)
      OSLOG(OS_LOG_ERROR, "usbpnp>>> DiscoverStaticipModel: no device found...");
    else if (FirstStaticip(list, vid, pid, &entry) && a_szBuffer && a_sizeBuffer)
      WriteStaticipEntry(&entry, a_szAddress, ports, a_szBuffer, a_sizeBuffer);
  }
  OsMemDelete(list);
}

void COsUsb::DiscoverStaticipModel(const char* a_szAddress, const char* a_szLockPortOut, const char* a_szLockPortIn,
                                   const char* a_szEventPortIn, char* a_szBuffer, size_t a_sizeBuffer) {
  OS_BODY_OR_RETURN(m_posusbimpl, OS_LOG_ERROR, "m_posusbimpl is null...");
  m_posusbimpl->DiscoverStaticipModel(a_szAddress, a_szLockPortOut, a_szLockPortIn, a_szEventPortIn, a_szBuffer,
                                      a_sizeBuffer);
}
