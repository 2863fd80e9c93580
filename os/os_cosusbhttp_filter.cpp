// The model's filter file rebuilt from the scanner's status, and the filter
// file prepared for setup with the model's USB devices.
#include <cstring>
#include <new>
#include <string>

#include "os/os_coscfg.h"
#include "os/os_cosdevicelist.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosmonitor.h"
#include "os/os_cosstring.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbhttp.h"
#include "os/os_cosusbhttp_impl.h"
#include "os/os_coswebapi.h"
#include "os/os_services.h"

namespace {

// The content of the first <name> element of a text, or empty.
std::string Inner(const std::string& a_text, const char* a_szName) {
  // The tags are matched literally, so an element with attributes is not found. For "a" in
  // "<a>5</a>", at is 0 and end is 4, which leaves one character: "5".
  std::string open = std::string("<") + a_szName + ">", close = std::string("</") + a_szName + ">";
  size_t at = a_text.find(open);
  if (at == std::string::npos) return std::string();
  size_t end = a_text.find(close, at);
  return end == std::string::npos ? std::string() : a_text.substr(at + open.size(), end - at - open.size());
}

// Every "<device>...</device>" block of a text, in order.
template <typename F>
void ForEachDevice(const std::string& a_text, F a_f) {
  size_t at = 0;
  while ((at = a_text.find("<device>", at)) != std::string::npos) {
    size_t end = a_text.find("</device>", at);
    // A block without its closing tag ends the walk; the blocks before it have already been handed
    // over.
    if (end == std::string::npos) return;
    // Moving past the closing tag puts it into the block passed on and gives the next search its
    // start.
    end += strlen("</device>");
    a_f(a_text.substr(at, end - at));
    at = end;
  }
}

}  // namespace

// Builds the filter text anew from the merged status and the model's configuration, and writes it
// only if it differs. OS_STS_SUCCESS means nothing was written, OS_STS_USBHTTP_UPDATE that the
// file was replaced.
EOSSTS COsUsbHttp::FilterUpdate(const WebApiData* a_pmerged) {
  char* old = nullptr;
  unsigned long length = 0;
  EOSSTS sts = COsFile::ReadFile(m_p->szFilterPath, &old, true, 0, &length, 5000);
  if (sts != OS_STS_SUCCESS || !old || !old[0]) {
    OSLOGDBG(OS_LOG_INFO, "event>>> Filter file not found, or empty...<%s> <%s>", m_p->szFilterPath,
             a_pmerged->szSerialNum);
    OsMemFree(old);
    // This is the status of the read, so a file that was read but is empty returns success and
    // stays as it is.
    return sts;
  }
  std::string previous = old;
  OsMemFree(old);
  char serial[256];
  // The serial number only decides whether the message below is logged; the update goes on without
  // it.
  OsUsbElement(previous.c_str(), "serialnumber", serial);
  if (!serial[0])
    OSLOG(OS_LOG_INFO, "event>>> Missing filter file's serial number (okay for USB)...<%s> <%s>", m_p->szFilterPath,
          a_pmerged->szSerialNum);
  char library[512];
  OsUsbModelLibrary(library, sizeof library, OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL));
  char* config = COsUsb::DeviceConfig(library);
  if (!config) {
    OSLOG(OS_LOG_ERROR, "event>>> OsUsbDeviceConfig failed...<%s> <%s>", library, m_p->szFilterPath);
    return OS_STS_FAIL;
  }
  // The configuration's "devdevicelist" content is wrapped again as "devicelist" before the list
  // loads it.
  std::string devices = "<devicelist>" + Inner(config, "devdevicelist") + "</devicelist>";
  OsMemFree(config);
  COsDeviceList* list = new (std::nothrow) COsDeviceList();
  if (!list) {
    OSLOG(OS_LOG_ERROR, "event>>> OsMemNew failed...");
    return OS_STS_FAIL;
  }
  // Starting from failure lets the error branches below just log. Each step needs the result of
  // the one before, and the first that fails skips the rest.
  EOSSTS result = OS_STS_FAIL;
  OsUsbFind* array = nullptr;
  char* text = nullptr;
  if (list->Load(false, devices.c_str()) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "event>>> Load failed...<%s> <%s>", library, m_p->szFilterPath);
  } else if (!(array = COsWebApi::BuildOsUsbFindArray(a_pmerged, list, ""))) {
    OSLOG(OS_LOG_ERROR, "event>>> BuildOsUsbFindArray failed...<%s> <%s>", library, m_p->szFilterPath);
  } else if (!(text = COsWebApi::CreateDeviceList(a_pmerged, array, list))) {
    OSLOG(OS_LOG_ERROR, "event>>> CreateDeviceList failed...");
  } else if (previous == text) {
    // Texts are compared whole: two different filters can share a checksum.
    OSLOGDBG(OS_LOG_INFO, "event>>> No change to the filter data (CRC matches)...");
    result = OS_STS_SUCCESS;
  } else {
    OSLOG(OS_LOG_INFO, "event>>> COsMonitor::FilterSet: <%s> <%s>", m_p->szFilterPath, text);
    result = OsMonitorWriteFilter(m_p->szFilterPath, text, 10000);
    // A plain success would look the same as "no change" to the caller, so a completed write gets
    // its own code.
    if (result == OS_STS_SUCCESS)
      result = OS_STS_USBHTTP_UPDATE;
    else
      OSLOG(OS_LOG_ERROR, "event>>> COsMonitor::FilterSet: OsFileWriteFile failed...<%s> %d", m_p->szFilterPath,
            (int)result);
  }
  // Every branch of the chain ends here; text and array are still null if their step was not
  // reached.
  OsMemFree(text);
  OsMemFree(array);
  delete list;
  return result;
}

bool COsUsbHttp::PrimeFilterFile() {
  char task[] =
      "<task bytes='00000000000000000316' id='00000000000000000001' reply='00000000000000000000'>\n\t<interfaceopen>\n"
      "\t\t<callername>setup</callername>\n\t\t<logging>on</logging>\n\t\t<logginglevel>1</logginglevel>\n\t"
      "</interfaceopen>\n</task>";
  // The service is opened and started before any file work. No return stands between here and
  // OsServicesStop, so it is stopped after a failure as well.
  OsServicesProcessInterfaceOpen(task, false);
  OsServicesStart(nullptr);
  bool done = false;
  std::string path = OsUsbHttpServiceFolder(OS_CFGTAG_ROOTCOMMONDIRECTORYSHARED, "filters") + "/" +
                     OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL) + ".filter";
  std::string text = "<devicelist>";
  char* config = COsUsb::DeviceConfig(nullptr);
  if (!config) {
    OSLOG(OS_LOG_ERROR, "DeviceConfig failed...");
  } else {
    // USB devices come from the configuration; a device counts as USB when its block contains
    // "<usb>".
    ForEachDevice(Inner(config, "devicelist"), [&text](const std::string& a_device) {
      if (a_device.find("<usb>") != std::string::npos) text += "\r\n\t" + a_device;
    });
    OsMemFree(config);
    // Runs before the present file is merged, so only the configuration's blocks lose this element
    // and the kept ones stay as they were.
    for (size_t at; (at = text.find("<usenewpnplist>true</usenewpnplist>")) != std::string::npos;)
      text.erase(at, strlen("<usenewpnplist>true</usenewpnplist>"));
    char* present = nullptr;
    unsigned long length = 0;
    // If the present file cannot be read, the new one holds just the configuration's USB devices.
    if (COsFile::ReadFile(path.c_str(), &present, true, 0, &length, 5000) == OS_STS_SUCCESS && present)
      ForEachDevice(present, [&text](const std::string& a_device) {
        // The opposite test to the one above: old USB blocks are left out because the
        // configuration has just supplied them, so a second run does not double them.
        if (a_device.find("<usb>") == std::string::npos) text += "\r\n\t" + a_device;
      });
    OsMemFree(present);
    text += "\r\n</devicelist>";
    // The only place where done becomes true, so a missing configuration or a failed write returns
    // false.
    done = OsMonitorWriteFilter(path.c_str(), text.c_str(), 5000) == OS_STS_SUCCESS;
    if (!done) OSLOG(OS_LOG_ERROR, "OsFileWriteFile failed...");
  }
  OsServicesStop();
  return done;
}
