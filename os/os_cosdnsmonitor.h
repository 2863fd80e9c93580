// Network scanners found by DNS-SD: the system's browser program runs as a
// child in parsable, resolving mode ("dnsmonitor" keeps it running and
// queues its lines), and "popendata" turns the lines into device records,
// reports each scanner that comes or goes, and rewrites the service's
// net.list.
#ifndef OS_COSDNSMONITOR_H
#define OS_COSDNSMONITOR_H

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "os/os_cosusb.h"

class COsDeviceList;
class COsDnsNics;
class COsThread;
struct SocketInfo;

typedef void (*OsDnsMonitorCallback)(OsUsbFind* a_posusbfind, void* a_pvArgument);

// One browser line taken apart.
struct OsDnsBrowserLine {
  bool blAdd;                // "=": a resolved service
  bool blRemove;             // an event with '-'
  char szInterface[64];
  OsUsbFind osusbfind;       // wire, addresses, names and TXT keys
};

class COsDnsMonitor {
 public:
  static const int kServiceSlots = 8;
  static const unsigned long kLineSize = 1024;

  COsDnsMonitor(COsDeviceList* a_poslistSupported, COsDeviceList* a_poslistFilter);
  virtual ~COsDnsMonitor();
  COsDnsMonitor(const COsDnsMonitor&) = delete;
  COsDnsMonitor& operator=(const COsDnsMonitor&) = delete;

  bool MonitorStart(const char* a_szServices, OsDnsMonitorCallback a_pfnCallback, void* a_pvArgument);
  // Safe to call twice.
  void MonitorStop();
  bool ServiceAdd(const char* a_szName);
  void ServiceClear();
  const char* Service(int a_iSlot) const { return m_aszServices[a_iSlot]; }
  bool ForceUseDnsSd() const { return true; }
  // A copy of the discovered scanners that the caller deletes; null when
  // there is none.
  COsDeviceList* CacheGetSnapshot();
  void Dump();
  char* NicsGet();
  bool NicsSet(const char* a_szArg1, const char* a_szArg2);
  bool NicsRevert(const char* a_szArg1, const char* a_szArg2);
  bool NicsScanSsid(const char* a_szArg1, const char* a_szArg2, COsThread* a_posthread);

  // One browser line, taken apart; false for a line that is ignored.
  static bool ParseLine(const char* a_szLine, OsDnsBrowserLine* a_pline);
  // One browser line, applied to the list.
  void HandleLine(const char* a_szLine);

  static void* ProbeLaunchpad(void* a_pvThread);
  static void* PopenDataLinuxLaunchpad(void* a_pvThread);
  void ProbeDnssd(COsThread* a_posthread);
  void PopenDataLinux(COsThread* a_posthread);

 protected:
  // Starts the browser with its output on a pipe of the child object.
  virtual EOSSTS SpawnBrowser(COsThread* a_posthreadChild);
  // The adapter list.
  virtual COsDnsNics* NewNics(COsDeviceList* a_poslistFilter);
  // The adapter that an interface name of a browser line stands for: its
  // system index, and its description from the adapter list.
  virtual uint32_t InterfaceIndex(const char* a_szInterface);
  virtual bool FindAdapter(uint32_t a_uIndex, SocketInfo* a_pinfo);

 private:
  void RunBrowser(COsThread* a_posthreadPopen);
  COsThread* SpawnUnlessStopping();
  void EndChild(int a_iMilliseconds);
  void QueueLine(const char* a_szLine, COsThread* a_posthreadPopen);
  void Added(OsDnsBrowserLine* a_pline);
  void Removed(OsDnsBrowserLine* a_pline);
  // Fills the address a listed record lacks from a later line; true when
  // one was filled.
  static bool FillAddress(OsUsbFind* a_plisted, const OsUsbFind& a_record);
  void WriteNetList();

  COsDnsNics* m_posdnsnics = nullptr;
  COsThread* m_posthread = nullptr;
  std::atomic<bool> m_blStarted{false};
  char m_aszServices[kServiceSlots][32] = {};
  OsDnsMonitorCallback m_pfnCallback = nullptr;
  void* m_pvArgument = nullptr;
  COsDeviceList* m_poslistDiscovered = nullptr;
  COsDeviceList* m_poslistSupported;
  COsDeviceList* m_poslistFilter;
  char m_szProgram[512] = "/usr/bin/avahi-browse";
  // The browser child: made and restarted by "dnsmonitor", cancelled by a
  // stop; the mutex orders a restart against a stop.
  std::mutex m_mutexChild;
  COsThread* m_posthreadChild = nullptr;
  bool m_blStopping = false;
  // Lines from "dnsmonitor" to "popendata".
  std::mutex m_mutexQueue;
  std::deque<std::string> m_queue;
};

#endif
