// The log collector's body.  The collector listens on the loopback port,
// advertises itself through a rendezvous file whose first byte it keeps
// locked, and runs one data thread per connection that appends what the
// connection carries to the file named in its header.  The client finds a
// live collector through that file and sends a header, data and an end
// mark.
//
// The rendezvous lock is an open-file-description lock: it is held by the
// collector's open file, not by its process, so a client in the collector's
// own process sees it too and never takes a live file for a stale one.
#include "os/os_coslogcollectorimpl.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_cosfile_steps.h"
#include "os/os_coslnk.h"
#include "os/os_coslog.h"
#include "os/os_coslogimpl.h"
#include "os/os_cosmem.h"
#include "os/os_cossocket.h"
#include "os/os_cosstring.h"
#include "os/os_cossync.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"
#include "os/os_cosxml.h"

namespace {

const char* const kRendezvous = "logcollector.txt";
const unsigned long kForever = 0xFFFFFFFFUL;
const unsigned long kReceiveSize = 65536;
const unsigned int kBufferKind = OS_LOG_MEM;
const int kConnectAttempts = 4;
const int kConnectPauseMs = 100;
const unsigned long kAcceptStopMs = 70000;
const unsigned long kDataStopMs = 70000;
const unsigned long kFinishedStopMs = 5000;
const int kStopSettleMs = 1000;

template <typename T>
void Destroy(T** a_ppobject) {
  if (!*a_ppobject) return;
  OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p delete-object", (void*)*a_ppobject);
  delete *a_ppobject;
  *a_ppobject = nullptr;
}

template <typename T>
T* Create(const char* a_szClass) {
  T* pobject = new (std::nothrow) T;
  if (pobject) OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p  size:%7d  new %s", (void*)pobject, (int)sizeof(T), a_szClass);
  return pobject;
}

// The rendezvous file lives in the shared common folder; without one there
// is no rendezvous (a bare name would land in the working directory).
bool RendezvousName(char* a_szName, unsigned long a_u32Size) {
  const char* shared = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_ROOTCOMMONDIRECTORYSHARED) : nullptr;
  if (!shared || shared[0] != '/') return false;
  return OsFilePathJoin(a_szName, a_u32Size, shared, kRendezvous);
}

// Asks about (F_OFD_GETLK) or takes (F_OFD_SETLK) the lock on the first
// byte; a query leaves the answer's lock type in *a_piType.
bool FirstByteLock(int a_iFd, int a_iCommand, short* a_piType) {
  struct flock fl = {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  bool ok = fcntl(a_iFd, a_iCommand, &fl) == 0;
  if (a_piType) *a_piType = fl.l_type;
  return ok;
}

// Whether some open file holds the lock on the first byte.
bool HeldByCollector(int a_iFd) {
  short type = F_UNLCK;
  return FirstByteLock(a_iFd, F_OFD_GETLK, &type) && type != F_UNLCK;
}

bool LockFirstByte(int a_iFd) { return FirstByteLock(a_iFd, F_OFD_SETLK, nullptr); }

// Removes the name only while it still names the file we hold, so that a
// collector started meanwhile keeps its own.
void UnlinkIfSame(const char* a_szName, int a_iFd) {
  struct stat byName, byFd;
  if (stat(a_szName, &byName) == 0 && fstat(a_iFd, &byFd) == 0 && byName.st_ino == byFd.st_ino &&
      byName.st_dev == byFd.st_dev)
    unlink(a_szName);
}

// What collectors killed while they published left: their temporaries,
// held by a live collector until the rename, so that only dead ones go.
void SweepRendezvousTemporaries(const char* a_szName) {
  char folder[600], pattern[128];
  const char* slash = strrchr(a_szName, '/');
  if (!slash || COsString::SStrPrintf(folder, sizeof folder, "%.*s", (int)(slash - a_szName), a_szName) < 0 ||
      COsString::SStrPrintf(pattern, sizeof pattern, "%s.??????", slash + 1) < 0)
    return;
  const char* patterns[] = {pattern};
  OsFileSweepLeftBehind(folder[0] ? folder : "/", patterns, 1);
}

// Writes and locks the rendezvous file under a temporary name and renames
// it into place, so that no client ever sees it unlocked.  The descriptor
// that holds the lock, or -1; a live collector's file is left alone.  The
// shared folder is open to other users: what stands at the name is looked
// at only when it is a regular file, and anything else is replaced.
int PublishRendezvous(const char* a_szName, const char* a_szText) {
  SweepRendezvousTemporaries(a_szName);
  int existing = OsFileOpenRegular(a_szName, O_RDONLY, 0);
  if (existing < 0 && (errno == ENXIO || errno == EISDIR))
    OSLOG(OS_LOG_ERROR, "rendezvous file is no regular file...<%s>", a_szName);
  if (existing >= 0) {
    bool live = HeldByCollector(existing);
    if (!live) UnlinkIfSame(a_szName, existing);
    close(existing);
    if (live) {
      OSLOG(OS_LOG_ERROR, "another log collector is running...<%s>", a_szName);
      return -1;
    }
  }
  char temporary[600];
  if (COsString::SStrPrintf(temporary, sizeof temporary, "%s.XXXXXX", a_szName) < 0) return -1;
  int fd = OsFileMakeHeldTemporary(temporary, 0);
  if (fd < 0) {
    OSLOG(OS_LOG_ERROR, "rendezvous file cannot be made...<%s>", a_szName);
    return -1;
  }
  OsFileStep("rendezvous: temporary made");
  size_t length = strlen(a_szText);
  bool written = LockFirstByte(fd) && OsFileWriteAll(fd, a_szText, length);
  if (written) OsFileStep("rendezvous: written");
  if (!written || rename(temporary, a_szName) != 0) {
    OSLOG(OS_LOG_ERROR, "rendezvous file cannot be written...<%s>", a_szName);
    close(fd);
    unlink(temporary);
    return -1;
  }
  OsFileStep("rendezvous: named");
  return fd;
}

// A sender's file must lie inside the log root: an absolute path under it,
// with no "." or ".." component.
bool LexicallyInside(const char* a_szPath, const char* a_szFolder) {
  size_t folder = strlen(a_szFolder);
  while (folder > 1 && a_szFolder[folder - 1] == '/') --folder;
  if (!folder || a_szPath[0] != '/' || strncmp(a_szPath, a_szFolder, folder) != 0 || a_szPath[folder] != '/')
    return false;
  for (const char* p = a_szPath; *p; ++p) {
    if (*p != '/') continue;
    const char* c = p + 1;
    if ((c[0] == '.' && (c[1] == '/' || !c[1])) || (c[0] == '.' && c[1] == '.' && (c[2] == '/' || !c[2])))
      return false;
  }
  return true;
}

// The file a sender names below the log root, opened for appending: each
// folder on the way is made when missing and none may be a symbolic link,
// so nothing is made or written outside the root; the file is made when
// missing and must be a regular one.  Appending, because the sender's own
// log writes the same file.  The descriptor, or -1.
int OpenBelowRoot(const char* a_szRoot, const char* a_szPath) {
  size_t rootLength = strlen(a_szRoot);
  while (rootLength > 1 && a_szRoot[rootLength - 1] == '/') --rootLength;
  char root[OS_PATH_SIZE], rest[OS_PATH_SIZE];
  if (rootLength >= sizeof root || strlen(a_szPath + rootLength) >= sizeof rest) return -1;
  memcpy(rest, a_szPath + rootLength, strlen(a_szPath + rootLength) + 1);
  memcpy(root, a_szRoot, rootLength);
  root[rootLength] = 0;
  int fd = open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  char* cursor = nullptr;
  char* component = strtok_r(rest, "/", &cursor);
  while (component && fd >= 0) {
    char* next = strtok_r(nullptr, "/", &cursor);
    if (!next) {
      int file = OsFileOpenRegularAt(fd, component, O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW,
                                     oslogplatform::FileMode());
      close(fd);
      return file;
    }
    int folder = -1;
    if (mkdirat(fd, component, oslogplatform::FolderMode()) == 0 || errno == EEXIST)
      folder = openat(fd, component, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(fd);
    fd = folder;
    component = next;
  }
  if (fd >= 0) close(fd);
  return -1;
}

}  // namespace

bool OsLogCollectorHeaderFile(const char* a_szFirst, const char* a_szFolder, char* a_szName,
                              unsigned long a_u32Size) {
  a_szName[0] = 0;
  COsXml::GetContent(a_szFirst, "<logfile>", "</logfile>", a_szName, a_u32Size, true);
  if (!a_szName[0]) return false;
  if (LexicallyInside(a_szName, a_szFolder)) return true;
  OSLOG(OS_LOG_ERROR, "log file outside the log folder refused...<%s>", a_szName);
  return false;
}

namespace {

void* LogAcceptLaunchpad(void* a_pvThread) {
  COsThread* posthread = static_cast<COsThread*>(a_pvThread);
  static_cast<COsLogCollectorImpl*>(posthread->GetArg())->LogAccept();
  posthread->Exit();
  return nullptr;
}

void* LogDataLaunchpad(void* a_pvThread) {
  COsThread* posthread = static_cast<COsThread*>(a_pvThread);
  LogCollector* shared = static_cast<LogCollector*>(posthread->GetArg());
  LogCollector mine = *shared;
  __atomic_store_n(&shared->started, true, __ATOMIC_RELEASE);
  mine.owner->LogData(&mine);
  posthread->Exit();
  return nullptr;
}

}  // namespace

COsLogCollectorImpl::COsLogCollectorImpl(const char* a_szLogFile) {
  COsString::SStrCpy(m_szAddress, sizeof m_szAddress, "127.0.0.1");
  COsString::SStrCpy(m_szPort, sizeof m_szPort, "41114");
  m_szLogFile[0] = 0;
  COsString::SStrCpy(m_szLogFile, sizeof m_szLogFile, a_szLogFile ? a_szLogFile : "");
}

bool COsLogCollectorImpl::Start() { return m_szLogFile[0] ? StartClient() : StartCollector(); }

// ---------------------------------------------------------------------------
// Collector

void COsLogCollectorImpl::DestroyCollectorObjects() {
  Destroy(&m_possyncStop);
  Destroy(&m_posthreadAccept);
  Destroy(&m_poslnk);
}

bool COsLogCollectorImpl::StartCollector() {
  m_possyncStop = Create<COsSync>("COsSync");
  m_posthreadAccept = Create<COsThread>("COsThread");
  m_poslnk = new (std::nothrow) COsLnk(sizeof(LogCollector), 16);
  if (m_poslnk)
    OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p  size:%7d  new %s", (void*)m_poslnk, (int)sizeof(COsLnk), "COsLnk");
  if (!m_possyncStop || !m_posthreadAccept || !m_poslnk) {
    OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
    DestroyCollectorObjects();
    return false;
  }
  if (m_possyncStop->EventCreate(nullptr, nullptr, false) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "EventCreate failed...");
    DestroyCollectorObjects();
    return false;
  }
  // Every process of the installation makes its log folders below the
  // writable root; a sender names a file there, never this process's own
  // run folder, which no other process can know.
  const char* root = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_ROOTPATH) : nullptr;
  COsString::SStrCpy(m_szFolder, sizeof m_szFolder, root ? root : "");
  m_blStopping = false;
  {
    std::lock_guard<std::mutex> guard(m_mutexReady);
    m_iReady = 0;
  }
  if (m_posthreadAccept->Start("LogAccept", LogAcceptLaunchpad, this) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Start failed...");
    DestroyCollectorObjects();
    return false;
  }
  // A collector that cannot advertise itself or listen serves nobody: its
  // start fails rather than report a collector that is not there.
  if (!WaitForAccepting()) {
    OSLOG(OS_LOG_ERROR, "LogAccept failed...");
    m_posthreadAccept->Stop(false, kAcceptStopMs);
    DestroyCollectorObjects();
    return false;
  }
  return true;
}

void COsLogCollectorImpl::SetReady(bool a_blAccepting) {
  std::lock_guard<std::mutex> guard(m_mutexReady);
  if (m_iReady) return;
  m_iReady = a_blAccepting ? 1 : -1;
  m_condReady.notify_all();
}

// The accept thread tells on every way, before it first waits for a
// connection or as it ends.
bool COsLogCollectorImpl::WaitForAccepting() {
  std::unique_lock<std::mutex> guard(m_mutexReady);
  m_condReady.wait(guard, [this] { return m_iReady != 0; });
  return m_iReady > 0;
}

// Destroys the objects of every connection whose data thread has ended; a
// connection still waiting for its header has a live thread and stays.
void COsLogCollectorImpl::RemoveFinished() {
  bool restart = true;
  while (restart) {
    restart = false;
    for (LogCollector* p = (LogCollector*)m_poslnk->GetFirstAndLock("COsLogCollectorImpl::LogAccept", __FILE__,
                                                                    __LINE__, true);
         p; p = (LogCollector*)m_poslnk->GetNext(p)) {
      if (p->thread && p->thread->GetStatus() == OS_THREADSTATUS_ALIVE) continue;
      if (p->event) p->event->EventSet();
      if (p->thread) p->thread->Stop(false, kFinishedStopMs);
      Destroy(&p->thread);
      Destroy(&p->socket);
      if (p->event) p->event->EventClose();
      Destroy(&p->event);
      Destroy(&p->file);
      LogCollector key = *p;
      m_poslnk->Remove(&key, false, false);
      restart = true;
      break;
    }
    m_poslnk->Unlock();
  }
}

bool COsLogCollectorImpl::FillRecord(LogCollector* a_plogcollector) {
  memset(a_plogcollector, 0, sizeof *a_plogcollector);
  a_plogcollector->owner = this;
  a_plogcollector->thread = Create<COsThread>("COsThread");
  a_plogcollector->socket = Create<COsSocket>("COsSocket");
  a_plogcollector->event = Create<COsSync>("COsSync");
  a_plogcollector->file = Create<COsFile>("COsFile");
  return a_plogcollector->thread && a_plogcollector->socket && a_plogcollector->event && a_plogcollector->file &&
         a_plogcollector->event->EventCreate(nullptr, nullptr, false) == OS_STS_SUCCESS;
}

// Creates the listening socket unless a stop has begun; Stop cancels the
// wait of the socket registered here.
bool COsLogCollectorImpl::Listen(COsSocket* a_possocket) {
  std::lock_guard<std::mutex> guard(m_mutexListen);
  if (m_blStopping) return false;
  char* end = nullptr;
  unsigned long port = strtoul(m_szPort, &end, 10);
  if (*end || port == 0 || port > 65535) return false;
  if (a_possocket->Create(m_szAddress, m_szPort, OS_SOCKETTYPE_TCP, "logcollector") != OS_STS_SUCCESS)
    return false;
  m_possocketListening = a_possocket;
  return a_possocket->Listen(1) == OS_STS_SUCCESS;
}

void COsLogCollectorImpl::LogAccept() {
  char name[OS_PATH_SIZE];
  if (!RendezvousName(name, sizeof name)) {
    OSLOG(OS_LOG_ERROR, "no shared folder for the rendezvous...");
    SetReady(false);
    return;
  }
  char text[128];
  COsString::SStrPrintf(text, sizeof text, " <log><ip>%s</ip><port>%s</port><log>", m_szAddress, m_szPort);
  m_iRendezvous = PublishRendezvous(name, text);
  if (m_iRendezvous < 0) {
    SetReady(false);
    return;
  }

  LogCollector record;
  for (;;) {
    RemoveFinished();
    if (!FillRecord(&record)) break;
    bool listening = Listen(record.socket);
    SetReady(listening);
    EOSSTS accepted = listening ? record.socket->Accept(kForever, nullptr, m_possyncStop) : OS_STS_FAIL;
    {
      std::lock_guard<std::mutex> guard(m_mutexListen);
      m_possocketListening = nullptr;
    }
    if (accepted != OS_STS_SUCCESS) break;
    m_poslnk->Add(&record);
    if (record.thread->Start("Log", LogDataLaunchpad, &record) != OS_STS_SUCCESS) {
      // The thread never ran: its connection counts as finished and goes
      // at the next pass.
      OSLOG(OS_LOG_ERROR, "Start failed...");
      continue;
    }
    // A thread that ended before it took its copy leaves the connection
    // to the next pass, as one that never started.
    record.thread->AwaitReported([&record] { return __atomic_load_n(&record.started, __ATOMIC_ACQUIRE); });
  }
  Destroy(&record.socket);
  if (record.event) record.event->EventClose();
  Destroy(&record.event);
  Destroy(&record.thread);
  Destroy(&record.file);
  UnlinkIfSame(name, m_iRendezvous);
  close(m_iRendezvous);
  m_iRendezvous = -1;
  SetReady(false);
}

// Opens the file named by the header of the first read, for appending.
// Names outside the log root, through links or of anything but a regular
// file are refused.
bool COsLogCollectorImpl::OpenNamedFile(LogCollector* a_plogcollector, const char* a_szFirst) {
  char name[512];
  if (!OsLogCollectorHeaderFile(a_szFirst, m_szFolder, name, sizeof name)) return false;
  int fd = OpenBelowRoot(m_szFolder, name);
  if (fd < 0) {
    OSLOG(OS_LOG_ERROR, "log file refused...<%s>", name);
    return false;
  }
  return a_plogcollector->file->OpenFromDescriptor(fd, name, OS_FILEACCESS_READWRITE) == OS_STS_SUCCESS;
}

void COsLogCollectorImpl::LogData(LogCollector* a_plogcollector) {
  COsFile* file = a_plogcollector->file;
  COsSocket* socket = a_plogcollector->socket;
  char* buffer = g_posmem ? (char*)g_posmem->Alloc(kReceiveSize, __FILE__, __LINE__, kBufferKind) : nullptr;
  unsigned long count = 0;
  // Reads fill at most all but the last byte, which ends the text.
  if (buffer) buffer[kReceiveSize - 1] = 0;
  if (buffer && socket->Read(buffer, kReceiveSize - 1, &count, kForever, 0, nullptr, a_plogcollector->event, false) ==
                    OS_STS_SUCCESS &&
      OpenNamedFile(a_plogcollector, buffer)) {
    // The first read may carry data after the header, and even the end
    // mark, which is never written to the file.
    bool ended = count && buffer[count - 1] == 0;
    unsigned long length = ended ? count - 1 : count;
    const char* header = (const char*)memmem(buffer, length, "</log>", 6);
    if (header) {
      const char* data = header + 6;
      unsigned long rest = length - (unsigned long)(data - buffer);
      if (rest) file->Write(data, rest, nullptr);
    }
    while (!ended) {
      count = 0;
      if (socket->Read(buffer, kReceiveSize - 1, &count, kForever, 0, nullptr, a_plogcollector->event, false) !=
              OS_STS_SUCCESS ||
          count == 0)
        break;
      ended = buffer[count - 1] == 0;
      unsigned long write = ended ? count - 1 : count;
      if (write) file->Write(buffer, write, nullptr);
    }
  }
  if (buffer && g_posmem) g_posmem->Free(buffer, __FILE__, __LINE__, kBufferKind);
  file->Close();
  // Closing our side at once lets the sender's graceful close end now
  // instead of waiting out its delay.
  socket->Close(false);
}

// ---------------------------------------------------------------------------
// Client

bool COsLogCollectorImpl::ReadRendezvous() {
  char name[OS_PATH_SIZE];
  if (!RendezvousName(name, sizeof name)) return false;
  // Anyone may put something at that name: only a regular file is read.
  int fd = OsFileOpenRegular(name, O_RDONLY, 0);
  if (fd < 0) return false;
  if (!HeldByCollector(fd)) {
    UnlinkIfSame(name, fd);
    close(fd);
    return false;
  }
  char text[257] = {};
  ssize_t n = pread(fd, text, 256, 1);
  close(fd);
  if (n < 0) return false;
  m_szAddress[0] = 0;
  m_szPort[0] = 0;
  COsXml::GetContent(text, "<ip>", "</ip>", m_szAddress, sizeof m_szAddress, true);
  COsXml::GetContent(text, "<port>", "</port>", m_szPort, sizeof m_szPort, true);
  return true;
}

bool COsLogCollectorImpl::ConnectClient() {
  char* end = nullptr;
  unsigned long port = strtoul(m_szPort, &end, 10);
  if (*end || port == 0 || port > 65535) return false;
  COsSocket* socket = Create<COsSocket>("COsSocket");
  if (!socket) return false;
  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    if (attempt) COsTime::Sleep(kConnectPauseMs);
    if (socket->Connect(m_szAddress, m_szPort, "log", 0, true, 250, false, true, OS_SOCKETTLS_OFF) == OS_STS_SUCCESS) {
      m_possocketClient = socket;
      return true;
    }
  }
  Destroy(&socket);
  return false;
}

bool COsLogCollectorImpl::StartClient() {
  int previous = g_poslog ? g_poslog->SetHopeless(1) : 0;
  bool started = ReadRendezvous() && ConnectClient();
  if (g_poslog) g_poslog->SetHopeless(previous);
  return started;
}

void COsLogCollectorImpl::Send(const char* a_szLogFile, const char* a_szData, unsigned long a_u32Size) {
  if (!m_possocketClient) return;
  if (!m_blHeaderSent) {
    m_blHeaderSent = true;
    char header[1024];
    COsString::SStrPrintf(header, sizeof header, "<log><logfile><![CDATA[%s]]></logfile></log>",
                          a_szLogFile ? a_szLogFile : "");
    m_possocketClient->WriteString(header, nullptr, false);
  }
  if (a_szData && a_u32Size) m_possocketClient->Write(a_szData, a_u32Size, nullptr, 0, 0, false);
}

// ---------------------------------------------------------------------------
// Stop and show

void COsLogCollectorImpl::Stop() {
  m_blStopping = true;
  if (m_possyncStop) m_possyncStop->EventSet();
  {
    std::lock_guard<std::mutex> guard(m_mutexListen);
    if (m_possocketListening) m_possocketListening->CancelSelect();
  }
  if (m_posthreadAccept) m_posthreadAccept->Stop(false, kAcceptStopMs);
  Destroy(&m_posthreadAccept);
  if (m_poslnk) {
    bool any = false;
    for (LogCollector* p = (LogCollector*)m_poslnk->GetFirstAndLock("COsLogCollectorImpl::Stop", __FILE__, __LINE__,
                                                                    true);
         p; p = (LogCollector*)m_poslnk->GetNext(p)) {
      any = true;
      if (p->socket) p->socket->CancelSelect();
      if (p->event) p->event->EventSet();
      if (p->thread) p->thread->Stop(false, kDataStopMs);
    }
    m_poslnk->Unlock();
    if (any) COsTime::Sleep(kStopSettleMs);
    for (LogCollector* p = (LogCollector*)m_poslnk->GetFirstAndLock("COsLogCollectorImpl::Stop", __FILE__, __LINE__,
                                                                    true);
         p; p = (LogCollector*)m_poslnk->GetNext(p)) {
      Destroy(&p->socket);
      if (p->event) p->event->EventClose();
      Destroy(&p->event);
      Destroy(&p->thread);
      Destroy(&p->file);
    }
    m_poslnk->Unlock();
    Destroy(&m_poslnk);
  }
  if (m_possocketClient) {
    char endMark = 0;
    m_possocketClient->Write(&endMark, 1, nullptr, 0, 0, false);
    m_possocketClient->Close(true);
    Destroy(&m_possocketClient);
  }
  if (m_possyncStop) m_possyncStop->EventClose();
  Destroy(&m_possyncStop);
}

void COsLogCollectorImpl::Show() {
  if (!m_poslnk) return;
  for (LogCollector* p =
           (LogCollector*)m_poslnk->GetFirstAndLock("COsLogCollectorImpl::Show", __FILE__, __LINE__, true);
       p; p = (LogCollector*)m_poslnk->GetNext(p)) {
    char name[512] = "";
    if (!p->file || p->file->GetName(name, sizeof name) != OS_STS_SUCCESS) COsString::SStrCpy(name, sizeof name, "(null)");
    fprintf(stdout, "log: <%s>\r\n", name);
  }
  m_poslnk->Unlock();
  fflush(stdout);
}
