// Whether the settings changed since the profile was applied or saved.
#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbnotify.h"
#include "db/db_cdbprofileitem.h"
#include "db/db_cdbprofileitembody.h"
#include "os/os_coslog.h"

namespace {

bool IsCropBoxSetting(int a_edbid) {
  return a_edbid == DB_ID_FRAMEHEIGHT || a_edbid == DB_ID_FRAMEWIDTH || a_edbid == DB_ID_FRAMEXOFFSET ||
         a_edbid == DB_ID_FRAMEYOFFSET || a_edbid == DB_ID_IMAGESKEWANGLE || a_edbid == DB_ID_WINDOWSIZE;
}

bool BoxAllowed(CDatabase* a_pdatabase, int a_edbbin) {
  return CDatabase::IsCroppingBoxAllow(a_pdatabase->GetCurrentLongFromIdBin(DB_ID_CROPPINGMODE, (EDBBIN)a_edbbin));
}

// While the GUI works on the settings, a frame the cropping mode does not
// use and the page count are no change of the profile.
bool Counts(CDatabase* a_pdatabase, CDbDatum* a_pdbdatum) {
  if (!a_pdatabase->TestDbState(DB_STATE_GUIDISPATCHER)) return true;
  const int edbid = a_pdbdatum->GetId();
  if (edbid == DB_ID_PAGECOUNT) return false;
  if (IsCropBoxSetting(edbid)) return BoxAllowed(a_pdatabase, a_pdbdatum->GetBin());
  if (edbid != DB_ID_SUPPORTEDSIZES) return true;
  for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++)
    if (BoxAllowed(a_pdatabase, bin)) return true;
  return false;
}

}  // namespace

bool CDbProfileItem::IsProfileModified() {
  if (!m_pbody || m_pbody->blIsProfileHidden) return false;
  CDatabase* database = m_pbody->pdatabase;
  for (CDbDatum* datum = database->NotifyGetFirst(DB_NOTIFY_PROFILES); datum;
       datum = database->NotifyGetNext(DB_NOTIFY_PROFILES, datum)) {
    if (!Counts(database, datum)) continue;
    OSLOGDBG(OS_LOG_INFO, "Modified ID = %d...", (int)datum->GetId());
    return true;
  }
  return database->SorterIsProfileModified();
}
