// The sort manager's configuration: the document-sorting features the
// scanner reported, their current data and the copy saved with a profile.
// Until the sort manager is built the scanner reports no feature.
#ifndef DB_CDBSORTER_H
#define DB_CDBSORTER_H

#include "db/db_def.h"

class CDatabase;

enum EDB_SORTER_FEATURE : int {
  DB_SORTER_FEATURE_BARCODE = 1,
  DB_SORTER_FEATURE_MULTIFEED = 2,
  DB_SORTER_FEATURE_PATCH = 3,
  DB_SORTER_FEATURE_SIZE = 4,
};

enum EDB_SORTER_DATATYPE : int {
  DB_SORTER_DATATYPE_INQUIRY = 1,
  DB_SORTER_DATATYPE_CURRENT = 3,
  DB_SORTER_DATATYPE_PROFILE = 4,
};

class CDbSorter {
 public:
  explicit CDbSorter(CDatabase* a_pdatabase);
  ~CDbSorter();
  CDbSorter(const CDbSorter&) = delete;
  CDbSorter& operator=(const CDbSorter&) = delete;

  EDBSTS Set(int a_iMask, EDB_SORTER_DATATYPE a_edbsorterdatatype, const char* a_szXml);
  EDBSTS LoadSorterDbConfig();
  EDBSTS Clear(int a_iMask);
  const char* Get(EDB_SORTER_FEATURE a_edbsorterfeature, EDB_SORTER_DATATYPE a_edbsorterdatatype, bool a_blFlag);
  const char* GetAll(EDB_SORTER_DATATYPE a_edbsorterdatatype, bool a_blFlag);
  void SaveProfile();
  bool IsProfileModified();
  bool FeatureExists(EDB_SORTER_FEATURE a_edbsorterfeature);
  // "barcode", "multifeed", "patch" or "size"; null for other values.
  static const char* GetFeatureName(EDB_SORTER_FEATURE a_edbsorterfeature);
  // The feature's configuration for the device, allocated for the caller
  // to free with OsMemFree; null when there is nothing to send.
  char* ReconstructXML(EDB_SORTER_FEATURE a_edbsorterfeature, bool a_blReport);

 private:
  CDatabase* m_pdatabase;
};

#endif
