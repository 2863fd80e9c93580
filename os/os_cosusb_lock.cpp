// The device lock: a one-byte lock on a per-device file shared by every
// process of the host, then, for network scanners, the lock exchange with
// the scanner itself.  Reference counted per device-access object.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "os/os_copenusb.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusblock.h"
#include "os/os_cosusbimpl.h"
#include "os/os_cosxml.h"
#include "os/os_cosxmltask.h"

namespace {

// Marks the thread that runs an acquisition, so that a connection change it
// causes does not wait for the spin word it holds itself.
struct OwnerMark {
  // Points at the owner word of the device state, so the mark is visible to other threads while it
  // stands.
  std::atomic<unsigned long long>* owner;
  // The earlier value is put back rather than zero, so an acquisition nested in another one on the
  // same thread leaves the outer mark intact.
  unsigned long long previous;
  explicit OwnerMark(std::atomic<unsigned long long>* a_owner) : owner(a_owner), previous(*a_owner) {
    *owner = COsThread::GetThreadId();
  }
  ~OwnerMark() { *owner = previous; }
};

}  // namespace

// Gives the lock and unlock exchanges one call for both wires. No command block is sent, just the
// data buffer, and the caller says which wire it is on.
EOSSTS OsUsbLockIo(COsUsbImpl* a_pimpl, bool a_blNetwork, EOSUSBIOCTL a_ioctl, unsigned char* a_pbData,
                   size_t a_sizeData, size_t* a_psizeTransferred, bool a_blAssumeConnected) {
  return a_blNetwork ? a_pimpl->IoctlSocket(a_ioctl, nullptr, 0, a_pbData, a_sizeData, a_psizeTransferred,
                                            a_blAssumeConnected, 0)
                     : a_pimpl->Ioctl(a_ioctl, nullptr, 0, a_pbData, a_sizeData, a_psizeTransferred,
                                      a_blAssumeConnected, 0);
}

bool OsUsbLockFileName(const OsUsbFind* a_pfind, char* a_szName, size_t a_size) {
  // The serial number comes from the device: it must not lead the name out
  // of the common folder.
  if (strchr(a_pfind->szSerialNumber, '/')) return false;
  // The masks keep vendor and product at four digits: 0x1234, 0xab and serial S1 give
  // usb123400abS1.lock. Processes find each other's lock through this name, so its form must stay
  // the same for all of them.
  int n = snprintf(a_szName, a_size, "usb%04x%04x%s.lock", (unsigned)a_pfind->lVid & 0xFFFF,
                   (unsigned)a_pfind->lPid & 0xFFFF, a_pfind->szSerialNumber);
  // A name that would be cut off is refused, as two long serial numbers could otherwise end up
  // sharing one lock.
  return n > 0 && (size_t)n < a_size && OsFileIsSafeComponent(a_szName);
}

// Opens the lock file once per object; it stays open between locks.
static EOSSTS OpenLockFile(OsUsbState* a_st) {
  OsUsbXferState* x = &a_st->osusbxfer;
  // The flag and the open file go together: DeviceLock clears the flag when it deletes the lock
  // object.
  if (x->blLockFileOpen) return OS_STS_SUCCESS;
  const char* folder = OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_COMMONDIRECTORY);
  char name[320];
  if (!OsUsbLockFileName(&a_st->posusbinfo->osusbfind, name, sizeof(name))) {
    OSLOG(OS_LOG_ERROR, "usb>>> COsUsbImpl::DeviceLock: the serial number is no file name...<%s>",
          a_st->posusbinfo->osusbfind.szSerialNumber);
    return OS_STS_FAIL;
  }
  COsFile::Create(folder);
  snprintf(x->szLockPath, sizeof(x->szLockPath), "%s/%s", folder, name);
  EOSSTS sts =
      a_st->posfileDeviceLock->Open(x->szLockPath, OS_FILEOPEN_ALWAYS, OS_FILEACCESS_READWRITE, OS_FILESHARE_READWRITE);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "usb>>> COsUsbImpl::DeviceLock: device lock deviceLock failed to open Lock file...%s %d",
          x->szLockPath, (int)sts);
    // The object is dropped and the pointer cleared, so callers must not touch posfileDeviceLock
    // after a failure from here.
    delete a_st->posfileDeviceLock;
    a_st->posfileDeviceLock = nullptr;
    return OS_STS_FAIL;
  }
  x->blLockFileOpen = true;
  return OS_STS_SUCCESS;
}

// The file layer: timed while the device stays online, else once.
EOSSTS COsUsbImplLockFile(COsUsbImpl* a_pimpl, int a_iTimeout) {
  OsUsbState* st = a_pimpl->State();
  // This has to come before the pointer is read below, because a failed open deletes the lock
  // object.
  if (OpenLockFile(st) != OS_STS_SUCCESS) return OS_STS_FAIL;
  COsFile* file = st->posfileDeviceLock;
  OSLOGDBG(OS_LOG_DEVICE, "usb>>> COsUsbImpl::DeviceLock: device lock file %s", st->osusbxfer.szLockPath);
  bool online = OsUsbConnection(st->posusbinfo) == OS_USBCONNECTION_CONNECTED;
  // A timeout of -1 becomes 0x7FFFFFFF milliseconds, roughly 24 days. The wider type keeps elapsed
  // from overflowing when an interval is added near that bound.
  long long timeout = a_iTimeout == -1 ? 0x7FFFFFFFLL : a_iTimeout;
  EOSSTS sts = OS_STS_SUCCESS;
  if (online && timeout > 0) {
    int interval = st->iDeviceLockInterval > 0 ? st->iDeviceLockInterval : 250;
    // The first try is made at once and the time is checked after each sleep. With a timeout of
    // 1000 and an interval of 250, tries fall at 0, 250, 500 and 750; the loop then ends with the
    // busy status.
    for (long long elapsed = 0;;) {
      sts = file->LockOpenFile(0, 1, 0, "devicelock.timed", true);
      OSLOGDBG(OS_LOG_DEVICE, "usbpnp>>> COsUsbImpl::DeviceLock: filelock timed            lock...%d", (int)sts);
      // Busy is the one status worth waiting on. Success and other errors both end the loop at
      // once.
      if (sts != OS_STS_BUSY) break;
      COsTime::Sleep(interval);
      elapsed += interval;
      if (elapsed >= timeout) break;
      // A device that went away during the sleep ends the wait, so the caller is not held for the
      // rest of a long timeout.
      if (OsUsbConnection(st->posusbinfo) != OS_USBCONNECTION_CONNECTED) {
        sts = OS_STS_FAIL;
        break;
      }
    }
  } else if (!online || timeout == 0) {
    // One try without waiting, for a zero timeout or a device that is not connected, whatever
    // timeout came with it.
    sts = file->LockOpenFile(0, 1, 0, "devicelock.once", true);
    OSLOGDBG(OS_LOG_DEVICE, "usbpnp>>> COsUsbImpl::DeviceLock: filelock once             lock...%d", (int)sts);
  }
  if (sts != OS_STS_SUCCESS)
    OSLOG(OS_LOG_ERROR, "usb>>> COsUsbImpl::DeviceLock: device lock failed...%d", (int)sts);
  return sts;
}

// While USB debugging is asked for, a file of the lock file's name in the
// log tree shows which devices are locked; it goes with the release.
static void OpenDebugMarker(OsUsbState* a_st) {
  // A marker already held is kept, so a second one is not opened over it.
  if (!a_st->blDebugUsb || a_st->posfileSecondLock) return;
  char folder[512], name[320], path[840];
  snprintf(folder, sizeof(folder), "%s", OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY));
  char* slash = strrchr(folder, '/');
  // When the path contains "device" its last part is cut: /var/log/device1 becomes /var/log.
  if (strstr(folder, "device") && slash) *slash = 0;
  if (!OsUsbLockFileName(&a_st->posusbinfo->osusbfind, name, sizeof(name))) return;
  snprintf(path, sizeof(path), "%s/%s", folder, name);
  COsFile* marker = new (std::nothrow) COsFile();
  // The marker is a debugging aid. If it cannot be made the pointer stays null and the device lock
  // goes ahead without it.
  if (marker && marker->Open(path, OS_FILEOPEN_TEMPORARY, OS_FILEACCESS_WRITE, OS_FILESHARE_EXCLUSIVE) != OS_STS_SUCCESS) {
    delete marker;
    marker = nullptr;
  }
  a_st->posfileSecondLock = marker;
}

// True means the lock may go on, which includes having no usable library or no connected device,
// where there is nothing to claim. False is left for a claim that was tried and refused.
static bool ClaimInterface(OsUsbState* a_st) {
  const COpenUsb* ou = a_st->popenusb;
  if (!ou || !ou->pvLibrary || !ou->pfnopenusb_is_interface_claimed ||
      OsUsbConnection(a_st->posusbinfo) != OS_USBCONNECTION_CONNECTED)
    return true;
  openusb_dev_handle_t dev = a_st->posusbinfo->u64DeviceHandle;
  uint8_t ifc = a_st->osusbopen.interface;
  // A positive answer means the interface is already claimed. Zero or an error code falls through
  // to the claim below.
  if (ou->pfnopenusb_is_interface_claimed(dev, ifc) > 0) return true;
  int32_t rc = ou->pfnopenusb_claim_interface(dev, ifc, 0);
  if (rc == OPENUSB_SUCCESS) return true;
  OSLOG(OS_LOG_ERROR, "usb>>> COsUsbImpl::DeviceLock: usb_claim_interface failed...%d %d %s",
        (int)a_st->osusbopen.configuration, (int)ifc, ou->pfnopenusb_strerror(rc));
  return false;
}

// Decides whether the scanner itself must be asked as well as the host. A network device needs a
// lock-in pipe in its description, and then either a reconnect or no socket on that pipe yet. A
// USB device needs it when its lock runs through the pipes.
static bool NeedsDeviceLayer(OsUsbState* a_st, bool a_blReconnect) {
  OsUsbInfo* info = a_st->posusbinfo;
  EOSUSBWIRE wire = info->osusbfind.eosusbwire;
  if (OsUsbIsNetworkWire(wire))
    return (a_blReconnect || !info->aposocket[OS_USBPIPE_LOCKIN]) &&
           a_st->osusbopen.apipe[OS_USBPIPE_LOCKIN].eosusbpipe == OS_USBPIPE_LOCKIN;
  return wire == OS_USBWIRE_USB && a_st->osusbxfer.blLockedThroughPipes;
}

// Takes the lock in layers: the spin word against other threads, the file against other processes,
// the interface claim, then the exchange with the scanner. Nested calls raise the count and skip
// the file. Without a device or a lock object the call succeeds and counts nothing.
EOSSTS COsUsbImpl::DeviceLock(int a_iTimeout, const char* a_szCaller, bool a_blFlag, bool a_blReconnect,
                              bool a_blLockHeld, unsigned short* a_pu16Vid, unsigned short* a_pu16Pid, bool a_blReset) {
  OsUsbState* st = m_pstate;
  OsUsbXferState* x = &st->osusbxfer;
  // Cleared before the early returns, so a caller reads zero unless the exchange fills them in.
  if (a_pu16Vid) *a_pu16Vid = 0;
  if (a_pu16Pid) *a_pu16Pid = 0;
  if (!st->posusbinfo) {
    OSLOGDBG(OS_LOG_DEVICE, "usb>>> COsUsbImpl::DeviceLock: device lock called with no device (this is okay)...");
    return OS_STS_SUCCESS;
  }
  if (!st->posfileDeviceLock) {
    OSLOGDBG(OS_LOG_DEVICE, "usb>>> COsUsbImpl::DeviceLock: device lock has been disabled...");
    return OS_STS_SUCCESS;
  }
  OsUsbSpinGuard guard(&x->pvSpinDevice, a_blLockHeld);
  // Declared after the guard, so it is destroyed first: the old owner is back in place before the
  // spin word is released.
  OwnerMark owner(&x->u64LockOwner);
  // Logged once the count can be read under the spin word.
  OSLOGDBG(OS_LOG_DEVICE, "usb>>> COsUsbImpl::DeviceLock: device lock requested...%d spin=%d ref=%d tmo=%ld <%s>",
           (int)a_blFlag, (int)a_blLockHeld, (int)st->u32LockCount, (long)a_iTimeout, a_szCaller ? a_szCaller : "");
  bool online = OsUsbConnection(st->posusbinfo) == OS_USBCONNECTION_CONNECTED;
  // The file is locked by the first holder. A connected device with a timeout below -1, such as
  // -2, skips the file and is just counted.
  if (st->u32LockCount == 0 && !(online && a_iTimeout < -1)) {
    EOSSTS sts = COsUsbImplLockFile(this, a_iTimeout);
    if (sts != OS_STS_SUCCESS) return sts;
  }
  ++st->u32LockCount;
  OSLOGDBG(OS_LOG_DEVICE, "usb>>> COsUsbImpl::DeviceLock: device locked (ref=%d)...%s %d", (int)st->u32LockCount,
           x->szLockPath, 0);
  // The marker belongs to the first lock; nested ones find the count above 1.
  if (st->u32LockCount == 1) OpenDebugMarker(st);
  // A refused claim takes down both files and resets the count, whatever it was. The open flag
  // must go with the lock object, or OpenLockFile would take a later object for an open one.
  if (!ClaimInterface(st)) {
    delete st->posfileDeviceLock;
    st->posfileDeviceLock = nullptr;
    x->blLockFileOpen = false;
    delete st->posfileSecondLock;
    st->posfileSecondLock = nullptr;
    st->u32LockCount = 0;
    return OS_STS_FAIL;
  }
  // Once the scanner has granted the lock, nested calls end here instead of asking it again, even
  // when a reconnect is requested.
  if (x->blLockPipesHeld || !NeedsDeviceLayer(st, a_blReconnect)) return OS_STS_SUCCESS;
  // The two reset calls bracket the exchange, and the second is made just after it has succeeded.
  if (a_blReset && st->posusbinfo->osusbfind.eosusbwire == OS_USBWIRE_USB) UsbResetAll(1);
  OsUsbLockExchange exchange(this, a_blReconnect, a_pu16Vid, a_pu16Pid);
  EOSSTS sts = exchange.Run();
  if (sts != OS_STS_SUCCESS) return sts;
  // Set after a successful exchange, so a failed one is tried again by the next DeviceLock.
  x->blLockPipesHeld = true;
  if (a_blReset && st->posusbinfo->osusbfind.eosusbwire == OS_USBWIRE_USB) UsbResetAll(2);
  return OS_STS_SUCCESS;
}

// Tells the scanner it is free again; failures are logged and the release
// goes on.
static EOSSTS ReleaseDeviceLayer(COsUsbImpl* a_pimpl) {
  OsUsbState* st = a_pimpl->State();
  OsUsbXferState* x = &st->osusbxfer;
  EOSUSBWIRE wire = st->posusbinfo->osusbfind.eosusbwire;
  bool net = OsUsbIsNetworkWire(wire);
  if (!(net && st->posusbinfo->aposocket[OS_USBPIPE_LOCKIN]) && !(wire == OS_USBWIRE_USB && x->blLockedThroughPipes))
    return OS_STS_SUCCESS;
  // Cleared before the exchange, so the next DeviceLock asks the scanner again however this
  // release turns out.
  x->blLockPipesHeld = false;
  COsXmlTask* task = st->posxmltaskThird;
  if (!task) return OS_STS_SUCCESS;
  task->Clear();
  // The counter is raised before use, giving this task a number different from the last one.
  task->StartTask((int)++x->u32TaskCounter, 0, nullptr);
  task->StartCommand("resourceunlock", 1);
  // The id names the lock being given back, so it may be cleared after the exchange and not
  // before.
  task->AddArgument("lockid", (unsigned int)x->u32LockId);
  task->FinalizeCommand("resourceunlock");
  task->FinalizeTask();
  OSLOGDBG(OS_LOG_DEVICE, "usb>>> COsUsbImpl::DeviceUnlock: %s", task->GetTaskBuffer());
  unsigned char* text = reinterpret_cast<unsigned char*>(task->GetTaskBuffer());
  size_t moved = 0;
  EOSSTS sts = OsUsbLockIo(a_pimpl, net, OS_USBIOCTL_LOCKOUT, text, task->Size(), &moved, false);
  if (sts == OS_STS_SUCCESS) {
    char reply[512] = {};
    // A reply is read just when the request went out. Holding back one byte of the zeroed buffer
    // keeps the text terminated for the log, with room for 511 characters.
    sts = OsUsbLockIo(a_pimpl, net, OS_USBIOCTL_LOCKIN, reinterpret_cast<unsigned char*>(reply), sizeof(reply) - 1,
                      &moved, false);
    if (sts != OS_STS_SUCCESS)
      OSLOG(OS_LOG_ERROR, "usb>>> COsUsbImpl::DeviceUnlock: failed to unlock the scanner, but we're going to keep going...%d",
            (int)sts);
    else
      OSLOGDBG(OS_LOG_DEVICE, "usb>>> COsUsbImpl::DeviceUnlock: %s", reply);
  } else {
    OSLOG(OS_LOG_ERROR, "usb>>> COsUsbImpl::DeviceUnlock: failed to unlock the scanner...%d", (int)sts);
  }
  x->u32LockId = 0;
  return OS_STS_SUCCESS;
}

// Drops one reference, and with the last one, or when forced, undoes the layers: scanner, sockets,
// file lock, marker, interface. The result is that of the file unlock; trouble with the scanner is
// logged without changing it.
EOSSTS COsUsbImpl::DeviceUnlock(bool a_blForce, bool a_blLockHeld) {
  OsUsbState* st = m_pstate;
  OsUsbXferState* x = &st->osusbxfer;
  if (!st->posusbinfo) {
    OSLOGDBG(OS_LOG_DEVICE, "usb>>> COsUsbImpl::DeviceUnlock: device unlocked (ref=%d, force=%d)...",
             (int)st->u32LockCount, (int)a_blForce);
    return OS_STS_SUCCESS;
  }
  if (!st->posfileDeviceLock) return OS_STS_SUCCESS;
  // Every release takes the spin word: a plain release must not change the
  // count under an acquisition running on another thread.
  OsUsbSpinGuard guard(&x->pvSpinDevice, a_blLockHeld);
  // A count of 2 becomes 1 and the lock stays. A count of 0 is left alone, so a surplus unlock
  // cannot wrap the unsigned count. A count of 1 goes on to the full release.
  if (!a_blForce && st->u32LockCount != 1) {
    if (st->u32LockCount >= 2) --st->u32LockCount;
    OSLOGDBG(OS_LOG_DEVICE, "usb>>> COsUsbImpl::DeviceUnlock: device unlocked (ref=%d, force=%d)...",
             (int)st->u32LockCount, (int)a_blForce);
    return OS_STS_SUCCESS;
  }
  EOSUSBWIRE wire = st->posusbinfo->osusbfind.eosusbwire;
  if (!OsUsbIsNetworkWire(wire) && wire != OS_USBWIRE_USB && wire != OS_USBPIPE_1394) {
    OSLOG(OS_LOG_ERROR, "usb>>> COsUsbImpl::DeviceUnlock: unrecognized eosusbwire...%d", (int)wire);
    FreeSockets();
    return OS_STS_FAIL;
  }
  // The scanner has to be told before the sockets go, since the exchange runs over the lock pipes
  // that FreeSockets closes.
  ReleaseDeviceLayer(this);
  FreeSockets();
  st->u32LockCount = 0;
  x->blLockPipesHeld = false;
  EOSSTS sts = OS_STS_SUCCESS;
  if (x->blLockFileOpen) {
    OSLOGDBG(OS_LOG_DEVICE, "usb>>> COsUsbImpl::DeviceUnlock: device unlocking %s", x->szLockPath);
    OSLOGDBG(OS_LOG_DEVICE, "usbpnp>>> COsUsbImpl::DeviceUnlock: filelock once/timed       unlock");
    // Releases the same single byte at offset 0 that the lock took. The file stays open, so the
    // next lock need not open it again.
    sts = st->posfileDeviceLock->UnlockOpenFile(0, 1);
  }
  delete st->posfileSecondLock;
  st->posfileSecondLock = nullptr;
  const COpenUsb* ou = st->popenusb;
  // The interface is given back when the file unlock succeeded and the device is still connected.
  if (ou && ou->pvLibrary && ou->pfnopenusb_release_interface && sts == OS_STS_SUCCESS &&
      OsUsbConnection(st->posusbinfo) == OS_USBCONNECTION_CONNECTED)
    ou->pfnopenusb_release_interface(st->posusbinfo->u64DeviceHandle, st->osusbopen.interface);
  OSLOGDBG(OS_LOG_DEVICE, "usb>>> COsUsbImpl::DeviceUnlock: device unlocked (ref=%d, force=%d)...",
           (int)st->u32LockCount, (int)a_blForce);
  return sts;
}
