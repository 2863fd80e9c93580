// The device monitor of a facade built in monitor modes 1 to 4.  In mode 2
// it is the heart of the scanner service: it loads the filters that clients
// wrote, runs the sources its wire mask allows, keeps the service's list
// files and holds the online marker.  In the client modes it learns of
// devices through the files the service writes.
#ifndef OS_COSMONITOR_H
#define OS_COSMONITOR_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "os/os_cosusb.h"
#include "os/os_types.h"

struct WebApiData;

class COsDeviceList;
class COsDnsMonitor;
class COsDnsResolver;
class COsFile;
class COsMonitorCacheMgr;
class COsMonitorOnline;
class COsThread;
class COsUsbMonitor;
class COsUsbNewPnpList;
class COsUsbPnpList;

// The wires the service watches, as its mode-2 monitor last decided them;
// the DNS resolver reads it.
extern std::atomic<uint32_t> g_u32OsMonitorWireMask;

// The desktop's user as the monitor last heard of it.
struct OsMonitorUser {
  char szLoggedIn[16];
  char szSessionId[16];
  char szUser[256];
};

class COsMonitor {
 public:
  // Bits of the wire mask.
  enum : uint32_t { kMaskUsb = 1, kMaskMdns = 2, kMaskStaticip = 4, kMaskForced = 8 };
  static const int kFolderTableSize = 128;

  COsMonitor(EOSUSBMONITORMODE a_eosusbmonitormode, const char* a_szDeviceList, const char* a_szName,
             OsUsbMonitorCallback a_pfnCallback, const void* a_pvArgument, bool a_blButtons, char* a_szStatus,
             size_t a_sizeStatus, bool a_blUseNewPnpList, bool a_blSkipStale);
  ~COsMonitor();
  COsMonitor(const COsMonitor&) = delete;
  COsMonitor& operator=(const COsMonitor&) = delete;

  // The argument has no effect; true on success.
  bool MonitorStart(bool a_blUnused);
  void MonitorStop();
  // Whether some installed model uses the scanner service and is network
  // capable.
  static bool IsNetworkNeeded();
  // The wire mask mode 2 starts from: VSQ_MONITORMASK, ForceMonitorMask and
  // the platform's rule, before the filters are looked at.
  static uint32_t InitialWireMask();

  // The filter files of the scanner-service folder.
  bool FilterLoad(bool a_blSkip, char* a_szReply, unsigned long a_u32Size);
  bool FilterAdd(const char* a_szFilter);
  void FilterRemove(const char* a_szFilter);
  const char* FilterGet();
  // The scanner-service folder's "filters" folder (or VSQ_MONITORFOLDER).
  const char* FiltersFolder() const;

  // Sets this model's filter and waits for the scanner service to take it
  // into account: the caller's text (no reply pointer), the library's USB
  // devices (no pairing id) or the scanner a pairing id names.  0, the
  // failing step's status, 4 busy or 16 not the owner.
  EOSSTS FilterSet(const char* a_szFilter, const char* a_szPairingId, const char* a_szNoWait, char** a_pszReply,
                   const char* a_szDisplayImage, const char* a_szDisplayString);
  // A new list of device records that the caller deletes: from the
  // service's list files, the connected list, the filters or the mDNS
  // source; null when there is nothing to report.
  COsDeviceList* MonitorGetSnapshot(bool a_blFromService, bool a_blConnected, EOSUSBWIRE a_eosusbwire);
  // The adapter requests: the service's nic.list for a filter client, the
  // mDNS source's in the service.
  char* NicsGet();
  bool NicsSet(const char* a_szArg1, const char* a_szArg2);
  bool NicsRevert(const char* a_szArg1, const char* a_szArg2);
  bool NicsScanSsid(const char* a_szArg1, const char* a_szArg2, COsThread* a_posthread);

  // Arrival and removal in the service: the sources' reports, the
  // connected-device list and the per-model ".pnp.list" files.
  void CallbackUsb(OsUsbFind* a_posusbfind);
  void CallbackDns(OsUsbFind* a_posusbfind);
  bool CacheAdd(OsUsbFind* a_posusbfind, OsUsbFind* a_posusbfindOut, bool* a_pblKnown);
  void CacheRemove(OsUsbFind* a_posusbfind);
  bool UpdatePnpListFiles(OsUsbFind* a_posusbfind);
  bool CacheRefresh();
  // The service's own client callback: caches made and deleted.
  int MonitorCallback(const char* a_szText);
  int EventConnected(const char* a_szText);
  int EventDisconnected(const char* a_szText);
  int EventButton(const char* a_szText);
  // The client's "monitoring" callback, once per start.
  int EventSendMonitoring();
  static EOSSTS EventSendMonitoringLaunchpad(void* a_pvMonitor);
  // The client watchers' changes.
  EOSSTS MonitorNewPnpListRegistercallback(const char* a_szText);
  EOSSTS MonitorPnpListRegistercallback(COsFile* a_posfile);
  // The legacy list's change text: "<device>" entries with their "<pnp>".
  void MonitorPnpListChanges(const char* a_szChanges);
  void MonitorUserChanged(const char* a_szLoggedIn, const char* a_szSessionId, const char* a_szUser);

  // Launch pads: each hands its argument back to the monitor.
  static void CallbackUsbLaunchpad(OsUsbFind* a_posusbfind, void* a_pvMonitor);
  static void CallbackDnsLaunchpad(OsUsbFind* a_posusbfind, void* a_pvMonitor);
  static int MonitorCallbackLaunchpad(const char* a_szText, void* a_pvMonitor);
  static EOSSTS MonitorNewPnpListRegistercallbackLaunchpad(void* a_pvMonitor, const char* a_szText);
  static EOSSTS MonitorPnpListRegistercallbackLaunchpad(void* a_pvOsFile);
  static void* StaticipLaunchpad(void* a_pvThread);
  // The static-IP probe thread's procedure.
  void Staticip(COsThread* a_posthread);

  // Changes that the scanner service's lists report go to this procedure.
  void MonitorNewPnpListSetCallback(EOSSTS (*a_pfnProcedure)(void*), void* a_pvArgument, COsUsb* a_posusbOwner);

  // False when construction ended early.
  bool IsValid() const { return m_blValid; }
  EOSUSBMONITORMODE Mode() const { return m_eosusbmonitormode; }
  const char* Name() const { return m_szName; }
  OsUsbMonitorCallback Callback() const { return m_pfnCallback; }
  const void* Argument() const { return m_pvArgument; }
  EOSSTS (*ConnectionCallback() const)(void*) { return m_pfnConnectionChanged; }
  void* ConnectionArgument() const { return m_pvConnectionChanged; }
  uint32_t WireMask() const { return m_u32WireMask; }
  COsDeviceList* FilterList() const { return m_poslistFilter; }
  COsDeviceList* SupportedList() const { return m_poslistSupported; }
  COsUsbMonitor* UsbSource() const { return m_posusbmonitor; }
  COsDnsMonitor* MdnsSource() const { return m_posdnsmonitor; }
  COsThread* StaticipThread() const { return m_posthreadStaticip; }
  COsMonitorOnline* Online() const { return m_posmonitoronline; }
  COsDeviceList* ConnectedList() const { return m_poslistConnected; }
  COsMonitorCacheMgr* CacheMgr() const { return m_poscachemgr; }
  void CopyUser(OsMonitorUser* a_puser);
  // The model folders the filters named, in first-seen order.
  const char* Folder(int a_iIndex) const;

 private:
  void FilterSetDisplay(const char* a_szImage, const char* a_szString);
  EOSSTS FilterSetCallerText(const char* a_szFilter, const std::string& a_filter, const std::string& a_pnpList);
  EOSSTS FilterSetDevices(const char* a_szPairingId, const char* a_szNoWait, char** a_pszReply,
                          const std::string& a_model, const std::string& a_filter, const std::string& a_pnpList,
                          const std::string& a_pi, const std::string& a_piStatus, const std::string& a_inquiry);
  EOSSTS FilterSetUsb(const char* a_szNoWait, char** a_pszReply, const std::string& a_model,
                      const std::string& a_filter, const std::string& a_pnpList, const std::string& a_pi,
                      const std::string& a_piStatus, const std::string& a_inquiry, bool* a_pblSingleUser,
                      WebApiData* a_pwebapidata, OsUsbFind** a_ppaosusbfind);
  EOSSTS FilterSetFindScanner(const char* a_szPairingId, const std::string& a_pi, const std::string& a_piStatus,
                              bool* a_pblSingleUser, WebApiData* a_pwebapidata, OsUsbFind** a_ppaosusbfind);
  EOSSTS FilterSetBounce2(const WebApiData& a_webapidata, OsUsbFind* a_aosusbfind, char** a_pszReply,
                          const std::string& a_filter, const std::string& a_pnpList);
  EOSSTS FilterSetPairingStatus(EOSSTS a_sts, bool a_blSingleUser, const std::string& a_model,
                                const std::string& a_piStatus);
  bool ConstructLists();
  bool ConstructFilterClient(const char* a_szDeviceList);
  bool ConstructService(char* a_szStatus, size_t a_sizeStatus, bool a_blSkipStale);
  void KeepNetworkBitsForFilters();
  bool StartService();
  bool StartClient();
  void DeleteServiceFiles(bool a_blPnpLists);
  void SweepServiceFolders() const;
  void RecordFolder(const char* a_szFolder);
  bool LoadFilterFile(const char* a_szName, const char* a_szPath, COsFile* a_posfileLibrary);
  void DeleteStaleFilter(const char* a_szName, const char* a_szPath);
  void Notify(const char* a_szEvent, const OsUsbFind& a_record);
  void UsbAdded(OsUsbFind* a_posusbfind, OsUsbFind* a_pscratch);
  void UsbRemoved(OsUsbFind* a_posusbfind, OsUsbFind* a_pscratch);
  bool TakeConnected(OsUsbFind* a_posusbfind, OsUsbFind* a_pcopy);
  // Deletes the first cache that takes the record's entry for its own.
  void DeleteConfigOnlyCache(const OsUsbFind& a_record);
  void CloseWorseWire(OsUsbFind* a_posusbfind);
  bool InsertConnected(OsUsbFind* a_posusbfind);
  void SetUserName(const char* a_szUser);
  std::string UserName();
  void CallClient(const std::string& a_text);
  void CallPnp(int a_iEvent);
  void NewPnpListEvent(const char* a_szText);
  void NewPnpListChange();
  void NewPnpListRecord(OsUsbFind* a_posusbfind);
  void SendUnregister();
  void CheckOwner(const OsUsbFind& a_record);
  void StartButtonProgram(const char* a_szEvent, const std::string& a_connected);
  void LegacyChange(const char* a_szChanges, const char* a_szDevice);
  void LegacyButton(const char* a_szDevice, const std::string& a_user);
  // The resolver, made on first use.
  COsDnsResolver* Resolver();
  COsDeviceList* SnapshotFromListFile(const char* a_szName, EOSUSBWIRE a_eosusbwire);
  void ResolveStaticipHosts(COsDeviceList* a_poslistWorking);
  COsDeviceList* KeepSupported(COsDeviceList* a_poslistWorking, EOSUSBWIRE a_eosusbwire);
  bool WriteNetRequest(const char* a_szPath, const char* a_szText);

  EOSUSBMONITORMODE m_eosusbmonitormode;
  bool m_blValid = false;
  COsUsbMonitor* m_posusbmonitor = nullptr;
  COsThread* m_posthreadStaticip = nullptr;
  std::atomic<bool> m_blStaticipRunning{false};
  COsDnsMonitor* m_posdnsmonitor = nullptr;
  COsDeviceList* m_poslistFilter = nullptr;
  COsDeviceList* m_poslistSupported = nullptr;
  // Made on first use by the snapshot and the client watchers' threads.
  std::mutex m_mutexResolver;
  COsDnsResolver* m_posdnsresolver = nullptr;
  std::atomic<bool> m_blNotOwner{false};
  COsDeviceList* m_poslistConnected = nullptr;
  void volatile* m_pvCallbackLock = nullptr;
  std::atomic<bool> m_blStop{false};
  char m_szFilters[512] = "";
  char m_szFilterText[8192] = "";
  char m_szName[64] = "";
  OsUsbMonitorCallback m_pfnCallback = nullptr;
  const void* m_pvArgument = nullptr;
  bool m_blButtons = false;
  EOSSTS (*m_pfnConnectionChanged)(void*) = nullptr;
  void* m_pvConnectionChanged = nullptr;
  COsUsb* m_posusbOwner = nullptr;
  COsUsbPnpList* m_posusbpnplist = nullptr;
  COsUsbNewPnpList* m_posusbnewpnplist = nullptr;
  COsFile* m_posfileEvents = nullptr;
  bool m_blUseNewPnpList = false;
  COsMonitorCacheMgr* m_poscachemgr = nullptr;
  // The user texts are read by the sources' and watchers' threads.
  std::mutex m_mutexUser;
  char m_szLoggedIn[16] = "";
  char m_szSessionId[16] = "";
  char m_szUser[256] = "";
  char* m_szLastFilter = nullptr;
  char m_aszFolders[kFolderTableSize][64] = {};
  COsMonitorOnline* m_posmonitoronline = nullptr;
  std::atomic<bool> m_blMonitoringSeen{false};
  std::atomic<bool> m_blMonitoringSent{false};
  std::atomic<bool> m_blUnregistered{false};
  uint32_t m_u32WireMask = 0;
};

// A model's files are matched by a pattern built from its name: only a
// name that is one plain path component, without pattern characters, may
// build one, or a file named "*.filter" would reach every model's files.
bool OsMonitorIsPlainName(const char* a_szName);

// Writes a model's filter file: the text goes whole to a new file of the
// filters folder, renamed over the name while byte 0 of the file it
// replaces is held, so that the service, FilterGet and the snapshots (who
// read it under that lock) see the old filter or the new one, and a writer
// killed at any instant leaves one of them, never a filter emptied or cut
// across restarts.  Every writer of a filter file, in the clients (the
// handshake) and in the service (the event channel), writes it here: one
// that wrote in place would write into a file no longer named.  0; the
// lock's status when byte 0 is not had in time; 1 when the text was not
// written whole, the filter then as it was.
EOSSTS OsMonitorWriteFilter(const char* a_szPath, const char* a_szText, int a_iLockTimeoutMs);

// A pairing id's addresses: up to eight tokens separated by blanks, a token
// of exactly eight hexadecimal digits (O, L and I read as 0, 1 and 1) read
// as an IPv4 address.
std::string OsMonitorPairingAddress(const std::string& a_token);
std::vector<std::string> OsMonitorPairingAddresses(const char* a_szPairingId);

#endif
