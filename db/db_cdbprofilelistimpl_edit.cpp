// Changing the profile list: creating, saving, renaming and deleting
// profiles under the name rules, restoring the installed profiles and
// hiding the profiles of a type.
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbnotify.h"
#include "db/db_cdbprofileitem.h"
#include "db/db_cdbprofilelistbody.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_costime.h"

namespace {

// The limit counts characters, not bytes; NameTooLong sets the byte limit apart from it.
const unsigned long kLongestName = 60;
// NewProfilePath looks for a free file name up to three times and waits 10 ms before the second
// and third try, so it sleeps 20 ms at most.
const int kPathTries = 3;
const int kPathWaitMs = 10;

// A name the user gives: at most 60 characters, and one that fits the
// item's name field.
bool NameTooLong(const char* a_szName) {
  // Both tests are needed because a UTF-8 character can take several bytes: 60 characters of three
  // bytes each pass the first test but are 180 bytes long. The >= leaves room for the closing
  // null. The callers test for a null name first.
  return COsString::SUtf8Len(a_szName) > kLongestName || strlen(a_szName) >= DB_PROFILE_NAME_SIZE;
}

// Null and empty mean the same to this file: the caller named nothing.
bool Given(const char* a_szText) { return a_szText && a_szText[0]; }

// A graphic the host names must exist, and its file name must be one that
// the path joiner appends as written: the save joins it to the user
// graphics folder, and the reports to the graphics folders.  A refusal is
// one line.
bool GraphicRefused(const char* a_szGraphic, const char* a_szMissing) {
  // Only the last part of the path is tested as a component, while the existence test further down
  // takes the whole path as the host gave it.
  const char* name = DbProfileFileName(a_szGraphic);
  if (!OsFileIsSafeComponent(name)) {
    OSLOG(OS_LOG_ERROR, "graphicfilename refused...<%s>", OsFileLogName(name).c_str());
    return true;
  }
  if (COsFile::Exists(a_szGraphic)) return false;
  OSLOG(OS_LOG_ERROR, "%s", a_szMissing);
  return true;
}

// The values the unique switches move into the shared values.
bool IsFeederShare(int a_edbid) {
  // SaveSharedOnly counts a change of these ids as shared only while DB_ID_ADFUNIQUE is itself a
  // shared value.
  return a_edbid == DB_ID_ADFTIMEOUTENABLED || a_edbid == DB_ID_TRANSPORTAUTOSTART ||
         a_edbid == DB_ID_TRANSPORTTIMEOUT || a_edbid == DB_ID_TRANSPORTTIMEOUTRESPONSE;
}
// The same rule as for the feeder ids, but decided by DB_ID_LOWPOWERMODEUNIQUE.
bool IsPowerShare(int a_edbid) {
  return a_edbid == DB_ID_ENERGYSTAR || a_edbid == DB_ID_POWEROFFTIMEOUT || a_edbid == DB_ID_POWEROFFTIMEOUTENABLED;
}

}  // namespace

// The checks and the choice of source come first, so a refusal leaves the list and the current
// index as they were. After that the new item takes the first free slot, becomes current, is
// filled and is saved; a failed save takes it out again. On success the new profile stays current,
// but its values are not applied here: a caller that needs that, such as Delete, calls
// ApplyCurrent itself.
EDBSTS CDbProfileListImpl::Create(const char* a_szName, const char* a_szGraphic, CDbProfileItem* a_pdbprofileitemSource,
                                  bool a_blKeepLocale, bool a_blForce, bool a_blKeepName) {
  if (!m_pbody) return DB_STS_FAIL;
  if (!Given(a_szName)) {
    OSLOG(OS_LOG_ERROR, "must specify a name when creating a profile...");
    return DB_STS_BADVALUE;
  }
  if (NameTooLong(a_szName)) {
    OSLOG(OS_LOG_ERROR, "Profile name is greater 60 chars %s", a_szName);
    return DB_STS_BADVALUE;
  }
  if (Given(a_szGraphic) && GraphicRefused(a_szGraphic, "Invalid graphic filename...")) return DB_STS_BADVALUE;
  // The type comes from the profile that is current on entry. It is copied now because the current
  // index points to the new item by the time FillCreated needs it.
  CDbProfileItem* current = GetCurrentProfile();
  char type[32] = "";
  if (current) COsString::SStrCpy(type, sizeof type, current->GetProfileType());
  COsFile::Create(m_pbody->szUserDir);
  // With a_blForce unset this can report success without a new profile, so a caller must look at
  // the current profile before it assumes a copy was made.
  if (!a_blForce && IsUnchangedSave(a_szName, a_szGraphic)) return DB_STS_SUCCESS;
  EDBSTS sts = CheckNewName(a_szName);
  if (sts != DB_STS_SUCCESS) return sts;
  // True means the save was dealt with, well or badly, and sts holds its result. On false sts
  // still holds the success of CheckNewName.
  if (!a_blForce && SaveSharedOnly(a_szName, &sts)) return sts;
  CDbProfileItem* source = a_pdbprofileitemSource;
  bool found = false;
  if ((sts = FindCreateSource(a_szName, &source, &found)) != DB_STS_SUCCESS) return sts;
  // The used slots are packed from 0, so their count is also the index of the first free one: with
  // slots 0 to 2 in use the new item goes to slot 3.
  const unsigned int slot = UsedSlots();
  if (slot >= DB_PROFILE_SLOTS) {
    OSLOG(OS_LOG_PROGRAM, "Can't create profile...%u <%s>", DB_PROFILE_SLOTS, a_szName);
    return DB_STS_FAIL;
  }
  char id[32];
  char path[DB_PROFILE_PATH_SIZE];
  if ((sts = NewProfilePath(source, id, path)) != DB_STS_SUCCESS) return sts;
  CDbProfileItem* item = NewItem(path, a_szGraphic, false);
  if (!item) {
    OSLOG(OS_LOG_PROGRAM, "OsMemNew failed...%u <%s>", slot, a_szName);
    return DB_STS_FAIL;
  }
  // Kept for the way back if the save fails.
  const unsigned int previous = m_pbody->u32Current;
  m_pbody->apdbprofilelist[slot] = item;
  m_pbody->u32Current = slot;
  FillCreated(item, id, a_szName, a_szGraphic, source, a_blKeepLocale, a_blKeepName, type);
  // Done only for a source the caller passed, not for one that FindCreateSource found by name.
  if (a_pdbprofileitemSource) item->FixLocale(a_pdbprofileitemSource, false);
  // A failed save may leave part of a file, so the path is deleted too. The new item is freed, so
  // the current index has to go back to the previous profile.
  if (item->Save(GetDatabaseResourceProfile()) != DB_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "Save failed...%u <%s>", slot, a_szName);
    COsFile::Delete(path, OS_FILETYPE_FILE, 0, false);
    OsMemDelete(m_pbody->apdbprofilelist[slot]);
    m_pbody->u32Current = previous;
    return DB_STS_FAIL;
  }
  // The copy now stands for the installed profile it was found by, and hiding that one keeps the
  // name from showing twice. A source passed by the caller is not hidden here; Save and Rename do
  // that themselves.
  if (found) source->SetProfileHidden(true);
  // This result is returned as that of the whole create, although the profile is already saved and
  // current when the step fails.
  return ResetAllProfileNotifications();
}

// Nothing changed, and the current profile already has that name and
// graphic: saving it again would write what is there.
bool CDbProfileListImpl::IsUnchangedSave(const char* a_szName, const char* a_szGraphic) {
  CDbProfileItem* current = GetCurrentProfile();
  if (!current || current->IsProfileModified() || current->IsProfileHidden() ||
      strcmp(current->GetLocaleText(nullptr), a_szName) != 0)
    return false;
  // No graphic named counts as keeping the present one. Only the file names are compared, so the
  // same file name in another folder is no change.
  const char* graphic = Given(a_szGraphic) ? a_szGraphic : current->GetGraphicFilename();
  return strcmp(DbProfileFileName(graphic), DbProfileFileName(current->GetGraphicFilename())) == 0;
}

// A visible user profile blocks its name even when it is the current one; Save writes such a
// profile in place instead. An installed profile blocks its name even while hidden, unless it is
// the current one, which is how a user copy can take over its name. A hidden user copy does not
// block.
EDBSTS CDbProfileListImpl::CheckNewName(const char* a_szName) {
  CDbProfileItem** slots = m_pbody->apdbprofilelist;
  for (unsigned int slot = 0; slot < DB_PROFILE_SLOTS && slots[slot]; slot++) {
    CDbProfileItem* item = slots[slot];
    if (strcmp(item->GetLocaleText(nullptr), a_szName) != 0) continue;
    if (item->IsProfileUser() && !item->IsProfileHidden()) {
      OSLOG(OS_LOG_ERROR, "Name is inuse...<%s>", a_szName);
      return DB_STS_BADVALUE;
    }
    if (slot != m_pbody->u32Current && !item->IsProfileUser()) {
      OSLOG(OS_LOG_ERROR, "Name is reserved, and can't be used...<%s>", a_szName);
      return DB_STS_BADVALUE;
    }
  }
  return DB_STS_SUCCESS;
}

// Saving the installed profile under its own name when only values that
// every profile shares changed: those are saved, no profile is made.
bool CDbProfileListImpl::SaveSharedOnly(const char* a_szName, EDBSTS* a_pedbsts) {
  CDatabase* database = m_pbody->pdatabase;
  // With no changed value noted there is nothing shared to save, and Create goes on to make a
  // profile. Each return of false leaves a_pedbsts untouched.
  if (!database->NotifyGetFirst(DB_NOTIFY_PROFILES)) return false;
  bool installedName = false;
  CDbProfileItem** slots = m_pbody->apdbprofilelist;
  for (unsigned int slot = 0; slot < DB_PROFILE_SLOTS && slots[slot] && !installedName; slot++)
    installedName = slots[slot]->IsProfileInstalled() && !slots[slot]->IsProfileHidden() &&
                    !slots[slot]->IsProfileUser() && strcmp(slots[slot]->GetLocaleText(nullptr), a_szName) == 0;
  if (!installedName) return false;
  // The state of the two switches is read once and decides for all the ids that depend on them.
  const bool feederShared = DbProfileIsShared(database, DB_ID_ADFUNIQUE);
  const bool powerShared = DbProfileIsShared(database, DB_ID_LOWPOWERMODEUNIQUE);
  // One changed value that belongs to the profile itself is enough to give up the shortcut, since
  // saving the shared values alone would lose that change.
  for (CDbDatum* datum = database->NotifyGetFirst(DB_NOTIFY_PROFILES); datum;
       datum = database->NotifyGetNext(DB_NOTIFY_PROFILES, datum)) {
    const int edbid = datum->GetId();
    // These ids are judged by their switch alone, so they must be handled before the group test
    // below. For example, a changed DB_ID_POWEROFFTIMEOUT is passed over while
    // DB_ID_LOWPOWERMODEUNIQUE is shared and ends the shortcut when it is not.
    if (IsFeederShare(edbid) || IsPowerShare(edbid)) {
      if (!(IsFeederShare(edbid) ? feederShared : powerShared)) return false;
      continue;
    }
    const DbLookup2* record = database->LookupEdbid((EDBID)edbid);
    if (record && (record->u32TwainGroup & DB_PROFILE_MASK_PROFILES)) return false;
  }
  CDbProfileItem* resource = GetDatabaseResourceProfile();
  // The notifications are reset only after the shared values are saved, so a failed save does not
  // drop the record of what changed.
  if ((*a_pedbsts = resource->SaveShare()) != DB_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "SaveShare failed...");
  } else if ((*a_pedbsts = resource->ResetAllProfileNotifications()) != DB_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "ResetAllProfileNotifications failed...");
  }
  // True also after a failure: the caller must return the status and not go on to make a profile.
  return true;
}

// The installed profile of that name, when it is the current one, is what
// the new profile copies; a user copy the user deleted is passed over.
EDBSTS CDbProfileListImpl::FindCreateSource(const char* a_szName, CDbProfileItem** a_ppdbprofileitemSource,
                                            bool* a_pblFound) {
  CDbProfileItem** slots = m_pbody->apdbprofilelist;
  // The loop does not run when the caller passed a source, and a_pblFound then stays false. When
  // no slot matches, the source stays null and a profile without a source is made.
  for (unsigned int slot = 0; !*a_ppdbprofileitemSource && slot < DB_PROFILE_SLOTS && slots[slot]; slot++) {
    CDbProfileItem* item = slots[slot];
    if (!item->IsProfileInstalled() || strcmp(item->GetLocaleText(nullptr), a_szName) != 0) continue;
    if (slot == m_pbody->u32Current) {
      *a_ppdbprofileitemSource = item;
      *a_pblFound = true;
    } else if (!(item->IsProfileUser() && item->IsProfileHidden())) {
      OSLOG(OS_LOG_ERROR, "Name is inuse...<%s>", a_szName);
      return DB_STS_BADVALUE;
    }
  }
  // Applies to a source the caller passed as well as to one found here.
  if (*a_ppdbprofileitemSource && (*a_ppdbprofileitemSource)->IsProfileReadonly()) {
    OSLOG(OS_LOG_ERROR, "profile is readonly...%s", a_szName);
    return DB_STS_NOTAVAILABLE;
  }
  return DB_STS_SUCCESS;
}

// A copy keeps its source's id; a new profile is named after the time.  An
// id that is not one plain file name makes no file.
EDBSTS CDbProfileListImpl::NewProfilePath(CDbProfileItem* a_pdbprofileitemSource, char* a_szId, char* a_szPath) {
  // Waiting helps an id made from the time, because the next try can get a later one. An id taken
  // from a source is the same on each try, so it succeeds only if the file in the way has gone
  // meanwhile.
  for (int attempt = 0; attempt < kPathTries; attempt++) {
    if (attempt) COsTime::Sleep(kPathWaitMs, __FILE__, __LINE__);
    if (a_pdbprofileitemSource) {
      // The 32 is the size of the id buffer in Create and must change together with it.
      COsString::SStrPrintf(a_szId, 32, "%s", a_pdbprofileitemSource->GetId());
    } else {
      OsTimeRecord now = {};
      COsTime::GetSystemTime(&now, nullptr);
      COsTime::GetStringTime(&now, a_szId, 32);
    }
    char file[64];
    // An id has at most 31 characters, and with the 8 of ".profile" and the closing null that
    // makes 40 bytes, well within the 64.
    if (!OsFileIsSafeComponent(a_szId) || COsString::SStrPrintf(file, sizeof file, "%s.profile", a_szId) < 0 ||
        !OsFilePathJoin(a_szPath, DB_PROFILE_PATH_SIZE, m_pbody->szUserDir, file)) {
      OSLOG(OS_LOG_ERROR, "profile id refused as a file name...<%s>", a_szId);
      return DB_STS_FAIL;
    }
    if (!COsFile::Exists(a_szPath)) return DB_STS_SUCCESS;
  }
  OSLOG(OS_LOG_PROGRAM, "File already exists...%u <%s> <%s>", UsedSlots(), a_szId, a_szPath);
  return DB_STS_FAIL;
}

void CDbProfileListImpl::FillCreated(CDbProfileItem* a_pdbprofileitem, const char* a_szId, const char* a_szName,
                                     const char* a_szGraphic, CDbProfileItem* a_pdbprofileitemSource,
                                     bool a_blKeepLocale, bool a_blKeepName, const char* a_szType) {
  // The order matters: the given name and graphic are set first, and the source then replaces the
  // name unless a_blKeepName is set, but gives its graphic only when none was named.
  CDbProfileItem* item = a_pdbprofileitem;
  CDbProfileItem* source = a_pdbprofileitemSource;
  item->SetId(a_szId);
  item->SetName(a_szName);
  item->SetProfileHidden(false);
  item->SetProfileUser();
  item->SetDriverVersion("01000000");
  item->SetFamily(DbProfileConfig(OS_CFGTAG_MODELDIRECTORY));
  item->SetGroup("profileall");
  if (Given(a_szGraphic)) item->SetGraphicFilename(a_szGraphic);
  if (source) {
    if (!Given(a_szGraphic)) item->SetGraphicFilename(source->GetGraphicFilename());
    // The copy is then both user and installed. Delete relies on this to hide it instead of
    // removing its file, and RestoreInstalledProfiles to find and drop it.
    if (source->IsProfileInstalled()) item->SetProfileInstalled();
    if (source->IsProfileDatabaseResource()) item->SetProfileDatabaseResource();
    if (!a_blKeepLocale) item->CopyDbProfileLocale(source);
    // SetName takes the profile's own name, which can differ from the locale text that Save and
    // Rename pass as a_szName. A rename to a new name sets a_blKeepName so that the new one stays.
    if (!a_blKeepName) item->SetName(source->GetName());
  }
  item->SetProfileType(a_szType);
}

EDBSTS CDbProfileListImpl::Save() {
  CDbProfileItem* current = GetCurrentProfile();
  if (!current) return DB_STS_FAIL;
  // A user profile is written in place. An installed one is not written: it is saved as a user
  // copy through Create, which becomes current.
  if (current->IsProfileUser()) {
    EDBSTS sts = current->Save(GetDatabaseResourceProfile());
    if (sts != DB_STS_SUCCESS) OSLOG(OS_LOG_PROGRAM, "Save failed...");
    return sts;
  }
  // Create moves the current index, so the installed profile's slot is noted first.
  const unsigned int previous = m_pbody->u32Current;
  char name[DB_PROFILE_NAME_SIZE];
  COsString::SStrCpy(name, sizeof name, current->GetLocaleText(nullptr));
  EDBSTS sts = Create(name, nullptr, current, false, false, false);
  if (sts != DB_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "Save failed...");
    return sts;
  }
  // Create may have succeeded without making a copy, when nothing changed or only shared values
  // did. The current profile is then still the installed one and must stay visible.
  if (GetCurrentProfile()->IsProfileUser()) m_pbody->apdbprofilelist[previous]->SetProfileHidden(true);
  return DB_STS_SUCCESS;
}

EDBSTS CDbProfileListImpl::Save(const char* a_szGroup, char* a_szFilename, unsigned int a_u32FilenameSize,
                                unsigned int* a_pu32Bytes) {
  CDbProfileItem* current = GetCurrentProfile();
  EDBSTS sts = current ? current->Save(a_szGroup, a_szFilename, a_u32FilenameSize, a_pu32Bytes) : DB_STS_FAIL;
  if (sts != DB_STS_SUCCESS) OSLOG(OS_LOG_PROGRAM, "Save failed...");
  return sts;
}

// A user profile is renamed in its own item; an installed one is replaced by a user copy made
// through Create, with the original hidden. A null or empty argument leaves that part unchanged,
// but one of the two must be given.
EDBSTS CDbProfileListImpl::Rename(const char* a_szName, const char* a_szGraphic) {
  CDbProfileItem* current = GetCurrentProfile();
  if (!current) return DB_STS_FAIL;
  if (current->IsProfileModified()) {
    OSLOGDBG(OS_LOG_INFO, "Rename denied, profile has been modified...");
    return DB_STS_NOTAVAILABLE;
  }
  if (!Given(a_szName) && !Given(a_szGraphic)) {
    OSLOGDBG(OS_LOG_INFO, "Rename failed, no new name or graphic is specified...");
    return DB_STS_BADVALUE;
  }
  if (Given(a_szName) && NameTooLong(a_szName)) {
    OSLOG(OS_LOG_ERROR, "Profile name is greater 60 chars %s", a_szName);
    return DB_STS_BADVALUE;
  }
  if (current->IsProfileHidden()) {
    OSLOGDBG(OS_LOG_INFO, "All profiles have been deleted, rename isn't allowed...");
    return DB_STS_BADVALUE;
  }
  // A copy, because name may point to it for the rest of the method when only the graphic changes.
  char display[DB_PROFILE_NAME_SIZE];
  COsString::SStrCpy(display, sizeof display, current->GetLocaleText(nullptr));
  const char* name = Given(a_szName) ? a_szName : display;
  if (Given(a_szGraphic) && GraphicRefused(a_szGraphic, "Rename failed, invalid graphic filename...")) {
    return DB_STS_BADVALUE;
  }
  CDbProfileItem** slots = m_pbody->apdbprofilelist;
  for (unsigned int slot = 0; slot < DB_PROFILE_SLOTS && slots[slot]; slot++) {
    CDbProfileItem* item = slots[slot];
    if (slot == m_pbody->u32Current || strcmp(item->GetLocaleText(nullptr), name) != 0) continue;
    // The name of this profile's other copy is its own.
    if (strcmp(item->GetId(), current->GetId()) == 0) break;
    // A hidden user copy does not hold its name, but a hidden installed profile still does.
    if (!item->IsProfileHidden() || !item->IsProfileUser()) {
      OSLOG(OS_LOG_ERROR, item->IsProfileHidden() ? "Name is already in use......<%s>" : "Name is already in use...<%s>",
            name);
      return DB_STS_BADVALUE;
    }
  }
  if (current->IsProfileUser()) {
    // The installed profile with the same id, if there is one, is handed to the item's own Rename;
    // for a profile that is not installed it stays null.
    CDbProfileItem* installed = nullptr;
    for (unsigned int slot = 0; current->IsProfileInstalled() && !installed && slot < DB_PROFILE_SLOTS && slots[slot];
         slot++)
      if (!slots[slot]->IsProfileUser() && strcmp(slots[slot]->GetId(), current->GetId()) == 0) installed = slots[slot];
    EDBSTS sts = current->Rename(name, a_szGraphic, installed);
    if (sts != DB_STS_SUCCESS) OSLOG(OS_LOG_ERROR, "Rename failed...<%s>", name);
    return sts;
  }
  // No graphic named is no change of graphic: a new name alone still makes
  // the renamed copy, which takes this profile's graphic.
  if (!Given(a_szGraphic) && strcmp(name, display) == 0) return DB_STS_SUCCESS;
  const unsigned int previous = m_pbody->u32Current;
  // Passed to Create as both a_blKeepLocale and a_blKeepName. Renaming "Photo" to "Scans" gives
  // true: the copy keeps "Scans" and does not take the source's locale texts. A change of graphic
  // alone gives false, and the copy takes both the name and the texts of its source.
  const bool changed = strcmp(name, display) != 0;
  char newName[DB_PROFILE_NAME_SIZE];
  COsString::SStrCpy(newName, sizeof newName, name);
  EDBSTS sts = Create(newName, a_szGraphic, current, changed, false, changed);
  if (sts != DB_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "Save failed...");
    return sts;
  }
  slots[previous]->SetProfileHidden(true);
  return DB_STS_SUCCESS;
}

// What happens depends on the profile. One that is not installed loses its slot and its file, a
// user copy of an installed one is saved as hidden, and an installed one gets a hidden user copy.
// The next profile, or failing that the first visible one, is then made current and applied.
EDBSTS CDbProfileListImpl::Delete(const char* a_szNextName) {
  if (!m_pbody) return DB_STS_FAIL;
  const unsigned int current = m_pbody->u32Current;
  if (current >= DB_PROFILE_SLOTS) {
    OSLOG(OS_LOG_PROGRAM, "m_u32Current is too large...%u", current);
    return DB_STS_FAIL;
  }
  CDbProfileItem* deleted = m_pbody->apdbprofilelist[current];
  if (!deleted) {
    OSLOG(OS_LOG_PROGRAM, "m_u32Current isn't pointing to a valid profile object...%u", current);
    return DB_STS_FAIL;
  }
  if (deleted->IsProfileModified()) {
    OSLOGDBG(OS_LOG_INFO, "Delete denied, profile has been modified...");
    return DB_STS_NOTAVAILABLE;
  }
  if (deleted->IsProfileHidden()) {
    OSLOG(OS_LOG_ERROR, "profile is hidden...%u", current);
    return DB_STS_BADVALUE;
  }
  if (deleted->IsProfileReadonly()) {
    OSLOG(OS_LOG_ERROR, "profile is readonly...%u", current);
    return DB_STS_NOTAVAILABLE;
  }
  CDbProfileItem** slots = m_pbody->apdbprofilelist;
  // Kept as a pointer, not an index, since the slots can move below: when slot 2 is removed, the
  // profile from slot 5 is found in slot 4.
  CDbProfileItem* next = nullptr;
  if (Given(a_szNextName)) {
    // The match is on GetName, as in SetCurrent, and the name of the profile being deleted is not
    // accepted as the next one.
    for (unsigned int slot = 0; !next && slot < DB_PROFILE_SLOTS && slots[slot]; slot++)
      if (!slots[slot]->IsProfileHidden() && strcmp(slots[slot]->GetName(), a_szNextName) == 0 &&
          strcmp(deleted->GetName(), a_szNextName) != 0)
        next = slots[slot];
    // Refused before anything is changed, so a wrong next name deletes nothing.
    if (!next) {
      OSLOG(OS_LOG_ERROR, "profile not found...<%s>", a_szNextName);
      return DB_STS_BADVALUE;
    }
  }
  EDBSTS result = DB_STS_SUCCESS;
  if (!deleted->IsProfileInstalled()) {
    RemoveSlot(current);
    // A file that cannot be removed does not stop the delete: the item is gone from the list and
    // the next profile is still applied, and the failure is returned at the end. The item is freed
    // after this because its file name is still needed.
    if (DbProfileRemoveFile(deleted->GetFilename()) != DB_STS_SUCCESS) {
      OSLOG(OS_LOG_PROGRAM, "failed to delete file...<%s>", deleted->GetFilename());
      result = DB_STS_FAIL;
    }
    OsMemDelete(deleted);
  } else if (deleted->IsProfileUser()) {
    // The file stays, now marked hidden, since without it the installed profile would show again
    // after a load.
    deleted->SetProfileHidden(true);
    deleted->Save(nullptr);
  } else {
    HideInstalled(deleted);
  }
  unsigned int slot = next ? SlotOf(next) : FirstVisible();
  // With no visible profile left, the default profile in slot 0 becomes current even though it is
  // hidden. HideInstalled may also have moved the index to its hidden copy, so it is set in each
  // case.
  m_pbody->u32Current = slot < DB_PROFILE_SLOTS ? slot : 0;
  EDBSTS sts = ApplyCurrent();
  if (sts != DB_STS_SUCCESS) return sts;
  Finish();
  return result;
}

// An installed profile is deleted by a hidden user copy that keeps it
// hidden on later loads.  When no copy can be made it is only hidden until
// the list is loaded again: its own file is never written.
void CDbProfileListImpl::HideInstalled(CDbProfileItem* a_pdbprofileitem) {
  char name[DB_PROFILE_NAME_SIZE];
  COsString::SStrCpy(name, sizeof name, a_pdbprofileitem->GetLocaleText(nullptr));
  // Force is needed: Delete gets here with an unmodified, visible profile under its own name,
  // which Create would otherwise take as an unchanged save and make no copy. The null source lets
  // Create find this profile by its name, as it is the current one.
  EDBSTS sts = Create(name, nullptr, nullptr, false, true, false);
  a_pdbprofileitem->SetProfileHidden(true);
  CDbProfileItem* copy = GetCurrentProfile();
  // After a failed create the current profile is still the installed one, and marking it as the
  // copy would end in saving it.
  if (sts != DB_STS_SUCCESS || copy == a_pdbprofileitem || !copy->IsProfileUser()) {
    OSLOG(OS_LOG_PROGRAM, "Create failed...<%s>", name);
    return;
  }
  // Create has saved the copy as visible, so it must be hidden and saved a second time.
  copy->SetProfileHidden(true);
  copy->Save(nullptr);
}

EDBSTS CDbProfileListImpl::RestoreInstalledProfiles(bool a_blDropShare) {
  CDbProfileItem* current = GetCurrentProfile();
  if (!current) return DB_STS_FAIL;
  if (current->IsProfileModified()) {
    OSLOGDBG(OS_LOG_INFO, "RestoreInstalledProfiles denied, profile has been modified...");
    return DB_STS_NOTAVAILABLE;
  }
  CDbProfileItem** slots = m_pbody->apdbprofilelist;
  // The index does not advance after a removal, because the next item moves into the freed slot:
  // when slot 3 is removed, the former slot 4 is looked at as slot 3. User profiles that are not
  // installed are kept.
  for (unsigned int slot = 0; slot < DB_PROFILE_SLOTS && slots[slot];) {
    CDbProfileItem* item = slots[slot];
    if (item->IsProfileUser() && item->IsProfileInstalled()) {
      DbProfileRemoveFile(item->GetFilename());
      RemoveSlot(slot);
      OsMemDelete(item);
      continue;
    }
    // Profiles hidden by FilterProfilesByType stay hidden; only those hidden by a delete or by a
    // user copy come back.
    if (item->IsProfileInstalled() && item->IsProfileHidden() && !item->IsProfileFiltered())
      item->SetProfileHidden(false);
    slot++;
  }
  CDbProfileItem* resource = GetDatabaseResourceProfile();
  if (a_blDropShare) {
    char path[DB_PROFILE_PATH_SIZE];
    if (OsFilePathJoin(path, sizeof path, m_pbody->szUserDir, "profile.share") && COsFile::Exists(path) &&
        DbProfileRemoveFile(path) != DB_STS_SUCCESS)
      OSLOG(OS_LOG_ERROR, "OsFileDelete failed...<%s>", path);
    // Loaded again after the file is deleted, so that the shared values in memory no longer come
    // from it.
    if (resource->LoadShare(true) != DB_STS_SUCCESS) {
      OSLOG(OS_LOG_PROGRAM, "LoadShare failed...");
      return DB_STS_FAIL;
    }
  }
  // Removals may have shifted or freed the profile the index stood for, so the list goes back to
  // the default profile.
  m_pbody->u32Current = 0;
  return ApplyCurrent();
}

EDBSTS CDbProfileListImpl::FilterProfilesByType(const char* a_szType) {
  if (!Given(a_szType)) {
    OSLOGDBG(OS_LOG_INFO, "FilterProfilesByType(): a_szProfileType cannot be empty!");
    return DB_STS_SUCCESS;
  }
  CDbProfileItem** slots = m_pbody->apdbprofilelist;
  for (unsigned int slot = 0; slot < DB_PROFILE_SLOTS && slots[slot]; slot++) {
    if (strcmp(slots[slot]->GetProfileType(), a_szType) != 0) continue;
    OSLOGDBG(OS_LOG_INFO, "FilterProfilesByType(): Removing <%s>", slots[slot]->GetName());
    // The filtered mark goes with the hidden one so that RestoreInstalledProfiles does not show
    // the profile again. The current index is left alone, even if the current profile is of this
    // type.
    slots[slot]->SetProfileHidden(true);
    slots[slot]->SetProfileFiltered();
  }
  return DB_STS_SUCCESS;
}

void CDbProfileListImpl::Remember() {
  CDbProfileItem* current = GetCurrentProfile();
  // The name is kept instead of the slot, because slots shift when profiles are deleted. It is
  // GetName since Restore hands it to SetCurrent, which compares that. With no current profile the
  // name remembered earlier stays.
  if (current) COsString::SStrCpy(m_pbody->szRemembered, sizeof m_pbody->szRemembered, current->GetName());
}

EDBSTS CDbProfileListImpl::UpdateShare(EDBID a_edbid) {
  // Shared values are held by the default profile, whichever profile is current, so the update
  // goes there.
  CDbProfileItem* resource = GetDatabaseResourceProfile();
  EDBSTS sts = resource ? resource->UpdateShare(a_edbid) : DB_STS_FAIL;
  if (sts != DB_STS_SUCCESS) OSLOG(OS_LOG_PROGRAM, "UpdateShare failed...");
  return sts;
}
