// The profile list's body: its folders, its slots and the building of the
// list from the DATABASE resource and the profile files.
#include "db/db_cdbprofilelistimpl.h"

#include <strings.h>

#include <cstring>
#include <initializer_list>
#include <new>

#include "db/db_cdatabase.h"
#include "db/db_cdbprofileitem.h"
#include "db/db_cdbprofilelistbody.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_costime.h"
#include "os/os_cosxmltask.h"

namespace {

// The report builder starts at 256 KiB, which holds some hundreds of
// profiles, and grows to what a report of every slot takes at the longest
// texts an item holds: its name and display name, its id and its graphic's
// path, each byte written as five at worst (a "]]>" split across two CDATA
// sections), with the lines around them.  A list is never cut.
const unsigned int kReportSize = 0x40000;
const unsigned int kItemMost =
    5 * (2 * (DB_PROFILE_NAME_SIZE - 1) + 31 + (DB_PROFILE_PATH_SIZE - 1)) + 512;
const unsigned int kReportMost = DB_PROFILE_SLOTS * kItemMost + 512;

// The profile folders under VSQ_PROFILESDIR, by model, in search order.
const struct {
  const char* szModel;
  const char* szFolder;
} kModelFolders[] = {{"vsq_ovik", "ovika"},   {"vsq_wistro", "wistrob"}, {"vsq_wistro", "wistroa"},
                     {"vsq_yarv", "yarvb"},   {"vsq_yarv", "yarva"},     {"vsq_yarv", "gorvb"},
                     {"vsq_yarv", "gorva"},   {"vsq_rask", "raskd"},     {"vsq_rask", "raskc"},
                     {"vsq_rask", "raskb"},   {"vsq_rask", "raska"},     {"fERUN_hale", "hale"}};

// The log directories of the models whose older installations kept
// profiles of their own.
const char* const kMigratingModels[] = {"vsq_wistro", "vsq_yarv", "vsq_rask", "fERUN_hale", "fERUN_dorn"};

// Without its root a folder is no folder: a missing configuration value
// never turns into a folder at the top of the file system.
void JoinAll(char* a_szPath, std::initializer_list<const char*> a_parts) {
  a_szPath[0] = 0;
  if (!*a_parts.begin() || !(*a_parts.begin())[0]) return;
  bool first = true;
  for (const char* part : a_parts) {
    if (first)
      COsFile::PathSet(a_szPath, DB_PROFILE_PATH_SIZE, part);
    else
      COsFile::PathAppend(a_szPath, DB_PROFILE_PATH_SIZE, part);
    first = false;
  }
}

// Calls a_visit with every "*.profile" entry of the folder; a false from
// a_visit ends the search.
template <class Visit>
void ForEachProfileFile(const char* a_szFolder, Visit a_visit) {
  char pattern[DB_PROFILE_PATH_SIZE];
  if (!OsFilePathJoin(pattern, sizeof pattern, a_szFolder, "*.profile")) return;
  OsFileInfo info = {};
  for (EOSSTS sts = COsFile::FindFirst(pattern, &info); sts == OS_STS_SUCCESS; sts = COsFile::FindNext(&info))
    if (!a_visit(info)) break;
  COsFile::FindClose(&info);
}

}  // namespace

CDbProfileListImpl::CDbProfileListImpl(CDatabase* a_pdatabase, unsigned int a_u32Count)
    : m_pbody(new (std::nothrow) DbProfileListBody()) {
  if (!m_pbody) {
    OSLOG(OS_LOG_PROGRAM, "Nope nope nope...");
    return;
  }
  m_pbody->pdatabase = a_pdatabase;
  m_pbody->u32Count = a_u32Count;
  m_pbody->posxmltaskReport = OsMemNew(COsXmlTask, nullptr, kReportSize);
  if (m_pbody->posxmltaskReport) m_pbody->posxmltaskReport->SetGrowthLimit(kReportMost);
  if (a_u32Count > DB_PROFILE_SLOTS - 1) {
    OSLOG(OS_LOG_PROGRAM, "Increase the size of m_apdbprofilelist...");
    m_pbody->u32Count = DB_PROFILE_SLOTS;
  }
  ResolveDirectories();
}

CDbProfileListImpl::~CDbProfileListImpl() {
  if (!m_pbody) return;
  DeleteItems();
  OsMemDelete(m_pbody->posxmltaskReport);
  delete m_pbody;
  m_pbody = nullptr;
}

void CDbProfileListImpl::ResolveDirectories() {
  DbProfileListBody& b = *m_pbody;
  JoinAll(b.szInstalledDir, {DbProfileConfig(OS_CFGTAG_SYSTEMDIRECTORY), DbProfileConfig(OS_CFGTAG_MODELDIRECTORY), "lib", "profiles"});
  COsString::SStrCpy(b.szInstalledGraphicsDir, sizeof b.szInstalledGraphicsDir, b.szInstalledDir);
  char root[DB_PROFILE_PATH_SIZE] = "";
  if (COsCfg::GetEnv("VSQ_PROFILESDIR", "", sizeof root, root) == OS_STS_SUCCESS && root[0]) {
    COsFile::PathSet(b.szUserDir, sizeof b.szUserDir, root);
    COsString::SStrCpy(b.szSharedUserDir, sizeof b.szSharedUserDir, b.szUserDir);
    OSLOGDBG(OS_LOG_INFO, "VSQ_PROFILES: %s", b.szUserDir);
    ResolveModelFolder(root);
    OSLOGDBG(OS_LOG_INFO, "Profile directory: %s", b.szUserDir);
  } else {
    JoinAll(b.szUserDir, {DbProfileConfig(OS_CFGTAG_USERROOTDIRECTORY), "profiles"});
    JoinAll(b.szSharedUserDir, {DbProfileConfig(OS_CFGTAG_USERROOTDIRECTORYSHARED), "profiles"});
  }
  JoinAll(b.szUserGraphicsDir, {b.szUserDir, "graphics"});
  JoinAll(b.szSharedUserGraphicsDir, {b.szSharedUserDir, "graphics"});
}

// The first existing folder of the model's rows becomes the user folder.
bool CDbProfileListImpl::ResolveModelFolder(const char* a_szRoot) {
  const char* model = DbProfileConfig(OS_CFGTAG_MODELDIRECTORY);
  for (const auto& row : kModelFolders) {
    char folder[DB_PROFILE_PATH_SIZE];
    if (strcasecmp(row.szModel, model) != 0 || !OsFilePathJoin(folder, sizeof folder, a_szRoot, row.szFolder) ||
        !COsFile::Exists(folder))
      continue;
    COsString::SStrCpy(m_pbody->szUserDir, sizeof m_pbody->szUserDir, folder);
    COsString::SStrCpy(m_pbody->szSharedUserDir, sizeof m_pbody->szSharedUserDir, folder);
    return true;
  }
  return false;
}

unsigned int CDbProfileListImpl::UsedSlots() {
  unsigned int used = 0;
  while (used < DB_PROFILE_SLOTS && m_pbody->apdbprofilelist[used]) used++;
  return used;
}

// The following slots move down; the item is the caller's.
void CDbProfileListImpl::RemoveSlot(unsigned int a_u32Slot) {
  CDbProfileItem** slots = m_pbody->apdbprofilelist;
  memmove(&slots[a_u32Slot], &slots[a_u32Slot + 1], sizeof slots[0] * (DB_PROFILE_SLOTS - 1 - a_u32Slot));
  slots[DB_PROFILE_SLOTS - 1] = nullptr;
}

void CDbProfileListImpl::DeleteItems() {
  for (CDbProfileItem*& item : m_pbody->apdbprofilelist) OsMemDelete(item);
}

// An item of the user folder the list creates in, or of the shared user
// folder it loads from.
CDbProfileItem* CDbProfileListImpl::NewItem(const char* a_szFilename, const char* a_szGraphic, bool a_blSharedUser) {
  DbProfileListBody& b = *m_pbody;
  return OsMemNew(CDbProfileItem, a_szFilename, a_szGraphic, b.szInstalledDir, b.szInstalledGraphicsDir,
                  a_blSharedUser ? b.szSharedUserDir : b.szUserDir,
                  a_blSharedUser ? b.szSharedUserGraphicsDir : b.szUserGraphicsDir, b.pdatabase, b.posxmltaskReport);
}

unsigned int CDbProfileListImpl::SlotOf(CDbProfileItem* a_pdbprofileitem) {
  for (unsigned int slot = 0; slot < DB_PROFILE_SLOTS && m_pbody->apdbprofilelist[slot]; slot++)
    if (m_pbody->apdbprofilelist[slot] == a_pdbprofileitem) return slot;
  return DB_PROFILE_SLOTS;
}

// The first slot of a profile that is shown, or DB_PROFILE_SLOTS.
unsigned int CDbProfileListImpl::FirstVisible() {
  for (unsigned int slot = 0; slot < DB_PROFILE_SLOTS && m_pbody->apdbprofilelist[slot]; slot++)
    if (!m_pbody->apdbprofilelist[slot]->IsProfileHidden()) return slot;
  return DB_PROFILE_SLOTS;
}

CDbProfileItem* CDbProfileListImpl::GetCurrentProfile() {
  return m_pbody && m_pbody->u32Current < DB_PROFILE_SLOTS ? m_pbody->apdbprofilelist[m_pbody->u32Current] : nullptr;
}

CDbProfileItem* CDbProfileListImpl::GetDatabaseResourceProfile() {
  return m_pbody ? m_pbody->apdbprofilelist[0] : nullptr;
}

// The list does not apply the current profile: the settings database does
// so afterwards through the choice by name.  What writers that died left is
// put right before anything is read.
EDBSTS CDbProfileListImpl::Load(bool a_blHeaderOnly) {
  if (!m_pbody) return DB_STS_FAIL;
  RepairAfterImport();
  SweepLeftBehind(true);
  m_pbody->u32Current = 0;
  DeleteItems();
  CDbProfileItem* resource = NewItem(nullptr, nullptr, false);
  if (!resource) return DB_STS_FAIL;
  m_pbody->apdbprofilelist[0] = resource;
  EDBSTS sts = resource->Load(a_blHeaderOnly, true, false, false);
  if (sts != DB_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "Load failed...");
    return sts;
  }
  unsigned int used = 1;
  if ((sts = LoadInstalled(&used)) != DB_STS_SUCCESS) return sts;
  if ((sts = MigrateLegacy()) != DB_STS_SUCCESS) return sts;
  const unsigned int installed = used;
  if ((sts = LoadUser(installed, &used)) != DB_STS_SUCCESS) return sts;
  if ((sts = LoadShared(&used)) != DB_STS_SUCCESS) return sts;
  ChooseCurrentAfterLoad();
  m_pbody->pdatabase->NotifyResetProfiles();
  m_pbody->blLoadedButNotSet = true;
  return DB_STS_SUCCESS;
}

// The slots are bounded: files beyond the last slot are left out.
static bool SlotLeft(unsigned int a_u32Used, const char* a_szPath) {
  if (a_u32Used < DB_PROFILE_SLOTS) return true;
  OSLOG(OS_LOG_ERROR, "profile list is full, profile left out...<%s>", a_szPath);
  return false;
}

// One profile file in an item for the next slot; null when the file did
// not load or no item could be made (then *a_pedbsts is 1).  Only a user's
// text refused as a profile is deleted from the disk: a file that could not
// be read, or a legacy profile not converted, stays.
CDbProfileItem* CDbProfileListImpl::LoadProfileFile(const char* a_szPath, bool a_blUser, EDBSTS* a_pedbsts) {
  CDbProfileItem* item = NewItem(a_szPath, nullptr, a_blUser);
  if (!item) {
    *a_pedbsts = DB_STS_FAIL;
    return nullptr;
  }
  EDBSTS loaded = item->Load(false, true, a_blUser, false);
  if (loaded == DB_STS_SUCCESS) return item;
  // A legacy profile left as it is has said why.
  if (loaded != DB_STS_NOTAVAILABLE) OSLOG(OS_LOG_PROGRAM, "Load failed...<%s>", a_szPath);
  OsMemDelete(item);
  if (a_blUser && loaded == DB_STS_BADVALUE) COsFile::Delete(a_szPath, OS_FILETYPE_FILE, 0, false);
  return nullptr;
}

EDBSTS CDbProfileListImpl::LoadInstalled(unsigned int* a_pu32Used) {
  EDBSTS sts = DB_STS_SUCCESS;
  ForEachProfileFile(m_pbody->szInstalledDir, [&](const OsFileInfo& a_info) {
    if (!SlotLeft(*a_pu32Used, a_info.szAbsolutePath)) return false;
    CDbProfileItem* item = LoadProfileFile(a_info.szAbsolutePath, false, &sts);
    if (item) {
      item->SetProfileInstalled();
      m_pbody->apdbprofilelist[(*a_pu32Used)++] = item;
    }
    return sts == DB_STS_SUCCESS;
  });
  return sts;
}

EDBSTS CDbProfileListImpl::LoadUser(unsigned int a_u32Installed, unsigned int* a_pu32Used) {
  EDBSTS sts = DB_STS_SUCCESS;
  CDbProfileItem** slots = m_pbody->apdbprofilelist;
  ForEachProfileFile(m_pbody->szSharedUserDir, [&](const OsFileInfo& a_info) {
    if (!SlotLeft(*a_pu32Used, a_info.szAbsolutePath)) return false;
    CDbProfileItem* item = LoadProfileFile(a_info.szAbsolutePath, true, &sts);
    if (!item) return sts == DB_STS_SUCCESS;
    item->SetProfileUser();
    slots[(*a_pu32Used)++] = item;
    for (unsigned int slot = 0; slot < a_u32Installed; slot++) {
      if (!slots[slot]->IsProfileInstalled() || strcmp(slots[slot]->GetId(), item->GetId()) != 0) continue;
      // A user copy stands in for the installed profile of its id.
      if (slots[slot]->IsProfileDatabaseResource()) item->SetProfileDatabaseResource();
      item->SetProfileInstalled();
      item->FixLocale(slots[slot], false);
      slots[slot]->SetProfileHidden(true);
      break;
    }
    return true;
  });
  return sts;
}

EDBSTS CDbProfileListImpl::LoadShared(unsigned int* a_pu32Used) {
  char path[DB_PROFILE_PATH_SIZE];
  if (!OsFilePathJoin(path, sizeof path, m_pbody->szUserDir, "profile.shared") || !COsFile::Exists(path))
    return DB_STS_SUCCESS;
  if (!SlotLeft(*a_pu32Used, path)) return DB_STS_SUCCESS;
  CDbProfileItem* item = NewItem(path, nullptr, false);
  if (!item) return DB_STS_FAIL;
  if (item->Load(false, true, false, false) != DB_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "Load failed...<%s>", path);
    OsMemDelete(item);
    return DB_STS_SUCCESS;
  }
  m_pbody->apdbprofilelist[(*a_pu32Used)++] = item;
  return DB_STS_SUCCESS;
}

// The default profile stays current unless a user copy hides it.
void CDbProfileListImpl::ChooseCurrentAfterLoad() {
  CDbProfileItem** slots = m_pbody->apdbprofilelist;
  m_pbody->u32Current = 0;
  if (!slots[0]->IsProfileHidden()) return;
  for (unsigned int slot = 1; slot < DB_PROFILE_SLOTS && slots[slot]; slot++) {
    if (slots[slot]->IsProfileUser() && !slots[slot]->IsProfileHidden() &&
        strcmp(slots[slot]->GetId(), slots[0]->GetId()) == 0) {
      m_pbody->u32Current = slot;
      return;
    }
  }
  unsigned int visible = FirstVisible();
  if (visible < DB_PROFILE_SLOTS) m_pbody->u32Current = visible;
}

// Older installations kept their profiles beside the log directory: the
// folder with the newest profile is brought over (its legacy INI profiles
// converted into the user folder); nothing is added to the list.
EDBSTS CDbProfileListImpl::MigrateLegacy() {
  const char* logs = DbProfileConfig(OS_CFGTAG_LOGDIRECTORY);
  bool migrating = false;
  for (const char* model : kMigratingModels) migrating = migrating || strstr(logs, model);
  if (!migrating) return DB_STS_SUCCESS;
  char above[DB_PROFILE_PATH_SIZE];
  char folder[DB_PROFILE_PATH_SIZE];
  JoinAll(above, {logs, "..", ".."});
  if (COsFile::PathAbsolute(above, sizeof above, above) != OS_STS_SUCCESS ||
      !OsFilePathJoin(folder, sizeof folder, above, "profiles"))
    return DB_STS_SUCCESS;
  // The folder of the newest profile, as it was found: its files' names
  // are taken as they are written, never split again.
  char newest[DB_PROFILE_PATH_SIZE] = "";
  bool found = false;
  OsTimeRecord newestTime = {};
  char pattern[DB_PROFILE_PATH_SIZE];
  if (!OsFilePathJoin(pattern, sizeof pattern, folder, "*")) return DB_STS_SUCCESS;
  OsFileInfo entry = {};
  for (EOSSTS sts = COsFile::FindFirst(pattern, &entry); sts == OS_STS_SUCCESS; sts = COsFile::FindNext(&entry)) {
    if (entry.eosfiletype != OS_FILETYPE_DIRECTORY || !strcmp(entry.szName, ".") || !strcmp(entry.szName, ".."))
      continue;
    // Its path is joined again to search it: a name the joiner would not
    // append as written would search another folder.
    if (!OsFileIsSafeComponent(entry.szName)) {
      OSLOG(OS_LOG_ERROR, "legacy profile folder left as it is, its name is not one folder name...<%s>",
            OsFileLogName(entry.szAbsolutePath).c_str());
      continue;
    }
    // Among files of the same time the first one found stays.
    ForEachProfileFile(entry.szAbsolutePath, [&](const OsFileInfo& a_info) {
      if (!found || COsTime::GetDifference(&a_info.ostrModified, &newestTime) > 0) {
        COsString::SStrCpy(newest, sizeof newest, entry.szAbsolutePath);
        newestTime = a_info.ostrModified;
        found = true;
      }
      return true;
    });
  }
  COsFile::FindClose(&entry);
  if (!found) return DB_STS_SUCCESS;
  EDBSTS result = DB_STS_SUCCESS;
  ForEachProfileFile(newest, [&](const OsFileInfo& a_info) {
    CDbProfileItem* item = NewItem(a_info.szAbsolutePath, nullptr, false);
    if (!item) {
      result = DB_STS_FAIL;
      return false;
    }
    const EDBSTS loaded = item->Load(false, true, true, true);
    OsMemDelete(item);
    // A legacy profile left as it is has said why; the others are brought
    // over all the same.
    if (loaded == DB_STS_NOTAVAILABLE) return true;
    if (loaded != DB_STS_SUCCESS) OSLOG(OS_LOG_PROGRAM, "Load failed...<%s>", a_info.szAbsolutePath);
    return loaded == DB_STS_SUCCESS;
  });
  return result;
}
