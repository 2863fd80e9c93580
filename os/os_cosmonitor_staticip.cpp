// The service's thread "staticipmonitor": the probe of static-IP scanners
// at a fixed interval, reported like scanners found by mDNS.
#include "os/os_cosdevicelist.h"
#include "os/os_coslog.h"
#include "os/os_cosmonitor.h"
#include "os/os_cosstaticipprobe.h"
#include "os/os_costhread.h"

namespace {

const int kStartWaitMs = 10000;
const long kWizardIntervalMs = 5000;

// Only a halt counts here; a different command on the thread does not end the probing.
bool Halted(COsThread* a_posthread) { return a_posthread->GetCommand() == OS_THREADCMD_HALT; }

}  // namespace

void* COsMonitor::StaticipLaunchpad(void* a_pvThread) {
  COsThread* thread = static_cast<COsThread*>(a_pvThread);
  static_cast<COsMonitor*>(thread->GetArg())->Staticip(thread);
  // Every return of Staticip comes back to this line, so its early exits need no Exit call of
  // their own.
  thread->Exit();
  return nullptr;
}

void COsMonitor::Staticip(COsThread* a_posthread) {
  OSLOGDBG(OS_LOG_INFO, "staticip>>> started...");
  m_blStaticipRunning = true;
  // The comma expression drops the wait's own result and looks at the command again, so a halt
  // that comes before or during the ten seconds ends the thread before a probe is built.
  if (Halted(a_posthread) || (a_posthread->WaitForEvent(kStartWaitMs, __FILE__, __LINE__), Halted(a_posthread))) {
    OSLOGDBG(OS_LOG_INFO, "staticip>>> early shutdown...");
    return;
  }
  COsStaticipProbe probe(m_poslistFilter, m_poslistConnected, &COsMonitor::CallbackDnsLaunchpad, this);
  if (!probe.Prepare()) return;
  if (!COsStaticipProbe::ProbeInterval()) {
    OSLOGDBG(OS_LOG_INFO, "staticip>>> disabled...");
    probe.MarkAllPresent();
    return;
  }
  OSLOGDBG(OS_LOG_INFO, "staticip>>> enabled...");
  if (!probe.TakePrivateList()) return;
  for (bool first = true;; first = false) {
    // Read anew in each round, so a changed setting or a starting installer counts from the next
    // wait on.
    long interval = COsUsb::IsInstallerRunning(1, nullptr) ? kWizardIntervalMs : COsStaticipProbe::ProbeInterval();
    // No wait begins once the halt is set; the check after it catches a halt that came meanwhile.
    if (!Halted(a_posthread)) a_posthread->WaitForEvent(first ? 0 : (int)interval, __FILE__, __LINE__);
    if (Halted(a_posthread)) {
      OSLOGDBG(OS_LOG_INFO, "staticip>>> exiting thread...");
      return;
    }
    probe.RemovalPass();
    probe.ProbePass();
    // The mDNS source writes net.list when there is one.
    if (!m_posdnsmonitor)
      COsDeviceList::UpdateFile("net.list", m_poslistConnected, nullptr, nullptr, nullptr, false, false, __FUNCTION__,
                                __LINE__);
  }
}
