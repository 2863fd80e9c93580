// The event threads: one per open device, reading the interrupt pipe for a
// posted request and handing every packet to device code's callback.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "os/os_copenusb.h"
#include "os/os_coslog.h"
#include "os/os_cossocket.h"
#include "os/os_cossync.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbimpl.h"

// Completes a record the caller has partly filled with the size, the callback kind, the registered
// argument and the facade, then calls the procedure on the current thread and returns its status.
// a_pfn is called without a test, so the caller must check it, as OsUsbInvokeEvent does.
EOSSTS OsUsbInvokeCallback(OsUsbState* a_st, unsigned int a_u32Row, EOSUSBCALLBACK a_eosusbcallback,
                           OsUsbCallbackProc a_pfn, OsUsbCallback* a_prec) {
  a_prec->u64Size = sizeof(*a_prec);
  a_prec->eosusbcallback = a_eosusbcallback;
  // The argument sits at the same row and kind as the procedure in apfnCallback, so both must be
  // looked up with the same pair of indexes.
  a_prec->pvArgument = a_st->apvCallbackArgument[a_u32Row][a_eosusbcallback];
  a_prec->posusb = a_st->posusb;
  OSLOGDBG(OS_LOG_INFO, "usb>>> InvokeCallback begin (%d %d)", (int)a_u32Row, (int)a_eosusbcallback);
  EOSSTS sts = a_pfn(a_prec);
  OSLOGDBG(OS_LOG_INFO, "usb>>> InvokeCallback end   (%d %d) returned=%d", (int)a_u32Row, (int)a_eosusbcallback,
           (int)sts);
  return sts;
}

// Calls the interrupt callback: a packet, or the final record after an
// error.
void OsUsbInvokeEvent(OsUsbState* a_st, bool a_blError, void* a_pvData, uint64_t a_u64Bytes) {
  OsUsbCallbackProc proc = a_st->apfnCallback[OS_USBPIPE_INTERRUPT][OS_USBCALLBACK_INTERRUPT];
  // Once closing has begun no callback is started, and that includes the final error record.
  if (!proc || a_st->osusbxfer.blClosing) return;
  OsUsbCallback record = {};
  record.eosusbpipe = OS_USBPIPE_INTERRUPT;
  // An error record has u32Error 1, a null data pointer, zero bytes and a zero timeout. A packet
  // has u32Error 0, the buffer, its byte count and the pipe's timeout.
  record.u32Timeout = a_blError ? 0 : a_st->au32Timeout[OS_USBPIPE_INTERRUPT];
  record.u32Error = a_blError ? 1 : 0;
  record.pvData = a_blError ? nullptr : a_pvData;
  record.u64Transferred = a_blError ? 0 : a_u64Bytes;
  OsUsbInvokeCallback(a_st, OS_USBPIPE_INTERRUPT, OS_USBCALLBACK_INTERRUPT, proc, &record);
}

void OsUsbLogPacket(const unsigned char* a_pb, uint64_t a_u64Bytes) {
  if (!g_poslog || !g_poslog->GetDebugLevel()) return;
  char line[256] = "USBINT:";
  int display = g_poslog->DisplayLength();
  // The cap keeps the text within the line: the prefix takes 7 characters and each byte 3, so 69
  // bytes give 7 + 207 = 214 of the 256, with room for the terminator.
  uint64_t count = a_u64Bytes < 69 ? a_u64Bytes : 69;
  // A negative display length sets no further limit, and zero prints the prefix alone.
  if (display >= 0 && count > (uint64_t)display) count = (uint64_t)display;
  size_t used = strlen(line);
  for (uint64_t i = 0; i < count; ++i, used += 3) snprintf(line + used, sizeof(line) - used, " %02x", a_pb[i]);
  OSLOGDBG(OS_LOG_DEVICE, "%s", line);
}

// Any pending command counts as a request to stop; the loops don't tell the commands apart.
bool OsUsbHalted(COsThread* a_posthread) { return a_posthread->GetCommand() != OS_THREADCMD_NONE; }

// Sleeps until a request is posted; false when the thread is to end.
bool OsUsbWaitForRequest(OsUsbXferState* a_x, COsThread* a_posthread) {
  OSLOGDBG(OS_LOG_DEVICE, "usb>>> InterruptThread going to sleep...");
  a_x->blThreadAwake = false;
  // A timeout is not a wake-up, so the wait is repeated. Any other result ends it.
  while (a_posthread->WaitForEvent((int)OS_SYNC_INFINITE) == OS_STS_TIMEOUT) {
  }
  a_x->blThreadAwake = true;
  OSLOGDBG(OS_LOG_DEVICE, "usb>>> InterruptThread waking up...");
  // The same event may announce a request or the end of the thread, so the command and the closing
  // flag are looked at after waking.
  return !OsUsbHalted(a_posthread) && !a_x->blClosing;
}

// A request needs the interrupt pipe, a buffer and a size above zero. UsbEventReads clears and
// fills that buffer without testing it again.
bool OsUsbRequestValid(const OsUsbInterrupt& a_req) {
  if (a_req.eosusbpipe == OS_USBPIPE_INTERRUPT && a_req.pbData && a_req.u64DataSize) return true;
  OSLOG(OS_LOG_ERROR, "usb>>> the OsUsbInterrupt structure has invalid data in it...(%d!=%d %p %d)",
        (int)a_req.eosusbpipe, 6, (void*)(uintptr_t)a_req.pbData, (int)a_req.u64DataSize);
  return false;
}


// Thread entry point. The argument is the thread object, whose own argument is the implementation.
// posusbinfo must be set before the thread starts, because its wire picks the USB loop or the
// socket loop.
void* COsUsbImpl::OsUsbInterruptThreadFriend(void* a_pvThread) {
  COsThread* thread = static_cast<COsThread*>(a_pvThread);
  COsUsbImpl* self = thread ? static_cast<COsUsbImpl*>(thread->GetArg()) : nullptr;
  if (!self || !self->m_pstate->posusbinfo) {
    OSLOG(OS_LOG_ERROR, "event>>> OsUsbInterruptThreadFriend bad argument...");
    return nullptr;
  }
  switch (self->m_pstate->posusbinfo->osusbfind.eosusbwire) {
    case OS_USBWIRE_USB:
      OSLOGDBG(OS_LOG_INFO, "event>>> OsUsbInterruptThreadFriend running on USB...");
      self->InterruptThread(thread);
      break;
    case OS_USBWIRE_ETHER:
    case OS_USBWIRE_WIFI:
    case OS_USBPIPE_STATICIP:
      OSLOGDBG(OS_LOG_INFO, "event>>> OsUsbInterruptThreadFriend running on ether, wifi, or staticip...");
      self->InterruptSocketThread(thread);
      break;
    default:
      OSLOG(OS_LOG_ERROR, "event>>> bad wire...%d", (int)self->m_pstate->posusbinfo->osusbfind.eosusbwire);
      // InterruptThread raises this flag when it starts. It is raised here as well, so that it is
      // set even though no reading loop runs for this wire.
      self->m_pstate->osusbxfer.blThreadStarted = true;
  }
  return nullptr;
}

// One interrupt read of the USB event thread: 0 a packet, 7 offline, 8
// cancelled, 1 another error.
static EOSSTS UsbEventRead(COsUsbImpl* a_pimpl, unsigned char* a_pbData, uint64_t a_u64Size, uint64_t* a_pu64Read) {
  OsUsbState* st = a_pimpl->State();
  OsUsbPipeIo* pio = &st->osusbxfer.apipe[OS_USBPIPE_INTERRUPT];
  const OsUsbOpenPipe& pipe = st->osusbopen.apipe[OS_USBPIPE_INTERRUPT];
  // The packet is 8 bytes: a smaller buffer would be overrun.
  uint32_t length = a_u64Size < 8 ? (uint32_t)a_u64Size : 8;
  if (pipe.flags & OS_USBPIPEFLAGS_BULKINTERRUPT) {
    size_t moved = 0;
    EOSSTS sts = a_pimpl->BulkIOControl(OS_USBPIPE_INTERRUPT, a_pbData, length, &moved,
                                        COsUsbImpl::OsUsbIoctlBulkInterruptCallback,
                                        st->au32Timeout[OS_USBPIPE_INTERRUPT]);
    *a_pu64Read = moved;
    // Success, lost connection and cancellation pass through because InterruptThread handles each
    // differently. Other statuses are folded into OS_STS_FAIL.
    return sts == OS_STS_SUCCESS || sts == OS_STS_CONNECTION || sts == OS_STS_CANCELLED ? sts : OS_STS_FAIL;
  }
  const COpenUsb* ou = st->popenusb;
  if (!ou || !ou->pfnopenusb_xfer_wait) return OS_STS_FAIL;
  {
    // The lock covers filling the handle, raising blIssued and testing blCancel as one step. It is
    // released before the blocking wait, so another thread can take it while the read is pending.
    std::lock_guard<std::recursive_mutex> issue(pio->mutexIssue);
    memset(&pio->handle, 0, sizeof(pio->handle));
    memset(&pio->request, 0, sizeof(pio->request));
    pio->request.intr.payload = a_pbData;
    pio->request.intr.length = length;
    pio->request.intr.timeout = 0xFFFFFFFFu;
    pio->handle.dev = st->posusbinfo->u64DeviceHandle;
    pio->handle.interface = st->osusbopen.interface;
    // Bit 0x80 marks an endpoint as device-to-host in USB, so endpoint 0x01 becomes 0x81.
    pio->handle.endpoint = (uint8_t)(pipe.endpoint | 0x80);
    pio->handle.type = USB_TYPE_INTERRUPT;
    pio->handle.req = &pio->request.intr;
    pio->blIssued = true;
    // A cancel that arrived before the wait ends the read without a transfer. blCancel is left set
    // here and InterruptThread clears it.
    if (pio->blCancel) {
      OSLOGDBG(OS_LOG_INFO, "usb>>> cancel request detected before openusb_xfer_wait call...");
      return OS_STS_CANCELLED;
    }
  }
  int32_t rc = ou->pfnopenusb_xfer_wait(&pio->handle);
  *a_pu64Read = pio->request.intr.result.transferred_bytes;
  // The library's results become the statuses InterruptThread tells apart: an unknown device
  // counts as a lost connection, and results not named here are logged and become a plain failure.
  if (rc == OPENUSB_SUCCESS) return OS_STS_SUCCESS;
  if (rc == OPENUSB_UNKNOWN_DEVICE) return OS_STS_CONNECTION;
  if (rc == OPENUSB_IO_CANCELLED) return OS_STS_CANCELLED;
  OSLOG(OS_LOG_ERROR, "usb>>> InterruptThread unknown error...%d: %s", (int)rc, ou->pfnopenusb_strerror(rc));
  return OS_STS_FAIL;
}

// Reads packets for one request; the status that ended the reads.
static EOSSTS UsbEventReads(COsUsbImpl* a_pimpl, COsThread* a_posthread) {
  OsUsbState* st = a_pimpl->State();
  OsUsbXferState* x = &st->osusbxfer;
  // The request is copied, so the buffer and size stay the same for the whole series of reads even
  // if the posted request changes.
  const OsUsbInterrupt req = x->osusbinterrupt;
  unsigned char* data = reinterpret_cast<unsigned char*>(req.pbData);
  for (;;) {
    // OS_STS_SUCCESS is returned only from here, so to the caller it means that the thread is
    // stopping and not that a packet arrived.
    if (OsUsbHalted(a_posthread) || x->blClosing) return OS_STS_SUCCESS;
    // Clearing the whole buffer before each read keeps bytes of an earlier, longer packet from
    // showing behind a shorter one.
    memset(data, 0, req.u64DataSize);
    uint64_t got = 0;
    EOSSTS sts = UsbEventRead(a_pimpl, data, req.u64DataSize, &got);
    if (sts != OS_STS_SUCCESS) return sts;
    OsUsbLogPacket(data, got);
    // The callback runs on this thread and the next read starts after it returns, so the buffer is
    // not overwritten during the call.
    OsUsbInvokeEvent(st, false, data, got);
  }
}

// Waits for a request, reads packets until the reads end, then acts on the status. A cancel or a
// restored connection leads back to waiting; other outcomes end the thread.
void COsUsbImpl::InterruptThread(COsThread* a_posthread) {
  OsUsbState* st = m_pstate;
  OsUsbXferState* x = &st->osusbxfer;
  OSLOGDBG(OS_LOG_DEVICE, "usb>>> InterruptThread launched...");
  // RemoteControl works on this copy, taken once at the start, while the connection test below
  // reads the live record.
  OsUsbInfo copy = *st->posusbinfo;
  x->blThreadStarted = true;
  bool run = true;
  while (run && OsUsbWaitForRequest(x, a_posthread)) {
    // An invalid request or a failed pause is dropped and the thread goes back to sleep until
    // something is posted.
    if (!OsUsbRequestValid(x->osusbinterrupt) ||
        RemoteControl(&copy, OS_USBPIPE_INTERRUPT, OS_USBREMOTECONTROL_PAUSE) != OS_STS_SUCCESS)
      continue;
    x->blRequestTaken = true;
    EOSSTS sts = UsbEventReads(this, a_posthread);
    if (sts == OS_STS_CANCELLED) {
      OSLOGDBG(OS_LOG_DEVICE, "usb>>> InterruptThread canceled...");
      x->blRequestTaken = false;
      x->apipe[OS_USBPIPE_INTERRUPT].blCancel = false;
      // Both flags are cleared before the event is set, so a thread waiting on it finds them
      // already reset when it wakes.
      if (x->apipe[OS_USBPIPE_INTERRUPT].possyncDone) x->apipe[OS_USBPIPE_INTERRUPT].possyncDone->EventSet();
      continue;
    }
    if (sts == OS_STS_CONNECTION) {
      OSLOG(OS_LOG_ERROR, "usb>>> InterruptThread offline...");
      // The wait ends when the device is connected and also marked ready, or when the thread has
      // to stop. Being connected alone is not enough.
      while (!x->blClosing && !OsUsbHalted(a_posthread) &&
             !(OsUsbConnection(st->posusbinfo) == OS_USBCONNECTION_CONNECTED && st->blDeviceReady))
        a_posthread->WaitForEvent(500);
      if (!x->blClosing && !OsUsbHalted(a_posthread)) {
        OSLOG(OS_LOG_ERROR, "usb>>> InterruptThread online again...");
        continue;
      }
    }
    // A lost connection also arrives here when the thread was stopped while waiting for the
    // device. Success skips this block, so an ordinary stop sends no final record.
    if (sts != OS_STS_SUCCESS) {
      x->blRequestTaken = false;
      OsUsbInvokeEvent(st, true, nullptr, 0);
    }
    run = false;
  }
  // Reached from every way out of the loop, including a wake-up that only asked the thread to end,
  // so neither flag stays set after the thread is gone.
  x->blRequestTaken = false;
  x->blThreadAwake = false;
  OSLOGDBG(OS_LOG_DEVICE, "usb>>> InterruptThread exiting...");
}
