/*
 * Keeps the multifeed sound as a file in the user's sound folder. A value is accepted if it
 * resolves to a sound; once it is set, the sound is copied and the setting is rewritten to the
 * path of the copy. The default is likewise turned into a path in that folder.
 */
#include "db/id/db_id_multifeedsound.h"

#include "db/id/rule/db_rule_multifeed.h"
#include "db/id/rule/db_rule_sound.h"
#include "db/id/rule/db_rule.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"

using namespace dbrule;
using namespace dbrule::multifeed;

// The user's sound folder and, as a source, the one of the current
// profile's folder (the installed sounds unless the profile is the user's).
bool CMULTIFEEDSOUND::ReadFolders(Folders* a_pfolders) {
  CDatabase* db = Db();
  a_pfolders->szInstalled[0] = 0;
  if (!dbrule::sound::SoundsFolder(db->ProfileGetUserProfileDirectory(), a_pfolders->szUser, sizeof a_pfolders->szUser))
    return false;
  // A missing profile folder is no failure: szInstalled stays empty and the call still succeeds.
  if (!dbrule::sound::SoundsFolder(db->ProfileGetCurrentProfileDirectory(), a_pfolders->szInstalled,
                             sizeof a_pfolders->szInstalled))
    a_pfolders->szInstalled[0] = 0;
  return true;
}

EOSSTS CMULTIFEEDSOUND::Validate(int a_iWindow, const char* a_szValue) {
  if (!a_szValue) {
    OSLOG(OS_LOG_ERROR, "a_szValue is NULL...");
    return (EOSSTS)DB_STS_BADARGUMENT;
  }
  // The base check runs first, and its refusal is returned unchanged.
  EOSSTS result = CDbString::Validate(a_iWindow, a_szValue);
  if (result != OS_STS_SUCCESS) return result;
  Folders folders;
  char resolved[OS_PATH_SIZE];
  if (!a_szValue[0] || !ReadFolders(&folders) ||
      !dbrule::sound::ResolveSound(a_szValue, folders.szUser, folders.szInstalled, resolved, sizeof resolved))
    return (EOSSTS)DB_STS_BADVALUE;
  return OS_STS_SUCCESS;
}

EOSSTS CMULTIFEEDSOUND::FixAccess() {
  bool on = Read(DB_ID_MULTIFEEDSOUNDENABLED, DB_BIN_MACHINE) == DB_ID_MULTIFEEDSOUNDENABLED_ENUM_TRUE && IsDetecting();
  return FeederAccess(this, on);
}

EOSSTS CMULTIFEEDSOUND::FixCurrent() {
  // A change of detection or of the sound switch affects access only; the stored path is left
  // alone.
  if (DetectionChanged() || Changed(DB_ID_MULTIFEEDSOUNDENABLED)) return FixAccess();
  if (!WasModified()) return OS_STS_SUCCESS;
  Folders folders;
  char resolved[OS_PATH_SIZE];
  char target[OS_PATH_SIZE];
  const char* text = GetCurrentString();
  // The order matters: resolved is filled before it is copied, and target is used only if all
  // three steps succeed. Otherwise the setting is emptied.
  bool kept = ReadFolders(&folders) &&
              dbrule::sound::ResolveSound(text, folders.szUser, folders.szInstalled, resolved, sizeof resolved) &&
              dbrule::sound::CopySound(resolved, folders.szUser, target, sizeof target) == OS_STS_SUCCESS;
  SetCurrentString(kept ? target : "");
  return OS_STS_SUCCESS;
}

EOSSTS CMULTIFEEDSOUND::FixDefault() {
  Folders folders;
  if (!ReadFolders(&folders)) return OS_STS_SUCCESS;
  // The folder is created before the copy below needs it.
  COsFile::Create(folders.szUser);
  // The default profile names a bare file; a path left by an earlier
  // session gives its last component.
  char name[OS_PATH_SIZE];
  char target[OS_PATH_SIZE];
  char resolved[OS_PATH_SIZE];
  const char* text = GetDefaultString();
  COsString::SStrCpy(name, sizeof name, dbrule::sound::LastComponent(text ? text : ""));
  if (!name[0] || !dbrule::sound::Join(target, sizeof target, folders.szUser, name))
    return OS_STS_SUCCESS;
  SetDefaultString(target);
  const char* current = GetCurrentString();
  // A file already at the default path is kept. The default is set before this point, so a failed
  // copy does not alter it.
  if (!COsFile::Exists(target) && folders.szInstalled[0] &&
      dbrule::sound::ResolveSound(dbrule::sound::LastComponent(current ? current : ""), folders.szInstalled, nullptr, resolved,
                            sizeof resolved))
    dbrule::sound::CopySound(resolved, folders.szUser, target, sizeof target);
  FixDefaultReset();
  return OS_STS_SUCCESS;
}
