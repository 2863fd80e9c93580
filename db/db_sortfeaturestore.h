// The texts a sorting feature keeps per datatype: the scanner's inquiry
// block (read from the model configuration), the built-in default, the
// current configuration, the profile copy, and the backup kept around a
// replacement.  Every feature keeps them the same way; only the element
// and the names differ.
#ifndef DB_SORTFEATURESTORE_H
#define DB_SORTFEATURESTORE_H

#include "db/db_cdbsorter.h"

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

  // Whether the device form (taken and freed) differs from the profile
  // copy, or from the default without one, both trimmed.
  bool DiffersFromProfile(char* a_szDevice);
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

// A copy of a text in a buffer of its own, or null.
char* SortCopyText(const char* a_szText);

#endif
