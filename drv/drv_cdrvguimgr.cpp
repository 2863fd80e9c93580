// The GUI manager: the program choice, creation on demand, the record
// checks, the bounce request and the device layer's message procedure.
#include "drv/drv_cdrvguimgr.h"

#include <cstdlib>
#include <cstring>
#include <shared_mutex>
#include <strings.h>

#include "db/db_cdatabase.h"
#include "drv/driverentry.h"
#include "drv/drv_cdrvguiimpl.h"
#include "drv/drv_cdrvguiindicators.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"

namespace {

std::shared_mutex s_mutexMgr;
// How many CDrvGuiMgrLock objects this thread has alive. std::shared_mutex may not be locked twice
// by one thread, so just the lock that finds 0 here takes it.
thread_local int t_iMgrDepth = 0;
CDrvGuiMgr* s_pdrvguimgr = nullptr;

// The first two tags are read as numbers through IdentityNumber, the third as text through
// CfgText.
const unsigned int kTagForceGuiBounce = 1006;
const unsigned int kTagForceGuiMsgDelay = 1008;
const unsigned int kTagForceScanpanel = 1017;

// Indexed by the action's value in ActionName, so the order must follow the enumeration,
// DRV_GUIACTION_LAST included.
const char* const s_aszGuiaction[] = {
    "DRV_GUIACTION_UNDEFINED",
    "DRV_GUIACTION_AUTOCOLORLEARN",
    "DRV_GUIACTION_DISPLAYMESSAGEMANAGER",
    "DRV_GUIACTION_ECDOCUSTOMLEARN",
    "DRV_GUIACTION_ECDOCUSTOMLEARNPRESSED",
    "DRV_GUIACTION_GETMESSAGECOUNT",
    "DRV_GUIACTION_GETSHOWUI",
    "DRV_GUIACTION_GETUIVISIBLE",
    "DRV_GUIACTION_INTERFACELOCK",
    "DRV_GUIACTION_INTERFACEUNLOCK",
    "DRV_GUIACTION_ISGUIRUNNING",
    "DRV_GUIACTION_MAINENABLEDS",
    "DRV_GUIACTION_MESSAGEMANAGER",
    "DRV_GUIACTION_MESSAGEMANAGERANDWAITFOROK",
    "DRV_GUIACTION_MESSAGEMANAGERCLEAR",
    "DRV_GUIACTION_MESSAGEMANAGERUICREATE",
    "DRV_GUIACTION_MESSAGEMANAGERUIDESTROY",
    "DRV_GUIACTION_NOGUI",
    "DRV_GUIACTION_REQUESTCANCELPRESSED",
    "DRV_GUIACTION_RESETFLAGS",
    "DRV_GUIACTION_SETMESSAGECOUNT",
    "DRV_GUIACTION_SETMODAL",
    "DRV_GUIACTION_SETREQUESTOKPRESSED",
    "DRV_GUIACTION_SETSHOWUI",
    "DRV_GUIACTION_SETSTATE",
    "DRV_GUIACTION_SETUIVISIBLE",
    "DRV_GUIACTION_START",
    "DRV_GUIACTION_STOP",
    "DRV_GUIACTION_TESTINFOBOX",
    "DRV_GUIACTION_UPDATEVALUES",
    "DRV_GUIACTION_LAST",
};

const char* ActionName(EDRVGUIACTION a_e) {
  return a_e >= 0 && a_e <= DRV_GUIACTION_LAST ? s_aszGuiaction[a_e] : "(unknown)";
}

// Serves the log lines in Action only: a record that is present or absent against this list is
// reported, and the action goes on.
bool ComesWithoutRecord(EDRVGUIACTION a_e) {
  switch (a_e) {
    case DRV_GUIACTION_AUTOCOLORLEARN:
    case DRV_GUIACTION_ECDOCUSTOMLEARN:
    case DRV_GUIACTION_ECDOCUSTOMLEARNPRESSED:
    case DRV_GUIACTION_GETMESSAGECOUNT:
    case DRV_GUIACTION_GETSHOWUI:
    case DRV_GUIACTION_GETUIVISIBLE:
    case DRV_GUIACTION_ISGUIRUNNING:
    case DRV_GUIACTION_MESSAGEMANAGERUIDESTROY:
    case DRV_GUIACTION_NOGUI:
    case DRV_GUIACTION_REQUESTCANCELPRESSED:
    case DRV_GUIACTION_RESETFLAGS:
    case DRV_GUIACTION_SETMESSAGECOUNT:
    case DRV_GUIACTION_START:
    case DRV_GUIACTION_STOP:
    case DRV_GUIACTION_UPDATEVALUES:
      return true;
    default:
      return false;
  }
}

long IdentityNumber(unsigned int a_u32Tag) { return DrvCfgIdentityNumber(a_u32Tag); }

// Null never comes back, so callers may test the first character or pass the result to strstr
// straight away.
const char* CfgText(unsigned int a_u32Section, unsigned int a_u32Tag) {
  const char* text = g_poscfg ? g_poscfg->Get(a_u32Section, a_u32Tag) : "";
  return text ? text : "";
}

}  // namespace

// The outermost lock on a thread decides the mode. With depth 0 it takes the mutex and the depth
// becomes 1; a nested one sees 1, takes nothing and only counts to 2. A nested exclusive request
// therefore does not turn a shared hold into an exclusive one.
CDrvGuiMgrLock::CDrvGuiMgrLock(bool a_blExclusive) : m_blExclusive(a_blExclusive), m_blTaken(t_iMgrDepth == 0) {
  if (m_blTaken) {
    if (m_blExclusive)
      s_mutexMgr.lock();
    else
      s_mutexMgr.lock_shared();
  }
  ++t_iMgrDepth;
}

CDrvGuiMgrLock::~CDrvGuiMgrLock() {
  --t_iMgrDepth;
  // A nested lock leaves the mutex to the outer one that took it.
  if (!m_blTaken) return;
  if (m_blExclusive)
    s_mutexMgr.unlock();
  else
    s_mutexMgr.unlock_shared();
}

CDrvGuiMgr::CDrvGuiMgr(CDatabase* a_pdatabase, CDev* a_pdev, CDriver* a_pdriver)
    : m_pdrvguiimpl(nullptr),
      m_pdatabase(a_pdatabase),
      m_pdev(a_pdev),
      m_pdriver(a_pdriver),
      m_blCreatePending(true),
      m_blBouncePending(false),
      m_blRetired(false) {
  // Waits until message calls on other threads have left the previous manager, then makes this one
  // the target of MessageManagerStatic.
  CDrvGuiMgrLock lock(true);
  s_pdrvguimgr = this;
}

CDrvGuiMgr::~CDrvGuiMgr() {
  // Must come before the exclusive lock: MessageManagerStatic keeps the shared lock for as long as
  // its Action runs, so a call still waiting in the GUI object would hold up the destructor.
  if (m_pdrvguiimpl) m_pdrvguiimpl->ReleaseWaiters();
  {
    CDrvGuiMgrLock lock(true);
    // A newer manager may have registered itself already; its entry must stay.
    if (s_pdrvguimgr == this) s_pdrvguimgr = nullptr;
  }
  OsMemDelete(m_pdrvguiimpl);
}

void CDrvGuiMgr::Retire() {
  // Waits for a creation in progress. Action tests the mark under the same mutex, so an action
  // that takes it later sees the retirement.
  std::lock_guard<std::mutex> lock(m_mutexCreate);
  m_blRetired = true;
}

void CDrvGuiMgr::MessageManagerStatic(EDEVDLG a_edevdlg, EDEVMSG a_edevmsg, char* a_szText, int a_iTimeout,
                                      EDEVBUTTONS a_edevbuttons) {
  // Lives on this stack and borrows the caller's text, for the length of the Action call.
  CDrvGuiMessageManager record;
  record.edrvguiaction = DRV_GUIACTION_MESSAGEMANAGER;
  record.edevdlg = a_edevdlg;
  record.edevmsg = a_edevmsg;
  record.szText = a_szText;
  record.iTimeout = a_iTimeout;
  record.edevbuttons = a_edevbuttons;
  record.blInfoButton = false;
  record.pedbinfobutton = nullptr;
  // Held across the whole Action, so another thread cannot destroy the manager meanwhile. Without
  // a manager the message is dropped.
  CDrvGuiMgrLock lock(false);
  if (s_pdrvguimgr) s_pdrvguimgr->Action(DRV_GUIACTION_MESSAGEMANAGER, &record);
}

// The first source that gives a text wins: the two environment variables, the two configuration
// entries, the application check, then the database's "ui". An empty result means no GUI, just as
// "none" does.
void CDrvGuiMgr::ChooseGuiPath(char* a_szPath, unsigned long a_u32Size) {
  a_szPath[0] = 0;
  COsCfg::GetEnv("VSQ_FORCESCANPANEL", "", a_u32Size, a_szPath, false);
  if (a_szPath[0]) OSLOGDBG(OS_LOG_INFO, "gui>>> VSQ_FORCESCANPANEL...<%s>", a_szPath);
  if (!a_szPath[0]) {
    COsCfg::GetEnv("VSQ_FORCEGUI", "", a_u32Size, a_szPath, false);
    OSLOGDBG(OS_LOG_INFO, "gui>>> VSQ_FORCEGUI...<%s>", a_szPath);
    if (a_szPath[0]) return;
  }
  if (!a_szPath[0]) {
    COsString::SStrCpy(a_szPath, a_u32Size, CfgText(DRV_CFGSECTION_DSIDENTITY, kTagForceScanpanel));
    OSLOGDBG(OS_LOG_INFO, "gui>>> DRV_CFGTAGLOCAL_FORCE_SCANPANEL...<%s>", a_szPath);
  }
  if (!a_szPath[0]) {
    COsString::SStrCpy(a_szPath, a_u32Size, CfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_GUI));
    OSLOGDBG(OS_LOG_INFO, "gui>>> OS_CFGTAG_FORCE_GUI...<%s>", a_szPath);
    if (a_szPath[0]) return;
  }
  // Reached only when no override gave a path, so a forced GUI still wins over this application
  // check, which in turn wins over the database.
  if (!a_szPath[0] && strstr(CfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_APPLICATION), "TwainDirect.OnTwain.exe")) {
    OSLOGDBG(OS_LOG_INFO, "assistant>>> TwainDirect.OnTwain.exe detected, turning the GUI off...");
    COsString::SStrCpy(a_szPath, a_u32Size, "none");
  }
  if (a_szPath[0]) return;
  const char* ui = m_pdatabase ? m_pdatabase->ConfigGetString("ui", DB_CONFIG_TARGET_SCANNER) : nullptr;
  if (!ui || !ui[0]) return;
  // The word "scanpanel" stands for the program in the home directory; another value is taken as
  // the path itself. A join that fails empties the path, which means no GUI.
  if (!strcmp(ui, "scanpanel")) {
    if (!OsFilePathJoin(a_szPath, a_u32Size, CfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_HOMEDIRECTORY), "scanpanel")) {
      a_szPath[0] = 0;
      return;
    }
    COsFile::PathAppendExe(a_szPath, a_u32Size);
    OSLOGDBG(OS_LOG_INFO, "gui>>> scanpanel --> <%s>", a_szPath);
  } else {
    COsString::SStrCpy(a_szPath, a_u32Size, ui);
    OSLOGDBG(OS_LOG_INFO, "gui>>> <%s>", a_szPath);
  }
}

bool CDrvGuiMgr::CreateDrvGuiImpl() {
  char path[512];
  ChooseGuiPath(path, sizeof path);
  if (!path[0] || !strcasecmp(path, "none")) {
    OSLOGDBG(OS_LOG_INFO, "gui>>> TWAIN GUI set to 'none'...");
    return false;
  }
  OsFileInfo info;
  // FindClose below runs even when FindFirst fails, so the record must hold defined values from
  // the start.
  memset(&info, 0, sizeof info);
  const bool found = COsFile::FindFirst(path, &info) == OS_STS_SUCCESS;
  if (found) COsString::SStrCpy(path, sizeof path, info.szAbsolutePath);
  COsFile::FindClose(&info);
  if (!found) {
    OSLOG(OS_LOG_ERROR, "gui>>> TWAIN GUI executable (%s) not found! GUI will not be loaded", path);
    return false;
  }
  m_pdrvguiimpl = OsMemNew(CDrvGuiImpl, m_pdatabase, m_pdev, m_pdriver, path);
  // A GUI object without its parts is no GUI at all.
  if (m_pdrvguiimpl && !m_pdrvguiimpl->IsConstructed()) OsMemDelete(m_pdrvguiimpl);
  // This answer, and Action's later read of the member, rest on OsMemDelete leaving the pointer
  // null.
  return m_pdrvguiimpl != nullptr;
}

// Whether the action makes the GUI object while it does not exist yet,
// and whether the GUI it makes goes again at the next clear.  The
// indicator settings are read only by the actions whose answer depends on
// them: the interface lock and unlock pass here on every host task.
bool CDrvGuiMgr::TriggersCreation(EDRVGUIACTION a_e, CDrvGuiBase* a_pdrvguibase, bool* a_pblBounce) {
  const DrvGuiIndicators ind = {m_pdatabase};
  auto info = [&] { return ind.On() && ind.ModeHas(2); };
  // The warmup setting is enough alone, even with the indicators off.
  auto warning = [&] { return (ind.On() && ind.ModeHas(3)) || ind.WarmupOn(); };
  auto error = [&] { return ind.On() && ind.ModeHas(4); };
  auto warmup = [&] { return (ind.On() && ind.ModeHas(5)) || ind.WarmupOn(); };
  *a_pblBounce = false;
  switch (a_e) {
    case DRV_GUIACTION_MESSAGEMANAGER: {
      // The record is not null here: while the creation is pending, Action refuses this action
      // without one.
      const EDEVMSG message = static_cast<CDrvGuiMessageManager*>(a_pdrvguibase)->edevmsg;
      switch (message) {
        case DEV_MSG_CLEAR:
        case DEV_MSG_CLEAR2:
        case DEV_MSG_CLEAR3:
        case DEV_MSG_DEVICEOFFLINE:
        case DEV_MSG_SHOW:
          return false;
        case DEV_MSG_INITIALIZING:
        case DEV_MSG_SCANFROMFEEDERORFLATBED:
          *a_pblBounce = info();
          return *a_pblBounce;
        // From here on the bounce is asked for whether or not the indicators let the message make
        // a GUI.
        case DEV_MSG_WAITINGFORPAPER:
          *a_pblBounce = true;
          return warning();
        case DEV_MSG_LAMPSWARMINGUP:
          *a_pblBounce = true;
          return warmup();
        default:
          *a_pblBounce = true;
          return info() || error();
      }
    }
    case DRV_GUIACTION_SETSTATE:
      // Other states neither make a GUI nor ask for a bounce.
      if (static_cast<CDrvGuiValue*>(a_pdrvguibase)->iValue != DRV_GUISTATE_SCANNING) return false;
      *a_pblBounce = true;
      return info();
    case DRV_GUIACTION_INTERFACELOCK:
    case DRV_GUIACTION_INTERFACEUNLOCK:
    case DRV_GUIACTION_REQUESTCANCELPRESSED:
    case DRV_GUIACTION_GETSHOWUI:
    case DRV_GUIACTION_ECDOCUSTOMLEARNPRESSED:
    case DRV_GUIACTION_RESETFLAGS:
    case DRV_GUIACTION_MESSAGEMANAGERCLEAR:
    case DRV_GUIACTION_GETUIVISIBLE:
    case DRV_GUIACTION_STOP:
    case DRV_GUIACTION_UPDATEVALUES:
      return false;
    // An action not named above makes the GUI, even a mere question such as
    // DRV_GUIACTION_ISGUIRUNNING. A new action that must not do so has to join the list.
    default:
      return true;
  }
}

// Once retired, no action makes or starts a GUI and no message reaches
// one: true when the action is answered as without a GUI.  The others (the
// stop above all) still reach a GUI object made before.
bool CDrvGuiMgr::RetiredWithoutGui(EDRVGUIACTION a_e, CDrvGuiBase* a_pdrvguibase) {
  const bool refused = a_e == DRV_GUIACTION_MESSAGEMANAGER || a_e == DRV_GUIACTION_START;
  // With the creation no longer pending, other actions go on to the GUI object, if there is one.
  if (!refused && !m_blCreatePending) return false;
  bool bounce = false;
  // Asked here just to decide on the log line; the bounce answer is not used.
  if (refused || TriggersCreation(a_e, a_pdrvguibase, &bounce))
    OSLOGDBG(OS_LOG_INFO, "gui>>> the driver is going, no GUI for...%s", ActionName(a_e));
  return true;
}

EOSSTS CDrvGuiMgr::Action(EDRVGUIACTION a_edrvguiaction, CDrvGuiBase* a_pdrvguibase) {
  const bool without = ComesWithoutRecord(a_edrvguiaction);
  if (without && a_pdrvguibase)
    OSLOGDBG(OS_LOG_INFO, "gui>>> action has value, when it should have NULL...%s", ActionName(a_edrvguiaction));
  if (!without && !a_pdrvguibase)
    OSLOGDBG(OS_LOG_INFO, "gui>>> action missing value...%s", ActionName(a_edrvguiaction));
  // Answered before the creation lock and the retirement test: handing out the message procedure
  // needs no GUI object.
  if (a_edrvguiaction == DRV_GUIACTION_DISPLAYMESSAGEMANAGER) {
    if (!a_pdrvguibase) {
      OSLOG(OS_LOG_PROGRAM, "a_pdrvguibase is null...");
      return DRV_GUI_STS_NOGUIMANAGER;
    }
    static_cast<CDrvGuiDisplayMessageManager*>(a_pdrvguibase)->pfnMessageProc = MessageManagerStatic;
    return OS_STS_SUCCESS;
  }
  bool created = false;
  CDrvGuiImpl* impl = nullptr;
  {
    // Covers test and creation together, so two threads cannot both make the object. It is
    // released before the action itself runs, so a long one does not block Retire or other
    // callers.
    std::lock_guard<std::mutex> lock(m_mutexCreate);
    if (m_blCreatePending && a_edrvguiaction == DRV_GUIACTION_MESSAGEMANAGER && !a_pdrvguibase) {
      OSLOG(OS_LOG_PROGRAM, "a_pdrvguibase is null...");
      return DRV_GUI_STS_NOGUIMANAGER;
    }
    if (m_blRetired && RetiredWithoutGui(a_edrvguiaction, a_pdrvguibase)) return DRV_GUI_STS_NOGUIMANAGER;
    if (m_blCreatePending) {
      bool bounce = false;
      const bool trigger = TriggersCreation(a_edrvguiaction, a_pdrvguibase, &bounce);
      // Independent of the trigger: DEV_MSG_WAITINGFORPAPER with the indicators off sets the mark
      // though no GUI is made. It then stays until a clear finds a GUI object.
      if (bounce && IdentityNumber(kTagForceGuiBounce) == 1) m_blBouncePending = true;
      if (trigger) {
        OSLOGDBG(OS_LOG_INFO, "gui>>> CreateDrvGuiImpl triggered...%s", ActionName(a_edrvguiaction));
        // Dropped before the attempt, so a failed creation is not tried again: later actions find
        // no object and get the same answer.
        m_blCreatePending = false;
        if (!CreateDrvGuiImpl()) return DRV_GUI_STS_NOGUIMANAGER;
        created = true;
        // Started while the lock is still held, so other threads cannot reach the object before
        // its start action has returned. When the action is the start, the call below does it, and
        // it is not sent twice.
        if (a_edrvguiaction != DRV_GUIACTION_START) m_pdrvguiimpl->Action(DRV_GUIACTION_START, nullptr);
      }
    }
    impl = m_pdrvguiimpl;
  }
  if (!impl) return DRV_GUI_STS_NOGUIMANAGER;
  const int family = COsCfg::InfoGetLong(OS_CFGINFO_OS_PLATFORM, 0, false);
  // Only the message that made the GUI is shortened, and in the caller's own record.
  if (created && a_edrvguiaction == DRV_GUIACTION_MESSAGEMANAGER && a_pdrvguibase && (family == 2 || family == 3)) {
    CDrvGuiMessageManager* record = static_cast<CDrvGuiMessageManager*>(a_pdrvguibase);
    const long delay = IdentityNumber(kTagForceGuiMsgDelay);
    // With a delay of 2000, a timeout of 5000 becomes 3000, while 1500 or 2000 stays as it is. The
    // result is thus at least 1 and never turns into 0, which is left alone here.
    if (record->iTimeout != 0 && record->iTimeout > delay) record->iTimeout -= (int)delay;
  }
  const EOSSTS sts = impl->Action(a_edrvguiaction, a_pdrvguibase);
  // The GUI object gets the clear first; the bounce then replaces its answer. The mark is set only
  // while the creation is pending and read here only after it, so one manager asks for a bounce at
  // most once.
  if (a_edrvguiaction == DRV_GUIACTION_MESSAGEMANAGERCLEAR) {
    std::lock_guard<std::mutex> lock(m_mutexCreate);
    if (m_blBouncePending) {
      m_blBouncePending = false;
      return DRV_GUI_STS_BOUNCE;
    }
  }
  return sts;
}
