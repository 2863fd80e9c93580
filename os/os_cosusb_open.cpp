// Opening a found device: the open entry with its checks, the USB open
// (device lock, OpenUSB device, configuration, interface, alternate setting,
// endpoints, completion events, hot-plug callbacks, pipe reset, event
// thread) and the reopen of a device that came back.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <shared_mutex>

#include "os/os_copenusb.h"
#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cossync.h"
#include "os/os_costime.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbimpl.h"

namespace {

// Set for the whole USB open: a connection change (hot-plug or pnp-list
// watch) does not act while it runs.
class OpeningFlag {
 public:
  // Cleared in the destructor, so each early return of OpenAndDeviceLock lifts the hold as well.
  // It is a plain flag and not a count: a second guard nested inside the first would lift the hold
  // when the inner one ends.
  explicit OpeningFlag(OsUsbXferState* a_x) : m_x(a_x) { m_x->blDisableSetConnection = true; }
  ~OpeningFlag() { m_x->blDisableSetConnection = false; }
  OpeningFlag(const OpeningFlag&) = delete;
  OpeningFlag& operator=(const OpeningFlag&) = delete;

 private:
  OsUsbXferState* m_x;
};

bool IsLockPipe(uint32_t a_u32Pipe) { return a_u32Pipe == OS_USBPIPE_LOCKIN || a_u32Pipe == OS_USBPIPE_LOCKOUT; }

// Looks at the pipe id stored in each entry, not at the entry's position. OpenAndDeviceLock keeps
// the answer in blLockEndpoints, which decides whether the device lock is taken before the USB
// open or after it.
bool NamesLockPipe(const OsUsbOpen* a_popen) {
  for (int i = 0; i < 13; ++i)
    if (IsLockPipe(a_popen->apipe[i].eosusbpipe)) return true;
  return false;
}

void LogOpenUsb(const COpenUsb* a_ou, int32_t a_rc) {
  if (a_ou->pfnopenusb_strerror) OSLOG(OS_LOG_ERROR, "usb>>> %s", a_ou->pfnopenusb_strerror(a_rc));
}

// The empty text stands in when the library has no strerror entry, so the result can go straight
// into a %s.
const char* Strerror(const COpenUsb* a_ou, int32_t a_rc) {
  return a_ou->pfnopenusb_strerror ? a_ou->pfnopenusb_strerror(a_rc) : "";
}

// The device lock through the lock file, tried while it answers busy: six
// tries a second apart.
EOSSTS LockWithRetries(COsUsbImpl* a_pimpl) {
  OsUsbState* st = a_pimpl->State();
  EOSSTS sts = OS_STS_BUSY;
  for (int attempt = 1; attempt <= 6; ++attempt) {
    sts = a_pimpl->DeviceLock(st->osusbopen.iLockTimeout, "OpenAndDeviceLock", false, false, false, nullptr, nullptr,
                              false);
    // Only a busy answer is worth another try; success or another error ends the loop at once. The
    // sixth busy answer leaves here too, so there are at most five one-second sleeps, besides the
    // time each DeviceLock call takes.
    if (sts != OS_STS_BUSY || attempt == 6) break;
    OSLOG(OS_LOG_ERROR, "usb>>> unable to acquire device lock...<busy>");
    COsTime::Sleep(1000);
  }
  if (sts != OS_STS_SUCCESS) OSLOG(OS_LOG_ERROR, "usb>>> unable to acquire device lock...<%d>", (int)sts);
  return sts;
}

// OpenUSB reports attach and remove to the body from here on.
void WatchHotPlug(COsUsbImpl* a_pimpl) {
  const COpenUsb* ou = a_pimpl->State()->popenusb;
  // A library without the callback entry is not an error: the device opens, only without hot-plug
  // reports.
  if (!ou || !ou->handle || !ou->pfnopenusb_set_event_callback) return;
  for (int event = 0; event <= 1; ++event) {
    // The library gets the bare pointer of this body as the callback argument, so the body has to
    // outlive the registration. If one event can't be registered, that is logged, the other is
    // still tried and the open goes on.
    int32_t rc = ou->pfnopenusb_set_event_callback(ou->handle, event, COsUsbImpl::OsUsbPnpEventFriend, a_pimpl);
    if (rc != OPENUSB_SUCCESS) OSLOG(OS_LOG_ERROR, "Unable to set event callback: %d:%s", (int)rc, Strerror(ou, rc));
  }
}

// Steps of the OpenUSB open; each logs its own failure and returns 1.
struct UsbOpen {
  COsUsbImpl* pimpl;
  OsUsbState* st;
  const COpenUsb* ou;
  OsUsbInfo* info;
  usb_config_desc cfg;

  // Checks the caller's configuration, interface and alternate setting against the descriptors
  // before the device is touched: the calls here go by device id and need no open handle. It also
  // fills cfg, whose interface count DiscoverEndpoints uses later, so it has to run first.
  EOSSTS Describe() {
    OsUsbOpen* open = &st->osusbopen;
    usb_device_desc dev = {};
    int32_t rc = ou->pfnopenusb_parse_device_desc
                     ? ou->pfnopenusb_parse_device_desc(ou->handle, info->u64Devid, nullptr, 0, &dev)
                     : OPENUSB_NOT_SUPPORTED;
    if (rc != OPENUSB_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "usb>>> openusb_parse_device_desc: unable to get device descriptor: %d", (int)rc);
      LogOpenUsb(ou, rc);
      return OS_STS_FAIL;
    }
    // Configurations count from 1 here and from 0 in the descriptor calls. With bNumConfigurations
    // at 2, the values 1 and 2 pass and are sent as index 0 and 1, while 0 and 3 are refused.
    if (!open->configuration || open->configuration > dev.bNumConfigurations) {
      OSLOG(OS_LOG_ERROR, "usb>>> bad configuration...%d >= %d", (int)open->configuration, (int)dev.bNumConfigurations);
      return OS_STS_FAIL;
    }
    rc = ou->pfnopenusb_parse_config_desc(ou->handle, info->u64Devid, nullptr, 0, open->configuration - 1, &cfg);
    if (rc != OPENUSB_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "usb>>> openusb_parse_config_desc: unable to get config descriptor: %d", (int)rc);
      return OS_STS_FAIL;
    }
    // Interfaces count from 0, so the count itself is already out of range: with one interface
    // only 0 passes.
    if (open->interface >= cfg.bNumInterfaces) {
      OSLOG(OS_LOG_ERROR, "usb>>> bad interface...%d %d >= %d", (int)open->configuration, (int)open->interface,
            (int)cfg.bNumInterfaces);
      return OS_STS_FAIL;
    }
    usb_interface_desc ifc = {};
    rc = ou->pfnopenusb_parse_interface_desc(ou->handle, info->u64Devid, nullptr, 0, open->configuration - 1,
                                             open->interface, open->alternate, &ifc);
    if (rc != OPENUSB_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "usb>>> openusb_parse_interface_desc: unable to get interface descriptor: %d", (int)rc);
      return OS_STS_FAIL;
    }
    // The default control endpoint is not counted in bNumEndpoints, so zero means that there is
    // nothing to carry bulk or interrupt transfers.
    if (!ifc.bNumEndpoints) {
      OSLOG(OS_LOG_ERROR, "usb>>> no endponts...%d %d %d", (int)open->configuration, (int)open->interface,
            (int)open->alternate);
      return OS_STS_FAIL;
    }
    return OS_STS_SUCCESS;
  }

  EOSSTS OpenDevice() {
    // A reopen finds the handle of the device that went away: it is let go.
    if (info->u64DeviceHandle && ou->pfnopenusb_close_device) ou->pfnopenusb_close_device(info->u64DeviceHandle);
    // Zeroed before the new open is tried. If that open fails, the field must not keep a handle
    // already closed, or the next OpenDevice would close it a second time.
    info->u64DeviceHandle = 0;
    openusb_dev_handle_t handle = 0;
    int32_t rc = ou->pfnopenusb_open_device ? ou->pfnopenusb_open_device(ou->handle, info->u64Devid, 0, &handle)
                                            : OPENUSB_NOT_SUPPORTED;
    if (rc != OPENUSB_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "usb>>> openusb_open_device failed...%d", (int)rc);
      return OS_STS_FAIL;
    }
    info->u64DeviceHandle = handle;
    // Marked connected as soon as there is a handle, before configuration and claim. When a later
    // step fails, OpenAndDeviceLock goes through FailOpen, whose Close has to undo this.
    OsUsbSetConnectionState(info, OS_USBCONNECTION_CONNECTED);
    return OS_STS_SUCCESS;
  }

  // The order is fixed by USB: the configuration is chosen first, then the interface is claimed,
  // and only a claimed interface can have its alternate setting changed.
  EOSSTS Configure() {
    const OsUsbOpen* open = &st->osusbopen;
    openusb_dev_handle_t dev = info->u64DeviceHandle;
    uint8_t current = 0;
    int32_t rc = ou->pfnopenusb_get_configuration(dev, &current);
    if (rc != OPENUSB_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "usb>>> usb_get_configuration failed...%s", Strerror(ou, rc));
      return OS_STS_FAIL;
    }
    // A device in a configuration above 1 was put there on purpose.
    if (current <= 1 && OsUsbCfgLong(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_OPENUSBSETCONFIGURATION) &&
        current != open->configuration) {
      // Configuration 0 puts the device back to its unconfigured state before the wanted one is
      // chosen. A failure here is only logged, since the second call decides whether the open can
      // go on.
      rc = ou->pfnopenusb_set_configuration(dev, 0);
      if (rc != OPENUSB_SUCCESS) OSLOG(OS_LOG_ERROR, "usb>>> usb_set_configuration failed...%d %s", 0, Strerror(ou, rc));
      rc = ou->pfnopenusb_set_configuration(dev, open->configuration);
      if (rc != OPENUSB_SUCCESS) {
        OSLOG(OS_LOG_ERROR, "usb>>> usb_set_configuration failed...%d %s", (int)open->configuration, Strerror(ou, rc));
        return OS_STS_FAIL;
      }
    }
    rc = ou->pfnopenusb_claim_interface(dev, open->interface, 0);
    if (rc != OPENUSB_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "usb>>> usb_claim_interface failed...%d %d %s", (int)open->configuration,
            (int)open->interface, Strerror(ou, rc));
      return OS_STS_FAIL;
    }
    // Without this setting the alternate setting is neither read nor changed, and the claimed
    // interface is used as it stands.
    if (!OsUsbCfgLong(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_OPENUSBSETALTSETTING)) return OS_STS_SUCCESS;
    // Starts at 0 because a failed read below does not end the step. If the read writes nothing, a
    // wanted setting of 0 counts as already in place and another value is still set explicitly.
    uint8_t alternate = 0;
    rc = ou->pfnopenusb_get_altsetting(dev, open->interface, &alternate);
    if (rc != OPENUSB_SUCCESS)
      OSLOG(OS_LOG_ERROR, "usb>>> usb_get_altsetting failed...%d %d %d %s", (int)open->configuration,
            (int)open->interface, (int)open->alternate, Strerror(ou, rc));
    if (alternate == open->alternate) return OS_STS_SUCCESS;
    rc = ou->pfnopenusb_set_altsetting(dev, open->interface, open->alternate);
    if (rc != OPENUSB_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "usb>>> usb_set_altsetting failed...%d %d %d %s", (int)open->configuration,
            (int)open->interface, (int)open->alternate, Strerror(ou, rc));
      return OS_STS_FAIL;
    }
    return OS_STS_SUCCESS;
  }

  // A bulk-interrupt entry becomes the interrupt line.
  static void MoveToInterruptLine(OsUsbOpen* a_open) {
    OsUsbOpenPipe& from = a_open->apipe[OS_USBPIPE_BULKINTERRUPT];
    OsUsbOpenPipe& to = a_open->apipe[OS_USBPIPE_INTERRUPT];
    // The whole entry is copied first, so that endpoint, socket port and remaining flags move
    // along, and then relabelled. The old entry is wiped last; otherwise the same endpoint would
    // stand under two pipes. Whatever the interrupt entry held before is overwritten.
    to = from;
    to.eosusbpipe = OS_USBPIPE_INTERRUPT;
    to.flags &= ~OS_USBPIPEFLAGS_BULKINTERRUPT;
    memset(&from, 0, sizeof(from));
  }

  // An entry counts only if it is labelled with its own pipe id, so wiped entries drop out. The
  // direction bit is masked off: an entry holding 0x82 or 0x02 matches number 2 in both cases.
  static bool Matches(const OsUsbOpenPipe& a_pipe, uint32_t a_u32Id, uint8_t a_u8Number) {
    return a_pipe.eosusbpipe == a_u32Id && (a_pipe.endpoint & 0x0F) == a_u8Number;
  }

  // Fits one endpoint of the device to the pipe table the caller described. The table says which
  // pipes are wanted on which endpoint number; the descriptor only confirms, moves or refreshes
  // entries, and an endpoint that no entry names changes nothing.
  void TakeEndpoint(const usb_endpoint_desc& a_ep) {
    OsUsbOpen* open = &st->osusbopen;
    // The low four bits are the number and the top bit the direction: 0x82 is endpoint 2 towards
    // the host, 0x02 is endpoint 2 towards the device.
    uint8_t number = a_ep.bEndpointAddress & 0x0F;
    bool in = (a_ep.bEndpointAddress & 0x80) != 0;
    // The low two bits give the transfer type: 3 is interrupt, 2 is bulk, 1 is isochronous and 0
    // is control.
    switch (a_ep.bmAttributes & 3) {
      case 3:
        if (!in) return;
        // A real interrupt endpoint wins. If the interrupt entry already names it, the
        // bulk-interrupt entry is dropped whatever it holds; if only the bulk-interrupt entry
        // names it, that entry is moved over.
        if (Matches(open->apipe[OS_USBPIPE_INTERRUPT], OS_USBPIPE_INTERRUPT, number))
          memset(&open->apipe[OS_USBPIPE_BULKINTERRUPT], 0, sizeof(OsUsbOpenPipe));
        else if (Matches(open->apipe[OS_USBPIPE_BULKINTERRUPT], OS_USBPIPE_BULKINTERRUPT, number))
          MoveToInterruptLine(open);
        return;
      case 2:
        // The loop goes on after a match, because several pipes may share one endpoint number and
        // each of them has to be looked at.
        for (unsigned id = OS_USBPIPE_BULKIN; id <= OS_USBPIPE_BULKOUTINTERRUPT; ++id) {
          OsUsbOpenPipe& pipe = open->apipe[id];
          if (!Matches(pipe, id, number)) continue;
          if (id == OS_USBPIPE_BULKINTERRUPT) {
            MoveToInterruptLine(open);
          } else if (id != OS_USBPIPE_MGRIN && id != OS_USBPIPE_MGROUT && id != OS_USBPIPE_CONTROL &&
                     OsUsbIsOutPipe(id) != in) {
            OsUsbSetPipeEndpoint(pipe, number);
          }
        }
        return;
      default:
        // Only logged: the endpoint is left out of the table and the open continues.
        OSLOG(OS_LOG_ERROR, "usb>>> transfer_type...UNSUPPORTED, %s, %d", (a_ep.bmAttributes & 3) ? "isochronous" : "control",
              (int)(a_ep.bmAttributes & 3));
        OSLOG(OS_LOG_ERROR, "usb>>> endpoint...%x", (unsigned)a_ep.bEndpointAddress);
    }
  }

  // Goes through every interface of the configuration, not just the claimed one, and asks each for
  // the same alternate setting. One descriptor that can't be read fails the whole open.
  EOSSTS DiscoverEndpoints() {
    OsUsbOpen* open = &st->osusbopen;
    // Endpoint 0 exists on each USB device but has no endpoint descriptor, so the loops below
    // would not come across it.
    OsUsbSetPipeEndpoint(open->apipe[OS_USBPIPE_CONTROL], 0);
    for (uint8_t i = 0; i < cfg.bNumInterfaces; ++i) {
      usb_interface_desc ifc = {};
      int32_t rc = ou->pfnopenusb_parse_interface_desc(ou->handle, info->u64Devid, nullptr, 0,
                                                       open->configuration - 1, i, open->alternate, &ifc);
      if (rc != OPENUSB_SUCCESS) {
        OSLOG(OS_LOG_ERROR, "usb>>> unable to get interface descriptor: %d", (int)rc);
        return OS_STS_FAIL;
      }
      for (uint8_t e = 0; e < ifc.bNumEndpoints; ++e) {
        usb_endpoint_desc ep = {};
        rc = ou->pfnopenusb_parse_endpoint_desc(ou->handle, info->u64Devid, nullptr, 0, open->configuration - 1, i,
                                                open->alternate, e, &ep);
        if (rc != OPENUSB_SUCCESS) {
          OSLOG(OS_LOG_ERROR, "usb>>> unable to get endpoint descriptor: %d", (int)rc);
          return OS_STS_FAIL;
        }
        TakeEndpoint(ep);
      }
    }
    return OS_STS_SUCCESS;
  }

  void Dump() {
    if (!g_poslog || !g_poslog->GetDebugLevel()) return;
    OSLOGDBG(OS_LOG_DEVICE, "DMP : OsUsbOpen (internal)");
    for (unsigned i = 0; i < OS_USBPIPE_PIPELAST + 1; ++i) {
      const OsUsbOpenPipe& pipe = st->osusbopen.apipe[i];
      OSLOGDBG(OS_LOG_DEVICE, "DMP : Index #:                %d", (int)i);
      OSLOGDBG(OS_LOG_DEVICE, "DMP : Endpoint #:             ....%d", (int)pipe.endpoint);
      // The name table is indexed by the id stored in the entry, which comes from the description,
      // so it is checked against the last pipe first.
      OSLOGDBG(OS_LOG_DEVICE, "DMP : Pipe:                   ....%s",
               pipe.eosusbpipe <= OS_USBPIPE_PIPELAST ? s_aosusblookuppipe[pipe.eosusbpipe].szName : "?");
      OSLOGDBG(OS_LOG_DEVICE, "DMP : Flag:                   ....0x%x", (unsigned)pipe.flags);
      OSLOGDBG(OS_LOG_DEVICE, "DMP : SocketPort:             ....%s", pipe.socketport);
    }
  }

  void CreateEvents() {
    for (OsUsbPipeIo& pio : st->osusbxfer.apipe) {
      // A pipe that already has its event keeps it, so a reopen on the same state neither leaks
      // the old object nor swaps it under a user.
      if (pio.possyncDone) continue;
      COsSync* sync = new (std::nothrow) COsSync();
      if (sync && sync->EventCreate(nullptr, nullptr, false) != OS_STS_SUCCESS) {
        // An event that can't be created leaves possyncDone null for that pipe. The open does not
        // fail for it, so null is a state that code using the event can meet.
        delete sync;
        sync = nullptr;
      }
      pio.possyncDone = sync;
    }
  }


  // Two settings choose the kind of reset. A first setting of 0 turns it off, even when the second
  // is 2, because it is tested first. A 2 in either one resets the whole device in one call, and
  // other values clear the halt state pipe by pipe.
  EOSSTS ResetPipes() {
    long reset = OsUsbCfgLong(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_USBRESET);
    long reset32 = OsUsbCfgLong(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_USBRESET32);
    openusb_dev_handle_t dev = info->u64DeviceHandle;
    if (reset == 0) {
      OSLOGDBG(OS_LOG_DEVICE, "usb>>> IOCTL_RESET_PIPE is disabled (returning success and continuing)...");
      return OS_STS_SUCCESS;
    }
    if (reset == 2 || reset32 == 2) {
      if (st->blSimulation || !ou->pfnopenusb_reset)
        OSLOGDBG(OS_LOG_DEVICE, "usb>>> IOCTL_RESET_PIPE (openusb_reset)...not run (%p %d)",
                 (void*)ou->pfnopenusb_reset, (int)st->blSimulation);
      else
        ou->pfnopenusb_reset(dev);
      return OS_STS_SUCCESS;
    }
    for (unsigned id = OS_USBPIPE_BULKIN; id <= OS_USBPIPE_BULKOUTINTERRUPT; ++id) {
      const OsUsbOpenPipe& pipe = st->osusbopen.apipe[id];
      // An entry without a pipe id or with endpoint 0 is not in use. The control pipe is left out,
      // so only the data, interrupt and similar pipes have a halt cleared.
      if (!pipe.eosusbpipe || !pipe.endpoint || id == OS_USBPIPE_CONTROL) continue;
      if (pipe.eosusbpipe < OS_USBPIPE_BULKIN || pipe.eosusbpipe > OS_USBPIPE_BULKOUTINTERRUPT) {
        OSLOG(OS_LOG_ERROR, "usb>>> unrecognized pipe...%d", (int)pipe.eosusbpipe);
        return OS_STS_FAIL;
      }
      // Clearing a halt needs a different handle from the OpenUSB one, so it is looked up from it.
      // In simulation, or when either library entry is missing, the pipe is skipped and the open
      // still succeeds.
      void* handle = ou->pfnusbi_find_handle && !st->blSimulation ? ou->pfnusbi_find_handle(dev) : nullptr;
      if (!handle || !ou->pfnusb_clear_halt) {
        OSLOGDBG(OS_LOG_DEVICE, "usb>>> Reset (skipped)...%d %p %p %d", (int)id, (void*)ou->pfnusbi_find_handle,
                 (void*)ou->pfnusb_clear_halt, (int)st->blSimulation);
        continue;
      }
      // The table keeps the bare endpoint number, but the call wants the address with its
      // direction bit: endpoint 2 becomes 0x82 for an in pipe and stays 0x02 for an out pipe.
      uint8_t address = (uint8_t)(pipe.endpoint | (OsUsbIsOutPipe(id) ? 0 : 0x80));
      OSLOGDBG(OS_LOG_DEVICE, "usb>>> Reset (ClearHalt)...%d", (int)id);
      ou->pfnusb_clear_halt(handle, address);
    }
    return OS_STS_SUCCESS;
  }
};

}  // namespace

// A failed open leaves the device closed and, unless the description asked
// for no lock, unlocked: the close runs as for an open device.
// A reopen (no description given) keeps the body's description and its
// hot-plug watch, so that the device can be reopened when it comes back
// once more; and the closing mark of this close goes with it, or later
// changes of the device would be ignored.
static EOSSTS FailOpen(COsUsbImpl* a_pimpl, EOSSTS a_sts, bool a_blReopen) {
  OsUsbState* st = a_pimpl->State();
  // Read before Close, like the copy below, so that the decision to unlock does not rest on what
  // the close leaves of the description.
  bool skipLock = st->osusbopen.blNoDeviceLock != 0;
  // Only a reopen needs the copy. If there is no memory for it, the failure ends like that of a
  // first open, without the description or the watch being put back.
  OsUsbOpen* kept = a_blReopen ? static_cast<OsUsbOpen*>(malloc(sizeof(OsUsbOpen))) : nullptr;
  if (kept) memcpy(kept, &st->osusbopen, sizeof(OsUsbOpen));
  st->u32Open = 1;
  a_pimpl->Close(false, "OpenAndDeviceLock", __LINE__);
  if (kept) {
    memcpy(&st->osusbopen, kept, sizeof(OsUsbOpen));
    WatchHotPlug(a_pimpl);
  }
  free(kept);
  st->osusbxfer.blClosing = false;
  if (!skipLock) a_pimpl->DeviceUnlock(true, false);
  return a_sts;
}

// Opens over USB. A null description means a reopen with the one the body already holds, which is
// also the only call allowed while the device counts as open. The order is description, lock file,
// device, endpoints, events, hot-plug watch, lock through the endpoints, pipe reset and event
// thread; once the lock file step is passed, failures are undone by FailOpen.
EOSSTS COsUsbImpl::OpenAndDeviceLock(OsUsbOpen* a_posusbopen) {
  OsUsbState* st = m_pstate;
  OsUsbXferState* x = &st->osusbxfer;
  if (!st->posusbinfo) {
    OSLOG(OS_LOG_ERROR, "usb>>> must call GetFirst first...");
    return OS_STS_FAIL;
  }
  if (st->u32Open && a_posusbopen) {
    OSLOG(OS_LOG_ERROR, "usb>>> device is already open...");
    return OS_STS_FAIL;
  }
  OpeningFlag opening(x);
  if (a_posusbopen) {
    EOSSTS sts = OsUsbTakeDescription(st, a_posusbopen, true);
    if (sts != OS_STS_SUCCESS) return sts;
    st->blLockEndpoints = NamesLockPipe(a_posusbopen);
  }
  // Read from the body's own copy, so a reopen follows the choice made in the first open.
  bool skipLock = st->osusbopen.blNoDeviceLock != 0;
  // The lock file needs no device, so that lock is taken before the device is touched. A device
  // with lock pipes is locked further down, once its interface is claimed and its endpoints are
  // known.
  if (!st->blLockEndpoints && !skipLock) {
    EOSSTS sts = LockWithRetries(this);
    // Returns without FailOpen, since nothing has been opened yet.
    if (sts != OS_STS_SUCCESS) return sts;
  }
  // A simulated device skips the OpenUSB steps altogether, but the chunk size and the event thread
  // below are set up for it as well.
  if (st->blSimulation) {
    st->u32Open = 1;
    OsUsbSetConnectionState(st->posusbinfo, OS_USBCONNECTION_CONNECTED);
  } else {
    const COpenUsb* ou = st->popenusb;
    if (!ou || !ou->pvLibrary || !ou->handle) {
      OSLOG(OS_LOG_ERROR, "usb>>> openusb is not loaded...");
      return FailOpen(this, OS_STS_FAIL, !a_posusbopen);
    }
    UsbOpen open = {this, st, ou, st->posusbinfo, {}};
    EOSSTS sts;
    {
      // Held exclusively while the steps rewrite the device record and the pipe table, so that
      // holders of the shared side see the old or the new state and no mix. The block ends before
      // FailOpen, so Close runs without this lock.
      std::unique_lock<std::shared_mutex> description(st->osusbxfer.mutexDescription);
      sts = open.Describe();
      if (sts == OS_STS_SUCCESS) sts = open.OpenDevice();
      if (sts == OS_STS_SUCCESS) sts = open.Configure();
      if (sts == OS_STS_SUCCESS && GnuGetInfo(ou->handle, st->posusbinfo->u64Devid, st->posusbinfo) != OS_STS_SUCCESS)
        sts = OS_STS_FAIL;
      if (sts == OS_STS_SUCCESS) sts = open.DiscoverEndpoints();
      // Counted up even when a step failed, because the steps before it may already have changed
      // the description.
      ++st->osusbxfer.u32Description;
    }
    if (sts != OS_STS_SUCCESS) return FailOpen(this, sts, !a_posusbopen);
    open.Dump();
    open.CreateEvents();
    // Callbacks may arrive from here on while the open is still under way; the opening flag set
    // above holds connection changes back until this method returns.
    WatchHotPlug(this);
    if (st->blLockEndpoints && !skipLock) {
      // Tried once: unlike the lock file, a busy answer here is not retried and fails the open.
      sts = DeviceLock(st->osusbopen.iLockTimeout, "OpenAndDeviceLock", false, false, false, nullptr, nullptr, false);
      if (sts != OS_STS_SUCCESS) {
        OSLOG(OS_LOG_ERROR, "usb>>> unable to acquire device lock...<%d>", (int)sts);
        // The device opened and its interface claimed are let go as well.
        return FailOpen(this, sts, !a_posusbopen);
      }
    }
    if (open.ResetPipes() != OS_STS_SUCCESS) return FailOpen(this, OS_STS_FAIL, !a_posusbopen);
    st->u32Open = 1;
  }
  CalculateMaxChunkSize(st->posusbinfo->osusbfind.eosusbwire, false);
  // Started last, when the pipes and events it may use are in place. If it can't start, the whole
  // open is undone.
  EOSSTS sts = OsUsbStartEventThread(this);
  if (sts != OS_STS_SUCCESS) return FailOpen(this, sts, !a_posusbopen);
  return OS_STS_SUCCESS;
}

// Checks the description and sends the open to the network or the USB path by the kind of
// connection. A null description is a reopen: it skips the checks and uses the connection of the
// device already held.
EOSSTS COsUsbImpl::OpenAndLock(OsUsbOpen* a_posusbopen, bool a_blLock) {
  OsUsbState* st = m_pstate;
  if (!st->posusbinfo) {
    OSLOG(OS_LOG_ERROR, "usb>>> must call GetFirst first...");
    return OS_STS_FAIL;
  }
  EOSUSBWIRE wire = st->posusbinfo->osusbfind.eosusbwire;
  if (st->u32Open && a_posusbopen) {
    OSLOG(OS_LOG_ERROR, "usb>>> device is already open...");
    return OS_STS_FAIL;
  }
  if (!st->u32Open && a_posusbopen) {
    OsUsbFind* record = static_cast<OsUsbFind*>(a_posusbopen->pvHandle);
    if (!record) {
      OSLOG(OS_LOG_ERROR, "usb>>> must set OsUsbOpen.pvHandle to the appropriate OsUsbFind structure...");
      return OS_STS_FAIL;
    }
    // On a first open the record the caller picked decides the connection, not the device found
    // last.
    wire = record->eosusbwire;
    // Other group names leave blModels as the caller set it.
    if (!strcmp(record->szGroup, "models")) a_posusbopen->blModels = 1;
    else if (!strcmp(record->szGroup, "flatbed")) a_posusbopen->blModels = 0;
    // A description without a device record of its own borrows that of the device found, so that
    // Validate has something to check.
    if (a_posusbopen->osusbfind.eosusbwire == OS_USBWIRE_UNDEFINED)
      memcpy(&a_posusbopen->osusbfind, &st->posusbinfo->osusbfind, sizeof(OsUsbFind));
    if (!Validate(&a_posusbopen->osusbfind)) return OS_STS_FAIL;
    // A close before (of an earlier open, or of one that failed) left the
    // closing mark, which would stop the new open's event thread and its
    // connection changes.
    st->osusbxfer.blClosing = false;
  }
  switch (wire) {
    case OS_USBWIRE_ETHER:
    case OS_USBWIRE_WIFI:
    case OS_USBPIPE_STATICIP:
      return OpenSocketAndDeviceLock(a_posusbopen, a_blLock, false);
    case OS_USBWIRE_USB:
    case OS_USBPIPE_1394:
      // The lock argument is not passed on: over USB, blNoDeviceLock in the description decides
      // about locking.
      return OpenAndDeviceLock(a_posusbopen);
    default:
      OSLOG(OS_LOG_ERROR, "unrecognized eosusbwire...%d %p", (int)wire, (void*)a_posusbopen);
      return OS_STS_FAIL;
  }
}

EOSSTS COsUsb::OpenAndLock(OsUsbOpen* a_posusbopen, bool a_blLock) {
  OS_BODY_OR_RETURN(m_posusbimpl, OS_LOG_ERROR, "m_posusbimpl is null...", OS_STS_FAIL);
  return m_posusbimpl->OpenAndLock(a_posusbopen, a_blLock);
}

// ---------------------------------------------------------------------------
// The reopen of a device that came back, possibly on another wire: the body
// is built afresh for the same owner and opened with the first description
// it was given.

namespace {

// What a rebuilt body takes over from the one it replaces.
struct KeptForReopen {
  // The owner and the two file objects are carried over as bare pointers and are not freed here.
  // The three texts further down are copies that belong to this object.
  COsUsb* posusb = nullptr;
  uint32_t u32WireMask = 0;
  COsFile* posfileMonitor = nullptr;
  COsFile* posfileDeviceLibrary = nullptr;
  char* szDeviceList = nullptr;
  char* szConfiguration = nullptr;
  char* szOpenDescription = nullptr;
  OsUsbCallbackProc apfnCallback[kOsUsbDeviceCallbackRow + 1][10];
  void* apvCallbackArgument[kOsUsbDeviceCallbackRow + 1][10];
  OsUsbOpen osusbopen;

  // Has to run before the old state is destroyed. If a copy fails it returns false, and the texts
  // copied so far are freed by the destructor.
  bool Take(const OsUsbState* a_st) {
    posusb = a_st->posusb;
    u32WireMask = a_st->u32WireMask;
    posfileMonitor = a_st->posfileMonitor;
    posfileDeviceLibrary = a_st->posfileDeviceLibrary;
    memcpy(apfnCallback, a_st->apfnCallback, sizeof(apfnCallback));
    memcpy(apvCallbackArgument, a_st->apvCallbackArgument, sizeof(apvCallbackArgument));
    memcpy(&osusbopen, &a_st->osusbopen, sizeof(osusbopen));
    return Dup(&szDeviceList, a_st->szDeviceList) && Dup(&szConfiguration, a_st->szConfiguration) &&
           Dup(&szOpenDescription, a_st->szOpenDescription);
  }

  void RestoreCallbacks(OsUsbState* a_st) const {
    memcpy(a_st->apfnCallback, apfnCallback, sizeof(apfnCallback));
    memcpy(a_st->apvCallbackArgument, apvCallbackArgument, sizeof(apvCallbackArgument));
  }

  ~KeptForReopen() {
    for (char* text : {szDeviceList, szConfiguration, szOpenDescription}) OsMemFree(text);
  }

 private:
  static bool Dup(char** a_pcopy, const char* a_szText) {
    // An absent text is a success with a null copy, so that false means only a lack of memory.
    if (!a_szText) return true;
    *a_pcopy = COsString::StrDup(a_szText, __FILE__, __LINE__);
    if (*a_pcopy) return true;
    OSLOG(OS_LOG_ERROR, "OsStrDup failed...");
    return false;
  }
};

}  // namespace

// Replaces the state inside this body, so pointers to the body stay good while pointers into the
// old state do not. The record passed in is read after that state is deleted and so must not lie
// in it.
EOSSTS COsUsbImpl::Reopen(OsUsbFind* a_posusbfind) {
  if (m_pstate->posusbinfo && OsUsbConnection(m_pstate->posusbinfo) == OS_USBCONNECTION_CONNECTED)
    OsUsbConnectionCallback(m_pstate, OS_USBCONNECTION_DISCONNECTED);
  KeptForReopen* kept = new (std::nothrow) KeptForReopen();
  // If the copy fails, the old state is still whole and stays in place.
  if (!kept || !kept->Take(m_pstate)) {
    delete kept;
    return OS_STS_FAIL;
  }
  // The watch that runs this reopen stays: its file object is only lent.
  Destructor(false);
  delete m_pstate;
  m_pstate = nullptr;
  m_blConstructed = Constructor(kept->posusb, nullptr, nullptr, nullptr, nullptr, false, OS_USBMONITORMODE_NONE,
                                kept->szDeviceList, nullptr, nullptr, nullptr, false, nullptr, 0, false, false);
  EOSSTS sts = OS_STS_FAIL;
  // The rebuild may have left no state; then the reopen fails without a callback or an unlock.
  if (m_pstate) {
    OsUsbState* st = m_pstate;
    // The file object was only lent for the destruction above: the new body
    // owns it again and stops its watch when it goes.
    st->posfileMonitor = kept->posfileMonitor;
    st->blMonitorFileBorrowed = false;
    st->blPnpListMonitor = kept->posfileMonitor != nullptr;
    OsUsbOpen* open = static_cast<OsUsbOpen*>(calloc(1, sizeof(OsUsbOpen)));
    if (open && m_blConstructed &&
        Init((int)kept->u32WireMask, kept->szDeviceList, kept->szConfiguration, kept->posfileDeviceLibrary) ==
            OS_STS_SUCCESS) {
      // The search works on a copy, so the caller's record is still unchanged when it goes into
      // the description below.
      OsUsbFind found = *a_posusbfind;
      FindFirst(&found, "models");
      memcpy(&open->osusbfind, a_posusbfind, sizeof(OsUsbFind));
      if (st->posusbinfo && kept->szOpenDescription &&
          LoadOsUsbOpen(kept->szOpenDescription, open) == OS_STS_SUCCESS) {
        // OpenAndLock refuses a null pvHandle and reads the connection kind and group from it.
        // Pointing it at the record just found lets the device come back on another wire.
        open->pvHandle = &st->posusbinfo->osusbfind;
        // A description is given, so this runs as a first open on the new state, with all its
        // checks, and a failure does not keep the description.
        sts = OpenAndLock(open, true);
      }
    }
    free(open);
    // Put back before the report below, which would otherwise not reach the callbacks the device
    // code had registered.
    kept->RestoreCallbacks(st);
    // Device code hears how the device really stands after the reopen.
    OsUsbConnectionCallback(st, sts == OS_STS_SUCCESS ? OS_USBCONNECTION_CONNECTED : OS_USBCONNECTION_DISCONNECTED);
    // The lock is given up after a successful reopen as well as after a failed one.
    DeviceUnlock(true, false);
  }
  delete kept;
  return sts;
}
