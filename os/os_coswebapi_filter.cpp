// The filter file of a scanner built from its web API status: one device
// record per wire the scanner reports, completed from the model's device
// list, written as the devicelist text the scanner service reads.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "os/os_cosdevicelist.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cosusb.h"
#include "os/os_coswebapi.h"

namespace {

// A status becomes device list text in two steps. BuildOsUsbFindArray lays out one record per
// wire, indexed by the wire value, and completes it from the model's device list. CreateDeviceList
// turns the used slots into device elements, then edits and prunes them as text. A slot whose wire
// is still 0 counts as unused. Records found in the device list are used only while its lock is
// held.
void Complete(OsUsbFind* a_precord, COsDeviceList* a_poslist) {
  if (!a_poslist) return;
  OsUsbFind* match = a_poslist->FindAndLock(__FUNCTION__, __FILE__, __LINE__, a_precord, false, false);
  if (match) COsDeviceList::Update(a_precord, match);
  // Runs with or without a match, so the lookup is taken to leave the list locked either way.
  a_poslist->LinkUnlock();
}

void Identity(OsUsbFind* a_precord, EOSUSBWIRE a_wire, const WebApiData* a_p) {
  a_precord->eosusbwire = a_wire;
  a_precord->blComplete = true;
  a_precord->lVid = (int32_t)a_p->uVid;
  a_precord->lPid = (int32_t)a_p->uPid;
}

// Compares whole strings in any case: "off" matches "OFF", while an empty mode matches none of the
// lists used here.
bool IsOneOf(const char* a_szValue, std::initializer_list<const char*> a_values) {
  for (const char* v : a_values)
    if (!strcasecmp(a_szValue, v)) return true;
  return false;
}

void NetworkRecord(OsUsbFind* a_precord, EOSUSBWIRE a_wire, const WebApiData* a_p, bool a_blMdnsNeeded,
                   COsDeviceList* a_poslist) {
  // The record doubles as the search key of Complete, so identity, host name and serial numbers
  // are filled in first.
  Identity(a_precord, a_wire, a_p);
  COsString::SStrPrintf(a_precord->szMdnsName, sizeof a_precord->szMdnsName, "%s._scanner._tcp.local", a_p->szHostName);
  COsString::SStrCpy(a_precord->szHostName, sizeof a_precord->szHostName, a_p->szHostName);
  COsString::SStrCpy(a_precord->szSerialNumber, sizeof a_precord->szSerialNumber, a_p->szSerialNum);
  COsString::SStrCpy(a_precord->szNetSerialNumber, sizeof a_precord->szNetSerialNumber, a_p->szSerialNum);
  // The scanner's DNS name is not looked up on this platform: the record
  // keeps an empty ipdns and the mDNS need as the status says.
  a_precord->eosmdnsneeded = a_blMdnsNeeded ? OS_MDNSNEEDED_TRUE : OS_MDNSNEEDED_FALSE;
  Complete(a_precord, a_poslist);
}

// Element edits of one "<device>" text.
void SetContent(std::string* a_ptext, const char* a_szName, const std::string& a_value) {
  std::string open = std::string("<") + a_szName + ">", close = std::string("</") + a_szName + ">";
  size_t at = a_ptext->find(open);
  if (at == std::string::npos) return;
  size_t end = a_ptext->find(close, at);
  if (end == std::string::npos) return;
  // Everything between the tags goes, a CDATA wrapper included, and the value is inserted
  // unescaped. For "<tls>on</tls>" at is 0 and end is 7, so the 2 characters from position 5 are
  // replaced.
  a_ptext->replace(at + open.size(), end - at - open.size(), a_value);
}

void RemoveLine(std::string* a_ptext, const char* a_szElement) {
  size_t at;
  // Each round shortens the text, which is what ends the loop, so the element must not be empty.
  while ((at = a_ptext->find(a_szElement)) != std::string::npos) {
    // The tabs before the element and the newline after it go too, so no blank line stays behind.
    size_t start = at, end = at + strlen(a_szElement);
    while (start > 0 && (*a_ptext)[start - 1] == '\t') --start;
    if (end < a_ptext->size() && (*a_ptext)[end] == '\n') ++end;
    a_ptext->erase(start, end - start);
  }
}

void RemoveLines(std::string* a_ptext, std::initializer_list<const char*> a_elements) {
  for (const char* element : a_elements) RemoveLine(a_ptext, element);
}

std::string DeviceElement(OsUsbFind* a_precord) { return COsDeviceList::EntryText(a_precord, false); }

void Append(std::string* a_ptext, const std::string& a_element) {
  if (a_element.empty()) return;
  // The list's opening text already ends in a tab, so the first element gets none here.
  if (!a_ptext->empty() && a_ptext->back() == '\n') *a_ptext += '\t';
  *a_ptext += a_element;
}

std::string Cdata(const char* a_szText) { return std::string("<![CDATA[") + a_szText + "]]>"; }

}  // namespace

OsUsbFind* COsWebApi::BuildOsUsbFindArray(const WebApiData* a_p, COsDeviceList* a_poslist,
                                          const char* a_szStaticAddress) {
  OsUsbFind* array = (OsUsbFind*)OsMemAlloc(sizeof(OsUsbFind) * OS_WEBAPI_ARRAY_SIZE);
  if (!array) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> OsMemAlloc failed...");
    return nullptr;
  }
  memset(array, 0, sizeof(OsUsbFind) * OS_WEBAPI_ARRAY_SIZE);
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> iUsbHostConnected is <%d>", a_p->iUsbHostConnected);
  Identity(&array[OS_USBWIRE_USB], OS_USBWIRE_USB, a_p);
  Complete(&array[OS_USBWIRE_USB], a_poslist);
  // The USB record is filled whatever the connection flag says. Without a host name the network
  // and static slots stay unused.
  if (!a_p->szHostName[0]) return array;
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> iEth0CarrierDetected is <%d>", a_p->iEth0CarrierDetected);
  OsUsbFind* ether = &array[OS_USBWIRE_ETHER];
  NetworkRecord(ether, OS_USBWIRE_ETHER, a_p, !IsOneOf(a_p->szEth0IpMode, {"OFF", "STATIC"}), a_poslist);
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> szWifiMode is <%s>", a_p->szWifiMode);
  bool wifiMdns;
  // A mode of OFF, AP or STATIC needs no mDNS, any other named mode does. An empty mode is judged
  // by the network: it takes an ESSID and an address other than the three listed to give true.
  if (IsOneOf(a_p->szWifiMode, {"OFF", "AP", "STATIC"}))
    wifiMdns = false;
  else if (!a_p->szWifiMode[0])
    wifiMdns = a_p->szWifiEssid[0] && strcmp(a_p->szWifiIpAddress, "10.0.0.1") &&
               strcmp(a_p->szWifiIpAddress, "172.16.0.1") && strcmp(a_p->szWifiIpAddress, "192.168.0.1");
  else
    wifiMdns = true;
  OsUsbFind* wifi = &array[OS_USBWIRE_WIFI];
  NetworkRecord(wifi, OS_USBWIRE_WIFI, a_p, wifiMdns, a_poslist);
  const OsUsbFind* source = nullptr;
  const char* from = nullptr;
  // Ethernet wins when both wires have an address. The ids are tested after completion, and if
  // neither wire qualifies the static slot stays unused.
  if (a_p->szEth0IpAddress[0] && ether->lVid && ether->lPid) {
    source = ether;
    from = "usbpnp>>> going with static ether...";
  } else if (a_p->szWifiIpAddress[0] && wifi->lVid && wifi->lPid) {
    source = wifi;
    from = "usbpnp>>> going with static wifi...";
  }
  if (!source) return array;
  OsUsbFind* stat = &array[OS_USBPIPE_STATICIP];
  *stat = *source;
  // Set after the copy, which brought the source's wire along.
  stat->eosusbwire = (EOSUSBWIRE)OS_USBPIPE_STATICIP;
  stat->blComplete = true;
  if (a_szStaticAddress && a_szStaticAddress[0])
    COsString::SStrCpy(stat->szIpDns, sizeof stat->szIpDns, a_szStaticAddress);
  // With a static address given, ipdns already holds it and this changes nothing. With an empty
  // one, an ipdns equal to the ipv4 is emptied, and CreateDeviceList fills it if it is still empty
  // then.
  if (stat->szIpv4[0] && !strcmp(stat->szIpv4, stat->szIpDns) && a_szStaticAddress)
    COsString::SStrCpy(stat->szIpDns, sizeof stat->szIpDns, a_szStaticAddress);
  COsString::SStrCpy(stat->szHostName, sizeof stat->szHostName, a_p->szHostName);
  if (a_poslist) {
    OsUsbFind* match = a_poslist->FindAndLock(__FUNCTION__, __FILE__, __LINE__, stat, false, false);
    if (match) {
      COsDeviceList::Update(stat, match);
      OSLOGDBG(OS_LOG_INFO, "%s", from);
    }
    a_poslist->LinkUnlock();
  }
  return array;
}

char* COsWebApi::CreateDeviceList(const WebApiData* a_p, OsUsbFind* a_aosusbfind, COsDeviceList* a_poslist) {
  char* result = (char*)OsMemAlloc(131072);
  if (!result) {
    OSLOG(OS_LOG_ERROR, "OsMemAlloc failed...");
    return nullptr;
  }
  std::string text = "<devicelist>\r\n\t";
  // USB elements come from the list, not from the array: each USB entry whose folder equals that
  // of the array's record is written, so there can be several.
  if (a_aosusbfind && a_aosusbfind[OS_USBWIRE_USB].eosusbwire == OS_USBWIRE_USB && a_poslist) {
    // The lock is held for the whole walk because p points into the list; a return inside the loop
    // would leave it locked.
    OsUsbFind* p = a_poslist->LinkGetFirstAndLock(__FUNCTION__, __FILE__, __LINE__, true);
    for (; p; p = a_poslist->LinkGetNext(p)) {
      if (p->eosusbwire != OS_USBWIRE_USB || strcmp(p->szFolder, a_aosusbfind[OS_USBWIRE_USB].szFolder)) continue;
      OsUsbFind copy = *p;
      std::string element = DeviceElement(&copy);
      RemoveLines(&element, {"<serialnumber><![CDATA[]]></serialnumber>", "<devicefilename><![CDATA[]]></devicefilename>",
                             "<speed><![CDATA[0x0]]></speed>", "<serialnumber></serialnumber>",
                             "<devicefilename></devicefilename>", "<speed>0x0</speed>"});
      Append(&text, element);
    }
    a_poslist->LinkUnlock();
  }
  // Starts at 2 because wire 1 was handled above. With a null array neither part runs, and the
  // text is a list without devices.
  for (int wire = 2; a_aosusbfind && wire <= 16; ++wire) {
    if (!a_aosusbfind[wire].eosusbwire) continue;
    OsUsbFind copy = a_aosusbfind[wire];
    // The static record stands for the scanner's own address: the writer
    // takes it as both the name and the address to reach.
    const char* address = a_p->szEth0IpAddress[0] ? a_p->szEth0IpAddress : a_p->szWifiIpAddress;
    if (wire == OS_USBPIPE_STATICIP && !copy.szIpDns[0])
      COsString::SStrCpy(copy.szIpDns, sizeof copy.szIpDns, address);
    std::string element = DeviceElement(&copy);
    // An empty setting keeps the record's own tls value; otherwise only "on", in any case, gives
    // on.
    if (a_p->szHccEnableSsl[0]) SetContent(&element, "tls", strcasecmp(a_p->szHccEnableSsl, "on") ? "off" : "on");
    if (wire == OS_USBPIPE_STATICIP) {
      // Both spellings of an empty element are tried, plain and CDATA; an address already present
      // is kept.
      for (const char* empty : {"<ipdns></ipdns>", "<ipdns><![CDATA[]]></ipdns>"}) {
        size_t at = element.find(empty);
        if (at != std::string::npos) element.replace(at, strlen(empty), "<ipdns>" + Cdata(address) + "</ipdns>");
      }
      for (const char* empty : {"<ipv4></ipv4>", "<ipv4><![CDATA[]]></ipv4>"}) {
        size_t at = element.find(empty);
        if (at != std::string::npos) element.replace(at, strlen(empty), "<ipv4>" + Cdata(address) + "</ipv4>");
      }
    } else if (wire == OS_USBWIRE_WIFI && strstr(a_p->szWifiMode, "AP")) {
      SetContent(&element, "ssidadhoc", "true");
      SetContent(&element, "adapterindex", "");
      SetContent(&element, "mdnsname", "");
    } else {
      for (const char* name : {"ssidadhoc", "devicefilename", "adapterindex", "nicfriendlyname", "nicguid", "ssidname",
                               "ssidnamehex", "ipv4"})
        SetContent(&element, name, "");
    }
    if (wire == OS_USBWIRE_ETHER || wire == OS_USBWIRE_WIFI)
      for (const char* name : {"lockportin", "lockportout", "eventportin"}) SetContent(&element, name, "");
    // Has to follow the edits, which create some of the empty elements removed here. SetContent
    // leaves the plain form, so an emptied adapterindex line goes, while an emptied ssidname,
    // listed only in its CDATA form, stays as an empty element.
    RemoveLines(&element,
                {"<serialnumber><![CDATA[]]></serialnumber>", "<devicefilename></devicefilename>",
                 "<speed><![CDATA[0x0]]></speed>", "<nicfriendlyname></nicfriendlyname>",
                 "<nicfriendlyname><![CDATA[]]></nicfriendlyname>", "<nicguid></nicguid>",
                 "<ipdns><![CDATA[]]></ipdns>", "<ipv4></ipv4>", "<ipv4><![CDATA[]]></ipv4>",
                 "<adapterindex></adapterindex>", "<lockportin></lockportin>", "<lockportout></lockportout>",
                 "<eventportin></eventportin>", "<ssidname><![CDATA[]]></ssidname>",
                 "<ssidnamehex><![CDATA[]]></ssidnamehex>", "<ssidadhoc><![CDATA[]]></ssidadhoc>",
                 "<mdnsname></mdnsname>"});
    Append(&text, element);
  }
  text += "</devicelist>";
  COsString::SStrCpy(result, 131072, text.c_str());
  return result;
}
