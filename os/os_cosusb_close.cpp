// Closing an open device (or, in the disconnect form, only letting go of
// the transfers of one that went away), the ordered teardown of the body,
// and the exported entry points device code calls.
#include <cstring>

#include "os/os_copenusb.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosmonitor.h"
#include "os/os_cossync.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbimpl.h"
#include "os/os_cosfile.h"
#include "os/os_cosxmltask.h"

namespace {

void AbortPending(COsUsbImpl* a_pimpl) {
  OsUsbState* st = a_pimpl->State();
  const COpenUsb* ou = st->popenusb;
  if (!ou || !ou->pfnopenusb_abort || !st->posusbinfo->u64DeviceHandle) return;
  for (unsigned pipe = OS_USBPIPE_BULKIN; pipe <= OS_USBPIPE_BULKOUTINTERRUPT; ++pipe) {
    if (!st->osusbxfer.apipe[pipe].blIssued) continue;
    OSLOGDBG(OS_LOG_INFO, "usb>>> cancel io...%d", (int)pipe);
    OsUsbAbortPipe(a_pimpl, pipe);
  }
}

// Transfers that device code still runs end before anything they use goes:
// their waits are cancelled, again and again since a caller may begin a
// wait after a cancel, until every caller has left (5 s at most).
void LetCallersLeave(COsUsbImpl* a_pimpl) {
  OsUsbXferState* x = &a_pimpl->State()->osusbxfer;
  for (int waited = 0; x->iCallers > 0; ++waited) {
    if (waited == 5000) {
      OSLOG(OS_LOG_ERROR, "usb>>> transfers still running at the close...");
      return;
    }
    OsUsbCancelSocketWaits(a_pimpl);
    AbortPending(a_pimpl);
    COsTime::Sleep(1);
  }
}

// Aborted transfers wake their callers, who still use the pipe's event for
// a moment; the events go only when every caller has left (or after 5 s).
void WaitForTransfers(OsUsbState* a_st) {
  for (int waited = 0; waited < 5000; ++waited) {
    bool busy = false;
    for (OsUsbPipeIo& pio : a_st->osusbxfer.apipe) busy = busy || pio.iInFlight > 0;
    if (!busy) return;
    COsTime::Sleep(1);
  }
  OSLOG(OS_LOG_ERROR, "usb>>> transfers still running at the close...");
}

void DeleteEvents(OsUsbState* a_st) {
  for (OsUsbPipeIo& pio : a_st->osusbxfer.apipe) {
    if (!pio.possyncDone) continue;
    pio.possyncDone->EventClose();
    delete pio.possyncDone;
    pio.possyncDone = nullptr;
  }
}

void StopEventThread(OsUsbState* a_st) {
  if (!a_st->posthreadInterrupt) return;
  OSLOGDBG(OS_LOG_INFO, "usb>>> kill off the interrupt thread...");
  a_st->posthreadInterrupt->Stop(false, 70000);
  delete a_st->posthreadInterrupt;
  a_st->posthreadInterrupt = nullptr;
}

}  // namespace

static EOSSTS CloseForm(COsUsbImpl* a_pimpl) {
  OsUsbState* st = a_pimpl->State();
  OsUsbXferState* x = &st->osusbxfer;
  st->u32Open = 0;
  x->blClosing = true;
  COpenUsb* ou = st->popenusb;
  LetCallersLeave(a_pimpl);
  // The event thread ends before the lock release frees the sockets and
  // before the completion events go: its read is cancelled, then it is
  // stopped.
  OsUsbCancelSocketWaits(a_pimpl);
  AbortPending(a_pimpl);
  StopEventThread(st);
  OSLOGDBG(OS_LOG_INFO, "usb>>> closing osusb (DeviceUnlock)...");
  a_pimpl->DeviceUnlock(true, true);
  OSLOGDBG(OS_LOG_INFO, "usb>>> close path...");
  if (ou && ou->handle) {
    if (ou->pfnopenusb_set_default_timeout) ou->pfnopenusb_set_default_timeout(ou->handle, USB_TYPE_ALL, 10);
    if (ou->pfnopenusb_set_event_callback) {
      ou->pfnopenusb_set_event_callback(ou->handle, 0, nullptr, nullptr);
      ou->pfnopenusb_set_event_callback(ou->handle, 1, nullptr, nullptr);
    }
  }
  // Pending requests are aborted before the completion events go: an
  // aborted request still signals its event.
  AbortPending(a_pimpl);
  WaitForTransfers(st);
  for (OsUsbPipeIo& pio : x->apipe) memset(&pio.handle, 0, sizeof(pio.handle)), pio.blIssued = false;
  DeleteEvents(st);
  if (ou && st->posusbinfo->u64DeviceHandle) {
    if (st->u32LockCount) a_pimpl->DeviceUnlock(true, false);
    OSLOGDBG(OS_LOG_INFO, "usb>>> CloseDevice=%p", (void*)(uintptr_t)st->posusbinfo->u64DeviceHandle);
    if (st->posusbinfo->u64DeviceHandle <= 254 && ou->pfnopenusb_close_device)
      ou->pfnopenusb_close_device(st->posusbinfo->u64DeviceHandle);
    st->posusbinfo->u64DeviceHandle = 0;
  }
  a_pimpl->FreeSockets();
  st->blDeviceReady = false;
  x->u32LastState = OS_USBCONNECTION_DISCONNECTED;
  OsUsbSetConnectionState(st->posusbinfo, OS_USBCONNECTION_UNDEFINED);
  if (!st->osusbopen.blCloseFlag) memset(&st->osusbopen, 0, sizeof(st->osusbopen));
  OSLOGDBG(OS_LOG_INFO, "usb>>> closing osusb: we are completely closed...");
  return OS_STS_SUCCESS;
}

static EOSSTS DisconnectForm(COsUsbImpl* a_pimpl) {
  OsUsbState* st = a_pimpl->State();
  OsUsbXferState* x = &st->osusbxfer;
  if (!x->blRequestTaken && OsUsbConnection(st->posusbinfo) != OS_USBCONNECTION_CONNECTED) {
    OSLOGDBG(OS_LOG_INFO, "usb>>> closing osusb (DeviceUnlock)...");
    a_pimpl->DeviceUnlock(true, true);
  }
  OSLOGDBG(OS_LOG_INFO, "usb>>> disconnect path...");
  AbortPending(a_pimpl);
  st->blDeviceReady = false;
  OsUsbSetConnectionState(st->posusbinfo, OS_USBCONNECTION_DISCONNECTED);
  x->u32LastState = OS_USBCONNECTION_DISCONNECTED;
  return OS_STS_SUCCESS;
}

EOSSTS COsUsbImpl::Close(bool a_blDisconnect, const char* a_szFile, int a_iLine) {
  OsUsbState* st = m_pstate;
  OsUsbXferState* x = &st->osusbxfer;
  OSLOGDBG(OS_LOG_INFO, "usb>>> closing osusb...%d <%s@%d>", (int)a_blDisconnect, a_szFile ? a_szFile : "", a_iLine);
  if (st->blSkipClose) {
    OSLOGDBG(OS_LOG_INFO, "usb>>> closing osusb (skip requested)...");
    return OS_STS_SUCCESS;
  }
  bool busy;
  {
    OsUsbSpinGuard guard(&x->pvSpinClose, false);
    busy = x->blCloseInProgress;
    x->blCloseInProgress = true;
  }
  if (busy) {
    OSLOGDBG(OS_LOG_INFO, "usb>>> closing osusb (busy)...");
    return OS_STS_BUSY;
  }
  EOSSTS sts = OS_STS_SUCCESS;
  if (!st->posusbinfo)
    OSLOGDBG(OS_LOG_INFO, "usb>>> closing osusb (ppod->m_posusbinfo is null)...");
  else if (!st->u32Open)
    OSLOGDBG(OS_LOG_INFO, "usb>>> closing osusb (ppod->m_lIsOpen is 0)...");
  else
    sts = a_blDisconnect ? DisconnectForm(this) : CloseForm(this);
  OsUsbSpinGuard guard(&x->pvSpinClose, false);
  x->blCloseInProgress = false;
  return sts;
}

// Owned objects go in a fixed order: the monitor first, since it may call
// back into the facade; then the close, which stops every user of the
// OpenUSB binding; then the threads and events of the transfers; the rest
// of the body last.
void COsUsbImpl::Destructor(bool a_blFull) {
  OsUsbState* st = m_pstate;
  if (st->posmonitor) st->posmonitor->MonitorStop();
  OsMemDelete(st->posmonitor);
  Close(false, "COsUsbImpl::~COsUsbImpl", __LINE__);
  OsMemDelete(st->posthreadInterrupt);
  OsMemDelete(st->posthreadConnection);
  DeleteEvents(st);
  if (!a_blFull) st->blMonitorFileBorrowed = true;
  Destroy();
}

// ---------------------------------------------------------------------------
// Exported entry points.

EOSSTS COsUsb::Close(bool a_blDisconnect, const char* a_szFile, long a_lLine) {
  if (!m_posusbimpl) return OS_STS_SUCCESS;
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (m_posusbimpl->Close(a_blDisconnect, a_szFile, (int)a_lLine) == OS_STS_SUCCESS) return OS_STS_SUCCESS;
    COsTime::Sleep(10);
  }
  OSLOG(OS_LOG_ERROR, "Unable to fully close COsUsbImpl, exiting anyways...");
  return OS_STS_BUSY;
}

EOSSTS COsUsb::Lock(int a_iTimeout) {
  OS_BODY_OR_RETURN(m_posusbimpl, OS_LOG_ERROR, "m_posusbimpl is null...", OS_STS_FAIL);
  return m_posusbimpl->DeviceLock(a_iTimeout, "Lock", false, false, false, nullptr, nullptr, false);
}

EOSSTS COsUsb::Unlock() {
  OS_BODY_OR_RETURN(m_posusbimpl, OS_LOG_ERROR, "usb>>> m_posusbimpl is null...", OS_STS_FAIL);
  return m_posusbimpl->DeviceUnlock(false, false);
}

EOSSTS COsUsb::Ioctl(EOSUSBIOCTL a_eosusbioctl, unsigned char* a_pbCommand, size_t a_sizeCommand,
                     unsigned char* a_pbData, size_t a_sizeData, size_t* a_psizeTransferred,
                     unsigned int a_u32TimeoutMs) {
  OS_BODY_OR_RETURN(m_posusbimpl, OS_LOG_ERROR, "m_posusbimpl is null...", OS_STS_FAIL);
  OsUsbState* st = m_posusbimpl->State();
  if (!st->posusbinfo) {
    OSLOG(OS_LOG_ERROR, "usb>>> must call init first...");
    return OS_STS_FAIL;
  }
  // Counted before the open state is read, and the close clears that state
  // before it counts: either this call sees the device closed, or the close
  // waits for it.
  struct Caller {
    std::atomic<int>& count;
    explicit Caller(std::atomic<int>& a_count) : count(a_count) { ++count; }
    ~Caller() { --count; }
  } caller(st->osusbxfer.iCallers);
  if (!st->u32Open) return OS_STS_FAIL;
  EOSUSBWIRE wire = st->posusbinfo->osusbfind.eosusbwire;
  uint64_t chunk = m_posusbimpl->CalculateMaxChunkSize(wire, true);
  if (a_sizeData > chunk) {
    OSLOG(OS_LOG_ERROR, "usb>>> ioctl data size exceeds max chunk size...%ld > %ld", (long)a_sizeData, (long)chunk);
    return OS_STS_FAIL;
  }
  switch (wire) {
    case OS_USBWIRE_ETHER:
    case OS_USBWIRE_WIFI:
    case OS_USBPIPE_STATICIP:
      return m_posusbimpl->IoctlSocket(a_eosusbioctl, a_pbCommand, a_sizeCommand, a_pbData, a_sizeData,
                                       a_psizeTransferred, false, a_u32TimeoutMs);
    case OS_USBWIRE_USB:
    case OS_USBPIPE_1394:
      return m_posusbimpl->Ioctl(a_eosusbioctl, a_pbCommand, a_sizeCommand, a_pbData, a_sizeData, a_psizeTransferred,
                                 false, a_u32TimeoutMs);
    default:
      OSLOG(OS_LOG_ERROR, "unrecognized eosusbwire...%d", (int)wire);
      return OS_STS_FAIL;
  }
}
