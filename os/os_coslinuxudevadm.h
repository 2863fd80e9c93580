// The udev event stream of udevadm, read line by line in a thread of its
// own: for the USB wire each supported scanner that comes or goes is
// reported to a callback and the service's usb.list is rewritten; for the
// network wires each Ethernet or Wi-Fi adapter that comes or goes is kept
// in the service's nic.list.
#ifndef OS_COSLINUXUDEVADM_H
#define OS_COSLINUXUDEVADM_H

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "os/os_cosusb.h"
#include "os/os_types.h"

class COsDeviceList;
class COsLinuxLsUsb;
class COsThread;
class COsXmlTask;

typedef void (*OsUsbMonitorFindCallback)(OsUsbFind* a_posusbfind, void* a_pvArgument);

class COsLinuxUdevadm {
 public:
  explicit COsLinuxUdevadm(COsDeviceList* a_poslistSupported);
  virtual ~COsLinuxUdevadm();
  COsLinuxUdevadm(const COsLinuxUdevadm&) = delete;
  COsLinuxUdevadm& operator=(const COsLinuxUdevadm&) = delete;

  // Starts the reader thread; for the USB wire it then reports the devices
  // attached now (and, by choice, keeps them in the list).
  bool MonitorStart(EOSUSBWIRE a_eosusbwire, COsDeviceList* a_poslist, OsUsbMonitorFindCallback a_pfnCallback,
                    void* a_pvArgument);
  // Never from the reader thread.
  void MonitorStop();
  // One line of udevadm's output; true when it completed a reportable USB
  // event.
  bool ParseLineUsb(OsUsbFind* a_posusbfind, const char* a_szLine);

  // One line of udevadm's output; true when it completed an event of an
  // adapter whose name was recognised.
  bool ParseLineNic(OsUsbFind* a_posusbfind, const char* a_szLine);

  void MonitorUdevadmUsb(COsThread* a_posthread);
  static void* MonitorUdevadmUsbLaunchpad(void* a_pvThread);
  void MonitorUdevadmNic(COsThread* a_posthread);
  static void* MonitorUdevadmNicLaunchpad(void* a_pvThread);

 protected:
  // Starts udevadm monitor with its output on a pipe of the child object.
  virtual EOSSTS SpawnUdevadm(COsThread* a_posthreadChild);
  // The lister of the devices attached at the start.
  virtual COsLinuxLsUsb* NewLsUsb(COsDeviceList* a_poslistSupported);
  // Appends the wireless networks of a Wi-Fi adapter to the adapter list,
  // keeping SsidReserve() characters free for the rest of the list.
  virtual void ScanSsids(const char* a_szInterface, COsXmlTask* a_posxmltask);
  unsigned long SsidReserve() const { return m_u64SsidReserve; }

 private:
  void EnumerateAttached();
  void ApplyEvent(OsUsbFind* a_posusbfind);
  void Report(OsUsbFind* a_posusbfind);
  bool ReadLine(COsThread* a_posthreadChild, char* a_szLine, unsigned long a_u32Size);
  // The reader's child with udevadm started; null when it could not start
  // or a stop came first.
  COsThread* StartChild();
  void ApplyNicEvent(OsUsbFind* a_posusbfind, COsXmlTask* a_posxmltask);
  void BuildNicList(COsXmlTask* a_posxmltask);

  // Where a line of udevadm's output stands in an event block.
  enum class EventLine { kBegin, kOutside, kEnd, kProperty };
  // The lines both readers share: a "UDEV " header begins an event (the
  // record zeroed, its action taken from the header), a line shorter than 3
  // characters ends it, and outside an event only a line naming the
  // subsystem (such as "(usb)") counts.
  EventLine ReadEventLine(OsUsbFind* a_posusbfind, const char* a_szLine, const char* a_szSubsystem);
  static bool StartsWith(const char* a_szLine, const char* a_szPrefix);
  // A property's value up to its line end, bounded to the field.
  static void CopyValue(char* a_szField, size_t a_size, const char* a_szValue);

  EOSUSBWIRE m_eosusbwire = OS_USBWIRE_UNDEFINED;
  COsDeviceList* m_poslist = nullptr;
  COsDeviceList* m_poslistSupported;
  // Made by the reader thread, read by MonitorStop to cancel its read.
  std::atomic<COsThread*> m_posthreadChild{nullptr};
  COsThread* m_posthread = nullptr;
  // Orders the reader's start of the child against a stop.
  std::mutex m_mutexChild;
  bool m_blStopping = false;
  std::atomic<bool> m_blStarted{false};
  bool m_blInEvent = false;
  OsUsbMonitorFindCallback m_pfnCallback = nullptr;
  void* m_pvArgument = nullptr;
  void volatile* m_pvCallbackLock = nullptr;
  // The adapters the network reader keeps, and the nic.list text last
  // written (compared whole: two lists can share a checksum).
  COsDeviceList* m_poslistNics = nullptr;
  std::string m_strNicList;
  // The room the adapter list keeps past the networks being scanned.
  unsigned long m_u64SsidReserve = 0;
};

#endif
