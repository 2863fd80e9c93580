// The network adapters of the mDNS discovery: one entry per IPv4 or IPv6
// address of an interface, each with its pair of UDP sockets on the mDNS
// port, in a locked list.
#ifndef OS_COSSOCKETINFOLIST_H
#define OS_COSSOCKETINFOLIST_H

#include <netinet/in.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "os/os_cosusb.h"

// Ways an adapter was seen to be reached; or-ed into an entry.
enum EOSUSBCAST : uint32_t {
  OS_USBCAST_NONE = 0,
  OS_USBCAST_UNICAST = 1,
  OS_USBCAST_MULTICAST = 2,
};

// One adapter address.  Only the family, the interface index, the wire and
// the socket addresses are filled on this platform.
struct SocketInfo {
  int32_t iFamily;         // AF_INET or AF_INET6
  uint32_t uIndex;         // the system's interface index
  EOSUSBWIRE eosusbwire;   // 2 ether, 4 wifi
  sockaddr_in sockaddrin;
  sockaddr_in6 sockaddrin6;
  char szSuffix[256];
  char szUnused[256];
  char szDescription[256];
  char szFriendlyName[256];
  char szGuid[64];
  OsUsbSsidName ossidname;
  uint32_t uMtu;
};

// One entry of the list.
struct SocketInfoList {
  uint8_t u8Unused;
  uint8_t u8Found;         // seen by the latest enumeration, or added lately
  uint32_t u32Cast;        // EOSUSBCAST bits
  SocketInfo socketinfo;
  int32_t iSocketReceive;  // bound to 5353 and joined to the group
  int32_t iSocketSend;     // multicast through this adapter
  bool blUnicast;
  int64_t i64AddedMs;      // monotonic milliseconds when it was added
};

typedef void (*OsSocketInfoRemovedCallback)(void* a_pvArgument, SocketInfoList* a_psocketinfolist);

class COsSocketInfoList {
 public:
  COsSocketInfoList() = default;
  // The sockets of entries still listed are not closed.
  ~COsSocketInfoList() = default;
  COsSocketInfoList(const COsSocketInfoList&) = delete;
  COsSocketInfoList& operator=(const COsSocketInfoList&) = delete;

  // Appends a copy stamped now, with its found mark set.
  bool Add(const SocketInfoList& a_entry);
  // Leaves the mDNS group and closes the sockets of the entry of the same
  // family and address, and drops it.
  void Remove(const SocketInfoList& a_entry, bool a_blLocked);
  // Reports and removes every entry without a found mark.
  bool RemoveAllUnusedAdapters(OsSocketInfoRemovedCallback a_pfnCallback, void* a_pvArgument, bool* a_pblRemoved);
  // Clears the found mark of the entries added 5 seconds ago or more.
  void ClearAllAdapterFound();
  void SetAdapterFound(SocketInfoList* a_pentry);
  void SetUnicast(SocketInfoList* a_pentry, bool a_blUnicast);
  void SetCast(const SocketInfoList* a_pentry, uint32_t a_u32Cast);

  // A walk under the list's lock: the caller unlocks in every case.
  SocketInfoList* GetFirstAndLock();
  SocketInfoList* GetNext(SocketInfoList* a_pentry);
  void Unlock();

  // True when both are of one family and have the same address.
  static bool SameAddress(const SocketInfo& a_a, const SocketInfo& a_b);
  // Leaves the group and closes both sockets of an entry.
  static void CloseEntry(SocketInfoList* a_pentry);

 private:
  std::mutex m_mutex;
  std::vector<SocketInfoList> m_entries;
};

#endif
