// The network branch of the open: the open description, the pipes kept from
// it, the lock ports, the lock (which connects the pipes) and the event
// thread.
#include <cstdlib>
#include <cstring>
#include <new>

#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cossocket.h"
#include "os/os_costhread.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbimpl.h"

namespace {

// A line counts as an interrupt line by its pipe number or by its flag, so a bulk pipe flagged as
// bulk-interrupt goes through the same filter in KeepPipe.
bool IsInterruptLine(const OsUsbOpenPipe& a_pipe) {
  return a_pipe.eosusbpipe == OS_USBPIPE_INTERRUPT || (a_pipe.flags & OS_USBPIPEFLAGS_BULKINTERRUPT);
}

// Interrupt lines are kept only where button monitoring wants them: a_blWanted
// says that this line may monitor buttons, a_blButtons that the caller asked
// for button events at all.
bool KeepPipe(const OsUsbOpenPipe& a_pipe, bool a_blWanted, bool a_blButtons) {
  // Other pipes are kept whatever the button settings are; the tests below concern interrupt lines
  // only.
  if (!IsInterruptLine(a_pipe)) return true;
  if ((a_pipe.flags & OS_USBPIPEFLAGS_MONITORBUTTONEVENTS) && !a_blWanted) {
    OSLOGDBG(OS_LOG_INFO, "Removing button monitor interrupt...");
    return false;
  }
  // This test looks at a_blButtons, not a_blWanted: once the caller asks for button events, a line
  // marked as not for buttons goes, even if no button line is kept in its place.
  if ((a_pipe.flags & OS_USBPIPEFLAGS_NOTMONITORBUTTONEVENTS) && a_blButtons) {
    OSLOGDBG(OS_LOG_INFO, "Removing non-button monitor interrupt...");
    return false;
  }
  // An interrupt line with none of the three flags is kept only when it is wanted. One with just
  // the pause flag passes all the tests, so it stays even when a_blWanted is false.
  unsigned monitor = OS_USBPIPEFLAGS_PAUSE | OS_USBPIPEFLAGS_MONITORBUTTONEVENTS | OS_USBPIPEFLAGS_NOTMONITORBUTTONEVENTS;
  if (!(a_pipe.flags & monitor) && !a_blWanted) {
    OSLOGDBG(OS_LOG_INFO, "Removing interrupt line (we don't need it)...");
    return false;
  }
  return true;
}

// On USB, pipes meant for the network side go when the scanner service
// serves the device over the network.
bool KeepUsbPipe(const OsUsbOpen* a_popen, const OsUsbOpenPipe& a_pipe, bool a_blService) {
  // All three conditions must hold before the pipe goes; otherwise the ordinary button rules
  // decide. Here both button arguments are the same value, unlike in KeepNetPipe.
  if (a_blService && a_popen->osusbfind.eosusbwire != OS_USBWIRE_USB &&
      (a_pipe.flags & OS_USBPIPEFLAGS_REMOVEFROMNET)) {
    OSLOGDBG(OS_LOG_INFO, "Removing usbhttp endpoint...%d", (int)a_pipe.eosusbpipe);
    return false;
  }
  return KeepPipe(a_pipe, a_popen->blButtonEvents, a_popen->blButtonEvents);
}

// The remove-from-net flag does not drop a pipe by itself; it only makes an interrupt line
// unwanted. With button events asked for and that flag set, KeepPipe gets false and true, so a
// button line, a non-button line and an unflagged line all go, while a pause-only line stays. A
// plain bulk pipe with the flag is kept.
bool KeepNetPipe(const OsUsbOpen* a_popen, const OsUsbOpenPipe& a_pipe) {
  bool wanted = a_popen->blButtonEvents && !(a_pipe.flags & OS_USBPIPEFLAGS_REMOVEFROMNET);
  return KeepPipe(a_pipe, wanted, a_popen->blButtonEvents);
}

}  // namespace

// Turns the caller's list of pipes into a table indexed by pipe number, held in the body's own
// record. The filters run on the way, so a slot left zeroed means that the pipe was not described
// or was dropped.
EOSSTS OsUsbTakeDescription(OsUsbState* a_st, OsUsbOpen* a_popen, bool a_blUsb) {
  if (!a_popen->pvHandle) {
    OSLOG(OS_LOG_ERROR, "usb>>> OsUsbOpen.pvHandle is null...");
    return OS_STS_FAIL;
  }
  // The described pipes are read from a copy: the body's own record may be
  // the one described.
  OsUsbOpenPipe described[sizeof(a_popen->apipe) / sizeof(a_popen->apipe[0])];
  // The copy must come before the memset below, which would otherwise wipe the list when a_popen
  // is the body's own record.
  memcpy(described, a_popen->apipe, sizeof(described));
  if (a_popen != &a_st->osusbopen) memcpy(&a_st->osusbopen, a_popen, sizeof(*a_popen));
  OsUsbOpen* own = &a_st->osusbopen;
  memset(own->apipe, 0, sizeof(own->apipe));
  OsUsbFind* record = static_cast<OsUsbFind*>(own->pvHandle);
  // pvHandle points to the device's find record. It is copied into posusbinfo, from which the lock
  // and event ports are read later, unless it already is that record.
  if (a_st->posusbinfo && record != &a_st->posusbinfo->osusbfind)
    memcpy(&a_st->posusbinfo->osusbfind, record, sizeof(*record));
  a_st->osusbxfer.iLockTimeout = own->iLockTimeout;
  // The service is asked about only for USB; on the network the && stops first and service stays
  // false.
  bool service = a_blUsb && COsUsb::IsVsScannerServiceAvailable(false, nullptr) != 0;
  for (const OsUsbOpenPipe& pipe : described) {
    // The first entry outside the range ends the list, so nothing after it is read. The check also
    // keeps the index into own->apipe within the known pipe numbers.
    if (pipe.eosusbpipe < OS_USBPIPE_BULKIN || pipe.eosusbpipe > OS_USBPIPE_BULKOUTINTERRUPT) break;
    if (a_blUsb ? KeepUsbPipe(own, pipe, service) : KeepNetPipe(own, pipe)) own->apipe[pipe.eosusbpipe] = pipe;
  }
  if (a_blUsb) return OS_STS_SUCCESS;
  // A network device has no endpoint discovery: a bulk-interrupt line is the
  // interrupt line at once.
  OsUsbOpenPipe& bulkInterrupt = own->apipe[OS_USBPIPE_BULKINTERRUPT];
  if (bulkInterrupt.eosusbpipe == OS_USBPIPE_BULKINTERRUPT && bulkInterrupt.endpoint) {
    // The order matters: the line is copied, renumbered and stripped of its flag before the old
    // slot is zeroed, so that exactly one slot describes it. It replaces any interrupt line
    // already kept.
    own->apipe[OS_USBPIPE_INTERRUPT] = bulkInterrupt;
    own->apipe[OS_USBPIPE_INTERRUPT].eosusbpipe = OS_USBPIPE_INTERRUPT;
    own->apipe[OS_USBPIPE_INTERRUPT].flags &= ~OS_USBPIPEFLAGS_BULKINTERRUPT;
    memset(&bulkInterrupt, 0, sizeof(bulkInterrupt));
  }
  return OS_STS_SUCCESS;
}

EOSSTS OsUsbStartEventThread(COsUsbImpl* a_pimpl) {
  OsUsbState* st = a_pimpl->State();
  OsUsbXferState* x = &st->osusbxfer;
  uint32_t id = st->osusbopen.apipe[OS_USBPIPE_INTERRUPT].eosusbpipe;
  OSLOGDBG(OS_LOG_INFO, "event>>> InterruptThread started if: %d == %d Or %d", (int)id, 6, 7);
  // Nothing is started when a thread already exists, as on a reconnect made from the event thread
  // itself, or when the filters left no interrupt line in the slot.
  if (st->posthreadInterrupt || (id != OS_USBPIPE_INTERRUPT && id != OS_USBPIPE_BULKINTERRUPT))
    return OS_STS_SUCCESS;
  // The request must be prepared before the thread starts, because InterruptSocketThread returns
  // at once if the pipe number in it is not the interrupt pipe.
  memset(&x->osusbinterrupt, 0, sizeof(x->osusbinterrupt));
  x->osusbinterrupt.eosusbpipe = OS_USBPIPE_INTERRUPT;
  x->osusbinterrupt.posusb = st->posusb;
  COsThread* thread = new (std::nothrow) COsThread();
  if (!thread) {
    OSLOG(OS_LOG_ERROR, "event>>> OsMemNew failed...");
    return OS_STS_SUCCESS;
  }
  st->posthreadInterrupt = thread;
  // Cleared before Start, since clearing it afterwards could erase the new thread's signal. The
  // wait below also ends when the thread has ended, so a thread that quits early does not hold up
  // the open.
  x->blThreadStarted = false;
  EOSSTS sts = thread->Start("InterruptThread", COsUsbImpl::OsUsbInterruptThreadFriend, a_pimpl);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "event>>> the InterruptThread failed to start...%d", (int)sts);
    return sts;
  }
  while (!x->blThreadStarted && !OsUsbThreadEnded(thread)) OsUsbYield();
  return OS_STS_SUCCESS;
}


// Serves both the first open, with a description, and a reconnect, with null, as the event thread
// does when its socket is gone. The reconnect works from the record and pipes kept by the earlier
// open.
EOSSTS COsUsbImpl::OpenSocketAndDeviceLock(OsUsbOpen* a_posusbopen, bool a_blConnectAndLock, bool a_blLockHeld) {
  OsUsbState* st = m_pstate;
  OsUsbXferState* x = &st->osusbxfer;
  if (!st->posusbinfo) {
    OSLOG(OS_LOG_ERROR, "usb>>> must call init first...");
    return OS_STS_FAIL;
  }
  if (a_posusbopen) {
    EOSSTS sts = OsUsbTakeDescription(st, a_posusbopen, false);
    if (sts != OS_STS_SUCCESS) return sts;
  } else if (!x->iLockTimeout) {
    x->iLockTimeout = 0;
  }
  if (a_blConnectAndLock) {
    const OsUsbFind* find = &st->posusbinfo->osusbfind;
    // The ports are kept as decimal text; strtoul gives 0 for empty or non-numeric text, and 0 is
    // treated as a missing port below.
    x->u32LockPortIn = (uint32_t)strtoul(find->szLockPortIn, nullptr, 10);
    x->u32LockPortOut = (uint32_t)strtoul(find->szLockPortOut, nullptr, 10);
    x->u32EventPortIn = (uint32_t)strtoul(find->szEventPortIn, nullptr, 10);
    // Fills in the interrupt port only if none is set yet, so a port already in the table wins
    // over the one in the find record.
    if (x->u32EventPortIn && !x->au32Port[OS_USBPIPE_INTERRUPT]) x->au32Port[OS_USBPIPE_INTERRUPT] = x->u32EventPortIn;
    // Both lock ports are required even when blNoDeviceLock skips the lock itself.
    if (!x->u32LockPortIn || !x->u32LockPortOut) {
      OSLOG(OS_LOG_ERROR, "Missing lock port...%d/%d", (int)x->u32LockPortIn, (int)x->u32LockPortOut);
      return OS_STS_FAIL;
    }
    if (!st->osusbopen.blNoDeviceLock) {
      // The lock pipes are connected fresh; without a description this is a
      // reconnect, which makes a single try.
      int timeout = a_posusbopen ? x->iLockTimeout : 0;
      // With a description whose iLockTimeout is 30, DeviceLock gets 30; on a reconnect it gets 0,
      // whatever was stored before.
      EOSSTS sts = DeviceLock(timeout, "OpenSocketAndDeviceLock", false, true, a_blLockHeld, nullptr, nullptr, false);
      if (sts != OS_STS_SUCCESS) {
        OSLOG(OS_LOG_ERROR, "DeviceLock failed...%d", (int)sts);
        return sts;
      }
    }
    OsUsbSetConnectionState(st->posusbinfo, OS_USBCONNECTION_CONNECTED);
  } else {
    SetTimeout(OS_USBPIPE_CONTROL, (unsigned)OsUsbCfgLong(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_NETTIMEOUTLOCKOUTCONNECT));
  }
  EOSSTS watch = OsUsbWatchPnpList(this);
  if (watch != OS_STS_SUCCESS) return watch;
  // The control socket may be absent, and a failure to size its buffers is only logged; neither
  // stops the open.
  if (COsSocket* control = static_cast<COsSocket*>(st->posusbinfo->aposocket[OS_USBPIPE_CONTROL]))
    if (control->SetBufferSizes(8192, 32768) != OS_STS_SUCCESS) OSLOG(OS_LOG_ERROR, "usb>>> SetBufferSizes failed...");
  EOSSTS sts = OsUsbStartEventThread(this);
  if (sts != OS_STS_SUCCESS) return sts;
  // Set only after the steps that can fail have succeeded, so an early return above does not mark
  // the device open.
  st->u32Open = 1;
  OsUsbSetConnectionState(st->posusbinfo, OS_USBCONNECTION_CONNECTED);
  return OS_STS_SUCCESS;
}
