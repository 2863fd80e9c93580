// The bound on the configuration in force: the report of every feature,
// as a full get answers it, must fit a reply with the host's or the GUI's
// envelope around it, or every later get fails.  A set that brings the
// report past the bound, or lengthens it there, is refused as a failed set
// is.  An edit (add, change or setting change) may pass it while it is
// open, for the GUI to see and correct; when the edit closes (or, for a
// setting change outside an edit, when the command ends) a configuration
// past the bound is not kept: the feature goes back to what it held before.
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
  // Only its length is asked: the report is counted, not written.
  SortText report(SortText::kMeasure);
  for (int feature = DB_SORTER_FEATURE_BARCODE; feature <= DB_SORTER_FEATURE_SIZE; feature++)
    AppendReport(&report, (EDB_SORTER_FEATURE)feature, true);
  m_ecmdaction = action;
  m_ireporttype = reporttype;
  *a_plength = report.Length() + 1;
  return report.Complete() && report.Length() < kRoom;
}

bool CDbSorter::FitsOrPutBack(EDB_SORTER_FEATURE a_edbsorterfeature) {
  size_t length = 0;
  if (FullReportFits(&length)) return true;
  OSLOG(OS_LOG_ERROR, "Sort by %s put back, the report of the configuration does not fit a reply...%zu of %zu bytes",
        GetFeatureName(a_edbsorterfeature), length, kRoom);
  if (EditOpen(a_edbsorterfeature))
    PutOpenEditBack();
  else if (RestoreBackupCopy(a_edbsorterfeature, DB_SORTER_DATATYPE_CURRENT) != 0)
    OSLOG(OS_LOG_PROGRAM, "RestoreBackupCopy() failed...");
  // What the feature held before may itself be past the bound (a value an
  // edit left there before a set the feature refused): only the defaults
  // are sure to fit then.
  if (!FullReportFits(&length)) {
    OSLOG(OS_LOG_ERROR, "Sort by %s reset to its defaults, its configuration before does not fit a reply either...",
          GetFeatureName(a_edbsorterfeature));
    Cleanup(a_edbsorterfeature);
  }
  return false;
}
