// The texts a sorting feature keeps per datatype: the scanner's inquiry
// block (read from the model configuration), the built-in default, the
// current configuration, the profile copy, and the backup kept around a
// replacement.  Every feature keeps them the same way; only the element
// and the names differ.
#ifndef DB_SORTFEATURESTORE_H
#define DB_SORTFEATURESTORE_H

#include "db/db_cdbsorter.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

// A copy of a text in a buffer of its own, or null.
char* SortCopyText(const char* a_szText);

// The rangemax of the range item a_szId of an inquiry block (such as
// "sortpatchrulecount"), read in place and bounded; 0 when it is missing or
// not a plain decimal number.
int SortInquiryRangeMax(const char* a_szInquiry, const char* a_szId);

class SortFeatureStore {
 public:
  // a_szKey names the inquiry block ("sortpatch"), a_szElement the
  // configuration element ("sortpatchconfig"); all texts are static.
  SortFeatureStore(CDbSorter* a_pdbsorter, const char* a_szKey, const char* a_szElement, const char* a_szDefault);
  ~SortFeatureStore();
  SortFeatureStore(const SortFeatureStore&) = delete;
  SortFeatureStore& operator=(const SortFeatureStore&) = delete;

  const char* Get(EDB_SORTER_DATATYPE a_edbsorterdatatype);
  // Every datatype but the inquiry, which each feature reads in its own way.
  int Set(EDB_SORTER_DATATYPE a_edbsorterdatatype, const char* a_szXml);
  // The current text becomes the default; the profile copy is dropped.
  void ResetCurrent();
  void DropProfile();

  // Backups are of the current data only: true to go on with it, else the
  // answer for the datatype is in *a_pists.
  static bool BackupOfCurrent(EDB_SORTER_DATATYPE a_edbsorterdatatype, const char* a_szVerb, int* a_pists);
  // The backup becomes a copy of the device form (taken and freed; null
  // empties the backup).
  int KeepBackup(char* a_szDevice);
  const char* Backup() const { return m_szbackup; }
  void DropBackup();
  // KeepBackup, then a_keep() keeps the configuration in force beside the
  // backup; when it cannot, the backup is dropped too (1).
  template <class Keep>
  int KeepBackupWith(char* a_szDevice, Keep a_keep) {
    int sts = KeepBackup(a_szDevice);
    if (sts != 0 || !m_szbackup) return sts;
    if (a_keep()) return 0;
    OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
    DropBackup();
    return 1;
  }
  // The end of a restore whose kept configuration went back with status
  // a_ists: on success the backup text becomes the current text; the
  // backup is dropped either way.
  int EndRestore(int a_ists) {
    if (a_ists == 0) a_ists = Set(DB_SORTER_DATATYPE_CURRENT, m_szbackup);
    DropBackup();
    return a_ists;
  }

  // Whether the device form (taken and freed) differs from the profile
  // copy, or from the default without one, both trimmed; a missing form
  // is logged with the feature's name ("patch") and counts as unchanged.
  bool DiffersFromProfile(char* a_szDevice, const char* a_szFeature);
  int Dump(EDB_SORTER_DATATYPE a_edbsorterdatatype, const char* a_szFeature);

 private:
  CDbSorter* m_pdbsorter;
  const char* m_szkey;
  const char* m_szdefault;
  char m_szopen[48];
  char m_szclose[48];
  char* m_szcurrent;
  char* m_szprofile;
  char* m_szbackup;
};

#endif
