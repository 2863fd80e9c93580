// The filter-setting handshake of a client: the model's filter file
// written (the caller's text, the library's USB devices, or a network
// scanner found by its pairing id), then a wait until the scanner service
// has rewritten the model's PnP list, and the pairing status it reports.
#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "os/os_coscfg.h"
#include "os/os_cosdevicelist.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosmonitor.h"
#include "os/os_cossocket.h"
#include "os/os_cosstring.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbhttp_impl.h"
#include "os/os_coswebapi.h"

namespace {

// Writing this makes the service drop the model's devices and empty its PnP list. Only after that
// does a filled list prove that the service has read the new filter.
const char kEmptyFilter[] = "<devicelist></devicelist>";

// Paths of one handshake, built from the model name. The filter lies in the monitor's filter
// folder and the PnP list in the lists folder; the rest share the service's common "filters"
// folder.
struct HandshakeFiles {
  std::string model, filters, pi, piStatus, piFilterSet, inquiry, filter, pnpList;
};

// Polls every 500 ms. Filled and Emptied use the same default limit of 50, so the 25 characters of
// kEmptyFilter count as no content.
bool Filled(const std::string& a_path, int a_iTimeoutMs) {
  return COsFile::WaitForFile(a_path.c_str(), a_iTimeoutMs, 500, nullptr, nullptr, ">", 50, nullptr) == OS_STS_SUCCESS;
}

bool Emptied(const std::string& a_path, int a_iTimeoutMs, unsigned long a_u64Limit = 50) {
  return COsFile::WaitForFile(a_path.c_str(), a_iTimeoutMs, 500, nullptr, nullptr, "empty-or-notfound", a_u64Limit,
                              nullptr) == OS_STS_SUCCESS;
}

void Delete(const std::string& a_path) {
  // A missing file is the normal case during a handshake, so it is tested for first and not passed
  // to the delete call.
  if (COsFile::Exists(a_path.c_str())) COsFile::Delete(a_path.c_str(), OS_FILETYPE_FILE, 0, false);
}

// The content of the first <name> element emptied.
void EmptyContent(std::string* a_ptext, const char* a_szName) {
  std::string open = std::string("<") + a_szName + ">", close = std::string("</") + a_szName + ">";
  size_t at = a_ptext->find(open);
  if (at == std::string::npos) return;
  size_t end = a_ptext->find(close, at);
  // Erases between the tags and keeps both: in "<adapterindex>7</adapterindex>" the opening tag is
  // 14 long and the closing one starts at 15, so one character goes. A missing tag leaves the text
  // unchanged.
  if (end != std::string::npos) a_ptext->erase(at + open.size(), end - at - open.size());
}

// Removes every "<device>" element that the predicate rejects.
template <typename F>
void KeepDevices(std::string* a_ptext, F a_keep) {
  size_t at = 0;
  while ((at = a_ptext->find("<device>", at)) != std::string::npos) {
    size_t end = a_ptext->find("</device>", at);
    // An element without an end tag stops the work, and the rest of the text stays as it is.
    if (end == std::string::npos) return;
    end += strlen("</device>");
    // After a kept element the search moves past it. After an erased one the position stays,
    // because the following text has slid into its place.
    if (a_keep(a_ptext->substr(at, end - at)))
      at = end;
    else
      a_ptext->erase(at, end - at);
  }
}

}  // namespace

// A pairing token as an address: exactly eight hexadecimal digits (after
// the letters O, L and I read as digits) are an IPv4 address written most
// significant byte first; anything else is kept as given.
std::string OsMonitorPairingAddress(const std::string& a_token) {
  // A dot means the address is already written out, and fewer than eight characters cannot hold
  // the eight digits.
  if (a_token.find('.') != std::string::npos || a_token.size() <= 7) return a_token;
  std::string digits;
  for (char c : a_token) {
    // Blanks inside the token are dropped, so the length is judged again below on the digits
    // alone. The casts to unsigned char are needed because isspace and tolower are undefined for
    // negative values.
    if (isspace((unsigned char)c)) continue;
    c = (char)tolower((unsigned char)c);
    if (c == 'o') c = '0';
    if (c == 'l' || c == 'i') c = '1';
    digits += c;
  }
  // A name that happens to be eight hexadecimal digits, such as "facade01", passes this test too
  // and is taken for an address.
  if (digits.size() != 8 || digits.find_first_not_of("0123456789abcdef") != std::string::npos) return a_token;
  unsigned long value = strtoul(digits.c_str(), nullptr, 16);
  // Each shift picks one byte, the first two digits first: digits starting with "0a" give an
  // address starting with 10.
  return std::to_string((value >> 24) & 0xFF) + "." + std::to_string((value >> 16) & 0xFF) + "." +
         std::to_string((value >> 8) & 0xFF) + "." + std::to_string(value & 0xFF);
}

// The addresses of a pairing id: up to eight tokens separated by blanks.
std::vector<std::string> OsMonitorPairingAddresses(const char* a_szPairingId) {
  std::vector<std::string> addresses;
  std::string text = a_szPairingId ? a_szPairingId : "";
  size_t at = 0;
  while (addresses.size() < 8) {
    // Skips a run of blanks, so "a  b" gives two tokens and no empty one between them. Blanks at
    // the end leave nothing to find and finish the loop; a null id gives an empty result.
    at = text.find_first_not_of(' ', at);
    if (at == std::string::npos) break;
    size_t end = text.find(' ', at);
    std::string token = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (token.size() > 127) token.resize(127);
    addresses.push_back(OsMonitorPairingAddress(token));
    if (end == std::string::npos) break;
    at = end;
  }
  return addresses;
}

// Three requests share this entry. With neither filter nor pairing id the model's files are
// deleted. With a null a_pszReply the caller's own text is set. Otherwise the devices are worked
// out here and the reply is returned; the filter text then only has to be non-empty, as
// FilterSetDevices does not receive it.
EOSSTS COsMonitor::FilterSet(const char* a_szFilter, const char* a_szPairingId, const char* a_szNoWait,
                             char** a_pszReply, const char* a_szDisplayImage, const char* a_szDisplayString) {
  OSLOG(OS_LOG_INFO, "event>>> COsMonitor::FilterSet: entered...");
  // Cleared before anything can fail, so the caller never finds an old pointer there after an
  // error.
  if (a_pszReply) *a_pszReply = nullptr;
  HandshakeFiles f;
  f.model = OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL);
  f.filters = OsUsbHttpServiceFolder(OS_CFGTAG_ROOTCOMMONDIRECTORY, "filters");
  f.pi = f.filters + "/" + f.model + ".pi";
  f.piStatus = f.filters + "/" + f.model + ".pistatus";
  f.piFilterSet = f.filters + "/" + f.model + ".pifilterset";
  f.inquiry = f.filters + "/" + f.model + ".inquiry";
  std::string monitorFilters = FiltersFolder();
  if (!COsFile::Exists(monitorFilters.c_str())) COsFile::Create(monitorFilters.c_str());
  f.filter = monitorFilters + "/" + f.model + ".filter";
  char lists[512];
  OsUsbListsFolder(lists, sizeof lists);
  if (!COsFile::Exists(lists)) COsFile::Create(lists);
  f.pnpList = std::string(lists) + "/" + f.model + ".pnp.list";
  // An empty marker file that exists for as long as the handshake runs; it is deleted with the
  // pairing files at the end.
  COsFile::WriteFile(f.piFilterSet.c_str(), "", true, false, -1, 0);

  const char* filter = a_szFilter ? a_szFilter : "";
  const char* pairing = a_szPairingId ? a_szPairingId : "";
  EOSSTS result;
  if (!filter[0] && !pairing[0]) {
    OSLOG(OS_LOG_INFO, "event>>> COsMonitor::FilterSet: Removing .filter (and related files)...<%s>", f.model.c_str());
    COsFile::Delete((f.filters + "/" + f.model + ".*").c_str(), OS_FILETYPE_FILE, 0, true);
    result = OS_STS_SUCCESS;
  } else {
    FilterSetDisplay(a_szDisplayImage, a_szDisplayString);
    if (!a_pszReply)
      result = FilterSetCallerText(filter, f.filter, f.pnpList);
    else
      result = FilterSetDevices(pairing, a_szNoWait, a_pszReply, f.model, f.filter, f.pnpList, f.pi, f.piStatus,
                                f.inquiry);
  }
  // Done for success and failure alike, so a later handshake does not start with this one's
  // pairing data. The .inquiry file is not in the list; the bounces delete it before they need a
  // new one.
  for (const std::string& path : {f.piFilterSet, f.pi, f.piStatus}) Delete(path);
  OSLOG(OS_LOG_INFO, "event>>> COsMonitor::FilterSet: exit...%d", (int)result);
  return result;
}

// Stores the picture and text under the login name. Nothing is returned, so a problem here is at
// most logged and FilterSet goes on with the filter.
void COsMonitor::FilterSetDisplay(const char* a_szImage, const char* a_szString) {
  if (!a_szImage || !a_szString) return;
  std::string filters = OsUsbHttpServiceFolder(OS_CFGTAG_ROOTCOMMONDIRECTORY, "filters");
  std::string user = OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGINNAME);
  // The login name becomes part of two file names, so one that is not a plain path component is
  // refused before any path is built.
  if (!OsFileIsSafeComponent(user.c_str())) return;
  if (!a_szString[0] || !COsFile::Exists(a_szImage)) {
    OSLOG(OS_LOG_ERROR, "event>>> COsMonitor::FilterSet: Error getting displaystring or displayimage...<%s> <%s>",
          a_szImage, a_szString);
    return;
  }
  std::string image = filters + "/" + user + ".displayimage", text = filters + "/" + user + ".displaystring";
  if (COsFile::Copy(a_szImage, image.c_str()) != OS_STS_SUCCESS)
    OSLOG(OS_LOG_ERROR, "event>>> COsMonitor::FilterSet: Error copying displayimage...<%s> <%s>", a_szImage,
          image.c_str());
  if (COsFile::WriteFile(text.c_str(), a_szString, false, false, 5000, 0) != OS_STS_SUCCESS)
    OSLOG(OS_LOG_ERROR, "event>>> COsMonitor::FilterSet: Error writing displaystring...<%s> <%s>", a_szString,
          text.c_str());
}

// The caller's own filter, set through the empty-filter bounce.
EOSSTS COsMonitor::FilterSetCallerText(const char* a_szFilter, const std::string& a_filter,
                                       const std::string& a_pnpList) {
  // The copy is bounded at 131071 characters; a longer filter is cut there.
  std::string text(a_szFilter, strnlen(a_szFilter, 131071));
  // These elements describe the connection rather than the model, and their content is blanked so
  // that the filter does not insist on it. An ad hoc filter keeps its network details and loses
  // just the adapter index.
  if (text.find("<ssidadhoc>true</ssidadhoc>") == std::string::npos) {
    for (const char* name : {"devicefilename", "adapterindex", "nicfriendlyname", "nicguid", "ssidname", "ssidnamehex",
                             "ipv4", "lockportin", "lockportout"})
      EmptyContent(&text, name);
  } else {
    EmptyContent(&text, "adapterindex");
  }
  OsMonitorWriteFilter(a_filter.c_str(), kEmptyFilter, 1000);
  // The list must be seen empty before the real text is written; otherwise the devices left from
  // the previous filter would satisfy Filled at once. Each wait lasts up to 30 seconds, so the
  // caller may be held for a minute.
  bool updated = Emptied(a_pnpList, 30000);
  if (updated) {
    // Skipped when the list was not emptied in time, in which case the empty filter stays in the
    // file and the result is a timeout.
    OsMonitorWriteFilter(a_filter.c_str(), text.c_str(), 1000);
    updated = Filled(a_pnpList, 30000);
  }
  if (updated) return OS_STS_SUCCESS;
  OSLOG(OS_LOG_ERROR, "event>>> COsMonitor::FilterSet: .pnp.list file never got updated...");
  return OS_STS_TIMEOUT;
}

namespace {

// What the device steps found out for the pairing-status step.
struct DeviceStep {
  EOSSTS sts = OS_STS_SUCCESS;
  bool blSingleUser = false;
  bool blBounce2 = false;
  WebApiData webapidata{};
  // Allocated by BuildOsUsbFindArray and owned by FilterSetDevices, which frees it after the
  // second bounce. The USB step fills it only just before it asks for that bounce, so its earlier
  // exits have nothing to free.
  OsUsbFind* aosusbfind = nullptr;
};

// The USB path writes an empty id and the network path the caller's. A failed write is logged and
// does not stop the handshake.
void WritePi(const std::string& a_path, const char* a_szPairingId) {
  if (COsFile::WriteFile(a_path.c_str(), a_szPairingId, false, true, 5000, 0) == OS_STS_SUCCESS)
    OSLOG(OS_LOG_INFO, "event>>> COsMonitor::FilterSet: pairingid write...<%s> <%s>", a_path.c_str(), a_szPairingId);
  else
    OSLOG(OS_LOG_ERROR, "event>>> COsMonitor::FilterSet: pairingid failed to write file...<%s> <%s>", a_path.c_str(),
          a_szPairingId);
}

// One GET of the scanner's web API; the answer, or empty.
std::string Get(COsSocket* a_possocket, const std::string& a_url, int a_iTimeoutMs, const char* a_szPairingId) {
  OSLOG(OS_LOG_INFO, "event>>> COsMonitor::FilterSet: HttpRequest(GET,%s,%u)", a_url.c_str(), (unsigned)a_iTimeoutMs);
  char* reply = nullptr;
  unsigned long long length = 0;
  long status = 0;
  EOSSTS sts = a_possocket->HttpRequest(a_url.c_str(), "GET", nullptr, 0, &reply, &length, (unsigned long)a_iTimeoutMs,
                                        nullptr, nullptr, &status);
  // The answer is copied so that the reply can be freed at once, whatever the status. Callers just
  // test for empty, which covers a failed request and an empty body alike.
  std::string answer = sts == OS_STS_SUCCESS && reply ? reply : "";
  OsMemFree(reply);
  if (answer.empty())
    OSLOG(OS_LOG_ERROR, "event>>> COsMonitor::FilterSet: HttpRequest failed...<%d> <%d> <%s> <%s>", (int)sts,
          (int)status, a_url.c_str(), a_szPairingId);
  return answer;
}

}  // namespace

// Both branches end with the scanner's data and a device array in step, which FilterSetBounce2
// turns into the final filter. The pairing status has the last word because it can replace the
// result with a more exact one.
EOSSTS COsMonitor::FilterSetDevices(const char* a_szPairingId, const char* a_szNoWait, char** a_pszReply,
                                    const std::string& a_model, const std::string& a_filter,
                                    const std::string& a_pnpList, const std::string& a_pi,
                                    const std::string& a_piStatus, const std::string& a_inquiry) {
  DeviceStep step;
  if (!a_szPairingId[0]) {
    EOSSTS done = FilterSetUsb(a_szNoWait, a_pszReply, a_model, a_filter, a_pnpList, a_pi, a_piStatus, a_inquiry,
                               &step.blSingleUser, &step.webapidata, &step.aosusbfind);
    // OS_STS_USBHTTP_UPDATE is used as a signal between these two methods, not as an error: it
    // means the array is ready and bounce 2 must follow. Any other value is the final result.
    if (done != OS_STS_USBHTTP_UPDATE) return done;  // finished without the second bounce
  } else {
    OSLOG(OS_LOG_INFO, "event>>> COsMonitor::FilterSet: bounce 1 of 2 (net)...");
    Delete(a_inquiry);
    OsMonitorWriteFilter(a_filter.c_str(), kEmptyFilter, 1000);
    if (!Emptied(a_pnpList, 30000)) {
      OSLOG(OS_LOG_ERROR, "event>>> COsMonitor::FilterSet: .pnp.list file never got updated...");
      return OS_STS_TIMEOUT;
    }
    EOSSTS found = FilterSetFindScanner(a_szPairingId, a_pi, a_piStatus, &step.blSingleUser, &step.webapidata,
                                        &step.aosusbfind);
    if (found != OS_STS_SUCCESS) return FilterSetPairingStatus(found, step.blSingleUser, a_model, a_piStatus);
  }
  EOSSTS result = FilterSetBounce2(step.webapidata, step.aosusbfind, a_pszReply, a_filter, a_pnpList);
  OsMemFree(step.aosusbfind);
  return FilterSetPairingStatus(result, step.blSingleUser, a_model, a_piStatus);
}

// The library's USB devices as the filter.  0 or a failure when done; the
// channel's update status when the second bounce is to follow.
EOSSTS COsMonitor::FilterSetUsb(const char* a_szNoWait, char** a_pszReply, const std::string& a_model,
                                const std::string& a_filter, const std::string& a_pnpList, const std::string& a_pi,
                                const std::string& a_piStatus, const std::string& a_inquiry, bool* a_pblSingleUser,
                                WebApiData* a_pwebapidata, OsUsbFind** a_ppaosusbfind) {
  OSLOG(OS_LOG_INFO, "event>>> COsMonitor::FilterSet: write an empty filter file...");
  // An old status must go before the new pairing file is written, or FilterSetPairingStatus could
  // read the answer to an earlier request.
  Delete(a_piStatus);
  WritePi(a_pi, "");
  char* config = COsUsb::DeviceConfig(nullptr);
  if (!config) {
    OSLOG(OS_LOG_ERROR, "event>>> COsMonitor::FilterSet: OsMemNew failed...<%s>", a_model.c_str());
    return OS_STS_FAIL;
  }
  std::string text = config;
  OsMemFree(config);
  // Taken from the whole configuration, before it is cut down to the device list and its USB
  // devices.
  bool network = text.find("<ether>") != std::string::npos || text.find("<wifi>") != std::string::npos ||
                 text.find("<staticip>") != std::string::npos;
  size_t begin = text.find("<devicelist>"), end = text.find("</devicelist>");
  if (begin == std::string::npos || end == std::string::npos) {
    OSLOG(OS_LOG_ERROR, begin == std::string::npos ? "event>>> COsMonitor::FilterSet: <devicelist> missing...<%s>"
                                                   : "event>>> COsMonitor::FilterSet: </devicelist> missing...<%s>",
          a_model.c_str());
    return OS_STS_FAIL;
  }
  // Cuts away what surrounds the device list, keeping both of its tags so that the result is a
  // complete filter by itself.
  text = text.substr(begin, end + strlen("</devicelist>") - begin);
  KeepDevices(&text, [](const std::string& a_device) {
    return a_device.find("<usb>") != std::string::npos &&
           a_device.find("<devicetype>adf</devicetype>") != std::string::npos;
  });
  // Each pass removes one occurrence and shortens the text, so the loop ends when none is left.
  for (size_t at; (at = text.find("<usenewpnplist>true</usenewpnplist>")) != std::string::npos;)
    text.erase(at, strlen("<usenewpnplist>true</usenewpnplist>"));
  // Captures the text by reference and hands the caller an allocated copy with its terminator. If
  // the allocation fails, the reply stays null while the status is still success.
  auto reply = [&] {
    *a_pszReply = (char*)OsMemAlloc(text.size() + 1);
    if (*a_pszReply) memcpy(*a_pszReply, text.c_str(), text.size() + 1);
  };
  // Exactly "true" skips the bounce: the filter is written and returned without waiting for the
  // service to act on it.
  if (a_szNoWait && !strcmp(a_szNoWait, "true")) {
    OsMonitorWriteFilter(a_filter.c_str(), text.c_str(), 5000);
    reply();
    return OS_STS_SUCCESS;
  }
  // Asked again of the devices that survived KeepDevices, because network tags in a dropped
  // element must not start the longer exchange.
  network = network && (text.find("<ether>") != std::string::npos || text.find("<wifi>") != std::string::npos ||
                        text.find("<staticip>") != std::string::npos);
  if (!network) {
    OsMonitorWriteFilter(a_filter.c_str(), kEmptyFilter, 1000);
    bool updated = Emptied(a_pnpList, 20000);
    // Tested together with updated, so the real filter is written only after the list has been
    // seen empty. A failed write is reported as such instead of being left to run into the
    // timeout.
    if (updated && OsMonitorWriteFilter(a_filter.c_str(), text.c_str(), 5000) != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "event>>> COsMonitor::FilterSet: OsFileWriteFile failed...<%s>", a_filter.c_str());
      return OS_STS_FAIL;
    }
    if (!updated || !Filled(a_pnpList, 20000)) {
      OSLOG(OS_LOG_ERROR, "event>>> COsMonitor::FilterSet: .pnp.list file never got updated...");
      return OS_STS_TIMEOUT;
    }
    reply();
    return OS_STS_SUCCESS;
  }
  if (a_model == "vsq_ovikwn") return OS_STS_SUCCESS;
  OSLOG(OS_LOG_INFO, "event>>> COsMonitor::FilterSet: bounce 1 of 2 (usb)...");
  // The old answer is deleted before the filter changes, so the file awaited further down can only
  // be one written during this handshake.
  Delete(a_inquiry);
  OsMonitorWriteFilter(a_filter.c_str(), kEmptyFilter, 1000);
  if (!Emptied(a_pnpList, 20000, 49)) {
    OSLOG(OS_LOG_ERROR, "event>>> COsMonitor::FilterSet: .pnp.list file never got updated...");
    return OS_STS_TIMEOUT;
  }
  OSLOG(OS_LOG_INFO, "event>>> COsMonitor::FilterSet: write the filter file...");
  OsMonitorWriteFilter(a_filter.c_str(), text.c_str(), 1000);
  OSLOG(OS_LOG_INFO, "event>>> COsMonitor::FilterSet: wait for .inquiry...");
  char* inquiry = nullptr;
  if (COsFile::WaitForFile(a_inquiry.c_str(), 20000, 500, &inquiry, nullptr, ">", 10, nullptr) != OS_STS_SUCCESS) {
    OsMemFree(inquiry);
    OSLOG(OS_LOG_ERROR, "event>>> COsMonitor::FilterSet: .inquiry data never arrived...");
    return OS_STS_TIMEOUT;
  }
  OSLOG(OS_LOG_INFO, "event>>> COsMonitor::FilterSet: USB <%s>", inquiry ? inquiry : "");
  // Parses the scanner's answer into the structure that bounce 2 uses; the raw text is no longer
  // needed and is freed before the result is looked at.
  bool read = COsWebApi::GetWebApiData(inquiry, a_pwebapidata, true);
  OsMemFree(inquiry);
  if (!read) {
    OSLOG(OS_LOG_ERROR, "event>>> COsMonitor::FilterSet: Load failed...<%s>", a_inquiry.c_str());
    return OS_STS_FAIL;
  }
  *a_pblSingleUser = !strcasecmp(a_pwebapidata->szUserMode, "SINGLE");
  *a_ppaosusbfind = COsWebApi::BuildOsUsbFindArray(a_pwebapidata, m_poslistSupported, "");
  if (!*a_ppaosusbfind) {
    OSLOG(OS_LOG_ERROR, "event>>> COsMonitor::FilterSet: BuildOsUsbFindArray failed...");
    // The scanner may have left a reason, so the failure goes through the status check, where a
    // single-user scanner can turn it into busy or not owner.
    return FilterSetPairingStatus(OS_STS_FAIL, *a_pblSingleUser, a_model, a_piStatus);
  }
  return OS_STS_USBHTTP_UPDATE;
}

// The scanner named by a pairing id, tried address by address.
EOSSTS COsMonitor::FilterSetFindScanner(const char* a_szPairingId, const std::string& a_pi,
                                        const std::string& a_piStatus, bool* a_pblSingleUser,
                                        WebApiData* a_pwebapidata, OsUsbFind** a_ppaosusbfind) {
  COsSocket socket;
  OSLOG(OS_LOG_INFO, "event>>> COsMonitor::FilterSet: a_szPairingId...<%s>", a_szPairingId);
  const char* scheme = COsCfg::TlsSecurityLevel() ? "https" : "http";
  // The timeout applies to each request. With the default of 10000 ms, eight addresses and two
  // requests each, a search without answers from the status calls can approach 160 seconds.
  int timeout = (int)OsUsbHttpCfg(OS_CFGTAG_FORCE_HTTPEVENTTIMEOUTFILTERSET, 10000);
  for (const std::string& address : OsMonitorPairingAddresses(a_szPairingId)) {
    std::string base = std::string(scheme) + "://" + address;
    std::string answer = Get(&socket, base + "/api/config/settings", timeout, a_szPairingId);
    // An address that does not answer is passed over, whereas an answer that cannot be parsed ends
    // the whole search with a failure.
    if (answer.empty()) continue;
    OSLOG(OS_LOG_INFO, "event>>> COsMonitor::FilterSet: GET <%s> <%s>", base.c_str(), answer.c_str());
    if (!COsWebApi::GetWebApiData(answer.c_str(), a_pwebapidata, true)) {
      OSLOG(OS_LOG_ERROR, "event>>> COsMonitor::FilterSet: Load failed...<%s>", answer.c_str());
      return OS_STS_FAIL;
    }
    // When the settings carry no serial number, the status page is read into the same structure
    // before the array is built from it.
    if (!a_pwebapidata->szSerialNum[0]) {
      std::string status = Get(&socket, base + "/api/scanner/status", timeout, a_szPairingId);
      if (status.empty()) continue;
      COsWebApi::GetWebApiData(status.c_str(), a_pwebapidata, false);
    }
    *a_pblSingleUser = !strcasecmp(a_pwebapidata->szUserMode, "SINGLE");
    OsUsbFind* array = COsWebApi::BuildOsUsbFindArray(a_pwebapidata, m_poslistSupported, address.c_str());
    if (!array) continue;
    OsMemFree(*a_ppaosusbfind);
    *a_ppaosusbfind = array;
    // The pairing file is written only once a scanner has matched, and after the old status is
    // gone, so that a status found later belongs to this id.
    Delete(a_piStatus);
    WritePi(a_pi, a_szPairingId);
    OSLOG(OS_LOG_INFO, "event>>> COsMonitor::FilterSet: match found...<%s>", address.c_str());
    break;
  }
  return OS_STS_SUCCESS;
}

EOSSTS COsMonitor::FilterSetBounce2(const WebApiData& a_webapidata, OsUsbFind* a_aosusbfind, char** a_pszReply,
                                    const std::string& a_filter, const std::string& a_pnpList) {
  // The list built here is the final filter. The service must already have emptied the PnP list in
  // bounce 1, since Filled below would accept old content.
  char* text = COsWebApi::CreateDeviceList(&a_webapidata, a_aosusbfind, m_poslistSupported);
  if (!text) {
    OSLOG(OS_LOG_ERROR, "event>>> COsMonitor::FilterSet: CreateDeviceList failed...");
    return OS_STS_FAIL;
  }
  OSLOG(OS_LOG_INFO, "event>>> COsMonitor::FilterSet: bounce 2 of 2 (usb/net)...");
  OsMonitorWriteFilter(a_filter.c_str(), text, 1000);
  OsMemFree(text);
  if (!Filled(a_pnpList, 30000)) {
    OSLOG(OS_LOG_ERROR, "event>>> COsMonitor::FilterSet: .pnp.list file never got updated...");
    return OS_STS_TIMEOUT;
  }
  unsigned long length = 0;
  // The reply is the service's own list, not the filter just written, so the caller sees the
  // devices that are really connected. If it cannot be read, an empty device list is returned in
  // its place and the result is still success.
  if (COsFile::ReadFile(a_pnpList.c_str(), a_pszReply, true, 0, &length, 10000) != OS_STS_SUCCESS || !*a_pszReply) {
    OsMemFree(*a_pszReply);
    *a_pszReply = (char*)OsMemAlloc(256);
    if (*a_pszReply) COsString::SStrCpy(*a_pszReply, 256, "<devicelist>\n</devicelist>");
  }
  return OS_STS_SUCCESS;
}

EOSSTS COsMonitor::FilterSetPairingStatus(EOSSTS a_sts, bool a_blSingleUser, const std::string& a_model,
                                          const std::string& a_piStatus) {
  // Only a scanner in single-user mode has a status to wait for; for others the result passes
  // through at once, without the 30 second wait.
  if (!a_blSingleUser || a_model == "vsq_ovikwn") {
    OSLOG(OS_LOG_INFO, "event>>> COsMonitor::FilterSet: skipping .pistatus check...<%s>", a_piStatus.c_str());
    return a_sts;
  }
  OSLOG(OS_LOG_INFO, "event>>> COsMonitor::FilterSet: looking for .pistatus <%s>", a_piStatus.c_str());
  char* status = nullptr;
  EOSSTS waited =
      COsFile::WaitForFile(a_piStatus.c_str(), 30000, 500, &status, nullptr, ">", 1, nullptr);
  if (waited != OS_STS_SUCCESS) {
    OsMemFree(status);
    OSLOG(OS_LOG_ERROR, "event>>> COsMonitor::FilterSet: .pistatus couldn't read <%s> %d", a_piStatus.c_str(),
          (int)waited);
    // A status that never arrives overrides the earlier result, even a success.
    return waited;
  }
  std::string word = status ? status : "";
  OsMemFree(status);
  OSLOG(OS_LOG_INFO, "event>>> COsMonitor::FilterSet: .pistatus read %s: <%s>", a_piStatus.c_str(), word.c_str());
  // The comparison is exact, including case and any trailing characters. Two words replace the
  // result; any other word, such as a plain confirmation, leaves a_sts as it was.
  if (word == "busy") return OS_STS_BUSY;
  if (word == "notowner") return OS_STS_USBHTTP_NOTOWNER;
  return a_sts;
}
