// The body of the device-access facade and the one state record it keeps.
// The record is a value-initialised object, so every field that
// construction does not set starts at zero, false or null, atomics
// included.
#ifndef OS_COSUSBIMPL_H
#define OS_COSUSBIMPL_H

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "os/os_cosusb.h"
#include "os/os_cosusbpipe.h"
#include "os/os_cosusbxfer.h"
#include "os/os_types.h"

class COsFile;
class COsMonitor;
class COsResource;
class COsThread;
class COsUsb;
class COsUsbPnpList;
class COsUsbProbe;
class COsXmlTask;
struct COpenUsb;

// A callback of device code; it receives an OsUsbCallback record.
typedef EOSSTS (*OsUsbCallbackProc)(void* a_pvArgument);

// The callback table has a row per pipe and, after them, the row of the
// callbacks that concern the whole device.
constexpr unsigned int kOsUsbDeviceCallbackRow = OS_USBPIPE_PIPELAST;

struct OsUsbState {
  COsUsb* posusb;
  // Read by every transfer thread while a close clears it.
  std::atomic<uint32_t> u32Open;
  uint32_t u32WireMask;
  OsUsbInfo* posusbinfo;
  OsUsbOpen osusbopen;
  uint32_t au32Timeout[13];
  uint32_t u32TimeStamp;
  bool blSkipClose;
  // Read by the connection and interrupt threads while device code sets them.
  std::atomic<bool> blSessionEnd;
  uint32_t aeosusbpipeOrder[13];
  uint8_t au8PipeFlags[13];
  COsXmlTask* posxmltaskLockInquiry;
  COsXmlTask* posxmltaskLock;
  COsXmlTask* posxmltaskThird;
  uint8_t au8NetState[2];
  std::atomic<bool> blDeviceReady;
  bool blSimulation;
  uint16_t u16NetVersion;
  // The cached maximum transfer; every transfer reads it, a scan begin
  // computes it again.
  std::atomic<uint64_t> u64ChunkSize;
  char* szPnpChange;
  OsUsbCallbackProc apfnCallback[kOsUsbDeviceCallbackRow + 1][10];
  void* apvCallbackArgument[kOsUsbDeviceCallbackRow + 1][10];
  COsThread* posthreadConnection;
  COsThread* posthreadInterrupt;
  COsFile* posfileDeviceLock;
  COsFile* posfileSecondLock;
  COsFile* posfileThirdLock;
  COsUsbPnpList* posusbpnplist;
  COsUsbProbe* posusbprobe;
  COsFile* posfileMonitor;
  bool blMonitorFileBorrowed;
  bool blPnpListMonitor;
  bool blDebugUsb;
  std::atomic<bool> blDisconnectWontUnlock;
  bool blInterruptState;
  char* szDeviceList;
  char* szConfiguration;
  char* szOpenDescription;
  bool blUseNewPnpList;
  COsFile* posfileDeviceLibrary;
  int32_t iDeviceLockInterval;
  char szPcId[64];
  std::atomic<uint32_t> eosusbconnection;
  std::atomic<uint32_t> u32LockCount;
  COsMonitor* posmonitor;
  bool bl16KLimit;
  COpenUsb* popenusb;
  OsUsbXferState osusbxfer;
  // Construction, initialisation and finding.
  OsUsbInfo* posusbinfoOwned;      // the zero-filled current device Init made for a facade without a probe
  bool blCurrentFromProbe;
  // The open and the connection state.
  bool blLockEndpoints;            // the description names a lock pipe
  std::atomic<bool> blRelockNeeded;  // the pnp-list watch let go of a vanished device's lock
  bool blQuietDisconnect;          // a quiet loss before any lock request: the return is quiet too
  // The user the monitor was last told of, told again at its start.
  char szMonitorLoggedIn[16];
  char szMonitorSessionId[16];
  char szMonitorUser[256];
};

// A new state record, every field zero; null when memory is short.
OsUsbState* OsUsbNewState();

// Calls a callback the caller took from a row of the table, with a record
// the caller has filled but for its size, kind, argument and owner.
EOSSTS OsUsbInvokeCallback(OsUsbState* a_st, unsigned int a_u32Row, EOSUSBCALLBACK a_eosusbcallback,
                           OsUsbCallbackProc a_pfn, OsUsbCallback* a_prec);

// What the USB and network event threads share: the interrupt callback (a
// packet, or the final record after an error), the packet trace, and the
// wait for a posted request.
void OsUsbInvokeEvent(OsUsbState* a_st, bool a_blError, void* a_pvData, uint64_t a_u64Bytes);
void OsUsbLogPacket(const unsigned char* a_pb, uint64_t a_u64Bytes);
bool OsUsbHalted(COsThread* a_posthread);
// Sleeps until a request is posted; false when the thread is to end.
bool OsUsbWaitForRequest(OsUsbXferState* a_x, COsThread* a_posthread);
bool OsUsbRequestValid(const OsUsbInterrupt& a_req);

// The attempts a framed transfer on a pipe makes, from the pipe's retry
// record: a count of 0 means one; a negative count means none, the
// transfer succeeding at once without traffic.
struct OsUsbAttempts {
  int count;
  bool skip;
};
OsUsbAttempts OsUsbAttemptsOf(OsUsbState* a_st, EOSUSBPIPE a_eosusbpipe);

class COsUsbImpl {
 public:
  // A bare body: the state record alone.
  COsUsbImpl();
  // The body of a facade, built for its monitor mode.
  COsUsbImpl(COsUsb* a_posusb, COsResource* a_posresource, const char* a_szDeviceFileName,
             const char* a_szDeviceFriendlyName, const char* a_szSerialNumber, bool a_blSkipClose,
             EOSUSBMONITORMODE a_eosusbmonitormode, const char* a_szDeviceList, const char* a_szMonitorName,
             OsUsbMonitorCallback a_pfnMonitorCallback, const void* a_pvMonitorArgument, bool a_blMonitorButtons,
             char* a_szStatus, size_t a_sizeStatus, bool a_blSkipStaleFilters);
  ~COsUsbImpl();
  COsUsbImpl(const COsUsbImpl&) = delete;
  COsUsbImpl& operator=(const COsUsbImpl&) = delete;
  // False when the state record could not be had or construction failed.
  bool IsValid() const { return m_pstate != nullptr && m_blConstructed; }
  OsUsbState* State() { return m_pstate; }

  // False when a step that the facade cannot do without failed.
  bool Constructor(COsUsb* a_posusb, COsResource* a_posresource, const char* a_szDeviceFileName,
                   const char* a_szDeviceFriendlyName, const char* a_szSerialNumber, bool a_blSkipClose,
                   EOSUSBMONITORMODE a_eosusbmonitormode, const char* a_szDeviceList, const char* a_szMonitorName,
                   OsUsbMonitorCallback a_pfnMonitorCallback, const void* a_pvMonitorArgument,
                   bool a_blMonitorButtons, char* a_szStatus, size_t a_sizeStatus, bool a_blMonitorFile,
                   bool a_blSkipStaleFilters);
  EOSSTS Init(int a_iWires, const char* a_szDeviceList, const char* a_szConfig, COsFile* a_posfile);
  // Closes and deletes the per-pipe sockets of the current network device.
  void FreeSockets();

  // Finding.
  EOSSTS FindFirst(OsUsbFind* a_posusbfind, const char* a_szGroup);
  EOSSTS FindNext(OsUsbFind* a_posusbfind, const char* a_szGroup);
  EOSSTS CopyOsUsbFindFromOsUsbInfo(OsUsbFind* a_posusbfind, OsUsbInfo* a_posusbinfo);
  bool Validate(OsUsbFind* a_posusbfind);
  const char* GetWire(OsUsbFind* a_posusbfind, char* a_szWire, size_t a_size);
  EOSSTS GetDeviceInfo(unsigned char* a_pbBuffer, size_t a_sizeBuffer, size_t* a_psizeReturned);
  COsUsbProbe* Probe() { return m_pstate->posusbprobe; }

  // Transfer sizing, time-outs and session state.
  size_t CalculateMaxChunkSize(EOSUSBWIRE a_eosusbwire, bool a_blCached);
  int SetTimeout(EOSUSBPIPE a_eosusbpipe, int a_iTimeout);
  void SetSessionEndFlag();
  void SetDisconnectWontUnlock(bool a_blWontUnlock);
  EOSSTS DeviceIsReady();
  EOSSTS SetDeviceConnection(EOSUSBCONNECTION a_eosusbconnection);
  unsigned int IsDeviceLocked();
  EOSSTS RegisterCallback(EOSUSBPIPE a_eosusbpipe, EOSUSBCALLBACK a_eosusbcallback, OsUsbCallbackProc a_pfn,
                          void* a_pvArgument);
  EOSSTS DeviceIoSimulation(unsigned int a_eosusbioctl, EOSUSBPIPE a_eosusbpipe, unsigned long a_u32Zero,
                            void* a_pvCommand, unsigned long a_u32Command, void* a_pvData, unsigned long a_u32Data,
                            unsigned long* a_pu32Returned, unsigned long a_u32Value, void* a_pvCompletion,
                            COsThread* a_posthread);
  // A transfer of the simulated device, in the transfer path's sizes.
  EOSSTS SimulateTransfer(EOSUSBIOCTL a_eosusbioctl, EOSUSBPIPE a_eosusbpipe, void* a_pvCommand, size_t a_sizeCommand,
                          void* a_pvData, size_t a_sizeData, size_t* a_psizeTransferred);
  EOSSTS RemoteControl(int a_iVid, int a_iPid, char* a_szSerialNumber, EOSUSBPIPE a_eosusbpipe,
                       EOSUSBREMOTECONTROL a_eosusbremotecontrol, unsigned long a_u32Size, unsigned char* a_pbData);
  EOSSTS RemoteControl(OsUsbInfo* a_posusbinfo, EOSUSBPIPE a_eosusbpipe, EOSUSBREMOTECONTROL a_eosusbremotecontrol);
  EOSSTS UsbResetAll(int a_iReset);
  const char* PnpGetChange();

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
  EOSSTS OpenSocketAndDeviceLock(OsUsbOpen* a_posusbopen, bool a_blConnectAndLock, bool a_blLockHeld);
  EOSSTS OsUsbSetConnection(EOSUSBCONNECTION a_eConnection, bool a_blQuiet, bool a_blKeepLock, bool a_blLockHeld);
  EOSSTS Close(bool a_blDisconnect, const char* a_szFile, int a_iLine);
  // The open description, the open entry, the USB open and the reopen of a
  // device that came back.
  EOSSTS LoadOsUsbOpen(const char* a_szXml, OsUsbOpen* a_posusbopen);
  EOSSTS OpenAndLock(OsUsbOpen* a_posusbopen, bool a_blLock);
  EOSSTS OpenAndDeviceLock(OsUsbOpen* a_posusbopen);
  EOSSTS Reopen(OsUsbFind* a_posusbfind);
  // Presence: OpenUSB's attach and remove events and the pnp-list watch.
  static int OsUsbPnpEventFriend(openusb_handle_t a_handle, openusb_devid_t a_devid, int a_iEvent, void* a_pvArg);
  void PnpEvent(openusb_devid_t a_devid, int a_iEvent);
  EOSSTS MonitorPnpList(COsFile* a_posfile);
  void DiscoverStaticipModel(const char* a_szAddress, const char* a_szLockPortOut, const char* a_szLockPortIn,
                             const char* a_szEventPortIn, char* a_szBuffer, size_t a_sizeBuffer);
  void Destructor(bool a_blFull);

  // The monitor's entry points; see COsUsb.
  EOSSTS MonitorStart(bool a_blUnused);
  void MonitorStop();
  COsDeviceList* MonitorGetSnapshot(bool a_blUsb, bool a_blNet, EOSUSBWIRE a_eosusbwire);
  OsUsbFind* MonitorLinkGetFirstAndLock(const char* a_szFunction, const char* a_szFile, int a_iLine,
                                        COsDeviceList* a_poslist);
  OsUsbFind* MonitorLinkGetNext(COsDeviceList* a_poslist, OsUsbFind* a_posusbfind);
  void MonitorLinkUnlock(COsDeviceList* a_poslist);
  EOSSTS MonitorConfigureSet(const char* a_szFilter, const char* a_szName, const char* a_szPassword,
                             char** a_pszReply, const char* a_szArg5, const char* a_szArg6);
  const char* MonitorConfigureGet();
  char* MonitorConfigureNicsGet();
  bool MonitorConfigureNicsSet(const char* a_szArg1, const char* a_szArg2);
  bool MonitorConfigureNicsRevert(const char* a_szArg1, const char* a_szArg2);
  bool MonitorConfigureNicsScanSsid(const char* a_szArg1, const char* a_szArg2, COsThread* a_posthread);
  void MonitorUserChanged(const char* a_szLoggedIn, const char* a_szSessionId, const char* a_szUser);
  // Empty on this platform: the thread logs that it should not run and ends.
  static void MonitorUsbThread(void* a_pvArgument);
  static void MonitorUsbThreadWia(void* a_pvArgument);
  static void* MonitorUsbThreadProc(void* a_pvThread);
  static void* MonitorUsbThreadWiaProc(void* a_pvThread);

 private:
  COsUsbPnpList* PnpList();
  bool FindAllowed(OsUsbFind* a_posusbfind);
  bool BuildLockTasks();
  bool RegisterInPnpList(COsResource* a_posresource, const char* a_szDeviceFileName,
                         const char* a_szDeviceFriendlyName, const char* a_szSerialNumber);
  bool PrepareDeviceAccess(bool a_blSkipClose, bool a_blThirdLockFile);
  bool CreateProbe();
  EOSSTS BindOpenUsb();
  EOSSTS KeepTexts(const char* a_szDeviceList, const char* a_szConfig, COsFile* a_posfile);
  EOSSTS RegisterSimulationCallback(COsFile* a_posfile);
  // Deletes what the construction and Init made.
  void Destroy();

  OsUsbState* m_pstate;
  bool m_blConstructed = true;
};

#endif
