// The sort manager: the document-sorting features the scanner reported
// (by barcode, multifeed, patch code and size), their default, current and
// profile configurations, the store of what the scanner can do, and the
// sort-manager commands with which the host and the GUI edit them.
//
// The host thread, the GUI dispatcher and the scan thread all reach the
// sorter; every public operation holds the database's recursive lock, so
// that a command and its state run whole.
#ifndef DB_CDBSORTER_H
#define DB_CDBSORTER_H

#include <cstddef>
#include <string>

#include "db/db_cdbconfig.h"
#include "db/db_def.h"
#include "drv/drv_edrvsts.h"

class CDatabase;
class CDbSortBarcode;
class CDbSortMultifeed;
class CDbSortPatch;
class CDbSortSize;
class CDbSortRange;
class CDbSortString;
class COsXmlTask;
class SortText;

enum EDB_SORTER_FEATURE : int {
  DB_SORTER_FEATURE_BARCODE = 1,
  DB_SORTER_FEATURE_MULTIFEED = 2,
  DB_SORTER_FEATURE_PATCH = 3,
  DB_SORTER_FEATURE_SIZE = 4,
};

enum EDB_SORTER_DATATYPE : int {
  DB_SORTER_DATATYPE_INQUIRY = 1,
  DB_SORTER_DATATYPE_DEFAULT = 2,
  DB_SORTER_DATATYPE_CURRENT = 3,
  DB_SORTER_DATATYPE_PROFILE = 4,
  DB_SORTER_DATATYPE_NONE = 5,
};

enum E_SORTER_CMD_ACTION : int {
  SORTER_CMD_NONE = 0,
  SORTER_CMD_GET = 1,
  SORTER_CMD_SET = 2,
  SORTER_CMD_ADDBEGIN = 3,
  SORTER_CMD_ADDEND = 4,
  SORTER_CMD_CHANGEBEGIN = 5,
  SORTER_CMD_CHANGEEND = 6,
  SORTER_CMD_DELETE = 7,
  SORTER_CMD_MOVEUP = 8,
  SORTER_CMD_MOVEDOWN = 9,
  SORTER_CMD_SETTINGCHANGED = 10,
};

enum E_SORTER_REPORTCONTEXT : int {
  SORTER_REPORTCONTEXT_NONE = 0,
  SORTER_REPORTCONTEXT_LIST = 1,
  SORTER_REPORTCONTEXT_RULE = 2,
};

// What the reply of a command holds.
enum : int {
  SORTER_REPORT_COMPLETELIST = 1,
  SORTER_REPORT_COMPLETEITEM = 2,
  SORTER_REPORT_CHANGES = 3,
  SORTER_REPORT_EMPTY = 4,
};

// A sort-manager reply is one buffer of DB_SORTER_REPLY_SIZE bytes, its
// NUL included; the host's and the GUI's answers carry it whole with their
// own envelope (status, report type, the GUI's profile item) in buffers of
// the same size.  The reply of a full get must leave that envelope room.
const unsigned int DB_SORTER_REPLY_SIZE = 0x60000;
const unsigned int DB_SORTER_REPLY_ENVELOPE = 0x4000;

// Whether a value of a rule's item is held by another rule of its list.
typedef bool (*SortValueInUse)(const void* a_pvRule, const char* a_szValue);

// A row of a display-order table; a table ends with an empty name.
struct SorterUIOrder {
  const char* szName;
};

extern const SorterUIOrder s_sortBarcodeTypeUI[];
extern const SorterUIOrder s_sortBarcodeSideUI[];
extern const SorterUIOrder s_sortBarcodeCompareModeUI[];
extern const SorterUIOrder s_sortBarcodeCompareModeNumberUI[];
extern const SorterUIOrder s_sortBarcodeCompareModeStringUI[];
extern const SorterUIOrder s_sortBarcodeLengthModeUI[];
extern const SorterUIOrder s_sortBarcodeSearchModeUI[];
extern const SorterUIOrder s_sortBarcodeSearchAreaUI[];
extern const SorterUIOrder s_sortBarcodePaperDestinationUI[];
extern const SorterUIOrder s_sortBarcodeFollowingModeUI[];
extern const SorterUIOrder s_sortBarcodeFollowingPaperDestinationUI[];
extern const SorterUIOrder s_sortMultifeedPaperDestinationUI[];
extern const SorterUIOrder s_sortPatchTypeUI[];
extern const SorterUIOrder s_sortPatchPaperDestinationUI[];
extern const SorterUIOrder s_sortPatchFollowingModeUI[];
extern const SorterUIOrder s_sortPatchFollowingPaperDestinationUI[];
extern const SorterUIOrder s_sortSizePaperDestinationUI[];
extern const SorterUIOrder s_sortSizeLengthModeUI[];

class CDbSorter {
 public:
  explicit CDbSorter(CDatabase* a_pdatabase);
  ~CDbSorter();
  CDbSorter(const CDbSorter&) = delete;
  CDbSorter& operator=(const CDbSorter&) = delete;

  void Initialize();

  // Configuration data.  A mask of 0x10000000 covers the barcode feature
  // only; any other mask covers all four.
  EDBSTS Set(int a_iMask, EDB_SORTER_DATATYPE a_edbsorterdatatype, const char* a_szXml);
  int Set(EDB_SORTER_FEATURE a_edbsorterfeature, EDB_SORTER_DATATYPE a_edbsorterdatatype, const char* a_szXml);
  // The feature's text of the datatype; it stays the sorter's.
  const char* Get(EDB_SORTER_FEATURE a_edbsorterfeature, EDB_SORTER_DATATYPE a_edbsorterdatatype);
  // New texts (the caller frees them) of the current data.
  char* Get(EDB_SORTER_FEATURE a_edbsorterfeature, EDB_SORTER_DATATYPE a_edbsorterdatatype, bool a_blReport);
  char* GetAll(EDB_SORTER_DATATYPE a_edbsorterdatatype, bool a_blReport);
  // The device form of every feature the mask covers as a profile keeps it
  // (a new text): an edit still open is not part of it, its feature is
  // saved as it was before the edit.
  char* GetSaved(int a_iMask);
  EDBSTS Clear(int a_iMask);
  EDBSTS Reset(int a_iMask);
  EDBSTS SaveProfile();
  bool IsProfileModified();
  bool HasOpenEdit();
  char* ReconstructXML(EDB_SORTER_FEATURE a_edbsorterfeature, bool a_blReport);
  EOSSTS UpdateReportInquiry(COsXmlTask* a_posxmltask);
  EDBSTS LoadSorterDbConfig();
  CDbConfig* GetSorterConfig() { return m_psorterconfig; }

  // Names and existence.
  static const char* GetFeatureName(EDB_SORTER_FEATURE a_edbsorterfeature);
  bool FeatureExists(EDB_SORTER_FEATURE a_edbsorterfeature);
  static const char* GetStringList();

  // Services for the features.
  int SetCommon(const char* a_szXml, const char* a_szOpenTag, const char* a_szCloseTag, char** a_pszTarget);
  int ValidateTrueFalse(const char* a_szId, const char* a_szValue);
  bool ValidateEnum(const char* a_szId, const char* a_szValue);
  bool ValidateRange(CDbSortRange* a_pdbsortrange, bool a_blClamp);
  int SetSortString(CDbSortString* a_pdbsortstring, const char* a_szValue, const char* a_szId);
  void SetReportContext(E_SORTER_REPORTCONTEXT a_ereportcontext);
  E_SORTER_REPORTCONTEXT SetReportContext(EDB_SORTER_FEATURE a_edbsorterfeature, const char* a_szCommand);
  bool CheckForCommandOption(const char* a_szText, const char* a_szOpen1, const char* a_szClose1,
                             const char* a_szOpen2, const char* a_szClose2, const char* a_szValue);

  // Per-feature operations.
  int Validate(EDB_SORTER_FEATURE a_edbsorterfeature, const char* a_szXml, bool a_blNoParse);
  int Cleanup(EDB_SORTER_FEATURE a_edbsorterfeature);
  int SaveBackupCopy(EDB_SORTER_FEATURE a_edbsorterfeature, EDB_SORTER_DATATYPE a_edbsorterdatatype);
  int RestoreBackupCopy(EDB_SORTER_FEATURE a_edbsorterfeature, EDB_SORTER_DATATYPE a_edbsorterdatatype);
  int BackupRule(EDB_SORTER_FEATURE a_edbsorterfeature, const char* a_szXml);
  int RestoreBackupRule(EDB_SORTER_FEATURE a_edbsorterfeature, const char* a_szXml);
  int ClearBackupRule(EDB_SORTER_FEATURE a_edbsorterfeature, const char* a_szXml);
  int MoveRuleGroup(const char* a_szXml, EDB_SORTER_FEATURE a_edbsorterfeature, E_SORTER_CMD_ACTION a_edirection);
  int DeleteRuleOrGroup(const char* a_szXml, EDB_SORTER_FEATURE a_edbsorterfeature);
  int Dump(EDB_SORTER_FEATURE a_edbsorterfeature, EDB_SORTER_DATATYPE a_edbsorterdatatype);
  int DumpAll(EDB_SORTER_DATATYPE a_edbsorterdatatype);
  int ClearAllModifiedFlags();

  // Sort-manager commands: a reply the caller frees, as long as its
  // reports need, or null when the command failed.
  char* ProcessSortmgrSend(const char* a_szCommand);
  char* ProcessSortmgrGet(const char* a_szCommand, bool a_blReport);
  char* ProcessSortmgrSet(int a_iMask, const char* a_szCommand);
  char* ProcessSortmgrSetCommon(EDB_SORTER_FEATURE a_edbsorterfeature, EDB_SORTER_DATATYPE a_edbsorterdatatype,
                                const char* a_szBlock);
  char* ProcessSortmgrAddBegin(const char* a_szCommand);
  char* ProcessSortmgrAddEnd(const char* a_szCommand);
  char* ProcessSortmgrChangeBegin(const char* a_szCommand);
  char* ProcessSortmgrChangeEnd(const char* a_szCommand);
  char* ProcessSortmgrDelete(const char* a_szCommand);
  char* ProcessSortmgrMove(const char* a_szCommand, E_SORTER_CMD_ACTION a_edirection);
  char* ProcessSortmgrSettingChanged(const char* a_szCommand);
  char* GetFeatureBlock(const char* a_szText, const char* a_szOpenTag, const char* a_szCloseTag);

  // Report elements, new texts, or null (also for a holder
  // a changes-only reply does not list).
  char* ReportEnum(const char* a_szId, CDbSortString* a_pvalue, const char* a_szKey, bool a_blDatabase,
                   EDBCONFIGTARGET a_etarget, const SorterUIOrder* a_porder);
  char* ReportRange(const char* a_szId, CDbSortRange* a_pvalue);
  char* ReportString(const char* a_szId, CDbSortString* a_pvalue);
  // The same elements written straight into a text being built; false when
  // the holder is not listed or the element did not fit.
  bool ReportEnumInto(SortText* a_ptext, const char* a_szId, CDbSortString* a_pvalue, const char* a_szKey,
                      bool a_blDatabase, EDBCONFIGTARGET a_etarget, const SorterUIOrder* a_porder);
  bool ReportRangeInto(SortText* a_ptext, const char* a_szId, CDbSortRange* a_pvalue);
  // The report of a rule's value that other rules may already hold: with
  // a_pfnInUse, the values it names are left out and a current value it
  // names is replaced by the first free one of the scanner's list (none:
  // a_szMissing is logged and nothing written).  The current value
  // reported goes to *a_preported.
  bool ReportRuleEnumInto(SortText* a_ptext, const char* a_szId, CDbSortString* a_pvalue,
                          const SorterUIOrder* a_porder, SortValueInUse a_pfnInUse, const void* a_pvRule,
                          const char* a_szMissing, std::string* a_preported);
  bool ReportStringInto(SortText* a_ptext, const char* a_szId, CDbSortString* a_pvalue);

  // Command state, for the features' handlers and the commands' callers.
  E_SORTER_CMD_ACTION GetCmdAction() const { return m_ecmdaction; }
  int GetReportType() const { return m_ireporttype; }
  E_SORTER_REPORTCONTEXT GetReportContext() const { return m_ereportcontext; }
  // The open edit as the handlers of a feature see it: another feature's
  // edit is none of theirs.
  E_SORTER_CMD_ACTION GetEditAction(EDB_SORTER_FEATURE a_edbsorterfeature) const {
    return m_eeditfeature == a_edbsorterfeature ? m_eeditaction : SORTER_CMD_NONE;
  }
  EDB_SORTER_FEATURE GetEditFeature() const { return m_eeditfeature; }
  CDbSortString* GetSortmgrIdGroup() { return m_psortmgridgroup; }
  CDbSortString* GetSortmgrIdRule() { return m_psortmgridrule; }
  EDRVSTS GetDrvSts() const { return m_edrvsts; }
  void SetDrvSts(EDRVSTS a_edrvsts) { m_edrvsts = a_edrvsts; }
  CDatabase* GetDatabase() { return m_pdatabase; }

 private:
  struct Command;
  template <class Op>
  int Visit(EDB_SORTER_FEATURE a_edbsorterfeature, bool a_blDataMessage, int a_iMissing, Op a_op);
  int MovePatchTypeAllRuleToLast();
  EDBSTS SetFeatures(int a_iMask, EDB_SORTER_DATATYPE a_edbsorterdatatype, const char* a_szXml);
  bool CreateFeature(EDB_SORTER_FEATURE a_edbsorterfeature, const char* a_szXml);
  char* TakeReply(SortText* a_preply);
  bool SetFeature(EDB_SORTER_FEATURE a_edbsorterfeature, EDB_SORTER_DATATYPE a_edbsorterdatatype,
                  const char* a_szBlock, SortText* a_preply);
  bool WriteEnumReport(SortText* a_ptext, const char* a_szId, EDBACCESS a_eaccess, const char* a_szCurrent,
                       const char* a_szKey, bool a_blDatabase, EDBCONFIGTARGET a_etarget,
                       const SorterUIOrder* a_porder, SortValueInUse a_pfnInUse, const void* a_pvRule);
  void AppendReport(SortText* a_preply, EDB_SORTER_FEATURE a_edbsorterfeature, bool a_blReport);
  // Whether the report form of every feature, as a full get answers it,
  // fits a reply with its envelope; its length (its NUL counted) goes to
  // *a_plength.
  bool FullReportFits(size_t* a_plength);
  // The bound on what a command leaves in force (db_cdbsorter_fit.cpp):
  // true when the full report fits; else the feature goes back to its
  // backup (to its defaults when even that does not fit) and the answer is
  // false.
  // A feature's device form as a profile keeps it (see GetSaved).
  char* SavedForm(EDB_SORTER_FEATURE a_edbsorterfeature);
  bool FitsOrPutBack(EDB_SORTER_FEATURE a_edbsorterfeature);
  // The one open edit (db_cdbsorter_editstate.cpp).  An edit opens at a
  // begin, which copies its feature's whole configuration; it closes at an
  // end of its feature, at a begin over it (settled as a kept end would),
  // at a kept delete or move of its feature (settled first), or at a set of
  // its feature (undone).
  bool EditOpen(EDB_SORTER_FEATURE a_edbsorterfeature) const {
    return m_eeditaction != SORTER_CMD_NONE && m_eeditfeature == a_edbsorterfeature;
  }
  bool OpenEdit(EDB_SORTER_FEATURE a_edbsorterfeature, E_SORTER_CMD_ACTION a_eaction);
  // A begin the validation refused: the feature back to what it held before
  // it, the edit still open with its copies for the GUI to correct.
  void PutRefusedBeginBack(const char* a_szChange);
  // The open edit kept as a kept end keeps it: true when it stays in force,
  // false when it went back to what it was before its begin.
  bool KeepOpenEdit(const char* a_szBlock);
  // The open edit put back to what it was before its begin.
  bool PutOpenEditBack();
  void CloseEdit();
  // An edit still open when another command must run on a settled
  // configuration: kept or put back, and remembered for its own end.
  void SettleOpenEdit();
  // A set is about to replace the feature: its open edit goes back and is
  // closed as undone, and an edit of it kept earlier is no longer in force.
  void UndoEditsOf(EDB_SORTER_FEATURE a_edbsorterfeature);
  // Whether the feature as it stands is what a set or a load of its own
  // device form gives (db_cdbsorter_editstate.cpp).
  bool LoadsBackAsItStands(EDB_SORTER_FEATURE a_edbsorterfeature);
  // Whether the feature's configuration in force passes its checks.
  bool PassesChecks(EDB_SORTER_FEATURE a_edbsorterfeature, const char* a_szBlock);
  // The groups and rules the feature holds.
  int ItemCount(EDB_SORTER_FEATURE a_edbsorterfeature);
  static bool HoldsItems(EDB_SORTER_FEATURE a_edbsorterfeature) {
    return a_edbsorterfeature != DB_SORTER_FEATURE_MULTIFEED;
  }
  bool EndEdit(Command* a_pcommand, E_SORTER_CMD_ACTION a_eaction, bool a_blCancelled);
  bool EndOpenEdit(Command* a_pcommand, E_SORTER_CMD_ACTION a_eaction, bool a_blCancelled);
  bool EndClosedEdit(Command* a_pcommand, E_SORTER_CMD_ACTION a_eaction, bool a_blCancelled);
  bool EndStrayEdit(Command* a_pcommand, E_SORTER_CMD_ACTION a_eaction, bool a_blCancelled);
  void ReportEndedItem(Command* a_pcommand);
  // A setting change ends there for every feature it named outside that
  // feature's open edit: the feature it refused, and one that now fails its
  // checks, go back to what they held before it (all of them past the
  // bound); false when one went back.
  bool SettleSettingChange(const bool* a_pblBackedUp, EDB_SORTER_FEATURE a_erefused);
  bool ContentCopy(Command* a_pcommand, const char* a_szOpen, const char* a_szClose, const char* a_szFailure);
  bool OneFeature(Command* a_pcommand, const char* a_szName);
  char* FailCommand();
  char* EditBegin(const char* a_szCommand, E_SORTER_CMD_ACTION a_eaction);
  char* EditEnd(const char* a_szCommand, E_SORTER_CMD_ACTION a_eaction);
  bool EditEndKept(Command* a_pcommand, E_SORTER_CMD_ACTION a_eaction);
  bool EditEndCancelled(Command* a_pcommand, E_SORTER_CMD_ACTION a_eaction);

  CDatabase* m_pdatabase;
  CDbConfig* m_psorterconfig;
  CDbSortBarcode* m_psortbarcode;
  CDbSortMultifeed* m_psortmultifeed;
  CDbSortPatch* m_psortpatch;
  CDbSortSize* m_psortsize;
  E_SORTER_CMD_ACTION m_ecmdaction;
  int m_ireporttype;
  E_SORTER_REPORTCONTEXT m_ereportcontext;
  E_SORTER_CMD_ACTION m_eeditaction;
  CDbSortString* m_psortmgridgroup;
  CDbSortString* m_psortmgridrule;
  EDB_SORTER_FEATURE m_eeditfeature;
  EDRVSTS m_edrvsts;
  // What the open edit did beyond the Part's state: whether its feature's
  // backup holds the configuration from before its begin, and whether its
  // add created the item a cancel removes.
  bool m_bleditbackup;
  bool m_bleditcreated;
  // An edit that another command closed before its end: how that end is
  // answered, per feature (barcode first) and per kind (add, change).
  enum ClosedEdit : unsigned char { CLOSED_NONE, CLOSED_KEPT, CLOSED_UNDONE };
  static bool IsAddKind(E_SORTER_CMD_ACTION a_eaction) {
    return a_eaction == SORTER_CMD_ADDBEGIN || a_eaction == SORTER_CMD_ADDEND;
  }
  ClosedEdit& Closed(EDB_SORTER_FEATURE a_edbsorterfeature, E_SORTER_CMD_ACTION a_eaction) {
    return m_closed[a_edbsorterfeature - DB_SORTER_FEATURE_BARCODE][IsAddKind(a_eaction) ? 0 : 1];
  }
  ClosedEdit m_closed[DB_SORTER_FEATURE_SIZE - DB_SORTER_FEATURE_BARCODE + 1][2];
  // The length of the last get's reply, per form (device, report) and per
  // set of features named: where the next one of them starts.
  size_t m_lastget[2][1u << DB_SORTER_FEATURE_SIZE];
};

#endif
