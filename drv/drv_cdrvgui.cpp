// The GUI bridge without a GUI manager: the interface lock, and 49 for
// every other action.
#include "drv/drv_cdrvgui.h"

#include <atomic>
#include <mutex>
#include <new>
#include <thread>

#include "os/os_coslog.h"

class CDrvGuiImpl {
 public:
  EOSSTS InterfaceLock(const char* a_szCaller) {
    m_mutex.lock();
    m_owner.store(std::this_thread::get_id());
    ++m_iDepth;
    OSLOGDBG(OS_LOG_TRACE, "gui>>> interface lock %d...<%s>", m_iDepth, a_szCaller ? a_szCaller : "");
    return OS_STS_SUCCESS;
  }

  EOSSTS InterfaceUnlock(const char* a_szCaller) {
    // Only the holder may release a level: a recursive mutex released by
    // another thread is undefined behaviour.
    if (m_owner.load() != std::this_thread::get_id()) {
      OSLOG(OS_LOG_PROGRAM, "gui>>> interface unlock without the lock...<%s>", a_szCaller ? a_szCaller : "");
      return OS_STS_FAIL;
    }
    OSLOGDBG(OS_LOG_TRACE, "gui>>> interface unlock %d...<%s>", m_iDepth, a_szCaller ? a_szCaller : "");
    if (--m_iDepth == 0) m_owner.store(std::thread::id());
    m_mutex.unlock();
    return OS_STS_SUCCESS;
  }

 private:
  std::recursive_mutex m_mutex;
  // Written only by the holder; read by any thread that asks to unlock.
  std::atomic<std::thread::id> m_owner{};
  int m_iDepth = 0;
};

CDrvGui::CDrvGui(CDatabase*, CDev*, CDriver*) : m_pdrvguiimpl(new (std::nothrow) CDrvGuiImpl) {
  if (!m_pdrvguiimpl) OSLOG(OS_LOG_PROGRAM, "OsMemNew failed...");
}

CDrvGui::~CDrvGui() {
  delete m_pdrvguiimpl;
  m_pdrvguiimpl = nullptr;
}

EOSSTS CDrvGui::Action(EDRVGUIACTION a_edrvguiaction, CDrvGuiBase* a_pdrvguibase) {
  OS_BODY_OR_RETURN(m_pdrvguiimpl, OS_LOG_PROGRAM, "m_pdrvguiimpl is null...", DRV_GUI_STS_NOGUIMANAGER);
  switch (a_edrvguiaction) {
    case DRV_GUIACTION_INTERFACELOCK:
      return m_pdrvguiimpl->InterfaceLock(
          a_pdrvguibase ? static_cast<CDrvGuiInterfaceLock*>(a_pdrvguibase)->szCaller : nullptr);
    case DRV_GUIACTION_INTERFACEUNLOCK:
      return m_pdrvguiimpl->InterfaceUnlock(
          a_pdrvguibase ? static_cast<CDrvGuiInterfaceUnlock*>(a_pdrvguibase)->szCaller : nullptr);
    case DRV_GUIACTION_NOGUI:
      return OS_STS_SUCCESS;
    default:
      return DRV_GUI_STS_NOGUIMANAGER;
  }
}

void CDrvGui::Bounce() {}
