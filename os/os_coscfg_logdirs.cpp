// The log-directory manager: marks this run's log folder as in use and
// removes the folders of old runs, keeping the newest runs in half-hour
// groups up to LogBackup groups, and never a folder another process holds.
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "os/os_coscfg.h"
#include "os/os_coscfgfiles.h"
#include "os/os_coscfgimpl.h"
#include "os/os_cosfile.h"
#include "os/os_coslnk.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_costhread.h"

// What the manager's thread works on.  The body hands it over at the start
// and takes the run lock back once the pass has ended; a pass that outlives
// the stop's bounded wait keeps the record and its thread object, and drops
// its run lock itself, so that it never touches a body that has gone.
struct OsCfgLogDirectoryManager {
  char szLogDirectory[OS_PATH_SIZE] = "";
  long lLogBackup = 0;
  std::mutex mutex;
  COsFile* posfileRunLock = nullptr;
  bool blFinished = false;
  bool blReleased = false;
};

namespace {

const long kGroupSeconds = 1800;
const unsigned long kStopWaitMs = 30000;

// One log folder: 528 bytes, as the list's items are.
struct LogFolder {
  char path[OS_PATH_SIZE];
  time_t time;
  unsigned char keep;
};

bool Halted(COsThread* a_posthread) { return a_posthread && a_posthread->GetCommand() != OS_THREADCMD_NONE; }

// The time in a folder's stamp, after its last '.': year, month, day, hour
// and minute, seconds 0, as UTC.
time_t StampTime(const char* a_szPath) {
  const char* dot = strrchr(a_szPath, '.');
  const char* stamp = dot ? dot + 1 : "";
  auto field = [stamp](size_t a_offset, size_t a_length) {
    int value = 0;
    for (size_t i = a_offset; i < a_offset + a_length && stamp[i] >= '0' && stamp[i] <= '9'; ++i)
      value = value * 10 + (stamp[i] - '0');
    return value;
  };
  size_t length = strlen(stamp);
  auto safe = [&](size_t a_offset, size_t a_length) { return a_offset < length ? field(a_offset, a_length) : 0; };
  struct tm tm = {};
  tm.tm_year = safe(0, 4) - 1900;
  tm.tm_mon = safe(4, 2) - 1;
  tm.tm_mday = safe(6, 2);
  tm.tm_hour = safe(8, 2);
  tm.tm_min = safe(10, 2);
  return timegm(&tm);
}

// The folder that holds the runs' folders: LogDirectory without its last
// component, and without a "log." component left above it.
void RunsFolder(const char* a_szLogDirectory, char* a_szFolder) {
  COsFile::PathSet(a_szFolder, OS_PATH_SIZE, a_szLogDirectory);
  size_t length = strlen(a_szFolder);
  if (length > 1 && a_szFolder[length - 1] == '/') a_szFolder[length - 1] = 0;
  char* slash = strrchr(a_szFolder, '/');
  if (slash && slash != a_szFolder) *slash = 0;
  if (strstr(oscfgfiles::LastComponent(a_szFolder), "log.")) {
    slash = strrchr(a_szFolder, '/');
    if (slash && slash != a_szFolder) *slash = 0;
  }
}

// Adds a folder in path order, greatest first, so that the newest stamp
// leads.  False when a halt was asked for.
bool InsertFolder(COsLnk* a_plist, const LogFolder& a_folder, COsThread* a_posthread) {
  void* place = nullptr;
  for (void* item = a_plist->GetFirstAndLock(__func__, __FILE__, __LINE__, true); item; item = a_plist->GetNext(item)) {
    if (strcmp(static_cast<LogFolder*>(item)->path, a_folder.path) < 0) break;
    place = item;
  }
  if (Halted(a_posthread)) {
    a_plist->Unlock();
    return false;
  }
  a_plist->AddAndLock(&a_folder, place, false, place == nullptr);
  a_plist->Unlock();
  return true;
}

bool CollectFolders(const char* a_szFolder, COsLnk* a_plist, COsThread* a_posthread) {
  DIR* dir = opendir(a_szFolder);
  if (!dir) return true;
  bool going = true;
  while (struct dirent* entry = readdir(dir)) {
    if (fnmatch("log.*", entry->d_name, 0) != 0) continue;
    LogFolder folder = {};
    COsString::SStrPrintf(folder.path, sizeof folder.path, "%s/%s", a_szFolder, entry->d_name);
    // Only real folders: a link is never followed into.
    struct stat st;
    if (lstat(folder.path, &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    folder.time = StampTime(folder.path);
    if (!InsertFolder(a_plist, folder, a_posthread)) {
      going = false;
      break;
    }
  }
  closedir(dir);
  return going;
}

// Walking from the newest: a folder within half an hour of its group's
// first belongs to that group; an older one opens the next group, until
// LogBackup groups are kept.
void MarkFoldersToKeep(COsLnk* a_plist, long a_lLogBackup) {
  long groups = 0;
  time_t reference = 0;
  bool first = true;
  for (void* item = a_plist->GetFirstAndLock(__func__, __FILE__, __LINE__, true); item; item = a_plist->GetNext(item)) {
    LogFolder* folder = static_cast<LogFolder*>(item);
    if (first) {
      first = false;
      reference = folder->time;
    } else if (folder->time + kGroupSeconds < reference) {
      if (++groups >= a_lLogBackup) break;
      reference = folder->time;
    }
    folder->keep = 1;
  }
  a_plist->Unlock();
}

std::vector<std::string> FoldersToRemove(COsLnk* a_plist) {
  std::vector<std::string> paths;
  for (void* item = a_plist->GetFirstAndLock(__func__, __FILE__, __LINE__, true); item; item = a_plist->GetNext(item)) {
    const LogFolder* folder = static_cast<const LogFolder*>(item);
    if (!folder->keep) paths.push_back(folder->path);
  }
  a_plist->Unlock();
  return paths;
}

// A folder whose lock another running process holds stays.
void RemoveUnlessHeld(const std::string& a_folder) {
  COsFile lock;
  std::string path = a_folder + "/log.lock";
  if (lock.Open(path.c_str(), OS_FILEOPEN_EXISTING, OS_FILEACCESS_READWRITE, OS_FILESHARE_EXCLUSIVE) ==
      OS_STS_FILE_IN_USE)
    return;
  lock.Close();
  COsFile::Delete(a_folder.c_str(), OS_FILETYPE_DIRECTORY, 1, false);
}

}  // namespace

void COsCfgImpl::ManageLogDirectories(const char* a_szLogDirectory, long a_lLogBackup, COsThread* a_posthread,
                                      COsFile** a_pposfileRunLock) {
  *a_pposfileRunLock = nullptr;
  COsLnk list(sizeof(LogFolder), 32);
  char lock[OS_PATH_SIZE];
  if (!OsFilePathJoin(lock, sizeof lock, a_szLogDirectory, "log.lock")) {
    OSLOG(OS_LOG_ERROR, "run lock not made, the path does not fit...<%s>", a_szLogDirectory);
    return;
  }
  // Held while this run lives, and removed when it ends.
  COsFile* runLock = OsMemNew(COsFile);
  if (!runLock) {
    COsLog::Assert();
    return;
  }
  runLock->Open(lock, OS_FILEOPEN_TEMPORARY, OS_FILEACCESS_READWRITE, OS_FILESHARE_EXCLUSIVE);
  *a_pposfileRunLock = runLock;
  if (a_lLogBackup == -1) return;

  char folder[OS_PATH_SIZE];
  RunsFolder(a_szLogDirectory, folder);
  if (!CollectFolders(folder, &list, a_posthread)) return;
  MarkFoldersToKeep(&list, a_lLogBackup);
  for (const std::string& path : FoldersToRemove(&list)) {
    if (Halted(a_posthread)) return;
    RemoveUnlessHeld(path);
  }
}

// Ends by returning rather than through COsThread::Exit: once the pass has
// said it is done, the body may delete the thread object at any moment.
void* COsCfgImpl::ManageLogDirectoriesLaunchpad(void* a_pvThread) {
  COsThread* thread = static_cast<COsThread*>(a_pvThread);
  OsCfgLogDirectoryManager* manager = static_cast<OsCfgLogDirectoryManager*>(thread->GetArg());
  COsFile* runLock = nullptr;
  ManageLogDirectories(manager->szLogDirectory, manager->lLogBackup, thread, &runLock);
  std::lock_guard<std::mutex> guard(manager->mutex);
  if (manager->blReleased)
    OsMemDelete(runLock);
  else
    manager->posfileRunLock = runLock;
  manager->blFinished = true;
  return nullptr;
}

void COsCfgImpl::StartLogDirectoryManager() {
  if (m_posthreadManageLogDirectories) return;
  OsCfgLogDirectoryManager* manager = new (std::nothrow) OsCfgLogDirectoryManager;
  if (!manager) return;
  COsString::SStrPrintf(manager->szLogDirectory, sizeof manager->szLogDirectory, "%s", m_szLogDirectory);
  manager->lLogBackup = strtol(Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGBACKUP), COsCfg::GetThrowAwayPointer(), 0);
  COsThread* thread = OsMemNew(COsThread);
  if (!thread) {
    delete manager;  // a failed creation leaves no manager
    return;
  }
  m_posthreadManageLogDirectories = thread;
  m_plogdirectorymanager = manager;
  // A start that fails may still leave a thread that runs later: the stop
  // then treats it as one that did not end in time.
  if (thread->Start("managelogdirectories", ManageLogDirectoriesLaunchpad, manager) != OS_STS_SUCCESS)
    StopLogDirectoryManager();
}

// Halts a running pass and waits for it, at most 30 seconds (the thread's
// bounded stop).  The run lock stays with the body until the body goes.
void COsCfgImpl::StopLogDirectoryManager() {
  COsThread* thread = m_posthreadManageLogDirectories;
  OsCfgLogDirectoryManager* manager = m_plogdirectorymanager;
  if (!thread) return;
  m_posthreadManageLogDirectories = nullptr;
  m_plogdirectorymanager = nullptr;
  thread->Stop(false, kStopWaitMs);
  bool finished;
  {
    std::lock_guard<std::mutex> guard(manager->mutex);
    finished = manager->blFinished;
    if (finished)
      m_posfileManageLogDirectories = manager->posfileRunLock;
    else
      manager->blReleased = true;
  }
  if (!finished) {
    OSLOG(OS_LOG_ERROR, "managelogdirectories did not end, left to end on its own...");
    return;
  }
  OsMemDelete(thread);
  delete manager;
}
