// The bound on the configuration in force: the report of every feature,
// as a full get answers it, must fit a reply with the host's or the GUI's
// envelope around it, or every later get fails.  A set that brings the
// report past the bound, or lengthens it there, is refused as a failed set
// is.  An edit (add, change or setting change) may
// pass it while it is open, for the GUI to see and correct; when the edit
// ends (or, for a setting change outside an edit, when the command ends)
// a configuration past the bound is not kept: every feature the edit
// touched goes back to what it held before the edit, and an edit of
// another feature still open that so went back is marked undone.
#include <cstddef>

#include "db/db_cdbsorter.h"
#include "db/db_sorttext.h"
#include "os/os_coslog.h"

namespace {

const size_t kRoom = DB_SORTER_REPLY_SIZE - DB_SORTER_REPLY_ENVELOPE;

}  // namespace

bool CDbSorter::FullReportFits(size_t* a_plength) {
  const E_SORTER_CMD_ACTION action = m_ecmdaction;
  const int reporttype = m_ireporttype;
  m_ecmdaction = SORTER_CMD_GET;
  m_ireporttype = SORTER_REPORT_COMPLETELIST;
  SortText report;
  for (int feature = DB_SORTER_FEATURE_BARCODE; feature <= DB_SORTER_FEATURE_SIZE; feature++)
    AppendReport(&report, (EDB_SORTER_FEATURE)feature, true);
  m_ecmdaction = action;
  m_ireporttype = reporttype;
  *a_plength = report.Length() + 1;
  return report.Complete() && report.Length() < kRoom;
}

// The first command of an edit to touch a feature keeps its configuration;
// the later ones (a second begin over an open edit, a setting change
// within it) keep that first backup, which holds what was in force before
// any of them.
bool CDbSorter::KeepEditBackup(EDB_SORTER_FEATURE a_edbsorterfeature) {
  bool& kept = Edit(a_edbsorterfeature).blbackup;
  if (kept) return true;
  kept = SaveBackupCopy(a_edbsorterfeature, DB_SORTER_DATATYPE_CURRENT) == 0;
  return kept;
}

// The set took the feature's backup for itself (and a set replaces the
// whole configuration the edit started from): the edit's backup is taken
// again from what the set left in force.
void CDbSorter::RenewEditBackup(EDB_SORTER_FEATURE a_edbsorterfeature) {
  bool& kept = Edit(a_edbsorterfeature).blbackup;
  if (kept) kept = SaveBackupCopy(a_edbsorterfeature, DB_SORTER_DATATYPE_CURRENT) == 0;
}

bool CDbSorter::SettleEdits(EDB_SORTER_FEATURE a_eending) {
  size_t length = 0;
  const bool fits = FullReportFits(&length);
  if (!fits) {
    OSLOG(OS_LOG_ERROR, "Sort edits undone, the report of the configuration does not fit a reply...%zu of %zu bytes",
          length, kRoom);
    for (int feature = DB_SORTER_FEATURE_BARCODE; feature <= DB_SORTER_FEATURE_SIZE; feature++)
      if (m_editstate[feature - DB_SORTER_FEATURE_BARCODE].blbackup &&
          RestoreBackupCopy((EDB_SORTER_FEATURE)feature, DB_SORTER_DATATYPE_CURRENT) != 0)
        OSLOG(OS_LOG_PROGRAM, "RestoreBackupCopy() failed...");
    // What a failed set in the middle of the edit put back may itself be
    // past the bound: only the defaults are sure to fit then.
    if (!FullReportFits(&length)) {
      for (int feature = DB_SORTER_FEATURE_BARCODE; feature <= DB_SORTER_FEATURE_SIZE; feature++) {
        if (!m_editstate[feature - DB_SORTER_FEATURE_BARCODE].blbackup) continue;
        OSLOG(OS_LOG_ERROR, "Sort by %s reset to its defaults, its configuration before the edit does not fit a "
              "reply either...", GetFeatureName((EDB_SORTER_FEATURE)feature));
        Cleanup((EDB_SORTER_FEATURE)feature);
      }
    }
  }
  for (int feature = DB_SORTER_FEATURE_BARCODE; feature <= DB_SORTER_FEATURE_SIZE; feature++) {
    EditState& edit = m_editstate[feature - DB_SORTER_FEATURE_BARCODE];
    // An edit still open whose feature went back has lost what it did: its
    // end must not answer as if it kept it.
    if (!fits && edit.blbackup && edit.blopen && feature != a_eending) {
      OSLOG(OS_LOG_ERROR, "The open edit of Sort by %s is undone with the others...",
            GetFeatureName((EDB_SORTER_FEATURE)feature));
      edit.blundone = true;
    }
    // What the ending edits did to a feature is settled; a feature whose
    // own edit is still open keeps its backup for that edit's end.
    if (!fits || !edit.blopen || feature == a_eending) edit.blbackup = false;
  }
  return fits;
}
