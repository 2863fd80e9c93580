// The device data store: everything kept about a scanner outside a
// scanning session, in a data directory per model folder and serial
// number under the data root (the online marker, device.xml,
// accumulators.xml), the lock that keeps other processes and threads out
// of a model's data directory while it is written, the error accumulators
// and the device information logs.  It also owns the handler of the tasks
// utilities send through DataEntry, CDevDataXml, whose members write and
// read the debug settings of the driver's components.
#ifndef DEV_CDEVDATA_H
#define DEV_CDEVDATA_H

#include <atomic>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "db/db_cdbconfig.h"
#include "dev/dev_cdevdatalog.h"
#include "dev/dev_types.h"
#include "os/os_cosxml.h"
#include "os/os_cosxml_fieldtext.h"

class CDatabase;
struct OsTimeRecord;
class CDev;
class COsFile;
class COsXmlTask;

// One change of the accumulators.
struct DevDataSetAccumulators {
  char szSerialNumber[128];
  bool blMultifeedCount;
  unsigned int u32MultifeedCount;
  bool blPaperJamCount;
  unsigned int u32PaperJamCount;
  bool blOtherErrorCount;
  unsigned int u32OtherErrorCount;
  char szUserName[256];  // empty: the common data root
};

// Debug facility bits.
enum : unsigned int {
  DEV_DEBUG_TWAIN = 0x1,
  DEV_DEBUG_WIA = 0x2,
  DEV_DEBUG_ROZU = 0x4,
  DEV_DEBUG_DRIVER = 0x8,
  DEV_DEBUG_DEVICEEVENT = 0x10,
  DEV_DEBUG_WIACONNECTION = 0x100,
  DEV_DEBUG_SCANNERSERVICE = 0x200,
};

// The debug settings written to, or read back from, every facility.
struct DevDataDebugInfo {
  unsigned int u32Types;
  bool blSet;
  unsigned int u32Level;
  bool blImagesFromScanner;
  bool blImagesToApplication;
  bool blMismatch;
  bool blFirst;
  struct {
    unsigned int u32Level;
    bool blImagesFromScanner;
    bool blImagesToApplication;
  } scratch, zero;
  char szUserName[256];
};

// Keys of components' const.ini files to set or delete.
const int DEV_FORCE_ENTRIES = 8;
struct DevDataForceInfo {
  unsigned int u32Count;
  char aszDll[DEV_FORCE_ENTRIES][32];
  char aszSection[DEV_FORCE_ENTRIES][64];
  char aszTag[DEV_FORCE_ENTRIES][64];
  char aszText[DEV_FORCE_ENTRIES][256];
  bool ablHasText[DEV_FORCE_ENTRIES];
  char szUserName[256];
};

// The record of a history command (manageget, manageclear).
struct DevDataManage {
  char szId[128];
  char szSerialNumber[128];
  char szTimeDate[32];
  char szFileName[512];
  char szUserName[256];
};

// The record of an export or import command.
struct DevDataExport {
  char szId[128];
  char szAction[64];
  char szFileName[512];
  char szText[1024];
  bool blSaveImages;
  char szModelDir[128];
  bool blSkipCreation;
  unsigned long long u64Size;
  char szSource[512];
  char szDestination[512];
  char szUserName[256];
};

// The record of an interfaceopen command.
struct DevDataInterfaceOpen {
  bool blDebug;
  bool blLogging;
  DevDataDebugInfo debug;
  DevDataForceInfo force;
};

// The records of the commands; each command clears its own at its start.
struct DevDataCommandArea {
  DevDataExport exportrecord;
  DevDataManage manage;
  DevDataSetAccumulators accumulators;
  DevDataDebugInfo debug;
  DevDataForceInfo force;
  DevDataInterfaceOpen interfaceopen;
};

// The handlers of the task template, each with its exported twin that the
// dispatcher finds by name.
#define DEV_DATAXML_HANDLERS(X)                                                                                       \
  X(EnterTaskExport) X(ExitTaskExport) X(EnterTaskExportId) X(EnterTaskExportAction) X(EnterTaskExportFilename)      \
  X(EnterTaskExportText) X(EnterTaskExportSaveimages) X(EnterTaskExportModeldir) X(EnterTaskExportSkipcreation)      \
  X(EnterTaskExportSource) X(EnterTaskExportDestination) X(EnterTaskImport) X(ExitTaskImport) X(EnterTaskImportId)   \
  X(EnterTaskImportFilename) X(EnterTaskInterfaceclose) X(EnterTaskInterfaceopen) X(ExitTaskInterfaceopen)          \
  X(EnterTaskInterfaceopenCallername) X(EnterTaskInterfaceopenUsername) X(EnterTaskInterfaceopenDebug)               \
  X(EnterTaskInterfaceopenDebugLogging) X(ExitTaskInterfaceopenDebugForce) X(EnterTaskDebugLogginglevel)             \
  X(EnterTaskDebugImagesfromscanner) X(EnterTaskDebugImagestoapp) X(EnterTaskForceDll) X(EnterTaskForceSection)      \
  X(EnterTaskForceTag) X(EnterTaskForceText) X(ExitTaskSetUsername) X(EnterTaskSetaccumulators)                      \
  X(ExitTaskSetaccumulators) X(EnterTaskSetaccumulatorsSerialnumber) X(EnterTaskSetaccumulatorsAccumulatorsMultifeedcount) \
  X(EnterTaskSetaccumulatorsAccumulatorsPaperjamcount) X(EnterTaskSetaccumulatorsAccumulatorsOthererrorcount)        \
  X(EnterTaskManageget) X(ExitTaskManageget) X(EnterTaskManageclear) X(ExitTaskManageclear) X(EnterTaskManageId)     \
  X(EnterTaskManageSerialnumber) X(EnterTaskManageTimedate) X(EnterTaskManageFilename) X(EnterTaskDebuginquiry)      \
  X(ExitTaskDebuginquiry) X(EnterTaskDebugget) X(ExitTaskDebugget) X(EnterTaskDebugset) X(ExitTaskDebugset)          \
  X(EnterTaskDebugsetDebugtypes) X(EnterTaskDebugsetDebugtypesValue) X(EnterTaskForceset) X(ExitTaskForceset)

// The size of a regular file, 0 when there is none.
unsigned long long DevDataFileSize(const char* a_szFile);

class CDevData;

class CDevDataXml {
 public:
  CDevDataXml(CDevData* a_pdevdata, CDatabase* a_pdatabase, CDev* a_pdev);
  ~CDevDataXml();
  CDevDataXml(const CDevDataXml&) = delete;
  CDevDataXml& operator=(const CDevDataXml&) = delete;

  bool IsConstructed() const { return m_posxml && m_posxmltask; }
  COsXmlTask* GetOsXmlTask() { return m_posxmltask; }
  // The task through the template; the reply is the reply builder's.
  EOSSTS DocumentLoadAndDispatch(const char* a_szTask);
  // The interface command the last task ran, as its parse found it (not
  // as a text search finds it): a closing task ends the store whatever
  // form its element takes, and a text that only names one ends nothing.
  bool LastTaskWasInterfaceClose() const { return m_einterfacecommand == INTERFACE_COMMAND_CLOSE; }
  bool LastTaskWasInterfaceOpen() const { return m_einterfacecommand == INTERFACE_COMMAND_OPEN; }

  // The data directory of a serial number (or the model data directory
  // without one), created as needed, with the model's data lock taken.
  // False when the lock could not be had (the path then names the lock
  // file) or a folder name is no single path component.  Without
  // a_blMakeDevice a device folder that is missing is not made: false, no
  // lock held, and *a_pblNoDevice (when given) set.
  bool DataDirectorySetAndLock(char* a_szPath, unsigned long a_u32Size, char* a_szShared, unsigned long a_u32SharedSize,
                               const char* a_szSerialNumber, EDBID_FIRMWARE a_edbidfirmware, CDatabase* a_pdatabase,
                               const char* a_szUserName, bool a_blMakeDevice = true, bool* a_pblNoDevice = nullptr);
  bool DataLock(const char* a_szLockFile);
  void DataUnlock();
  // How many other threads wait for this store's data lock: each counts
  // itself before it waits and leaves the count once it stops waiting.
  int DataLockWaiters();
  EOSSTS SetAccumulators(DevDataSetAccumulators* a_paccumulators, bool a_blIncrement, CDatabase* a_pdatabase,
                         EDBID_FIRMWARE a_edbidfirmware);
  bool DatabaseCreate();
  void DatabaseDelete();
  bool DevCreate();
  void DevDelete();
  CDatabase* GetDatabase() { return m_pdatabase; }
  CDev* GetDev() { return m_pdev; }

  // The ROZU driver name of the library's configuration, looked up once.
  EOSSTS GetRozuName(char* a_szName, unsigned long a_u32Size);

  // What writers that died left (dev_cdevdataxml_leftbehind.cpp): their
  // temporaries in the model's data folder (the user's, for a user name),
  // its device folders and their twins under the second data root, and the
  // export names reserved in the log folder's "tmp" that no product
  // replaced.  What a live writer holds stays.
  void SweepLeftBehind(const char* a_szModel, const char* a_szUserName);

  // Scan histories (dev_cdevdataxml_history.cpp): one device's history
  // extracted to the record's file, or deleted; every history below the
  // source converted.  Each answers its status word.
  const char* ManageHistoryFromSerialNumber(bool a_blClear, const DevDataManage* a_pmanage);
  const char* HistoryToXml(const char* a_szSource, const char* a_szDestination);

  // Debug settings (dev_cdevdataxml_debug.cpp).
  EOSSTS SetGetDebug(bool a_blSet, DevDataDebugInfo* a_pdebug);
  EOSSTS ConstIni(unsigned int a_u32Bit, bool a_blModelLevel, const char* a_szName, DevDataDebugInfo* a_pdebug);
  EOSSTS WiaConnection(DevDataDebugInfo* a_pdebug);
  EOSSTS RozuSetScanIni(DevDataDebugInfo* a_pdebug, char* a_szFile, unsigned long a_u32Size);
  EOSSTS RozuConfigSettings(DevDataDebugInfo* a_pdebug);
  EOSSTS SetForce(DevDataForceInfo* a_pforce);

  EOSSTS EnterTask(OsXmlCallback* a_posxmlcallback);
  EOSSTS ExitTask(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDevDataXml_EnterTask(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDevDataXml_ExitTask(OsXmlCallback* a_posxmlcallback);
#define DEV_DATAXML_DECLARE(name)                    \
  EOSSTS name(OsXmlCallback* a_posxmlcallback); \
  static OS_EXPORT EOSSTS CDevDataXml_##name(OsXmlCallback* a_posxmlcallback);
  DEV_DATAXML_HANDLERS(DEV_DATAXML_DECLARE)
#undef DEV_DATAXML_DECLARE

  // The user name a task may give: empty, or the name of a user of this
  // machine, which joins the paths of that user's folders.
  static bool IsKnownUser(const char* a_szUserName);

 private:
  // The first command of a task; false (logged) for a second.
  bool CommandCheck();
  // A command's start: the command check, its record cleared and given the
  // object's user name.
  template <class Record>
  EOSSTS StartRecord(Record* a_precord) {
    if (!CommandCheck()) return OS_STS_FAIL;
    memset(a_precord, 0, sizeof *a_precord);
    static_assert(sizeof a_precord->szUserName >= sizeof m_szUserName, "the record holds the user name");
    memcpy(a_precord->szUserName, m_szUserName, sizeof m_szUserName);
    return OS_STS_SUCCESS;
  }
  // Every field of a command record is filled here: the element's text
  // whole (as a path where the form says so), or the task is refused with
  // fail and one error line naming the element, before the command's end
  // handler runs, so that nothing changes.
  EOSSTS TakeText(char* a_szField, unsigned long a_u32Size, const OsXmlCallback* a_posxmlcallback,
                  EOSXMLFIELDFORM a_eform = OS_XMLFIELD_TEXT);
  // A count or level of a task: a decimal number from 0 to 4294967295, or
  // the task is refused as above.
  EOSSTS TakeNumber(unsigned int* a_pu32Value, const OsXmlCallback* a_posxmlcallback);
  // A serial number a command names: refused (fail, logged) unless it may
  // name a device's folder.
  bool IsSerialTaken(const char* a_szSerialNumber);
  // The model's data folder under the data root, or under the user's
  // folder for a named user; nothing made.
  bool ModelDataDirectory(char* a_szPath, unsigned long a_u32Size, const char* a_szModel, const char* a_szUserName);
  // The data folder of a device by its serial number, as the data lock
  // would make it, but nothing made.
  bool DeviceDirectory(char* a_szPath, unsigned long a_u32Size, const char* a_szSerialNumber,
                       const char* a_szUserName);
  void Answer(const char* a_szStatus);
  // The reply's version and inquiry reports of an interfaceopen.
  void AnswerInterfaceOpen(const char* a_szStatus);
  void AnswerDataFile(const char* a_szId, const char* a_szFileName, unsigned long long a_u64Size);
  void AnswerDebugInquiry();
  void AnswerDebug(const DevDataDebugInfo* a_pdebug);
  // The model data directory locked for a command; false (logged) when the
  // lock could not be had.
  bool LockModelData(const char* a_szUserName);
  // A new file in the log directory's "tmp" folder, reserved empty and
  // held by this store until it goes; DropExportFile takes back one that
  // no product replaced, ReleaseExportHolds lets go of the holds whose
  // name a product took (of all, with a_blAll).
  static void ExportFolder(char* a_szFolder, unsigned long a_u32Size);
  bool DefaultExportFile(char* a_szFile, unsigned long a_u32Size);
  void DropExportFile(const char* a_szFile);
  void ReleaseExportHolds(bool a_blAll);
  bool ProfileListReady();
  EOSSTS ExportDeviceList();
  EOSSTS ExportRulog(bool a_blProgress);
  bool DeviceList(const char* a_szFile, const char* a_szUserName, unsigned long long* a_pu64Size);
  bool DeviceOnline(const char* a_szSerialNumber, const char* a_szFolder, const char* a_szList);
  void CloseForceEntry(DevDataForceInfo* a_pforce);

  // The folder of a facility's const.ini.
  bool ConstIniFolder(char* a_szFolder, unsigned long a_u32Size, bool a_blModelLevel, const char* a_szName,
                      const char* a_szUserName);
  void ReleaseToOtherThreads();
  void TakeFacility(DevDataDebugInfo* a_pdebug, unsigned int a_u32Bit, unsigned int a_u32Level, bool a_blFromScanner,
                    bool a_blToApplication);

  enum InterfaceCommand { INTERFACE_COMMAND_NONE, INTERFACE_COMMAND_OPEN, INTERFACE_COMMAND_CLOSE };

  CDevData* m_pdevdata;
  COsXml* m_posxml;
  COsXmlTask* m_posxmltask;
  unsigned int m_u32TaskCounter;
  unsigned int m_u32AnsweredId;
  bool m_blCommandSeen;
  bool m_blEnvelopeRefused;
  InterfaceCommand m_einterfacecommand;
  char m_szRootPath[OS_PATH_SIZE];
  char m_szModelPath[OS_PATH_SIZE];
  bool m_blRozuNameLookedUp;
  char m_szRozuName[32];
  CDatabase* m_pdatabase;
  bool m_blDatabaseOwned;
  CDev* m_pdev;
  bool m_blDevOwned;
  COsFile* m_posfileDataLock;
  char m_szCallerName[64];
  char m_szUserName[256];
  DevDataDebugInfo* m_pdebug;
  DevDataForceInfo* m_pforce;
  DevDataCommandArea m_command;
  // The data lock inside this process: the lock file keeps other processes
  // out, the owner thread the other threads sharing the store; the owner
  // may take the lock again inside its own operation.
  std::mutex m_mutexDataLock;
  std::condition_variable m_cvDataLockReleased;
  std::atomic<unsigned long long> m_u64DataLockOwner;
  int m_iDataLockDepth;
  int m_iDataLockWaiters;
  // The export names reserved and still held.
  struct HeldExport {
    int iFd;
    std::string name;
  };
  std::vector<HeldExport> m_heldexports;
};

class CDevData {
 public:
  // Either may be null: the DataEntry entry point makes a store of its own
  // without database and device.
  CDevData(CDatabase* a_pdatabase, CDev* a_pdev);
  ~CDevData();
  CDevData(const CDevData&) = delete;
  CDevData& operator=(const CDevData&) = delete;

  bool IsConstructed() const { return m_pdevdataxml && m_pdevdataxml->IsConstructed(); }
  CDevDataXml* GetDevDataXml() { return m_pdevdataxml; }

  // One task; true tells the caller to destroy this object.
  bool DataEntry(const char* a_szTask, const char** a_pszReply);

  // At a session's open of the half's data: what writers of the half's
  // data that died left goes (CDevDataXml::SweepLeftBehind).
  void SweepLeftBehind(EDBID_FIRMWARE a_edbidfirmware, CDatabase* a_pdatabase);
  void CreateOnlineFile(EDBID_FIRMWARE a_edbidfirmware, CDatabase* a_pdatabase);
  void DestroyOnlineFile(EDBID_FIRMWARE a_edbidfirmware);
  void UpdateDeviceXml(EDBID_FIRMWARE a_edbidfirmware, CDatabase* a_pdatabase, CDev* a_pdev);
  bool GetLog(EGLI_TYPE a_eglitype, DeviceLog* a_pdevicelog, EDBID_FIRMWARE a_edbidfirmware, CDatabase* a_pdatabase,
              CDev* a_pdev);
  void IncrementAccumulators(EDBID_FIRMWARE a_edbidfirmware, bool a_blMultifeed, unsigned int a_u32Multifeed,
                             bool a_blPaperJam, unsigned int a_u32PaperJam, bool a_blOtherError,
                             unsigned int a_u32OtherError, CDatabase* a_pdatabase);
  // Appends the job's record to the half's scan history file.
  void CreateScanHistory(EDBID_FIRMWARE a_edbidfirmware, CDatabase* a_pdatabase, EDEVSTS a_edevsts,
                         const OsTimeRecord* a_posStart, unsigned int a_u32Multifeeds, unsigned int a_u32Images,
                         unsigned int a_u32Sheets);
  // Writes a history file as XML: 0 when a scan was written, 14 when none
  // (also for no history path: an empty document), 1 on failure, when no
  // XML file is left.
  EOSSTS UnpackScanHistory(const char* a_szXmlFile, const char* a_szHistoryFile, const OsTimeRecord* a_posStartAfter);
  EOSSTS GetRozuName(char* a_szName, unsigned long a_u32Size);
  EOSSTS GetFileSetScanIni(char* a_szFile, unsigned long a_u32Size);
  static const char* GetScannerConfigModel(EDBID_FIRMWARE a_edbidfirmware, CDatabase* a_pdatabase);
  static const char* GetScannerConfigSerialNumber(EDBID_FIRMWARE a_edbidfirmware, CDatabase* a_pdatabase);
  // The serial number the half's data goes by, empty for a device that
  // reported none; false (logged once per serial number) when it names no
  // folder, and the device then keeps no data.
  bool DeviceSerialNumber(EDBID_FIRMWARE a_edbidfirmware, CDatabase* a_pdatabase, std::string* a_pserial);
  // One error line for each serial number and reason the device's data is
  // refused for, however often it is refused.
  void RefuseSerialNumber(const std::string& a_serial, const char* a_szWhy);

 private:
  CDevDataXml* m_pdevdataxml;
  void volatile* m_vpvLock;
  COsFile* m_aposfileOnline[4];
  // The refusals logged: the scan thread and the host's thread both reach
  // the device's data.
  std::mutex m_mutexRefused;
  std::set<std::string> m_refused;
};

#endif
