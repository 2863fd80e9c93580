// The current profile: choosing and applying it by name, applying a host's
// data file to it, re-applying and resetting it, and the modified test.
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbprofileitem.h"
#include "db/db_cdbprofilelistbody.h"
#include "os/os_coslog.h"

// The current profile with the default profile's shared values.
EDBSTS CDbProfileListImpl::ApplyCurrent() {
  CDbProfileItem* current = GetCurrentProfile();
  EDBSTS sts = current ? current->SetCurrent(GetDatabaseResourceProfile(), nullptr, nullptr, 0, false) : DB_STS_FAIL;
  if (sts != DB_STS_SUCCESS) OSLOG(OS_LOG_PROGRAM, "SetCurrent failed...");
  return sts;
}

// What every choice of a profile ends with: the window's camera order,
// whether the images differ, and the sheet height within its range.
EDBSTS CDbProfileListImpl::Finish() {
  CDatabase* database = m_pbody->pdatabase;
  database->SetCurrentWindowBin();
  database->FixImagesDifferent(true);
  FixCurrentValueRange(DB_ID_PHYSICALHEIGHTADJUST);
  return DB_STS_SUCCESS;
}

// Right after a load the settings already hold the default profile: only a
// null name is accepted then, and a profile other than the default one is
// applied only when it replaces it.
EDBSTS CDbProfileListImpl::SetCurrent(const char* a_szName) {
  if (!m_pbody || !GetCurrentProfile()) return DB_STS_FAIL;
  CDbProfileItem** slots = m_pbody->apdbprofilelist;
  if (m_pbody->blLoadedButNotSet) {
    m_pbody->blLoadedButNotSet = false;
    if (a_szName) {
      OSLOG(OS_LOG_PROGRAM, "m_blLoadedButNotSet error...");
      return DB_STS_FAIL;
    }
    CDbProfileItem* current = GetCurrentProfile();
    const unsigned int visible = FirstVisible();
    if ((current->IsProfileDatabaseResource() && !current->IsProfileUser() && !current->IsProfileHidden()) ||
        visible >= DB_PROFILE_SLOTS)
      return Finish();
    if (!(current->IsProfileDatabaseResource() && current->IsProfileUser() && !current->IsProfileHidden()))
      m_pbody->u32Current = visible;
  } else if (a_szName && a_szName[0]) {
    unsigned int slot = 0;
    while (slot < DB_PROFILE_SLOTS && slots[slot] &&
           (slots[slot]->IsProfileHidden() || strcmp(slots[slot]->GetName(), a_szName) != 0))
      slot++;
    if (slot >= DB_PROFILE_SLOTS || !slots[slot]) {
      OSLOG(OS_LOG_ERROR, "name not found...<%s>", a_szName);
      return DB_STS_FAIL;
    }
    // An edit of the sorter still open is ended by the load, even one that
    // changed nothing of the profile.
    if (slot == m_pbody->u32Current && !slots[slot]->IsProfileModified() && !m_pbody->pdatabase->SorterHasOpenEdit())
      return Finish();
    m_pbody->u32Current = slot;
  }
  EDBSTS sts = ApplyCurrent();
  return sts != DB_STS_SUCCESS ? sts : Finish();
}

// The index stays and nothing follows: the data file only changes values.
EDBSTS CDbProfileListImpl::SetCurrent(const char* a_szGroup, const char* a_szFile, unsigned int a_u32Size) {
  CDbProfileItem* current = GetCurrentProfile();
  EDBSTS sts =
      current ? current->SetCurrent(GetDatabaseResourceProfile(), a_szGroup, a_szFile, a_u32Size, false) : DB_STS_FAIL;
  if (sts != DB_STS_SUCCESS) OSLOG(OS_LOG_PROGRAM, "SetCurrent failed...");
  return sts;
}

void CDbProfileListImpl::Restore() {
  if (m_pbody) SetCurrent(m_pbody->szRemembered);
}

EDBSTS CDbProfileListImpl::Reset(bool a_blAll) {
  if (!a_blAll) return SetCurrent(nullptr);
  CDbProfileItem* resource = GetDatabaseResourceProfile();
  EDBSTS sts = resource ? resource->ResetToDatabaseResource(true) : DB_STS_FAIL;
  if (sts != DB_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "ResetToDatabaseResource failed...");
    return sts;
  }
  if (m_pbody->u32Current == 0) m_pbody->pdatabase->NotifyResetProfiles();
  return DB_STS_SUCCESS;
}

bool CDbProfileListImpl::IsProfileModified() {
  CDbProfileItem* current = GetCurrentProfile();
  return current && current->IsProfileModified();
}

EDBSTS CDbProfileListImpl::ResetAllProfileNotifications() {
  CDbProfileItem* resource = GetDatabaseResourceProfile();
  EDBSTS sts = resource ? resource->ResetAllProfileNotifications() : DB_STS_FAIL;
  if (sts != DB_STS_SUCCESS) OSLOG(OS_LOG_ERROR, "ResetAllProfileNotifications failed...");
  return sts;
}

// A value above the current maximum comes down to it through the value
// road; a value below the minimum stays.
void CDbProfileListImpl::FixCurrentValueRange(EDBID a_edbid) {
  CDatabase* database = m_pbody->pdatabase;
  const int window = database->GetWindow();
  if (window > 10 || a_edbid > DB_PROFILE_LAST_ID) return;
  for (int bin = DB_BIN_MACHINE; bin < DB_BIN_LAST; bin++) {
    CDbDatum* datum = DbProfileCell(window, a_edbid, bin);
    if (!datum) continue;
    if (datum->GetContainerType() != DB_CONTAINERTYPE_RANGE) return;
    if (!DbProfileIsSettable(datum)) continue;
    const int maximum = database->RangeGetCurrentMax(datum);
    if (database->GetCurrentLong(datum) > maximum) database->SetCurrentLong(datum, maximum, false);
  }
}
