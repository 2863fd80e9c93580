// The USB reader of udevadm's event stream.  A udev event is a block of
// property lines that starts with a "UDEV " header and ends with an empty
// line; the block of a whole USB device carries its vendor and product ids.
#include "os/os_coslinuxudevadm.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "os/os_cosdevicelist.h"
#include "os/os_coslinuxlsusb.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cossync.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"
#include "os/os_cosspawnline.h"
#include "os/os_cosusbpipe.h"

namespace {

const unsigned long kLineSize = 512;

// Holds the spin lock for the life of the object, so each way out of the scope releases it.
// Copying is barred because a copy would release the lock a second time.
class CallbackLock {
 public:
  explicit CallbackLock(void volatile** a_pword) : m_pword(a_pword) { COsSync::SpinLock(m_pword); }
  ~CallbackLock() { COsSync::SpinUnlock(m_pword); }
  CallbackLock(const CallbackLock&) = delete;
  CallbackLock& operator=(const CallbackLock&) = delete;

 private:
  void volatile** m_pword;
};

}  // namespace

COsLinuxUdevadm::COsLinuxUdevadm(COsDeviceList* a_poslistSupported) : m_poslistSupported(a_poslistSupported) {}

COsLinuxUdevadm::~COsLinuxUdevadm() {
  // The reader has to be gone before the adapter list it works on is deleted.
  MonitorStop();
  OsMemDelete(m_poslistNics);
}

bool COsLinuxUdevadm::MonitorStart(EOSUSBWIRE a_eosusbwire, COsDeviceList* a_poslist,
                                   OsUsbMonitorFindCallback a_pfnCallback, void* a_pvArgument) {
  // The reader thread uses these members, so they are stored before Start; the same holds for
  // clearing m_blStarted, which a former run leaves true and which would end the wait below at
  // once.
  m_eosusbwire = a_eosusbwire;
  m_poslist = a_poslist;
  m_pfnCallback = a_pfnCallback;
  m_pvArgument = a_pvArgument;
  m_posthread = OsMemNew(COsThread);
  if (!m_posthread) return false;
  m_blStarted = false;
  const char* name = a_eosusbwire == OS_USBWIRE_USB ? "MonitorUdevadmUsb" : "MonitorUdevadmNic";
  OsThreadProc procedure = a_eosusbwire == OS_USBWIRE_USB ? &COsLinuxUdevadm::MonitorUdevadmUsbLaunchpad
                                                          : &COsLinuxUdevadm::MonitorUdevadmNicLaunchpad;
  if (m_posthread->Start(name, procedure, this) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "Start failed...");
    OsMemDelete(m_posthread);
    m_posthread = nullptr;
    return false;
  }
  // StartChild sets the flag before it spawns udevadm, so success here means that the reader runs,
  // not that udevadm does. On failure the thread object stays for MonitorStop to free.
  if (!m_posthread->AwaitReported([this] { return m_blStarted.load(); })) return false;
  if (a_eosusbwire != OS_USBWIRE_USB) return true;
  EnumerateAttached();
  return true;
}

// The devices attached now are reported and written to usb.list; they also
// enter the reader's list, so that the first event does not rewrite
// usb.list without them.
void COsLinuxUdevadm::EnumerateAttached() {
  COsLinuxLsUsb* lsusb = NewLsUsb(m_poslistSupported);
  COsDeviceList* attached = OsMemNew(COsDeviceList);
  if (!lsusb || !attached) {
    OsMemDelete(lsusb);
    OsMemDelete(attached);
    return;
  }
  // Each item is used only while lsusb holds its list locked, so the callback runs under that lock
  // too; Unlock then discards the items.
  for (OsUsbOpen* item = lsusb->GetFirstAndLock(); item; item = lsusb->GetNext(item)) {
    attached->LinkCreate(&item->osusbfind);
    if (m_poslist) m_poslist->LinkCreate(&item->osusbfind);
    Report(&item->osusbfind);
  }
  lsusb->Unlock();
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> COsLinuxUdevadm::MonitorStart: updating usb.list...");
  COsDeviceList::UpdateFile("usb.list", attached, nullptr, nullptr, nullptr, false, false, __FUNCTION__, __LINE__);
  OsMemDelete(attached);
  OsMemDelete(lsusb);
}

void COsLinuxUdevadm::Report(OsUsbFind* a_posusbfind) {
  if (!m_pfnCallback) return;
  // Both the thread calling MonitorStart, through EnumerateAttached, and the reader, through
  // ApplyEvent, get here; the lock keeps their callbacks from overlapping.
  CallbackLock lock(&m_pvCallbackLock);
  m_pfnCallback(a_posusbfind, m_pvArgument);
}

// Wakes the reader first, then waits for its thread, and only then deletes the child, which the
// reader uses until it ends. The mutex is given up before the wait because StartChild may need it
// to notice the stop. From the reader thread the call would wait for itself.
void COsLinuxUdevadm::MonitorStop() {
  {
    // Either the child runs already and is stopped here, or the reader sees
    // the stop before it starts one.
    std::lock_guard<std::mutex> guard(m_mutexChild);
    m_blStopping = true;
    COsThread* child = m_posthreadChild.load();
    if (child) {
      child->SpawnReadCancel();
      child->SpawnStop(5000);
    }
  }
  if (m_posthread) {
    m_posthread->Stop(false, 70000);
    OsMemDelete(m_posthread);
    m_posthread = nullptr;
  }
  COsThread* child = m_posthreadChild.exchange(nullptr);
  OsMemDelete(child);
  m_blStopping = false;
}

void* COsLinuxUdevadm::MonitorUdevadmUsbLaunchpad(void* a_pvThread) {
  COsThread* thread = static_cast<COsThread*>(a_pvThread);
  static_cast<COsLinuxUdevadm*>(thread->GetArg())->MonitorUdevadmUsb(thread);
  thread->Exit();
  return nullptr;
}

EOSSTS COsLinuxUdevadm::SpawnUdevadm(COsThread* a_posthreadChild) {
  // Without stdbuf, output to a pipe is normally gathered in blocks, and an event would reach the
  // reader only after enough later ones had filled the block.
  return a_posthreadChild->Spawn(OS_SPAWNFLAGS_PIPES | 0x201, "/usr/bin/stdbuf", "/usr/bin/stdbuf", "-oL", "-eL",
                                 "/sbin/udevadm", "monitor", "--udev", "--property", nullptr);
}

COsLinuxLsUsb* COsLinuxUdevadm::NewLsUsb(COsDeviceList* a_poslistSupported) {
  return OsMemNew(COsLinuxLsUsb, a_poslistSupported);
}

COsThread* COsLinuxUdevadm::StartChild() {
  COsThread* child = OsMemNew(COsThread);
  m_posthreadChild = child;
  // Set only now, so that a stop that follows the start finds the child.
  m_blStarted = true;
  // Tested after the flag is set, so that MonitorStart does not wait in vain when the allocation
  // fails.
  if (!child) return nullptr;
  std::lock_guard<std::mutex> guard(m_mutexChild);
  // The null returns from here on leave the object in m_posthreadChild, where MonitorStop deletes
  // it.
  if (m_blStopping) return nullptr;
  if (SpawnUdevadm(child) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Spawn failed...");
    return nullptr;
  }
  return child;
}

void COsLinuxUdevadm::MonitorUdevadmUsb(COsThread*) {
  COsThread* child = StartChild();
  if (!child) return;
  OsUsbFind* record = new (std::nothrow) OsUsbFind();
  char* line = new (std::nothrow) char[kLineSize];
  while (record && line && ReadLine(child, line, kLineSize)) {
    if (!ParseLineUsb(record, line)) continue;
    ApplyEvent(record);
    memset(record, 0, sizeof *record);
  }
  delete[] line;
  delete record;
}

// False once the output has ended or the read was cancelled.  A line too
// long for the reader (a long encoded vendor name) is dropped whole.
bool COsLinuxUdevadm::ReadLine(COsThread* a_posthreadChild, char* a_szLine, unsigned long a_u32Size) {
  // The wait of -1 sets no time limit, as udev may be silent for long; MonitorStop has to cancel
  // the read to end it.
  return OsSpawnReadWholeLine(a_posthreadChild, a_szLine, a_u32Size, -1, "COsLinuxUdevadm::MonitorUdevadm") ==
         OS_STS_SUCCESS;
}

// The list changes first, then the file, then the callback, so the callback runs after the update
// of usb.list. An action that is neither added nor removed leaves the list alone but is still
// written and reported.
void COsLinuxUdevadm::ApplyEvent(OsUsbFind* a_posusbfind) {
  if (m_poslist) {
    if (a_posusbfind->eosusbmonitoraction == OS_USBMONITORACTION_ADDED) {
      m_poslist->LinkCreate(a_posusbfind);
    } else if (a_posusbfind->eosusbmonitoraction == OS_USBMONITORACTION_REMOVED) {
      OsUsbFind* listed = m_poslist->FindAndLock(__FUNCTION__, __FILE__, __LINE__, a_posusbfind, false, false);
      if (listed) m_poslist->LinkRemove(listed, false);
      m_poslist->LinkUnlock();
    }
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> COsLinuxUdevadm::MonitorUdevadm: updating usb.list...");
    COsDeviceList::UpdateFile("usb.list", m_poslist, nullptr, nullptr, nullptr, false, false, __FUNCTION__,
                              __LINE__);
  }
  Report(a_posusbfind);
}

bool COsLinuxUdevadm::StartsWith(const char* a_szLine, const char* a_szPrefix) {
  return !strncmp(a_szLine, a_szPrefix, strlen(a_szPrefix));
}

void COsLinuxUdevadm::CopyValue(char* a_szField, size_t a_size, const char* a_szValue) {
  size_t length = strcspn(a_szValue, "\r\n");
  // Leaves room for the null: "AB12" in a field of 4 bytes becomes "AB1". The size must not be 0,
  // as the subtraction would wrap.
  if (length >= a_size) length = a_size - 1;
  memcpy(a_szField, a_szValue, length);
  a_szField[length] = 0;
}

COsLinuxUdevadm::EventLine COsLinuxUdevadm::ReadEventLine(OsUsbFind* a_posusbfind, const char* a_szLine,
                                                          const char* a_szSubsystem) {
  if (StartsWith(a_szLine, "UDEV ")) {
    m_blInEvent = true;
    // A header inside an unfinished event starts afresh, so nothing of the cut-off block reaches
    // the next device.
    memset(a_posusbfind, 0, sizeof *a_posusbfind);
    // The spaces make the action match as a word of its own, not as part of a device path.
    if (strstr(a_szLine, " add "))
      a_posusbfind->eosusbmonitoraction = OS_USBMONITORACTION_ADDED;
    else if (strstr(a_szLine, " remove "))
      a_posusbfind->eosusbmonitoraction = OS_USBMONITORACTION_REMOVED;
    return EventLine::kBegin;
  }
  if (!m_blInEvent && !strstr(a_szLine, a_szSubsystem)) return EventLine::kOutside;
  if (strlen(a_szLine) < 3) {
    m_blInEvent = false;
    return EventLine::kEnd;
  }
  return EventLine::kProperty;
}

bool COsLinuxUdevadm::ParseLineUsb(OsUsbFind* a_posusbfind, const char* a_szLine) {
  EventLine kind = ReadEventLine(a_posusbfind, a_szLine, "(usb)");
  if (kind == EventLine::kEnd) {
    // A block that lacks either id, or has one of 0, is not taken for a whole device and is
    // dropped here, before any search.
    if (!a_posusbfind->lVid || !a_posusbfind->lPid) return false;
    a_posusbfind->eosusbwire = OS_USBWIRE_USB;
    if (!m_poslistSupported) return true;
    OsUsbFind* listed =
        m_poslistSupported->FindAndLock(__FUNCTION__, __FILE__, __LINE__, a_posusbfind, false, false);
    if (listed) COsDeviceList::Update(a_posusbfind, listed);
    m_poslistSupported->LinkUnlock();
    return listed != nullptr;
  }
  if (kind != EventLine::kProperty) return false;
  if (StartsWith(a_szLine, "ID_VENDOR_ID=")) {
    // The offset is the length of the prefix with its equals sign, 13 here; "ID_VENDOR_ID=0040"
    // gives 0x40. A changed prefix needs a changed offset.
    a_posusbfind->lVid = (int32_t)COsString::StrToFastHex(a_szLine + 13);
  } else if (StartsWith(a_szLine, "ID_MODEL_ID=")) {
    a_posusbfind->lPid = (int32_t)COsString::StrToFastHex(a_szLine + 12);
  } else if (StartsWith(a_szLine, "ID_REVISION=")) {
    a_posusbfind->iRevision = (int32_t)COsString::StrToFastHex(a_szLine + 12);
  } else if (StartsWith(a_szLine, "ID_SERIAL_SHORT=")) {
    CopyValue(a_posusbfind->szSerialNumber, sizeof a_posusbfind->szSerialNumber, a_szLine + 16);
    COsString::SStrCpy(a_posusbfind->szUsbSerialNumber, sizeof a_posusbfind->szUsbSerialNumber,
                       a_posusbfind->szSerialNumber);
  }
  return false;
}
