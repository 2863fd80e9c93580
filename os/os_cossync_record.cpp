// The record of an event or mutex: the private block of an unnamed event,
// or the shared file of a named one or of a group, with the registry of the
// objects that use it.
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_cosfile_steps.h"
#include "os/os_coslog.h"
#include "os/os_cossyncimpl.h"
#include "os/os_costhread.h"
#include "os/os_cosstring.h"

namespace {

const unsigned long kRecordSize = sizeof(OsSyncGroup);

// The gate of a record file serialises, across processes, the steps that
// may initialise a record's mutex again (a creator joining a record whose
// users all died) against the registration of other joiners and openers.
// Open file description locks, so that two objects of one process exclude
// each other as well.  The gate is byte 0 alone: the users' holds lie on a
// byte far beyond it (OsFileHold), and a gate over the whole file would
// wait on them, or take a user's own hold with it when it is let go.
void GateLock(int a_iFd, bool a_blExclusive) {
  struct flock fl = {};
  fl.l_type = a_blExclusive ? F_WRLCK : F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_len = 1;
  while (fcntl(a_iFd, F_OFD_SETLKW, &fl) != 0 && errno == EINTR) {
  }
}

void GateUnlock(int a_iFd) {
  struct flock fl = {};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_len = 1;
  fcntl(a_iFd, F_OFD_SETLK, &fl);
}

// Holds the gate of a record file for a scope.
struct GateHeld {
  int fd;
  ~GateHeld() { GateUnlock(fd); }
};

bool SameFile(int a_iFd, const char* a_szPath) {
  struct stat byFd, byName;
  return a_iFd >= 0 && a_szPath[0] && fstat(a_iFd, &byFd) == 0 && lstat(a_szPath, &byName) == 0 &&
         byFd.st_dev == byName.st_dev && byFd.st_ino == byName.st_ino;
}

const char* PrefixOf(EOSSYNCTYPE a_eType) { return a_eType == OS_SYNCTYPE_MUTEX ? "mutex_" : "event_"; }

// A new record is made complete under this name, then linked into place.
#define OS_SYNC_RECORD_TEMPORARY ".sync."

// The shared folder is swept once a process first uses it: a record whose
// users were all killed stays there for good otherwise, as nobody opens
// its name again.  Every user holds its record (OsFileHold, shared) from
// the moment the record has its name to its close, so the sweep takes only
// records that nobody uses now, in whatever process or namespace; the
// pid-based cleanup of the registry knows nothing of the name.  The folder
// last swept is remembered, so that a process whose configuration moves
// the folder sweeps the new one.
void SweepOnFirstUse(const char* a_szRoot) {
  static std::mutex s_mutex;
  static char s_szSwept[OS_SYNC_PATH_SIZE] = "";
  static const char* const s_aszLeftBehind[] = {"event_*", "mutex_*", "group_*", OS_SYNC_RECORD_TEMPORARY "??????"};
  std::lock_guard<std::mutex> guard(s_mutex);
  if (!strcmp(s_szSwept, a_szRoot)) return;
  OsFileSweepLeftBehind(a_szRoot, s_aszLeftBehind, sizeof s_aszLeftBehind / sizeof s_aszLeftBehind[0]);
  COsString::SStrCpy(s_szSwept, sizeof s_szSwept, a_szRoot);
}

}  // namespace

EOSSTS OsSyncMakePath(char* a_szPath, unsigned long a_u32Size, const char* a_szPrefix, const char* a_szName) {
  a_szPath[0] = 0;
  const char* root = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_ROOTCOMMONDIRECTORY) : nullptr;
  // Without the shared folder there is no place every process can find;
  // never fall back to the working directory.  A name is one file name.
  if (!root || !root[0] || !OsFileIsSafeComponent(a_szName)) {
    OSLOG(OS_LOG_ERROR, "sync>>> fopen failed...<%s%s>", a_szPrefix, a_szName ? a_szName : "");
    return OS_STS_FAIL;
  }
  COsFile::Create(root);
  SweepOnFirstUse(root);
  char file[OS_SYNC_NAME_SIZE];
  if (COsString::SStrPrintf(file, sizeof file, "%s%s", a_szPrefix, a_szName) < 0 ||
      !OsFilePathJoin(a_szPath, a_u32Size, root, file)) {
    OSLOG(OS_LOG_ERROR, "sync>>> fopen failed...<%s%s>", a_szPrefix, a_szName);
    a_szPath[0] = 0;
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

COsSyncImpl::COsSyncImpl() { ClearBody(); }

COsSyncImpl::~COsSyncImpl() { Close(); }

void COsSyncImpl::ClearBody() {
  m_eossyncmode = OS_SYNCMODE_UNDEFINED;
  m_eossyncstruct = OS_SYNCSTRUCT_UNDEFINED;
  m_szName[0] = 0;
  m_szGroup[0] = 0;
  m_u64WatchPid = 0;
  m_u64WatchTid = 0;
  m_eossynctype = OS_SYNCTYPE_UNDEFINED;
  m_blCreator = false;
  m_szPath[0] = 0;
  m_szLinkPath[0] = 0;
  m_iFd = -1;
  m_possyncgroup = nullptr;
  m_iObject = -1;
  m_iFlag = -1;
  memset(&m_mutexattr, 0, sizeof m_mutexattr);
  memset(&m_condattr, 0, sizeof m_condattr);
  m_pmutex = nullptr;
  memset(m_au8Owner, 0, sizeof m_au8Owner);
  m_blMadeFile = false;
  m_blMadeLink = false;
}

void COsSyncImpl::InitAttributes(bool a_blShared) {
  pthread_mutexattr_init(&m_mutexattr);
  pthread_condattr_init(&m_condattr);
  // A holder that dies with the record's mutex held must not lock out every
  // other user of the record: the next one recovers it (see Lock).
  pthread_mutexattr_setrobust(&m_mutexattr, PTHREAD_MUTEX_ROBUST);
  // Deadlines are taken on the monotonic clock.
  pthread_condattr_setclock(&m_condattr, CLOCK_MONOTONIC);
  if (!a_blShared) return;
  if (pthread_mutexattr_setpshared(&m_mutexattr, PTHREAD_PROCESS_SHARED) != 0)
    OSLOG(OS_LOG_ERROR, "sync>>> pthread_mutexattr_setpshared failed...");
  if (pthread_condattr_setpshared(&m_condattr, PTHREAD_PROCESS_SHARED) != 0)
    OSLOG(OS_LOG_ERROR, "sync>>> pthread_mutexattr_setpshared failed...");
}

EOSSTS COsSyncImpl::InitRecordLocks() {
  OsSyncPrivate* priv = &m_possyncgroup->ossyncprivate;
  if (pthread_mutex_init((pthread_mutex_t*)priv->pthreadmutext, &m_mutexattr) != 0) {
    OSLOG(OS_LOG_ERROR, "sync>>> pthread_mutex_init failed...");
    return OS_STS_FAIL;
  }
  if (pthread_cond_init((pthread_cond_t*)priv->pthreadcondt, &m_condattr) != 0) {
    OSLOG(OS_LOG_ERROR, "sync>>> pthread_cond_init failed...");
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

EOSSTS COsSyncImpl::Lock() {
  if (!m_pmutex) {
    OSLOG(OS_LOG_ERROR, "sync>>> pthread_mutex_lock failed...");
    return OS_STS_FAIL;
  }
  int rc = pthread_mutex_lock(m_pmutex);
  if (rc == EOWNERDEAD) {
    // The holder died inside a short registry update; the stale-object
    // cleanup that every registration runs puts the counts right again.
    OSLOGDBG(OS_LOG_INFO, "sync>>> recovered the record's mutex from a dead holder...");
    pthread_mutex_consistent(m_pmutex);
    rc = 0;
  }
  if (rc != 0) {
    OSLOG(OS_LOG_ERROR, "sync>>> pthread_mutex_lock failed...");
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

void COsSyncImpl::Unlock() {
  if (m_pmutex) pthread_mutex_unlock(m_pmutex);
}

// ---------------------------------------------------------------------------
// Create and open

EOSSTS COsSyncImpl::Create(EOSSYNCTYPE a_eType, const char* a_szName, const char* a_szGroup, bool a_blRemove) {
  bool named = a_szName && a_szName[0];
  bool grouped = a_szGroup && a_szGroup[0];
  OSLOGDBG(OS_LOG_INFO, "sync>>> Create(%s,%s,%s,%d)", OsSyncTypeName(a_eType), a_szName ? a_szName : "null",
           a_szGroup ? a_szGroup : "null", (int)a_blRemove);
  if (grouped && !named) {
    OSLOG(OS_LOG_PROGRAM, "sync>>> cannot specify a group for an unnamed event...");
    return OS_STS_FAIL;
  }
  if (a_eType == OS_SYNCTYPE_MUTEX && !named) {
    OSLOG(OS_LOG_PROGRAM, "sync>>> a mutex must have a name...");
    return OS_STS_FAIL;
  }
  if (m_eossyncmode != OS_SYNCMODE_UNDEFINED) {
    OSLOG(OS_LOG_PROGRAM, "sync>>> this object is already in use...");
    return OS_STS_FAIL;
  }
  if ((named && strlen(a_szName) >= sizeof m_szName) || (grouped && strlen(a_szGroup) >= sizeof m_szGroup)) {
    OSLOG(OS_LOG_ERROR, "sync>>> Create failed...");
    return OS_STS_FAIL;
  }

  m_eossyncmode = OS_SYNCMODE_CREATE;
  m_eossynctype = a_eType;
  m_blCreator = false;
  COsString::SStrCpy(m_szName, sizeof m_szName, named ? a_szName : "");
  COsString::SStrCpy(m_szGroup, sizeof m_szGroup, grouped ? a_szGroup : "");
  m_eossyncstruct = grouped ? OS_SYNCSTRUCT_GROUP : named ? OS_SYNCSTRUCT_NAMED : OS_SYNCSTRUCT_UNNAMED;
  InitAttributes(m_eossyncstruct != OS_SYNCSTRUCT_UNNAMED);

  EOSSTS sts;
  if (m_eossyncstruct == OS_SYNCSTRUCT_UNNAMED) {
    sts = CreateGnu();
  } else if (m_eossyncstruct == OS_SYNCSTRUCT_GROUP) {
    sts = CreateGnu(OS_SYNCSTRUCT_GROUP, m_szGroup, false);
    if (sts == OS_STS_SUCCESS && (sts = CreateGnuLink()) != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "sync>>> CreateGnuLink failed...");
      Close();
      return sts;
    }
  } else {
    sts = CreateGnu(OS_SYNCSTRUCT_NAMED, m_szName, a_blRemove);
  }
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "sync>>> Create failed...");
    Close();
    return sts;
  }
  m_blCreator = true;
  return OS_STS_SUCCESS;
}

EOSSTS COsSyncImpl::CreateGnu() {
  m_possyncgroup = (OsSyncGroup*)calloc(1, kRecordSize);
  if (!m_possyncgroup) {
    OSLOG(OS_LOG_ERROR, "sync>>> calloc failed...");
    return OS_STS_FAIL;
  }
  m_pmutex = (pthread_mutex_t*)m_possyncgroup->ossyncprivate.pthreadmutext;
  if (InitRecordLocks() != OS_STS_SUCCESS) return OS_STS_FAIL;
  if (Lock() != OS_STS_SUCCESS) return OS_STS_FAIL;
  m_possyncgroup->ossyncpublic.u64Size = kRecordSize;
  m_possyncgroup->ossyncpublic.u64OsSyncStruct = OS_SYNCSTRUCT_UNNAMED;
  EOSSTS sts = RegisterObject(OS_SYNCMODE_CREATE, OS_SYNCTYPE_EVENT, "");
  Unlock();
  return sts;
}

EOSSTS COsSyncImpl::MapRecord() {
  struct stat st;
  if (fstat(m_iFd, &st) != 0 || (unsigned long)st.st_size < kRecordSize) {
    OSLOG(OS_LOG_ERROR, "sync>>> fstat failed...");
    return OS_STS_FAIL;
  }
  void* map = mmap(nullptr, kRecordSize, PROT_READ | PROT_WRITE, MAP_SHARED, m_iFd, 0);
  if (map == MAP_FAILED) {
    OSLOG(OS_LOG_ERROR, "sync>>> mmap failed...");
    return OS_STS_FAIL;
  }
  m_possyncgroup = (OsSyncGroup*)map;
  m_pmutex = (pthread_mutex_t*)m_possyncgroup->ossyncprivate.pthreadmutext;
  return OS_STS_SUCCESS;
}

// Creates a new record file complete (size, mode, initialised mutex and
// condition variable) under a temporary name and links it into place, so
// that no other process ever sees a half-made record.  The file is held
// (shared, as every user holds it) from its making, so that it reaches its
// name held and no sweep takes it from its creator.  Gives the file's
// descriptor, or -1 with errno EEXIST when the name is already taken.
static int CreateRecordFile(const char* a_szPath, const pthread_mutexattr_t* a_pmutexattr,
                            const pthread_condattr_t* a_pcondattr, bool* a_pblFailed) {
  *a_pblFailed = false;
  char temp[OS_SYNC_PATH_SIZE];
  const char* slash = strrchr(a_szPath, '/');
  if (COsString::SStrPrintf(temp, sizeof temp, "%.*s" OS_SYNC_RECORD_TEMPORARY "XXXXXX", (int)(slash - a_szPath + 1),
                            a_szPath) < 0) {
    *a_pblFailed = true;
    return -1;
  }
  int fd = OsFileMakeHeldTemporary(temp, 0);
  if (fd >= 0 && !OsFileHold(fd, temp, true)) {
    unlink(temp);
    close(fd);
    fd = -1;
  }
  if (fd < 0) {
    *a_pblFailed = true;
    return -1;
  }
  OsFileStep("sync: record made");
  // Shared with processes of other users by design: readable and writable
  // by everybody, set on the descriptor so the umask stays untouched.
  bool ok = fchmod(fd, 0666) == 0 && ftruncate(fd, kRecordSize) == 0;
  void* map = ok ? mmap(nullptr, kRecordSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  if (map != MAP_FAILED) {
    OsSyncPrivate* priv = &((OsSyncGroup*)map)->ossyncprivate;
    ok = pthread_mutex_init((pthread_mutex_t*)priv->pthreadmutext, a_pmutexattr) == 0 &&
         pthread_cond_init((pthread_cond_t*)priv->pthreadcondt, a_pcondattr) == 0;
    munmap(map, kRecordSize);
  } else {
    ok = false;
  }
  int linked = ok ? link(temp, a_szPath) : -1;
  int linkErrno = errno;
  if (linked == 0) OsFileStep("sync: record named");
  unlink(temp);
  if (linked == 0) return fd;
  close(fd);
  if (ok && linkErrno == EEXIST) {
    errno = EEXIST;
    return -1;
  }
  *a_pblFailed = true;
  return -1;
}

EOSSTS COsSyncImpl::CreateGnu(EOSSYNCSTRUCT a_eStruct, const char* a_szName, bool a_blRemove) {
  if (a_eStruct != OS_SYNCSTRUCT_NAMED && a_eStruct != OS_SYNCSTRUCT_GROUP) {
    OSLOG(OS_LOG_PROGRAM, "sync>>> unrecognized m_eossyncstruct...");
    return OS_STS_FAIL;
  }
  if (m_eossynctype != OS_SYNCTYPE_EVENT && m_eossynctype != OS_SYNCTYPE_MUTEX) {
    OSLOG(OS_LOG_PROGRAM, "sync>>> unrecognized m_eossynctype...");
    return OS_STS_FAIL;
  }
  const char* prefix = a_eStruct == OS_SYNCSTRUCT_GROUP ? "group_" : PrefixOf(m_eossynctype);
  if (OsSyncMakePath(m_szPath, sizeof m_szPath, prefix, a_szName) != OS_STS_SUCCESS) return OS_STS_FAIL;
  if (a_blRemove) unlink(m_szPath);

  // A name that vanishes between our failed create and our open (its last
  // creator closing) is simply tried again.
  bool made = false;
  for (int attempt = 0; attempt < 8; ++attempt) {
    bool failed = false;
    OSLOGDBG(OS_LOG_INFO, "sync>>> creating %s", m_szPath);
    int fd = CreateRecordFile(m_szPath, &m_mutexattr, &m_condattr, &failed);
    made = fd >= 0;
    if (failed) break;
    if (!made) fd = open(m_szPath, O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
      if (errno == ENOENT) continue;
      break;
    }
    // A record that a sweep took between the open and the hold had no
    // user left: it is made afresh.
    if (!made && !OsFileHold(fd, m_szPath, true)) {
      close(fd);
      continue;
    }
    GateLock(fd, true);
    if (made || SameFile(fd, m_szPath)) {
      m_iFd = fd;
      break;
    }
    GateUnlock(fd);
    close(fd);
  }
  if (m_iFd < 0) {
    OSLOG(OS_LOG_ERROR, "sync>>> fopen failed...<%s>", m_szPath);
    return OS_STS_FAIL;
  }
  m_blMadeFile = made;
  GateHeld gate{m_iFd};

  if (MapRecord() != OS_STS_SUCCESS) return OS_STS_FAIL;
  // A record none of whose users lives any more is taken over afresh: its
  // mutex or condition variable may have been left in any state.
  if (!made && !RemoveStaleObjectsAndFlags(true) && InitRecordLocks() != OS_STS_SUCCESS) return OS_STS_FAIL;
  if (Lock() != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "sync>>> Lock failed...");
    return OS_STS_FAIL;
  }
  OsSyncPublic* pub = &m_possyncgroup->ossyncpublic;
  if (pub->u64OsSyncStruct == 0) {
    pub->u64Size = kRecordSize;
    pub->u64OsSyncStruct = a_eStruct;
  }
  EOSSTS sts = RegisterObject(OS_SYNCMODE_CREATE, m_eossynctype, m_szName);
  if (sts != OS_STS_SUCCESS) OSLOG(OS_LOG_ERROR, "sync>>> RegisterObject failed...");
  Unlock();
  if (sts == OS_STS_SUCCESS) OsFileStep("sync: registered");
  return sts;
}

EOSSTS COsSyncImpl::CreateGnuLink() {
  if (OsSyncMakePath(m_szLinkPath, sizeof m_szLinkPath, PrefixOf(m_eossynctype), m_szName) != OS_STS_SUCCESS)
    return OS_STS_FAIL;
  unlink(m_szLinkPath);
  OSLOGDBG(OS_LOG_INFO, "sync>>> linking <%s> to <%s>", m_szLinkPath, m_szPath);
  if (link(m_szPath, m_szLinkPath) != 0) {
    OSLOG(OS_LOG_ERROR, "sync>>> link failed...<%s> <%s>", m_szLinkPath, m_szPath);
    return OS_STS_FAIL;
  }
  m_blMadeLink = true;
  OsFileStep("sync: member named");
  return OS_STS_SUCCESS;
}

EOSSTS COsSyncImpl::Open(EOSSYNCTYPE a_eType, const char* a_szName) {
  OSLOGDBG(OS_LOG_INFO, "sync>>> Open(%s,%s)", OsSyncTypeName(a_eType), a_szName ? a_szName : "null");
  if (!a_szName || !a_szName[0]) {
    OSLOG(OS_LOG_PROGRAM, "sync>>> a_szName is null or empty...");
    return OS_STS_FAIL;
  }
  if (m_eossyncmode != OS_SYNCMODE_UNDEFINED) {
    OSLOG(OS_LOG_PROGRAM, "sync>>> this object is already in use...");
    return OS_STS_FAIL;
  }
  if (strlen(a_szName) >= sizeof m_szName) {
    OSLOG(OS_LOG_ERROR, "sync>>> Open failed...");
    return OS_STS_FAIL;
  }
  m_eossyncmode = OS_SYNCMODE_OPEN;
  m_eossynctype = a_eType;
  m_blCreator = false;
  COsString::SStrCpy(m_szName, sizeof m_szName, a_szName);
  m_eossyncstruct = OS_SYNCSTRUCT_NAMED;
  InitAttributes(true);
  EOSSTS sts = OpenGnu(true);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "sync>>> Open failed...");
    Close();
  }
  return sts;
}

EOSSTS COsSyncImpl::OpenGnu(bool) {
  if (OsSyncMakePath(m_szPath, sizeof m_szPath, PrefixOf(m_eossynctype), m_szName) != OS_STS_SUCCESS)
    return OS_STS_FAIL;
  OSLOGDBG(OS_LOG_INFO, "sync>>> opening %s", m_szPath);
  // Held for the object's life; a record that a sweep took between the
  // open and the hold had no user left, and its name is looked for again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    m_iFd = open(m_szPath, O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (m_iFd < 0 || OsFileHold(m_iFd, m_szPath, true)) break;
    close(m_iFd);
    m_iFd = -1;
  }
  if (m_iFd < 0) {
    OSLOG(OS_LOG_ERROR, "sync>>> fopen failed...<%s>", m_szPath);
    return OS_STS_FAIL;
  }
  GateLock(m_iFd, false);
  GateHeld gate{m_iFd};
  if (MapRecord() != OS_STS_SUCCESS) return OS_STS_FAIL;
  if (Lock() != OS_STS_SUCCESS) return OS_STS_FAIL;
  EOSSTS sts = RegisterObject(OS_SYNCMODE_OPEN, m_eossynctype, m_szName);
  Unlock();
  return sts;
}

// ---------------------------------------------------------------------------
// The registry

bool COsSyncImpl::IsPidThreadRunning(unsigned long long a_u64Pid, unsigned long long a_u64Tid) {
  if (a_u64Pid == 0) {
    OSLOG(OS_LOG_PROGRAM, "sync>>> bad pid arguments...");
    return false;
  }
  int status = 0;
  pid_t rc = waitpid((pid_t)a_u64Pid, &status, WNOHANG);
  if (rc == (pid_t)a_u64Pid) {
    OSLOGDBG(OS_LOG_INFO, "sync>>> process has exited...%llu 0x%x", a_u64Pid, (unsigned)status);
    return false;
  }
  if (rc < 0 && errno != ECHILD) {
    OSLOG(OS_LOG_ERROR, "sync>>> waitpid failed...%llu", a_u64Pid);
    return false;
  }
  char path[64];
  struct stat st;
  snprintf(path, sizeof path, "/proc/%llu", a_u64Pid);
  if (stat(path, &st) != 0) {
    OSLOGDBG(OS_LOG_INFO, "sync>>> process has exited...%llu", a_u64Pid);
    return false;
  }
  if (a_u64Tid) {
    snprintf(path, sizeof path, "/proc/%llu/task/%llu", a_u64Pid, a_u64Tid);
    if (stat(path, &st) != 0) {
      OSLOGDBG(OS_LOG_INFO, "sync>>> thread has exited...%llu", a_u64Tid);
      return false;
    }
  }
  return true;
}

namespace {

// Frees an object slot together with any mutex it holds: the owner word
// names the slot, and a new object that reuses the slot must not inherit
// the dead holder's mutex.
void FreeSlot(OsSyncPublic* a_ppub, unsigned a_index) {
  memset(&a_ppub->aossyncobject[a_index], 0, sizeof a_ppub->aossyncobject[a_index]);
  for (OsSyncFlag& flag : a_ppub->aossyncflag)
    if (flag.vu64Mutex == (uint64_t)a_index + 1) flag.vu64Mutex = 0;
}

}  // namespace

bool COsSyncImpl::RemoveStaleObjectsAndFlags(bool a_blTestOnly) {
  OsSyncPublic* pub = &m_possyncgroup->ossyncpublic;
  bool live = false;
  for (unsigned i = 0; i < OS_SYNC_OBJECTS; ++i) {
    OsSyncObject* slot = &pub->aossyncobject[i];
    if (!slot->u64Pid || !slot->u64Tid || !slot->u64Object) {
      FreeSlot(pub, i);
      continue;
    }
    bool seen = false;
    for (unsigned j = 0; j < i && !seen; ++j)
      seen = pub->aossyncobject[j].u64Pid == slot->u64Pid && pub->aossyncobject[j].u64Tid == slot->u64Tid;
    if (seen) continue;
    bool alive = IsPidThreadRunning(slot->u64Pid, slot->u64Tid);
    if (a_blTestOnly) {
      if (alive) return true;
      continue;
    }
    if (alive)
      live = true;
    else
      FreeSlot(pub, i);
  }
  if (a_blTestOnly) return false;
  for (unsigned f = 0; f < OS_SYNC_FLAGS; ++f) {
    uint64_t users = 0;
    for (const OsSyncObject& slot : pub->aossyncobject)
      if (slot.u64OsSyncMode && slot.u64FlagIndex == f) ++users;
    pub->aossyncflag[f].u64ReferenceCount = users;
    if (!users) memset(&pub->aossyncflag[f], 0, sizeof pub->aossyncflag[f]);
  }
  return live;
}

EOSSTS COsSyncImpl::RegisterObject(EOSSYNCMODE a_eMode, EOSSYNCTYPE a_eType, const char* a_szName) {
  RemoveStaleObjectsAndFlags(false);
  m_iObject = -1;
  OsSyncPublic* pub = &m_possyncgroup->ossyncpublic;
  int match = -1;
  for (const OsSyncObject& slot : pub->aossyncobject) {
    if (!slot.u64Pid || !slot.u64Tid || !slot.u64Object || slot.u64FlagIndex >= OS_SYNC_FLAGS) continue;
    const OsSyncFlag& flag = pub->aossyncflag[slot.u64FlagIndex];
    if (flag.u64OsSyncType == (uint64_t)a_eType && strncmp(flag.szName, a_szName, sizeof flag.szName) == 0) {
      match = (int)slot.u64FlagIndex;
      break;
    }
  }
  if (a_eMode == OS_SYNCMODE_CREATE) {
    if (match >= 0) {
      OSLOG(OS_LOG_ERROR, "sync>>> <%s> already exists...", a_szName);
      return OS_STS_ALREADY_EXISTS;
    }
  } else if (a_eMode == OS_SYNCMODE_OPEN) {
    if (match < 0) {
      OSLOG(OS_LOG_ERROR, "sync>>> <%s> not found...", a_szName);
      return OS_STS_FILE_NOT_FOUND;
    }
  } else {
    OSLOG(OS_LOG_PROGRAM, "sync>>> unrecognized a_eossyncmode...%d", (int)a_eMode);
    return OS_STS_FAIL;
  }
  int object = -1;
  for (unsigned i = 0; i < OS_SYNC_OBJECTS && object < 0; ++i)
    if (!pub->aossyncobject[i].u64OsSyncMode) object = (int)i;
  if (object < 0) {
    OSLOG(OS_LOG_ERROR, "sync>>> no room for a new object...<%s>", a_szName);
    return OS_STS_BUFFER_TOO_SMALL;
  }
  int flagIndex = match;
  if (a_eMode == OS_SYNCMODE_CREATE) {
    for (unsigned f = 0; f < OS_SYNC_FLAGS && flagIndex < 0; ++f)
      if (!pub->aossyncflag[f].u64ReferenceCount) flagIndex = (int)f;
    if (flagIndex < 0) {
      OSLOG(OS_LOG_ERROR, "sync>>> no room for a new flag...<%s>", a_szName);
      return OS_STS_BUFFER_TOO_SMALL;
    }
  }
  OsSyncObject* slot = &pub->aossyncobject[object];
  slot->u64OsSyncMode = a_eMode;
  slot->u64Pid = (uint64_t)getpid();
  slot->u64Tid = COsThread::GetThreadId();
  slot->u64Object = (uint64_t)(uintptr_t)this;
  slot->u64FlagIndex = (uint64_t)flagIndex;
  OsSyncFlag* flag = &pub->aossyncflag[flagIndex];
  if (a_eMode == OS_SYNCMODE_CREATE) {
    memset(flag, 0, sizeof *flag);
    flag->u64OsSyncType = a_eType;
    COsString::SStrCpy(flag->szName, sizeof flag->szName, a_szName);
  }
  flag->u64ReferenceCount++;
  m_iObject = object;
  m_iFlag = flagIndex;
  OSLOGDBG(OS_LOG_INFO, "sync>>> RegisterObject(%d,%d,%s)", (int)a_eMode, (int)a_eType, a_szName);
  OSLOGDBG(OS_LOG_INFO, "sync>>> iObject=%d", object);
  OSLOGDBG(OS_LOG_INFO, "sync>>> iFlagIndex=%d", flagIndex);
  return OS_STS_SUCCESS;
}

void COsSyncImpl::UnregisterObject() {
  OsSyncPublic* pub = &m_possyncgroup->ossyncpublic;
  RemoveStaleObjectsAndFlags(false);
  if (m_iObject >= 0 && m_iObject < (int)OS_SYNC_OBJECTS) {
    OsSyncObject* slot = &pub->aossyncobject[m_iObject];
    // The cleanup may have freed our slot already (the thread that made the
    // object has ended) and somebody else may have taken it since.
    if (slot->u64Pid == (uint64_t)getpid() && slot->u64Object == (uint64_t)(uintptr_t)this) {
      uint64_t f = slot->u64FlagIndex;
      FreeSlot(pub, (unsigned)m_iObject);
      if (f < OS_SYNC_FLAGS && pub->aossyncflag[f].u64ReferenceCount &&
          --pub->aossyncflag[f].u64ReferenceCount == 0)
        memset(&pub->aossyncflag[f], 0, sizeof pub->aossyncflag[f]);
    }
  }
  m_iObject = -1;
  if (m_eossyncstruct == OS_SYNCSTRUCT_UNNAMED) return;
  if (SameFile(m_iFd, m_szLinkPath)) unlink(m_szLinkPath);
  bool used = false;
  for (const OsSyncObject& slot : pub->aossyncobject) used = used || slot.u64OsSyncMode;
  if (!used && SameFile(m_iFd, m_szPath)) unlink(m_szPath);
}

// Removes the names of our record from the directory, but only while they
// still name our record: a name that another creator has made again since
// is theirs.
void COsSyncImpl::RemoveOurNames(bool a_blAll) {
  if ((a_blAll || m_blMadeLink) && SameFile(m_iFd, m_szLinkPath)) unlink(m_szLinkPath);
  if ((a_blAll || m_blMadeFile) && SameFile(m_iFd, m_szPath)) unlink(m_szPath);
}

EOSSTS COsSyncImpl::IncludeProcessId(unsigned long long a_u64Pid, long a_lTid) {
  if (a_u64Pid == 0) {
    m_u64WatchPid = 0;
    m_u64WatchTid = 0;
    return OS_STS_SUCCESS;
  }
  char path[64];
  struct stat st;
  snprintf(path, sizeof path, "/proc/%llu", a_u64Pid);
  if (stat(path, &st) != 0) {
    OSLOG(OS_LOG_ERROR, "sync>>> there is no process with that pid...%llu", a_u64Pid);
    return OS_STS_FAIL;
  }
  m_u64WatchPid = a_u64Pid;
  m_u64WatchTid = (unsigned long long)a_lTid;
  OSLOGDBG(OS_LOG_INFO, "sync>>> watching pid %llu %ld", a_u64Pid, a_lTid);
  return OS_STS_SUCCESS;
}

// ---------------------------------------------------------------------------
// Close

void COsSyncImpl::Close() {
  if (m_possyncgroup) {
    OSLOGDBG(OS_LOG_TRACE, "sync>>> Close...%p (%s) (%s)", (void*)this, m_szPath, m_szLinkPath);
    // A creator gives its slot back at once.  So does an object whose create
    // failed after it had registered, so that its name is free again.
    if (m_eossyncmode == OS_SYNCMODE_CREATE && m_iObject >= 0 && Lock() == OS_STS_SUCCESS) {
      if (m_eossynctype == OS_SYNCTYPE_MUTEX) LockManager(OS_SYNCLOCKMANAGER_UNLOCK, m_iObject, m_iFlag);
      UnregisterObject();
      Unlock();
    }
    if (m_eossyncstruct == OS_SYNCSTRUCT_UNNAMED)
      free(m_possyncgroup);
    else
      munmap(m_possyncgroup, kRecordSize);
    m_possyncgroup = nullptr;
    m_pmutex = nullptr;
  }
  if (m_iFd >= 0) {
    if (m_blCreator || m_blMadeFile || m_blMadeLink) RemoveOurNames(m_blCreator);
    close(m_iFd);
  }
  ClearBody();
  errno = 0;
}
