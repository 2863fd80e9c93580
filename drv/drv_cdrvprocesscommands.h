// The command object: one member function per handler of the host-command
// grammar, each reached through an exported static twin that the XML
// dispatcher finds by its mangled name.  Argument handlers copy a
// command's elements into the body's fields; the command's own handler
// carries it out through the database, the device facade, the GUI bridge and
// the driver object, and writes the reply into the database's reply task.
#ifndef DRV_CDRVPROCESSCOMMANDS_H
#define DRV_CDRVPROCESSCOMMANDS_H

#include "db/db_cdbsorter.h"
#include "db/db_def.h"
#include "dev/dev_types.h"
#include "drv/drv_cdrvgui.h"
#include "drv/drv_cdrvprocesscommands_handlers.h"
#include "os/os_cosxml.h"
#include "os/os_types.h"

class CDatabase;
class CDbDatum;
class CDev;
class CDriver;
class CDrvCommandFsm;
class CDrvGui;
class COsXmlTask;
struct DbSimulationFlag;
struct DrvSetTarget;
struct DrvProcessCommandsBody;

class CDrvProcessCommands {
 public:
  CDrvProcessCommands();
  ~CDrvProcessCommands();
  CDrvProcessCommands(const CDrvProcessCommands&) = delete;
  CDrvProcessCommands& operator=(const CDrvProcessCommands&) = delete;

  EOSSTS Init(CDrvCommandFsm* a_pdrvcommandfsm, CDatabase* a_pdatabase, CDev* a_pdev, CDrvGui* a_pdrvgui,
              CDriver* a_pdriver);
  bool HasBody() const { return m_pbody != nullptr; }

  static const char* GetLexiconStatusFromEdbsts(EDBSTS a_edbsts);

  // The interface open's pieces that the session begin reuses.
  EOSSTS InitializeDatabase();
  void Cleanup();

#define DRV_DECLARE_HANDLER(name, kind)     \
  EOSSTS name(OsXmlCallback* a_posxmlcallback); \
  static OS_EXPORT EOSSTS CDrvProcessCommands_##name(OsXmlCallback* a_posxmlcallback);
  DRV_HANDLERS_ALL(DRV_DECLARE_HANDLER)
#undef DRV_DECLARE_HANDLER

 private:
  // A command whose handlers are not carried out here answers fail and
  // stops the task, so the state machine takes its fail row; its argument
  // handlers take nothing.
  EOSSTS PendingCommand(OsXmlCallback* a_posxmlcallback);
  EOSSTS PendingArgument(OsXmlCallback* a_posxmlcallback);

  // The interface open.
  EOSSTS ConfigSetString(const char* a_szKey, const char* a_szValue);
  DbSimulationFlag* CurrentSimulationFlag();
  EOSSTS StoreStaticAddressText(const char* a_szKey, const char* a_szText, bool a_blCdata);
  void OpenStaticAddress();
  EOSSTS OpenInterface();
  void WriteOpenReply();
  void ApplyImageSaveSwitch(char* a_szSwitch, unsigned long a_u32Size, unsigned int a_u32Tag);
  void ReplyStatus(const char* a_szStatus);

  // An element's text copied into a fixed field of the body; a text that
  // does not fit leaves the field as it was, answers the refusal word with
  // one error line naming the element, and stops the task.
  EOSSTS TakeElementText(char* a_szField, unsigned long a_u32Size, const OsXmlCallback* a_posxmlcallback,
                         const char* a_szRefusal);
  // An element's decimal number from 0 to 2147483647 into an int field; any
  // other text is refused in the same way.
  EOSSTS TakeElementNumber(int* a_piField, const OsXmlCallback* a_posxmlcallback, const char* a_szRefusal);

  // Replies built in steps: the envelope with its status word, the report
  // elements, then the end.  A reply that outgrew the reply task is
  // answered fail instead, or, after a change that was made
  // (a_blChangeMade), a bare success: the change stands whether or not its
  // report could be written.
  void StartReply(const char* a_szStatus);
  void FinishReply(bool a_blChangeMade = false);

  // Get and its reports.  A nested report only appends its elements to a
  // reply its caller started and finishes.
  void AnswerGet(const char* a_szId);
  bool ForceUseNotAvailable();
  EOSSTS CreateTaskReportGetSet(const char* a_szId, bool a_blNested, bool a_blCurrentBinOnly);
  EOSSTS CreateTaskReportChanges(bool a_blNested, bool a_blCurrentBinOnly);
  EOSSTS CreateTaskReportRegion(const char* a_szName, EDBID a_edbidX, EDBID a_edbidY, EDBID a_edbidWidth,
                                EDBID a_edbidHeight, EDBID a_edbidSkew, bool a_blNested);
  EOSSTS CreateTaskReportContainer(CDbDatum* a_pdbdatum);
  EOSSTS AddLexiconInfo(CDbDatum* a_pdbdatum, bool a_blDefault, const char* a_szName);
  EOSSTS GetCurrentLexiconValue(CDbDatum* a_pdbdatum, char* a_szBuffer, unsigned int a_u32Size);
  EOSSTS GetDefaultLexiconValue(CDbDatum* a_pdbdatum, char* a_szBuffer, unsigned int a_u32Size);
  EOSSTS LexiconValue(CDbDatum* a_pdbdatum, bool a_blDefault, char* a_szBuffer, unsigned int a_u32Size);
  // A whole reply around a text of the profile list, which is released.
  EOSSTS ReplyProfileText(const char* a_szText, const char* a_szFailure);
  // The stamp graphic commands: the change report, or fail.
  EOSSTS ReplyStampGraphic(EDBSTS a_edbsts, const char* a_szFailure, const char* a_szXml);
  EOSSTS CreateRegionRange(EDBID a_edbid, bool a_blDefault, const char* a_szName);
  EOSSTS CreateTaskReportSorting(EDB_SORTER_FEATURE a_edbsorterfeature);
  // A missing text answers fail, except for the empty reply of a cancel
  // (a_blFailed: a cancel that could not put back what it should).
  EOSSTS CreateTaskReportSorting(const char* a_szType, const char* a_szText, bool a_blFailed = false);
  EOSSTS CreateTaskReportLog(unsigned int a_u32LogType, bool a_blCheck);
  EOSSTS CreateTaskReportDataFile(const char* a_szId);
  EOSSTS CreateTaskReportProfileList();
  EOSSTS CreateTaskReportEcdoList();
  EOSSTS CreateTaskReportIdList();
  EOSSTS CreateTaskReportOutputImageCount();
  EOSSTS CreateTaskReportCartridgeDetected();
  EOSSTS CreateTaskSupported();
  // The two region reports the set and reset commands answer with.
  EOSSTS ReportCroppingRegion(bool a_blNested);
  EOSSTS ReportBarcodeRegion(bool a_blNested);

  // Set and setmany.
  void ClearSetFields();
  EOSSTS KeepSetValue(const char* a_szText);
  EOSSTS RefuseSet(const char* a_szStatus);
  int SetCurrentLexicon();
  int SetCurrentLexiconEnum(CDbDatum* a_pdbdatum);
  void ReplySetValue(int a_iResult);
  const char* WordOfSetResult(int a_iResult);
  void CopyDataContainer(CDbDatum* a_pdbdatumDst, CDbDatum* a_pdbdatumSrc);
  int SetFrameLexicon();
  int SetBarcodeSearchRegionLexicon();
  void SpreadRegion(const DrvSetTarget& a_target, const EDBID* a_aedbid, int a_iCount);
  int SetRegion();
  int SetWindowEnabledList();
  int SetDataFile();
  int SetCustomOverride();
  int SetProfileItem();

  // Create and destroy.
  EOSSTS RefuseUnknownId(const char* a_szId);
  // The profile graphic of create and rename: forgotten at their start,
  // taken from the element, and handed on only when the command named one
  // (null otherwise: a rename keeps the profile's graphic, a create gives
  // the new profile none).
  void ForgetGraphic();
  EOSSTS TakeGraphic(const OsXmlCallback* a_posxmlcallback);
  const char* NamedGraphic() const;

  // Reset.
  int ResetOneSetting(const char* a_szName);
  int ResetRegion(const EDBID* a_aedbid, int a_iCount);

  // The session begin.
  EOSSTS ConfigAddIfTrue(const char* a_szKey, const OsXmlCallback* a_posxmlcallback);
  EOSSTS ConfigEnumAddToList(const char* a_szSuffix, const char* a_szValue);
  bool GuiWanted();
  EOSSTS StartGui();
  DevMessageProc MessageProcOfGui();
  EOSSTS OpenDevice();
  void ReplySessionOpened();
  static EOSSTS FirstImageCallbackProc(void* a_pvContext);
  EOSSTS FirstImageCallback();

  // Scans.
  EOSSTS MessageManagerClear(EDEVDLG a_edevdlg);
  void ReplyScanBegun();
  void ReplyImage(int a_iImages, int a_iSheets, int a_iSheetImages);
  void ReplyScanEnded();

  // Device results answered by their status words.
  EOSSTS ReplyDevice(EDEVSTS a_edevsts, bool a_blStopOnFailure);

  // Custom document types: the host's command rebuilt into a task for the
  // device side, sent to a unit, and the answers turned into the reply.
  bool BuildEcdoCustomTask(COsXmlTask* a_posxmltask, const char* a_szName, const char* a_szContent);
  char* SendEcdoCustom(EDBID_FIRMWARE a_edbidfirmware, COsXmlTask* a_posxmltask);
  EOSSTS ProcessEcdoCustom(OsXmlCallback* a_posxmlcallback);
  EOSSTS CreateEcdoCustomTask(const char* const* a_aszAnswers, int a_iCount);
  // The UI: the device resource bracket by ForceUiResourceBeginEnd, and
  // the actions handed to the GUI bridge.
  bool UiResourceBracket();
  EOSSTS GuiAction(EDRVGUIACTION a_edrvguiaction, int a_iValue);
  void AddUiEndReport();

  DrvProcessCommandsBody* m_pbody;
};

// The member of a group that is not carried out here yet.
#define DRV_PENDING_HANDLER(name, kind) \
  EOSSTS CDrvProcessCommands::name(OsXmlCallback* a_posxmlcallback) { return Pending##kind(a_posxmlcallback); }

#endif
