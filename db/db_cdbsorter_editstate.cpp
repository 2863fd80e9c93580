// The one open edit.  A begin copies its feature's whole configuration
// before it parses, so that whatever the edit then does to that feature
// (its item, a switch a setting change touched, values the checks refuse)
// goes back exactly, and only that: nothing else reaches the feature while
// its edit is open, because a begin over it, a kept delete or move of the
// feature and a set of the feature all close the edit first.  An edit
// closed so is remembered for its own end, which then answers whether it
// is in force.  No value the checks refuse outlives its edit: a refused
// begin goes back at once, and every close checks the feature.
#include "db/db_cdbsorter.h"
#include "db/db_cdbsortsize.h"
#include "db/db_cdbsortstring.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

bool CDbSorter::OpenEdit(EDB_SORTER_FEATURE a_edbsorterfeature, E_SORTER_CMD_ACTION a_eaction) {
  m_eeditaction = a_eaction;
  if (m_psortmgridgroup) m_psortmgridgroup->SetCurrentString("");
  if (m_psortmgridrule) m_psortmgridrule->SetCurrentString("");
  m_eeditfeature = a_edbsorterfeature;
  m_bleditcreated = false;
  m_bleditbackup = SaveBackupCopy(a_edbsorterfeature, DB_SORTER_DATATYPE_CURRENT) == 0;
  return m_bleditbackup;
}

bool CDbSorter::PutOpenEditBack() {
  if (!m_bleditbackup) return true;
  const bool restored = RestoreBackupCopy(m_eeditfeature, DB_SORTER_DATATYPE_CURRENT) == 0;
  if (!restored) OSLOG(OS_LOG_PROGRAM, "RestoreBackupCopy() failed...");
  // The restore used the backup up.
  m_bleditbackup = false;
  m_bleditcreated = false;
  return restored;
}

// The restore also dropped the copy of the changed item; both are taken
// again for the edit, which stays open.
void CDbSorter::PutRefusedBeginBack(const char* a_szChange) {
  const EDB_SORTER_FEATURE feature = m_eeditfeature;
  PutOpenEditBack();
  m_bleditbackup = SaveBackupCopy(feature, DB_SORTER_DATATYPE_CURRENT) == 0;
  if (!m_bleditbackup) OSLOG(OS_LOG_PROGRAM, "SaveBackupCopy() failed...");
  if (a_szChange && BackupRule(feature, a_szChange) != 0) OSLOG(OS_LOG_PROGRAM, "Backup Rule failed...");
}

bool CDbSorter::KeepOpenEdit(const char* a_szBlock) {
  const EDB_SORTER_FEATURE feature = m_eeditfeature;
  const char* name = GetFeatureName(feature);
  bool kept = true;
  if (m_eeditaction == SORTER_CMD_ADDBEGIN && HoldsItems(feature) && !m_bleditcreated) {
    OSLOG(OS_LOG_ERROR, "The add of Sort by %s created nothing to keep...", name);
    kept = false;
  } else if (!PassesChecks(feature, a_szBlock)) {
    // A setting change within the edit may have left a value the checks
    // refuse: it does not outlive the edit.
    OSLOG(OS_LOG_ERROR, "Sort by %s fails its checks at the end of its edit, the configuration before the edit is "
          "put back...", name);
    kept = false;
  } else if (!LoadsBackAsItStands(feature)) {
    OSLOG(OS_LOG_ERROR, "Sort by %s at the end of its edit is not what a profile of it gives back, the configuration "
          "before the edit is put back...", name);
    kept = false;
  } else if (feature == DB_SORTER_FEATURE_PATCH) {
    // A patch rule of the type "all" catches every sheet: it goes last.
    const int sts = MovePatchTypeAllRuleToLast();
    if (sts != 0) {
      OSLOG(OS_LOG_ERROR, "Error moving Rule with patch type 'all'...%d", sts);
      kept = false;
    }
  }
  if (!kept) {
    PutOpenEditBack();
    return false;
  }
  return FitsOrPutBack(feature);
}

void CDbSorter::CloseEdit() {
  if (m_eeditaction == SORTER_CMD_CHANGEBEGIN) ClearBackupRule(m_eeditfeature, nullptr);
  m_eeditaction = SORTER_CMD_NONE;
  m_bleditbackup = false;
  m_bleditcreated = false;
}

void CDbSorter::SettleOpenEdit() {
  if (m_eeditaction == SORTER_CMD_NONE) return;
  const EDB_SORTER_FEATURE feature = m_eeditfeature;
  const E_SORTER_CMD_ACTION action = m_eeditaction;
  const bool kept = KeepOpenEdit(nullptr);
  if (!kept) OSLOG(OS_LOG_ERROR, "The open edit of Sort by %s is put back before the next command...",
                   GetFeatureName(feature));
  Closed(feature, action) = kept ? CLOSED_KEPT : CLOSED_UNDONE;
  CloseEdit();
}

void CDbSorter::UndoEditsOf(EDB_SORTER_FEATURE a_edbsorterfeature) {
  if (EditOpen(a_edbsorterfeature)) {
    OSLOG(OS_LOG_ERROR, "The open edit of Sort by %s is undone by a set...", GetFeatureName(a_edbsorterfeature));
    PutOpenEditBack();
    Closed(a_edbsorterfeature, m_eeditaction) = CLOSED_UNDONE;
    CloseEdit();
  }
  for (E_SORTER_CMD_ACTION kind : {SORTER_CMD_ADDBEGIN, SORTER_CMD_CHANGEBEGIN})
    if (Closed(a_edbsorterfeature, kind) == CLOSED_KEPT) Closed(a_edbsorterfeature, kind) = CLOSED_UNDONE;
}

bool CDbSorter::PassesChecks(EDB_SORTER_FEATURE a_edbsorterfeature, const char* a_szBlock) {
  if (!FeatureExists(a_edbsorterfeature)) return true;
  return Validate(a_edbsorterfeature, a_szBlock, true) == 0;
}

// Size sorting bounds a rule's lengths by the first other rule of the list
// while it reads the rule: a set or a load reads the first rule alone and
// bounds every later one by it, but an edit bounds its rule by whichever
// rule is the other one, and the checks look at each rule alone.  An edit
// can so leave a pair of rules that no set or load of them gives back; it
// is found by reading the device form as a load would, beside the feature.
// (A value that does not apply, the second length of a rule that is not
// "between", is not compared: the load may bound it otherwise.)
bool CDbSorter::LoadsBackAsItStands(EDB_SORTER_FEATURE a_edbsorterfeature) {
  if (a_edbsorterfeature != DB_SORTER_FEATURE_SIZE || !m_psortsize) return true;
  char* device = ReconstructXML(a_edbsorterfeature, false);
  if (!device) return false;
  const E_SORTER_CMD_ACTION action = m_ecmdaction;
  const E_SORTER_CMD_ACTION edit = m_eeditaction;
  m_ecmdaction = SORTER_CMD_SET;
  m_eeditaction = SORTER_CMD_NONE;
  bool same = false;
  {
    CDbSortSize reader(this);
    reader.Set(DB_SORTER_DATATYPE_INQUIRY, nullptr);
    same = reader.Validate(device, false) == 0 && m_psortsize->SortsAs(reader);
  }
  m_ecmdaction = action;
  m_eeditaction = edit;
  OsMemFree(device);
  return same;
}
