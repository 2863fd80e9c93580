// Reachability of network scanners: a name resolved to its IPv4 address, and
// a TCP connection to the scanner's lock-out port.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "os/os_coscfg.h"
#include "os/os_cosdnsresolver.h"
#include "os/os_coslog.h"
#include "os/os_cossocket.h"
#include "os/os_cosstring.h"
#include "os/os_cosusb.h"
#include "os/os_cosusb_impl.h"

namespace {

// When the last "Scanner not found" line was written (monotonic seconds), -1
// before the first.  Ping runs on many threads at once.
std::atomic<long long> s_llPingNotFoundLast{-1};

long long MonotonicSeconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (long long)now.tv_sec;
}

// One line per throttle period across all hosts; a missing configuration
// store or a first line always goes through.
bool MayLogNotFound() {
  long long now = MonotonicSeconds();
  long long last = s_llPingNotFoundLast.load();
  long throttle = g_poscfg ? OsUsbCfgLong(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_STATICIPLOGTHROTTLE) : 0;
  if (g_poscfg && last >= 0 && now >= last && now - last < throttle) return false;
  // Two threads racing here may both write: at worst one extra line.
  s_llPingNotFoundLast.store(now);
  return true;
}

bool TryConnect(COsSocket* a_possocket, const char* a_szAddress, const char* a_szPort, int a_iTimeout,
                EOSSOCKETTLS a_eTls) {
  EOSSTS sts = a_possocket->Connect(a_szAddress, a_szPort, "COsUsb::Ping:Lockportout", 0, false, a_iTimeout, false,
                                    false, a_eTls);
  return sts == OS_STS_SUCCESS;
}

}  // namespace

EOSSTS COsUsb::DnsLookup(const char* a_szName, char* a_szAddress, size_t a_size) {
  return COsDnsResolver::DnsLookup(a_szName, a_szAddress, a_size);
}

EOSSTS COsUsb::GetDnsName(const char* a_szName, EOSUSBWIRE, const char* a_szIp, char* a_szOut, size_t a_size,
                          EOSSOCKETTLS) {
  if (!a_szName || !a_szIp || !a_szOut || !a_size) {
    OSLOG(OS_LOG_ERROR, "null argument...");
    return OS_STS_FAIL;
  }
  a_szOut[0] = 0;
  OSLOGDBG(OS_LOG_INFO, "unimplemented...");
  return OS_STS_FAIL;
}

bool COsUsb::Ping(const char* a_szHost, int a_iLockPortOut, int, int a_iTries, int a_iTimeout, EOSSOCKETTLS* a_peTls,
                  char* a_szAddress, size_t a_size, bool a_blLogNotFound, EOSSOCKETTLS a_eTls) {
  bool wantAddress = a_szAddress && a_size;
  if (wantAddress) memset(a_szAddress, 0, a_size);
  if (a_peTls) *a_peTls = OS_SOCKETTLS_UNDEFINED;
  if (!a_iTries || !a_iTimeout) return true;
  if (!a_szHost) {
    OSLOG(OS_LOG_ERROR, "null argument...");
    return false;
  }

  int port = a_iLockPortOut ? a_iLockPortOut : 5000;
  char portText[16];
  COsString::SStrPrintf(portText, sizeof portText, "%d", port);

  char resolved[256] = "";
  if (wantAddress || !a_peTls) {
    if (DnsLookup(a_szHost, resolved, sizeof resolved) != OS_STS_SUCCESS) {
      OSLOGDBG(OS_LOG_INFO, "QueryA failed...<%s>", a_szHost);
      return false;
    }
  }

  COsSocket* socket = new (std::nothrow) COsSocket();
  if (!socket) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> COsUsb::Ping: OsMemNew failed...");
    return false;
  }
  OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p  size:%7d  new %s", (void*)socket, (int)sizeof *socket, "COsSocket");

  bool connected = false;
  for (int attempt = 0; attempt < a_iTries && !connected; ++attempt) {
    if (a_peTls) {
      // A TLS peer is reached by its name, which its certificate carries.
      connected = TryConnect(socket, a_szHost, portText, a_iTimeout, a_eTls);
      if (connected) *a_peTls = socket->IsSecure() ? OS_SOCKETTLS_ON : OS_SOCKETTLS_OFF;
    } else {
      connected = TryConnect(socket, resolved, portText, a_iTimeout, OS_SOCKETTLS_OFF);
    }
  }
  if (!connected && a_blLogNotFound && MayLogNotFound())
    OSLOG(OS_LOG_INFO, "usbpnp>>> COsUsb::Ping: Scanner not found...<%s> <%s> <%s>", a_szHost, portText, resolved);

  socket->Close(false);
  OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p delete-object", (void*)socket);
  delete socket;

  if (wantAddress && connected && resolved[0] && strlen(resolved) < a_size)
    COsString::SStrCpy(a_szAddress, a_size, resolved);
  return connected;
}
