// The device-manager link: its life, the libraries of the two halves, the
// road of every task and reply, the online state and the completion of a
// half's open.
#include "dev/dev_cdevdevice.h"

#include <cerrno>
#include <cstring>

#include "db/db_cdatabase.h"
#include "dev/dev_cdev.h"
#include "dev/dev_cdevdevice_links.h"
#include "dev/dp/dp_cdispatch.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cossync.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"
#include "os/os_cosxmltask.h"

namespace {

// Guards the halves' online flags and the device status of every link.
void volatile* s_vpvStatusLock = nullptr;

// The flatbed's own completion may take a while: the ADF waits for it.
const int s_iFlatbedWaitMs = 10000;
// At 20 ms a step, the 10000 ms limit allows 500 polls.
const int s_iFlatbedPollMs = 20;

// The status of a report as a device status; every code not named, and
// every code above the table, is a failure.
const EDEVSTS s_aedevstsOfReport[DP_STS_LAST] = {
    DEV_STS_SUCCESS,
    DEV_STS_FAIL,
    DEV_STS_BUSY,
    DEV_STS_CALIBRATIONREQUIRED,
    DEV_STS_CLEANGUIDES,
    DEV_STS_COVEROPEN,
    DEV_STS_CRITICALERROR,
    DEV_STS_DISCONNECTED,
    DEV_STS_ECDOCUSTOMLEARNFAIL,
    DEV_STS_ENDOFMESSAGES,
    DEV_STS_FAIL,
    DEV_STS_ENDOFJOB,
    DEV_STS_ENDOFSHEET,
    DEV_STS_FAIL,
    DEV_STS_LAMPSWARMINGUP,
    DEV_STS_DOUBLEDOCUMENT,
    DEV_STS_NOFEEDERFOUND,
    DEV_STS_NOIMAGEAVAILABLE,
    DEV_STS_NOPRINTHEADFOUND,
    DEV_STS_NOTCOMPLETE,
    DEV_STS_NOTENOUGHCOLOR,
    DEV_STS_NOTENOUGHPAGES,
    DEV_STS_NOWHITEPATCHFOUND,
    DEV_STS_PAPERJAM,
    DEV_STS_USERACTION,
    DEV_STS_NOTOWNER,
};

// Also guards against a log that does not exist yet, so callers can ask before every task they
// would log.
bool IsDebug() { return g_poslog && g_poslog->GetDebugLevel(); }

}  // namespace

// Every pointer starts null and both halves start zeroed, without entry or open session, so an
// early return leaves members that can be tested.
CDevDevice::CDevDevice(CDatabase* a_pdatabase, CDev* a_pdev)
    : m_pdatabase(nullptr),
      m_pdev(nullptr),
      m_posxmltaskInterface(nullptr),
      m_posxmltaskOutput(nullptr),
      m_posxmltaskImageEnd(nullptr),
      m_posxmltaskResource(nullptr),
      m_pdispatch(nullptr),
      m_ahalf(),
      m_au32Online(),
      m_pfnMessageProc(nullptr),
      m_edevwiamode(DEV_WIAMODE_NONE),
      m_blResourceBegun(false),
      m_pfnOpenComplete(nullptr),
      m_pvOpenComplete(nullptr),
      m_u32DeviceStatus(DEV_DEVICESTATUS_ONLINE),
      m_blScanBegun(false),
      m_u32TaskCounter(0),
      m_u64FeederRoute(0),
      m_vpvDiagnosticLock(nullptr),
      m_vpvOpenLock(nullptr),
      m_vpvResourceLock(nullptr),
      m_blAllowResourceLock(false),
      m_blScanActive(false),
      m_blTerminalStatus(false) {
  // A link refused here keeps a null m_pdatabase, which Load, ScannerEntry, SetDeviceStatus and
  // CompleteOpen test before doing any work.
  if (!a_pdatabase || !a_pdev) {
    OSLOG(OS_LOG_PROGRAM, "null argument...");
    return;
  }
  m_pdatabase = a_pdatabase;
  m_pdev = a_pdev;
  // The tags only frame the task and reply texts in the debug log. Index 0 is the feeder and index
  // 1 the flatbed, as Index() maps them.
  COsString::SStrCpy(m_ahalf[0].szTagOut, DEV_TAG_SIZE, "DRV2DEV");
  COsString::SStrCpy(m_ahalf[0].szTagIn, DEV_TAG_SIZE, "DEV2DRV");
  COsString::SStrCpy(m_ahalf[1].szTagOut, DEV_TAG_SIZE, "DRV2DEVFLATBED");
  COsString::SStrCpy(m_ahalf[1].szTagIn, DEV_TAG_SIZE, "DEVFLATBED2DRV");
  m_posxmltaskInterface = OsMemNew(COsXmlTask, nullptr, DEV_TASK_SIZE);
  m_posxmltaskOutput = OsMemNew(COsXmlTask, nullptr, DEV_TASK_SIZE);
  m_posxmltaskImageEnd = OsMemNew(COsXmlTask, nullptr, DEV_TASK_SIZE);
  m_posxmltaskResource = OsMemNew(COsXmlTask, nullptr, DEV_TASK_SIZE);
  m_pdispatch = OsMemNew(CDispatch);
  m_ahalf[0].posfile = OsMemNew(COsFile);
  m_ahalf[1].posfile = OsMemNew(COsFile);
  if (m_pdispatch) {
    // The output half is set up only after the template succeeded, and its failure frees the
    // template again. The constructor cannot return the failure, so it is just logged.
    if (m_pdispatch->SetupDispatchTemplate() != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "Failed SetupDispatchTemplate...");
    } else if (m_pdispatch->SetupDispatchOutput() != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "Failed SetupDispatchOutput...");
      m_pdispatch->FreeDispatchTemplate();
    }
  }
  // Registered last, once the tasks, the dispatcher and the file objects are in place, so that a
  // callback finding the link does not meet a half-built one.
  DevLinks::Register(this);
}

CDevDevice::~CDevDevice() {
  // Must come first: it waits for callbacks still running in the libraries, and those may use the
  // members deleted below.
  DevLinks::Unregister(this);
  OsMemDelete(m_posxmltaskInterface);
  OsMemDelete(m_posxmltaskOutput);
  OsMemDelete(m_posxmltaskImageEnd);
  OsMemDelete(m_posxmltaskResource);
  OsMemDelete(m_pdispatch);
  OsMemDelete(m_ahalf[0].posfile);
  OsMemDelete(m_ahalf[1].posfile);
}

int CDevDevice::GetDeviceStatus() {
  // Folds every status other than online into one value, so callers see two states whatever the
  // member holds.
  return m_u32DeviceStatus == DEV_DEVICESTATUS_ONLINE ? DEV_DEVICESTATUS_ONLINE : DEV_DEVICESTATUS_NOTONLINE;
}

EDBID_FIRMWARE CDevDevice::GetFirmware() {
  // Built from the loaded entries as bits: feeder alone gives 1, flatbed alone 2, both 3. A
  // library whose entry was cleared by Unload no longer counts, even if it stays loaded.
  return (EDBID_FIRMWARE)((HasEntry(DB_FIRMWARE_ADF) ? 1 : 0) | (HasEntry(DB_FIRMWARE_FLATBED) ? 2 : 0));
}

// Asks the database which half is current, whereas GetFirmware looks at what is loaded.
// CompleteOpenLocked sets DB_ID_FIRMWARE before it calls this.
EDBID_FIRMWARE CDevDevice::FirmwareHalf() { return m_pdatabase->GetFirmware(); }

void CDevDevice::SetAllowResourceLock(bool a_blAllow) {
  // Only records the permission; no lock is taken or released here.
  m_blAllowResourceLock = a_blAllow;
  OSLOGDBG(OS_LOG_INFO,
           a_blAllow ? "ResourceEnd (SetAllowResourceLock)..." : "ResourceBegin (SetAllowResourceLock)...");
}

void CDevDevice::MessageProc(EDEVDLG a_edevdlg, EDEVMSG a_edevmsg, char* a_szText, int a_iTimeout) {
  // Without a registered procedure the message is dropped silently.
  if (m_pfnMessageProc) m_pfnMessageProc(a_edevdlg, a_edevmsg, a_szText, a_iTimeout, DEV_BUTTONS_NONE);
}

int CDevDevice::GetLampWarmupTimeout() {
  // The setting is scaled by 1000 to give milliseconds, so a configured 30 returns 30000.
  return (int)m_pdatabase->ConfigGetNumber("lampwarmuptime", DB_CONFIG_TARGET_SCANNER) * 1000;
}

bool CDevDevice::LibraryPath(const char* a_szModelDirectory, const char* a_szSuffix, char* a_szPath,
                             unsigned long a_u32Size) {
  const char* name = m_pdatabase->GetCurrentStringFromId(DB_ID_DEVICEDLL);
  // A name that becomes part of a library's path must be one component.
  if (!OsFileIsSafeComponent(a_szModelDirectory) || !OsFileIsSafeComponent(name)) {
    OSLOG(OS_LOG_ERROR, "not a library name...<%s> <%s>", a_szModelDirectory ? a_szModelDirectory : "",
          name ? name : "");
    return false;
  }
  char file[OS_PATH_SIZE];
  // The suffix is joined to the name before the path is built. With the name "abc" and the suffix
  // "wia" the path ends in <model directory>/lib/abcwia.
  COsString::SStrPrintf(file, sizeof file, "%s%s", name, a_szSuffix);
  COsFile::PathSet(a_szPath, a_u32Size, g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_SYSTEMDIRECTORY) : "");
  COsFile::PathAppend(a_szPath, a_u32Size, a_szModelDirectory);
  COsFile::PathAppend(a_szPath, a_u32Size, "lib");
  COsFile::PathAppend(a_szPath, a_u32Size, file);
  return true;
}

// Fills one half's slot: picks the model directory, builds the path, loads the library and looks
// up its entry. A half counts as loaded only once pfnEntry is set, so every failure after the load
// has to free the library again.
EDEVSTS CDevDevice::Load(EDBID_FIRMWARE a_edbidfirmware, bool a_blRefuseLoaded) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::Load()");
  if (!m_pdatabase) return DEV_STS_FAIL;
  const char* model = nullptr;
  if (a_edbidfirmware == DB_FIRMWARE_ADF) {
    model = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL) : "";
  } else if (a_edbidfirmware == DB_FIRMWARE_FLATBED) {
    // A model without this setting has no flatbed. That is an ordinary case, so it is logged as
    // information, yet the caller still gets a failure.
    model = m_pdatabase->ConfigGetString("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER);
    if (!model || !model[0]) {
      OSLOGDBG(OS_LOG_INFO, "No firmware flatbed to load");
      return DEV_STS_FAIL;
    }
  } else {
    OSLOG(OS_LOG_ERROR, "Unrecognize a_edbidfirmware %d...", (int)a_edbidfirmware);
    return DEV_STS_FAIL;
  }
  Half& half = m_ahalf[Index(a_edbidfirmware)];
  if (!half.posfile) return DEV_STS_FAIL;
  // A second load of the same half succeeds at once and leaves the present library and entry
  // untouched.
  if (half.posfile->SharedLibraryInUse()) {
    OSLOG(OS_LOG_PROGRAM, "The library is already in use...");
    return DEV_STS_SUCCESS;
  }
  char path[OS_PATH_SIZE];
  if (!LibraryPath(model, "", path, sizeof path)) return DEV_STS_FAIL;
  // A probe rather than a load: success with OS_FILEOPEN_EXISTING is taken to mean that this
  // process already holds the library. The probe's own hold is freed before DEV_STS_BUSY is
  // returned, so the slot stays unused.
  if (a_edbidfirmware == DB_FIRMWARE_FLATBED && a_blRefuseLoaded &&
      half.posfile->SharedLibraryLoad(path, OS_FILEOPEN_EXISTING, nullptr, 0) == OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Flatbed library has already been loaded into this process...<%s>", path);
    half.posfile->SharedLibraryFree();
    return DEV_STS_BUSY;
  }
  if (half.posfile->SharedLibraryLoad(path, OS_FILEOPEN_CREATE, nullptr, 0) != OS_STS_SUCCESS) {
    OSLOGDBG(OS_LOG_INFO, "LoadLibrary <%s>, could not find or load DLL file...", path);
    // The second try uses the same directory with "wia" added to the file name. LibraryPath
    // rewrites the path buffer, so the messages from here on name the second file.
    if (!LibraryPath(model, "wia", path, sizeof path) ||
        half.posfile->SharedLibraryLoad(path, OS_FILEOPEN_CREATE, nullptr, 0) != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "WIA LoadLibrary <%s>, could not find or load DLL file...", path);
      return DEV_STS_FAIL;
    }
  }
  half.pfnEntry =
      (DevScannerEntry)half.posfile->SharedLibraryGetProc("ScannerEntry", OS_FILE_THIS_LIBRARY, OS_FILE_MANGLE_NONE);
  if (!half.pfnEntry) {
    OSLOG(OS_LOG_ERROR, "Unabled to load the scannerentry for the <%s> library", path);
    half.posfile->SharedLibraryFree();
    return DEV_STS_FAIL;
  }
  return DEV_STS_SUCCESS;
}

void CDevDevice::Unload(EDBID_FIRMWARE a_edbidfirmware, CDevData* a_pdevdata, bool a_blKeepLoaded) {
  // Session and interface are ended while the entries are still set, because ScannerEntry returns
  // null without calling the library once pfnEntry is cleared.
  SessionEnd(a_edbidfirmware, a_pdevdata);
  InterfaceClose(a_edbidfirmware);
  for (EDBID_FIRMWARE half : {DB_FIRMWARE_ADF, DB_FIRMWARE_FLATBED}) {
    // The argument is a bit set, so the value for both halves passes this test twice and a single
    // half once. A half without an entry is skipped.
    if (!(a_edbidfirmware & half) || !HasEntry(half)) continue;
    Half& slot = m_ahalf[Index(half)];
    // Cleared even when the library stays loaded, so no new task can enter it while a thread may
    // still be inside.
    slot.pfnEntry = nullptr;
    if (slot.posfile && !a_blKeepLoaded) slot.posfile->SharedLibraryFree();
  }
}

// Asked for every task sent, while the configuration changes only with the
// device's reports: the answer is kept as long as the store's keys stay
// as they were.
bool CDevDevice::RoutesThroughFeeder() {
  // Stamp and answer share one atomic word, so a reader cannot pair an old answer with a new
  // stamp. Stamp 5 with answer true is kept as 11: 11 >> 1 gives 5 and bit 0 gives true.
  const unsigned long long kept = m_u64FeederRoute.load(std::memory_order_acquire);
  if (kept && kept >> 1 == m_pdatabase->ConfigGetStamp()) return (kept & 1) != 0;
  unsigned long long stamp = 0;
  const bool feeder = m_pdatabase->ConfigExistsStamped("inquiryflatbed", DB_CONFIG_TARGET_SCANNER, &stamp);
  // A stamp of 0 is not kept, since 0 in the member means that there is no answer yet. The next
  // call then asks the configuration again.
  if (stamp) m_u64FeederRoute.store(stamp << 1 | (feeder ? 1 : 0), std::memory_order_release);
  return feeder;
}

char* CDevDevice::ScannerEntry(EDBID_FIRMWARE a_edbidfirmware, COsXmlTask* a_posxmltask, int /*a_iTimeout*/) {
  // A worker whose owner gave up waiting for it calls the device no more,
  // and touches nothing once a call that held it comes back.
  COsThread::ExitIfLeftBehind();
  if (!a_posxmltask || !m_pdatabase) return nullptr;
  // From here on the routed half decides the entry and the log tags, so a flatbed task sent
  // through the feeder is logged under the feeder's tags.
  const EDBID_FIRMWARE route = RoutesThroughFeeder() ? DB_FIRMWARE_ADF : a_edbidfirmware;
  const Half& half = m_ahalf[Index(route)];
  if (!half.pfnEntry) return nullptr;
  // One counter serves both halves, and the increment is atomic, so threads sending at once get
  // different numbers. The first task gets 1.
  a_posxmltask->SetId((int)++m_u32TaskCounter);
  char* task = a_posxmltask->GetTaskBuffer();
  if (IsDebug()) OSLOG(OS_LOG_TASK, "<%s>%s</%s>", half.szTagOut, task, half.szTagOut);
  errno = 0;
  char* reply = half.pfnEntry(task);
  // Checked again before the reply is logged or returned: the owner may have given up while the
  // library held this thread, and the objects used below may then be gone.
  COsThread::ExitIfLeftBehind();
  // Cleared again so that an errno left behind by the library is not taken by the caller for its
  // own.
  errno = 0;
  if (IsDebug()) OSLOG(OS_LOG_TASK, "<%s>%s</%s>", half.szTagIn, reply ? reply : "", half.szTagIn);
  return reply;
}

EDEVSTS CDevDevice::MapStatus(unsigned int a_edpsts) {
  // The bound is tested before the table is indexed; the parameter is unsigned, so a negative code
  // turns into a large number and fails the test too.
  return a_edpsts < DP_STS_LAST ? s_aedevstsOfReport[a_edpsts] : DEV_STS_FAIL;
}

// The shared body of both Dispatch forms. A log record, when given, receives the reply; otherwise
// the database pointer is passed on, which may be null when the reply is parsed for its status
// alone.
EDEVSTS CDevDevice::DispatchLocked(const char* a_szReply, CDatabase* a_pdatabase, DeviceLog* a_pdevicelog,
                                   bool a_blInterfaceOpen, EDBID_FIRMWARE a_edbidfirmware) {
  if (!m_pdispatch || !m_pdatabase) return DEV_STS_FAIL;
  // The database's lock first, then the dispatcher's: the handlers store
  // into the database, and no thread holding the dispatcher waits for the
  // database.
  DbLock database(m_pdatabase);
  std::lock_guard<std::mutex> parse(m_mutexDispatch);
  const EDPSTS edpsts = a_pdevicelog ? m_pdispatch->Process(a_szReply, a_pdevicelog, a_blInterfaceOpen, a_edbidfirmware)
                                     : m_pdispatch->Process(a_szReply, a_pdatabase, a_blInterfaceOpen, a_edbidfirmware);
  return MapStatus(edpsts);
}

EDEVSTS CDevDevice::Dispatch(const char* a_szReply, CDatabase* a_pdatabase, bool a_blInterfaceOpen,
                             EDBID_FIRMWARE a_edbidfirmware) {
  return DispatchLocked(a_szReply, a_pdatabase, nullptr, a_blInterfaceOpen, a_edbidfirmware);
}

EDEVSTS CDevDevice::Dispatch(const char* a_szReply, DeviceLog* a_pdevicelog, bool a_blInterfaceOpen,
                             EDBID_FIRMWARE a_edbidfirmware) {
  return DispatchLocked(a_szReply, nullptr, a_pdevicelog, a_blInterfaceOpen, a_edbidfirmware);
}

// Derives one device status from two flags under the locks, then acts on it after both are
// released: it stops a running scan, stores DB_ID_DEVICEONLINE and raises the driver event.
void CDevDevice::SetDeviceStatus(EDBID_FIRMWARE a_edbidfirmware, int a_iOnline) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::SetDeviceStatus(%d)", a_iOnline);
  if (!m_pdatabase) return;
  unsigned int status;
  int current;
  {
    // The setting is read in the same step as the flags change; the
    // database's lock is taken before the status lock.
    DbLock database(m_pdatabase);
    COsSync::SpinLock(&s_vpvStatusLock);
    status = m_u32DeviceStatus;
    if (a_edbidfirmware == DB_FIRMWARE_ADF) {
      m_au32Online[0] = a_iOnline ? 1 : 0;
      // The feeder going offline takes the whole device offline. Coming online, it is enough alone
      // when no flatbed is loaded; otherwise the flatbed's flag decides, so feeder 1 and flatbed 0
      // still give offline.
      if (!a_iOnline)
        status = DEV_DEVICESTATUS_OFFLINE;
      else if (!HasEntry(DB_FIRMWARE_FLATBED))
        status = DEV_DEVICESTATUS_ONLINE;
      else
        status = m_au32Online[1] ? DEV_DEVICESTATUS_ONLINE : DEV_DEVICESTATUS_OFFLINE;
    } else {
      m_au32Online[1] = a_iOnline ? 1 : 0;
      if (HasEntry(DB_FIRMWARE_FLATBED)) {
        if (m_au32Online[0] && m_au32Online[1])
          status = DEV_DEVICESTATUS_ONLINE;
        else
          status = HasEntry(DB_FIRMWARE_ADF) ? DEV_DEVICESTATUS_OFFLINE : DEV_DEVICESTATUS_ONLINE;
      }
    }
    m_u32DeviceStatus = status;
    current = m_pdatabase->GetCurrentLongFromId(DB_ID_DEVICEONLINE);
    COsSync::SpinUnlock(&s_vpvStatusLock);
  }
  // Outside the locks, so the stop request does not run while this call holds the status lock or
  // the database.
  if (m_u32DeviceStatus == DEV_DEVICESTATUS_OFFLINE && m_pdev->ScanIsScanning())
    m_pdev->ScanRequestStop(DEV_STOPACTION_DISCONNECTED);
  // A report that repeats the stored value ends here, so the event is raised for a change and not
  // for each report.
  if (current == (int)status) return;
  // The value is stored before the event is raised, so whoever handles the event reads the new
  // state.
  m_pdatabase->ForceCurrentLongFromId(DB_ID_DEVICEONLINE, (int)status);
  m_pdev->SetDriverEvent(status == DEV_DEVICESTATUS_ONLINE ? DEV_EVENT_DEVICEONLINE : DEV_EVENT_DEVICEOFFLINE, nullptr);
}

// Polls the flag that SetDeviceStatus sets from another thread. The time is counted in sleeps and
// not read from a clock, so the real wait can run somewhat longer than the limit.
bool CDevDevice::WaitForFlatbedOnline() {
  OSLOGDBG(OS_LOG_INFO, "CompleteOpen: adf is waiting for the flatbed...");
  unsigned int waited = 0;
  while (!m_au32Online[1] && waited < (unsigned int)s_iFlatbedWaitMs) {
    COsTime::Sleep(s_iFlatbedPollMs);
    waited += s_iFlatbedPollMs;
  }
  OSLOGDBG(OS_LOG_INFO, "CompleteOpen: adf is done waiting for the flatbed...%u", waited);
  return m_au32Online[1] != 0;
}

// The open lock keeps the two halves' completions apart.  It is held while
// the half exchanges tasks and stores into the database; no thread takes
// it while holding the database's lock.
EDEVSTS CDevDevice::CompleteOpen(bool a_blNotify, EDBID_FIRMWARE a_edbidfirmware) {
  OSLOGDBG(OS_LOG_INFO, "CompleteOpen: %p %d %d", (void*)this, (int)a_blNotify, (int)a_edbidfirmware);
  if (!m_pdatabase) return DEV_STS_FAIL;
  // The feeder waits before taking the open lock. The flatbed's completion needs that lock to set
  // its online flag, so waiting while holding it would run into the full time-out. The result is
  // not used: after the time-out the feeder completes without the flatbed.
  if (a_edbidfirmware == DB_FIRMWARE_ADF &&
      m_pdatabase->ConfigExists("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER))
    WaitForFlatbedOnline();
  COsSync::SpinLock(&m_vpvOpenLock);
  OSLOGDBG(OS_LOG_INFO, "CompleteOpen: past the lock...");
  const EDEVSTS edevsts = CompleteOpenLocked(a_blNotify, a_edbidfirmware);
  COsSync::SpinUnlock(&m_vpvOpenLock);
  return edevsts;
}

EDEVSTS CDevDevice::CompleteOpenLocked(bool a_blNotify, EDBID_FIRMWARE a_edbidfirmware) {
  // DB_FIRMWARE_NONE keeps the half the database already has. This must precede FirmwareHalf(),
  // which reads the choice back.
  if (a_edbidfirmware != DB_FIRMWARE_NONE) m_pdatabase->SetCurrentLongFromId(DB_ID_FIRMWARE, a_edbidfirmware, false);
  const EDBID_FIRMWARE half = FirmwareHalf();
  // The library completes an open whose begin it answered before: the
  // half's inquiry that begin read, unmerged, gives way to the one read
  // now.
  if (a_blNotify) m_pdatabase->ConfigReleaseSessionInquiry(half);
  // The half is marked online before its first exchange. The test for building the configuration
  // further down relies on this flag, as does a feeder waiting in CompleteOpen.
  SetDeviceStatus(half, 1);
  EDEVSTS edevsts = DEV_STS_SUCCESS;
  // The order is fixed and the first failure ends the open. Exchange deletes the task it is given,
  // so each command needs a fresh one.
  for (const char* command : {"getversionuser", "querysupport"}) {
    COsXmlTask* task = NewTask(command);
    if (!task) {
      OSLOG(OS_LOG_ERROR, "CompleteOpen: OsMemNew failed...");
      return DEV_STS_FAIL;
    }
    edevsts = Exchange(half, task, command);
    if (edevsts != DEV_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "CompleteOpen: exiting, Report status failed from <%s>...", command);
      return edevsts;
    }
  }
  // Each half gets its own connection callback, because the callback receives only the link and
  // could not tell which half reported.
  edevsts = half == DB_FIRMWARE_FLATBED
                ? RegisterCallback(DB_FIRMWARE_FLATBED, "connectionchange", CallBackSetDeviceStatusFlatbed, this)
                : RegisterCallback(half, "connectionchange", CallBackSetDeviceStatusAdf, this);
  // Plug-and-play changes are registered for the feeder's side alone, and only after the
  // connection callback was accepted.
  if (edevsts == DEV_STS_SUCCESS && half != DB_FIRMWARE_FLATBED)
    edevsts = RegisterCallback(half, "pnpchange", CallBackPnpChange, this);
  if (edevsts != DEV_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "CompleteOpen: exiting, Report status failed from <registercallback>...");
    return edevsts;
  }
  // With two halves the model configuration waits until both are online.
  const bool build = GetFirmware() != DEV_FIRMWARE_BOTH || (m_au32Online[0] && m_au32Online[1]);
  if (build) {
    if (!m_pdatabase->ConfigProcessReportInquiry(nullptr, m_pdev)) {
      OSLOG(OS_LOG_ERROR, "CompleteOpen: exiting, ConfigProcessReportInquiry failed...");
      return DEV_STS_FAIL;
    }
    // The host is told only after the configuration has been built, and only for a completion that
    // asked for it with both the function and its argument set.
    if (a_blNotify && m_pfnOpenComplete && m_pvOpenComplete) m_pfnOpenComplete(m_pvOpenComplete);
  }
  const bool flatbed = m_pdatabase->ConfigExists("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER);
  const char* flatbedModel = m_pdatabase->ConfigGetString("model", DB_CONFIG_TARGET_FLATBED);
  // The profiles for this flatbed stay if either the scanner's flatbedtype lists "tamsel" or a
  // separate flatbed reports the model "Tamsel", matched with its case. If neither holds they are
  // filtered out.
  if (!m_pdatabase->ConfigEnumExists("flatbedtype", "tamsel", DB_CONFIG_TARGET_SCANNER) &&
      !(flatbed && flatbedModel && !strcmp(flatbedModel, "Tamsel"))) {
    OSLOGDBG(OS_LOG_INFO, "Tamsel Flatbed Not Detected");
    m_pdatabase->FilterProfilesByType("tamsel");
  }
  OSLOGDBG(OS_LOG_INFO, "CompleteOpen: exiting...");
  return edevsts;
}
