// The connection state of an open device and its changes: losses found by
// transfers, OpenUSB's attach and remove events, and the pnp-list watch of
// devices the scanner service follows.  On a loss the pipes close and the
// device lock goes; on a return the device is opened and locked again; each
// time device code hears of it through its connection callback, which is
// called only after the connection spin word is released, so that a
// callback may itself transfer and reconnect.
#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>

#include "os/os_copenusb.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbimpl.h"
#include "os/os_cosusbprobe.h"

EOSSTS OsUsbConnectionCallback(OsUsbState* a_st, unsigned a_u32Event) {
  OsUsbCallbackProc proc = a_st->apfnCallback[kOsUsbDeviceCallbackRow][OS_USBCALLBACK_CONNECTIONCHANGED];
  if (!proc || a_st->osusbxfer.blClosing || a_st->blSessionEnd) return OS_STS_CONNECTION;
  OsUsbCallback record = {};
  record.u32Event = a_u32Event;
  return OsUsbInvokeCallback(a_st, kOsUsbDeviceCallbackRow, OS_USBCALLBACK_CONNECTIONCHANGED, proc, &record);
}

namespace {

bool HoldsDeviceSpin(OsUsbXferState* a_x) { return a_x->u64LockOwner == COsThread::GetThreadId(); }

}  // namespace

// What a change leaves to do once the spin word is released.
struct OsUsbConnectionChange {
  unsigned u32Event = 0;      // the callback's event, 0 for none
  bool blCloseOnFailure = false;  // a failed callback closes the reopened device again
};

static EOSSTS Connect(COsUsbImpl* a_pimpl, bool a_blQuiet, OsUsbConnectionChange* a_pchange) {
  OsUsbState* st = a_pimpl->State();
  OsUsbXferState* x = &st->osusbxfer;
  if (OsUsbConnection(st->posusbinfo) == OS_USBCONNECTION_CONNECTED) {
    a_pchange->u32Event = 3;
    return OS_STS_SUCCESS;
  }
  if (!st->blQuietDisconnect) OSLOG(OS_LOG_ERROR, "!!! Device has been added...");
  bool mine = HoldsDeviceSpin(x);
  EOSUSBWIRE wire = st->posusbinfo->osusbfind.eosusbwire;
  EOSSTS sts;
  if (OsUsbIsNetworkWire(wire)) {
    OsUsbSetConnectionState(st->posusbinfo, OS_USBCONNECTION_CONNECTED);
    sts = a_pimpl->OpenSocketAndDeviceLock(nullptr, !a_blQuiet, mine);
  } else if (wire == OS_USBWIRE_USB || wire == OS_USBPIPE_1394) {
    sts = a_pimpl->OpenAndDeviceLock(nullptr);
  } else {
    OSLOG(OS_LOG_ERROR, "OsUsbSetConnection: unrecognized eosusbwire...%d", (int)wire);
    sts = OS_STS_FAIL;
  }
  if (sts != OS_STS_SUCCESS) {
    a_pimpl->DeviceUnlock(true, mine);
    OsUsbSetConnectionState(st->posusbinfo, OS_USBCONNECTION_DISCONNECTED);
    return sts;
  }
  if (st->blQuietDisconnect) {
    st->blQuietDisconnect = false;
  } else if (!st->blSessionEnd) {
    a_pchange->u32Event = 1;
    a_pchange->blCloseOnFailure = true;
  }
  // The reopen took the lock; the device stays unlocked until its code
  // locks it again.
  if (!st->osusbopen.blNoDeviceLock && !st->blDisconnectWontUnlock) a_pimpl->DeviceUnlock(false, mine);
  return OS_STS_SUCCESS;
}

static EOSSTS Disconnect(COsUsbImpl* a_pimpl, bool a_blQuiet, bool a_blKeepLock, OsUsbConnectionChange* a_pchange) {
  OsUsbState* st = a_pimpl->State();
  OsUsbXferState* x = &st->osusbxfer;
  if (!a_blQuiet && OsUsbConnection(st->posusbinfo) == OS_USBCONNECTION_DISCONNECTED) return OS_STS_SUCCESS;
  if (!a_blQuiet) OSLOG(OS_LOG_ERROR, "!!! Device has been removed...");
  a_pimpl->Close(true, __FILE__, __LINE__);
  if (OsUsbIsNetworkWire(st->posusbinfo->osusbfind.eosusbwire)) a_pimpl->FreeSockets();
  if (a_blQuiet && x->u32TaskCounter == 0) st->blQuietDisconnect = true;
  if (!(a_blQuiet && a_blKeepLock) && !x->blRequestTaken) a_pimpl->DeviceUnlock(true, HoldsDeviceSpin(x));
  if (!a_blQuiet && !st->blSessionEnd) {
    st->blDeviceReady = false;
    a_pchange->u32Event = 2;
  }
  return OS_STS_SUCCESS;
}

// A request that found no device names the description reading it went out
// under; the reconnect renews the reading under the connection spin word, so
// the loss is taken, under the same word, only while the reading is still
// that one.  A request of a connection since renewed (the device went and
// came back while it was pending) leaves the device that came back alone.
static bool IssuedForAnotherConnection(OsUsbXferState* a_x, uint32_t a_u32IssuedFor, unsigned int a_u32Pipe) {
  if (!a_u32IssuedFor || a_u32IssuedFor == a_x->u32Description) return false;
  OSLOG(OS_LOG_INFO, "usb>>> a request of a connection since renewed found no device...%d", (int)a_u32Pipe);
  return true;
}

// The change itself.  a_u32IssuedFor is 0 for a change that concerns
// whatever connection the device has; otherwise the change is a loss found
// by a request of pipe a_u32Pipe issued under that description reading.
static EOSSTS ChangeConnection(COsUsbImpl* a_pimpl, EOSUSBCONNECTION a_eConnection, bool a_blQuiet, bool a_blKeepLock,
                               bool a_blLockHeld, uint32_t a_u32IssuedFor, unsigned int a_u32Pipe) {
  OsUsbState* st = a_pimpl->State();
  OsUsbXferState* x = &st->osusbxfer;
  OSLOGDBG(OS_LOG_INFO, "OsUsbSetConnection: %d %d %d", (int)a_eConnection, (int)a_blQuiet, (int)a_blKeepLock);
  if (!st->posusbinfo) {
    OSLOG(OS_LOG_ERROR, "OsUsbSetConnection: m_posusbinfo is NULL...");
    return OS_STS_FAIL;
  }
  if (x->blClosing) {
    OSLOGDBG(OS_LOG_INFO, "OsUsbSetConnection: m_vblIsClosing is true, so skip connection changes...");
    return OS_STS_SUCCESS;
  }
  if (x->blDisableSetConnection) {
    OSLOGDBG(OS_LOG_INFO, "OsUsbSetConnection: m_blDisableOsUsbSetConnection is true, so skip connection changes...");
    return OS_STS_SUCCESS;
  }
  OsUsbConnectionChange change;
  EOSSTS sts;
  {
    OsUsbSpinGuard guard(&x->pvSpinConnection, a_blLockHeld);
    if (a_eConnection == OS_USBCONNECTION_CONNECTED) {
      sts = Connect(a_pimpl, a_blQuiet, &change);
    } else if (a_eConnection == OS_USBCONNECTION_DISCONNECTED) {
      if (IssuedForAnotherConnection(x, a_u32IssuedFor, a_u32Pipe)) return OS_STS_SUCCESS;
      sts = Disconnect(a_pimpl, a_blQuiet, a_blKeepLock, &change);
    } else {
      OSLOG(OS_LOG_ERROR, "OsUsbSetConnection: unrecognized a_eosusbconnection...%d", (int)a_eConnection);
      return OS_STS_FAIL;
    }
  }
  if (!change.u32Event) return sts;
  EOSSTS cb = OsUsbConnectionCallback(st, change.u32Event);
  if (change.u32Event == 3) return cb;
  if (cb == OS_STS_CONNECTION || cb == OS_STS_SUCCESS) return sts;
  OSLOG(OS_LOG_ERROR, "!!! OS_USBCALLBACK_CONNECTIONCHANGED callback failed...%d", (int)cb);
  if (change.blCloseOnFailure) {
    a_pimpl->Close(true, __FILE__, __LINE__);
    OsUsbSetConnectionState(st->posusbinfo, OS_USBCONNECTION_DISCONNECTED);
  }
  return cb;
}

EOSSTS COsUsbImpl::OsUsbSetConnection(EOSUSBCONNECTION a_eConnection, bool a_blQuiet, bool a_blKeepLock,
                                      bool a_blLockHeld) {
  return ChangeConnection(this, a_eConnection, a_blQuiet, a_blKeepLock, a_blLockHeld, 0, 0);
}

EOSSTS OsUsbRequestFoundNoDevice(COsUsbImpl* a_pimpl, unsigned int a_u32Pipe, uint32_t a_u32IssuedFor) {
  return ChangeConnection(a_pimpl, OS_USBCONNECTION_DISCONNECTED, false, false, false, a_u32IssuedFor, a_u32Pipe);
}

// ---------------------------------------------------------------------------
// OpenUSB's attach and remove events.

int COsUsbImpl::OsUsbPnpEventFriend(openusb_handle_t, openusb_devid_t a_devid, int a_iEvent, void* a_pvArg) {
  if (a_pvArg) static_cast<COsUsbImpl*>(a_pvArg)->PnpEvent(a_devid, a_iEvent);
  return 0;
}

namespace {

// True when an attached device is the opened one: same ids and, when both
// report one, the same serial number, so that a second scanner of the same
// model does not take the device's place.
bool IsOurDevice(const COpenUsb* a_ou, openusb_devid_t a_devid, const usb_device_desc& a_desc,
                 const OsUsbFind& a_find) {
  if (!a_desc.idVendor || !a_desc.idProduct || a_desc.idVendor != (uint16_t)a_find.lVid ||
      a_desc.idProduct != (uint16_t)a_find.lPid)
    return false;
  if (!a_ou->pfnopenusb_get_device_data) return true;
  openusb_dev_data_t* data = nullptr;
  if (a_ou->pfnopenusb_get_device_data(a_ou->handle, a_devid, 0, &data) != OPENUSB_SUCCESS || !data) return true;
  char serial[256] = "";
  if (data->serialnumber) GnuConvertString(serial, sizeof(serial), data->serialnumber);
  a_ou->pfnopenusb_free_device_data(data);
  const char* known = a_find.szSerialNumber;
  bool unknown = !known[0] || !strcmp(known, "0000000000000000");
  return !serial[0] || unknown || !strcmp(serial, known);
}

}  // namespace

void COsUsbImpl::PnpEvent(openusb_devid_t a_devid, int a_iEvent) {
  OsUsbState* st = m_pstate;
  OSLOGDBG(OS_LOG_INFO, "USB Event (%s) Received for Dev Id %d", a_iEvent == 0 ? "USB_ATTACH" : "USB_REMOVE",
           (int)a_devid);
  const COpenUsb* ou = st->popenusb;
  if (!ou || !ou->pvLibrary || !ou->handle || !st->posusbinfo) return;
  OsUsbInfo* info = st->posusbinfo;
  if (a_iEvent == 0) {
    usb_device_desc desc = {};
    bool read = false;
    for (int attempt = 0; attempt < 300 && !read; ++attempt) {
      int32_t rc = ou->pfnopenusb_parse_device_desc(ou->handle, a_devid, nullptr, 0, &desc);
      read = rc == OPENUSB_SUCCESS;
      if (read) break;
      OSLOG(OS_LOG_ERROR, "usb>>> Unable to Get Device Descriptor on USB_ATTACH (will retry): %d", (int)rc);
      OSLOG(OS_LOG_ERROR, "usb>>> %s", ou->pfnopenusb_strerror(rc));
      COsTime::Sleep(100);
    }
    if (!read || !IsOurDevice(ou, a_devid, desc, info->osusbfind)) return;
    info->u64Devid = a_devid;
    if (OsUsbConnection(info) == OS_USBCONNECTION_CONNECTED) return;
    OSLOG(OS_LOG_ERROR, "!!! Device has been added...%d", (int)a_devid);
    OsUsbSetConnection(OS_USBCONNECTION_CONNECTED, false, false, false);
  } else if (a_iEvent == 1) {
    if (info->u64Devid != a_devid || OsUsbConnection(info) == OS_USBCONNECTION_DISCONNECTED) return;
    OSLOG(OS_LOG_ERROR, "!!! Device has been removed...%d", (int)a_devid);
    OsUsbSetConnection(OS_USBCONNECTION_DISCONNECTED, false, false, false);
  } else {
    OSLOG(OS_LOG_ERROR, "Unhandled USB Event: %d", a_iEvent);
  }
}

// ---------------------------------------------------------------------------
// The pnp-list watch of a network device.

static EOSSTS MonitorPnpListLaunchpad(void* a_pvOsFile) {
  COsFile* file = static_cast<COsFile*>(a_pvOsFile);
  bool initial = false;
  void* argument = nullptr;
  if (!file || file->MonitorGetInfo(&initial, nullptr, 0, nullptr, nullptr, &argument) != OS_STS_SUCCESS) return OS_STS_SUCCESS;
  if (!initial && argument) static_cast<COsUsbImpl*>(argument)->MonitorPnpList(file);
  return OS_STS_SUCCESS;
}

static bool RunsAsScannerService() {
  std::string application = OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_APPLICATION);
  for (char& c : application) c = (char)tolower((unsigned char)c);
  return application.find("vsscannerservice") != std::string::npos || IsQuortstAsVsScannerService();
}

EOSSTS OsUsbWatchPnpList(COsUsbImpl* a_pimpl) {
  OsUsbState* st = a_pimpl->State();
  if (!st->posfileMonitor) {
    OSLOGDBG(OS_LOG_INFO, "usb>>> The COsUsb monitor has been turned off...");
    return OS_STS_SUCCESS;
  }
  if (st->blPnpListMonitor || RunsAsScannerService()) return OS_STS_SUCCESS;
  char* config = COsUsb::DeviceConfig(nullptr);
  bool useNew = UseNewPnpList(config);
  OsMemFree(config);
  std::string folder = OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_ROOTCOMMONDIRECTORYSHARED);
  std::string file = "pnp.list";
  if (useNew) {
    char lists[512];
    OsUsbListsFolder(lists, sizeof lists);
    folder = lists;
    file = std::string(OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL)) + ".pnp.list";
  }
  EOSSTS sts = st->posfileMonitor->MonitorStart("COsUsbImpl::OpenSocketAndDeviceLock(pnp.list)", folder.c_str(),
                                                file.c_str(), MonitorPnpListLaunchpad, a_pimpl);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "usb>>> MonitorStart failed...");
    return sts;
  }
  st->blPnpListMonitor = true;
  return OS_STS_SUCCESS;
}

EOSSTS COsUsbImpl::MonitorPnpList(COsFile* a_posfile) {
  OsUsbState* st = m_pstate;
  OsUsbFind record = {};
  bool online = st->posusbprobe && st->posusbprobe->Online(&record, a_posfile);
  OsUsbInfo* info = st->posusbinfo;
  if (info && record.eosusbwire == info->osusbfind.eosusbwire) {
    if (record.szDeviceFileName[0])
      memcpy(info->osusbfind.szDeviceFileName, record.szDeviceFileName, sizeof(record.szDeviceFileName));
    if (record.szMdnsName[0]) memcpy(info->osusbfind.szMdnsName, record.szMdnsName, sizeof(record.szMdnsName));
  }
  auto relock = [&] {
    if (!st->blRelockNeeded.exchange(false)) return;
    DeviceLock(30000, "MonitorPnpList", false, false, false, nullptr, nullptr, false);
  };
  if (online && info && record.eosusbwire && record.eosusbwire != info->osusbfind.eosusbwire) {
    if (Reopen(&record) == OS_STS_SUCCESS) relock();
    return OS_STS_SUCCESS;
  }
  EOSSTS sts;
  if (online) {
    relock();
    // The change takes the connection spin word itself, so that the
    // callback runs after its release.
    sts = OsUsbSetConnection(OS_USBCONNECTION_CONNECTED, false, false, false);
    if (sts == OS_STS_SUCCESS) return OS_STS_SUCCESS;
  } else {
    OsUsbSetConnection(OS_USBCONNECTION_DISCONNECTED, false, false, false);
  }
  if (info && IsDeviceLocked() > 0) {
    st->blRelockNeeded = true;
    DeviceUnlock(true, false);
  }
  return OS_STS_SUCCESS;
}
