// Watching one file or one folder for changes on a thread of its own, which
// calls the owner back.  The kernel tells us through inotify; the monitor
// reads whole events (a folder event carries the entry's name after the
// header) and wakes only when something happened, so an idle watch costs
// nothing.  Creations, deletions and moves are watched as well as writes.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "os/os_cosfile.h"
#include "os/os_cosfile_impl.h"
#include "os/os_coslnk.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cossync.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"

namespace {

const unsigned int kSnapshotKind = OS_LOG_MEM;
const int kMaxPatterns = 32;
const int kStopWaitMs = 5000;
const unsigned long kThreadStopMs = 70000;
const unsigned long kEventsStopMs = 5000;
const unsigned long kEventItemSize = 512;
const unsigned long kEventItemsPerBlock = 16;

// What wakes a monitor: writes, the end of a write, and every way an entry
// can appear or go.  The watched folder itself vanishing ends the monitor.
const uint32_t kWatchMask = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                            IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
const uint32_t kGoneMask = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

}  // namespace

// The monitor's state in the file object's body.
struct OsFileMonitor {
  COsThread* posthread;
  char szName[64];
  char szFilter[256];
  char* apszPattern[kMaxPatterns];
  int iPatterns;
  char szPath[512];       // the file, or the folder followed by "/*"
  char szWatched[512];    // what inotify watches: the folder of either kind
  char szEntry[256];      // a file monitor's name within its folder
  OsFileMonitorCallback pfnCallback;
  void* pvArgument;
  std::atomic<int> iStatus;
  OsFileSnapshot* psnapshot;
  void volatile* pvSnapshotLock;
  bool blFolder;
  std::atomic<bool> blInitialCall;
  std::atomic<bool> blEnded;
  std::atomic<bool> blSelfStopped;  // stopped from its own callback
  std::atomic<unsigned long long> u64ThreadId;
  int aiPipe[2];
  int iInotify;
  // The events thread, its list and the flag that it runs.
  COsThread* posthreadEvents;
  COsLnk* poslnkEvents;
  std::atomic<bool> blEventsRunning;
  std::atomic<unsigned long long> u64EventsThreadId;
  // A file monitor's last seen state: any difference is a change, so a
  // rewrite within the same second, or a rename over the file, is seen.
  struct stat statKept;
};

namespace {

OsFileMonitor* NewMonitor() {
  OsFileMonitor* m = new (std::nothrow) OsFileMonitor();
  if (!m) return nullptr;
  m->aiPipe[0] = m->aiPipe[1] = -1;
  m->iInotify = -1;
  return m;
}

void CloseFd(int* a_piFd) {
  if (*a_piFd >= 0) close(*a_piFd);
  *a_piFd = -1;
}

bool SameFileState(const struct stat& a_a, const struct stat& a_b) {
  return a_a.st_ino == a_b.st_ino && a_a.st_size == a_b.st_size && a_a.st_mtim.tv_sec == a_b.st_mtim.tv_sec &&
         a_a.st_mtim.tv_nsec == a_b.st_mtim.tv_nsec && a_a.st_ctim.tv_sec == a_b.st_ctim.tv_sec &&
         a_a.st_ctim.tv_nsec == a_b.st_ctim.tv_nsec;
}

void FreeList(OsFileSnapshot** a_pplist) {
  OsFileSnapshot* record = *a_pplist;
  while (record) {
    OsFileSnapshot* next = record->pNext;
    if (g_posmem) g_posmem->Free(record, __FILE__, __LINE__, kSnapshotKind);
    record = next;
  }
  *a_pplist = nullptr;
}

OsFileSnapshot* NewRecord() {
  if (!g_posmem) return nullptr;
  OsFileSnapshot* record = (OsFileSnapshot*)g_posmem->Alloc(sizeof(OsFileSnapshot), __FILE__, __LINE__, kSnapshotKind);
  if (record) memset(record, 0, sizeof *record);
  return record;
}

void Append(OsFileSnapshot** a_pplist, OsFileSnapshot* a_precord) {
  OsFileSnapshot** tail = a_pplist;
  while (*tail) tail = &(*tail)->pNext;
  *tail = a_precord;
}

// The size and digest of a whole file; false when it cannot be read.
bool Fingerprint(const char* a_szPath, unsigned long long* a_pu64Size, unsigned char a_au8Digest[32]) {
  if (!a_szPath[0]) {
    FILELOG(OS_LOG_ERROR, "empty filename...");
    return false;
  }
  char* text = nullptr;
  unsigned long size = 0;
  if (COsFile::ReadFile(a_szPath, &text, true, 0, &size, -1) != OS_STS_SUCCESS || !text) return false;
  char hex[65];
  COsString::EncryptSHA256(hex, sizeof hex, (const unsigned char*)text, size);
  OsMemFree(text);
  for (int i = 0; i < 32; ++i) {
    unsigned int byte = 0;
    sscanf(hex + 2 * i, "%2x", &byte);
    a_au8Digest[i] = (unsigned char)byte;
  }
  *a_pu64Size = size;
  return true;
}

// The first of the folder's patterns that the lower-case name matches.
bool Matches(const OsFileMonitor* a_pm, const char* a_szNameLower) {
  for (int i = 0; i < a_pm->iPatterns; ++i)
    if (COsString::StrWildCmp(a_pm->apszPattern[i], a_szNameLower) == 0) return true;
  return false;
}

void SplitFilter(OsFileMonitor* a_pm, const char* a_szFilter) {
  COsString::SStrNcpy(a_pm->szFilter, sizeof a_pm->szFilter, a_szFilter ? a_szFilter : "",
                      sizeof a_pm->szFilter - 1);
  if (!a_pm->szFilter[0]) COsString::SStrCpy(a_pm->szFilter, sizeof a_pm->szFilter, "*");
  a_pm->iPatterns = 0;
  char* cursor = nullptr;
  for (char* word = strtok_r(a_pm->szFilter, ";", &cursor); word && a_pm->iPatterns < kMaxPatterns;
       word = strtok_r(nullptr, ";", &cursor))
    a_pm->apszPattern[a_pm->iPatterns++] = word;
}

// Walks the matching files of the watched folder.
template <typename Visit>
void ForEachMatch(const OsFileMonitor* a_pm, Visit a_visit) {
  OsFileInfo info = {};
  for (EOSSTS sts = COsFile::FindFirst(a_pm->szPath, &info); sts == OS_STS_SUCCESS;
       sts = COsFile::FindNext(&info)) {
    if (info.eosfiletype != OS_FILETYPE_FILE || !strcmp(info.szName, ".") || !strcmp(info.szName, "..")) continue;
    if (Matches(a_pm, info.szNameLower) && !a_visit(info)) break;
  }
  COsFile::FindClose(&info);
}

// The initial snapshot of a folder monitor; false when a record could not
// be had.
bool TakeSnapshot(OsFileMonitor* a_pm) {
  bool ok = true;
  ForEachMatch(a_pm, [&](const OsFileInfo& a_info) {
    OsFileSnapshot probe = {};
    if (!Fingerprint(a_info.szAbsolutePath, &probe.u64Size, probe.au8Digest)) return true;
    OsFileSnapshot* record = NewRecord();
    if (!record) {
      FILELOG(OS_LOG_ERROR, "monitor>>> OsMemAlloc failed...<%s>", a_info.szAbsolutePath);
      ok = false;
      return false;
    }
    *record = probe;
    record->eState = OS_FILESNAPSHOT_UNCHANGED;
    COsString::SStrCpy(record->szPath, sizeof record->szPath, a_info.szAbsolutePath);
    Append(&a_pm->psnapshot, record);
    return true;
  });
  return ok;
}

void* MonitorLaunchpad(void* a_pvThread) {
  COsThread* posthread = static_cast<COsThread*>(a_pvThread);
  COsFile* posfile = static_cast<COsFile*>(posthread->GetArg());
  posfile->Monitor(posthread);
  posthread->Exit();
  return nullptr;
}

// Reads every pending event whole.  Sets *a_pblGone when the watched folder
// went away; true when an event concerns what this monitor watches.
bool DrainEvents(OsFileMonitor* a_pm, bool* a_pblGone) {
  alignas(struct inotify_event) char buffer[16384];
  bool relevant = false;
  for (;;) {
    ssize_t n = read(a_pm->iInotify, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (char* p = buffer; p < buffer + n;) {
      const struct inotify_event* ev = reinterpret_cast<const struct inotify_event*>(p);
      if (ev->mask & kGoneMask) *a_pblGone = true;
      if (ev->mask & IN_Q_OVERFLOW) relevant = true;
      if (ev->len && (a_pm->blFolder || !strcmp(ev->name, a_pm->szEntry))) relevant = true;
      p += sizeof(struct inotify_event) + ev->len;
    }
  }
  return relevant;
}

}  // namespace

namespace osfile {

void MonitorFree(OsFileState* a_pstate) {
  delete a_pstate->pmonitor;
  a_pstate->pmonitor = nullptr;
}

}  // namespace osfile

namespace {

// A thread object left behind by a monitor that stopped itself from its
// own callback: the thread has ended (or is ending), so it is reaped here.
void ReapSelfStopped(OsFileMonitor* a_pm) {
  if (!a_pm->posthread || !a_pm->blSelfStopped.exchange(false)) return;
  a_pm->posthread->Stop(false, kThreadStopMs);
  FILELOGDBG(OS_LOG_INFO, "mem>>> addr:%p delete-object", (void*)a_pm->posthread);
  delete a_pm->posthread;
  a_pm->posthread = nullptr;
}

// The part both kinds of start share once their own checks have passed:
// the stop pipe, the thread object, the initial call and the thread.
EOSSTS LaunchMonitor(COsFile* a_posfile, OsFileMonitor* a_pm, const char* a_szThreadName,
                     OsFileMonitorCallback a_pfnCallback, void* a_pvArgument) {
  if (pipe2(a_pm->aiPipe, O_CLOEXEC) != 0) {
    FILELOG(OS_LOG_ERROR, "monitor>>> pipe failed...<%s>", a_pm->szPath);
    return OS_STS_FAIL;
  }
  // The watch is in place before the caller goes on, so that no change
  // made right after the start is missed; a file's state is kept from now.
  if (!a_pm->blFolder && stat(a_pm->szPath, &a_pm->statKept) != 0) {
    FILELOG(OS_LOG_ERROR, "monitor>>> _wstat failed...<%s>", a_pm->szPath);
    return OS_STS_FAIL;
  }
  a_pm->iInotify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (a_pm->iInotify < 0 || inotify_add_watch(a_pm->iInotify, a_pm->szWatched, kWatchMask) < 0) {
    FILELOG(OS_LOG_ERROR, "monitor>>> inotify failed...<%s>", a_pm->szWatched);
    return OS_STS_FAIL;
  }
  a_pm->posthread = new (std::nothrow) COsThread;
  if (!a_pm->posthread) {
    FILELOG(OS_LOG_PROGRAM, "OsMemNew failed...<%s>", a_pm->szPath);
    CloseFd(&a_pm->aiPipe[0]);
    CloseFd(&a_pm->aiPipe[1]);
    return OS_STS_FAIL;
  }
  FILELOGDBG(OS_LOG_INFO, "mem>>> addr:%p  size:%7d  new %s", (void*)a_pm->posthread, (int)sizeof(COsThread),
             "COsThread");
  a_pm->pfnCallback = a_pfnCallback;
  a_pm->pvArgument = a_pvArgument;
  a_pm->blEnded = false;
  a_pm->u64ThreadId = 0;
  if (a_pfnCallback) {
    a_pm->blInitialCall = true;
    a_pfnCallback(a_posfile);
    a_pm->blInitialCall = false;
  }
  FILELOGDBG(OS_LOG_INFO, "file>>> <%s> %llu", a_pm->szName, COsThread::GetThreadId());
  return a_pm->posthread->Start(a_szThreadName, MonitorLaunchpad, a_posfile);
}

}  // namespace

EOSSTS COsFile::MonitorStart(const char* a_szName, const char* a_szPath, OsFileMonitorCallback a_pfnCallback,
                             void* a_pvArgument) {
  FILE_BODY_OR(OS_STS_FAIL);
  OsFileState* st = m_posfileimpl->m_pstate;
  if (!a_szPath) return OS_STS_BAD_ARGUMENT;
  if (!st->pmonitor && !(st->pmonitor = NewMonitor())) return OS_STS_FAIL;
  OsFileMonitor* m = st->pmonitor;
  ReapSelfStopped(m);
  if (m->posthread) {
    if (!strcmp(m->szPath, a_szPath)) {
      FILELOGDBG(OS_LOG_INFO, "Object is already in use (but this is okay in this instance)...<%s>", a_szPath);
      return OS_STS_SUCCESS;
    }
    FILELOG(OS_LOG_PROGRAM, "Object is already in use...<%s> <%s>", a_szPath, m->szPath);
    return OS_STS_FAIL;
  }
  struct stat sb;
  if (stat(a_szPath, &sb) != 0) {
    FILELOG(OS_LOG_ERROR, "File not found...<%s>", a_szPath);
    return OS_STS_FILE_NOT_FOUND;
  }
  char folder[512];
  COsString::SStrCpy(folder, sizeof folder, a_szPath);
  unsigned long folderLength = 0;
  char* entry = nullptr;
  COsFile::PathSplit(folder, &folderLength, &entry);
  if (COsString::SStrPrintf(m->szEntry, sizeof m->szEntry, "%s", entry && *entry ? entry : a_szPath) < 0)
    return OS_STS_FAIL;
  if (folderLength == 0) COsString::SStrCpy(folder, sizeof folder, ".");
  else folder[folderLength] = 0;
  COsString::SStrCpy(m->szWatched, sizeof m->szWatched, folder);
  COsString::SStrNcpy(m->szName, sizeof m->szName, a_szName ? a_szName : "", sizeof m->szName - 1);
  if (COsString::SStrPrintf(m->szPath, sizeof m->szPath, "%s", a_szPath) < 0) return OS_STS_FAIL;
  m->blFolder = false;
  char threadName[320];
  COsString::SStrPrintf(threadName, sizeof threadName, "monitorfile-%s", m->szEntry);
  EOSSTS sts = LaunchMonitor(this, m, threadName, a_pfnCallback, a_pvArgument);
  if (sts != OS_STS_SUCCESS) MonitorStop();
  return sts;
}

EOSSTS COsFile::MonitorStart(const char* a_szName, const char* a_szFolder, const char* a_szFilter,
                             OsFileMonitorCallback a_pfnCallback, void* a_pvArgument) {
  FILE_BODY_OR(OS_STS_FAIL);
  OsFileState* st = m_posfileimpl->m_pstate;
  if (!a_szFolder) return OS_STS_BAD_ARGUMENT;
  if (!st->pmonitor && !(st->pmonitor = NewMonitor())) return OS_STS_FAIL;
  OsFileMonitor* m = st->pmonitor;
  ReapSelfStopped(m);
  if (m->posthread) {
    // The watched path of a folder monitor ends with "/*": a running object
    // takes no second folder watch, not even of the same folder.
    if (!strcmp(m->szPath, a_szFolder)) {
      FILELOGDBG(OS_LOG_INFO, "Object is already in use (but this is okay in this instance)...<%s> <%s>", a_szFolder,
                 a_szFilter ? a_szFilter : "");
      return OS_STS_SUCCESS;
    }
    FILELOG(OS_LOG_PROGRAM, "Object is already in use...<%s> <%s>", a_szFolder, m->szPath);
    return OS_STS_FAIL;
  }
  struct stat sb;
  if (stat(a_szFolder, &sb) != 0 || !S_ISDIR(sb.st_mode)) {
    FILELOG(OS_LOG_ERROR, "Folder not found...<%s>", a_szFolder);
    return OS_STS_FILE_NOT_FOUND;
  }
  COsString::SStrNcpy(m->szName, sizeof m->szName, a_szName ? a_szName : "", sizeof m->szName - 1);
  m->blFolder = true;
  SplitFilter(m, a_szFilter);
  if (COsString::SStrPrintf(m->szWatched, sizeof m->szWatched, "%s", a_szFolder) < 0 ||
      COsString::SStrPrintf(m->szPath, sizeof m->szPath, "%s/*", a_szFolder) < 0)
    return OS_STS_FAIL;
  char threadName[128];
  COsString::SStrPrintf(threadName, sizeof threadName, "monitorfolder-%s", m->szName);
  if (!TakeSnapshot(m)) {
    FreeList(&m->psnapshot);
    return OS_STS_FAIL;
  }
  EOSSTS sts = LaunchMonitor(this, m, threadName, a_pfnCallback, a_pvArgument);
  if (sts != OS_STS_SUCCESS) MonitorStop();
  return sts;
}

EOSSTS COsFile::MonitorGetInfo(bool* a_pblInitialCall, char* a_szPath, unsigned long a_u32Size,
                               EOSSTS* a_peosstsStatus, OsFileMonitorCallback* a_ppfnCallback, void** a_ppvArgument) {
  FILE_BODY_OR(OS_STS_FAIL);
  OsFileMonitor* m = m_posfileimpl->m_pstate->pmonitor;
  if (a_pblInitialCall) *a_pblInitialCall = m && m->blInitialCall;
  if (a_szPath && a_u32Size) COsString::SStrCpy(a_szPath, a_u32Size, m ? m->szPath : "");
  if (a_peosstsStatus) *a_peosstsStatus = m ? (EOSSTS)m->iStatus.load() : OS_STS_SUCCESS;
  if (a_ppfnCallback) *a_ppfnCallback = m ? m->pfnCallback : nullptr;
  if (a_ppvArgument) *a_ppvArgument = m ? m->pvArgument : nullptr;
  return OS_STS_SUCCESS;
}

bool COsFile::SnapshotCompare(OsFileSnapshot** a_pposfilesnapshot) {
  FILE_BODY_OR(false);
  OsFileMonitor* m = m_posfileimpl->m_pstate->pmonitor;
  if (!m || !m->blFolder) return true;
  COsSync::SpinLock(&m->pvSnapshotLock);
  bool changed = false;
  for (OsFileSnapshot* r = m->psnapshot; r; r = r->pNext) r->u8Seen = 0;
  ForEachMatch(m, [&](const OsFileInfo& a_info) {
    OsFileSnapshot* r = m->psnapshot;
    while (r && strcmp(r->szPath, a_info.szAbsolutePath) != 0) r = r->pNext;
    OsFileSnapshot probe = {};
    bool readable = Fingerprint(a_info.szAbsolutePath, &probe.u64Size, probe.au8Digest);
    if (r) {
      r->u8Seen = 1;
      r->eState = OS_FILESNAPSHOT_UNCHANGED;
      if (readable && (probe.u64Size != r->u64Size || memcmp(probe.au8Digest, r->au8Digest, 32) != 0)) {
        r->eState = OS_FILESNAPSHOT_CHANGED;
        r->u64Size = probe.u64Size;
        memcpy(r->au8Digest, probe.au8Digest, 32);
        changed = true;
      }
      return true;
    }
    if (!readable) return true;
    OsFileSnapshot* record = NewRecord();
    if (!record) {
      FILELOG(OS_LOG_ERROR, "monitor>>> OsMemAlloc failed...");
      changed = true;
      return false;
    }
    *record = probe;
    record->eState = OS_FILESNAPSHOT_ADDED;
    record->u8Seen = 1;
    COsString::SStrCpy(record->szPath, sizeof record->szPath, a_info.szAbsolutePath);
    Append(&m->psnapshot, record);
    changed = true;
    return true;
  });
  for (OsFileSnapshot* r = m->psnapshot; r; r = r->pNext) {
    if (r->u8Seen || r->eState == OS_FILESNAPSHOT_REMOVED) continue;
    r->eState = OS_FILESNAPSHOT_REMOVED;
    r->u8Seen = 1;
    changed = true;
  }
  if (a_pposfilesnapshot) {
    FreeList(a_pposfilesnapshot);
    for (OsFileSnapshot* r = m->psnapshot; r; r = r->pNext) {
      OsFileSnapshot* copy = NewRecord();
      if (!copy) {
        FILELOG(OS_LOG_PROGRAM, "OsMemNew filed...");
        COsSync::SpinUnlock(&m->pvSnapshotLock);
        return false;
      }
      *copy = *r;
      copy->pNext = nullptr;
      Append(a_pposfilesnapshot, copy);
    }
  }
  COsSync::SpinUnlock(&m->pvSnapshotLock);
  return changed;
}

void COsFile::SnapshotClean(OsFileSnapshot** a_pposfilesnapshot) {
  FILE_BODY_OR();
  if (a_pposfilesnapshot) FreeList(a_pposfilesnapshot);
  OsFileMonitor* m = m_posfileimpl->m_pstate->pmonitor;
  if (!m) return;
  COsSync::SpinLock(&m->pvSnapshotLock);
  OsFileSnapshot** link = &m->psnapshot;
  while (*link) {
    OsFileSnapshot* r = *link;
    if (r->eState != OS_FILESNAPSHOT_REMOVED) {
      link = &r->pNext;
      continue;
    }
    *link = r->pNext;
    if (g_posmem) g_posmem->Free(r, __FILE__, __LINE__, kSnapshotKind);
  }
  COsSync::SpinUnlock(&m->pvSnapshotLock);
}

namespace {

// Takes every item off the events list and drops it.
void DropEvents(COsLnk* a_poslnk) {
  for (;;) {
    void* item = a_poslnk->GetFirstAndLock("COsFileImpl::MonitorEvents", __FILE__, __LINE__, true);
    if (item) a_poslnk->Remove(item, false, false);
    a_poslnk->Unlock();
    if (!item) return;
  }
}

// The events thread goes like the monitor thread, with a shorter stop, and
// its list with it.  Called on the events thread itself, both stay: the
// thread is still reading the list.
void StopEvents(OsFileMonitor* a_pm) {
  if (a_pm->posthreadEvents) {
    if (a_pm->u64EventsThreadId == COsThread::GetThreadId()) {
      FILELOG(OS_LOG_ERROR, "MonitorStop, same thread, events...");
      return;
    }
    a_pm->posthreadEvents->Stop(false, kEventsStopMs);
    FILELOGDBG(OS_LOG_INFO, "mem>>> addr:%p delete-object", (void*)a_pm->posthreadEvents);
    delete a_pm->posthreadEvents;
    a_pm->posthreadEvents = nullptr;
  }
  delete a_pm->poslnkEvents;
  a_pm->poslnkEvents = nullptr;
}

// The loop's way out after a failure: the owner hears of it through one
// last call with status 257.
void EndWithFailure(COsFile* a_posfile, OsFileMonitor* a_pm) {
  CloseFd(&a_pm->iInotify);
  a_pm->iStatus = OS_STS_FILE_NOT_FOUND;
  if (a_pm->pfnCallback) a_pm->pfnCallback(a_posfile);
  a_pm->blEnded = true;
}

// True when the change is one the owner must hear of.
bool FileChanged(OsFileMonitor* a_pm, bool* a_pblFailed) {
  struct stat sb;
  if (stat(a_pm->szPath, &sb) != 0) {
    FILELOG(OS_LOG_ERROR, "monitor>>> _wstat failed...<%s>", a_pm->szPath);
    *a_pblFailed = true;
    return false;
  }
  if (SameFileState(sb, a_pm->statKept)) return false;
  a_pm->statKept = sb;
  return true;
}

}  // namespace

EOSSTS COsFile::Monitor(COsThread*) {
  FILE_BODY_OR(OS_STS_FAIL);
  OsFileMonitor* m = m_posfileimpl->m_pstate->pmonitor;
  m->u64ThreadId = COsThread::GetThreadId();
  FILELOGDBG(OS_LOG_INFO, "file>>> COsFileImpl::Monitor: %llu %s", m->u64ThreadId.load(), m->szPath);
  m->blEnded = false;
  FILELOGDBG(OS_LOG_INFO, "monitor>>> begin...<%s>", m->szPath);
  for (;;) {
    pollfd fds[2] = {{m->iInotify, POLLIN, 0}, {m->aiPipe[0], POLLIN, 0}};
    int rc = poll(fds, 2, -1);
    if (rc < 0 && errno == EINTR) continue;
    if (rc < 0) {
      FILELOG(OS_LOG_ERROR, "monitor>>> poll failed...<%s>", m->szPath);
      EndWithFailure(this, m);
      return OS_STS_FAIL;
    }
    if (fds[1].revents) {
      FILELOGDBG(OS_LOG_INFO, "monitor>>> end...<%s>", m->szPath);
      CloseFd(&m->iInotify);
      m->blEnded = true;
      return OS_STS_SUCCESS;
    }
    bool gone = false;
    bool relevant = DrainEvents(m, &gone);
    if (gone) {
      EndWithFailure(this, m);
      return OS_STS_FAIL;
    }
    if (!relevant) continue;
    bool failed = false;
    bool changed = m->blFolder ? SnapshotCompare(nullptr) : FileChanged(m, &failed);
    if (failed) {
      EndWithFailure(this, m);
      return OS_STS_FAIL;
    }
    if (!changed) continue;
    if (m->pfnCallback) m->pfnCallback(this);
    SnapshotClean(nullptr);
  }
}

void COsFile::MonitorStop() {
  FILE_BODY_OR();
  OsFileMonitor* m = m_posfileimpl->m_pstate->pmonitor;
  if (!m) return;
  if (m->szPath[0]) FILELOGDBG(OS_LOG_INFO, "file>>> COsFileImpl::MonitorStop: <%s>", m->szPath);
  bool self = m->posthread && m->u64ThreadId == COsThread::GetThreadId();
  if (m->aiPipe[1] >= 0 && !self) {
    FILELOGDBG(OS_LOG_INFO, "file>>> COsFileImpl::MonitorStop: ");
    OsFileWriteAll(m->aiPipe[1], "x", 1);
    sched_yield();
    long long deadline = OsTimeMonotonicMs() + kStopWaitMs;
    while (!m->blEnded && m->posthread && m->posthread->GetStatus() == OS_THREADSTATUS_ALIVE &&
           OsTimeMonotonicMs() < deadline)
      COsTime::Sleep(10);
    if (!m->blEnded && m->posthread && m->posthread->GetStatus() == OS_THREADSTATUS_ALIVE)
      FILELOG(OS_LOG_ERROR, "file>>> timeout waiting for monitor thread to exit...");
  }
  if (self) {
    // Stopped from its own callback: the thread ends below, in this call;
    // its object stays until a later stop or start reaps it.
    FILELOG(OS_LOG_ERROR, "MonitorStop, same thread, monitor...");
    CloseFd(&m->iInotify);
    m->blEnded = true;
  } else if (m->posthread) {
    m->posthread->Stop(false, kThreadStopMs);
    FILELOGDBG(OS_LOG_INFO, "mem>>> addr:%p delete-object", (void*)m->posthread);
    delete m->posthread;
    m->posthread = nullptr;
  }
  StopEvents(m);
  COsSync::SpinLock(&m->pvSnapshotLock);
  FreeList(&m->psnapshot);
  COsSync::SpinUnlock(&m->pvSnapshotLock);
  CloseFd(&m->aiPipe[0]);
  CloseFd(&m->aiPipe[1]);
  if (!self) {
    CloseFd(&m->iInotify);
    m->blSelfStopped = false;
    return;
  }
  m->blSelfStopped = true;
  m->posthread->Exit();
}

EOSSTS COsFileImpl::MonitorEventsStart(COsLnk** a_pposlnkEvents, COsThread** a_pposthreadEvents) {
  if (!m_pstate->pmonitor && !(m_pstate->pmonitor = NewMonitor())) return OS_STS_FAIL;
  OsFileMonitor* m = m_pstate->pmonitor;
  if (m->posthreadEvents) {
    FILELOG(OS_LOG_PROGRAM, "Object is already in use...<%s> <%s>", "events", m->szPath);
    return OS_STS_FAIL;
  }
  m->poslnkEvents = new (std::nothrow) COsLnk(kEventItemSize, kEventItemsPerBlock);
  m->posthreadEvents = new (std::nothrow) COsThread;
  if (!m->poslnkEvents || !m->posthreadEvents) {
    FILELOG(OS_LOG_PROGRAM, "OsMemNew failed...<%s>", "events");
    StopEvents(m);
    return OS_STS_FAIL;
  }
  FILELOGDBG(OS_LOG_INFO, "mem>>> addr:%p  size:%7d  new %s", (void*)m->posthreadEvents, (int)sizeof(COsThread),
             "COsThread");
  EOSSTS sts = m->posthreadEvents->Start("monitorevents", MonitorEventsLaunchpad, this);
  if (sts != OS_STS_SUCCESS) {
    StopEvents(m);
    return sts;
  }
  if (a_pposlnkEvents) *a_pposlnkEvents = m->poslnkEvents;
  if (a_pposthreadEvents) *a_pposthreadEvents = m->posthreadEvents;
  return OS_STS_SUCCESS;
}

void* COsFileImpl::MonitorEventsLaunchpad(void* a_pvThread) {
  COsThread* posthread = static_cast<COsThread*>(a_pvThread);
  static_cast<COsFileImpl*>(posthread->GetArg())->MonitorEvents(posthread);
  posthread->Exit();
  return nullptr;
}

void COsFileImpl::MonitorEvents(COsThread* a_posthread) {
  OsFileMonitor* m = m_pstate->pmonitor;
  m->u64EventsThreadId = COsThread::GetThreadId();
  m->blEventsRunning = true;
  while (a_posthread->GetCommand() == OS_THREADCMD_NONE) {
    if (a_posthread->WaitForEvent((int)OS_SYNC_INFINITE, __FILE__, __LINE__) == OS_STS_FAIL) break;
    DropEvents(m->poslnkEvents);
  }
  m->blEventsRunning = false;
}
