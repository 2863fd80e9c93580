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
  EDBSTS Clear(int a_iMask);
  EDBSTS Reset(int a_iMask);
  EDBSTS SaveProfile();
  bool IsProfileModified();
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
  E_SORTER_CMD_ACTION GetEditAction() const { return m_eeditaction; }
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
  // The bound on what a command leaves in force (db_cdbsorter_fit.cpp).
  // An edit keeps the feature's configuration from before it once, at the
  // first command of the edit that touches the feature; false when it
  // cannot.
  bool KeepEditBackup(EDB_SORTER_FEATURE a_edbsorterfeature);
  // A set of a feature under an open edit: what the edit started from is
  // now what the set left in force.
  void RenewEditBackup(EDB_SORTER_FEATURE a_edbsorterfeature);
  // The edits end (the edit of a_eending, or a setting change outside an
  // edit): when the full report no longer fits a reply, every feature they
  // touched goes back to what it was before them (to its defaults when even
  // that does not fit), an edit still open that was so put back is marked
  // undone, and the answer is false.
  bool SettleEdits(EDB_SORTER_FEATURE a_eending);
  // What each feature's open edit did (db_cdbsorter_editstate.cpp).
  void OpenEdit(EDB_SORTER_FEATURE a_edbsorterfeature);
  // The feature back to what it held before the edits now open; with
  // a_blKeep its backup is taken again for an edit that stays open.  False
  // when it cannot be put back.
  bool PutEditBackupBack(EDB_SORTER_FEATURE a_edbsorterfeature, bool a_blKeep);
  void PutRefusedBeginBack(EDB_SORTER_FEATURE a_edbsorterfeature, const char* a_szChange);
  // Whether the feature's configuration in force passes its checks.
  bool PassesChecks(EDB_SORTER_FEATURE a_edbsorterfeature, const char* a_szBlock);
  // The groups and rules the feature holds.
  int ItemCount(EDB_SORTER_FEATURE a_edbsorterfeature);
  bool EndEdit(Command* a_pcommand, E_SORTER_CMD_ACTION a_eaction, bool a_blCancelled);
  // A setting change outside an edit ends there: the feature it refused,
  // and a feature it named that now fails its checks, go back to what they
  // held before it; false when one failed its checks or past the bound.
  bool SettleSettingChange(const char* a_szCommand, EDB_SORTER_FEATURE a_erefused);
  bool ContentCopy(Command* a_pcommand, const char* a_szOpen, const char* a_szClose, const char* a_szFailure);
  bool OneFeature(Command* a_pcommand, const char* a_szName);
  char* FailCommand(bool a_blEndEdit);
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
  // Per feature (barcode first), what the edits now open did to it.
  struct EditState {
    // Its backup holds its configuration from before the edits now open.
    bool blbackup;
    // A begin opened an edit of it that no end has closed.
    bool blopen;
    // That edit is an add whose begin created the item its cancel removes.
    bool blcreated;
    // Another command put the feature back while that edit was open: the
    // edit's end keeps nothing and answers fail.
    bool blundone;
    // A delete or a move renumbered the feature's items while that edit was
    // open: the position its cancel would act on may name another item.
    bool blmoved;
  };
  EditState& Edit(EDB_SORTER_FEATURE a_edbsorterfeature) {
    return m_editstate[a_edbsorterfeature - DB_SORTER_FEATURE_BARCODE];
  }
  EditState m_editstate[DB_SORTER_FEATURE_SIZE - DB_SORTER_FEATURE_BARCODE + 1];
};

#endif
