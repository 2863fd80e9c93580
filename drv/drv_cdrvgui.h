// The GUI bridge as the driver core sees it: one entry, Action, taking an
// action number and the action's record.  Until a GUI manager takes the
// actions, every action answers 49 (no GUI manager), except the interface
// lock and unlock, which serialise host tasks with the GUI's commands, and
// the no-GUI query, which answers that no GUI is in use.
#ifndef DRV_CDRVGUI_H
#define DRV_CDRVGUI_H

#include "dev/dev_types.h"
#include "os/os_types.h"

class CDatabase;
class CDev;
class CDriver;
class CDrvGuiImpl;

enum EDRVGUIACTION : int {
  DRV_GUIACTION_AUTOCOLORLEARN = 1,
  DRV_GUIACTION_DISPLAYMESSAGEMANAGER = 2,
  DRV_GUIACTION_ECDOCUSTOMLEARN = 3,
  DRV_GUIACTION_ECDOCUSTOMLEARNPRESSED = 4,
  DRV_GUIACTION_GETMESSAGECOUNT = 5,
  DRV_GUIACTION_GETSHOWUI = 6,
  DRV_GUIACTION_GETUIVISIBLE = 7,
  DRV_GUIACTION_INTERFACELOCK = 8,
  DRV_GUIACTION_INTERFACEUNLOCK = 9,
  DRV_GUIACTION_ISGUIRUNNING = 10,
  DRV_GUIACTION_MESSAGEMANAGER = 12,
  DRV_GUIACTION_MESSAGEMANAGERANDWAITFOROK = 13,
  DRV_GUIACTION_MESSAGEMANAGERCLEAR = 14,
  DRV_GUIACTION_MESSAGEMANAGERUICREATE = 15,
  DRV_GUIACTION_MESSAGEMANAGERUIDESTROY = 16,
  DRV_GUIACTION_NOGUI = 17,
  DRV_GUIACTION_REQUESTCANCELPRESSED = 18,
  DRV_GUIACTION_RESETFLAGS = 19,
  DRV_GUIACTION_SETMESSAGECOUNT = 20,
  DRV_GUIACTION_SETMODAL = 21,
  DRV_GUIACTION_SETREQUESTOKPRESSED = 22,
  DRV_GUIACTION_SETSHOWUI = 23,
  DRV_GUIACTION_SETSTATE = 24,
  DRV_GUIACTION_SETUIVISIBLE = 25,
  DRV_GUIACTION_START = 26,
  DRV_GUIACTION_STOP = 27,
  DRV_GUIACTION_TESTINFOBOX = 28,
  DRV_GUIACTION_UPDATEVALUES = 29,
};

// The answer of an action that no GUI manager takes.
const EOSSTS DRV_GUI_STS_NOGUIMANAGER = static_cast<EOSSTS>(49);

// The argument record of an action: the action number first, then the
// action's own fields.
struct CDrvGuiBase {
  EDRVGUIACTION edrvguiaction;
};

// The interface lock and unlock name their caller, for the log.
struct CDrvGuiInterfaceLock : CDrvGuiBase {
  char szCaller[64];
};
struct CDrvGuiInterfaceUnlock : CDrvGuiBase {
  char szCaller[64];
};

// The actions that hand the bridge one number: the modal mode, a shown or
// visible mark, the GUI window to create.
struct CDrvGuiValue : CDrvGuiBase {
  int iValue;
};

// A message or dialog to show; the text may be null.
struct CDrvGuiMessageManager : CDrvGuiBase {
  EDEVDLG edevdlg;
  EDEVMSG edevmsg;
  const char* szText;
  int iTimeout;
  EDEVBUTTONS edevbuttons;
  bool blInfoButton;
};

// A message shown until the user confirms it.
struct CDrvGuiMessageManagerAndWaitForOk : CDrvGuiBase {
  EDEVDLG edevdlg;
  EDEVMSG edevmsg;
  const char* szText;
};

// Filled in by the bridge: the procedure through which the device layer
// shows its messages; null without a GUI.
struct CDrvGuiDisplayMessageManager : CDrvGuiBase {
  DevMessageProc pfnMessageProc;
};

class CDrvGui {
 public:
  CDrvGui(CDatabase* a_pdatabase, CDev* a_pdev, CDriver* a_pdriver);
  ~CDrvGui();
  CDrvGui(const CDrvGui&) = delete;
  CDrvGui& operator=(const CDrvGui&) = delete;

  // The interface lock is recursive per thread: a thread that holds it may
  // take it again, and it is free once each level has been released.  An
  // unlock from a thread that does not hold it is refused (1).
  EOSSTS Action(EDRVGUIACTION a_edrvguiaction, CDrvGuiBase* a_pdrvguibase);
  void Bounce();

 private:
  CDrvGuiImpl* m_pdrvguiimpl;
};

#endif
