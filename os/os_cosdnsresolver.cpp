#include "os/os_cosdnsresolver.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <dlfcn.h>

#include <cstring>

#include "os/os_coslog.h"
#include "os/os_cosstring.h"

namespace {

bool IsDottedIpv4(const char* a_szText) {
  in_addr address;
  return inet_pton(AF_INET, a_szText, &address) == 1;
}

}  // namespace

COsDnsResolver::COsDnsResolver() {
  // The system's own resolver, by its installed name: never searched for in
  // the working directory.
  m_pvLibrary = dlopen("libresolv.so.2", RTLD_NOW | RTLD_LOCAL);
  if (m_pvLibrary) {
    m_pfnresquery = (ResQuery)dlsym(m_pvLibrary, "res_query");
    m_pfnnsinitparse = (NsInitParse)dlsym(m_pvLibrary, "ns_initparse");
    m_pfnnsparserr = (NsParseRr)dlsym(m_pvLibrary, "ns_parserr");
  }
  if (!m_pfnresquery || !m_pfnnsinitparse || !m_pfnnsparserr) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> dlopen(resolv) failed...");
    m_pfnresquery = nullptr;
  }
}

COsDnsResolver::~COsDnsResolver() {
  if (m_pvLibrary) dlclose(m_pvLibrary);
  m_pvLibrary = nullptr;
}

EOSSTS COsDnsResolver::QueryA(const char* a_szName, char* a_szOut, size_t a_size) {
  if (a_szOut && a_size) a_szOut[0] = 0;
  if (!a_szName || !a_szOut || !a_size) {
    OSLOG(OS_LOG_ERROR, "null argument...");
    return OS_STS_FAIL;
  }
  if (IsDottedIpv4(a_szName)) {
    COsString::SStrCpy(a_szOut, a_size, a_szName);
    return a_szOut[0] ? OS_STS_SUCCESS : OS_STS_FAIL;
  }
  if (!LookUpA(a_szName, a_szOut, a_size)) {
    a_szOut[0] = 0;
    OSLOG(OS_LOG_ERROR, "We didn't find an A-record...<%s> %d", a_szName, 0);
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

bool COsDnsResolver::LookUpA(const char* a_szName, char* a_szOut, size_t a_size) {
  if (!m_pfnresquery) return false;
  unsigned char answer[4096];
  int length = m_pfnresquery(a_szName, ns_c_in, ns_t_a, answer, (int)sizeof answer);
  if (length < 0) {
    OSLOGDBG(OS_LOG_INFO, "m_pfnresquery failed...<%s> %d", a_szName, length);
    return false;
  }
  ns_msg message;
  if (m_pfnnsinitparse(answer, length, &message) < 0) return false;
  int count = ns_msg_count(message, ns_s_an);
  for (int i = 0; i < count; ++i) {
    ns_rr record;
    if (m_pfnnsparserr(&message, ns_s_an, i, &record) < 0) continue;
    if (ns_rr_type(record) != ns_t_a || ns_rr_rdlen(record) != 4) continue;
    char text[INET_ADDRSTRLEN];
    if (!inet_ntop(AF_INET, ns_rr_rdata(record), text, sizeof text)) continue;
    COsString::SStrCpy(a_szOut, a_size, text);
    return a_szOut[0] != 0;
  }
  return false;
}

EOSSTS COsDnsResolver::DnsLookup(const char* a_szName, char* a_szAddress, size_t a_size) {
  COsDnsResolver resolver;
  return resolver.QueryA(a_szName, a_szAddress, a_size);
}
