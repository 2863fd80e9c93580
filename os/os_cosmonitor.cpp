// The monitor's life: construction by mode, the start of what the mode
// runs, the stop and the destruction.
#include "os/os_cosmonitor.h"

#include <cstring>
#include <new>
#include <string>

#include "os/os_coscfg.h"
#include "os/os_cosdevicelist.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosdnsmonitor.h"
#include "os/os_cosdnsresolver.h"
#include "os/os_cosmonitorcache.h"
#include "os/os_cosmonitoronline.h"
#include "os/os_cosstring.h"
#include "os/os_cossync.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbmonitor.h"
#include "os/os_cosusbnewpnplist.h"
#include "os/os_cosusbpnplist.h"

namespace {

// Accepts patterns as well as plain names; DeleteServiceFiles passes "*.events".
void DeleteListFile(const char* a_szName) {
  COsDeviceList::UpdateFile(a_szName, nullptr, nullptr, nullptr, nullptr, false, false, __FUNCTION__, __LINE__);
}

}  // namespace

// A constructor cannot return a failure, so each early return skips the last line, which sets
// m_blValid. Members made before such a return stay in place for the destructor to release.
COsMonitor::COsMonitor(EOSUSBMONITORMODE a_eosusbmonitormode, const char* a_szDeviceList, const char* a_szName,
                       OsUsbMonitorCallback a_pfnCallback, const void* a_pvArgument, bool a_blButtons,
                       char* a_szStatus, size_t a_sizeStatus, bool a_blUseNewPnpList, bool a_blSkipStale)
    : m_eosusbmonitormode(a_eosusbmonitormode), m_blButtons(a_blButtons), m_blUseNewPnpList(a_blUseNewPnpList) {
  // The caller's callback and argument are kept in this mode only. Service mode installs its own
  // pair in ConstructService, and the other modes ignore what was passed.
  if (a_eosusbmonitormode == OS_USBMONITORMODE_CALLBACK) {
    // A name longer than the monitor keeps is cut rather than lost.
    if (a_szName) COsString::SStrPrintf(m_szName, sizeof m_szName, "%s", a_szName);
    m_pfnCallback = a_pfnCallback;
    m_pvArgument = a_pvArgument;
  }
  char folder[512] = "";
  // A set variable replaces the filters folder entirely, and in that case the folder is neither
  // checked for nor created here.
  COsCfg::GetEnv("VSQ_MONITORFOLDER", "", sizeof folder, folder);
  if (folder[0]) {
    // The variable names the filters folder itself.
    COsString::SStrCpy(m_szFilters, sizeof m_szFilters, folder);
  } else {
    OsUsbServiceFolder(m_szFilters, sizeof m_szFilters, OS_CFGTAG_ROOTCOMMONDIRECTORY, "filters");
    if (!COsFile::Exists(m_szFilters) && COsFile::Create(m_szFilters) != OS_STS_SUCCESS)
      OSLOG(OS_LOG_ERROR, "Failed to create: %s", m_szFilters);
  }
  // The lists must exist before the switch, since the mode branches use m_poslistFilter without
  // checking it.
  if (!ConstructLists()) return;
  switch (a_eosusbmonitormode) {
    case OS_USBMONITORMODE_FILTER:
      if (!ConstructFilterClient(a_szDeviceList)) return;
      break;
    case OS_USBMONITORMODE_SERVICE:
      if (!ConstructService(a_szStatus, a_sizeStatus, a_blSkipStale)) return;
      break;
    case OS_USBMONITORMODE_CALLBACK:
      if (m_poslistFilter->Load(true, nullptr) != OS_STS_SUCCESS) {
        OSLOG(OS_LOG_ERROR, "usbpnp>>> Load failed...");
        return;
      }
      break;
    case OS_USBMONITORMODE_ONLINE:
      break;
    default:
      OSLOG(OS_LOG_ERROR, "usbpnp>>> Unrecognized mode...%d", (int)a_eosusbmonitormode);
      break;
  }
  m_posmonitoronline = new (std::nothrow) COsMonitorOnline(a_eosusbmonitormode);
  // A failure here is only logged and the monitor can still become valid, which is why
  // StartService and MonitorStop test the pointer before using it.
  if (!m_posmonitoronline) OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
  // Relies on FILTER being the lowest and ONLINE the highest mode value. An unrecognized mode
  // passes through the default branch above and is marked invalid here.
  m_blValid = a_eosusbmonitormode >= OS_USBMONITORMODE_FILTER && a_eosusbmonitormode <= OS_USBMONITORMODE_ONLINE;
}

// All three are attempted before the check, so after a failure some may exist; they remain owned
// by the monitor and the destructor deletes them.
bool COsMonitor::ConstructLists() {
  m_poslistFilter = new (std::nothrow) COsDeviceList();
  m_poslistConnected = new (std::nothrow) COsDeviceList();
  m_poscachemgr = new (std::nothrow) COsMonitorCacheMgr();
  if (m_poslistFilter && m_poslistConnected && m_poscachemgr) return true;
  OSLOG(OS_LOG_ERROR, "usbpnp>>> OsMemNew failed...");
  return false;
}

// Loads the supported devices, then replaces whatever the filter list holds with the one filter
// the client passed. A null filter is an error, reported after the list has already been emptied.
bool COsMonitor::ConstructFilterClient(const char* a_szDeviceList) {
  m_poslistSupported = new (std::nothrow) COsDeviceList();
  if (!m_poslistSupported || m_poslistSupported->Load(true, nullptr) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> Load failed...");
    return false;
  }
  m_poslistFilter->LinkRemoveAll();
  if (!a_szDeviceList) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> NULL filter, was this on purpose?");
    return false;
  }
  if (!FilterAdd(a_szDeviceList)) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> FilterAdd failed...");
    return false;
  }
  std::string net = std::string(OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL)) + ".net";
  char path[512];
  // The tests run left to right: the configured name must be a single safe path component before
  // it is joined to the folder, and the path must fit before it is looked up. A file of that name
  // is then deleted and the result ignored, so this cleanup cannot fail the construction.
  if (OsFileIsSafeComponent(net.c_str()) && OsFilePathJoin(path, sizeof path, m_szFilters, net.c_str()) &&
      COsFile::Exists(path))
    COsFile::Delete(path, OS_FILETYPE_FILE, 0, false);
  return true;
}

// What writers killed at any instant left in the folders the service and
// its clients write: the temporaries of the files replaced whole (the
// lists, the filters, user.list, the status file) and of the PC id.  Each
// is held by its writer until it is renamed or removed, so a live one, of a
// client writing its filter now, is never taken.
void COsMonitor::SweepServiceFolders() const {
  // Each pattern is a fixed prefix followed by exactly six characters of any kind, so longer or
  // shorter names are left alone.
  static const char* const s_aszLeftBehind[] = {OS_FILE_TEMPORARY_PREFIX "??????", OS_USBHTTP_PCID_TEMPORARY "??????"};
  const struct {
    unsigned int u32Root;
    const char* szLeaf;
  } folders[] = {{OS_CFGTAG_ROOTCOMMONDIRECTORY, "lists"},
                 {OS_CFGTAG_ROOTCOMMONDIRECTORY, "filters"},
                 {OS_CFGTAG_ROOTCOMMONDIRECTORYSHARED, "lists"},
                 {OS_CFGTAG_ROOTCOMMONDIRECTORYSHARED, "filters"}};
  // One place for m_szFilters plus one for each of the four folders; a folder added above needs
  // this size raised too.
  char swept[5][512] = {};
  COsString::SStrCpy(swept[0], sizeof swept[0], m_szFilters);
  for (size_t i = 0; i < sizeof folders / sizeof folders[0]; ++i)
    OsUsbServiceFolder(swept[i + 1], sizeof swept[i + 1], folders[i].u32Root, folders[i].szLeaf);
  for (size_t i = 0; i < sizeof swept / sizeof swept[0]; ++i) {
    // An empty path counts as seen and is skipped, as is one equal to an earlier path. Without the
    // environment variable, m_szFilters was built from the same root and leaf as the second
    // folder, so swept[2] repeats swept[0] and is not swept again.
    bool seen = !swept[i][0];
    for (size_t j = 0; j < i && !seen; ++j) seen = !strcmp(swept[i], swept[j]);
    if (!seen) OsFileSweepLeftBehind(swept[i], s_aszLeftBehind, sizeof s_aszLeftBehind / sizeof s_aszLeftBehind[0]);
  }
}

// The order matters: the wire mask is set first, the filters are loaded, the mask is then narrowed
// to suit them, and only the final value is published in g_u32OsMonitorWireMask.
bool COsMonitor::ConstructService(char* a_szStatus, size_t a_sizeStatus, bool a_blSkipStale) {
  SweepServiceFolders();
  m_u32WireMask = InitialWireMask();
  m_poslistSupported = new (std::nothrow) COsDeviceList();
  if (!m_poslistSupported || m_poslistSupported->Load(true, nullptr) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> Load failed...");
    return false;
  }
  // On failure a_szStatus may hold the reason, which is why it is logged; a null buffer is logged
  // as empty text.
  if (!FilterLoad(a_blSkipStale, a_szStatus, (unsigned long)a_sizeStatus)) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> FilterLoad failed...<%s>", a_szStatus ? a_szStatus : "");
    return false;
  }
  // With neither network bit set there is no mDNS source to drop and no static-IP thread to
  // prepare, so the walk is spared.
  if (m_u32WireMask & (kMaskMdns | kMaskStaticip)) KeepNetworkBitsForFilters();
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> monitoring for 0x%x...", m_u32WireMask);
  m_pfnCallback = &COsMonitor::MonitorCallbackLaunchpad;
  // MonitorCallbackLaunchpad casts this argument back to COsMonitor, so the two members must be
  // set as a pair.
  m_pvArgument = this;
  g_u32OsMonitorWireMask = m_u32WireMask;
  return true;
}

// A static-IP filter brings the static-IP thread; an Ethernet or Wi-Fi
// filter that may need mDNS keeps the mDNS source.
void COsMonitor::KeepNetworkBitsForFilters() {
  bool mdns = false;
  // The list stays locked from here to LinkUnlock, which is reached for an empty list too. A
  // return added inside the loop would leave the lock held.
  OsUsbFind* record = m_poslistFilter->LinkGetFirstAndLock(__FUNCTION__, __FILE__, __LINE__, true);
  for (; record; record = m_poslistFilter->LinkGetNext(record)) {
    // The pointer test gives one thread object however many static-IP filters there are. It is
    // only created here; StartService runs it.
    if (record->eosusbwire == OS_USBPIPE_STATICIP && !m_posthreadStaticip) {
      m_posthreadStaticip = new (std::nothrow) COsThread();
      if (!m_posthreadStaticip) OSLOG(OS_LOG_ERROR, "usbpnp>>> OsMemNew failed...");
    }
    if ((record->eosusbwire == OS_USBWIRE_ETHER || record->eosusbwire == OS_USBWIRE_WIFI) &&
        record->eosmdnsneeded != OS_MDNSNEEDED_FALSE)
      mdns = true;
  }
  m_poslistFilter->LinkUnlock();
  // With only USB filters, for example, the bit is cleared and StartService then creates no DNS
  // monitor.
  if (!mdns) m_u32WireMask &= ~kMaskMdns;
}

// Tears down what produces events before what the events use: the USB and DNS monitors were handed
// m_poslistSupported and the DNS monitor m_poslistFilter too, so both lists must outlive them. It
// neither deletes list files nor reports offline; that is left to MonitorStop.
COsMonitor::~COsMonitor() {
  m_blStop = true;
  // Gives a callback in progress a second to notice m_blStop and leave before members start to go.
  if (m_pvCallbackLock) COsTime::Sleep(1000, __FILE__, __LINE__);
  delete m_posusbmonitor;
  m_posusbmonitor = nullptr;
  if (m_posthreadStaticip) {
    // The thread was started with this monitor as its argument, so it has to be stopped before the
    // members it may use are deleted.
    m_posthreadStaticip->Stop(false, 70000);
    delete m_posthreadStaticip;
    m_posthreadStaticip = nullptr;
  }
  delete m_posdnsmonitor;
  m_posdnsmonitor = nullptr;
  OsMemFree(m_szLastFilter);
  m_szLastFilter = nullptr;
  delete m_posmonitoronline;
  // MonitorStop sets this and the next two pointers to null after deleting them, so running it
  // first does not lead to a second delete.
  delete m_posusbpnplist;
  delete m_posusbnewpnplist;
  delete m_posfileEvents;
  delete m_poslistSupported;
  delete m_posdnsresolver;
  delete m_poslistConnected;
  delete m_poslistFilter;
  // The caches go last: their sessions may still be closing.
  delete m_poscachemgr;
}

// The flag is ignored. A filter client did all its work in the constructor and has nothing to run,
// so it reports success at once.
bool COsMonitor::MonitorStart(bool) {
  switch (m_eosusbmonitormode) {
    case OS_USBMONITORMODE_SERVICE:
      return StartService();
    case OS_USBMONITORMODE_FILTER:
      return true;
    case OS_USBMONITORMODE_CALLBACK:
    case OS_USBMONITORMODE_ONLINE:
      return StartClient();
    default:
      OSLOG(OS_LOG_ERROR, "usbpnp>>> unrecognized mode...%d", (int)m_eosusbmonitormode);
      return false;
  }
}

// The start passes false and leaves the "*.pnp.list" files alone, while the stop passes true and
// removes them as well.
void COsMonitor::DeleteServiceFiles(bool a_blPnpLists) {
  for (const char* name : {"usb.list", "net.list", "nic.list", "*.events"}) DeleteListFile(name);
  if (a_blPnpLists) DeleteListFile("*.pnp.list");
}

bool COsMonitor::StartService() {
  DeleteServiceFiles(false);
  // Armed after the stale lists are gone and before any monitor starts, so that the first events
  // can already write their lists.
  s_blOsDeviceListUpdateFileArmed = true;
  // Making the shared list once creates and initialises its file.
  delete new (std::nothrow) COsUsbPnpList(nullptr, nullptr, nullptr);
  // The pointer test keeps a repeated start from creating a second monitor; the same holds for the
  // DNS monitor below.
  if ((m_u32WireMask & kMaskUsb) && !m_posusbmonitor) {
    m_posusbmonitor = new (std::nothrow) COsUsbMonitor(m_poslistSupported);
    if (!m_posusbmonitor) {
      OSLOG(OS_LOG_ERROR, "usbpnp>>> OsMemNew failed...");
      return false;
    }
    m_posusbmonitor->MonitorStart(&COsMonitor::CallbackUsbLaunchpad, this);
  }
  if ((m_u32WireMask & kMaskMdns) && !m_posdnsmonitor) {
    m_posdnsmonitor = new (std::nothrow) COsDnsMonitor(m_poslistSupported, m_poslistFilter);
    if (!m_posdnsmonitor) {
      OSLOG(OS_LOG_ERROR, "usbpnp>>> OsMemNew failed...");
      return false;
    }
    m_posdnsmonitor->MonitorStart("_scanner._tcp.local", &COsMonitor::CallbackDnsLaunchpad, this);
  }
  // Needs both the mask bit and the thread object, which exists only if a static-IP filter was
  // found during construction.
  if ((m_u32WireMask & kMaskStaticip) && m_posthreadStaticip && !m_blStaticipRunning) {
    if (m_posthreadStaticip->Start("staticipmonitor", &COsMonitor::StaticipLaunchpad, this) != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "usbpnp>>> Start failed...");
      return false;
    }
    // A successful Start does not yet mean the thread is at work, so this waits for
    // m_blStaticipRunning to be set before the service start counts as done.
    if (!m_posthreadStaticip->AwaitReported([this] { return m_blStaticipRunning.load(); })) {
      // Reclaimed, so that a later start can run it again.
      m_posthreadStaticip->Stop(false, 70000);
      return false;
    }
  }
  // Comes last, so a source that fails to start returns before the monitor is announced as online.
  if (m_posmonitoronline) m_posmonitoronline->SetOnline();
  return true;
}

// Up to two watchers are started: one for events files, in the service process only, and one for
// the device list, of the new or the older kind. Failure of the first is just logged, whereas
// failure of the second fails the start.
bool COsMonitor::StartClient() {
  if (OsUsbIsServiceProcess() && !m_posfileEvents) {
    // In the service, a freshly written events file starts its program.
    char lists[512];
    OsUsbServiceFolder(lists, sizeof lists, OS_CFGTAG_ROOTCOMMONDIRECTORY, "lists");
    if (!COsFile::Exists(lists)) COsFile::Create(lists);
    m_posfileEvents = new (std::nothrow) COsFile();
    if (m_posfileEvents &&
        m_posfileEvents->MonitorStart("events", lists, "*.events", &EventStartProgramLaunchpad, this) != OS_STS_SUCCESS)
      OSLOG(OS_LOG_ERROR, "usbpnp>>> MonitorStart failed...");
  }
  if (m_blUseNewPnpList) {
    if (!m_posusbnewpnplist) {
      m_posusbnewpnplist = new (std::nothrow) COsUsbNewPnpList(this);
      if (!m_posusbnewpnplist) {
        OSLOG(OS_LOG_ERROR, "usbpnp>>> OsMemNew failed...");
        return false;
      }
    }
    // Cleared before watching begins, so that callbacks of this run do not act on what an earlier
    // run had seen or sent.
    m_blMonitoringSeen = false;
    m_blMonitoringSent = false;
    if (m_posusbnewpnplist->MonitorStart(&COsMonitor::MonitorNewPnpListRegistercallbackLaunchpad, this) !=
        OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "usbpnp>>> MonitorStart failed...");
      return false;
    }
    return true;
  }
  // Online mode without the new list needs no device watcher, so the start is already complete.
  if (m_eosusbmonitormode != OS_USBMONITORMODE_CALLBACK) return true;
  if (!m_posusbpnplist) {
    m_posusbpnplist = new (std::nothrow) COsUsbPnpList(nullptr, nullptr, nullptr);
    if (!m_posusbpnplist) {
      OSLOG(OS_LOG_ERROR, "usbpnp>>> OsMemNew failed...");
      return false;
    }
  }
  if (m_posusbpnplist->MonitorStart(&COsMonitor::MonitorPnpListRegistercallbackLaunchpad, this) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> MonitorStart failed...");
    return false;
  }
  return true;
}

void COsMonitor::MonitorStop() {
  OSLOGDBG(OS_LOG_INFO, "COsMonitor::MonitorStop...");
  if (m_eosusbmonitormode == OS_USBMONITORMODE_SERVICE) {
    // Disarmed first, so that an event still in flight cannot write a list
    // file again.
    s_blOsDeviceListUpdateFileArmed = false;
    // An event that passed the armed check just before it was cleared gets this time to finish
    // writing, so that the deletion below catches its file as well.
    COsTime::Sleep(100, __FILE__, __LINE__);
    if (m_posmonitoronline) m_posmonitoronline->SetOffline();
    DeleteServiceFiles(true);
  }
  if (m_posusbpnplist) {
    m_posusbpnplist->MonitorStop();
    // Deleted and set to null rather than just stopped, so that a later StartClient builds a new
    // one.
    delete m_posusbpnplist;
    m_posusbpnplist = nullptr;
  }
  if (m_posusbnewpnplist) {
    m_posusbnewpnplist->MonitorStop();
    delete m_posusbnewpnplist;
    m_posusbnewpnplist = nullptr;
  }
  if (m_posfileEvents) {
    m_posfileEvents->MonitorStop();
    delete m_posfileEvents;
    m_posfileEvents = nullptr;
  }
  // The USB and DNS monitors are stopped but not deleted; the destructor releases them.
  if (m_posusbmonitor) m_posusbmonitor->MonitorStop();
  if (m_posdnsmonitor) m_posdnsmonitor->MonitorStop();
}

// Only stores the three pointers and takes no ownership: the destructor deletes neither the
// argument nor the owner, so both must stay valid for as long as they may be used.
void COsMonitor::MonitorNewPnpListSetCallback(EOSSTS (*a_pfnProcedure)(void*), void* a_pvArgument,
                                              COsUsb* a_posusbOwner) {
  m_pfnConnectionChanged = a_pfnProcedure;
  m_pvConnectionChanged = a_pvArgument;
  m_posusbOwner = a_posusbOwner;
}

// ---------------------------------------------------------------------------
// Launch pads.

void COsMonitor::CallbackUsbLaunchpad(OsUsbFind* a_posusbfind, void* a_pvMonitor) {
  static_cast<COsMonitor*>(a_pvMonitor)->CallbackUsb(a_posusbfind);
}

void COsMonitor::CallbackDnsLaunchpad(OsUsbFind* a_posusbfind, void* a_pvMonitor) {
  static_cast<COsMonitor*>(a_pvMonitor)->CallbackDns(a_posusbfind);
}

int COsMonitor::MonitorCallbackLaunchpad(const char* a_szText, void* a_pvMonitor) {
  return static_cast<COsMonitor*>(a_pvMonitor)->MonitorCallback(a_szText);
}

EOSSTS COsMonitor::MonitorNewPnpListRegistercallbackLaunchpad(void* a_pvMonitor, const char* a_szText) {
  return static_cast<COsMonitor*>(a_pvMonitor)->MonitorNewPnpListRegistercallback(a_szText);
}

// This callback receives the watched file instead of the monitor, so the monitor is fetched from
// the file as the argument given to MonitorStart.
EOSSTS COsMonitor::MonitorPnpListRegistercallbackLaunchpad(void* a_pvOsFile) {
  COsFile* file = static_cast<COsFile*>(a_pvOsFile);
  bool first = false;
  void* argument = nullptr;
  EOSSTS status = OS_STS_SUCCESS;
  if (file->MonitorGetInfo(&first, nullptr, 0, &status, nullptr, &argument) != OS_STS_SUCCESS) return OS_STS_FAIL;
  // The first notification is skipped and reported as success, as is one without a monitor to hand
  // it to.
  if (first || !argument) return OS_STS_SUCCESS;
  return static_cast<COsMonitor*>(argument)->MonitorPnpListRegistercallback(file);
}

