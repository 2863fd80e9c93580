// The C callbacks the device-manager libraries call back into, on their
// own threads.  The callback text names the link as its user argument,
// which is used only while it names a live link.
#include <cstdint>
#include <cstring>

#include "db/db_cdatabase.h"
#include "dev/dev_cdev.h"
#include "dev/dev_cdevdevice.h"
#include "dev/dev_cdevdevice_links.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_cosxml.h"

namespace {

const unsigned long s_u32ElementSize = 64;

// The element's content, empty when it is missing or too long.
void Element(const char* a_szText, const char* a_szName, char* a_szValue) {
  char open[s_u32ElementSize], close[s_u32ElementSize];
  COsString::SStrPrintf(open, sizeof open, "<%s>", a_szName);
  COsString::SStrPrintf(close, sizeof close, "</%s>", a_szName);
  if (!COsXml::GetContent(a_szText, open, close, a_szValue, s_u32ElementSize, false)) a_szValue[0] = 0;
}

// The user argument of a callback text of the expected name; 0 (logged)
// for a text that is missing, of another callback or without one.
unsigned long long ArgumentOf(const char* a_szText, const char* a_szExpected) {
  if (!a_szText) {
    OSLOG(OS_LOG_PROGRAM, "a_pvArg is null...");
    return 0;
  }
  char name[s_u32ElementSize];
  Element(a_szText, "callbackname", name);
  if (strcmp(name, a_szExpected) != 0) {
    OSLOG(OS_LOG_ERROR, "Unknown callbackname <%s>...", name);
    return 0;
  }
  char argument[s_u32ElementSize];
  Element(a_szText, "userargumentptr", argument);
  const unsigned long long address = COsString::StrToFastHex64(argument);
  if (!address) OSLOG(OS_LOG_ERROR, "userargumentptr is null...");
  return address;
}

// The live link a callback text names, held for the callback.
CDevDevice* Held(const DevLinkHold& a_hold, unsigned long long a_u64Address) {
  if (a_u64Address && !a_hold.Get())
    OSLOG(OS_LOG_ERROR, "userargumentptr names no device link...%016llx", a_u64Address);
  return a_hold.Get();
}

int OnlineOf(const char* a_szText) {
  char online[s_u32ElementSize];
  Element(a_szText, "deviceonline", online);
  return strcmp(online, "true") == 0 ? 1 : 0;
}

}  // namespace

EOSSTS CDevDevice::CallBackSetDeviceStatusAdf(void* a_pvArg) {
  const char* text = static_cast<const char*>(a_pvArg);
  const unsigned long long address = ArgumentOf(text, "connectionchange");
  DevLinkHold hold(address);
  CDevDevice* link = Held(hold, address);
  if (!link) return OS_STS_SUCCESS;
  OSLOGDBG(OS_LOG_INFO, "callback>>> connectionchange(adf) %s", text);
  char wire[s_u32ElementSize];
  Element(text, "wire", wire);
  if (wire[0]) link->m_pdatabase->SetWire(DB_FIRMWARE_ADF, wire);
  link->SetDeviceStatus(DB_FIRMWARE_ADF, OnlineOf(text));
  return OS_STS_SUCCESS;
}

EOSSTS CDevDevice::CallBackSetDeviceStatusFlatbed(void* a_pvArg) {
  const char* text = static_cast<const char*>(a_pvArg);
  const unsigned long long address = ArgumentOf(text, "connectionchange");
  DevLinkHold hold(address);
  CDevDevice* link = Held(hold, address);
  if (!link) return OS_STS_SUCCESS;
  OSLOGDBG(OS_LOG_INFO, "callback>>> connectionchange(flatbed) %s", text);
  link->SetDeviceStatus(DB_FIRMWARE_FLATBED, OnlineOf(text));
  return OS_STS_SUCCESS;
}

EOSSTS CDevDevice::CallBackPnpChange(void* a_pvArg) {
  const char* text = static_cast<const char*>(a_pvArg);
  const unsigned long long address = ArgumentOf(text, "pnpchange");
  DevLinkHold hold(address);
  CDevDevice* link = Held(hold, address);
  if (!link) return OS_STS_SUCCESS;
  OSLOGDBG(OS_LOG_INFO, "callback>>> pnpchange(adf) %s", text);
  link->m_pdev->PnpChange(text);
  return OS_STS_SUCCESS;
}

// Under WIA the library completes an open itself, with the link as the
// argument.
EOSSTS CDevDevice::CompleteOpenCallbackAdf(void* a_pvArg) {
  const unsigned long long address = (unsigned long long)(uintptr_t)a_pvArg;
  DevLinkHold hold(address);
  CDevDevice* link = Held(hold, address);
  return link ? (EOSSTS)link->CompleteOpen(true, DB_FIRMWARE_ADF) : OS_STS_FAIL;
}

EOSSTS CDevDevice::CompleteOpenCallbackFlatbed(void* a_pvArg) {
  const unsigned long long address = (unsigned long long)(uintptr_t)a_pvArg;
  DevLinkHold hold(address);
  CDevDevice* link = Held(hold, address);
  return link ? (EOSSTS)link->CompleteOpen(true, DB_FIRMWARE_FLATBED) : OS_STS_FAIL;
}
