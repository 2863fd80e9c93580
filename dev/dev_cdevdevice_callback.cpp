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

// The live link a callback text names, held for the callback.
CDevDevice* Held(const DevLinkHold& a_hold, unsigned long long a_u64Address) {
  if (a_u64Address && !a_hold.Get())
    OSLOG(OS_LOG_ERROR, "userargumentptr names no device link...%016llx", a_u64Address);
  return a_hold.Get();
}

int OnlineOf(const char* a_szText) {
  char online[DEV_CALLBACK_ELEMENT_SIZE];
  DevCallbackElement(a_szText, "deviceonline", online);
  return strcmp(online, "true") == 0 ? 1 : 0;
}

}  // namespace

EOSSTS CDevDevice::CallBackSetDeviceStatusAdf(void* a_pvArg) {
  const char* text = static_cast<const char*>(a_pvArg);
  const unsigned long long address = DevCallbackArgument(text, "connectionchange");
  DevLinkHold hold(address);
  CDevDevice* link = Held(hold, address);
  if (!link) return OS_STS_SUCCESS;
  OSLOGDBG(OS_LOG_INFO, "callback>>> connectionchange(adf) %s", text);
  char wire[DEV_CALLBACK_ELEMENT_SIZE];
  DevCallbackElement(text, "wire", wire);
  if (wire[0]) link->m_pdatabase->SetWire(DB_FIRMWARE_ADF, wire);
  link->SetDeviceStatus(DB_FIRMWARE_ADF, OnlineOf(text));
  return OS_STS_SUCCESS;
}

EOSSTS CDevDevice::CallBackSetDeviceStatusFlatbed(void* a_pvArg) {
  const char* text = static_cast<const char*>(a_pvArg);
  const unsigned long long address = DevCallbackArgument(text, "connectionchange");
  DevLinkHold hold(address);
  CDevDevice* link = Held(hold, address);
  if (!link) return OS_STS_SUCCESS;
  OSLOGDBG(OS_LOG_INFO, "callback>>> connectionchange(flatbed) %s", text);
  link->SetDeviceStatus(DB_FIRMWARE_FLATBED, OnlineOf(text));
  return OS_STS_SUCCESS;
}

EOSSTS CDevDevice::CallBackPnpChange(void* a_pvArg) {
  const char* text = static_cast<const char*>(a_pvArg);
  const unsigned long long address = DevCallbackArgument(text, "pnpchange");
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
