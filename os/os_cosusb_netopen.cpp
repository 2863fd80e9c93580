// The network branch of the open: the open description, the pipes kept from
// it, the lock ports, the lock (which connects the pipes) and the event
// thread; and the least of the connection-state change that transfers
// need to mark a device gone or bring it back.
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

bool IsInterruptLine(const OsUsbOpenPipe& a_pipe) {
  return a_pipe.eosusbpipe == OS_USBPIPE_INTERRUPT || (a_pipe.flags & OS_USBPIPEFLAGS_BULKINTERRUPT);
}

// Interrupt lines are kept only where button monitoring wants them.
bool KeepPipe(const OsUsbOpen* a_popen, const OsUsbOpenPipe& a_pipe) {
  if (!IsInterruptLine(a_pipe)) return true;
  bool b = a_popen->blButtonEvents && !(a_pipe.flags & OS_USBPIPEFLAGS_REMOVEFROMNET);
  if ((a_pipe.flags & OS_USBPIPEFLAGS_MONITORBUTTONEVENTS) && !b) {
    OSLOGDBG(OS_LOG_INFO, "Removing button monitor interrupt...");
    return false;
  }
  if ((a_pipe.flags & OS_USBPIPEFLAGS_NOTMONITORBUTTONEVENTS) && a_popen->blButtonEvents) {
    OSLOGDBG(OS_LOG_INFO, "Removing non-button monitor interrupt...");
    return false;
  }
  unsigned monitor = OS_USBPIPEFLAGS_PAUSE | OS_USBPIPEFLAGS_MONITORBUTTONEVENTS | OS_USBPIPEFLAGS_NOTMONITORBUTTONEVENTS;
  if (!(a_pipe.flags & monitor) && !b) {
    OSLOGDBG(OS_LOG_INFO, "Removing interrupt line (we don't need it)...");
    return false;
  }
  return true;
}

EOSSTS TakeDescription(OsUsbState* a_st, OsUsbOpen* a_popen) {
  if (!a_popen->pvHandle) {
    OSLOG(OS_LOG_ERROR, "usb>>> OsUsbOpen.pvHandle is null...");
    return OS_STS_FAIL;
  }
  if (a_popen != &a_st->osusbopen) memcpy(&a_st->osusbopen, a_popen, sizeof(*a_popen));
  OsUsbOpen* own = &a_st->osusbopen;
  memset(own->apipe, 0, sizeof(own->apipe));
  OsUsbFind* record = static_cast<OsUsbFind*>(a_popen->pvHandle);
  if (a_st->posusbinfo && record != &a_st->posusbinfo->osusbfind)
    memcpy(&a_st->posusbinfo->osusbfind, record, sizeof(*record));
  a_st->osusbxfer.iLockTimeout = a_popen->iLockTimeout;
  for (const OsUsbOpenPipe& pipe : a_popen->apipe) {
    if (pipe.eosusbpipe < OS_USBPIPE_BULKIN || pipe.eosusbpipe > OS_USBPIPE_BULKOUTINTERRUPT) break;
    if (KeepPipe(a_popen, pipe)) own->apipe[pipe.eosusbpipe] = pipe;
  }
  OsUsbOpenPipe& bulkInterrupt = own->apipe[OS_USBPIPE_BULKINTERRUPT];
  if (bulkInterrupt.eosusbpipe == OS_USBPIPE_BULKINTERRUPT && bulkInterrupt.endpoint) {
    own->apipe[OS_USBPIPE_INTERRUPT] = bulkInterrupt;
    own->apipe[OS_USBPIPE_INTERRUPT].eosusbpipe = OS_USBPIPE_INTERRUPT;
    own->apipe[OS_USBPIPE_INTERRUPT].flags &= ~OS_USBPIPEFLAGS_BULKINTERRUPT;
    memset(&bulkInterrupt, 0, sizeof(bulkInterrupt));
  }
  return OS_STS_SUCCESS;
}

EOSSTS StartEventThread(COsUsbImpl* a_pimpl) {
  OsUsbState* st = a_pimpl->State();
  OsUsbXferState* x = &st->osusbxfer;
  uint32_t id = st->osusbopen.apipe[OS_USBPIPE_INTERRUPT].eosusbpipe;
  OSLOGDBG(OS_LOG_INFO, "event>>> InterruptThread started if: %d == %d Or %d", (int)id, 6, 7);
  if (st->posthreadInterrupt || (id != OS_USBPIPE_INTERRUPT && id != OS_USBPIPE_BULKINTERRUPT))
    return OS_STS_SUCCESS;
  memset(&x->osusbinterrupt, 0, sizeof(x->osusbinterrupt));
  x->osusbinterrupt.eosusbpipe = OS_USBPIPE_INTERRUPT;
  x->osusbinterrupt.posusb = st->posusb;
  COsThread* thread = new (std::nothrow) COsThread();
  if (!thread) {
    OSLOG(OS_LOG_ERROR, "event>>> OsMemNew failed...");
    return OS_STS_SUCCESS;
  }
  st->posthreadInterrupt = thread;
  x->blThreadStarted = false;
  EOSSTS sts = thread->Start("InterruptThread", COsUsbImpl::OsUsbInterruptThreadFriend, a_pimpl);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "event>>> the InterruptThread failed to start...%d", (int)sts);
    return sts;
  }
  while (!x->blThreadStarted && !OsUsbThreadEnded(thread)) OsUsbYield();
  return OS_STS_SUCCESS;
}

}  // namespace

EOSSTS COsUsbImpl::OpenSocketAndDeviceLock(OsUsbOpen* a_posusbopen, bool a_blConnectAndLock, bool a_blLockHeld) {
  OsUsbState* st = m_pstate;
  OsUsbXferState* x = &st->osusbxfer;
  if (!st->posusbinfo) {
    OSLOG(OS_LOG_ERROR, "usb>>> must call init first...");
    return OS_STS_FAIL;
  }
  if (a_posusbopen) {
    EOSSTS sts = TakeDescription(st, a_posusbopen);
    if (sts != OS_STS_SUCCESS) return sts;
  } else if (!x->iLockTimeout) {
    x->iLockTimeout = 0;
  }
  if (a_blConnectAndLock) {
    const OsUsbFind* find = &st->posusbinfo->osusbfind;
    x->u32LockPortIn = (uint32_t)strtoul(find->szLockPortIn, nullptr, 10);
    x->u32LockPortOut = (uint32_t)strtoul(find->szLockPortOut, nullptr, 10);
    x->u32EventPortIn = (uint32_t)strtoul(find->szEventPortIn, nullptr, 10);
    if (x->u32EventPortIn && !x->au32Port[OS_USBPIPE_INTERRUPT]) x->au32Port[OS_USBPIPE_INTERRUPT] = x->u32EventPortIn;
    if (!x->u32LockPortIn || !x->u32LockPortOut) {
      OSLOG(OS_LOG_ERROR, "Missing lock port...%d/%d", (int)x->u32LockPortIn, (int)x->u32LockPortOut);
      return OS_STS_FAIL;
    }
    if (!st->osusbopen.blNoDeviceLock) {
      // The lock pipes are connected fresh; without a description this is a
      // reconnect, which makes a single try.
      int timeout = a_posusbopen ? x->iLockTimeout : 0;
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
  if (COsSocket* control = static_cast<COsSocket*>(st->posusbinfo->aposocket[OS_USBPIPE_CONTROL]))
    if (control->SetBufferSizes(8192, 32768) != OS_STS_SUCCESS) OSLOG(OS_LOG_ERROR, "usb>>> SetBufferSizes failed...");
  EOSSTS sts = StartEventThread(this);
  if (sts != OS_STS_SUCCESS) return sts;
  st->u32Open = 1;
  OsUsbSetConnectionState(st->posusbinfo, OS_USBCONNECTION_CONNECTED);
  return OS_STS_SUCCESS;
}

namespace {

EOSSTS ConnectionCallback(OsUsbState* a_st, unsigned a_u32Event) {
  OsUsbCallbackProc proc = a_st->apfnCallback[kOsUsbDeviceCallbackRow][OS_USBCALLBACK_CONNECTIONCHANGED];
  if (!proc || a_st->osusbxfer.blClosing || a_st->blSessionEnd) return OS_STS_CONNECTION;
  OsUsbCallback record = {};
  record.u32Event = a_u32Event;
  return OsUsbInvokeCallback(a_st, kOsUsbDeviceCallbackRow, OS_USBCALLBACK_CONNECTIONCHANGED, proc, &record);
}

}  // namespace

EOSSTS COsUsbImpl::OsUsbSetConnection(EOSUSBCONNECTION a_eConnection, bool a_blQuiet, bool a_blKeepLock,
                                      bool a_blLockHeld) {
  OsUsbState* st = m_pstate;
  OsUsbXferState* x = &st->osusbxfer;
  OSLOGDBG(OS_LOG_INFO, "OsUsbSetConnection: %d %d %d", (int)a_eConnection, (int)a_blQuiet, (int)a_blKeepLock);
  if (!st->posusbinfo) {
    OSLOG(OS_LOG_ERROR, "OsUsbSetConnection: m_posusbinfo is NULL...");
    return OS_STS_FAIL;
  }
  if (x->blClosing || x->blDisableSetConnection) return OS_STS_SUCCESS;
  OsUsbSpinGuard guard(&x->pvSpinConnection, a_blLockHeld);
  EOSSTS sts = OS_STS_SUCCESS;
  unsigned state = OsUsbConnection(st->posusbinfo);
  bool net = OsUsbIsNetworkWire(st->posusbinfo->osusbfind.eosusbwire);
  if (a_eConnection == OS_USBCONNECTION_CONNECTED) {
    if (state == OS_USBCONNECTION_CONNECTED) {
      sts = ConnectionCallback(st, 3);
    } else if (!net) {
      // Reopening a USB device belongs to the USB open.
      sts = OS_STS_FAIL;
    } else {
      OSLOG(OS_LOG_ERROR, "!!! Device has been added...");
      OsUsbSetConnectionState(st->posusbinfo, OS_USBCONNECTION_CONNECTED);
      sts = OpenSocketAndDeviceLock(nullptr, !a_blQuiet, a_blLockHeld);
      if (sts != OS_STS_SUCCESS) {
        DeviceUnlock(true, false);
        OsUsbSetConnectionState(st->posusbinfo, OS_USBCONNECTION_DISCONNECTED);
      } else if (!st->osusbopen.blNoDeviceLock && !st->blDisconnectWontUnlock) {
        DeviceUnlock(false, false);
      }
    }
  } else if (a_eConnection == OS_USBCONNECTION_DISCONNECTED) {
    if (a_blQuiet || state != OS_USBCONNECTION_DISCONNECTED) {
      if (!a_blQuiet) OSLOG(OS_LOG_ERROR, "!!! Device has been removed...");
      Close(true, __FILE__, __LINE__);
      if (net) FreeSockets();
      bool mine = x->u64LockOwner == COsThread::GetThreadId();
      if (!(a_blQuiet && a_blKeepLock) && !x->blRequestTaken) DeviceUnlock(true, mine);
      if (!a_blQuiet) {
        st->blDeviceReady = false;
        EOSSTS cb = ConnectionCallback(st, 2);
        if (cb != OS_STS_CONNECTION) sts = cb;
      }
    }
  } else {
    OSLOG(OS_LOG_ERROR, "OsUsbSetConnection: unrecognized a_eosusbconnection...%d", (int)a_eConnection);
    sts = OS_STS_FAIL;
  }
  return sts;
}
