// What each feature's open edit did, so that its end keeps or undoes
// exactly that.  No value a feature's checks refuse stays in force once an
// edit ends: a begin the checks refuse puts the feature back at once (the
// edit stays open for the GUI to correct), and an end puts the
// configuration from before the edit back when the feature then fails its
// checks.  A cancel removes only an item its own add created, and an edit
// that another command put back keeps nothing at its end.
#include "db/db_cdbsorter.h"
#include "os/os_coslog.h"

void CDbSorter::OpenEdit(EDB_SORTER_FEATURE a_edbsorterfeature) {
  EditState& edit = Edit(a_edbsorterfeature);
  edit.blopen = true;
  edit.blcreated = false;
  edit.blundone = false;
  edit.blmoved = false;
}

bool CDbSorter::PutEditBackupBack(EDB_SORTER_FEATURE a_edbsorterfeature, bool a_blKeep) {
  EditState& edit = Edit(a_edbsorterfeature);
  if (!edit.blbackup) return true;
  const bool restored = RestoreBackupCopy(a_edbsorterfeature, DB_SORTER_DATATYPE_CURRENT) == 0;
  if (!restored) OSLOG(OS_LOG_PROGRAM, "RestoreBackupCopy() failed...");
  // The restore used the backup up.
  edit.blbackup = false;
  if (a_blKeep && !KeepEditBackup(a_edbsorterfeature)) OSLOG(OS_LOG_PROGRAM, "SaveBackupCopy() failed...");
  return restored;
}

// The parse of a refused begin applied what it read up to the refusal: that
// goes, and with it anything the add created.  A change keeps a copy of its
// item again, which the restore dropped, for its cancel.
void CDbSorter::PutRefusedBeginBack(EDB_SORTER_FEATURE a_edbsorterfeature, const char* a_szChange) {
  PutEditBackupBack(a_edbsorterfeature, true);
  Edit(a_edbsorterfeature).blcreated = false;
  if (a_szChange && BackupRule(a_edbsorterfeature, a_szChange) != 0) OSLOG(OS_LOG_PROGRAM, "Backup Rule failed...");
}

bool CDbSorter::PassesChecks(EDB_SORTER_FEATURE a_edbsorterfeature, const char* a_szBlock) {
  if (!FeatureExists(a_edbsorterfeature)) return true;
  return Validate(a_edbsorterfeature, a_szBlock, true) == 0;
}
