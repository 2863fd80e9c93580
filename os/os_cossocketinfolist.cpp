/*
 * Keeps the mDNS adapter entries in one vector behind one mutex and closes their sockets as they
 * are removed. Entries are matched by family and address, except for the cast bits, which go by
 * interface index. A sweep needs its calls in order: ClearAllAdapterFound, SetAdapterFound for
 * each address still seen, then RemoveAllUnusedAdapters for what stayed unmarked. A walk holds the
 * mutex from GetFirstAndLock to Unlock, so the thread that walks must not call the locking methods
 * meanwhile.
 */
#include "os/os_cossocketinfolist.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cstring>

#include "os/os_coslog.h"
#include "os/os_costime.h"

namespace {

const long long kFreshMs = 5000;
const char kGroupIpv4[] = "224.0.0.251";
const char kGroupIpv6[] = "ff02::fb";

bool MdnsLogging() { return g_poslog && g_poslog->GetIsMdns(); }

// Needs the receive socket still open, since the membership belongs to that descriptor. A failed
// drop is logged and the caller goes on to close the socket.
void LeaveGroup(const SocketInfoList& a_entry) {
  const SocketInfo& info = a_entry.socketinfo;
  char address[INET6_ADDRSTRLEN] = "";
  if (info.iFamily == AF_INET) {
    inet_ntop(AF_INET, &info.sockaddrin.sin_addr, address, sizeof address);
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> mdns remove nic index=%u desc=%s ipv4=%s port=5353", info.uIndex,
             info.szDescription, address);
    ip_mreq request = {};
    inet_pton(AF_INET, kGroupIpv4, &request.imr_multiaddr);
    // IPv4 picks the interface by its own address, the IPv6 branch below by its index.
    request.imr_interface = info.sockaddrin.sin_addr;
    if (setsockopt(a_entry.iSocketReceive, IPPROTO_IP, IP_DROP_MEMBERSHIP, &request, sizeof request) != 0 &&
        MdnsLogging())
      OSLOGDBG(OS_LOG_INFO, "usbpnp>>> setsockopt(IP_DROP_MEMBERSHIP) failed: %u %s", info.uIndex,
               info.szDescription);
  } else if (info.iFamily == AF_INET6) {
    inet_ntop(AF_INET6, &info.sockaddrin6.sin6_addr, address, sizeof address);
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> mdns remove nic index=%u desc=%s ipv6=%s port=5353", info.uIndex,
             info.szDescription, address);
    ipv6_mreq request = {};
    inet_pton(AF_INET6, kGroupIpv6, &request.ipv6mr_multiaddr);
    request.ipv6mr_interface = info.uIndex;
    if (setsockopt(a_entry.iSocketReceive, IPPROTO_IPV6, IPV6_DROP_MEMBERSHIP, &request, sizeof request) != 0)
      OSLOG(OS_LOG_ERROR, "usbpnp>>> setsockopt(IPV6_DROP_MEMBERSHIP) failed: %u %s", info.uIndex,
            info.szDescription);
  }
}

}  // namespace

// Ports and interface indexes are not compared. An entry of any other family matches nothing, not
// even itself.
bool COsSocketInfoList::SameAddress(const SocketInfo& a_a, const SocketInfo& a_b) {
  if (a_a.iFamily != a_b.iFamily) return false;
  if (a_a.iFamily == AF_INET) return !memcmp(&a_a.sockaddrin.sin_addr, &a_b.sockaddrin.sin_addr, 4);
  if (a_a.iFamily == AF_INET6) return !memcmp(&a_a.sockaddrin6.sin6_addr, &a_b.sockaddrin6.sin6_addr, 16);
  return false;
}

// Leaves the group before closing, as the drop needs the descriptor. Setting both to -1 makes a
// second call on the same entry do nothing.
void COsSocketInfoList::CloseEntry(SocketInfoList* a_pentry) {
  if (a_pentry->iSocketReceive >= 0) {
    LeaveGroup(*a_pentry);
    close(a_pentry->iSocketReceive);
  }
  if (a_pentry->iSocketSend >= 0) close(a_pentry->iSocketSend);
  a_pentry->iSocketReceive = a_pentry->iSocketSend = -1;
}

// The copy carries the same descriptor numbers as the caller's entry, so the list closes them
// later and the caller must not. Duplicates are not looked for.
bool COsSocketInfoList::Add(const SocketInfoList& a_entry) {
  std::lock_guard<std::mutex> guard(m_mutex);
  SocketInfoList entry = a_entry;
  entry.u8Found = 1;
  entry.i64AddedMs = OsTimeMonotonicMs();
  m_entries.push_back(entry);
  return true;
}

// The entry of that family and address: an interface's other addresses
// keep their entries and sockets.
void COsSocketInfoList::Remove(const SocketInfoList& a_entry, bool a_blLocked) {
  // With a_blLocked the caller already holds m_mutex, which is not recursive; locking it again
  // here would deadlock.
  std::unique_lock<std::mutex> lock(m_mutex, std::defer_lock);
  if (!a_blLocked) lock.lock();
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if (!SameAddress(it->socketinfo, a_entry.socketinfo)) continue;
    CloseEntry(&*it);
    m_entries.erase(it);
    return;
  }
}

bool COsSocketInfoList::RemoveAllUnusedAdapters(OsSocketInfoRemovedCallback a_pfnCallback, void* a_pvArgument,
                                                bool* a_pblRemoved) {
  std::lock_guard<std::mutex> guard(m_mutex);
  for (size_t i = 0; i < m_entries.size();) {
    if (m_entries[i].u8Found) {
      ++i;
      continue;
    }
    // The callback gets a copy, with the descriptors still open, before Remove closes and erases
    // the entry. It runs under the lock and must not call back into a locking method.
    SocketInfoList copy = m_entries[i];
    if (a_pfnCallback) a_pfnCallback(a_pvArgument, &copy);
    Remove(copy, true);
    if (a_pblRemoved) *a_pblRemoved = true;
    // The erase shifted the later entries down, so the scan starts over.
    i = 0;
  }
  return true;
}

void COsSocketInfoList::ClearAllAdapterFound() {
  std::lock_guard<std::mutex> guard(m_mutex);
  long long now = OsTimeMonotonicMs();
  // An entry added at 10000 keeps its mark at 14999 and loses it at 15000, so an enumeration begun
  // before the adapter was added does not sweep it out.
  for (SocketInfoList& entry : m_entries)
    if (now - entry.i64AddedMs >= kFreshMs) entry.u8Found = 0;
}

void COsSocketInfoList::SetAdapterFound(SocketInfoList* a_pentry) {
  std::lock_guard<std::mutex> guard(m_mutex);
  for (SocketInfoList& entry : m_entries)
    if (SameAddress(entry.socketinfo, a_pentry->socketinfo)) entry.u8Found = 1;
}

void COsSocketInfoList::SetUnicast(SocketInfoList* a_pentry, bool a_blUnicast) {
  std::lock_guard<std::mutex> guard(m_mutex);
  for (SocketInfoList& entry : m_entries)
    if (SameAddress(entry.socketinfo, a_pentry->socketinfo)) entry.blUnicast = a_blUnicast;
}

void COsSocketInfoList::SetCast(const SocketInfoList* a_pentry, uint32_t a_u32Cast) {
  std::lock_guard<std::mutex> guard(m_mutex);
  for (SocketInfoList& entry : m_entries) {
    if (entry.socketinfo.uIndex != a_pentry->socketinfo.uIndex) continue;
    // Bits gather: unicast 1, then multicast 2, gives 3. The first entry of that interface takes
    // them, and its other addresses stay as they are.
    entry.u32Cast |= a_u32Cast;
    return;
  }
}

// The lock is taken even when the list is empty and null comes back, so Unlock must follow either
// way.
SocketInfoList* COsSocketInfoList::GetFirstAndLock() {
  m_mutex.lock();
  return m_entries.empty() ? nullptr : &m_entries[0];
}

SocketInfoList* COsSocketInfoList::GetNext(SocketInfoList* a_pentry) {
  if (!a_pentry || m_entries.empty()) return nullptr;
  // The index comes from the pointer's distance to the first element, so a_pentry must point into
  // this vector, not to a copy.
  size_t next = (size_t)(a_pentry - &m_entries[0]) + 1;
  return next < m_entries.size() ? &m_entries[next] : nullptr;
}

void COsSocketInfoList::Unlock() { m_mutex.unlock(); }
