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
