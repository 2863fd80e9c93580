// The state of one cache entry, shared by the entry's sources.
#ifndef OS_COSMONITORCACHE_BODY_H
#define OS_COSMONITORCACHE_BODY_H

#include <atomic>
#include <cstdint>
#include <mutex>

#include "os/os_cosmonitorcache.h"

class COsUsbPnpList;

typedef char* (*OsMonitorCacheEntry)(char* a_szTask);

struct COsMonitorCacheBody {
  char szRecord[65536];
  COsFile* posfileLibrary;
  char szLibrary[512];
  COsFile* posfileButtons;
  const char* szEntryName;
  OsMonitorCacheEntry pfnEntry;
  int32_t iTaskCounter;
  // The library session: initialization holds it throughout, a cleanup
  // for as long as it runs (so the two never work on one library at once).
  std::mutex mutexSession;
  // Concurrent ReconnectionStop calls take turns.
  std::mutex mutexReconnection;
  COsUsbPnpList* posusbpnplist;
  bool blSpawn;
  std::atomic<uint16_t> u16ButtonsSum;
  char szPanelTask[65536];
  std::atomic<bool> blInterfaceOpen;
  std::atomic<bool> blSessionOpen;
  std::atomic<bool> blMonitoring;
  // The user texts, read by button events on the library's threads.
  std::mutex mutexUser;
  char szLoggedIn[16];
  char szSessionId[16];
  char szUserName[256];
  std::atomic<uint32_t> u32EventNumber;
  // The reconnection thread; the pointer is read by library callbacks.
  std::mutex mutexThread;
  COsThread* posthread;
  std::atomic<bool> blThreadStarted;
  EOSUSBWIRE eosusbwire;
  uint32_t u32Vid;
  uint32_t u32Pid;
  char szSerialNumber[256];
  OsMonitorCacheCallback pfnCallback;
  void* pvArgument;
};

// The reconnection thread the calling thread is, or null.
extern thread_local COsThread* t_posthreadReconnection;

// The paths an entry uses: the service's filters and lists folders under
// RootCommonDirectory, and a file of them named after the model folder.
void OsMonitorCacheFiltersPath(char* a_szPath, size_t a_size, const char* a_szFolder, const char* a_szSuffix);
void OsMonitorCacheListsPath(char* a_szPath, size_t a_size, const char* a_szName);

// The live entry a library callback's text names by its address, held
// until osmonitorcache::Release; null (logged) for any other address.
COsMonitorCache* OsMonitorCacheFromCallback(const char* a_szText, const char* a_szCallback);

// The wire a record text names by its wire element; 0 for none.
EOSUSBWIRE OsMonitorCacheWireOf(const char* a_szText);

#endif
