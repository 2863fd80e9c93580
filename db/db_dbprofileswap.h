// The user profile folder replaced whole by an import's staging folder, so
// that a process that dies at any instant leaves the old profiles or the
// new ones, and what it left beside the folder is put right by the next
// start.  The folders an import works with lie beside the user profile
// folder: its path with ".import" (staging), ".backup" (the old folder
// while two renames swap them) and ".lock" (the lock file) appended.
#ifndef DB_DBPROFILESWAP_H
#define DB_DBPROFILESWAP_H

#include "db/db_dbprofile.h"
#include "db/db_def.h"

// The paths beside a user profile folder; false when one does not fit.
struct DbProfileSwapPaths {
  char szUser[DB_PROFILE_PATH_SIZE];
  char szStaging[DB_PROFILE_PATH_SIZE];
  char szBackup[DB_PROFILE_PATH_SIZE];
  char szLock[DB_PROFILE_PATH_SIZE];
};
bool DbProfileSwapPathsOf(const char* a_szUserFolder, DbProfileSwapPaths* a_ppaths);

// The one lock of an import and of the repair of what a dead import left,
// across processes: an open-file-description lock on the lock file, so
// that no process repairs while another imports.  Waits for an import
// under way at most a_iWaitMs; released when the object goes.  The lock
// file's first byte tells, while two renames swap the folders, which of
// them is done (synced before the rename that follows), so that the repair
// knows a backup that is the only copy from one already replaced.
class DbProfileSwapLock {
 public:
  // kMovingAway: the backup may be the only copy.  kReplacing: the staging
  // folder is being renamed into place; once its name is gone, the backup
  // is the folder it replaced.
  enum Stage : char { kIdle = '0', kMovingAway = '1', kReplacing = '2' };
  DbProfileSwapLock() = default;
  ~DbProfileSwapLock();
  DbProfileSwapLock(const DbProfileSwapLock&) = delete;
  DbProfileSwapLock& operator=(const DbProfileSwapLock&) = delete;
  bool Take(const DbProfileSwapPaths& a_paths, int a_iWaitMs);
  // False when the stage cannot be written and synced.
  bool Mark(Stage a_stage);
  // kMovingAway when it cannot be read: the backup is then kept.
  Stage Read();

 private:
  int m_iFd = -1;
};

// How long a load or an import waits for another process's import.
const int DB_PROFILE_SWAP_WAIT_MS = 30000;

// Whether an import left a staging folder or a backup beside the user
// folder (one that died, or one under way): only then is there anything
// to put right.
bool DbProfileSwapLeftSomething(const DbProfileSwapPaths& a_paths);

// Under the lock: what an import that died left is put right.  A staging
// folder goes (what it holds was never acknowledged).  A backup that the
// import's new folder had replaced goes too.  Any other backup may be the
// only copy of the profiles: beside a missing user folder, or one that
// holds nothing but empty folders (a save makes the folder before it
// writes), it comes back; beside a user folder that holds anything it is
// moved aside under a stamped name and logged, never deleted.
void DbProfileSwapRepair(const DbProfileSwapPaths& a_paths, DbProfileSwapLock* a_plock);

// Under the lock, with the staging folder whole: it takes the user
// folder's place in one step (exchanged, or renamed to a name nobody
// holds), and the old tree, then under the staging name, is removed.
// Where the file system cannot exchange two folders, two renames through
// the backup name do it, which the repair completes after a death.  0, or
// 1 (logged) with the user folder as it was and the staging folder gone.
EDBSTS DbProfileSwapIn(const DbProfileSwapPaths& a_paths, DbProfileSwapLock* a_plock);

#endif
