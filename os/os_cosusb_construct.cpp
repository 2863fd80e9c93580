// Building a facade for its monitor mode: the prepared lock requests, the
// lock files, the plug-and-play entry of a described device, the probe and,
// for the monitor modes, the monitor.
#include <cstdlib>
#include <cstring>
#include <new>

#include "os/os_copenusb.h"
#include "os/os_coscfg.h"
#include "os/os_cosdevicelist.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosmonitor.h"
#include "os/os_cosresource.h"
#include "os/os_cosstring.h"
#include "os/os_cosusb.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbhttp.h"
#include "os/os_cosusbimpl.h"
#include "os/os_cosusbpnplist.h"
#include "os/os_cosusbprobe.h"
#include "os/os_cosxmltask.h"

namespace {

// This is the room for one device element. FindDevice passes it as the limit of the content
// buffer, and RegisterInPnpList allocates its entry buffer with the same number, so the two have
// to stay equal.
const size_t kElementSize = 65536;

// The device record of the element whose friendly name is the one given.
bool FindDevice(const char* a_szText, const char* a_szFriendlyName, char* a_szContent, OsUsbFind* a_posusbfind) {
  // OsUsbNextDevice fills a_szContent with an element and returns the place to go on from, so the
  // buffer holds the matching element when the function returns true. The caller must provide
  // kElementSize bytes there.
  for (const char* next = OsUsbNextDevice(a_szText, a_szContent, kElementSize); next;
       next = OsUsbNextDevice(next, a_szContent, kElementSize)) {
    char friendly[64], model[64], devicetype[64];
    OsUsbElement(a_szContent, "devicefriendlyname", friendly);
    // The comparison is exact and case-sensitive. The first element with this friendly name
    // decides the result, because both outcomes below leave the loop.
    if (strcmp(friendly, a_szFriendlyName)) continue;
    OsUsbElement(a_szContent, "model", model);
    OsUsbElement(a_szContent, "devicetype", devicetype);
    // Both fields are tested before the record is written, so an element without a model or a
    // device type gives false and leaves the caller's record as it was.
    if (!model[0] || !devicetype[0]) return false;
    OsUsbFind& f = *a_posusbfind;
    OsUsbElement(a_szContent, "group", f.szGroup);
    OsUsbElement(a_szContent, "devicetype", f.szDeviceType);
    OsUsbElement(a_szContent, "model", f.szModelName);
    OsUsbElement(a_szContent, "devicefriendlyname", f.szDeviceFriendlyName);
    OsUsbElement(a_szContent, "folder", f.szFolder);
    OsUsbElement(a_szContent, "mfg", f.szMfg);
    OsUsbElement(a_szContent, "mdl", f.szMdl);
    f.lVid = (int32_t)OsUsbElementHex(a_szContent, "vid");
    f.lPid = (int32_t)OsUsbElementHex(a_szContent, "pid");
    return true;
  }
  return false;
}

}  // namespace

// A constructor can't return a status, so the work is done in Constructor and its result is kept
// in m_blConstructed. The handle asks for it through IsValid and drops the object when it is
// false. m_pstate starts as null so that Constructor makes a new state.
COsUsbImpl::COsUsbImpl(COsUsb* a_posusb, COsResource* a_posresource, const char* a_szDeviceFileName,
                       const char* a_szDeviceFriendlyName, const char* a_szSerialNumber, bool a_blSkipClose,
                       EOSUSBMONITORMODE a_eosusbmonitormode, const char* a_szDeviceList, const char* a_szMonitorName,
                       OsUsbMonitorCallback a_pfnMonitorCallback, const void* a_pvMonitorArgument,
                       bool a_blMonitorButtons, char* a_szStatus, size_t a_sizeStatus, bool a_blSkipStaleFilters)
    : m_pstate(nullptr) {
  m_blConstructed = Constructor(a_posusb, a_posresource, a_szDeviceFileName, a_szDeviceFriendlyName,
                                a_szSerialNumber, a_blSkipClose, a_eosusbmonitormode, a_szDeviceList, a_szMonitorName,
                                a_pfnMonitorCallback, a_pvMonitorArgument, a_blMonitorButtons, a_szStatus,
                                a_sizeStatus, true, a_blSkipStaleFilters);
}

// The mode picks the path. OS_USBMONITORMODE_NONE gets two lock files, an optional plug-and-play
// list and a probe. The other modes get a monitor, and of these just OS_USBMONITORMODE_ONLINE goes
// on to a device lock file and a probe. False makes the owning handle discard the implementation.
bool COsUsbImpl::Constructor(COsUsb* a_posusb, COsResource* a_posresource, const char* a_szDeviceFileName,
                             const char* a_szDeviceFriendlyName, const char* a_szSerialNumber, bool a_blSkipClose,
                             EOSUSBMONITORMODE a_eosusbmonitormode, const char* a_szDeviceList,
                             const char* a_szMonitorName, OsUsbMonitorCallback a_pfnMonitorCallback,
                             const void* a_pvMonitorArgument, bool a_blMonitorButtons, char* a_szStatus,
                             size_t a_sizeStatus, bool a_blMonitorFile, bool a_blSkipStaleFilters) {
  // A state that is already present is kept, so whatever it holds stays in place.
  if (!m_pstate) m_pstate = OsUsbNewState();
  if (!m_pstate) {
    OSLOG(OS_LOG_PROGRAM, "Nope nope nope...");
    return false;
  }
  // The owner is needed by the lists and probes made below.
  m_pstate->posusb = a_posusb;
  m_pstate->u16NetVersion = 1;
  m_pstate->iDeviceLockInterval = (int32_t)OsUsbCfgLong(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_DEVICELOCKINTERVAL);
  // The object is handed the szPcId buffer and deleted at once, as nothing else here uses it. This
  // has to come before BuildLockTasks, which writes szPcId into the pcid argument of both lock
  // requests.
  COsUsbHttp* http = OsMemNew(COsUsbHttp, 0xFFFFFFFFu, nullptr, nullptr, false, m_pstate->szPcId,
                              sizeof m_pstate->szPcId);
  OsMemDelete(http);
  if (!BuildLockTasks()) return true;
  // The flag must be set before the monitor or the probe is made, because both receive it as a
  // constructor argument and a later change here would not be passed on to them.
  m_pstate->blUseNewPnpList = UseNewPnpList(a_szDeviceList);
  if (a_eosusbmonitormode == OS_USBMONITORMODE_NONE) {
    if (!PrepareDeviceAccess(a_blSkipClose, true)) return false;
    // Registration needs the resource, the file name and the friendly name together. If one is
    // null, the step is left out and the probe is made without a list. The serial number may be
    // null. Registration precedes CreateProbe because the probe is given the list pointer when it
    // is built.
    if (a_posresource && a_szDeviceFileName && a_szDeviceFriendlyName &&
        !RegisterInPnpList(a_posresource, a_szDeviceFileName, a_szDeviceFriendlyName, a_szSerialNumber))
      return false;
    return CreateProbe();
  }
  m_pstate->posmonitor = OsMemNew(COsMonitor, a_eosusbmonitormode, a_szDeviceList, a_szMonitorName,
                                  a_pfnMonitorCallback, a_pvMonitorArgument, a_blMonitorButtons, a_szStatus,
                                  a_sizeStatus, m_pstate->blUseNewPnpList, a_blSkipStaleFilters);
  if (!m_pstate->posmonitor) return true;
  if (a_blMonitorFile) {
    // Not borrowed means that this state owns the monitor file, which is what makes Destroy delete
    // it.
    m_pstate->blMonitorFileBorrowed = false;
    m_pstate->posfileMonitor = OsMemNew(COsFile);
    if (!m_pstate->posfileMonitor) return true;
  }
  // The other monitor modes stop here without a probe, so FindFirst on such a facade answers
  // OS_STS_FAIL.
  if (a_eosusbmonitormode != OS_USBMONITORMODE_ONLINE) return true;
  // Passing false leaves out the third lock file, so in this mode the device lock file alone
  // decides success.
  if (!PrepareDeviceAccess(a_blSkipClose, false)) return false;
  return CreateProbe();
}

// Three tasks are allocated but two are filled: the lock inquiry and the lock itself. The third is
// left empty here. The pcid argument comes from the state, so szPcId must be set before the call.
bool COsUsbImpl::BuildLockTasks() {
  COsXmlTask** tasks[] = {&m_pstate->posxmltaskLockInquiry, &m_pstate->posxmltaskLock, &m_pstate->posxmltaskThird};
  for (COsXmlTask** task : tasks) {
    *task = OsMemNew(COsXmlTask, nullptr, 0x10000u);
    // Tasks allocated before the failure stay in the state, where Destroy deletes them.
    if (!*task) return false;
  }
  const char* user = COsCfg::InfoGetString(OS_CFGINFO_OS_USERNAME, 0, false);
  // The first pass (inquiry 1) writes the inquiry task and the second (inquiry 0) the lock task.
  // The two requests differ in one argument, getinquiry, which the first pass alone adds.
  for (int inquiry = 1; inquiry >= 0; --inquiry) {
    COsXmlTask* task = inquiry ? m_pstate->posxmltaskLockInquiry : m_pstate->posxmltaskLock;
    task->StartTask(0, 0, nullptr);
    task->StartCommand("resourcelock", 1);
    // A missing user name is sent as an empty userid, so the argument is present in both requests.
    task->AddArgumentSafe("userid", user ? user : "");
    if (inquiry) task->AddArgument("getinquiry", "true", false);
    task->AddArgument("pcid", m_pstate->szPcId, false);
    task->FinalizeCommand("resourcelock");
    task->FinalizeTask();
  }
  return true;
}

// Sets the debug and skip-close flags and makes the lock files. When this returns false, a file
// that was made stays in the state for Destroy to delete.
bool COsUsbImpl::PrepareDeviceAccess(bool a_blSkipClose, bool a_blThirdLockFile) {
  char debug[16] = "";
  COsCfg::GetEnv("VSQ_DEBUGUSB", "", sizeof debug, debug);
  // Only the first character counts: "1" and "10" both switch debugging on, while "0", "yes" or an
  // unset variable leave it off.
  m_pstate->blDebugUsb = debug[0] == '1';
  m_pstate->blSkipClose = a_blSkipClose;
  m_pstate->posfileDeviceLock = OsMemNew(COsFile);
  if (m_pstate->posfileDeviceLock && a_blThirdLockFile) m_pstate->posfileThirdLock = OsMemNew(COsFile);
  // The third file counts only when it was asked for. With a_blThirdLockFile true both files must
  // exist; with false the device lock file is enough.
  if (m_pstate->posfileDeviceLock && (!a_blThirdLockFile || m_pstate->posfileThirdLock)) return true;
  OSLOG(OS_LOG_ERROR, "ResourceLock: device lock OsMemNew failed...");
  return false;
}

// Looks up the named device in the resource text, completes its record with the caller's file name
// and serial number, turns the record into a list entry and opens a plug-and-play list on it. The
// list is left in the state for CreateProbe.
bool COsUsbImpl::RegisterInPnpList(COsResource* a_posresource, const char* a_szDeviceFileName,
                                   const char* a_szDeviceFriendlyName, const char* a_szSerialNumber) {
  const char* resource = static_cast<const char*>(a_posresource->GetPointer());
  unsigned long size = resource ? a_posresource->GetSize() : 0;
  // The text buffer is one element larger than the resource: 1000 bytes of resource give 1000 +
  // 65536 = 66536. The sum stays above zero for an empty resource too.
  char* text = static_cast<char*>(OsMemAlloc(size + kElementSize));
  char* entry = static_cast<char*>(OsMemAlloc(kElementSize));
  if (!text || !entry) {
    OSLOG(OS_LOG_ERROR, "OsMemAlloc failed...");
    OsMemFree(text);
    OsMemFree(entry);
    return false;
  }
  if (size) memcpy(text, resource, size);
  // calloc zeroes the record, so fields that neither FindDevice nor the lines below fill are zero
  // or empty when the entry is built from it.
  OsUsbFind* record = static_cast<OsUsbFind*>(calloc(1, sizeof(OsUsbFind)));
  bool ok = record != nullptr;
  if (record && !FindDevice(text, a_szDeviceFriendlyName, entry, record)) {
    OSLOG(OS_LOG_ERROR, "Bad device config (can't find friendly name)...<%s> <%s>", a_szDeviceFriendlyName, text);
  } else if (record) {
    // The device was named by the caller and not found by a probe, so the wire and the complete
    // mark are set by hand before the entry is built.
    record->eosusbwire = OS_USBWIRE_USB;
    record->blComplete = true;
    COsString::SStrCpy(record->szDeviceFileName, sizeof record->szDeviceFileName, a_szDeviceFileName);
    COsString::SStrCpy(record->szSerialNumber, sizeof record->szSerialNumber, a_szSerialNumber ? a_szSerialNumber : "");
    COsString::SStrCpy(record->szUsbSerialNumber, sizeof record->szUsbSerialNumber,
                       a_szSerialNumber ? a_szSerialNumber : "");
    // The entry buffer is used twice. Until here it held the element found by FindDevice; now it
    // receives the entry built from the record. The record has to be complete before this call.
    BuildPnpListEntry(entry, kElementSize, record, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr);
    COsUsbPnpList* list = new (std::nothrow) COsUsbPnpList(m_pstate->posusb, entry, nullptr);
    // A list that was allocated but did not open is treated like a failed allocation: it is
    // deleted and the result is false. The state receives the pointer only after both tests pass.
    // Deleting a null list does nothing.
    if (list && list->IsOpen()) {
      OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p  size:%7d  new %s", (void*)list, 632, "COsUsbPnpList");
      m_pstate->posusbpnplist = list;
    } else {
      OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
      delete list;
      ok = false;
    }
  }
  // The record came from calloc and goes back through free, while the two buffers came from
  // OsMemAlloc and go back through OsMemFree. The pairs must not be mixed.
  free(record);
  OsMemFree(text);
  OsMemFree(entry);
  return ok;
}

// The owner, the list and the new-list flag are read from the state now, so they have to be in
// place before the call. The list is null when nothing was registered.
bool COsUsbImpl::CreateProbe() {
  COsUsbProbe* probe = new (std::nothrow) COsUsbProbe(m_pstate->posusb, m_pstate->posusbpnplist,
                                                      m_pstate->blUseNewPnpList);
  if (!probe) {
    OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
    return false;
  }
  OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p  size:%7d  new %s", (void*)probe, 32, "COsUsbProbe");
  m_pstate->posusbprobe = probe;
  m_pstate->u32TimeStamp = 15;
  return true;
}

// The monitor goes first: it may call back into the facade.  Then the probe
// (which stops its own file monitor), the list, OpenUSB, the files, the
// tasks and the kept texts.
void COsUsbImpl::Destroy() {
  OsUsbState* st = m_pstate;
  OsMemDelete(st->posmonitor);
  OsMemDelete(st->posusbprobe);
  OsMemDelete(st->posusbpnplist);
  OsMemDelete(st->popenusb);
  // A borrowed monitor file belongs to someone else and is not deleted here. The pointer is
  // cleared in both cases.
  if (!st->blMonitorFileBorrowed) OsMemDelete(st->posfileMonitor);
  st->posfileMonitor = nullptr;
  OsMemDelete(st->posfileDeviceLock);
  OsMemDelete(st->posfileSecondLock);
  OsMemDelete(st->posfileThirdLock);
  OsMemDelete(st->posxmltaskLockInquiry);
  OsMemDelete(st->posxmltaskLock);
  OsMemDelete(st->posxmltaskThird);
  for (char** text : {&st->szDeviceList, &st->szConfiguration, &st->szOpenDescription}) {
    OsMemFree(*text);
    *text = nullptr;
  }
  OsMemFree(st->posusbinfoOwned);
  st->posusbinfoOwned = nullptr;
  // posusbinfo is not freed through this pointer. It can point to an entry that FindFirst got from
  // the probe, which has been deleted above, so it is cleared to leave no dangling pointer.
  st->posusbinfo = nullptr;
}

// ---------------------------------------------------------------------------
// The handle.

COsUsb::COsUsb(COsResource* a_posresource, const char* a_szDeviceFileName, const char* a_szDeviceFriendlyName,
               const char* a_szSerialNumber, bool a_blSkipClose, EOSUSBMONITORMODE a_eosusbmonitormode,
               const char* a_szDeviceList, const char* a_szMonitorName, OsUsbMonitorCallback a_pfnMonitorCallback,
               const void* a_pvMonitorArgument, bool a_blMonitorButtons, char* a_szStatus, size_t a_sizeStatus,
               bool a_blSkipStaleFilters)
    : m_posusbimpl(new (std::nothrow) COsUsbImpl(this, a_posresource, a_szDeviceFileName, a_szDeviceFriendlyName,
                                                 a_szSerialNumber, a_blSkipClose, a_eosusbmonitormode, a_szDeviceList,
                                                 a_szMonitorName, a_pfnMonitorCallback, a_pvMonitorArgument,
                                                 a_blMonitorButtons, a_szStatus, a_sizeStatus,
                                                 a_blSkipStaleFilters)) {
  // new gives null only when memory runs out, so a construction that failed inside is recognised
  // by IsValid. Both failures end as a null m_posusbimpl, which the handle's find and wire methods
  // test before they use it.
  if (m_posusbimpl && !m_posusbimpl->IsValid()) {
    delete m_posusbimpl;
    m_posusbimpl = nullptr;
  }
  if (!m_posusbimpl) {
    OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
    return;
  }
  OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p  size:%7d  new %s", (void*)m_posusbimpl, 8, "COsUsbImpl");
  m_posusbimpl->State()->posusb = this;
}

COsUsb::~COsUsb() {
  // The test is for the log line alone, since deleting a null pointer does nothing.
  if (m_posusbimpl) OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p delete-object", (void*)m_posusbimpl);
  delete m_posusbimpl;
}
