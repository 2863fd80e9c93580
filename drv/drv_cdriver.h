// The driver object behind DriverEntry: it owns the driver's parts (reply
// tasks, settings database, dispatcher, device facade, GUI bridge, command
// state machine), runs each host task through the admission checks, the
// interface and device locks, the dispatcher and the state machine, and
// answers the event-list poll without touching any of them.
#ifndef DRV_CDRIVER_H
#define DRV_CDRIVER_H

#include "db/db_def.h"
#include "dev/dev_types.h"
#include "drv/drv_cdrvgui.h"
#include "os/os_types.h"

// The kinds of scan the driver object begins.
enum EDRVSCANTYPE : int {
  DRV_SCANTYPE_SCAN = 1,
  DRV_SCANTYPE_PREVIEW = 2,
  DRV_SCANTYPE_LEARN = 3,
};

// A scan begin that found an encrypted copy of the last scan it could not
// delete.
const EOSSTS DRV_SCANBEGIN_BUSY = static_cast<EOSSTS>(21);

class CDevData;
class CDrvAssistant;
class CDrvTaskCommands;
class COsXmlTask;
struct DriverState;

class CDriver {
 public:
  // The device facade stores the driver's device data into the published
  // pointer, for the DataEntry export to borrow.
  explicit CDriver(CDevData** a_ppdevdataPublished);
  ~CDriver();
  CDriver(const CDriver&) = delete;
  CDriver& operator=(const CDriver&) = delete;

  // False when the state block could not be made or Init failed: such a
  // driver is deleted unused.
  bool IsCreated() const { return m_pdriverstate != nullptr; }

  // Runs one host task; true asks the entry point to destroy the driver.
  // The reply is never null.
  bool DriverEntry(const char* a_szTask, const char** a_pszReply);
  // The event-list poll: answered (and logged) at once, without the
  // interface lock, polls one at a time; the reply is the polling thread's
  // own copy, valid until its next poll.
  bool CheckForGetEvent(const char* a_szTask, const char** a_pszReply);

  // The PnP-change procedure registered with the device facade.
  static EOSSTS PnpChangeProc(void* a_pvCallBackData);
  EOSSTS PnpChange(DevCallBackData* a_pdevcallbackdata);

  // The window-list report: a whole task (or, without, a plain element)
  // written into the task given, or into the database's reply task.
  EOSSTS CmdReportWindowList(bool a_blWhole, COsXmlTask* a_posxmltask);

  CDrvAssistant* GetDrvAssistant();
  DeviceLog* GetDeviceLog();
  bool GotImage();
  void SetGotImage(bool a_blGotImage);
  EOSSTS ImageQueuePush(bool a_blFlag, EDEVSTS a_edevsts, const char* a_szText);

  // Scans.  ScanBegin answers 0 when the scan runs, 1 when it could not
  // start (the reply is written) and DRV_SCANBEGIN_BUSY; ScanEnd answers
  // whether the encryption profile could be cleared.
  EOSSTS ScanBegin(EDRVSCANTYPE a_edrvscantype, bool a_blFromFlatbed);
  EOSSTS ScanEnd(bool a_blDeleteThread, bool a_blKeepFbAfterAdf);
  // The next output image for the host, or why there is none.
  EDEVSTS GetOutput(char* a_szReport, int a_iSize, int* a_piImages, int* a_piSheets, int* a_piSheetImages);
  // Whether a GetOutput now would wait for the scan's next entry.
  bool GetOutputWouldWait();
  // Whether a job that found no paper in the feeder goes on from the flatbed.
  bool NeedRescanFromFlatbed();
  // Handed to the device facade: called in place of an image-available
  // event when its scan thread asks for the job to go on from the flatbed.
  static EOSSTS AdfToFlatbedProc(void* a_pvDriver);
  void ScanBeginAdfToFlatbed();

  // The learning scans, run on the calling thread: the colour amount and
  // threshold learned from sample sheets (0 stored, 1 failed, 12 paper jam,
  // 40 double feed, 46 no colour, 47 too few sheets, or the status of a
  // scan that could not begin), and a custom document type learned by the
  // device side (0 when the job ran to its end, else 1).
  int AutoColorLearn();
  int EcdoCustomLearn();

  // The TWAIN Direct metadata of an output image, from its report and the
  // scan's counters: tracked memory that the caller owns (or hands on to an
  // image writer).  Null when it cannot be allocated.
  char* TwainDirectMetadata(const char* a_szReport, bool a_blPacked);

 private:
  EOSSTS Init(CDevData** a_ppdevdataPublished);
  // The metadata counters start again with each scan.
  void ResetMetadata();

  // Pieces of the scan operations.
  bool DeletePdfCopies();
  bool PrepareScanType(EDRVSCANTYPE a_edrvscantype);
  void LeaveUiForScan();
  EOSSTS ScanBeginFailed(EDEVSTS a_edevsts);
  static void* AdfToFlatbedThread(void* a_pvThread);
  void DeleteAdfToFlatbedThread();
  bool MessagesOn();
  EDEVSTS OutputStatus(EDEVSTS a_edevsts, const char* a_szReport, bool a_blMessages);
  EDEVSTS OutputEndOfJob(EDEVSTS a_edevsts, bool a_blMessages);
  EDEVSTS OutputProcessingFailure(EDEVSTS a_edevsts, bool a_blMessages);
  EOSSTS WritePdfCopy(const char* a_szReport);
  bool GuiAsks(EDRVGUIACTION a_edrvguiaction);
  void GuiSetState(int a_iState);
  void GuiMessage(EDEVMSG a_edevmsg, const char* a_szText, EDEVBUTTONS a_edevbuttons);
  void GuiMessageAndWait(EDEVDLG a_edevdlg, EDEVMSG a_edevmsg, const char* a_szText);
  void GuiInfoBox();
  void Cleanup();
  // The learning scan's output loop; the sheets scanned and the lowest
  // colour amount and threshold reported go into the arguments.
  int AutoColorLearnFetch(char* a_szReport, int* a_piSheets, long long* a_pi64Amount, long long* a_pi64Threshold);
  void AutoColorLearnStore(EDBBIN a_edbbin, int a_iAmount, int a_iThreshold);

  // Pieces of the road of one task.
  bool NeedsDeviceLock(const CDrvTaskCommands& a_commands, bool* a_pblDisconnected);
  const char* AnswerAndUnlock(const char* a_szTask, const char* a_szStatus, const char* a_szCaller);
  bool LockDevice(const CDrvTaskCommands& a_commands, const char* a_szTask, const char** a_pszReply,
                  bool* a_pblTaken);
  bool PrepareDevice(const CDrvTaskCommands& a_commands, const char* a_szTask, const char** a_pszReply,
                     bool* a_pblLockTaken);
  void ReleaseDevice(const CDrvTaskCommands& a_commands, bool a_blLockTaken);
  const char* FinishReply(const char* a_szTask, EOSSTS a_eosstsStatus);
  void WriteStatusReply(const char* a_szTask, const char* a_szStatus);
  void InterfaceLock();
  void InterfaceUnlock(const char* a_szCaller);

  DriverState* m_pdriverstate;
};

#endif
