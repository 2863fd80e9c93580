// The sorter's operations on one feature: each goes to the feature object,
// and a feature the scanner did not report fails with its class or data
// message.  Only the multifeed feature is built so far.
#include <cstring>

#include "db/db_cdbsorter.h"
#include "db/db_cdbsorter_guard.h"
#include "db/db_cdbsortmultifeed.h"
#include "db/db_sorttext.h"
#include "os/os_coslog.h"

namespace {

const char* const kClassMessages[] = {"Sorter Barcode class not initialized...",
                                      "Sorter Multifeed class not initialized...",
                                      "Sorter Patch class not initialized...", "Sorter Size class not initialized..."};
const char* const kDataMessages[] = {"No Sorter Barcode data is defined...", "No Sorter Multifeed data is defined...",
                                     "No Sorter Patch data is defined...", "No Sorter Size data is defined..."};

bool Known(EDB_SORTER_FEATURE a_edbsorterfeature) {
  if (a_edbsorterfeature >= DB_SORTER_FEATURE_BARCODE && a_edbsorterfeature <= DB_SORTER_FEATURE_SIZE) return true;
  OSLOG(OS_LOG_ERROR, "Unrecognized Sorter Feature...%d", (int)a_edbsorterfeature);
  return false;
}

// The multifeed object when it is the feature and exists; otherwise the
// feature's message is logged and null given.
CDbSortMultifeed* Multifeed(CDbSortMultifeed* a_pmultifeed, EDB_SORTER_FEATURE a_edbsorterfeature,
                            bool a_blDataMessage) {
  if (!Known(a_edbsorterfeature)) return nullptr;
  if (a_edbsorterfeature == DB_SORTER_FEATURE_MULTIFEED && a_pmultifeed) return a_pmultifeed;
  if (a_blDataMessage)
    OSLOGDBG(OS_LOG_INFO, "%s", kDataMessages[a_edbsorterfeature - 1]);
  else
    OSLOG(OS_LOG_ERROR, "%s", kClassMessages[a_edbsorterfeature - 1]);
  return nullptr;
}

int Logged(int a_iStatus, const char* a_szFormat, bool a_blQuiet14) {
  if (a_iStatus != 0 && !(a_blQuiet14 && a_iStatus == 14)) OSLOG(OS_LOG_ERROR, a_szFormat, a_iStatus);
  return a_iStatus;
}

}  // namespace

int CDbSorter::Set(EDB_SORTER_FEATURE a_edbsorterfeature, EDB_SORTER_DATATYPE a_edbsorterdatatype,
                   const char* a_szXml) {
  CDbSorterGuard guard(m_pdatabase);
  CDbSortMultifeed* multifeed = Multifeed(m_psortmultifeed, a_edbsorterfeature, false);
  if (!multifeed) return 1;
  return Logged(multifeed->Set(a_edbsorterdatatype, a_szXml), "SortMultifeed -> Set() failed...%d", true);
}

int CDbSorter::Validate(EDB_SORTER_FEATURE a_edbsorterfeature, const char* a_szXml, bool) {
  CDbSorterGuard guard(m_pdatabase);
  CDbSortMultifeed* multifeed = Multifeed(m_psortmultifeed, a_edbsorterfeature, true);
  if (!multifeed) return 1;
  if (!a_szXml) {
    OSLOG(OS_LOG_ERROR, "SortMultifeed -> Validate() failed...%d", 1);
    return 1;
  }
  // The multifeed feature has nothing kept to check without parsing.
  return Logged(multifeed->Validate(a_szXml), "SortMultifeed -> Validate() failed...%d", false);
}

int CDbSorter::Cleanup(EDB_SORTER_FEATURE a_edbsorterfeature) {
  CDbSorterGuard guard(m_pdatabase);
  CDbSortMultifeed* multifeed = Multifeed(m_psortmultifeed, a_edbsorterfeature, true);
  if (!multifeed) return 1;
  multifeed->Cleanup();
  return 0;
}

int CDbSorter::SaveBackupCopy(EDB_SORTER_FEATURE a_edbsorterfeature, EDB_SORTER_DATATYPE a_edbsorterdatatype) {
  CDbSorterGuard guard(m_pdatabase);
  CDbSortMultifeed* multifeed = Multifeed(m_psortmultifeed, a_edbsorterfeature, false);
  if (!multifeed) return 1;
  return Logged(multifeed->SaveBackupCopy(a_edbsorterdatatype), "Multifeed -> SaveBackupCopy() failed...%d", true);
}

int CDbSorter::RestoreBackupCopy(EDB_SORTER_FEATURE a_edbsorterfeature, EDB_SORTER_DATATYPE a_edbsorterdatatype) {
  CDbSorterGuard guard(m_pdatabase);
  CDbSortMultifeed* multifeed = Multifeed(m_psortmultifeed, a_edbsorterfeature, false);
  if (!multifeed) return 1;
  return Logged(multifeed->RestoreBackupCopy(a_edbsorterdatatype), "Multifeed -> RestoreBackupCopy() failed...%d",
                true);
}

namespace {

// The rule backups exist for the features that hold rules; multifeed has
// none and answers at once.
int RuleBackup(CDbSortMultifeed* a_pmultifeed, EDB_SORTER_FEATURE a_edbsorterfeature, const char* a_szWhat) {
  if (!Multifeed(a_pmultifeed, a_edbsorterfeature, false)) return 1;
  OSLOGDBG(OS_LOG_INFO, "%s() for MULTIFEED is not supported...", a_szWhat);
  return 0;
}

}  // namespace

int CDbSorter::BackupRule(EDB_SORTER_FEATURE a_edbsorterfeature, const char*) {
  CDbSorterGuard guard(m_pdatabase);
  return RuleBackup(m_psortmultifeed, a_edbsorterfeature, "BackupRule");
}

int CDbSorter::RestoreBackupRule(EDB_SORTER_FEATURE a_edbsorterfeature, const char*) {
  CDbSorterGuard guard(m_pdatabase);
  return RuleBackup(m_psortmultifeed, a_edbsorterfeature, "RestoreBackupRule");
}

int CDbSorter::ClearBackupRule(EDB_SORTER_FEATURE a_edbsorterfeature, const char*) {
  CDbSorterGuard guard(m_pdatabase);
  return RuleBackup(m_psortmultifeed, a_edbsorterfeature, "ClearBackupRule");
}

int CDbSorter::MoveRuleGroup(const char*, EDB_SORTER_FEATURE a_edbsorterfeature, E_SORTER_CMD_ACTION) {
  CDbSorterGuard guard(m_pdatabase);
  if (!Multifeed(m_psortmultifeed, a_edbsorterfeature, false)) return 1;
  OSLOG(OS_LOG_ERROR, "Move Rule not available for 'sort by multifeed'...");
  return 1;
}

int CDbSorter::DeleteRuleOrGroup(const char*, EDB_SORTER_FEATURE a_edbsorterfeature) {
  CDbSorterGuard guard(m_pdatabase);
  if (!Multifeed(m_psortmultifeed, a_edbsorterfeature, false)) return 1;
  OSLOG(OS_LOG_ERROR, "Delete not available for 'sort by multifeed'...");
  return 1;
}

int CDbSorter::Dump(EDB_SORTER_FEATURE a_edbsorterfeature, EDB_SORTER_DATATYPE a_edbsorterdatatype) {
  CDbSorterGuard guard(m_pdatabase);
  CDbSortMultifeed* multifeed = Multifeed(m_psortmultifeed, a_edbsorterfeature, true);
  if (!multifeed) return 0;
  return Logged(multifeed->Dump(a_edbsorterdatatype), "SortMultifeed -> Dump() failed...%d", true);
}

int CDbSorter::DumpAll(EDB_SORTER_DATATYPE a_edbsorterdatatype) {
  CDbSorterGuard guard(m_pdatabase);
  for (int feature = DB_SORTER_FEATURE_BARCODE; feature <= DB_SORTER_FEATURE_SIZE; feature++) {
    int sts = Dump((EDB_SORTER_FEATURE)feature, a_edbsorterdatatype);
    if (sts != 0 && sts != 14) return sts;
  }
  return 0;
}

int CDbSorter::ClearAllModifiedFlags() {
  CDbSorterGuard guard(m_pdatabase);
  if (m_psortmultifeed) m_psortmultifeed->ClearModifiedFlags();
  return 0;
}

char* CDbSorter::ReconstructXML(EDB_SORTER_FEATURE a_edbsorterfeature, bool a_blReport) {
  CDbSorterGuard guard(m_pdatabase);
  CDbSortMultifeed* multifeed = Multifeed(m_psortmultifeed, a_edbsorterfeature, false);
  return multifeed ? multifeed->ReconstructXML(a_blReport) : nullptr;
}

// Written straight into the reply: the feature's report form is built once.
void CDbSorter::AppendReport(char* a_szReply, EDB_SORTER_FEATURE a_edbsorterfeature, bool a_blReport) {
  if (a_edbsorterfeature != DB_SORTER_FEATURE_MULTIFEED || !m_psortmultifeed) return;
  SortText text(a_szReply, DB_SORTER_BUFFER_SIZE);
  m_psortmultifeed->WriteXml(&text, a_blReport);
}
