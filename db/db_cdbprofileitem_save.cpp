// Saving a profile: the user profile's file with its graphic, a data file
// of a group, the snapshot of the list settings, renaming.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbenum.h"
#include "db/db_cdbprofileitem.h"
#include "db/db_cdbprofileitembody.h"
#include "db/db_dbprofilepackage.h"
#include "os/os_coscfg.h"
#include "os/os_coscfgfiles.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cosxmltask.h"

namespace {

// The smallest buffer a data file's name is handed back in.
const unsigned int kSmallestNameBuffer = 16;

// A path that lies in the folder (the folder followed by '/').
bool LiesIn(const char* a_szPath, const char* a_szFolder) {
  size_t length = strlen(a_szFolder);
  return length && strncmp(a_szPath, a_szFolder, length) == 0 && a_szPath[length] == '/';
}

// A graphic named from outside is copied only when it is a regular file
// (a device or a pipe is never read), into a new file that gives no one
// more access than the source does, whole or not at all.  The target must
// not exist.
bool CopyGraphic(const char* a_szSource, const char* a_szTarget) {
  const int in = open(a_szSource, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (in < 0) return false;
  struct stat st;
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(in);
    return false;
  }
  const oscfgfiles::WriteResult written = oscfgfiles::ReplaceWholeFile(
      a_szTarget, st.st_mode & 0644,
      [&](int a_fd) {
        unsigned long done = 0;
        return DbPackageCopy(in, 0, a_fd, (unsigned long)st.st_size, &done) && done == (unsigned long)st.st_size;
      },
      oscfgfiles::FolderSync::kYes);
  close(in);
  return written == oscfgfiles::kWritten;
}

}  // namespace

// A graphic from elsewhere is copied into the user graphics folder, over a
// file of the same name; one that cannot be copied, or that is missing from
// that folder, leaves the profile without graphic.
void CDbProfileItem::SaveGraphic() {
  char* graphic = m_pbody->szGraphicFilename;
  const char* folder = m_pbody->szUserGraphicsDir;
  if (!graphic[0]) return;
  COsFile::Create(folder);
  if (LiesIn(graphic, folder)) {
    if (!COsFile::Exists(graphic)) graphic[0] = 0;
    return;
  }
  char target[DB_PROFILE_PATH_SIZE] = "";
  const char* name = DbProfileFileName(graphic);
  bool copied = OsFileIsSafeComponent(name) && OsFilePathJoin(target, sizeof target, folder, name);
  if (copied) {
    if (COsFile::Exists(target)) COsFile::Delete(target, OS_FILETYPE_FILE, 0, false);
    copied = CopyGraphic(graphic, target);
  }
  if (!copied) {
    OSLOG(OS_LOG_ERROR, "failed to copy graphic...");
    OSLOG(OS_LOG_ERROR, "src: %s", graphic);
    OSLOG(OS_LOG_ERROR, "dst: %s", target);
    graphic[0] = 0;
    return;
  }
  COsString::SStrCpy(graphic, DB_PROFILE_PATH_SIZE, target);
}

EDBSTS CDbProfileItem::Save(CDbProfileItem* a_pdbprofileitemShare) {
  if (!m_pbody || !m_pbody->blIsProfileUser) {
    OSLOG(OS_LOG_PROGRAM, "Attempt to save an invalid profile...");
    return DB_STS_FAIL;
  }
  SaveGraphic();
  EDBSTS sts = WriteGenerated("profilenormalsave", m_pbody->szFilename);
  if (sts != DB_STS_SUCCESS) return sts;
  if (a_pdbprofileitemShare && (sts = a_pdbprofileitemShare->SaveShare()) != DB_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "SaveShare failed...");
    return sts;
  }
  if ((sts = ResetAllProfileNotifications()) != DB_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "ResetAllProfileNotifications failed...");
    return sts;
  }
  if (m_pbody->pdatabase->SorterSaveProfile() != DB_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "SorterSaveProfile failed...");
    return DB_STS_FAIL;
  }
  SetProfileContainer();
  return DB_STS_SUCCESS;
}

// The profile text of the group replaces the file whole.
EDBSTS CDbProfileItem::WriteGenerated(const char* a_szGroup, const char* a_szPath) {
  COsXmlTask* task = OsMemNew(COsXmlTask, nullptr, DB_PROFILE_TASK_SIZE);
  if (!task) {
    OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
    return DB_STS_FAIL;
  }
  EDBSTS sts = Generate(a_szGroup, task);
  if (sts != DB_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Generate failed...");
  } else if (DbProfileWriteFile(a_szPath, task->GetTaskBuffer(), task->Size()) != DB_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Write failed...<%s>", a_szPath);
    sts = DB_STS_FAIL;
  }
  OsMemDelete(task);
  return sts;
}

EDBSTS CDbProfileItem::Save(const char* a_szGroup, char* a_szFilename, unsigned int a_u32FilenameSize,
                            unsigned int* a_pu32Bytes) {
  if (!a_szGroup || !a_szGroup[0]) {
    OSLOG(OS_LOG_PROGRAM, "a_szGroup is null or empty...");
    return DB_STS_FAIL;
  }
  if (!a_szFilename || !a_szFilename[0]) {
    OSLOG(OS_LOG_PROGRAM, "a_szFilename is null or empty...");
    return DB_STS_FAIL;
  }
  if (a_u32FilenameSize < kSmallestNameBuffer) {
    OSLOG(OS_LOG_PROGRAM, "a_u32FilenameSize is too small...");
    return DB_STS_FAIL;
  }
  COsXmlTask* task = OsMemNew(COsXmlTask, nullptr, DB_PROFILE_TASK_SIZE);
  if (!task) {
    OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
    return DB_STS_FAIL;
  }
  EDBSTS sts = Generate(a_szGroup, task);
  int held = -1;
  if (sts != DB_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Generate failed...");
  } else if (DbProfileWriteTemp(DbProfileConfig(OS_CFGTAG_LOGDIRECTORY), "gdf", task->GetTaskBuffer(), task->Size(),
                                a_szFilename, a_u32FilenameSize, &held) != DB_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Write failed...<%s>", a_szFilename);
    sts = DB_STS_FAIL;
  } else {
    // The data file stays for its reader while this process lives.
    DbProfileKeepHeld(held);
    if (a_pu32Bytes) *a_pu32Bytes = (unsigned int)task->Size();
  }
  OsMemDelete(task);
  return sts;
}

// The profile copy of every list setting the profiles keep becomes its
// current item list, the copy the modified test compares against.
void CDbProfileItem::SetProfileContainer() {
  if (!m_pbody) return;
  CDatabase* database = m_pbody->pdatabase;
  const int windows = DbProfileWindowCount(database);
  for (int id = 1; id <= DB_PROFILE_LAST_ID; id++) {
    const DbLookup2* record = database->LookupEdbid((EDBID)id);
    if (!record || !(record->u32TwainGroup & DB_PROFILE_MASK_PROFILES)) continue;
    for (int window = 0; window < windows; window++) {
      for (int bin = DB_BIN_MACHINE; bin < DB_BIN_LAST; bin++) {
        CDbDatum* datum = DbProfileCell(window, id, bin);
        if (!datum) continue;
        int type = datum->GetContainerType();
        if (type != DB_CONTAINERTYPE_ENUM && type != DB_CONTAINERTYPE_RANGE && type != DB_CONTAINERTYPE_STRING)
          OSLOG(OS_LOG_PROGRAM, "Bad container...");
        CDbEnum* list = type == DB_CONTAINERTYPE_ENUM ? dynamic_cast<CDbEnum*>(datum) : nullptr;
        CDbEnum* copy = list ? list->GetProfileContainer() : nullptr;
        if (copy) {
          copy->DeleteAllCurrentItems();
          for (int i = 0; i < list->GetCurrentItemCount(); i++) copy->AddCurrentItem(list->GetCurrentItem(i));
        }
        if (bin == DB_BIN_MACHINE) break;
      }
    }
  }
}

EDBSTS CDbProfileItem::Rename(const char* a_szName, const char* a_szGraphicFilename,
                              CDbProfileItem* a_pdbprofileitemInstalled) {
  if (!a_szName) {
    OSLOG(OS_LOG_PROGRAM, "a_szNewName is null...");
    return DB_STS_FAIL;
  }
  if (!m_pbody) return DB_STS_FAIL;
  const bool renamed = strcmp(a_szName, m_pbody->szName) != 0;
  SetName(a_szName);
  if (a_szGraphicFilename) SetGraphicFilename(a_szGraphicFilename);
  if (a_pdbprofileitemInstalled) FixLocale(a_pdbprofileitemInstalled, renamed);
  EDBSTS sts = Save(nullptr);
  if (sts != DB_STS_SUCCESS) OSLOG(OS_LOG_PROGRAM, "Save failed...");
  return sts;
}
