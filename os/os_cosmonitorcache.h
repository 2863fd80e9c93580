// One cache entry per scanner the device monitor has seen connected, and
// the locked list of them.  An entry opens a monitoring session with the
// scanner's own device library (USB buttons through "ScannerEntry", network
// scanners through "DeviceEventHttp"), keeps it alive from a reconnection
// thread, sends the operator panel's buttons, records button presses and
// starts their programs, and passes the desktop's user on.
#ifndef OS_COSMONITORCACHE_H
#define OS_COSMONITORCACHE_H

#include <cstddef>
#include <cstdint>

#include "os/os_cosusb.h"
#include "os/os_types.h"

class COsFile;
class COsLnk;
class COsThread;
struct COsMonitorCacheBody;

typedef EOSSTS (*OsMonitorCacheCallback)(void* a_pvArgument);

class COsMonitorCache {
 public:
  COsMonitorCache(bool a_blSpawn, const char* a_szRecord, const char* a_szLoggedIn, const char* a_szSessionId,
                  const char* a_szUserName, OsMonitorCacheCallback a_pfnCallback, void* a_pvArgument);
  ~COsMonitorCache();
  COsMonitorCache(const COsMonitorCache&) = delete;
  COsMonitorCache& operator=(const COsMonitorCache&) = delete;

  bool IsValid() const { return m_pbody != nullptr; }
  EOSUSBWIRE GetWire();
  uint32_t GetVid();
  uint32_t GetPid();
  const char* GetSerialnumber();
  // The scanner's text as its creator passed it.
  const char* GetRecord();

  // One task to the library entry; the reply text (the library's, or the
  // constant fail reply).
  const char* DeviceEntry(char* a_szTask, size_t a_size, int a_iTries, int a_iMs);
  // Whether a PnP-list entry text names this entry's scanner.
  bool CheckPnpList(const char* a_szText);

  // Callbacks the device library calls on its own threads.
  static int ConnectionChangeLaunchpad(const char* a_szText);
  void ConnectionChange(const char* a_szText);
  static int ButtonEventLaunchpad(const char* a_szText, OsUsbFind* a_posusbfind);
  void ButtonEvent(const char* a_szText, OsUsbFind* a_posusbfind);

  void ReconnectionStart();
  bool ReconnectionStop();
  static void* ReconnectionThreadLaunchpad(void* a_pvThread);
  void ReconnectionThread(COsThread* a_posthread);
  // Whether a reconnection thread runs for this entry.
  bool HasReconnectionThread();

  // True when the attempt is finished; false to try again after *delay ms.
  bool InitializeButtonMonitoring(int* a_piDelay);
  // Closes the library session; with a record, only for the record's ids.
  bool CleanupButtonMonitoring(OsUsbFind* a_posusbfind);
  // Null texts send the stored user again.
  void MonitorUserChanged(const char* a_szLoggedIn, const char* a_szSessionId, const char* a_szUserName);

  // The operator panel's buttons.
  bool UpdateOcp(bool a_blLock);
  static EOSSTS UpdateOcpLaunchpad(void* a_pvOsFile);
  bool ButtonFind(const char* a_szText, char* a_szButton, size_t a_size);
  static bool Spawn(const char* a_szButton, int a_iFlags);

 private:
  bool UsbPath(const char* a_szFolder, int* a_piDelay, bool* a_pblCleanup);
  bool NetworkPath(int* a_piDelay, bool* a_pblCleanup);
  void WriteMonitoringEvent(const char* a_szFolder);
  bool LoadLibrary(const char* a_szPath, const char* a_szEntry, bool* a_pblCleanup);
  bool SendOpening(const char* a_szTask, const char* a_szWhat);
  void SendClosing(const char* a_szTask, const char* a_szWhat);
  void WatchButtons(const char* a_szPath);
  bool SendPanel(const char* a_szText);
  // Writes user.list and, while monitoring, tells the library; within the
  // session.
  void TellUser();

  COsMonitorCacheBody* m_pbody;
};

class COsMonitorCacheMgr {
 public:
  COsMonitorCacheMgr();
  ~COsMonitorCacheMgr();
  COsMonitorCacheMgr(const COsMonitorCacheMgr&) = delete;
  COsMonitorCacheMgr& operator=(const COsMonitorCacheMgr&) = delete;

  COsMonitorCache* New(bool a_blSpawn, bool a_blPrefer, const char* a_szRecord, const char* a_szLoggedIn,
                       const char* a_szSessionId, const char* a_szUserName, OsMonitorCacheCallback a_pfnCallback,
                       void* a_pvArgument);
  void Delete(COsMonitorCache** a_pposmonitorcache);
  // Finds the first entry whose CheckPnpList accepts the text and deletes
  // it, the find and the unlinking under one hold of the list; false when
  // none matched.
  bool DeleteMatching(const char* a_szText);
  // Deletes the first (newest) entry; false when there is none.
  bool DeleteFirst();

  // The caller always ends a walk with Unlock, also after a null first.
  COsMonitorCache* GetFirstAndLock(const char* a_szFunction, const char* a_szFile, int a_iLine);
  COsMonitorCache* GetNext();
  void Unlock();

 private:
  void Destroy(COsMonitorCache* a_posmonitorcache, bool a_blHandOn);
  void HandOnThread(EOSUSBWIRE a_eosusbwire, uint32_t a_u32Vid, uint32_t a_u32Pid, const char* a_szSerial);

  COsLnk* m_poslnk;
  void* m_pvCurrent;
};

// The scanner service's watcher of the lists folder's events files: a
// file written in the last three seconds starts the program it names.
EOSSTS EventStartProgramLaunchpad(void* a_pvOsFile);
// Replaces an events record whose program its writer starts itself; the
// events watcher does not start it a second time for this write.
EOSSTS OsMonitorCacheWriteStartedEvents(const char* a_szPath, const char* a_szText);

// The entries alive in the process: a library callback's argument counts
// only when it names one, and an entry is destroyed only once no callback
// runs on it.
namespace osmonitorcache {
// Registers a live entry.
void Register(COsMonitorCache* a_posmonitorcache);
// Forgets it, then waits until no callback runs on it.
void Unregister(COsMonitorCache* a_posmonitorcache);
// The entry the address names, held for a callback, or null.
COsMonitorCache* Acquire(unsigned long long a_u64Address);
void Release(COsMonitorCache* a_posmonitorcache);
}  // namespace osmonitorcache

#endif
