// The devicelist and pnplist writer.
#include <arpa/inet.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "os/os_cosxml_cdata.h"
#include "os/os_coscfg.h"
#include "os/os_cosdevicelist_impl.h"
#include "os/os_cosdnsresolver.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_costhread.h"
#include "os/os_cosusb_impl.h"

namespace {

// Turns device records into devicelist or pnplist XML. CreateDeviceList and EntryText each prepare
// a sink, one fixed and one growing, and call OsDeviceListWrite, which takes the locked list, or
// the single record, through Skipped and WriteEntry. For a static-IP record WriteEntry settles the
// address before it writes a line; then come the head and the block for the wire. The Writer
// carries the options and one DNS resolver across the walk, and the sink builds each line whole
// before storing it.
const int kDefaultSize = 131072;
const int kSkipSlots = 8;

// Length of a valid UTF-8 sequence at the text, 0 when it is not one.
size_t Utf8Length(const unsigned char* a_p) {
  // The lead byte fixes the length. 0xC0, 0xC1 and 0xF5 upwards fit no range and give 0, since
  // they could only begin overlong forms or code points above U+10FFFF. The bytes E2 82 AC, for
  // example, give 3.
  unsigned char c = a_p[0];
  size_t length = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3
                                 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
  // The terminating zero fails the continuation test, so a sequence cut off by the end of the text
  // is refused without reading past it.
  for (size_t i = 1; i < length; ++i)
    if ((a_p[i] & 0xC0) != 0x80) return 0;
  // After 0xE0 a byte below 0xA0 makes an overlong form, and after 0xED one above 0x9F makes a
  // surrogate.
  if (length == 3 && ((c == 0xE0 && a_p[1] < 0xA0) || (c == 0xED && a_p[1] > 0x9F))) return 0;
  if (length == 4 && ((c == 0xF0 && a_p[1] < 0x90) || (c == 0xF4 && a_p[1] > 0x8F))) return 0;
  return length;
}

// Appends the text with control characters and broken UTF-8 replaced.
void AppendSanitized(std::string* a_ptext, const char* a_szText) {
  const unsigned char* p = (const unsigned char*)(a_szText ? a_szText : "");
  while (*p) {
    size_t length = Utf8Length(p);
    // Only one byte is passed over, so reading resumes at the very next one: a lone 0xC3 before
    // "A" gives "?A". Tabs and line feeds count as control characters too, which keeps an element
    // on one line.
    if (!length || *p < 0x20 || *p == 0x7F) {
      *a_ptext += '?';
      ++p;
      continue;
    }
    a_ptext->append((const char*)p, length);
    p += length;
  }
}

// Plain printable ASCII without markup, the common case, goes as it is.
bool IsPlain(const char* a_szText) {
  for (const unsigned char* p = (const unsigned char*)a_szText; *p; ++p)
    if (*p < 0x20 || *p > 0x7E || *p == '<' || *p == '&' || *p == '>') return false;
  return true;
}

// Parsing and formatting back must reproduce the text exactly, so a host name, an empty text or
// another spelling of an address is refused.
bool IsCanonicalIpv4(const char* a_szText) {
  in_addr address;
  char back[INET_ADDRSTRLEN];
  return inet_pton(AF_INET, a_szText, &address) == 1 && inet_ntop(AF_INET, &address, back, sizeof back) &&
         !strcmp(back, a_szText);
}

const char* TlsText(EOSSOCKETTLS a_e) { return a_e == OS_SOCKETTLS_ON ? "on" : a_e == OS_SOCKETTLS_TRY ? "try" : "off"; }

const char* MdnsNeededText(EOSMDNSNEEDED a_e) {
  return a_e == OS_MDNSNEEDED_TRUE ? "true" : a_e == OS_MDNSNEEDED_FALSE ? "false" : "undefined";
}

const char* WireText(EOSUSBWIRE a_e) {
  return a_e == OS_USBWIRE_ETHER ? "ether" : a_e == OS_USBWIRE_WIFI ? "wifi"
                                  : a_e == OS_USBPIPE_STATICIP ? "staticip" : "usb";
}

// The walk's state: options, the resolver made on first need, the folders
// whose static-IP records are left out.
struct Writer {
  // OsDeviceListWrite fills this struct by position, so the order of the fields must match its
  // initializer.
  OsDeviceListSink* psink;
  bool blPnpList;
  bool blHostnameMode;
  bool blStoredAddress;
  bool blProcessId;
  COsDnsResolver* presolver;
  // True only when Resolver() made the object. OsDeviceListWrite deletes it on this flag alone, so
  // a resolver passed in by the caller is left alone.
  bool blOwnResolver;
  char aszSkip[kSkipSlots][64];
  unsigned long long u64Pid;

  COsDnsResolver* Resolver() {
    // A failed allocation returns null and is tried again at the next call, so callers must check
    // the result.
    if (!presolver) {
      presolver = new (std::nothrow) COsDnsResolver();
      blOwnResolver = presolver != nullptr;
    }
    return presolver;
  }
};

// The address texts of a static-IP entry; false when the record is left out.
struct StaticAddress {
  std::string comment;
  char szDns[1025] = "";
  char szIpv4[32] = "";
};

bool ChooseAddress(Writer* a_pw, const OsUsbFind* a_p, StaticAddress* a_pa) {
  if (!a_p->szIpDns[0]) return false;
  a_pa->comment = "refreshed the ip";
  if (IsCanonicalIpv4(a_p->szIpDns)) {
    COsString::SStrCpy(a_pa->szDns, sizeof a_pa->szDns, a_p->szIpDns);
    COsString::SStrCpy(a_pa->szIpv4, sizeof a_pa->szIpv4, a_p->szIpDns);
    return true;
  }
  // szDns stays empty here, so the ipdns element is written empty. The reader then takes the
  // stored ipv4 as it stands instead of looking a name up.
  if (a_pw->blStoredAddress) {
    COsString::SStrCpy(a_pa->szIpv4, sizeof a_pa->szIpv4, a_p->szIpv4);
    return true;
  }
  COsString::SStrCpy(a_pa->szDns, sizeof a_pa->szDns, a_p->szIpDns);
  COsDnsResolver* resolver = a_pw->Resolver();
  if (!resolver) {
    OSLOG(OS_LOG_ERROR, "COsDsnResolver failed...<%s>", a_p->szIpDns);
    return true;
  }
  if (resolver->QueryA(a_p->szIpDns, a_pa->szIpv4, sizeof a_pa->szIpv4) != OS_STS_SUCCESS)
    COsString::SStrCpy(a_pa->szIpv4, sizeof a_pa->szIpv4, a_p->szIpv4);
  return true;
}

bool ChooseHostname(Writer* a_pw, const OsUsbFind* a_p, StaticAddress* a_pa) {
  if (!a_p->szHostName[0]) return false;
  a_pa->comment = "no choice made";
  char raw[256] = "";
  // Without a dot the text is neither a dotted address nor a qualified name, so no query is made
  // and no resolver is created for it.
  COsDnsResolver* resolver = strchr(a_p->szIpDns, '.') ? a_pw->Resolver() : nullptr;
  if (resolver && resolver->QueryA(a_p->szIpDns, a_pa->szIpv4, sizeof a_pa->szIpv4) == OS_STS_SUCCESS) {
    // An answer equal to the question means that ipdns held an address, not a name. It is kept in
    // raw for GetDnsName below, and szDns stays empty so that the search for a name goes on.
    if (!strcmp(a_pa->szIpv4, a_p->szIpDns)) {
      COsString::SStrCpy(raw, sizeof raw, a_p->szIpDns);
    } else {
      COsString::SStrCpy(a_pa->szDns, sizeof a_pa->szDns, a_p->szIpDns);
      a_pa->comment = "use hostname";
    }
  }
  if (!a_pa->szDns[0]) {
    if (COsUsb::GetDnsName(a_p->szHostName, a_p->eosusbwire, raw, a_pa->szDns, sizeof a_pa->szDns,
                           a_p->eossockettls) == OS_STS_SUCCESS)
      a_pa->comment = "use hostname (lookup worked)";
    if (!a_pa->szDns[0]) {
      COsString::SStrCpy(a_pa->szIpv4, sizeof a_pa->szIpv4, a_p->szIpv4[0] ? a_p->szIpv4 : a_p->szIpDns);
      // A fallback text that is not a dotted address leaves the record out. An empty one passes,
      // and ipdns and ipv4 then both start out empty.
      if (a_pa->szIpv4[0] && !IsCanonicalIpv4(a_pa->szIpv4)) return false;
      COsString::SStrCpy(a_pa->szDns, sizeof a_pa->szDns, a_pa->szIpv4);
      a_pa->comment = "use raw ip";
    }
  }
  if (a_pa->szDns[0] && !strcmp(a_pa->szDns, a_pa->szIpv4)) {
    // Equal texts mean that only an address is known, so a name is sought for the stored address.
    // The separate buffer keeps szDns intact when that fails.
    char reverse[512] = "";
    if (COsUsb::GetDnsName(a_p->szHostName, a_p->eosusbwire, a_p->szIpv4, reverse, sizeof reverse,
                           a_p->eossockettls) == OS_STS_SUCCESS) {
      COsString::SStrCpy(a_pa->szDns, sizeof a_pa->szDns, reverse);
      a_pa->comment = "use reverse dns lookup";
    }
  }
  return true;
}

void WriteUsb(OsDeviceListSink* a_ps, const OsUsbFind* a_p) {
  a_ps->PutLine(2, "<usb>");
  a_ps->Printf(3, "<vid>0x%x</vid>", (unsigned)a_p->lVid);
  a_ps->Printf(3, "<pid>0x%x</pid>", (unsigned)a_p->lPid);
  a_ps->Element(3, "mfg", a_p->szMfg, true);
  a_ps->Element(3, "mdl", a_p->szMdl, true);
  a_ps->Element(3, "serialnumber", a_p->szSerialNumber, true);
  a_ps->Element(3, "devicefilename", a_p->szDeviceFileName, true);
  a_ps->Printf(3, "<speed><![CDATA[0x%x]]></speed>", (unsigned)a_p->eosusbversion);
  a_ps->PutLine(2, "</usb>");
}

void WriteIdentity(OsDeviceListSink* a_ps, const OsUsbFind* a_p) {
  a_ps->Printf(3, "<vid>0x%x</vid>", (unsigned)a_p->lVid);
  a_ps->Printf(3, "<pid>0x%x</pid>", (unsigned)a_p->lPid);
  a_ps->Element(3, "mfg", a_p->szMfg, true);
  a_ps->Element(3, "mdl", a_p->szMdl, true);
  a_ps->Element(3, "serialnumber", a_p->szSerialNumber, true);
}

void WritePorts(OsDeviceListSink* a_ps, const OsUsbFind* a_p) {
  a_ps->Element(3, "lockportin", a_p->szLockPortIn, false);
  a_ps->Element(3, "lockportout", a_p->szLockPortOut, false);
  a_ps->Element(3, "eventportin", a_p->szEventPortIn, false);
  a_ps->Printf(3, "<tls>%s</tls>", TlsText(a_p->eossockettls));
}

void WriteNetwork(Writer* a_pw, const OsUsbFind* a_p) {
  OsDeviceListSink* s = a_pw->psink;
  bool wifi = a_p->eosusbwire == OS_USBWIRE_WIFI;
  const char* wire = wifi ? "wifi" : "ether";
  s->Printf(2, "<%s>", wire);
  WriteIdentity(s, a_p);
  s->Element(3, "nicfriendlyname", a_p->szNicFriendlyName, true);
  s->Element(3, "nicguid", a_p->szNicGuid, false);
  if (wifi) {
    s->Element(3, "ssidname", a_p->ossidname.szName, true);
    s->Element(3, "ssidnamehex", a_p->ossidname.szHex, true);
    // Only a pnplist carries the ad hoc setting, with "false" for an unset one; a devicelist gets
    // an empty element.
    const char* adhoc = a_pw->blPnpList ? (a_p->szSsidAdhoc[0] ? a_p->szSsidAdhoc : "false") : "";
    s->Element(3, "ssidadhoc", adhoc, false);
  }
  // The reader's template has no ipdns under ether or wifi, so this value is not stored again on
  // reading.
  s->Element(3, "ipdns", a_p->szIpDns[0] ? a_p->szIpDns : a_p->szIpv4, true);
  s->Element(3, "ipv4", a_p->szIpv4, true);
  s->Element(3, "mdnsname", a_p->szMdnsName, true);
  s->Printf(3, "<adapterindex>%u</adapterindex>", a_p->uAdapterIndex);
  WritePorts(s, a_p);
  s->Printf(3, "<mdnsneeded>%s</mdnsneeded>", MdnsNeededText(a_p->eosmdnsneeded));
  s->Printf(2, "</%s>", wire);
}

void WriteStaticip(OsDeviceListSink* a_ps, const OsUsbFind* a_p, const StaticAddress& a_a) {
  a_ps->PutLine(2, "<staticip>");
  a_ps->Element(3, "comment", a_a.comment.c_str(), false);
  WriteIdentity(a_ps, a_p);
  a_ps->Element(3, "hostname", a_p->szHostName, true);
  // This has to stay ahead of ipv4: the reader's ipv4 handler looks at szIpDns to decide between a
  // lookup and the written address.
  a_ps->Element(3, "ipdns", a_a.szDns, true);
  a_ps->Element(3, "ipv4", a_a.szIpv4, true);
  WritePorts(a_ps, a_p);
  a_ps->PutLine(2, "</staticip>");
}

void WriteHead(Writer* a_pw, const OsUsbFind* a_p) {
  OsDeviceListSink* s = a_pw->psink;
  if (a_pw->blPnpList) {
    s->Printf(2, "<wire>%s</wire>", WireText(a_p->eosusbwire));
    s->PutLine(2, "<version>1</version>");
  }
  s->Element(2, "group", a_p->szGroup, false);
  s->Element(2, "devicetype", a_p->szDeviceType, false);
  s->Element(2, "model", a_p->szModelName, true);
  s->Element(2, "devicefriendlyname", a_p->szDeviceFriendlyName, true);
  if (a_pw->blPnpList)
    s->Element(2, "directory", OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY), true);
  s->Element(2, "folder", a_p->szFolder, true);
  if (!a_pw->blPnpList) s->PutLine(2, "<vsscannerservice>true</vsscannerservice>");
  if (a_p->szMinimumSerialNumber[0]) s->Element(2, "minimumserialnumber", a_p->szMinimumSerialNumber, false);
  if (a_p->szMaximumSerialNumber[0]) s->Element(2, "maximumserialnumber", a_p->szMaximumSerialNumber, false);
  // This pid is the process id, while the one inside a wire's block is the product id.
  if (a_pw->blProcessId) s->Printf(2, "<pid>%llu</pid>", a_pw->u64Pid);
}

void WriteEntry(Writer* a_pw, const OsUsbFind* a_p, bool a_blList) {
  StaticAddress address;
  // The address is settled before the first line goes out, so a record that is refused leaves no
  // half-written device behind.
  if (a_p->eosusbwire == OS_USBPIPE_STATICIP &&
      !(a_pw->blHostnameMode ? ChooseHostname(a_pw, a_p, &address) : ChooseAddress(a_pw, a_p, &address)))
    return;
  OsDeviceListSink* s = a_pw->psink;
  s->PutLine(a_blList ? 1 : 0, "<device>");
  WriteHead(a_pw, a_p);
  switch (a_p->eosusbwire) {
    case OS_USBWIRE_USB: WriteUsb(s, a_p); break;
    case OS_USBWIRE_ETHER:
    case OS_USBWIRE_WIFI: WriteNetwork(a_pw, a_p); break;
    case OS_USBPIPE_STATICIP: WriteStaticip(s, a_p, address); break;
    default: OSLOG(OS_LOG_ERROR, "Uhhhh...sure...%d", (int)a_p->eosusbwire); break;
  }
  if (a_p->szResourceModelName[0] && a_p->szResourceDeviceType[0] && a_p->szResourceDeviceFileName[0]) {
    s->Element(0, "resourcemodelname", a_p->szResourceModelName, true);
    s->Element(0, "resourcedevicetype", a_p->szResourceDeviceType, false);
    s->Element(0, "resourcedevicefilename", a_p->szResourceDeviceFileName, true);
  }
  s->PutLine(1, "</device>");
}

bool Skipped(Writer* a_pw, const OsUsbFind* a_p, const OsUsbFind* a_pFilter) {
  if (!a_p->blComplete || !a_p->szGroup[0]) return true;
  if (a_pFilter && a_pFilter->szFolder[0] && strcmp(a_pFilter->szFolder, a_p->szFolder)) return true;
  // Unused slots are empty strings, so a static-IP record without a folder matches one and is left
  // out, whether or not a first folder was noted.
  if (a_p->eosusbwire == OS_USBPIPE_STATICIP)
    for (int i = 0; i < kSkipSlots; ++i)
      if (!strcmp(a_pw->aszSkip[i], a_p->szFolder)) return true;
  return false;
}

void NoteFirstFolder(Writer* a_pw, COsDeviceList* a_poslist) {
  OsUsbFind* p = a_poslist->LinkGetFirstAndLock("COsDeviceList::CreateDeviceList", __FILE__, __LINE__, true);
  for (; p; p = a_poslist->LinkGetNext(p)) {
    if (p->eosusbwire != OS_USBWIRE_USB && p->eosusbwire != OS_USBWIRE_ETHER && p->eosusbwire != OS_USBWIRE_WIFI)
      continue;
    if (p->szFolder[0]) COsString::SStrCpy(a_pw->aszSkip[0], sizeof a_pw->aszSkip[0], p->szFolder);
    // The search ends at the first usb, ether or wifi record even when its folder is empty, and
    // then nothing is noted.
    break;
  }
  a_poslist->LinkUnlock();
}

// Any "]]>" is split across two sections; the reader joins them back.
void AppendCdata(std::string* a_ptext, const char* a_szText) {
  OsXmlCdataPieces(a_szText, [a_ptext](const char* a_pc, size_t a_n) { a_ptext->append(a_pc, a_n); });
}

}  // namespace

void OsDeviceListAppendXmlText(std::string* a_ptext, const char* a_szText, bool a_blCdata) {
  if (!a_szText) a_szText = "";
  bool plain = IsPlain(a_szText);
  if (plain && !a_blCdata) {
    *a_ptext += a_szText;
    return;
  }
  if (plain) {
    AppendCdata(a_ptext, a_szText);
    return;
  }
  std::string clean;
  AppendSanitized(&clean, a_szText);
  // Text that failed IsPlain only for accents or control characters goes out unwrapped. "A&B"
  // still holds its '&' and gets a CDATA section even without a_blCdata.
  if (!a_blCdata && clean.find_first_of("<&>") == std::string::npos) {
    *a_ptext += clean;
    return;
  }
  AppendCdata(a_ptext, clean.c_str());
}

void OsDeviceListSink::Begin(int a_iTabs) { m_line.assign((size_t)a_iTabs, '\t'); }

void OsDeviceListSink::End(bool a_blNewLine) {
  if (a_blNewLine) m_line += '\n';
  if (pText) {
    *pText += m_line;
    return;
  }
  size_t length = m_line.size();
  // The extra 1 is the terminator. With a size of 10, 6 used and a line of 5, 12 exceeds 10, so 10
  // - 6 - 1 = 3 bytes are copied and the zero lands at index 9. The buffer is then full and later
  // lines add nothing. It needs at least one byte, because the zero is written even when no text
  // fits.
  if (u32Used + length + 1 > u32Size) {
    blOverflow = true;
    length = u32Size > u32Used + 1 ? u32Size - u32Used - 1 : 0;
  }
  memcpy(szBuffer + u32Used, m_line.data(), length);
  u32Used += length;
  szBuffer[u32Used] = 0;
}

void OsDeviceListSink::PutLine(int a_iTabs, const char* a_szText, bool a_blNewLine) {
  Begin(a_iTabs);
  // The text goes in as markup, unescaped, so values from a record belong in Element.
  m_line += a_szText;
  End(a_blNewLine);
}

void OsDeviceListSink::Printf(int a_iTabs, const char* a_szFormat, ...) {
  // Formatted text beyond 255 bytes is cut here without setting blOverflow, so this suits short
  // numbers and keywords; longer values go through Element, which has no such limit.
  char line[256];
  va_list args;
  va_start(args, a_szFormat);
  vsnprintf(line, sizeof line, a_szFormat, args);
  va_end(args);
  PutLine(a_iTabs, line);
}

void OsDeviceListSink::Element(int a_iTabs, const char* a_szName, const char* a_szValue, bool a_blCdata) {
  Begin(a_iTabs);
  m_line += '<';
  m_line += a_szName;
  m_line += '>';
  OsDeviceListAppendXmlText(&m_line, a_szValue, a_blCdata);
  m_line += "</";
  m_line += a_szName;
  m_line += '>';
  End(true);
}

void OsDeviceListWrite(OsDeviceListSink* a_psink, COsDeviceList* a_poslist, bool a_blPnpList, OsUsbFind* a_posusbfind,
                       OsUsbFind* a_posusbfindFilter, bool a_blSkipFirstFolder, bool a_blHostnameMode,
                       COsDnsResolver* a_posdnsresolver, bool a_blStoredAddress, bool a_blProcessId) {
  Writer w = {a_psink, a_blPnpList, a_blHostnameMode, a_blStoredAddress, a_blProcessId, a_posdnsresolver, false, {},
              a_blProcessId ? COsThread::GetProcessId() : 0};
  const char* root = a_blPnpList ? "pnplist" : "devicelist";
  if (a_poslist) {
    a_psink->Printf(0, "<%s>", root);
    if (a_blSkipFirstFolder) NoteFirstFolder(&w, a_poslist);
    // The lock is held for the whole walk, including DNS lookups made by WriteEntry. The loop has
    // no early return, so the unlock below is reached for an empty list too.
    OsUsbFind* p = a_poslist->LinkGetFirstAndLock("COsDeviceList::CreateDeviceList", __FILE__, __LINE__, true);
    for (; p; p = a_poslist->LinkGetNext(p))
      if (!Skipped(&w, p, a_posusbfindFilter)) WriteEntry(&w, p, true);
    a_poslist->LinkUnlock();
    a_psink->PutLine(0, a_blPnpList ? "</pnplist>" : "</devicelist>", false);
  } else if (a_posusbfind && !Skipped(&w, a_posusbfind, a_posusbfindFilter)) {
    WriteEntry(&w, a_posusbfind, false);
  }
  if (w.blOwnResolver) {
    OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p delete-object", (void*)w.presolver);
    delete w.presolver;
  }
}

// The list is null, so only the one record is written, without a root element. A static-IP name is
// looked up with a resolver made for this call, and a record that is left out gives an empty
// string.
std::string COsDeviceList::EntryText(OsUsbFind* a_posusbfind, bool a_blPnpList) {
  std::string text;
  OsDeviceListSink sink;
  sink.pText = &text;
  OsDeviceListWrite(&sink, nullptr, a_blPnpList, a_posusbfind, nullptr, false, false, nullptr, false, false);
  return text;
}

char* COsDeviceList::CreateDeviceList(COsDeviceList* a_poslist, bool a_blPnpList, OsUsbFind* a_posusbfind,
                                      char* a_szBuffer, int a_iSize, OsUsbFind* a_posusbfindFilter,
                                      bool a_blSkipFirstFolder, bool a_blHostnameMode,
                                      COsDnsResolver* a_posdnsresolver, bool a_blStoredAddress, bool a_blProcessId) {
  // A size of zero or less also leads to a new block, even when a buffer was passed, so callers
  // must use the returned pointer. A block allocated here is handed over to the caller.
  bool allocated = !a_szBuffer || a_iSize <= 0;
  if (allocated) {
    a_szBuffer = (char*)OsMemAlloc(kDefaultSize);
    a_iSize = kDefaultSize;
    if (!a_szBuffer) {
      OSLOG(OS_LOG_ERROR, "OsMemAlloc failed...");
      return nullptr;
    }
  }
  memset(a_szBuffer, 0, (size_t)a_iSize);
  // A single entry needs the caller's buffer.
  if (!a_poslist && allocated) return a_szBuffer;
  OsDeviceListSink sink;
  sink.szBuffer = a_szBuffer;
  sink.u32Size = (unsigned long)a_iSize;
  OsDeviceListWrite(&sink, a_poslist, a_blPnpList, a_posusbfind, a_posusbfindFilter, a_blSkipFirstFolder,
                    a_blHostnameMode, a_posdnsresolver, a_blStoredAddress, a_blProcessId);
  // A cut list would lack its closing tags, so the whole buffer is cleared and the caller gets an
  // empty string instead of broken XML.
  if (sink.blOverflow) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> the device list does not fit its buffer...%d", a_iSize);
    memset(a_szBuffer, 0, (size_t)a_iSize);
  }
  return a_szBuffer;
}
