// One-shot HTTP requests through libcurl, loaded by the endpoint on its
// first request and unloaded when it closes.
#include <curl/curl.h>
#include <dlfcn.h>
#include <strings.h>

#include <cstring>
#include <string>

#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosfile.h"
#include "os/os_cosmem.h"
#include "os/os_cossocketimpl.h"
#include "os/os_cosstring.h"

namespace {

const unsigned long long kReplySize = 2097152;
const unsigned long kMinimumTimeoutMs = 5000;
const int kMaxBodyRedirects = 10;
// The bit-mask form of the redirect protocols, for a libcurl older than
// the text form (7.85).
const int kRedirProtocolsMask = 182;

const char* const kCurlCandidates[] = {
    "/usr/lib/x86_64-linux-gnu/libcurl.so", "/usr/lib64/libcurl.so",   "/usr/lib64/libcurl.so.7",
    "/usr/lib64/libcurl.so.6",              "/usr/lib64/libcurl.so.5", "/usr/lib64/libcurl.so.4",
    "/usr/lib64/libcurl.so.3",              "/usr/lib/libcurl.so",     "/usr/lib/libcurl.so.7",
    "/usr/lib/libcurl.so.6",                "/usr/lib/libcurl.so.5",   "/usr/lib/libcurl.so.4",
    "/usr/lib/libcurl.so.3",
};

const char* const kCurlNames[] = {
    "curl_global_init", "curl_easy_init",    "curl_easy_strerror", "curl_easy_setopt",    "curl_easy_perform",
    "curl_easy_getinfo", "curl_easy_cleanup", "curl_slist_append",  "curl_slist_free_all",
};
static_assert(sizeof(OsSocketCurl) == sizeof kCurlNames / sizeof kCurlNames[0] * sizeof(void*),
              "one entry point per name");

extern "C" size_t ReadCallbackLaunchpad(char* a_pBuffer, size_t a_sizetSize, size_t a_sizetCount, void* a_pvUser) {
  if (!a_pvUser) return 0;
  return ((COsSocketImpl*)a_pvUser)->ReadCallback(a_pBuffer, a_sizetSize * a_sizetCount);
}

extern "C" size_t WriteCallbackLaunchpad(char* a_pData, size_t a_sizetSize, size_t a_sizetCount, void* a_pvUser) {
  if (!a_pvUser) return 0;
  return ((COsSocketImpl*)a_pvUser)->WriteCallback(a_pData, a_sizetSize * a_sizetCount);
}

// Scheme and authority of a URL ("http://host:port"), for telling whether
// a redirect stays with the same server.
std::string Origin(const char* a_szUrl) {
  const char* sep = strstr(a_szUrl, "://");
  if (!sep) return std::string();
  size_t end = strcspn(sep + 3, "/?#");
  std::string origin(a_szUrl, (size_t)(sep + 3 - a_szUrl) + end);
  for (char& c : origin) c = (char)tolower((unsigned char)c);
  return origin;
}

bool IsWebScheme(const std::string& a_origin) {
  return a_origin.compare(0, 7, "http://") == 0 || a_origin.compare(0, 8, "https://") == 0;
}

// Keeps the library that holds the address mapped for the life of the
// process.  Once initialised, libcurl and the TLS library beneath it leave
// thread-local data and exit handlers behind that would point into unmapped
// code; closing the endpoint still drops its own hold on the library.
void PinLibrary(void* a_pvAddress) {
  Dl_info info = {};
  if (!dladdr(a_pvAddress, &info) || !info.dli_fname) return;
  void* pin = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
  if (pin) dlclose(pin);
}

}  // namespace

size_t COsSocketImpl::ReadCallback(char* a_pBuffer, size_t a_sizetCount) {
  unsigned long long left = m_u64BodyLength - m_u64BodyOffset;
  size_t n = left < a_sizetCount ? (size_t)left : a_sizetCount;
  if (n) memcpy(a_pBuffer, m_pu8Body + m_u64BodyOffset, n);
  m_u64BodyOffset += n;
  return n;
}

// A reply that would not fit fails the transfer: libcurl ends it when the
// callback takes less than it was given.
size_t COsSocketImpl::WriteCallback(const char* a_pData, size_t a_sizetCount) {
  if (!m_pu8Reply) return a_sizetCount;
  if (a_sizetCount > kReplySize - m_u64ReplyLength) {
    OSLOG(OS_LOG_ERROR, "reply larger than %llu bytes refused...", kReplySize);
    return 0;
  }
  memcpy(m_pu8Reply + m_u64ReplyLength, a_pData, a_sizetCount);
  m_u64ReplyLength += a_sizetCount;
  return a_sizetCount;
}

EOSSTS COsSocketImpl::CurlLoad(const char* a_szUrl) {
  if (m_posfileCurl) return OS_STS_SUCCESS;
  m_posfileCurl = OsMemNew(COsFile);
  if (!m_posfileCurl) return OS_STS_FAIL;
  const char* forced = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_LIBCURL) : "";
  bool loaded = false;
  if (forced[0]) {
    loaded = m_posfileCurl->SharedLibraryLoad(forced, OS_FILEOPEN_CREATE, nullptr, 0) == OS_STS_SUCCESS;
  } else {
    for (const char* candidate : kCurlCandidates) {
      if (!COsFile::Exists(candidate)) continue;
      loaded = m_posfileCurl->SharedLibraryLoad(candidate, OS_FILEOPEN_CREATE, nullptr, 0) == OS_STS_SUCCESS;
      if (loaded) break;
    }
  }
  if (!loaded) {
    OSLOG(OS_LOG_ERROR, "libcurl is not installed...<%s>", a_szUrl);
    OsMemDelete(m_posfileCurl);
    return OS_STS_FAIL;
  }
  void** entries = (void**)&m_curl;
  for (size_t i = 0; i < sizeof kCurlNames / sizeof kCurlNames[0]; ++i) {
    entries[i] = m_posfileCurl->SharedLibraryGetProc(kCurlNames[i], OS_FILE_THIS_LIBRARY, OS_FILE_MANGLE_NONE);
    if (!entries[i]) {
      OSLOG(OS_LOG_ERROR, "libcurl can't load all functions...<%s>", kCurlNames[i]);
      HttpClose();
      return OS_STS_FAIL;
    }
  }
  PinLibrary(entries[0]);
  int rc = m_curl.pfnGlobalInit(CURL_GLOBAL_ALL);
  if (rc != CURLE_OK) {
    OSLOG(OS_LOG_ERROR, "m_pfncurlglobalinit failed...<%s>", m_curl.pfnEasyStrerror(rc));
    HttpClose();
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

void COsSocketImpl::HttpClose() {
  if (m_pu8Reply && g_posmem) g_posmem->Free(m_pu8Reply, __FILE__, __LINE__, OS_LOG_MEM);
  m_pu8Reply = nullptr;
  m_u64ReplyLength = 0;
  if (m_posfileCurl) m_posfileCurl->SharedLibraryFree();
  OsMemDelete(m_posfileCurl);
  m_curl = OsSocketCurl();
}

EOSSTS COsSocketImpl::HttpRequest(const char* a_szUrl, const char* a_szMethod, const void* a_pvBody,
                                  unsigned long a_u64BodyLength, char** a_pszReply,
                                  unsigned long long* a_pu64ReplyLength, unsigned long a_u32TimeoutMs,
                                  long* a_plStatus) {
  if (m_blDestroying) return OS_STS_CANCELLED;
  if (a_pszReply) *a_pszReply = nullptr;
  if (a_pu64ReplyLength) *a_pu64ReplyLength = 0;
  m_pu8Body = nullptr;
  m_u64BodyLength = m_u64BodyOffset = 0;
  if (m_pu8Reply && g_posmem) g_posmem->Free(m_pu8Reply, __FILE__, __LINE__, OS_LOG_MEM);
  m_pu8Reply = nullptr;
  m_u64ReplyLength = 0;
  if (a_pvBody && a_u64BodyLength) {
    m_pu8Body = (const unsigned char*)a_pvBody;
    m_u64BodyLength = a_u64BodyLength;
  }
  const char* url = a_szUrl ? a_szUrl : "";
  bool wantReply = a_pszReply && a_pu64ReplyLength;
  if (wantReply) {
    // One byte more than a full reply, so that every reply ends in a NUL.
    m_pu8Reply = g_posmem ? (unsigned char*)g_posmem->Alloc(kReplySize + 16, __FILE__, __LINE__, OS_LOG_MEM, true)
                          : nullptr;
    if (!m_pu8Reply) {
      OSLOG(OS_LOG_ERROR, "OsMemAlloc failed...<%s>", url);
      return OS_STS_FAIL;
    }
  }
  if (CurlLoad(url) != OS_STS_SUCCESS) return OS_STS_FAIL;
  void* curl = m_curl.pfnEasyInit();
  if (!curl) {
    OSLOG(OS_LOG_ERROR, "curl_easy_init failed...");
    return OS_STS_FAIL;
  }
  const char* method = a_szMethod ? a_szMethod : "";
  void* headers = nullptr;
  if (!strcasecmp(method, "DELETE"))
    headers = m_curl.pfnSlistAppend(nullptr, "Accept: text / html, */*; q=0.01");
  else if (!strcasecmp(method, "POST"))
    headers = m_curl.pfnSlistAppend(nullptr, "Content-Type: application/json");
  if (headers) m_curl.pfnEasySetopt(curl, CURLOPT_HTTPHEADER, headers);
  EOSSTS sts = CurlPerform(curl, url, method, a_u32TimeoutMs, a_plStatus);
  m_curl.pfnEasyCleanup(curl);
  if (headers) m_curl.pfnSlistFreeAll(headers);
  if (sts == OS_STS_SUCCESS && wantReply) {
    *a_pszReply = (char*)m_pu8Reply;
    *a_pu64ReplyLength = m_u64ReplyLength;
    m_pu8Reply = nullptr;
    m_u64ReplyLength = 0;
  }
  return sts;
}

// Sets the options and runs the transfer.  Redirects are followed only to
// http and https; a request with a body follows them only to the same
// server, so that the body never goes to a host the caller did not name.
EOSSTS COsSocketImpl::CurlPerform(void* a_pvCurl, const char* a_szUrl, const char* a_szMethod,
                                  unsigned long a_u32TimeoutMs, long* a_plStatus) {
  const OsSocketCurl& c = m_curl;
  bool body = m_pu8Body != nullptr;
  unsigned long timeout = a_u32TimeoutMs > kMinimumTimeoutMs ? a_u32TimeoutMs : kMinimumTimeoutMs;
  c.pfnEasySetopt(a_pvCurl, CURLOPT_NOSIGNAL, 1L);
  c.pfnEasySetopt(a_pvCurl, CURLOPT_TIMEOUT, (long)(timeout / 1000));
  c.pfnEasySetopt(a_pvCurl, CURLOPT_URL, a_szUrl);
  c.pfnEasySetopt(a_pvCurl, CURLOPT_FOLLOWLOCATION, body ? 0L : 1L);
  if (c.pfnEasySetopt(a_pvCurl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") != CURLE_OK)
    c.pfnEasySetopt(a_pvCurl, kRedirProtocolsMask, (long)(CURLPROTO_HTTP | CURLPROTO_HTTPS));
  if (body) {
    OSLOGDBG(OS_LOG_INFO, "sending data...");
    c.pfnEasySetopt(a_pvCurl, CURLOPT_READFUNCTION, ReadCallbackLaunchpad);
    c.pfnEasySetopt(a_pvCurl, CURLOPT_READDATA, (void*)this);
    c.pfnEasySetopt(a_pvCurl, CURLOPT_POST, 1L);
    c.pfnEasySetopt(a_pvCurl, CURLOPT_POSTFIELDS, (void*)nullptr);
    c.pfnEasySetopt(a_pvCurl, CURLOPT_POSTFIELDSIZE, (long)m_u64BodyLength);
  }
  // A reply nobody asked for is dropped here: libcurl's own default would
  // write it to the host's standard output.
  if (m_pu8Reply) OSLOGDBG(OS_LOG_INFO, "receiving data...");
  c.pfnEasySetopt(a_pvCurl, CURLOPT_WRITEFUNCTION, WriteCallbackLaunchpad);
  c.pfnEasySetopt(a_pvCurl, CURLOPT_WRITEDATA, (void*)this);
  const char* verb = !strcasecmp(a_szMethod, "DELETE") ? "DELETE" : !strcasecmp(a_szMethod, "POST") ? "POST" : "GET";
  c.pfnEasySetopt(a_pvCurl, CURLOPT_CUSTOMREQUEST, verb);

  std::string current = a_szUrl;
  for (int hop = 0;; ++hop) {
    int rc = c.pfnEasyPerform(a_pvCurl);
    long status = 0;
    c.pfnEasyGetinfo(a_pvCurl, CURLINFO_RESPONSE_CODE, &status);
    if (a_plStatus) *a_plStatus = status;
    if (rc != CURLE_OK) {
      OSLOG(OS_LOG_ERROR, "curl_easy_perform failed...<%s>", c.pfnEasyStrerror(rc));
      return OS_STS_FAIL;
    }
    char* next = nullptr;
    if (!body || status < 300 || status > 399 || c.pfnEasyGetinfo(a_pvCurl, CURLINFO_REDIRECT_URL, &next) != CURLE_OK ||
        !next)
      return OS_STS_SUCCESS;
    std::string target = next;
    std::string origin = Origin(target.c_str());
    if (hop >= kMaxBodyRedirects || !IsWebScheme(origin) || origin != Origin(current.c_str())) {
      OSLOG(OS_LOG_ERROR, "redirect not followed with the request's body...<%s>", target.c_str());
      return OS_STS_SUCCESS;
    }
    current = target;
    c.pfnEasySetopt(a_pvCurl, CURLOPT_URL, current.c_str());
    m_u64BodyOffset = 0;
    if (m_pu8Reply) memset(m_pu8Reply, 0, m_u64ReplyLength);
    m_u64ReplyLength = 0;
  }
}
