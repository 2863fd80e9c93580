/*
 * Keeps a list of the machine's IPv4 and IPv6 interface addresses, each entry with one multicast
 * DNS socket for receiving and one for sending. UpdateList asks the system for the current
 * addresses: Find marks those already listed, AddAdapter opens sockets for new ones, and the list
 * then drops entries left unmarked. An entry is listed only once both its sockets are open. The
 * cancel reason is atomic, and an exit reason makes UpdateList give up. Whoever walks the list
 * holds its lock from GetFirstAndLock until Unlock. A separate watcher object is started and
 * stopped beside the list.
 */
#include "os/os_cosdnsnics.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "os/os_coscfg.h"
#include "os/os_coslinuxudevadm.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_costime.h"
#include "os/os_cosusb_impl.h"

namespace {

// After an enumeration at 20000 ms, a call at 24999 ms is turned away and one at 25000 ms goes
// through.
const long long kRateLimitMs = 5000;
// The multicast DNS port in host byte order; it needs htons before it goes into an address.
const uint16_t kMdnsPort = 5353;
const char kGroupIpv4[] = "224.0.0.251";
const char kGroupIpv6[] = "ff02::fb";

// One process-wide time: every adapter list shares the limit.
std::atomic<long long> s_i64LastEnumerationMs{-1};

bool MdnsLogging() { return g_poslog && g_poslog->GetIsMdns(); }

// Base 0 lets the setting be decimal, hex or octal: "0x10" gives 16 and "010" gives 8. Without a
// setting the answer is 1, which keeps multicast packets on the local link, as routers do not
// forward them.
int Hops() {
  const char* text = OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_MONITORSERVICEHOPS);
  return text[0] ? (int)strtol(text, nullptr, 0) : 1;
}

// Sets one option; logs the failure with the adapter.
bool Option(int a_iSocket, int a_iLevel, int a_iName, const void* a_pvValue, socklen_t a_length,
            const char* a_szFailure, const SocketInfo& a_info) {
  if (setsockopt(a_iSocket, a_iLevel, a_iName, a_pvValue, a_length) == 0) return true;
  // The failure text is itself the format string, so it must take a %u and a %s in that order.
  // Null means that a failure goes unlogged.
  if (a_szFailure) OSLOG(OS_LOG_ERROR, a_szFailure, a_info.uIndex, a_info.szDescription);
  return false;
}

// The IPv4 options are passed as single bytes and the IPv6 ones as int, hence the separate
// variables. Loopback is switched on so that listeners on this same machine also receive what is
// sent.
bool MulticastHopsAndLoop(int a_iSocket, const SocketInfo& a_info) {
  int hops = Hops(), on = 1;
  if (a_info.iFamily == AF_INET) {
    unsigned char ttl = (unsigned char)hops, loop = 1;
    return Option(a_iSocket, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl,
                  "usbpnp>>> setsockopt(IP_MULTICAST_TTL) failed: %u %s", a_info) &&
           Option(a_iSocket, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop,
                  "usbpnp>>> setsockopt(IP_MULTICAST_LOOP) failed: %u %s", a_info);
  }
  return Option(a_iSocket, IPPROTO_IPV6, IPV6_MULTICAST_HOPS, &hops, sizeof hops,
                "usbpnp>>> setsockopt(IPV6_MULTICAST_HOPS) failed: %u %s", a_info) &&
         Option(a_iSocket, IPPROTO_IPV6, IPV6_MULTICAST_LOOP, &on, sizeof on,
                "usbpnp>>> setsockopt(IPV6_MULTICAST_LOOP) failed: %u %s", a_info);
}

// Binds to the wildcard address, so the interface is chosen by the group membership alone: IPv4
// names it by its local address, IPv6 by its index.
bool BindAndJoin(int a_iSocket, const SocketInfo& a_info) {
  if (a_info.iFamily == AF_INET) {
    sockaddr_in any = {};
    any.sin_family = AF_INET;
    any.sin_port = htons(kMdnsPort);
    if (bind(a_iSocket, (sockaddr*)&any, sizeof any) != 0) {
      OSLOG(OS_LOG_ERROR, "usbpnp>>> setsockopt(bind) failed: %u %s", a_info.uIndex, a_info.szDescription);
      return false;
    }
    ip_mreq request = {};
    inet_pton(AF_INET, kGroupIpv4, &request.imr_multiaddr);
    request.imr_interface = a_info.sockaddrin.sin_addr;
    // Called directly instead of through Option, because this refusal is logged only when mDNS
    // logging is on. The false answer makes OpenReceiveSocket close the socket, so the address
    // stays unlisted and is tried again by a later enumeration.
    if (setsockopt(a_iSocket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request) == 0) return true;
    // Interfaces without multicast (the loopback one) refuse quietly.
    if (MdnsLogging())
      OSLOGDBG(OS_LOG_INFO, "usbpnp>>> setsockopt(IP_ADD_MEMBERSHIP) failed: %u %s", a_info.uIndex,
               a_info.szDescription);
    return false;
  }
  sockaddr_in6 any = {};
  any.sin6_family = AF_INET6;
  any.sin6_port = htons(kMdnsPort);
  int on = 1;
  // Has to come before bind. A dual-stack wildcard socket would also claim the IPv4 side of the
  // port, which the IPv4 entries bind for themselves.
  setsockopt(a_iSocket, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  if (bind(a_iSocket, (sockaddr*)&any, sizeof any) != 0) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> bind failed: %u %s", a_info.uIndex, a_info.szDescription);
    return false;
  }
  ipv6_mreq request = {};
  inet_pton(AF_INET6, kGroupIpv6, &request.ipv6mr_multiaddr);
  request.ipv6mr_interface = a_info.uIndex;
  return Option(a_iSocket, IPPROTO_IPV6, IPV6_ADD_MEMBERSHIP, &request, sizeof request,
                "usbpnp>>> setsockopt(IPV6_ADD_MEMBERSHIP) failed: %u %s", a_info);
}

}  // namespace

COsDnsNics::COsDnsNics(COsDeviceList* a_poslistFilter) : m_poslistFilter(a_poslistFilter) {
  m_possocketinfolist = new (std::nothrow) COsSocketInfoList();
  if (!m_possocketinfolist) OSLOG(OS_LOG_ERROR, "usbpnp>>> OsMemNew failed...");
  char forced[256] = "";
  COsString::SStrPrintf(forced, sizeof forced, "%s",
                        OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_NETADAPTERINDEX));
  int count = 0;
  char* save = nullptr;
  // Entries that are not positive numbers are passed over: "3,0,x,7" stores 3 and 7. Forced reads
  // up to the first zero, so the array must keep a zero behind the last stored index.
  for (char* piece = strtok_r(forced, ",", &save); piece && count < kForcedMax; piece = strtok_r(nullptr, ",", &save)) {
    int index = atoi(piece);
    if (index > 0) m_auForced[count++] = (uint32_t)index;
  }
}

// The watcher is stopped first, then the sockets are closed under the list's lock, and only then
// is the list deleted.
COsDnsNics::~COsDnsNics() {
  NetworkMonitorStop();
  // The sockets of the adapters still listed go with the list.
  if (m_possocketinfolist) {
    for (SocketInfoList* entry = m_possocketinfolist->GetFirstAndLock(); entry;
         entry = m_possocketinfolist->GetNext(entry))
      COsSocketInfoList::CloseEntry(entry);
    m_possocketinfolist->Unlock();
  }
  delete m_possocketinfolist;
}

// Only the first two letters count, in either case: "enp3s0" is Ethernet, and a name with any
// other start is taken as wireless.
EOSUSBWIRE COsDnsNics::WireOfInterface(const char* a_szName) {
  return !strncasecmp(a_szName, "en", 2) ? OS_USBWIRE_ETHER : OS_USBWIRE_WIFI;
}

// With no index configured, every adapter is allowed.
bool COsDnsNics::Forced(uint32_t a_uIndex) const {
  if (!m_auForced[0]) return true;
  for (int i = 0; m_auForced[i]; ++i)
    if (m_auForced[i] == a_uIndex) return true;
  return false;
}

// Whether entries came or went is told through a_pblChanged, which may be null. It is reset first,
// so an early exit reports no change.
bool COsDnsNics::UpdateList(bool* a_pblChanged, OsSocketInfoRemovedCallback a_pfnCallback, void* a_pvArgument) {
  bool scratch = false;
  bool* changed = a_pblChanged ? a_pblChanged : &scratch;
  *changed = false;
  if (m_eCancel == OSDNS_CANCEL_EXIT) {
    OSLOGDBG(OS_LOG_INFO, "COsDnsNics::UpdateList: exit detected...");
    return false;
  }
  long long now = OsTimeMonotonicMs();
  long long last = s_i64LastEnumerationMs;
  // A negative time means that no enumeration has happened yet in this process, so the first call
  // passes whatever the clock says.
  if (last >= 0 && now - last < kRateLimitMs) return false;
  // Noted before the work is done, so a failed enumeration also uses up the interval.
  s_i64LastEnumerationMs = now;
  if (!m_possocketinfolist) return false;
  // Starts a mark and sweep: the marks are cleared here, Find sets them again for addresses still
  // present, and the removal below takes the rest. A failed getifaddrs returns before the sweep,
  // so it does not empty the list.
  m_possocketinfolist->ClearAllAdapterFound();
  ifaddrs* addresses = nullptr;
  if (getifaddrs(&addresses) != 0) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> getifaddrs failed...");
    return false;
  }
  for (ifaddrs* at = addresses; at; at = at->ifa_next) {
    // The system may report interfaces without an address, and link-layer entries as well; neither
    // can carry these sockets. An interface with one IPv4 and one IPv6 address passes twice and
    // becomes two entries.
    if (!at->ifa_addr || (at->ifa_addr->sa_family != AF_INET && at->ifa_addr->sa_family != AF_INET6)) continue;
    SocketInfo info = {};
    info.iFamily = at->ifa_addr->sa_family;
    info.uIndex = if_nametoindex(at->ifa_name);
    if (info.iFamily == AF_INET)
      memcpy(&info.sockaddrin, at->ifa_addr, sizeof info.sockaddrin);
    else
      memcpy(&info.sockaddrin6, at->ifa_addr, sizeof info.sockaddrin6);
    // Not just a test: a hit also marks the entry as still present.
    if (Find(info)) continue;
    info.eosusbwire = WireOfInterface(at->ifa_name);
    bool added = false;
    // The result is not needed here, since true also covers an adapter skipped by the forced
    // indexes. Only the flag tells that an entry was made, and one failing adapter does not end
    // the loop.
    AddAdapter(info, &added);
    if (added) *changed = true;
  }
  freeifaddrs(addresses);
  // Opening sockets takes time, so an exit may have come meanwhile. It is honoured before the
  // sweep, which therefore neither removes entries nor gets the callback.
  if (m_eCancel == OSDNS_CANCEL_EXIT) {
    OSLOGDBG(OS_LOG_INFO, "COsDnsNics::UpdateList: exit detected...");
    return false;
  }
  bool removed = false;
  m_possocketinfolist->RemoveAllUnusedAdapters(a_pfnCallback, a_pvArgument, &removed);
  if (removed) *changed = true;
  return false;
}

int COsDnsNics::OpenReceiveSocket(const SocketInfo& a_info) {
  // Close-on-exec keeps the descriptor out of programs this process starts, such as the browser
  // child.
  int fd = socket(a_info.iFamily, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd < 0) {
    OSLOG(OS_LOG_ERROR, a_info.iFamily == AF_INET ? "usbpnp>>> socket failed: %u %s"
                                                   : "usbpnp>>> setsockopt(socket) failed: %u %s",
          a_info.uIndex, a_info.szDescription);
    return -1;
  }
  int on = 1;
  // Must precede bind: each receiving socket of a family binds the same wildcard port, and without
  // address reuse the second one would fail, as it would beside a system mDNS service.
  bool ok = Option(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on, "usbpnp>>> setsockopt(SO_REUSEADDR) failed: %u %s",
                   a_info);
  // An extra whose failure is neither logged nor counted; address reuse above is the one that is
  // required.
  if (ok) Option(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on, nullptr, a_info);
  ok = ok && MulticastHopsAndLoop(fd, a_info) && BindAndJoin(fd, a_info);
  if (ok) return fd;
  close(fd);
  return -1;
}

// This socket is not bound, so the system picks its source port at the first send. Naming the
// outgoing interface matters because the routing table would otherwise choose one, and packets for
// several adapters could leave through the same one.
int COsDnsNics::OpenSendSocket(const SocketInfo& a_info) {
  int fd = socket(a_info.iFamily, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd < 0) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> socket failed: %u %s", a_info.uIndex, a_info.szDescription);
    return -1;
  }
  bool ok = MulticastHopsAndLoop(fd, a_info);
  if (ok && a_info.iFamily == AF_INET) {
    in_addr address = a_info.sockaddrin.sin_addr;
    ok = Option(fd, IPPROTO_IP, IP_MULTICAST_IF, &address, sizeof address,
                "usbpnp>>> setsockopt(IP_MULTICAST_IF) failed: %u %s", a_info);
  } else if (ok) {
    unsigned int index = a_info.uIndex;
    ok = Option(fd, IPPROTO_IPV6, IPV6_MULTICAST_IF, &index, sizeof index,
                "usbpnp>>> setsockopt(IPV6_MULTICAST_IF) failed: %u %s", a_info);
  }
  if (ok) return fd;
  close(fd);
  return -1;
}

// True means that nothing went wrong, also when the address was already listed or is excluded by
// the forced indexes; a_pblAdded tells these apart from a new entry. Until Add succeeds this
// method owns both sockets, and each failure path closes what was opened.
bool COsDnsNics::AddAdapter(const SocketInfo& a_info, bool* a_pblAdded) {
  if (a_pblAdded) *a_pblAdded = false;
  if (Find(a_info)) return true;
  if (!Forced(a_info.uIndex)) {
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> ForceAdapterIndex skipping...%d", (int)a_info.uIndex);
    return true;
  }
  if (a_info.iFamily != AF_INET && a_info.iFamily != AF_INET6) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> unrecognized family: %u %s", a_info.uIndex, a_info.szDescription);
    return false;
  }
  SocketInfoList entry = {};
  entry.socketinfo = a_info;
  entry.iSocketReceive = OpenReceiveSocket(a_info);
  if (entry.iSocketReceive < 0) return false;
  entry.iSocketSend = OpenSendSocket(a_info);
  if (entry.iSocketSend < 0) {
    close(entry.iSocketReceive);
    return false;
  }
  if (!m_possocketinfolist || !m_possocketinfolist->Add(entry)) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> mdns add failed: %u %s", a_info.uIndex, a_info.szDescription);
    close(entry.iSocketReceive);
    close(entry.iSocketSend);
    return false;
  }
  if (a_pblAdded) *a_pblAdded = true;
  return true;
}

bool COsDnsNics::Find(const SocketInfo& a_info) {
  if (!m_possocketinfolist) return false;
  bool found = false;
  for (SocketInfoList* entry = m_possocketinfolist->GetFirstAndLock(); entry && !found;
       entry = m_possocketinfolist->GetNext(entry)) {
    if (!COsSocketInfoList::SameAddress(entry->socketinfo, a_info)) continue;
    entry->u8Found = 1;
    found = true;
  }
  m_possocketinfolist->Unlock();
  return found;
}

// Returns the first entry with that index; an interface with both IPv4 and IPv6 has several, and
// list order decides. The data is copied out under the lock, so the caller keeps no pointer into
// the list. A null a_pinfo makes this a plain existence test.
bool COsDnsNics::FindSocketInfo(uint32_t a_uIndex, SocketInfo* a_pinfo) {
  if (!m_possocketinfolist) return false;
  bool found = false;
  for (SocketInfoList* entry = m_possocketinfolist->GetFirstAndLock(); entry && !found;
       entry = m_possocketinfolist->GetNext(entry)) {
    if (entry->socketinfo.uIndex != a_uIndex) continue;
    if (a_pinfo) *a_pinfo = entry->socketinfo;
    found = true;
  }
  m_possocketinfolist->Unlock();
  return found;
}

void COsDnsNics::Remove(const SocketInfo& a_info) {
  if (!m_possocketinfolist) return;
  SocketInfoList key = {};
  key.socketinfo = a_info;
  m_possocketinfolist->Remove(key, false);
}

// Pair this with Unlock even when it returns null, as an empty list has still been locked. Without
// a list both calls do nothing.
SocketInfoList* COsDnsNics::GetFirstAndLock() {
  return m_possocketinfolist ? m_possocketinfolist->GetFirstAndLock() : nullptr;
}

SocketInfoList* COsDnsNics::GetNext(SocketInfoList* a_pentry) {
  return m_possocketinfolist ? m_possocketinfolist->GetNext(a_pentry) : nullptr;
}

void COsDnsNics::Unlock() {
  if (m_possocketinfolist) m_possocketinfolist->Unlock();
}

COsLinuxUdevadm* COsDnsNics::NewNicMonitor(COsDeviceList* a_poslistFilter) {
  return new (std::nothrow) COsLinuxUdevadm(a_poslistFilter);
}

// A second call keeps the running watcher. Failing to create or start one is only logged, because
// UpdateList works without it.
bool COsDnsNics::NetworkMonitorStart() {
  if (m_posnicmonitor) return true;
  m_posnicmonitor = NewNicMonitor(m_poslistFilter);
  if (!m_posnicmonitor) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> OsMemNew failed...");
    return true;
  }
  if (!m_posnicmonitor->MonitorStart(OS_USBWIRE_WIFI, nullptr, nullptr, nullptr))
    OSLOG(OS_LOG_ERROR, "usbpnp>>> MonitorStart failed...");
  return true;
}

void COsDnsNics::NetworkMonitorStop(void*) {
  if (!m_posnicmonitor) return;
  m_posnicmonitor->MonitorStop();
  delete m_posnicmonitor;
  // Cleared so that the destructor can call this again after Cancel has already done so.
  m_posnicmonitor = nullptr;
}

void COsDnsNics::Cancel(EOSDNSCANCEL a_eReason) {
  EOSDNSCANCEL current = m_eCancel;
  // Exit is final: a failed exchange reloads the current value, so an exit set by another thread
  // meanwhile ends the loop instead of being overwritten. After an exit, a later scan request
  // leaves the reason unchanged.
  while (current != OSDNS_CANCEL_EXIT && !m_eCancel.compare_exchange_weak(current, a_eReason)) {
  }
  NetworkMonitorStop();
}

// The detail is the time stamp of the latest "UpdateList" request taken by NicsScanSsid.
EOSDNSCANCEL COsDnsNics::CancelReason(unsigned long* a_pu64Detail) {
  if (a_pu64Detail) *a_pu64Detail = m_u64ScanSsidTime;
  return m_eCancel;
}

void COsDnsNics::CancelClear(unsigned long* a_pu64Detail) {
  if (a_pu64Detail) *a_pu64Detail = m_u64ScanSsidTime;
}

bool COsDnsNics::NicsScanSsid(const char* a_szWhat, const char* a_szArg2, COsThread* a_posthread) {
  // Null arguments are logged as empty text, since %s must not be given a null pointer.
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> COsDnsNics::NicsScanSsid: enter <%s> <%s> %p", a_szWhat ? a_szWhat : "",
           a_szArg2 ? a_szArg2 : "", (void*)a_posthread);
  if (a_szWhat && !strcmp(a_szWhat, "UpdateList")) {
    m_u64ScanSsidTime = (unsigned long)COsTime::GetTimeStamp();
    Cancel(OSDNS_CANCEL_SCANSSID);
    return true;
  }
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> COsDnsNics::NicsScanSsid: exit...");
  return true;
}

bool COsDnsNics::NicsSet(const char* a_szArg1, const char* a_szArg2) {
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> COsDnsNics::NicsSet: enter <%s> <%s>", a_szArg1 ? a_szArg1 : "",
           a_szArg2 ? a_szArg2 : "");
  return false;
}

bool COsDnsNics::NicsRevert(const char* a_szArg1, const char* a_szArg2) {
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> COsDnsNics::NicsRevert: enter <%s> <%s>", a_szArg1 ? a_szArg1 : "",
           a_szArg2 ? a_szArg2 : "");
  return false;
}

bool COsDnsNics::NicsGet(char*, unsigned long) { return false; }
