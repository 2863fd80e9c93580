// The link to the per-model device-manager libraries: one library per half
// of the device (the document feeder and an optional flatbed), each with
// its export ScannerEntry.  The link loads and unloads them, numbers, logs
// and sends every task, passes every reply through the report dispatcher,
// keeps the device's online state and DB_ID_DEVICEONLINE in step with what
// the halves report, completes the opening of a half, and owns the C
// callbacks the libraries call back into.
//
// Locks: one parse at a time runs in the dispatcher, under the database's
// lock taken first; the task counter is atomic; a process-wide spin lock
// guards the halves' online flags and the device status.  A link must be
// deleted without the database's lock held: its deletion waits for
// callbacks of its libraries that are running.
#ifndef DEV_CDEVDEVICE_H
#define DEV_CDEVDEVICE_H

#include <atomic>
#include <mutex>

#include "db/db_cdbsorter.h"
#include "db/db_def.h"
#include "dev/dev_types.h"

class CDatabase;
class CDev;
class CDevData;
class CDispatch;
class COsFile;
class COsXmlTask;

// The export of a device-manager library: one task text in, one reply text
// out, the reply the library's own until the next call.
typedef char* (*DevScannerEntry)(char*);

const unsigned int DEV_TASK_SIZE = 65536;
const int DEV_TAG_SIZE = 20;

class CDevDevice {
 public:
  CDevDevice(CDatabase* a_pdatabase, CDev* a_pdev);
  ~CDevDevice();
  CDevDevice(const CDevDevice&) = delete;
  CDevDevice& operator=(const CDevDevice&) = delete;

  // Accessors and small operations.
  CDatabase* GetDatabase() { return m_pdatabase; }
  CDev* GetDevice() { return m_pdev; }
  // 2 while the device is online, else 3.
  int GetDeviceStatus();
  // The halves with a loaded entry: 0 none, 1 ADF, 2 flatbed, 3 both.
  EDBID_FIRMWARE GetFirmware();
  void WIAMode(EDEVWIAMODE a_edevwiamode) { m_edevwiamode = a_edevwiamode; }
  void SetAllowResourceLock(bool a_blAllow);
  void MessageProc(EDEVDLG a_edevdlg, EDEVMSG a_edevmsg, char* a_szText, int a_iTimeout);
  // The model's lamp warm-up time in milliseconds.
  int GetLampWarmupTimeout();

  // Libraries and replies.
  EDEVSTS Load(EDBID_FIRMWARE a_edbidfirmware, bool a_blRefuseLoaded);
  // Ends the session and the interface of the halves and unloads their
  // libraries; a library a thread is still inside stays loaded when asked.
  void Unload(EDBID_FIRMWARE a_edbidfirmware, CDevData* a_pdevdata, bool a_blKeepLoaded = false);
  // Sends a finished task to the half (to the ADF's library when the model
  // serves its flatbed through it) and returns the library's reply; null
  // when the half has no entry.  The time-out is not used.
  char* ScannerEntry(EDBID_FIRMWARE a_edbidfirmware, COsXmlTask* a_posxmltask, int a_iTimeout = 0);
  // Parses a reply for the database, a log record or neither, and maps the
  // report status to a device status.
  EDEVSTS Dispatch(const char* a_szReply, CDatabase* a_pdatabase, bool a_blInterfaceOpen,
                   EDBID_FIRMWARE a_edbidfirmware);
  EDEVSTS Dispatch(const char* a_szReply, DeviceLog* a_pdevicelog, bool a_blInterfaceOpen,
                   EDBID_FIRMWARE a_edbidfirmware);
  // Records a half's online flag (0 or 1) and derives the device status.
  void SetDeviceStatus(EDBID_FIRMWARE a_edbidfirmware, int a_iOnline);
  EDEVSTS CompleteOpen(bool a_blNotify, EDBID_FIRMWARE a_edbidfirmware);
  EDEVSTS RegisterCallback(EDBID_FIRMWARE a_edbidfirmware, const char* a_szName, EOSSTS (*a_pfnCallback)(void*),
                           void* a_pvArg);

  // Interface and session.
  EDEVSTS InterfaceOpen(EDBID_FIRMWARE a_edbidfirmware);
  void InterfaceClose(EDBID_FIRMWARE a_edbidfirmware);
  EDEVSTS SessionBegin(DevMessageProc a_pfnMessageProc, EDBID_FIRMWARE a_edbidfirmware,
                       EOSSTS (*a_pfnOpenComplete)(void*), void* a_pvOpenComplete);
  void SessionEnd(EDBID_FIRMWARE a_edbidfirmware, CDevData* a_pdevdata);
  void SessionBounce();
  EDEVSTS NotifyDeviceStatusDeviceOnline(EDBID_FIRMWARE a_edbidfirmware, bool a_blOnline);
  EDEVSTS ResourceLock();
  void ResourceUnlock();
  EDEVSTS ResourceBegin(bool a_blDisconnectWontUnlock);
  void ResourceEnd();

  // Setup and scan.
  EDEVSTS SetupBegin(EDBID_FIRMWARE a_edbidfirmware, bool a_blSetupScan);
  EDEVSTS SetupEnd(EDBID_FIRMWARE a_edbidfirmware, bool a_blCancel);
  EDEVSTS ScanBegin(EDBID_FIRMWARE a_edbidfirmware, int a_iImageBufferCount, bool a_blNotificationOnly);
  EDEVSTS ScanEnd(EDBID_FIRMWARE a_edbidfirmware, bool a_blForce, bool a_blNotificationOnly);
  EDEVSTS ScanRequestStop(EDBID_FIRMWARE a_edbidfirmware);
  // Copies the reply's body into the report buffer, bounded by its size.
  EDEVSTS GetOutput(EDBID_FIRMWARE a_edbidfirmware, char* a_szReport, unsigned long a_u32Size);
  EDEVSTS ImageEnd(EDBID_FIRMWARE a_edbidfirmware, const char* a_szImageFileName);
  EDEVSTS ImageEnd(EDBID_FIRMWARE a_edbidfirmware, unsigned char* a_pu8Image);
  EDEVSTS MessageRelay(EDBID_FIRMWARE a_edbidfirmware, const char* a_szText);
  // DB_ID_FEEDERLOADED's value: 2 paper in the feeder, 1 none.
  int IsFeederLoaded();

  // Device-resident values.
  EDEVSTS GetConfig(EDBID_FIRMWARE a_edbidfirmware, EDBID a_edbid);
  EDEVSTS GetConfig(EDBID_FIRMWARE a_edbidfirmware, COsXmlTask* a_posxmltask);
  EDEVSTS SetConfig(EDBID_FIRMWARE a_edbidfirmware, EDBID a_edbid);
  EDEVSTS GetMeter(EDBID_FIRMWARE a_edbidfirmware, const char* a_szDeviceType);
  EDEVSTS SetMeter(EDBID_FIRMWARE a_edbidfirmware, EDBID a_edbid, const char* a_szDeviceType);
  EDEVSTS GetSerialNumber(EDBID_FIRMWARE a_edbidfirmware, const char* a_szDeviceType);
  EDEVSTS SetSerialNumber(EDBID_FIRMWARE a_edbidfirmware, const char* a_szDeviceType);
  EDEVSTS GetOcpButton(EDBID_FIRMWARE a_edbidfirmware);
  EDEVSTS SetOcpButtons(EDBID_FIRMWARE a_edbidfirmware, const char* a_szButtons);
  EDEVSTS GetCartridgeDetected();
  // The meters text handed back is tracked memory that the caller frees.
  EDEVSTS GetConsumableMeters(char** a_pszReportconsumablemeters);
  EDEVSTS SetConsumableMeter(const char* a_szXml);
  EDEVSTS ResetConsumableMeter(const char* a_szXml);
  EDEVSTS SendMeterCommand(EDBID_FIRMWARE a_edbidfirmware, EDEVCMDTYPE a_edevcmdtype, EDBID a_edbid,
                           const char* a_szDeviceType);

  // Pass-through of the sort manager and the application.
  EDEVSTS Sortappconfig(const char* a_szSortappconfigString);
  EDEVSTS Appinput(const char* a_szAppinput);
  EDEVSTS SetSortingFeature(EDB_SORTER_FEATURE a_edbsorterfeature, const char* a_szXml);

  // Firmware download, calibration, diagnostics and logs.
  EDEVSTS DownloadBegin(EDBID_FIRMWARE a_edbidfirmware, const char* a_szFileName, unsigned int a_u32Size);
  EDEVSTS DownloadRun(EDBID_FIRMWARE a_edbidfirmware);
  EDEVSTS DownloadEnd(EDBID_FIRMWARE a_edbidfirmware);
  EDEVSTS CalibrateBegin();
  EDEVSTS CalibrateRun();
  EDEVSTS CalibrateReset();
  EDEVSTS CalibrateEnd();
  EDEVSTS DiagnosticBegin(EDBID_FIRMWARE a_edbidfirmware);
  EDEVSTS DiagnosticRun(EDBID a_edbid, int a_iValue);
  EDEVSTS DiagnosticRun(EDBID_FIRMWARE a_edbidfirmware, EDBID a_edbid);
  EDEVSTS DiagnosticRun(const char* a_szType, const char* a_szValue, DeviceLog* a_pdevicelog);
  EDEVSTS DiagnosticEnd(EDBID_FIRMWARE a_edbidfirmware);
  EDEVSTS GetLog(DeviceLog* a_pdevicelog);
  EDEVSTS GetDebugLog(DeviceLog* a_pdevicelog);
  EDEVSTS ClearLog(const char* a_szLogType);

  // The C callbacks handed to the libraries.  Each takes the callback text
  // and acts only for a link that is alive.
  static EOSSTS CallBackSetDeviceStatusAdf(void* a_pvArg);
  static EOSSTS CallBackSetDeviceStatusFlatbed(void* a_pvArg);
  static EOSSTS CallBackPnpChange(void* a_pvArg);
  // Under WIA only: called with the link itself.
  static EOSSTS CompleteOpenCallbackAdf(void* a_pvArg);
  static EOSSTS CompleteOpenCallbackFlatbed(void* a_pvArg);

 private:
  struct Half {
    COsFile* posfile;
    DevScannerEntry pfnEntry;
    bool blSessionOpen;
    char szTagOut[DEV_TAG_SIZE];
    char szTagIn[DEV_TAG_SIZE];
  };

  static int Index(EDBID_FIRMWARE a_edbidfirmware) { return a_edbidfirmware == DB_FIRMWARE_FLATBED ? 1 : 0; }
  bool HasEntry(EDBID_FIRMWARE a_edbidfirmware) const { return m_ahalf[Index(a_edbidfirmware)].pfnEntry != nullptr; }
  EDBID_FIRMWARE FirmwareHalf();
  EDEVSTS MapStatus(unsigned int a_edpsts);
  bool LibraryPath(const char* a_szModelDirectory, const char* a_szSuffix, char* a_szPath, unsigned long a_u32Size);

  // A fresh task holding one command, or a sub-command inside it, ready
  // for its arguments; null (logged) when it cannot be made.
  COsXmlTask* NewTask(const char* a_szCommand, const char* a_szSubCommand = nullptr);
  // Starts a persistent or shared task the same way.
  static void StartCommands(COsXmlTask* a_posxmltask, const char* a_szCommand, const char* a_szSubCommand);
  // Closes the commands and the envelope and sends the task; null when the
  // task did not fit its buffer or the half has no library.
  char* Send(EDBID_FIRMWARE a_edbidfirmware, COsXmlTask* a_posxmltask, const char* a_szCommand,
             const char* a_szSubCommand = nullptr);
  // Sends a fresh task, deletes it and dispatches the reply with the
  // database: the common road of the catalogue's tasks.
  EDEVSTS Exchange(EDBID_FIRMWARE a_edbidfirmware, COsXmlTask* a_posxmltask, const char* a_szCommand,
                   const char* a_szSubCommand = nullptr);
  // A fresh task of one command without content.
  EDEVSTS Simple(EDBID_FIRMWARE a_edbidfirmware, const char* a_szCommand);
  // A fresh task whose command (or sub-command of the device-manager
  // pass-through) holds the text given, passed through; a null text is
  // refused with the message.
  EDEVSTS PassThrough(EDBID_FIRMWARE a_edbidfirmware, const char* a_szCommand, const char* a_szSubCommand,
                      const char* a_szText, const char* a_szNullMessage);
  // A command in a persistent task, its reply not parsed.
  void SendUnparsed(EDBID_FIRMWARE a_edbidfirmware, COsXmlTask* a_posxmltask, const char* a_szCommand);
  // The lock (or release) task through the resource builder; its reply.
  char* SendResourceTask(EDBID_FIRMWARE a_edbidfirmware, bool a_blLock);
  // Writes the setting's own device element into the database's shared
  // task after what is there; false (logged) when nothing was written.
  bool AddDeviceElement(COsXmlTask* a_posxmltask, EDBID a_edbid, const char* a_szMissing);
  // Starts the database's shared task with the command, or the
  // pass-through command, and the device type.
  COsXmlTask* StartSharedTask(const char* a_szCommand, const char* a_szSubCommand, const char* a_szDeviceType);
  EDEVSTS SendShared(EDBID_FIRMWARE a_edbidfirmware, COsXmlTask* a_posxmltask, const char* a_szCommand,
                     const char* a_szSubCommand);
  // The word of an enumerated setting's current value in its dictionary;
  // null, logged with the messages given, when the setting is missing, no
  // enumeration or its value has no word.
  const char* CurrentWord(EDBID a_edbid, const char* a_szMissing, const char* a_szNoWord);
  void AddInterfaceOpenContent(COsXmlTask* a_posxmltask, EDBID_FIRMWARE a_edbidfirmware);
  void AddSessionBeginContent(COsXmlTask* a_posxmltask, EDBID_FIRMWARE a_edbidfirmware);
  bool WaitForFlatbedOnline();
  EDEVSTS CompleteOpenLocked(bool a_blNotify, EDBID_FIRMWARE a_edbidfirmware);
  EDEVSTS DispatchLocked(const char* a_szReply, CDatabase* a_pdatabase, DeviceLog* a_pdevicelog, bool a_blInterfaceOpen,
                         EDBID_FIRMWARE a_edbidfirmware);
  EDEVSTS SendDiagnostic(EDBID_FIRMWARE a_edbidfirmware, const char* a_szType, const char* a_szValue,
                         DeviceLog* a_pdevicelog);
  EDEVSTS UnsupportedDiagnostic(const char* a_szType, DeviceLog* a_pdevicelog);
  // Whether the model's inquiry names a flatbed, so that every task goes to
  // the feeder half's library.
  bool RoutesThroughFeeder();

  CDatabase* m_pdatabase;
  CDev* m_pdev;
  COsXmlTask* m_posxmltaskInterface;
  COsXmlTask* m_posxmltaskOutput;
  COsXmlTask* m_posxmltaskImageEnd;
  COsXmlTask* m_posxmltaskResource;
  // The lock and release task texts once made (length 0: not yet), guarded
  // by the resource lock.
  struct ResourceText {
    char sz[256];
    unsigned long u64Length;
  };
  ResourceText m_aresourcetext[2] = {};
  CDispatch* m_pdispatch;
  Half m_ahalf[2];
  std::atomic<unsigned int> m_au32Online[2];
  DevMessageProc m_pfnMessageProc;
  EDEVWIAMODE m_edevwiamode;
  bool m_blResourceBegun;
  EOSSTS (*m_pfnOpenComplete)(void*);
  void* m_pvOpenComplete;
  std::atomic<unsigned int> m_u32DeviceStatus;
  std::atomic<bool> m_blScanBegun;
  std::atomic<unsigned int> m_u32TaskCounter;
  // RoutesThroughFeeder's last answer in bit 0 beside the configuration
  // stamp it holds for in the bits above; 0 before the first.
  std::atomic<unsigned long long> m_u64FeederRoute;
  void volatile* m_vpvDiagnosticLock;
  void volatile* m_vpvOpenLock;
  void volatile* m_vpvResourceLock;
  // Switched by the host's thread and by an open the library completes on
  // its own.
  std::atomic<bool> m_blAllowResourceLock;
  std::atomic<bool> m_blScanActive;
  std::atomic<bool> m_blTerminalStatus;
  // One parse at a time in the dispatcher, whatever thread the reply came
  // on; taken after the database's lock.
  std::mutex m_mutexDispatch;
};

#endif
