/*
 * Turns a host name into a dotted IPv4 address by trying several sources in turn and stopping at
 * the first that fills the output. QueryA takes text that is already an address, then searches
 * net.list if the mDNS bit of the monitor mask is set, and last sends a DNS query whose answer
 * AnswerA parses. The resolver functions are pointers filled in by the constructor, so they are
 * tested before the query and the parse use them. Between the steps an empty output string means
 * "not found", which is why each search clears it first.
 */
#include "os/os_cosdnsresolver.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <dlfcn.h>
#include <strings.h>

#include <cstring>
#include <new>

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosmonitor.h"
#include "os/os_cosstring.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosxml.h"

namespace {

const int kAnswerSize = 4096;
const int kClassAny = 255;
const int kTypeA = 1;
const int kFileLockMs = 10000;
const size_t kDeviceSize = 4096;
const size_t kNameSize = 256;

// True when the name is exactly the text form of an IPv4 address: a name
// such as 192.168.001.020 reads as an address but does not write back the
// same, so it is no address.
bool IsDottedIpv4(const char* a_szName) {
  in_addr address = {};
  inet_pton(AF_INET, a_szName, &address);
  char text[64] = "";
  if (!inet_ntop(AF_INET, &address, text, sizeof text)) return false;
  return !strcmp(text, a_szName);
}

// Deletes every "._scanner._tcp" of an mDNS instance name in place.
void DropServiceType(char* a_szName) {
  static const char kService[] = "._scanner._tcp";
  const size_t length = sizeof kService - 1;
  // The search resumes at the cut itself, so a match formed by the two joined halves is found too.
  // "Lab._scanner._tcp.local" becomes "Lab.local"; the move carries the terminating zero along.
  for (char* hit = strstr(a_szName, kService); hit; hit = strstr(hit, kService))
    memmove(hit, hit + length, strlen(hit + length) + 1);
}

bool DeviceMatches(const char* a_szDevice, const char* a_szName, const char* a_szLocal) {
  if (!strstr(a_szDevice, "<ether>") && !strstr(a_szDevice, "<wifi>")) return false;
  char mdns[kNameSize];
  COsXml::GetContent(a_szDevice, "<mdnsname>", "</mdnsname>", mdns, sizeof mdns, true);
  DropServiceType(mdns);
  // Without the test for an empty a_szLocal, a device with no mDNS name would match every name for
  // which no ".local" form was built.
  return !strcasecmp(mdns, a_szName) || (a_szLocal[0] && !strcasecmp(mdns, a_szLocal));
}

}  // namespace

COsDnsResolver::COsDnsResolver() {
  // The system's own resolver, by its installed name: never searched for in
  // the working directory.
  m_pvLibrary = dlopen("libresolv.so.2", RTLD_LAZY | RTLD_LOCAL);
  // The function pointers stay null here, so dotted addresses and the service list still work and
  // only the DNS step fails.
  if (!m_pvLibrary) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> dlopen(resolv) failed...");
    return;
  }
  m_pfnresquery = (ResQuery)dlsym(m_pvLibrary, "res_query");
  m_pfnnsget16 = (NsGet16)dlsym(m_pvLibrary, "ns_get16");
  m_pfnnsget32 = (NsGet32)dlsym(m_pvLibrary, "ns_get32");
  m_pfnnsinitparse = (NsInitParse)dlsym(m_pvLibrary, "ns_initparse");
  m_pfnnsnameuncompress = (NsNameUncompress)dlsym(m_pvLibrary, "ns_name_uncompress");
  m_pfnnsparserr = (NsParseRr)dlsym(m_pvLibrary, "ns_parserr");
}

COsDnsResolver::~COsDnsResolver() {
  if (m_pvLibrary) dlclose(m_pvLibrary);
  m_pvLibrary = nullptr;
}

void COsDnsResolver::COsDnsResolverCleanupStatic() {}

EOSSTS COsDnsResolver::QueryA(const char* a_szName, char* a_szOut, size_t a_size) {
  if (a_szOut && a_size) a_szOut[0] = 0;
  if (!a_szName || !a_szOut || !a_size) {
    OSLOG(OS_LOG_ERROR, "null argument...");
    return OS_STS_FAIL;
  }
  memset(a_szOut, 0, a_size);
  if (IsDottedIpv4(a_szName)) {
    // A buffer too small for the address is a failure, never a cut address.
    COsString::SStrCpy(a_szOut, (unsigned long)a_size, a_szName);
    return a_szOut[0] ? OS_STS_SUCCESS : OS_STS_FAIL;
  }
  if (g_u32OsMonitorWireMask & COsMonitor::kMaskMdns) {
    FromServiceList(a_szName, a_szOut, a_size);
    // An empty output is no error at this point: the name goes on to the DNS query.
    if (a_szOut[0]) return OS_STS_SUCCESS;
  }
  if (!m_pfnresquery || !m_pfnnsinitparse || !m_pfnnsparserr || !m_pfnnsget32) return OS_STS_FAIL;
  unsigned char answer[kAnswerSize];
  int length = m_pfnresquery(a_szName, kClassAny, kTypeA, answer, (int)sizeof answer);
  if (length < 0) {
    OSLOGDBG(OS_LOG_INFO, "m_pfnresquery failed...<%s> %d", a_szName, length);
    return OS_STS_FAIL;
  }
  int count = 0;
  if (AnswerA(answer, length, a_szOut, a_size, &count)) return OS_STS_SUCCESS;
  OSLOG(OS_LOG_ERROR, "We didn't find an A-record...<%s> %d", a_szName, count);
  return OS_STS_FAIL;
}

bool COsDnsResolver::AnswerA(const unsigned char* a_pu8Answer, int a_iLength, char* a_szOut, size_t a_size,
                             int* a_piCount) {
  if (a_piCount) *a_piCount = 0;
  if (!a_pu8Answer || !a_szOut || !a_size || !m_pfnnsinitparse || !m_pfnnsparserr || !m_pfnnsget32) return false;
  a_szOut[0] = 0;
  ns_msg message;
  if (a_iLength < 0 || m_pfnnsinitparse(a_pu8Answer, a_iLength, &message) < 0) return false;
  int count = ns_msg_count(message, ns_s_an);
  if (a_piCount) *a_piCount = count;
  for (int i = 0; i < count; ++i) {
    ns_rr record;
    if (m_pfnnsparserr(&message, ns_s_an, i, &record) < 0) break;
    // Other records, such as the CNAME of an alias, can stand before the address, so the scan goes
    // on past them.
    if (ns_rr_type(record) != kTypeA) continue;
    // Only a record whose data is the 4 bytes of an address: a shorter one
    // at the end of the answer would be read past it.
    if (ns_rr_rdlen(record) != 4) continue;
    in_addr address;
    address.s_addr = htonl((uint32_t)m_pfnnsget32(ns_rr_rdata(record)));
    char text[INET_ADDRSTRLEN];
    if (!inet_ntop(AF_INET, &address, text, sizeof text)) continue;
    COsString::SStrCpy(a_szOut, (unsigned long)a_size, text);
    return a_szOut[0] != 0;
  }
  return false;
}

void COsDnsResolver::FromServiceList(const char* a_szName, char* a_szOut, size_t a_size) {
  a_szOut[0] = 0;
  char path[512] = "";
  OsUsbServiceFolder(path, sizeof path, OS_CFGTAG_ROOTCOMMONDIRECTORY, "lists");
  COsFile::PathAppend(path, sizeof path, "net.list");
  char* text = nullptr;
  unsigned long read = 0;
  if (COsFile::ReadFile(path, &text, true, 0, &read, kFileLockMs) != OS_STS_SUCCESS || !text) return;
  if (read) FromServiceListText(text, a_szName, a_szOut, a_size);
  OsMemFree(text);
}

void COsDnsResolver::FromServiceListText(const char* a_szList, const char* a_szName, char* a_szOut, size_t a_size) {
  a_szOut[0] = 0;
  char local[kNameSize] = "";
  // Only a bare name gets a second form: "lab" is also tried as "lab.local", while "lab.local" or
  // "lab.example" is compared as given.
  if (!strchr(a_szName, '.')) COsString::SStrPrintf(local, sizeof local, "%s.local", a_szName);
  // One device element at a time, in file order.
  char* device = new (std::nothrow) char[kDeviceSize];
  if (!device) return;
  // Stepping one character past the current tag makes strstr find the next one, so an element that
  // is skipped below cannot stall the loop.
  for (const char* at = strstr(a_szList, "<device>"); at; at = strstr(at + 1, "<device>")) {
    if (!COsXml::GetContent(at, "<device>", "</device>", device, kDeviceSize, false)) continue;
    if (!DeviceMatches(device, a_szName, local)) continue;
    COsXml::GetContent(device, "<ipv4>", "</ipv4>", a_szOut, (unsigned long)a_size, true);
    // The first matching device ends the search even if it has no address; the output is then
    // empty and QueryA turns to DNS.
    break;
  }
  delete[] device;
}

EOSSTS COsDnsResolver::DnsLookup(const char* a_szName, char* a_szAddress, size_t a_size) {
  // The resolver library is loaded and released again with this object, once for each call.
  COsDnsResolver* resolver = OsMemNew(COsDnsResolver);
  if (!resolver) {
    OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
    return OS_STS_FAIL;
  }
  EOSSTS sts = resolver->QueryA(a_szName, a_szAddress, a_size);
  OsMemDelete(resolver);
  return sts;
}
