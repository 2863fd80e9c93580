// The log-directory manager: marks this run's log folder as in use and
// removes the folders of old runs, keeping the newest runs in half-hour
// groups up to LogBackup groups, and never a folder another process holds.
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "os/os_coscfg.h"
#include "os/os_coscfgfiles.h"
#include "os/os_cosfile.h"
#include "os/os_coscfgimpl.h"
#include "os/os_coslnk.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"

// The manager's thread and the run lock.  The thread co-owns this record,
// so that a pass that does not halt in time can be left to end on its own
// without touching the configuration.
struct OsCfgLogDirectoryManager {
  std::atomic<bool> halt{false};
  std::mutex mutex;
  std::condition_variable ended;
  bool finished = false;
  bool released = false;  // the body has gone: a late pass drops the lock itself
  std::thread thread;
  int runLock = -1;
  char runLockPath[OS_PATH_SIZE] = "";
};

namespace {

const long kGroupSeconds = 1800;
const int kStopWaitMs = 30000;

// One log folder: 528 bytes, as the list's items are.
struct LogFolder {
  char path[OS_PATH_SIZE];
  time_t time;
  unsigned char keep;
};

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
bool InsertFolder(COsLnk* a_plist, const LogFolder& a_folder, const std::atomic<bool>& a_halt) {
  void* place = nullptr;
  for (void* item = a_plist->GetFirstAndLock(__func__, __FILE__, __LINE__, true); item; item = a_plist->GetNext(item)) {
    if (strcmp(static_cast<LogFolder*>(item)->path, a_folder.path) < 0) break;
    place = item;
  }
  if (a_halt.load()) {
    a_plist->Unlock();
    return false;
  }
  a_plist->AddAndLock(&a_folder, place, false, place == nullptr);
  a_plist->Unlock();
  return true;
}

bool CollectFolders(const char* a_szFolder, COsLnk* a_plist, const std::atomic<bool>& a_halt) {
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
    if (!InsertFolder(a_plist, folder, a_halt)) {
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
  std::string lock = a_folder + "/log.lock";
  int fd = -1;
  if (oscfgfiles::LockFile(lock.c_str(), false, &fd) == oscfgfiles::kInUse) return;
  if (fd >= 0) close(fd);
  COsFile::Delete(a_folder.c_str(), OS_FILETYPE_DIRECTORY, 1, false);
}

void ManagerThread(std::shared_ptr<OsCfgLogDirectoryManager> a_pmanager, std::string a_logDirectory,
                   long a_lLogBackup) {
  int runLock = -1;
  COsCfgImpl::ManageLogDirectories(a_logDirectory.c_str(), a_lLogBackup, a_pmanager->halt, &runLock);
  std::lock_guard<std::mutex> guard(a_pmanager->mutex);
  if (a_pmanager->released && runLock >= 0) {
    unlink(a_pmanager->runLockPath);
    close(runLock);
    runLock = -1;
  }
  a_pmanager->runLock = runLock;
  a_pmanager->finished = true;
  a_pmanager->ended.notify_all();
}

}  // namespace

void COsCfgImpl::ManageLogDirectories(const char* a_szLogDirectory, long a_lLogBackup,
                                      const std::atomic<bool>& a_halt, int* a_piRunLock) {
  COsLnk list(sizeof(LogFolder), 32);
  char lock[OS_PATH_SIZE];
  COsFile::PathSet(lock, sizeof lock, a_szLogDirectory);
  COsFile::PathAppend(lock, sizeof lock, "log.lock");
  oscfgfiles::LockFile(lock, true, a_piRunLock);
  if (a_lLogBackup == -1) return;

  char folder[OS_PATH_SIZE];
  RunsFolder(a_szLogDirectory, folder);
  if (!CollectFolders(folder, &list, a_halt)) return;
  MarkFoldersToKeep(&list, a_lLogBackup);
  for (const std::string& path : FoldersToRemove(&list)) {
    if (a_halt.load()) return;
    RemoveUnlessHeld(path);
  }
}

void COsCfgImpl::StartLogDirectoryManager() {
  auto manager = std::make_shared<OsCfgLogDirectoryManager>();
  COsFile::PathSet(manager->runLockPath, sizeof manager->runLockPath, m_szLogDirectory);
  COsFile::PathAppend(manager->runLockPath, sizeof manager->runLockPath, "log.lock");
  long logBackup = strtol(Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGBACKUP), COsCfg::GetThrowAwayPointer(), 0);
  try {
    manager->thread = std::thread(ManagerThread, manager, std::string(m_szLogDirectory), logBackup);
  } catch (...) {
    return;  // a failed creation leaves no manager
  }
  OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p  size:%7d  new %s", (void*)manager.get(), 8, "COsThread");
  m_plogdirectorymanager = manager;
}

// Asks a running pass to halt and waits for it, on the monotonic clock, for
// at most 30 seconds; a pass that is still busy is left to end by itself.
void COsCfgImpl::StopLogDirectoryManager() {
  std::shared_ptr<OsCfgLogDirectoryManager> manager = m_plogdirectorymanager;
  if (!manager || !manager->thread.joinable()) return;
  OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p delete-object", (void*)manager.get());
  manager->halt.store(true);
  bool finished;
  {
    std::unique_lock<std::mutex> lock(manager->mutex);
    finished = manager->ended.wait_for(lock, std::chrono::milliseconds(kStopWaitMs), [&] { return manager->finished; });
  }
  if (finished)
    manager->thread.join();
  else
    manager->thread.detach();
}

// The run's lock goes with the body: the file is closed and removed.
void COsCfgImpl::ReleaseRunLock() {
  std::shared_ptr<OsCfgLogDirectoryManager> manager = m_plogdirectorymanager;
  m_plogdirectorymanager.reset();
  if (!manager) return;
  std::lock_guard<std::mutex> guard(manager->mutex);
  manager->released = true;
  if (manager->runLock >= 0) {
    unlink(manager->runLockPath);
    close(manager->runLock);
    manager->runLock = -1;
  }
}
