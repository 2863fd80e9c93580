// The driver object behind DriverEntry: it owns the driver's parts (reply
// tasks, settings database, dispatcher, device facade, GUI bridge, command
// state machine), runs each host task through the admission checks, the
// interface and device locks, the dispatcher and the state machine, and
// answers the event-list poll without touching any of them.
#ifndef DRV_CDRIVER_H
#define DRV_CDRIVER_H

#include "dev/dev_types.h"
#include "os/os_types.h"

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
  // The event-list poll: answered at once, with no lock.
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

 private:
  EOSSTS Init(CDevData** a_ppdevdataPublished);
  void Cleanup();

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
