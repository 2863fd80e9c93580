// The machine's network adapters for the mDNS discovery: one entry per
// adapter address with its sockets on the mDNS groups, refreshed at most
// every 5 seconds; the udev watcher of adapters that keeps the service's
// nic.list; and the reason the discovery's threads are told to end or to
// rescan.
#ifndef OS_COSDNSNICS_H
#define OS_COSDNSNICS_H

#include <atomic>
#include <cstdint>

#include "os/os_cossocketinfolist.h"

class COsDeviceList;
class COsLinuxUdevadm;
class COsThread;

enum EOSDNSCANCEL : uint32_t {
  OSDNS_CANCEL_NONE = 0,
  OSDNS_CANCEL_EXIT = 1,
  OSDNS_CANCEL_UPDATE = 2,
  OSDNS_CANCEL_SCANSSID = 3,
};

class COsDnsNics {
 public:
  static const int kForcedMax = 64;

  explicit COsDnsNics(COsDeviceList* a_poslistFilter);
  virtual ~COsDnsNics();
  COsDnsNics(const COsDnsNics&) = delete;
  COsDnsNics& operator=(const COsDnsNics&) = delete;

  // Enumerates the adapters (at most once in 5 seconds in the process);
  // false on this platform, where it writes no file: whether anything
  // changed is in a_pblChanged.
  bool UpdateList(bool* a_pblChanged, OsSocketInfoRemovedCallback a_pfnCallback, void* a_pvArgument);
  bool AddAdapter(const SocketInfo& a_info, bool* a_pblAdded);
  bool Find(const SocketInfo& a_info);
  bool FindSocketInfo(uint32_t a_uIndex, SocketInfo* a_pinfo);
  void Remove(const SocketInfo& a_info);
  SocketInfoList* GetFirstAndLock();
  SocketInfoList* GetNext(SocketInfoList* a_pentry);
  void Unlock();

  bool NetworkMonitorStart();
  void NetworkMonitorStop(void* a_pvUnused = nullptr);
  void Cancel(EOSDNSCANCEL a_eReason);
  EOSDNSCANCEL CancelReason(unsigned long* a_pu64Detail);
  void CancelClear(unsigned long* a_pu64Detail);

  bool NicsScanSsid(const char* a_szWhat, const char* a_szArg2, COsThread* a_posthread);
  bool NicsSet(const char* a_szArg1, const char* a_szArg2);
  bool NicsRevert(const char* a_szArg1, const char* a_szArg2);
  bool NicsGet(char* a_szBuffer, unsigned long a_u32Size);
  void Dump() {}

  // The interface indexes that ForceNetAdapterIndex allows, 0-terminated.
  const uint32_t* ForcedIndexes() const { return m_auForced; }
  // The wire of an interface by its name: "en..." is Ethernet, any other
  // name Wi-Fi.
  static EOSUSBWIRE WireOfInterface(const char* a_szName);

 protected:
  // The udev watcher of adapters.
  virtual COsLinuxUdevadm* NewNicMonitor(COsDeviceList* a_poslistFilter);

 private:
  bool Forced(uint32_t a_uIndex) const;
  int OpenReceiveSocket(const SocketInfo& a_info);
  int OpenSendSocket(const SocketInfo& a_info);

  COsSocketInfoList* m_possocketinfolist = nullptr;
  std::atomic<EOSDNSCANCEL> m_eCancel{OSDNS_CANCEL_NONE};
  uint32_t m_auForced[kForcedMax + 1] = {};
  COsDeviceList* m_poslistFilter;
  std::atomic<unsigned long> m_u64ScanSsidTime{0};
  COsLinuxUdevadm* m_posnicmonitor = nullptr;
};

#endif
