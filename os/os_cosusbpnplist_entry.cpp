// The entry texts a process registers in the plug-and-play list.
#include <cstring>
#include <string>

#include "os/os_coscfg.h"
#include "os/os_cosdevicelist.h"
#include "os/os_cosdevicelist_impl.h"
#include "os/os_cosstring.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbpnplist.h"

namespace {

// Device values go into the entry as CDATA (or, for the bare elements,
// as text): control characters and the end of a CDATA section must not
// let a device's report change the entry's structure.
void Element(std::string* a_ptext, const char* a_szName, const char* a_szValue, bool a_blCdata) {
  *a_ptext += "<";
  *a_ptext += a_szName;
  *a_ptext += ">";
  OsDeviceListAppendXmlText(a_ptext, a_szValue ? a_szValue : "", a_blCdata);
  *a_ptext += "</";
  *a_ptext += a_szName;
  *a_ptext += ">";
}

bool Given(const char* a_sz) { return a_sz && a_sz[0]; }

}  // namespace

int BuildPnpListEntry(char* a_szBuffer, size_t a_size, OsUsbFind* a_posusbfind, const char* a_szModel,
                      const char* a_szFriendlyName, const char* a_szDeviceType, const char* a_szDeviceFileName,
                      const char* a_szSerialNumber, const char* a_szResourceModelName,
                      const char* a_szResourceDeviceType, const char* a_szResourceDeviceFileName) {
  if (!a_szBuffer || !a_size) return 1;
  memset(a_szBuffer, 0, a_size);
  if (a_posusbfind) {
    COsDeviceList::CreateDeviceList(nullptr, true, a_posusbfind, a_szBuffer, (int)a_size, nullptr, false, false,
                                    nullptr, false, false);
    return 1;
  }
  std::string text = "<device><wire>usb</wire>";
  Element(&text, "model", a_szModel, true);
  Element(&text, "devicefriendlyname", a_szFriendlyName, true);
  Element(&text, "devicetype", a_szDeviceType, false);
  Element(&text, "devicefilename", a_szDeviceFileName, true);
  Element(&text, "serialnumber", a_szSerialNumber, true);
  Element(&text, "directory", OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY), true);
  text += "<usb></usb>";
  if (Given(a_szResourceModelName) && Given(a_szResourceDeviceType) && Given(a_szResourceDeviceFileName)) {
    Element(&text, "resourcemodelname", a_szResourceModelName, false);
    Element(&text, "resourcedevicetype", a_szResourceDeviceType, false);
    Element(&text, "resourcedevicefilename", a_szResourceDeviceFileName, true);
  }
  text += "</device>";
  // An entry that would be cut is no entry at all.
  if (text.size() < a_size) memcpy(a_szBuffer, text.c_str(), text.size());
  return 1;
}
