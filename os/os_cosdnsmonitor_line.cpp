// The browser's parsable lines: "=" lines of resolved services become
// device records, merged with what the device libraries declare; removal
// lines take them away.  Each change is reported and net.list rewritten.
#include <arpa/inet.h>

#include <cctype>
#include <cstring>
#include <new>

#include "os/os_cosdevicelist.h"
#include "os/os_cosdnsmonitor.h"
#include "os/os_cosdnsnics.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"

namespace {

const int kFields = 10;
const uint32_t kTtl = 120000;
const char kServiceType[] = "_scanner._tcp.local";

// Bounded copy of n characters, cut to the field.
void CopyCut(char* a_szField, size_t a_size, const char* a_szText, size_t a_length) {
  if (a_length >= a_size) a_length = a_size - 1;
  memcpy(a_szField, a_szText, a_length);
  a_szField[a_length] = 0;
}

template <size_t N>
void CopyCut(char (&a_szField)[N], const std::string& a_text) {
  CopyCut(a_szField, N, a_text.data(), a_text.size());
}

// The value of a TXT key: the browser quotes each TXT string, so the key
// is looked for after an opening double quote; the value ends at the next
// double quote.
bool TxtValue(const char* a_szTxt, const char* a_szKey, std::string* a_pvalue) {
  std::string key = std::string("\"") + a_szKey;
  const char* at = strstr(a_szTxt, key.c_str());
  if (!at) return false;
  at += key.size();
  const char* end = strchr(at, '"');
  a_pvalue->assign(at, end ? (size_t)(end - at) : strlen(at));
  return true;
}

// Splits at ';': each of the first nine fields ends at the next ';' from
// its second character on, so no field is empty; the tenth is the rest.
bool SplitFields(const std::string& a_line, std::string a_afields[kFields]) {
  size_t at = 0;
  for (int i = 0; i < kFields - 1; ++i) {
    size_t end = a_line.find(';', at + 1);
    if (at >= a_line.size() || end == std::string::npos) return false;
    a_afields[i] = a_line.substr(at, end - at);
    at = end + 1;
  }
  a_afields[kFields - 1] = at <= a_line.size() ? a_line.substr(at) : std::string();
  return true;
}

bool WireOfInterface(const std::string& a_name, EOSUSBWIRE* a_pwire) {
  if (a_name.compare(0, 3, "eth") == 0 && a_name.size() > 3 && isdigit((unsigned char)a_name[3])) {
    *a_pwire = OS_USBWIRE_ETHER;
    return true;
  }
  if (a_name.compare(0, 4, "wlan") == 0 && a_name.size() > 4 && isdigit((unsigned char)a_name[4])) {
    *a_pwire = OS_USBWIRE_WIFI;
    return true;
  }
  return false;
}

void TakeTxtKeys(OsUsbFind* a_p) {
  std::string value;
  if (TxtValue(a_p->achText, "displayname=", &value)) CopyCut(a_p->szDeviceFriendlyName, value);
  if (TxtValue(a_p->achText, "lockportin=", &value)) CopyCut(a_p->szLockPortIn, value);
  if (TxtValue(a_p->achText, "eventportin=", &value)) CopyCut(a_p->szEventPortIn, value);
  if (TxtValue(a_p->achText, "mdl=", &value)) CopyCut(a_p->szMdl, value);
  if (TxtValue(a_p->achText, "mfg=", &value)) CopyCut(a_p->szMfg, value);
  if (TxtValue(a_p->achText, "pid=", &value)) a_p->lPid = (int32_t)COsString::StrToFastHex(value.c_str());
  if (TxtValue(a_p->achText, "vid=", &value)) a_p->lVid = (int32_t)COsString::StrToFastHex(value.c_str());
  if (TxtValue(a_p->achText, "sn=", &value)) {
    CopyCut(a_p->szSerialNumber, value);
    COsString::SStrCpy(a_p->szNetSerialNumber, sizeof a_p->szNetSerialNumber, a_p->szSerialNumber);
  }
}

}  // namespace

bool COsDnsMonitor::ParseLine(const char* a_szLine, OsDnsBrowserLine* a_pline) {
  memset(a_pline, 0, sizeof *a_pline);
  if (!a_szLine || strlen(a_szLine) < 2) return false;
  std::string line(a_szLine);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::string fields[kFields];
  if (!SplitFields(line, fields)) return false;
  OsUsbFind* record = &a_pline->osusbfind;
  if (!WireOfInterface(fields[1], &record->eosusbwire)) return false;
  CopyCut(a_pline->szInterface, fields[1]);
  if (fields[2] == "IPv4")
    CopyCut(record->szIpv4, fields[7]);
  else if (fields[2] == "IPv6")
    CopyCut(record->szIpv6, fields[7]);
  else
    return false;
  // An instance name that does not fit whole could never be matched again:
  // the line is refused rather than listed under a cut name.
  std::string mdns = fields[3] + "._scanner._tcp.local";
  if (mdns.size() >= sizeof record->szMdnsName) return false;
  CopyCut(record->szMdnsName, mdns);
  a_pline->blAdd = fields[0] == "=";
  a_pline->blRemove = !a_pline->blAdd && fields[0].find('-') != std::string::npos;
  if (!a_pline->blAdd) return a_pline->blRemove;
  CopyCut(record->szHostName, fields[6]);
  CopyCut(record->szLockPortOut, fields[8]);
  CopyCut(record->achText, fields[9]);
  TakeTxtKeys(record);
  return true;
}

void COsDnsMonitor::HandleLine(const char* a_szLine) {
  OsDnsBrowserLine* line = new (std::nothrow) OsDnsBrowserLine();
  if (!line) return;
  // The interface is matched by its name: the record carries the index the
  // system gives that name.
  if (ParseLine(a_szLine, line) && (line->osusbfind.uAdapterIndex = InterfaceIndex(line->szInterface)) != 0) {
    if (line->blAdd)
      Added(line);
    else
      Removed(line);
  }
  delete line;
}

void COsDnsMonitor::Added(OsDnsBrowserLine* a_pline) {
  OsUsbFind* record = &a_pline->osusbfind;
  SocketInfo* adapter = new (std::nothrow) SocketInfo();
  if (!adapter) return;
  bool found = FindAdapter(record->uAdapterIndex, adapter);
  if (found) {
    COsString::SStrCpy(record->szNicGuid, sizeof record->szNicGuid, adapter->szGuid);
    COsString::SStrPrintf(record->szDescription, sizeof record->szDescription, "%s", adapter->szDescription);
    COsString::SStrPrintf(record->szNicFriendlyName, sizeof record->szNicFriendlyName, "%s", adapter->szFriendlyName);
    COsString::SStrCpy(record->szSuffix, sizeof record->szSuffix, adapter->szSuffix);
    record->uMtu = adapter->uMtu;
    record->ossidname = adapter->ossidname;
  }
  delete adapter;
  if (!found || !m_poslistDiscovered) return;
  OsUsbFind* listed = m_poslistDiscovered->LinkGetFirstAndLock(__FUNCTION__, __FILE__, __LINE__, true);
  for (; listed; listed = m_poslistDiscovered->LinkGetNext(listed))
    if (listed->uAdapterIndex == record->uAdapterIndex && listed->lVid == record->lVid &&
        !strcmp(listed->szSerialNumber, record->szSerialNumber))
      break;
  bool filled = listed && FillAddress(listed, *record);
  m_poslistDiscovered->LinkUnlock();
  if (filled) {
    Dump();
    WriteNetList();
  }
  if (listed) return;
  listed = m_poslistDiscovered->LinkCreateAndLock(record);
  if (!listed) return;
  if (m_poslistSupported) {
    OsUsbFind* supported = m_poslistSupported->FindAndLock(__FUNCTION__, __FILE__, __LINE__, listed, true, false);
    if (supported) {
      // The configured fields come from the library's device; the names
      // the scanner announced, and the wire it was found on, stay.
      OsUsbFind copy = *supported;
      copy.szDeviceFriendlyName[0] = copy.szMfg[0] = copy.szMdl[0] = 0;
      copy.eosusbwire = OS_USBWIRE_UNDEFINED;
      COsDeviceList::Update(listed, &copy);
    }
    m_poslistSupported->LinkUnlock();
  }
  listed->uTtl = kTtl;
  listed->blComplete = true;
  listed->blFound = true;
  listed->eosusbfindflags = OS_USBFINDFLAGS_NONE;
  listed->eosusbmonitoraction = OS_USBMONITORACTION_ADDED;
  COsString::SStrCpy(listed->szUsbSerialNumber, sizeof listed->szUsbSerialNumber, listed->szSerialNumber);
  COsString::SStrPrintf(listed->szDeviceFileName, sizeof listed->szDeviceFileName, "%s", listed->szIpv4);
  COsString::SStrCpy(listed->szMdnsName, sizeof listed->szMdnsName, record->szMdnsName);
  COsString::SStrCpy(listed->szServiceName, sizeof listed->szServiceName, kServiceType);
  inet_pton(AF_INET, listed->szIpv4, listed->abIpv4);
  if (m_pfnCallback) {
    OsUsbFind copy = *listed;
    m_pfnCallback(&copy, m_pvArgument);
  }
  m_poslistDiscovered->LinkUnlock();
  Dump();
  WriteNetList();
}

// A dual-stack scanner announces itself once per protocol: the later line
// of a listed scanner fills only the address it lacks, so that one
// announced over IPv6 first still gets its IPv4 address.  Nothing is
// reported again.
bool COsDnsMonitor::FillAddress(OsUsbFind* a_plisted, const OsUsbFind& a_record) {
  bool filled = false;
  if (!a_plisted->szIpv4[0] && a_record.szIpv4[0]) {
    COsString::SStrCpy(a_plisted->szIpv4, sizeof a_plisted->szIpv4, a_record.szIpv4);
    COsString::SStrPrintf(a_plisted->szDeviceFileName, sizeof a_plisted->szDeviceFileName, "%s", a_plisted->szIpv4);
    inet_pton(AF_INET, a_plisted->szIpv4, a_plisted->abIpv4);
    filled = true;
  }
  if (!a_plisted->szIpv6[0] && a_record.szIpv6[0]) {
    COsString::SStrCpy(a_plisted->szIpv6, sizeof a_plisted->szIpv6, a_record.szIpv6);
    filled = true;
  }
  return filled;
}

void COsDnsMonitor::Removed(OsDnsBrowserLine* a_pline) {
  if (!m_poslistDiscovered) return;
  OsUsbFind* record = &a_pline->osusbfind;
  OsUsbFind* listed = m_poslistDiscovered->LinkGetFirstAndLock(__FUNCTION__, __FILE__, __LINE__, true);
  for (; listed; listed = m_poslistDiscovered->LinkGetNext(listed))
    if (listed->uAdapterIndex == record->uAdapterIndex && !strcmp(listed->szMdnsName, record->szMdnsName)) break;
  if (listed) {
    OsUsbFind copy = *listed;
    copy.eosusbmonitoraction = OS_USBMONITORACTION_REMOVED;
    copy.uTtl = 0;
    if (m_pfnCallback) m_pfnCallback(&copy, m_pvArgument);
    m_poslistDiscovered->LinkRemove(&copy, false);
  }
  m_poslistDiscovered->LinkUnlock();
  Dump();
  WriteNetList();
}

void COsDnsMonitor::WriteNetList() {
  COsDeviceList::UpdateFile("net.list", m_poslistDiscovered, nullptr, nullptr, nullptr, false, false, __FUNCTION__,
                            __LINE__);
}

void COsDnsMonitor::Dump() {
  if (!g_poslog || !g_poslog->GetDebugLevel() || !m_poslistDiscovered) return;
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> mdns dmp *****************");
  OsUsbFind* listed = m_poslistDiscovered->LinkGetFirstAndLock(__FUNCTION__, __FILE__, __LINE__, true);
  for (; listed; listed = m_poslistDiscovered->LinkGetNext(listed))
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> mdns dmp %s index=%u desc=%s %04x/%04x sn=%s %s",
             s_aosusblookupwireFriendly[listed->eosusbwire < 19 ? (unsigned)listed->eosusbwire : 0u].szName,
             listed->uAdapterIndex, listed->szDescription, (unsigned)listed->lVid, (unsigned)listed->lPid,
             listed->szNetSerialNumber, listed->szDeviceFriendlyName);
  m_poslistDiscovered->LinkUnlock();
}
