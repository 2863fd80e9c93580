// The body of the device-access facade and the one state record it keeps.
// The record is allocated zero-filled, so every field that construction
// does not set starts at zero, false or null.
#ifndef OS_COSUSBIMPL_H
#define OS_COSUSBIMPL_H

#include <cstddef>
#include <cstdint>

#include "os/os_cosusbpipe.h"
#include "os/os_types.h"

class COsFile;
class COsThread;
class COsUsb;
class COsUsbPnpList;
class COsXmlTask;
struct COpenUsb;

// What the facade is built for.
enum EOSUSBMONITORMODE : unsigned int {
  OS_USBMONITORMODE_NONE = 0,      // device session
  OS_USBMONITORMODE_FILTER = 1,    // registers its device list as a filter
  OS_USBMONITORMODE_SERVICE = 2,   // the device monitor service itself
  OS_USBMONITORMODE_CHANGE = 3,    // told of device-list changes
  OS_USBMONITORMODE_ONLINE = 4,    // only asks whether the scanner service runs
};

typedef EOSSTS (*OsUsbCallback)(void* a_pvArgument);

struct OsUsbState {
  COsUsb* posusb;
  uint32_t u32Open;
  uint32_t u32WireMask;
  OsUsbInfo* posusbinfo;
  OsUsbOpen osusbopen;
  uint32_t au32Timeout[13];
  uint32_t u32TimeStamp;
  bool blSkipClose;
  bool blSessionEnd;
  uint32_t aeosusbpipeOrder[13];
  uint8_t au8PipeFlags[13];
  COsXmlTask* posxmltaskLockInquiry;
  COsXmlTask* posxmltaskLock;
  COsXmlTask* posxmltaskThird;
  uint8_t au8NetState[2];
  bool blDeviceReady;
  bool blSimulation;
  uint16_t u16NetVersion;
  uint64_t u64ChunkSize;
  char* szPnpChange;
  OsUsbCallback apfnCallback[14][10];
  void* apvCallbackArgument[14][10];
  COsThread* posthreadConnection;
  COsThread* posthreadInterrupt;
  COsFile* posfileDeviceLock;
  COsFile* posfileSecondLock;
  COsFile* posfileThirdLock;
  COsUsbPnpList* posusbpnplist;
  void* posusbprobe;
  COsFile* posfileMonitor;
  bool blMonitorFileBorrowed;
  bool blPnpListMonitor;
  bool blDebugUsb;
  bool blDisconnectWontUnlock;
  bool blInterruptState;
  char* szDeviceList;
  char* szConfiguration;
  char* szOpenDescription;
  bool blUseNewPnpList;
  COsFile* posfileDeviceLibrary;
  int32_t iDeviceLockInterval;
  char szPcId[64];
  uint32_t eosusbconnection;
  uint32_t u32LockCount;
  void* posmonitor;
  bool bl16KLimit;
  COpenUsb* popenusb;
};

class COsUsbImpl {
 public:
  COsUsbImpl();
  ~COsUsbImpl();
  COsUsbImpl(const COsUsbImpl&) = delete;
  COsUsbImpl& operator=(const COsUsbImpl&) = delete;
  // False when the state record could not be had.
  bool IsValid() const { return m_pstate != nullptr; }
  OsUsbState* State() { return m_pstate; }

  EOSSTS PnpAdd(const char* a_szEntry);
  void PnpRemove();
  EOSSTS PnpGetSerialNumbers(char* a_szBuffer, size_t a_size);
  EOSSTS IsResourceAvailable(const char* a_szDeviceFileName);
  // A USB device's strings, transfer sizes and line speed, read through the
  // body's OpenUSB binding.
  EOSSTS GnuGetInfo(unsigned long a_handle, unsigned long a_devid, OsUsbInfo* a_info);

 private:
  COsUsbPnpList* PnpList();
  OsUsbState* m_pstate;
};

#endif
