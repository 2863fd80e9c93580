// The profile list with no profile: loading finds nothing to load, every
// operation on a profile fails and every report is missing.
#include "db/db_cdbprofilelist.h"

CDbProfileList::CDbProfileList(CDatabase* a_pdatabase, unsigned int a_u32Count)
    : m_pdatabase(a_pdatabase), m_u32Count(a_u32Count) {}

CDbProfileList::~CDbProfileList() {}

EDBSTS CDbProfileList::Load() { return DB_STS_SUCCESS; }
EDBSTS CDbProfileList::SetCurrent(const char*) { return DB_STS_FAIL; }
EDBSTS CDbProfileList::SetCurrent(const char*, const char*, unsigned int) { return DB_STS_FAIL; }
EDBSTS CDbProfileList::Create(const char*, const char*) { return DB_STS_FAIL; }
EDBSTS CDbProfileList::Save() { return DB_STS_FAIL; }
EDBSTS CDbProfileList::Delete(const char*) { return DB_STS_FAIL; }
EDBSTS CDbProfileList::Rename(const char*, const char*) { return DB_STS_FAIL; }
EDBSTS CDbProfileList::Reset(bool) { return DB_STS_FAIL; }
EDBSTS CDbProfileList::RestoreInstalledProfiles(bool) { return DB_STS_FAIL; }
EDBSTS CDbProfileList::Import(const char*, bool, const char*) { return DB_STS_FAIL; }
EDBSTS CDbProfileList::Export(const char*) { return DB_STS_FAIL; }
EDBSTS CDbProfileList::UpdateShare(EDBID) { return DB_STS_FAIL; }
void CDbProfileList::Remember() {}
void CDbProfileList::Restore() {}
EDBSTS CDbProfileList::FilterProfilesByType(const char*) { return DB_STS_FAIL; }
const char* CDbProfileList::ReportProfileList() { return nullptr; }
const char* CDbProfileList::ProfileItem(int) { return nullptr; }
const char* CDbProfileList::ReportProfileItem(int) { return nullptr; }
const char* CDbProfileList::ReportDataFile(const char*) { return nullptr; }
void CDbProfileList::Free() {}
const char* CDbProfileList::GetUserProfileDirectory() { return nullptr; }
const char* CDbProfileList::GetUserProfileGraphicsDirectory() { return nullptr; }
const char* CDbProfileList::GetInstalledProfileGraphicsDirectory() { return nullptr; }
const char* CDbProfileList::GetCurrentProfileDirectory() { return nullptr; }
