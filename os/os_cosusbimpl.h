// The body of the device-access facade and the one state record it keeps.
// The record is allocated zero-filled, so every field that construction
// does not set starts at zero, false or null.
#ifndef OS_COSUSBIMPL_H
#define OS_COSUSBIMPL_H

#include <cstddef>
#include <cstdint>

#include "os/os_cosusbpipe.h"
#include "os/os_cosusbxfer.h"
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

// A callback of device code; it receives an OsUsbCallback record.
typedef EOSSTS (*OsUsbCallbackProc)(void* a_pvArgument);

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
  OsUsbCallbackProc apfnCallback[14][10];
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
  OsUsbXferState osusbxfer;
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

  // Transfers, the device lock, the network open and the close.
  EOSSTS Ioctl(EOSUSBIOCTL a_eosusbioctl, unsigned char* a_pbCommand, size_t a_sizeCommand, unsigned char* a_pbData,
               size_t a_sizeData, size_t* a_psizeTransferred, bool a_blFlag, unsigned int a_u32TimeoutMs);
  EOSSTS IoctlSocket(EOSUSBIOCTL a_eosusbioctl, unsigned char* a_pbCommand, size_t a_sizeCommand,
                     unsigned char* a_pbData, size_t a_sizeData, size_t* a_psizeTransferred, bool a_blAssumeConnected,
                     unsigned int a_u32TimeoutMs);
  EOSSTS BulkIOControl(EOSUSBPIPE a_eosusbpipe, unsigned char* a_pbData, size_t a_size, size_t* a_psizeTransferred,
                       openusb_request_callback_t a_pfnDone, unsigned int a_u32TimeoutMs);
  void IoctlCallback(EOSUSBPIPE a_eosusbpipe, int a_iOpenUsbStatus, size_t a_sizeTransferred, size_t a_sizeRequested);
  static int32_t OsUsbIoctlBulkInCallback(openusb_request_handle_t a_handle);
  static int32_t OsUsbIoctlBulkOutCallback(openusb_request_handle_t a_handle);
  static int32_t OsUsbIoctlImageFrontCallback(openusb_request_handle_t a_handle);
  static int32_t OsUsbIoctlImageRearCallback(openusb_request_handle_t a_handle);
  static int32_t OsUsbIoctlBulkInterruptCallback(openusb_request_handle_t a_handle);
  static int32_t OsUsbIoctlLockInCallback(openusb_request_handle_t a_handle);
  static int32_t OsUsbIoctlLockOutCallback(openusb_request_handle_t a_handle);
  static int32_t OsUsbIoctlMgrInCallback(openusb_request_handle_t a_handle);
  static int32_t OsUsbIoctlMgrOutCallback(openusb_request_handle_t a_handle);
  static int32_t OsUsbIoctlBulkOutInterruptCallback(openusb_request_handle_t a_handle);
  static void* OsUsbInterruptThreadFriend(void* a_pvThread);
  void InterruptThread(COsThread* a_posthread);
  void InterruptSocketThread(COsThread* a_posthread);
  void Log(EOSUSBSTYLE a_eosusbstyle, EOSUSBIOCTL a_eosusbioctl, unsigned char* a_pbCommand, size_t a_sizeCommand,
           unsigned char* a_pbData, size_t a_sizeData, size_t* a_psizeReturned, unsigned int a_uTimeout);
  EOSSTS DeviceLock(int a_iTimeout, const char* a_szCaller, bool a_blFlag, bool a_blReconnect, bool a_blLockHeld,
                    unsigned short* a_pu16Vid, unsigned short* a_pu16Pid, bool a_blReset);
  EOSSTS DeviceUnlock(bool a_blForce, bool a_blLockHeld);
  unsigned int IsDeviceLocked();
  EOSSTS OpenSocketAndDeviceLock(OsUsbOpen* a_posusbopen, bool a_blConnectAndLock, bool a_blLockHeld);
  EOSSTS OsUsbSetConnection(EOSUSBCONNECTION a_eConnection, bool a_blQuiet, bool a_blKeepLock, bool a_blLockHeld);
  EOSSTS Close(bool a_blDisconnect, const char* a_szFile, int a_iLine);
  void Destructor(bool a_blFull);
  void FreeSockets();
  unsigned int SetTimeout(EOSUSBPIPE a_eosusbpipe, unsigned int a_u32Milliseconds);
  uint64_t CalculateMaxChunkSize(EOSUSBWIRE a_eosusbwire, bool a_blUseCache);
  EOSSTS GetDeviceInfo(unsigned char* a_pbBuffer, unsigned long a_size, size_t* a_psizeTransferred);
  EOSSTS DeviceIoSimulation(EOSUSBIOCTL a_eosusbioctl, EOSUSBPIPE a_eosusbpipe, unsigned long a_u32Timeout,
                            void* a_pvCommand, unsigned long a_sizeCommand, void* a_pvData, unsigned long a_sizeData,
                            size_t* a_psizeTransferred);
  EOSSTS RemoteControl(OsUsbInfo* a_posusbinfo, EOSUSBPIPE a_eosusbpipe, EOSUSBREMOTECONTROL a_eControl);
  EOSSTS UsbResetAll(int a_iLevel);

 private:
  COsUsbPnpList* PnpList();
  OsUsbState* m_pstate;
};

#endif
