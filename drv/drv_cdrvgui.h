// The GUI bridge as the driver core sees it: one entry, Action, taking an
// action number and the action's record.  Behind the facade a manager
// decides whether a GUI program is used at all and creates the bridge to it
// on the first action that needs one; without a GUI every action answers 49.
#ifndef DRV_CDRVGUI_H
#define DRV_CDRVGUI_H

#include <atomic>

#include "dev/dev_types.h"
#include "os/os_types.h"

class CDatabase;
class CDev;
class CDriver;
class CDrvGuiMgr;

enum EDRVGUIACTION : int {
  DRV_GUIACTION_UNDEFINED = 0,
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
  DRV_GUIACTION_MAINENABLEDS = 11,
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
  DRV_GUIACTION_LAST = 30,
};

// The user's answer to a box: none (the wait timed out), OK or Yes, Cancel,
// No.
enum EDBINFOBUTTON : int {
  DB_INFOBUTTON_NONE = 0,
  DB_INFOBUTTON_OK = 1,
  DB_INFOBUTTON_CANCEL = 2,
  DB_INFOBUTTON_NO = 4,
};

// The scan state the driver core tells the bridge.
enum EGUISTATE : int {
  DRV_GUISTATE_SCANOVER = 1,
  DRV_GUISTATE_SCANNING = 2,
};

// Answers of the chain besides the GUI object's own: 49 there is no GUI
// object; 50 is the manager's request for a bounce (never seen by callers
// of the facade); 21 another OK box is open or a wait for the GUI timed out.
const EOSSTS DRV_GUI_STS_NOGUIMANAGER = static_cast<EOSSTS>(49);
const EOSSTS DRV_GUI_STS_BOUNCE = static_cast<EOSSTS>(50);
const EOSSTS DRV_GUI_STS_BUSY = static_cast<EOSSTS>(21);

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
// visible mark, the UI mode to create, the scan state, the dialog to clear,
// the remember-and-show flag of MAINENABLEDS, the info box's time-out.
struct CDrvGuiValue : CDrvGuiBase {
  int iValue;
};

// A message or dialog to show; the text may be null.  The answer to a box
// goes to pedbinfobutton when given; without it, blInfoButton asks to wait
// for the answer and drop it.
struct CDrvGuiMessageManager : CDrvGuiBase {
  EDEVDLG edevdlg;
  EDEVMSG edevmsg;
  const char* szText;
  int iTimeout;
  EDEVBUTTONS edevbuttons;
  bool blInfoButton;
  EDBINFOBUTTON* pedbinfobutton = nullptr;
};

// A message shown until the user confirms it.
struct CDrvGuiMessageManagerAndWaitForOk : CDrvGuiBase {
  EDEVDLG edevdlg;
  EDEVMSG edevmsg;
  const char* szText;
};

// Filled in by the manager: the procedure through which the device layer
// shows its messages.
struct CDrvGuiDisplayMessageManager : CDrvGuiBase {
  DevMessageProc pfnMessageProc;
};

class CDrvGui {
 public:
  CDrvGui(CDatabase* a_pdatabase, CDev* a_pdev, CDriver* a_pdriver);
  ~CDrvGui();
  CDrvGui(const CDrvGui&) = delete;
  CDrvGui& operator=(const CDrvGui&) = delete;

  // The manager's answer; its request for a bounce is carried out here and
  // answered 0.
  EOSSTS Action(EDRVGUIACTION a_edrvguiaction, CDrvGuiBase* a_pdrvguibase);
  // With ForceGuiBounce 1: stops the GUI and replaces the manager, so that
  // the next action that needs a GUI starts a fresh process.
  void Bounce();
  // The driver is going: from now on the bridge makes and starts no GUI and
  // answers every message as without one (49), also through a manager a
  // bounce makes later.  The driver's clean-up calls it before it stops the
  // GUI and deletes the device facade that a GUI object would hold.
  void Retire();

 private:
  CDrvGuiMgr* m_pdrvguimgr;
  CDatabase* m_pdatabase;
  CDev* m_pdev;
  CDriver* m_pdriver;
  // Set under the manager lock held shared, read by a bounce under it held
  // alone.
  std::atomic<bool> m_blRetired;
};

#endif
