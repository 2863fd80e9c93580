// The facade the driver object keeps: every action goes to the manager;
// a bounce replaces the manager, so that the next GUI is a fresh process.
#include "drv/drv_cdrvgui.h"

#include "drv/driverentry.h"
#include "drv/drv_cdrvguimgr.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

namespace {

const unsigned int kTagForceGuiBounce = 1006;

}  // namespace

CDrvGui::CDrvGui(CDatabase* a_pdatabase, CDev* a_pdev, CDriver* a_pdriver)
    : m_pdrvguimgr(nullptr), m_pdatabase(a_pdatabase), m_pdev(a_pdev), m_pdriver(a_pdriver), m_blRetired(false) {
  m_pdrvguimgr = OsMemNew(CDrvGuiMgr, a_pdatabase, a_pdev, a_pdriver);
}

CDrvGui::~CDrvGui() {
  CDrvGuiMgr* manager = nullptr;
  {
    CDrvGuiMgrLock lock(true);
    manager = m_pdrvguimgr;
    m_pdrvguimgr = nullptr;
  }
  OsMemDelete(manager);
}

EOSSTS CDrvGui::Action(EDRVGUIACTION a_edrvguiaction, CDrvGuiBase* a_pdrvguibase) {
  EOSSTS sts;
  {
    CDrvGuiMgrLock lock(false);
    if (!m_pdrvguimgr) {
      OSLOG(OS_LOG_PROGRAM, "m_pdrvguiimpl is null...");
      return OS_STS_FAIL;
    }
    sts = m_pdrvguimgr->Action(a_edrvguiaction, a_pdrvguibase);
  }
  if (sts != DRV_GUI_STS_BOUNCE) return sts;
  Bounce();
  return OS_STS_SUCCESS;
}

void CDrvGui::Bounce() {
  if (DrvCfgIdentityNumber(kTagForceGuiBounce) != 1) return;
  OSLOGDBG(OS_LOG_INFO, "gui>>> bounce...");
  Action(DRV_GUIACTION_STOP, nullptr);
  CDrvGuiMgr* old = nullptr;
  {
    CDrvGuiMgrLock lock(true);
    old = m_pdrvguimgr;
    m_pdrvguimgr = nullptr;
  }
  OsMemDelete(old);
  // Made under the lock, so that no message reaches the new manager before
  // it knows whether the bridge has retired meanwhile.
  CDrvGuiMgrLock lock(true);
  m_pdrvguimgr = OsMemNew(CDrvGuiMgr, m_pdatabase, m_pdev, m_pdriver);
  if (m_pdrvguimgr && m_blRetired) m_pdrvguimgr->Retire();
}

void CDrvGui::Retire() {
  // Shared: a message that waits in the GUI object holds the lock shared
  // until the stop that follows releases it.
  CDrvGuiMgrLock lock(false);
  m_blRetired = true;
  if (m_pdrvguimgr) m_pdrvguimgr->Retire();
}
