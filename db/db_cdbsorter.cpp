// The sort manager with no feature: nothing to take from an inquiry,
// nothing to send, nothing that differs from the profile.
#include "db/db_cdbsorter.h"

CDbSorter::CDbSorter(CDatabase* a_pdatabase) : m_pdatabase(a_pdatabase) {}

CDbSorter::~CDbSorter() {}

EDBSTS CDbSorter::Set(int, EDB_SORTER_DATATYPE, const char*) { return DB_STS_NOTAVAILABLE; }

EDBSTS CDbSorter::LoadSorterDbConfig() { return DB_STS_SUCCESS; }

EDBSTS CDbSorter::Clear(int) { return DB_STS_SUCCESS; }

const char* CDbSorter::Get(EDB_SORTER_FEATURE, EDB_SORTER_DATATYPE, bool) { return nullptr; }

const char* CDbSorter::GetAll(EDB_SORTER_DATATYPE, bool) { return nullptr; }

void CDbSorter::SaveProfile() {}

bool CDbSorter::IsProfileModified() { return false; }

bool CDbSorter::FeatureExists(EDB_SORTER_FEATURE) { return false; }

const char* CDbSorter::GetFeatureName(EDB_SORTER_FEATURE a_edbsorterfeature) {
  static const char* const names[] = {"barcode", "multifeed", "patch", "size"};
  if (a_edbsorterfeature < DB_SORTER_FEATURE_BARCODE || a_edbsorterfeature > DB_SORTER_FEATURE_SIZE) return nullptr;
  return names[a_edbsorterfeature - DB_SORTER_FEATURE_BARCODE];
}

char* CDbSorter::ReconstructXML(EDB_SORTER_FEATURE, bool) { return nullptr; }
