// The GUI manager: whether a GUI program is used at all and which one, the
// creation of the GUI object on the first action that needs it, and the
// message procedure the device layer shows its messages through.
#ifndef DRV_CDRVGUIMGR_H
#define DRV_CDRVGUIMGR_H

#include <mutex>

#include "drv/drv_cdrvgui.h"

class CDrvGuiImpl;

class CDrvGuiMgr {
 public:
  CDrvGuiMgr(CDatabase* a_pdatabase, CDev* a_pdev, CDriver* a_pdriver);
  ~CDrvGuiMgr();
  CDrvGuiMgr(const CDrvGuiMgr&) = delete;
  CDrvGuiMgr& operator=(const CDrvGuiMgr&) = delete;

  // The GUI object's answer; 49 without one; 50 asks the facade to bounce.
  EOSSTS Action(EDRVGUIACTION a_edrvguiaction, CDrvGuiBase* a_pdrvguibase);
  // Chooses the GUI program and makes the GUI object; false without one.
  bool CreateDrvGuiImpl();
  // The driver is going: from now on no GUI object is made, no GUI is
  // started and every message is answered as without a GUI (49), so that
  // no device thread makes a GUI on the device facade being deleted or
  // waits for one.
  void Retire();
  // The device layer's message procedure: reaches the current manager.
  static void MessageManagerStatic(EDEVDLG a_edevdlg, EDEVMSG a_edevmsg, char* a_szText, int a_iTimeout,
                                   EDEVBUTTONS a_edevbuttons);

 private:
  bool RetiredWithoutGui(EDRVGUIACTION a_edrvguiaction, CDrvGuiBase* a_pdrvguibase);
  bool TriggersCreation(EDRVGUIACTION a_edrvguiaction, CDrvGuiBase* a_pdrvguibase, bool* a_pblBounce);
  void ChooseGuiPath(char* a_szPath, unsigned long a_u32Size);

  CDrvGuiImpl* m_pdrvguiimpl;
  CDatabase* m_pdatabase;
  CDev* m_pdev;
  CDriver* m_pdriver;
  bool m_blCreatePending;
  bool m_blBouncePending;
  bool m_blRetired;
  // Guards the creation, the bounce mark and the retirement: device
  // threads, the host and the dispatcher may all trigger the creation at
  // once.
  std::mutex m_mutexCreate;
};

// The manager lock: a facade's bounce and a manager's destruction hold it
// alone, every action and message call holds it shared, so that no call
// runs into a manager that is being deleted.  Recursive on one thread.
class CDrvGuiMgrLock {
 public:
  explicit CDrvGuiMgrLock(bool a_blExclusive);
  ~CDrvGuiMgrLock();
  CDrvGuiMgrLock(const CDrvGuiMgrLock&) = delete;
  CDrvGuiMgrLock& operator=(const CDrvGuiMgrLock&) = delete;

 private:
  bool m_blExclusive;
  bool m_blTaken;
};

#endif
