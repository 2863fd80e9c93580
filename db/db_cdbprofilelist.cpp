// The profile list's handle: every operation goes to the body.
#include "db/db_cdbprofilelist.h"

#include "db/db_cdbprofilelistimpl.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

// Guards the body pointer at the top of each forwarding method, since the constructor's allocation
// can leave it null. The arguments are the value to return then: a failure status, false or null,
// or nothing at all in a void method, which is why the macro is variadic.
#define LIST_BODY_OR(...) \
  OS_BODY_OR_RETURN(m_pdbprofilelistimpl, OS_LOG_PROGRAM, "m_pdbprofilelistimpl is null", __VA_ARGS__)

// Construction resolves the folders but reads no profile, so the slots stay empty until Load. A
// count above DB_PROFILE_SLOTS - 1 is recorded as DB_PROFILE_SLOTS.
CDbProfileList::CDbProfileList(CDatabase* a_pdatabase, unsigned int a_u32Count)
    : m_pdbprofilelistimpl(OsMemNew(CDbProfileListImpl, a_pdatabase, a_u32Count)) {}

// The body deletes its items and the report builder, so no report text may be used after this.
CDbProfileList::~CDbProfileList() { OsMemDelete(m_pdbprofilelistimpl); }

EDBSTS CDbProfileList::Load() {
  LIST_BODY_OR(DB_STS_FAIL);
  // False asks for more than the header of the DATABASE resource's profile. The old items are
  // deleted first, and a failure midway keeps the slots filled so far. Slot 0 ends up current
  // unless a user copy with its id hides it; then that copy's slot is current.
  return m_pdbprofilelistimpl->Load(false);
}
EDBSTS CDbProfileList::SetCurrent(const char* a_szName) {
  LIST_BODY_OR(DB_STS_FAIL);
  return m_pdbprofilelistimpl->SetCurrent(a_szName);
}
EDBSTS CDbProfileList::SetCurrent(const char* a_szGroup, const char* a_szFile, unsigned int a_u32Size) {
  LIST_BODY_OR(DB_STS_FAIL);
  return m_pdbprofilelistimpl->SetCurrent(a_szGroup, a_szFile, a_u32Size);
}
EDBSTS CDbProfileList::Reset(bool a_blDefaults) {
  LIST_BODY_OR(DB_STS_FAIL);
  return m_pdbprofilelistimpl->Reset(a_blDefaults);
}
void CDbProfileList::Remember() {
  LIST_BODY_OR();
  m_pdbprofilelistimpl->Remember();
}
void CDbProfileList::Restore() {
  LIST_BODY_OR();
  m_pdbprofilelistimpl->Restore();
}
bool CDbProfileList::IsProfileModified() {
  // Without a body the answer is the same as for an unmodified profile.
  LIST_BODY_OR(false);
  return m_pdbprofilelistimpl->IsProfileModified();
}
EDBSTS CDbProfileList::ResetAllProfileNotifications() {
  LIST_BODY_OR(DB_STS_FAIL);
  return m_pdbprofilelistimpl->ResetAllProfileNotifications();
}
EDBSTS CDbProfileList::Create(const char* a_szName, const char* a_szGraphic) {
  LIST_BODY_OR(DB_STS_FAIL);
  // Callers choose only the name and graphic; the other arguments are fixed here.
  return m_pdbprofilelistimpl->Create(a_szName, a_szGraphic, nullptr, false, false, true);
}
EDBSTS CDbProfileList::Save() {
  LIST_BODY_OR(DB_STS_FAIL);
  return m_pdbprofilelistimpl->Save();
}
EDBSTS CDbProfileList::Delete(const char* a_szName) {
  LIST_BODY_OR(DB_STS_FAIL);
  return m_pdbprofilelistimpl->Delete(a_szName);
}
EDBSTS CDbProfileList::Rename(const char* a_szText, const char* a_szGraphic) {
  LIST_BODY_OR(DB_STS_FAIL);
  return m_pdbprofilelistimpl->Rename(a_szText, a_szGraphic);
}
EDBSTS CDbProfileList::RestoreInstalledProfiles(bool a_blShared) {
  LIST_BODY_OR(DB_STS_FAIL);
  return m_pdbprofilelistimpl->RestoreInstalledProfiles(a_blShared);
}
EDBSTS CDbProfileList::FilterProfilesByType(const char* a_szType) {
  LIST_BODY_OR(DB_STS_FAIL);
  return m_pdbprofilelistimpl->FilterProfilesByType(a_szType);
}
EDBSTS CDbProfileList::Import(const char* a_szFile, bool a_blFlag, const char* a_szText) {
  LIST_BODY_OR(DB_STS_FAIL);
  return m_pdbprofilelistimpl->Import(a_szFile, a_blFlag, a_szText);
}
EDBSTS CDbProfileList::Export(const char* a_szFile) {
  LIST_BODY_OR(DB_STS_FAIL);
  return m_pdbprofilelistimpl->Export(a_szFile, nullptr, 0);
}
EDBSTS CDbProfileList::UpdateShare(EDBID a_edbid) {
  LIST_BODY_OR(DB_STS_FAIL);
  return m_pdbprofilelistimpl->UpdateShare(a_edbid);
}
const char* CDbProfileList::ReportProfileList() {
  // Null means there is no report, so callers must test the result before reading it.
  LIST_BODY_OR(nullptr);
  return m_pdbprofilelistimpl->ReportProfileList();
}
const char* CDbProfileList::ProfileItem(int a_iDepth) {
  LIST_BODY_OR(nullptr);
  return m_pdbprofilelistimpl->ProfileItem(a_iDepth);
}
const char* CDbProfileList::ReportProfileItem(int a_iDepth) {
  LIST_BODY_OR(nullptr);
  // Items share the list's report builder, so this also ends the life of an earlier list report.
  return m_pdbprofilelistimpl->ReportProfileItem(a_iDepth);
}
const char* CDbProfileList::ReportDataFile(const char* a_szId) {
  LIST_BODY_OR(nullptr);
  return m_pdbprofilelistimpl->ReportDataFile(a_szId);
}
void CDbProfileList::Free() {
  LIST_BODY_OR();
  m_pdbprofilelistimpl->Free();
}
// The body works out its folders once, at construction. With VSQ_PROFILESDIR at /p and model
// vsq_yarv, /p/yarva is taken if /p/yarvb does not exist.
const char* CDbProfileList::GetUserProfileDirectory() {
  LIST_BODY_OR(nullptr);
  return m_pdbprofilelistimpl->GetUserProfileDirectory();
}
const char* CDbProfileList::GetUserProfileGraphicsDirectory() {
  LIST_BODY_OR(nullptr);
  return m_pdbprofilelistimpl->GetUserProfileGraphicsDirectory();
}
// Unlike the user graphics folder, this one has no "graphics" subfolder: it equals the installed
// profiles' folder.
const char* CDbProfileList::GetInstalledProfileGraphicsDirectory() {
  LIST_BODY_OR(nullptr);
  return m_pdbprofilelistimpl->GetInstalledProfileGraphicsDirectory();
}
const char* CDbProfileList::GetCurrentProfileDirectory() {
  LIST_BODY_OR(nullptr);
  return m_pdbprofilelistimpl->GetCurrentProfileDirectory();
}
void CDbProfileList::Dump() {
  LIST_BODY_OR();
  m_pdbprofilelistimpl->Dump();
}
void CDbProfileList::Test() {}
