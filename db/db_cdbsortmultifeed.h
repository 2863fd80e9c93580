// Sorting of multifed sheets: whether the scanner sends a sheet it reports
// as a multifeed to a paper destination of its own, and to which.  Its
// configuration is the sortmultifeedconfig document.
#ifndef DB_CDBSORTMULTIFEED_H
#define DB_CDBSORTMULTIFEED_H

#include "db/db_cdbsorter.h"
#include "db/db_sortfeaturestore.h"
#include "db/db_sortkept.h"
#include "os/os_types.h"

struct OsXmlCallback;
class CSortMultifeedDispatch;

class CDbSortMultifeed {
 public:
  explicit CDbSortMultifeed(CDbSorter* a_pdbsorter);
  ~CDbSortMultifeed();
  CDbSortMultifeed(const CDbSortMultifeed&) = delete;
  CDbSortMultifeed& operator=(const CDbSortMultifeed&) = delete;

  void Initialize();
  void Cleanup() { Initialize(); }
  int Set(EDB_SORTER_DATATYPE a_edbsorterdatatype, const char* a_szXml);
  const char* Get(EDB_SORTER_DATATYPE a_edbsorterdatatype) { return m_store.Get(a_edbsorterdatatype); }
  int ParseCurrent(const char* a_szXml);
  int Validate(const char* a_szXml);
  char* ReconstructXML(bool a_blReport);
  // The same document written into a text being built.
  void WriteXml(SortText* a_ptext, bool a_blReport);
  int SaveBackupCopy(EDB_SORTER_DATATYPE a_edbsorterdatatype);
  int RestoreBackupCopy(EDB_SORTER_DATATYPE a_edbsorterdatatype);
  // The device form the last SaveBackupCopy kept, or null.
  const char* GetBackupCopy() const { return m_store.Backup(); }
  bool IsProfileModified();
  void ClearModifiedFlags();
  const char* GetSortMultifeedEnable();
  const char* GetSortMultifeedPaperDestination();
  int SetSortMultifeedEnable(const char* a_szValue);
  int SetSortMultifeedPaperDestination(const char* a_szValue);
  int Dump(EDB_SORTER_DATATYPE a_edbsorterdatatype) { return m_store.Dump(a_edbsorterdatatype, "SortMultifeed"); }
  void DumpCurrent();

  EOSSTS EnterSortmultifeedconfig(OsXmlCallback* a_posxmlcallback);
  EOSSTS ExitSortmultifeedconfig(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortmultifeedconfigSortmultifeedenable(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortmultifeedconfigSortmultifeedpaperdestination(OsXmlCallback* a_posxmlcallback);

  // The twins the dispatch template binds by name.
  static OS_EXPORT EOSSTS CDbSortMultifeed_EnterSortmultifeedconfig(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbSortMultifeed_ExitSortmultifeedconfig(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbSortMultifeed_EnterSortmultifeedconfigSortmultifeedenable(
      OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbSortMultifeed_EnterSortmultifeedconfigSortmultifeedpaperdestination(
      OsXmlCallback* a_posxmlcallback);

  static const char s_szSortMultifeedConfigDefault[];

 private:
  CDbSorter* m_pdbsorter;
  SortFeatureStore m_store;
  CSortMultifeedDispatch* m_pdispatch;
  CDbSortString* m_psortmultifeedenable;
  CDbSortString* m_psortmultifeedpaperdestination;
  // The two values in force at the backup, beside the backup text; they
  // count while the store holds a backup.
  SortKeptString m_keptenable;
  SortKeptString m_keptdestination;
};

#endif
