// What writers of the profile files that died left, put right at the next
// start (the list's load) and before an export packs the user profile
// folder: an import's staging folder and backup (db_dbprofileswap), the
// temporaries of the replace-whole writer and of the stamp copy in the
// user profile folders, and the data files of the log folder.  Only files
// nobody holds are taken: a live writer's, of this process or another,
// stays.  The host's own folders (where a package is exported) are not
// ours to sweep.
#include <cstring>

#include "db/db_cdbprofilelistbody.h"
#include "db/db_dbprofileswap.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"

namespace {

// The folders of a user profile folder that our writers write into.
const char* const kWrittenFolders[] = {"", "graphics", "stamps"};

void SweepUserFolder(const char* a_szFolder) {
  for (const char* sub : kWrittenFolders) {
    char folder[DB_PROFILE_PATH_SIZE];
    if (!sub[0])
      OsFileSweepTemporaries(a_szFolder);
    else if (OsFilePathJoin(folder, sizeof folder, a_szFolder, sub))
      OsFileSweepTemporaries(folder);
  }
}

}  // namespace

// The lock is asked for only when an import left something, or is under
// way: a load that finds nothing beside the folder makes no lock file.
void CDbProfileListImpl::RepairAfterImport() {
  DbProfileSwapPaths paths;
  if (!DbProfileSwapPathsOf(m_pbody->szUserDir, &paths)) return;
  if (!DbProfileSwapLeftSomething(paths)) return;
  DbProfileSwapLock lock;
  if (lock.Take(paths, DB_PROFILE_SWAP_WAIT_MS)) DbProfileSwapRepair(paths, &lock);
}

void CDbProfileListImpl::SweepLeftBehind(bool a_blLogFolder) {
  SweepUserFolder(m_pbody->szUserDir);
  if (strcmp(m_pbody->szSharedUserDir, m_pbody->szUserDir) != 0) SweepUserFolder(m_pbody->szSharedUserDir);
  const char* logs = DbProfileConfig(OS_CFGTAG_LOGDIRECTORY);
  if (a_blLogFolder && logs[0])
    OsFileSweepLeftBehind(logs, g_aszDbProfileDataFiles,
                          sizeof g_aszDbProfileDataFiles / sizeof g_aszDbProfileDataFiles[0]);
}
