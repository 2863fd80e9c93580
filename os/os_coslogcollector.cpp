// The log collector's handle: every operation passes to the body.
#include "os/os_coslogcollector.h"

#include <new>

#include "os/os_coslog.h"
#include "os/os_coslogcollectorimpl.h"

// Forwards each call to a heap-allocated body; if that allocation failed, Start returns false and
// the other calls do nothing. Construction neither listens nor connects: Start does, and must
// succeed before a client's Send has any effect. Creating a client silences the log for a moment
// and then restores the earlier setting, so a silence already in force survives.
COsLogCollector::COsLogCollector(const char* a_szLogFile) : m_poslogcollectorimpl(nullptr) {
  // A client is made by the log itself: its creation line must not be
  // written.
  bool client = a_szLogFile && a_szLogFile[0];
  int previous = client && g_poslog ? g_poslog->SetHopeless(1) : 0;
  m_poslogcollectorimpl = new (std::nothrow) COsLogCollectorImpl(a_szLogFile);
  if (!m_poslogcollectorimpl)
    OSLOG(OS_LOG_PROGRAM, "OsMemNew failed...");
  else
    OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p  size:%7d  new %s", (void*)m_poslogcollectorimpl,
             (int)sizeof(COsLogCollectorImpl), "COsLogCollectorImpl");
  if (client && g_poslog) g_poslog->SetHopeless(previous);
}

COsLogCollector::~COsLogCollector() {
  if (!m_poslogcollectorimpl) return;
  OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p delete-object", (void*)m_poslogcollectorimpl);
  // Stop ends the threads and connections that still use the body, so it must precede the delete.
  // Calling it again after an explicit Stop is harmless, because the body clears its pointers.
  m_poslogcollectorimpl->Stop();
  delete m_poslogcollectorimpl;
  m_poslogcollectorimpl = nullptr;
}

bool COsLogCollector::Start() { return m_poslogcollectorimpl ? m_poslogcollectorimpl->Start() : false; }

void COsLogCollector::Stop() {
  if (m_poslogcollectorimpl) m_poslogcollectorimpl->Stop();
}

void COsLogCollector::Show() {
  if (m_poslogcollectorimpl) m_poslogcollectorimpl->Show();
}

void COsLogCollector::Send(const char* a_szLogFile, const char* a_szData, unsigned long a_u32Size) {
  if (m_poslogcollectorimpl) m_poslogcollectorimpl->Send(a_szLogFile, a_szData, a_u32Size);
}
