// The discovery's life: start, the browser child kept running by
// "dnsmonitor", the line queue that "popendata" empties, and the stop.
#include "os/os_cosdnsmonitor.h"

#include <net/if.h>

#include <cstring>
#include <new>

#include "os/os_cosdevicelist.h"
#include "os/os_cosdnsnics.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosspawnline.h"
#include "os/os_cosstring.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"

namespace {

// Passed to Stop for both threads. "popendata" is stopped from inside "dnsmonitor", so the outer
// stop also spans the inner one.
const unsigned long kThreadStopMs = 70000;
const int kRestartMs = 1000;

}  // namespace

COsDnsMonitor::COsDnsMonitor(COsDeviceList* a_poslistSupported, COsDeviceList* a_poslistFilter)
    : m_poslistSupported(a_poslistSupported), m_poslistFilter(a_poslistFilter) {
  m_poslistDiscovered = OsMemNew(COsDeviceList);
  m_posthread = OsMemNew(COsThread);
  if (!m_posthread) OSLOG(OS_LOG_ERROR, "usbpnp>>> OsMemNew failed...");
}

// A virtual call made by a thread while this destructor runs reaches this class's version, so a
// subclass that overrides SpawnBrowser or FindAdapter has to call MonitorStop in its own
// destructor.
COsDnsMonitor::~COsDnsMonitor() { MonitorStop(); }

// A slot is free while its first character is zero. With all eight slots taken the name is dropped
// and the answer is false.
bool COsDnsMonitor::ServiceAdd(const char* a_szName) {
  for (char* slot : m_aszServices) {
    if (slot[0]) continue;
    COsString::SStrPrintf(slot, sizeof m_aszServices[0], "%s", a_szName);
    return true;
  }
  return false;
}

void COsDnsMonitor::ServiceClear() { memset(m_aszServices, 0, sizeof m_aszServices); }

COsDnsNics* COsDnsMonitor::NewNics(COsDeviceList* a_poslistFilter) { return OsMemNew(COsDnsNics, a_poslistFilter); }

// Zero means that the system knows no interface of that name; HandleLine then drops the line.
uint32_t COsDnsMonitor::InterfaceIndex(const char* a_szInterface) { return if_nametoindex(a_szInterface); }

bool COsDnsMonitor::FindAdapter(uint32_t a_uIndex, SocketInfo* a_pinfo) {
  return m_posdnsnics && m_posdnsnics->FindSocketInfo(a_uIndex, a_pinfo);
}

// The callback is stored before the thread starts, because "popendata" may call it as soon as the
// first line arrives. It runs on that thread, not on the caller's.
bool COsDnsMonitor::MonitorStart(const char* a_szServices, OsDnsMonitorCallback a_pfnCallback, void* a_pvArgument) {
  if (!a_szServices || !a_szServices[0] || !m_posthread) return false;
  m_pfnCallback = a_pfnCallback;
  m_pvArgument = a_pvArgument;
  // strtok_r writes into the text it splits, so it works on a copy. Empty pieces vanish: "a,,b"
  // fills slots 0 and 1, while "," alone fills none and the start is refused below.
  char services[256] = "";
  COsString::SStrPrintf(services, sizeof services, "%s", a_szServices);
  ServiceClear();
  char* save = nullptr;
  for (char* piece = strtok_r(services, ",", &save); piece; piece = strtok_r(nullptr, ",", &save)) ServiceAdd(piece);
  if (!m_aszServices[0][0]) return false;
  // The adapter list has to exist before the thread runs: Added drops a scanner whose adapter
  // FindAdapter cannot find.
  m_posdnsnics = NewNics(m_poslistFilter);
  if (!m_posdnsnics) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> OsMemNew failed...");
    return false;
  }
  bool changed = false;
  if (!m_posdnsnics->UpdateList(&changed, nullptr, nullptr))
    OSLOG(OS_LOG_ERROR,
          "usbpnp>>> UpdateList says it didn't write a nic.list file, which is odd, but we'll keep going...");
  m_posdnsnics->NetworkMonitorStart();
  // Cleared before Start, since the new thread may set it at once and a later reset would wipe out
  // its report.
  m_blStarted = false;
  if (m_posthread->Start("dnsmonitor", &COsDnsMonitor::ProbeLaunchpad, this) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> Start failed...");
    return false;
  }
  // The flag is also set where the browser or "popendata" could not be started, so it tells that
  // the start attempt is over, not that a browser is running.
  return m_posthread->AwaitReported([this] { return m_blStarted.load(); });
}

void COsDnsMonitor::MonitorStop() {
  OSLOGDBG(OS_LOG_INFO, "COsDnsMonitor::MonitorStop begin...");
  {
    // The reader leaves its loop through the cancelled read, never through
    // a pipe closed under it.
    std::lock_guard<std::mutex> guard(m_mutexChild);
    // SpawnUnlessStopping tests this flag under the same mutex. Either its child is already known
    // and gets cancelled here, or it sees the flag and starts none. Nothing resets the flag, so a
    // stopped object launches no further browser.
    m_blStopping = true;
    if (m_posthreadChild) {
      m_posthreadChild->SpawnReadCancel();
      m_posthreadChild->SpawnStop(0);
    }
  }
  if (m_posdnsnics) m_posdnsnics->NetworkMonitorStop();
  if (m_posthread) m_posthread->Stop(false, kThreadStopMs);
  OsMemDelete(m_posthread);
  EndChild(0);
  // Deleted only after the threads were stopped, because "popendata" uses the adapter list and the
  // discovered list for every line it handles.
  OsMemDelete(m_posdnsnics);
  OsMemDelete(m_poslistDiscovered);
  OSLOGDBG(OS_LOG_INFO, "COsDnsMonitor::MonitorStop end...");
}

void* COsDnsMonitor::ProbeLaunchpad(void* a_pvThread) {
  COsThread* thread = static_cast<COsThread*>(a_pvThread);
  static_cast<COsDnsMonitor*>(thread->GetArg())->ProbeDnssd(thread);
  thread->Exit();
  return nullptr;
}

void* COsDnsMonitor::PopenDataLinuxLaunchpad(void* a_pvThread) {
  COsThread* thread = static_cast<COsThread*>(a_pvThread);
  static_cast<COsDnsMonitor*>(thread->GetArg())->PopenDataLinux(thread);
  thread->Exit();
  return nullptr;
}

// The path is given twice, as the program to run and as its own first argument. Parsable output
// supplies the ';' fields that ParseLine splits, and resolving supplies the "=" lines that add
// scanners.
EOSSTS COsDnsMonitor::SpawnBrowser(COsThread* a_posthreadChild) {
  return a_posthreadChild->Spawn(OS_SPAWNFLAGS_PIPES, m_szProgram, m_szProgram, "-vpr", "_scanner._tcp", nullptr);
}

// A new child with the browser started, known to a stop from then on;
// null once a stop has come or the browser cannot start.
COsThread* COsDnsMonitor::SpawnUnlessStopping() {
  COsThread* child = OsMemNew(COsThread);
  std::lock_guard<std::mutex> guard(m_mutexChild);
  if (!child || m_blStopping) {
    OsMemDelete(child);
    return nullptr;
  }
  if (SpawnBrowser(child) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Spawn failed...");
    OsMemDelete(child);
    return nullptr;
  }
  // Set only after a successful spawn and still under the mutex, so a stop finds either no child
  // or one with a browser behind it.
  m_posthreadChild = child;
  return child;
}

void COsDnsMonitor::EndChild(int a_iMilliseconds) {
  std::lock_guard<std::mutex> guard(m_mutexChild);
  if (!m_posthreadChild) return;
  m_posthreadChild->SpawnStop(a_iMilliseconds);
  OsMemDelete(m_posthreadChild);
}

// The consumer is started before the producer and stopped after it. Lines still queued at that
// point are thrown away.
void COsDnsMonitor::ProbeDnssd(COsThread*) {
  COsThread* popen = OsMemNew(COsThread);
  if (!popen || popen->Start("popendata", &COsDnsMonitor::PopenDataLinuxLaunchpad, this) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
    OsMemDelete(popen);
    // Set on this failure path too, or MonitorStart would wait for a report that never comes.
    m_blStarted = true;
    return;
  }
  RunBrowser(popen);
  popen->Stop(false, kThreadStopMs);
  OsMemDelete(popen);
  std::lock_guard<std::mutex> guard(m_mutexQueue);
  m_queue.clear();
}

// Keeps the browser running, restarted a second after each exit, until a
// stop cancels the read.
void COsDnsMonitor::RunBrowser(COsThread* a_posthreadPopen) {
  char* line = new (std::nothrow) char[kLineSize];
  COsThread* child = nullptr;
  // A browser that exits is started again, but one that cannot be spawned ends the loop for good.
  while (line && (child = SpawnUnlessStopping()) != nullptr) {
    m_blStarted = true;
    EOSSTS sts;
    while ((sts = OsSpawnReadWholeLine(child, line, kLineSize, -1, "COsDnsMonitor::ProbeDnssd")) == OS_STS_SUCCESS)
      QueueLine(line, a_posthreadPopen);
    EndChild(kRestartMs);
    if (sts == OS_STS_CANCELLED) break;
    // Keeps a browser that exits at once from being respawned in a tight loop. A stop during this
    // pause has no child to cancel; the next SpawnUnlessStopping sees the flag instead.
    COsTime::Sleep(kRestartMs, __FILE__, __LINE__);
  }
  m_blStarted = true;
  delete[] line;
}

void COsDnsMonitor::QueueLine(const char* a_szLine, COsThread* a_posthreadPopen) {
  {
    std::lock_guard<std::mutex> guard(m_mutexQueue);
    m_queue.emplace_back(a_szLine);
  }
  // Sent after the inner block has released the queue mutex, so the woken thread does not run
  // straight into it.
  a_posthreadPopen->SetEvent(1);
}

void COsDnsMonitor::PopenDataLinux(COsThread* a_posthread) {
  std::deque<std::string> lines;
  while (a_posthread->GetCommand() != OS_THREADCMD_HALT) {
    a_posthread->WaitForEvent(-1, __FILE__, __LINE__);
    // Checked again because a stop may have ended the wait; lines still queued are then left
    // unhandled.
    if (a_posthread->GetCommand() == OS_THREADCMD_HALT) break;
    {
      std::lock_guard<std::mutex> guard(m_mutexQueue);
      // Takes the whole backlog at once and leaves the queue empty, so three lines queued before
      // one wake-up are all handled. HandleLine and the callback then run without holding up the
      // reader.
      lines.swap(m_queue);
    }
    for (const std::string& line : lines) HandleLine(line.c_str());
    lines.clear();
  }
}

COsDeviceList* COsDnsMonitor::CacheGetSnapshot() {
  if (!m_poslistDiscovered) return nullptr;
  COsDeviceList* copy = nullptr;
  OsUsbFind* record = m_poslistDiscovered->LinkGetFirstAndLock(__FUNCTION__, __FILE__, __LINE__, true);
  for (; record; record = m_poslistDiscovered->LinkGetNext(record)) {
    // Made only when a first record turns up, which is why an empty list yields null. If a later
    // record cannot be added, the caller gets the records copied so far.
    if (!copy) copy = OsMemNew(COsDeviceList);
    if (!copy) break;
    if (!copy->LinkCreate(record)) {
      OSLOG(OS_LOG_PROGRAM, "LinkCreate failed...");
      break;
    }
  }
  m_poslistDiscovered->LinkUnlock();
  return copy;
}

char* COsDnsMonitor::NicsGet() {
  if (!m_posdnsnics) return nullptr;
  char* buffer = (char*)OsMemAlloc(65536);
  if (buffer && m_posdnsnics->NicsGet(buffer, 65536)) return buffer;
  OSLOG(OS_LOG_ERROR, "NicsGet failed...");
  OsMemFree(buffer);
  return nullptr;
}

bool COsDnsMonitor::NicsSet(const char* a_szArg1, const char* a_szArg2) {
  return m_posdnsnics && m_posdnsnics->NicsSet(a_szArg1, a_szArg2);
}

bool COsDnsMonitor::NicsRevert(const char* a_szArg1, const char* a_szArg2) {
  return m_posdnsnics && m_posdnsnics->NicsRevert(a_szArg1, a_szArg2);
}

bool COsDnsMonitor::NicsScanSsid(const char* a_szArg1, const char* a_szArg2, COsThread* a_posthread) {
  if (m_posdnsnics) m_posdnsnics->NicsScanSsid(a_szArg1, a_szArg2, a_posthread);
  return true;
}
