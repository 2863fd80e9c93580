// Requests on a USB device through OpenUSB: the chunked asynchronous bulk
// engine, control transfers, cancels, resets and the parameter requests.
#include <cstring>
#include <mutex>
#include <new>
#include <shared_mutex>

#include "os/os_copenusb.h"
#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cossync.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbimpl.h"

// Carries requests to the device and brings their results back. Ioctl checks the state, then
// passes a request to the bulk engine, the parameter handler, control, interrupt, cancel or reset.
// BulkIOControl issues one chunk at a time and sleeps on the pipe's event until IoctlCallback, on
// OpenUSB's thread, has stored the result and signalled it. Both share the pipe's OsUsbPipeIo
// record. Where both locks are needed, the description lock is taken before the pipe's issue lock,
// and neither is held while waiting for a transfer to finish.
unsigned int OsUsbConnection(const void* a_posusbinfo) {
  const OsUsbInfo* info = static_cast<const OsUsbInfo*>(a_posusbinfo);
  return info ? __atomic_load_n(reinterpret_cast<const unsigned int*>(&info->osusbfind.eosusbconnection),
                                __ATOMIC_ACQUIRE)
              : 0;
}

// The release store pairs with the acquire load in OsUsbConnection: a thread that sees the new
// state also sees what was written before it. A null record is ignored here and reads as state 0
// there.
void OsUsbSetConnectionState(void* a_posusbinfo, unsigned int a_u32State) {
  OsUsbInfo* info = static_cast<OsUsbInfo*>(a_posusbinfo);
  if (info)
    __atomic_store_n(reinterpret_cast<unsigned int*>(&info->osusbfind.eosusbconnection), a_u32State,
                     __ATOMIC_RELEASE);
}

// A thread that was never made counts as ended, so a caller can test the pointer and the status in
// one call.
bool OsUsbThreadEnded(COsThread* a_posthread) {
  return !a_posthread || a_posthread->GetStatus() == OS_THREADSTATUS_GONE;
}

void OsUsbWakeThread(COsThread* a_posthread) { a_posthread->SetEvent(1); }

void OsUsbYield() { COsTime::Sleep(0); }

namespace {

// The completion event of a pipe, made when the pipe first needs it.
COsSync* DoneEvent(OsUsbPipeIo* a_pio) {
  // The event is made once and then reused by later requests on the pipe. If it cannot be made,
  // null is stored and returned, so the next call tries again.
  if (a_pio->possyncDone) return a_pio->possyncDone;
  COsSync* psync = new (std::nothrow) COsSync();
  if (psync && psync->EventCreate(nullptr, nullptr, false) != OS_STS_SUCCESS) {
    delete psync;
    psync = nullptr;
  }
  a_pio->possyncDone = psync;
  return psync;
}

// a_szWhat is itself the format string, so it must hold exactly one integer conversion for a_rc.
void LogOpenUsb(const COpenUsb* a_popenusb, const char* a_szWhat, int32_t a_rc) {
  OSLOG(OS_LOG_ERROR, a_szWhat, (int)a_rc);
  if (a_popenusb && a_popenusb->pfnopenusb_strerror) OSLOG(OS_LOG_ERROR, "usb>>> %s", a_popenusb->pfnopenusb_strerror(a_rc));
}

// Relies on arg being the COsUsbImpl that issued the request, as BulkIOControl sets it.
COsUsbImpl* BodyOf(openusb_request_handle_t a_handle) { return static_cast<COsUsbImpl*>(a_handle->arg); }

// Reads the request as a bulk request, so these completion routines fit only handles whose req
// points to one. Control transfers don't come this way; they wait in pfnopenusb_xfer_wait.
void Finish(openusb_request_handle_t a_handle, EOSUSBPIPE a_pipe) {
  auto* req = static_cast<openusb_bulk_request_t*>(a_handle->req);
  BodyOf(a_handle)->IoctlCallback(a_pipe, req->result.status, req->result.transferred_bytes, req->length);
}

}  // namespace

// ---------------------------------------------------------------------------
// Completion routines: OpenUSB's thread hands each chunk back on the pipe it
// was issued on.

int32_t COsUsbImpl::OsUsbIoctlBulkInCallback(openusb_request_handle_t a_h) { return Finish(a_h, OS_USBPIPE_BULKIN), 0; }
// The routine itself tells which pipe finished, which is why each pipe has its own. Finish has no
// value, so the comma supplies the 0 that is returned.
int32_t COsUsbImpl::OsUsbIoctlBulkOutCallback(openusb_request_handle_t a_h) {
  return Finish(a_h, OS_USBPIPE_BULKOUT), 0;
}
int32_t COsUsbImpl::OsUsbIoctlImageFrontCallback(openusb_request_handle_t a_h) {
  return Finish(a_h, OS_USBPIPE_IMAGEFRONT), 0;
}
int32_t COsUsbImpl::OsUsbIoctlImageRearCallback(openusb_request_handle_t a_h) {
  return Finish(a_h, OS_USBPIPE_IMAGEREAR), 0;
}
int32_t COsUsbImpl::OsUsbIoctlBulkInterruptCallback(openusb_request_handle_t a_h) {
  return Finish(a_h, OS_USBPIPE_INTERRUPT), 0;
}
int32_t COsUsbImpl::OsUsbIoctlLockInCallback(openusb_request_handle_t a_h) { return Finish(a_h, OS_USBPIPE_LOCKIN), 0; }
int32_t COsUsbImpl::OsUsbIoctlLockOutCallback(openusb_request_handle_t a_h) {
  return Finish(a_h, OS_USBPIPE_LOCKOUT), 0;
}
int32_t COsUsbImpl::OsUsbIoctlMgrInCallback(openusb_request_handle_t a_h) { return Finish(a_h, OS_USBPIPE_MGRIN), 0; }
int32_t COsUsbImpl::OsUsbIoctlMgrOutCallback(openusb_request_handle_t a_h) { return Finish(a_h, OS_USBPIPE_MGROUT), 0; }
int32_t COsUsbImpl::OsUsbIoctlBulkOutInterruptCallback(openusb_request_handle_t a_h) {
  return Finish(a_h, OS_USBPIPE_BULKOUTINTERRUPT), 0;
}

// Runs on OpenUSB's thread while the issuing thread sleeps in BulkIOControl. The byte count and
// the status must both be stored before the event is set, because the sleeper reads them as soon
// as it wakes.
void COsUsbImpl::IoctlCallback(EOSUSBPIPE a_eosusbpipe, int a_iOpenUsbStatus, size_t a_sizeTransferred,
                               size_t /*a_sizeRequested*/) {
  OsUsbPipeIo* pio = &m_pstate->osusbxfer.apipe[a_eosusbpipe];
  // Counted until the event is signalled: the close waits for it before it
  // deletes the event.
  ++pio->iInFlight;
  // Adds to the 0 stored when the chunk was issued, so the sum is this chunk's count.
  pio->u64Transferred += a_sizeTransferred;
  // Connection loss is the starting value, so an unknown device and any status without a case of
  // its own end as OS_STS_CONNECTION.
  EOSSTS sts = OS_STS_CONNECTION;
  switch (a_iOpenUsbStatus) {
    case OPENUSB_SUCCESS: sts = OS_STS_SUCCESS; break;
    case OPENUSB_IO_TIMEOUT: sts = OS_STS_TIMEOUT; break;
    case OPENUSB_IO_CANCELLED: sts = OS_STS_CANCELLED; break;
    case OPENUSB_UNKNOWN_DEVICE: OsUsbRequestFoundNoDevice(this, a_eosusbpipe, pio->u32IssuedFor); break;
    default: OSLOG(OS_LOG_ERROR, "Unhandled IO Status: %d (we're going to report it as offline)", a_iOpenUsbStatus);
  }
  pio->iStatus = sts;
  if (pio->possyncDone) pio->possyncDone->EventSet();
  // Dropped only after EventSet has returned; any earlier, the close could delete the event while
  // it is being signalled.
  --pio->iInFlight;
}

// ---------------------------------------------------------------------------
// The bulk engine.

EOSSTS COsUsbImpl::BulkIOControl(EOSUSBPIPE a_eosusbpipe, unsigned char* a_pbData, size_t a_size,
                                 size_t* a_psizeTransferred, openusb_request_callback_t a_pfnDone,
                                 unsigned int a_u32TimeoutMs) {
  // A simulated transfer takes the whole buffer in one call, with no chunks and no event. The
  // simulator wants a request code, so one is derived from the pipe.
  if (m_pstate->blSimulation)
    return SimulateTransfer(OsUsbIoctlForPipe(a_eosusbpipe), a_eosusbpipe, nullptr, 0, a_pbData, a_size,
                              a_psizeTransferred);
  OsUsbInfo* info = m_pstate->posusbinfo;
  OsUsbPipeIo* pio = &m_pstate->osusbxfer.apipe[a_eosusbpipe];
  const COpenUsb* popenusb = m_pstate->popenusb;
  size_t chunk;
  {
    // The chunk size is read under the description lock because it belongs to the connected
    // device's record. The 16K limit overrides the size given there.
    std::shared_lock<std::shared_mutex> description(m_pstate->osusbxfer.mutexDescription);
    chunk = m_pstate->bl16KLimit ? 16384 : info->u32MaxBulkXfer;
  }
  // A chunk of 0 would issue empty requests without end.
  if (!chunk || !popenusb || !popenusb->pfnopenusb_xfer_aio || !DoneEvent(pio)) {
    OSLOG(OS_LOG_ERROR, "usb>>> bulk transfer cannot run...%d %d", (int)chunk, popenusb ? 1 : 0);
    return OS_STS_FAIL;
  }
  // The close waits for this count before it deletes the pipe's event.
  struct InFlight {
    // Counting in a constructor and destructor means that each return below, cancelled or failed,
    // gives the count back.
    std::atomic<int>& count;
    explicit InFlight(std::atomic<int>& a_count) : count(a_count) { ++count; }
    ~InFlight() { --count; }
  } inFlight(pio->iInFlight);
  size_t done = 0;
  EOSSTS sts = OS_STS_SUCCESS;
  // Becomes false when a chunk moves fewer bytes than asked, which ends the transfer as a success
  // with what has arrived.
  bool full = true;
  // The description reading the chunk went out under: its failure concerns
  // that connection only.
  uint32_t issuedFor = 0;
  // Sends the buffer in pieces: 40,000 bytes with the 16K limit go as 16,384, 16,384 and 7,232.
  // The test stands at the end, so a size of 0 still issues one empty request.
  do {
    size_t length = a_size - done < chunk ? a_size - done : chunk;
    int32_t rc;
    {
      // Both locks cover only the set-up and the issue. They are released before the wait, since
      // OsUsbAbortPipe needs the issue lock to cancel a chunk that is under way.
      std::shared_lock<std::shared_mutex> description(m_pstate->osusbxfer.mutexDescription);
      std::lock_guard<std::recursive_mutex> issue(pio->mutexIssue);
      issuedFor = m_pstate->osusbxfer.u32Description.load();
      pio->u32IssuedFor = issuedFor;
      // Cleared before the issue, because the completion may run before pfnopenusb_xfer_aio
      // returns; clearing afterwards could wipe a result already stored.
      pio->u64Transferred = 0;
      pio->iStatus = OS_STS_SUCCESS;
      memset(&pio->handle, 0, sizeof(pio->handle));
      memset(&pio->request, 0, sizeof(pio->request));
      pio->handle.dev = info->u64DeviceHandle;
      pio->handle.interface = m_pstate->osusbopen.interface;
      // The direction is bit 0x80 of the endpoint address: endpoint 2 becomes 0x82 on a pipe that
      // reads and stays 0x02 on one that writes.
      pio->handle.endpoint =
          (uint8_t)(OsUsbPipeEndpoint(m_pstate->osusbopen.apipe[a_eosusbpipe]) | (OsUsbIsOutPipe(a_eosusbpipe) ? 0 : 0x80));
      pio->handle.type = USB_TYPE_BULK;
      pio->request.bulk.payload = a_pbData + done;
      pio->request.bulk.length = (uint32_t)length;
      // A time-out of 0 from the caller selects the pipe's own setting. It applies to each chunk,
      // not to the whole transfer.
      pio->request.bulk.timeout = a_u32TimeoutMs ? a_u32TimeoutMs : m_pstate->au32Timeout[a_eosusbpipe];
      pio->handle.req = &pio->request.bulk;
      pio->handle.cb = reinterpret_cast<void*>(a_pfnDone);
      pio->handle.arg = this;
      pio->blIssued = true;
      // OsUsbAbortPipe raises the flag under the same lock. A cancel thus either comes first and
      // is seen here, or comes later and finds a handle that has been issued; it cannot slip in
      // between.
      if (pio->blCancel) {
        OSLOGDBG(OS_LOG_INFO, "usb>>> cancel request detected before openusb_xfer_aio call...%d", (int)a_eosusbpipe);
        if (a_psizeTransferred) *a_psizeTransferred = 0;
        return OS_STS_CANCELLED;
      }
      rc = popenusb->pfnopenusb_xfer_aio(&pio->handle);
    }
    if (rc != OPENUSB_SUCCESS) {
      LogOpenUsb(popenusb, "usb>>> openusb_xfer_aio failed: %d", rc);
      // Only a missing device counts as a lost connection. Any other refusal to start is a plain
      // failure and leaves the connection state alone.
      if (rc != OPENUSB_UNKNOWN_DEVICE) return OS_STS_FAIL;
      OsUsbRequestFoundNoDevice(this, a_eosusbpipe, issuedFor);
      return OS_STS_CONNECTION;
    }
    // The wait has no limit of its own. It ends when the completion routine runs, be it for
    // success, the request's time-out or an abort.
    pio->possyncDone->EventWait(OS_SYNC_INFINITE, nullptr, 0);
    sts = (EOSSTS)pio->iStatus.load();
    // Leaves before the addition, so bytes moved by a failed chunk are not counted, while those of
    // earlier chunks are.
    if (sts != OS_STS_SUCCESS) break;
    done += pio->u64Transferred;
    full = pio->u64Transferred == length;
  } while (full && done < a_size);
  if (a_psizeTransferred) *a_psizeTransferred = done;
  // A cancel outranks the status, even when the last chunk succeeded, and the count is reported as
  // 0 although earlier chunks may have moved data.
  if (pio->blCancel) {
    OSLOGDBG(OS_LOG_INFO, "usb>>> cancel request detected after openusb_xfer_aio call...%d", (int)a_eosusbpipe);
    if (a_psizeTransferred) *a_psizeTransferred = 0;
    return OS_STS_CANCELLED;
  }
  // Also covers the statuses that IoctlCallback merely mapped to a lost connection without
  // reporting them.
  if (sts == OS_STS_CONNECTION) OsUsbRequestFoundNoDevice(this, a_eosusbpipe, issuedFor);
  return sts;
}

namespace {

// What UsbBulk needs to know about one request code. szFailed is a format with one %d for the
// status; read decides how the data is logged and whether a time-out is tried again.
struct BulkRoute {
  EOSUSBIOCTL ioctl;
  openusb_request_callback_t done;
  const char* szFailed;
  bool read;
};

// Null means that the code is not a bulk request, and Ioctl then tries its other handlers. The
// variable-length reads share the routine of the plain read on the same pipe.
const BulkRoute* RouteOf(EOSUSBIOCTL a_ioctl) {
  static const BulkRoute s_routes[] = {
      {OS_USBIOCTL_BULKIN, COsUsbImpl::OsUsbIoctlBulkInCallback, "usb>>> bulk read failed: %d", true},
      {OS_USBIOCTL_BULKINVARIABLE, COsUsbImpl::OsUsbIoctlBulkInCallback, "usb>>> bulk read failed: %d", true},
      {OS_USBIOCTL_IMAGEFRONT, COsUsbImpl::OsUsbIoctlImageFrontCallback, "usb>>> bulk read (imagefront) failed: %d",
       true},
      {OS_USBIOCTL_IMAGEFRONTVARIABLE, COsUsbImpl::OsUsbIoctlImageFrontCallback,
       "usb>>> bulk read (imagefront) failed: %d", true},
      {OS_USBIOCTL_IMAGEREAR, COsUsbImpl::OsUsbIoctlImageRearCallback, "usb>>> bulk read (imagerear) failed: %d",
       true},
      {OS_USBIOCTL_IMAGEREARVARIABLE, COsUsbImpl::OsUsbIoctlImageRearCallback,
       "usb>>> bulk read (imagerear) failed: %d", true},
      {OS_USBIOCTL_LOCKIN, COsUsbImpl::OsUsbIoctlLockInCallback, "usb>>> lock read failed: %d", true},
      {OS_USBIOCTL_MGRIN, COsUsbImpl::OsUsbIoctlMgrInCallback, "usb>>> mgr read failed: %d", true},
      {OS_USBIOCTL_BULKOUT, COsUsbImpl::OsUsbIoctlBulkOutCallback, "usb>>> bulk write failed: %d", false},
      {OS_USBIOCTL_BULKOUTINTERRUPT, COsUsbImpl::OsUsbIoctlBulkOutInterruptCallback, "usb>>> bulk write failed: %d",
       false},
      {OS_USBIOCTL_LOCKOUT, COsUsbImpl::OsUsbIoctlLockOutCallback, "usb>>> lock write failed: %d", false},
      {OS_USBIOCTL_MGROUT, COsUsbImpl::OsUsbIoctlMgrOutCallback, "usb>>> mgr write failed: %d", false},
  };
  for (const BulkRoute& route : s_routes)
    if (route.ioctl == a_ioctl) return &route;
  return nullptr;
}

// A configured value other than 0 replaces the caller's: with 5000 configured, a request for 30000
// runs with 5000; with 0 configured it keeps 30000.
unsigned int TagTimeout(unsigned int a_u32Tag, unsigned int a_u32Timeout) {
  long forced = OsUsbCfgLong(OS_CFGSECTION_MAIN, a_u32Tag);
  return forced ? (unsigned int)forced : a_u32Timeout;
}

}  // namespace

// Reads run once; writes run again after a time-out, three runs in all.
static EOSSTS UsbBulk(COsUsbImpl* a_pimpl, const BulkRoute& a_route, EOSUSBIOCTL a_ioctl, const OsUsbIoRequest& a_r,
                      unsigned int a_u32TimeoutMs) {
  EOSUSBPIPE pipe = g_aeosusbpipeForIoctl[a_ioctl];
  unsigned int timeout = a_u32TimeoutMs;
  // Only the bulk in and bulk out requests can have their time-out forced; image, lock and mgr
  // requests keep the caller's.
  if (a_ioctl == OS_USBIOCTL_BULKIN || a_ioctl == OS_USBIOCTL_BULKINVARIABLE)
    timeout = TagTimeout(OS_CFGTAG_FORCE_USBBULKINTIMEOUT, a_u32TimeoutMs);
  else if (a_ioctl == OS_USBIOCTL_BULKOUT || a_ioctl == OS_USBIOCTL_BULKOUTINTERRUPT)
    timeout = TagTimeout(OS_CFGTAG_FORCE_USBBULKOUTTIMEOUT, a_u32TimeoutMs);
  // A write can show its data now, but a read's buffer holds nothing of interest yet and is logged
  // after the transfer.
  a_pimpl->Log(a_route.read ? OS_USBSTYLE_COMMAND : OS_USBSTYLE_COMMANDDATA, a_ioctl, a_r.pbCommand, a_r.sizeCommand,
               a_r.pbData, a_r.sizeData, a_r.psizeTransferred, timeout);
  // Lowers the flag left by an earlier cancel, once per request and not once per run, so that a
  // cancel arriving between two runs still stops the next one.
  a_pimpl->State()->osusbxfer.apipe[pipe].blCancel = false;
  size_t moved = 0;
  EOSSTS sts;
  int runs = 0;
  // The counter rises only after a time-out: it reaches 1 and 2 and the write runs again, then 3
  // ends the loop. Each run starts from the first byte of the buffer.
  do {
    sts = a_pimpl->BulkIOControl(pipe, a_r.pbData, a_r.sizeData, &moved, a_route.done, timeout);
  } while (!a_route.read && sts == OS_STS_TIMEOUT && ++runs < 3);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, a_route.szFailed, (int)sts);
    return sts;
  }
  // The caller's count is written only on success; after a failure it keeps the 0 that Ioctl
  // stored.
  if (a_r.psizeTransferred) *a_r.psizeTransferred = moved;
  if (a_route.read)
    a_pimpl->Log(OS_USBSTYLE_RESULT, a_ioctl, a_r.pbCommand, a_r.sizeCommand, a_r.pbData, moved, nullptr, timeout);
  return OS_STS_SUCCESS;
}

// A setup packet: bmRequestType, bRequest, wValue, wIndex, wLength.
static EOSSTS UsbControl(COsUsbImpl* a_pimpl, const OsUsbIoRequest& a_r, unsigned int a_u32TimeoutMs) {
  OsUsbState* st = a_pimpl->State();
  // Only the first eight bytes are used, so a longer command is accepted.
  if (!a_r.pbCommand || a_r.sizeCommand < 8) {
    OSLOG(OS_LOG_ERROR, "usb>>> control setup packet must be 8 bytes...%d", (int)a_r.sizeCommand);
    return OS_STS_FAIL;
  }
  const unsigned char* c = a_r.pbCommand;
  bool in = (c[0] & 0x80) != 0;
  // The setup packet holds its numbers low byte first: bytes 0x12, 0x01 give 0x0112, which is 274.
  uint16_t wLength = (uint16_t)(c[6] | c[7] << 8);
  a_pimpl->Log(in ? OS_USBSTYLE_COMMAND : OS_USBSTYLE_COMMANDDATA, OS_USBIOCTL_CONTROL, a_r.pbCommand,
               a_r.sizeCommand, a_r.pbData, a_r.sizeData, nullptr, a_u32TimeoutMs);
  // The device would read or write wLength bytes of the caller's buffer.
  if (wLength && (!a_r.pbData || wLength > a_r.sizeData)) {
    OSLOG(OS_LOG_ERROR, "usb>>> Control wLength exceeds the data buffer (%d > %d)", (int)wLength, (int)a_r.sizeData);
    return OS_STS_FAIL;
  }
  // Placed after the length checks, so a simulated request is refused for the same bad packets as
  // a real one.
  if (st->blSimulation)
    return a_pimpl->SimulateTransfer(OS_USBIOCTL_CONTROL, OS_USBPIPE_CONTROL, a_r.pbCommand, a_r.sizeCommand,
                                       a_r.pbData, a_r.sizeData, a_r.psizeTransferred);
  uint32_t maxCtrl = st->posusbinfo->u32MaxCtrlXfer;
  // Exceeding the limit is only logged and the request still goes out; a limit of 0 skips the
  // test.
  if (maxCtrl && maxCtrl < wLength)
    OSLOG(OS_LOG_ERROR, "usb>>> Control endpoint request must be less than %d (is %d) bytes", (int)maxCtrl,
          (int)wLength);
  const COpenUsb* popenusb = st->popenusb;
  if (!popenusb || !popenusb->pfnopenusb_xfer_wait) return OS_STS_FAIL;
  OsUsbPipeIo* pio = &st->osusbxfer.apipe[OS_USBPIPE_CONTROL];
  openusb_ctrl_request_t* req = &pio->request.ctrl;
  // Set up under the description as a bulk request is, so that the handle
  // and the reading it is remembered by belong to one connection.
  uint32_t issuedFor;
  {
    std::shared_lock<std::shared_mutex> description(st->osusbxfer.mutexDescription);
    std::lock_guard<std::recursive_mutex> issue(pio->mutexIssue);
    issuedFor = st->osusbxfer.u32Description.load();
    memset(&pio->handle, 0, sizeof(pio->handle));
    memset(&pio->request, 0, sizeof(pio->request));
    // The length isn't part of this initializer; it travels in req->length, which tells how much
    // of the payload may be used.
    req->setup = {c[0], c[1], (uint16_t)(c[2] | c[3] << 8), (uint16_t)(c[4] | c[5] << 8)};
    req->payload = a_r.pbData;
    req->length = wLength;
    req->timeout = a_u32TimeoutMs ? a_u32TimeoutMs : st->au32Timeout[OS_USBPIPE_CONTROL];
    pio->handle.dev = st->posusbinfo->u64DeviceHandle;
    pio->handle.interface = st->osusbopen.interface;
    pio->handle.endpoint = 0;
    pio->handle.type = USB_TYPE_CONTROL;
    pio->handle.req = req;
    pio->blIssued = true;
  }
  // Blocks until the transfer is over, with both locks already released, so that a cancel from
  // another thread can take the issue lock meanwhile.
  int32_t rc = popenusb->pfnopenusb_xfer_wait(&pio->handle);
  if (rc == OPENUSB_SUCCESS) {
    if (a_r.psizeTransferred) *a_r.psizeTransferred = req->result.transferred_bytes;
    if (in)
      a_pimpl->Log(OS_USBSTYLE_RESULT, OS_USBIOCTL_CONTROL, a_r.pbCommand, a_r.sizeCommand, a_r.pbData,
                   req->result.transferred_bytes, nullptr, a_u32TimeoutMs);
    return OS_STS_SUCCESS;
  }
  LogOpenUsb(popenusb, "usb>>> Failed to submit control io request: %d", rc);
  if (rc == OPENUSB_IO_TIMEOUT) return OS_STS_TIMEOUT;
  if (rc == OPENUSB_IO_CANCELLED) return OS_STS_CANCELLED;
  if (rc != OPENUSB_UNKNOWN_DEVICE) return OS_STS_FAIL;
  OsUsbRequestFoundNoDevice(a_pimpl, OS_USBPIPE_CONTROL, issuedFor);
  return OS_STS_CONNECTION;
}

// Raises the flag before looking for the library call, so a transfer about to be issued stops even
// where nothing can be aborted. The flag stays up until UsbBulk starts the next request on the
// pipe. A failed abort is logged but not reported to the caller.
void OsUsbAbortPipe(COsUsbImpl* a_pimpl, unsigned int a_u32Pipe) {
  OsUsbState* st = a_pimpl->State();
  OsUsbPipeIo* pio = &st->osusbxfer.apipe[a_u32Pipe];
  std::lock_guard<std::recursive_mutex> issue(pio->mutexIssue);
  pio->blCancel = true;
  const COpenUsb* popenusb = st->popenusb;
  if (!popenusb || !popenusb->pfnopenusb_abort) return;
  int32_t rc = popenusb->pfnopenusb_abort(&pio->handle);
  if (rc != OPENUSB_SUCCESS) LogOpenUsb(popenusb, "usb>>> cancel io failed...%d", rc);
}

static EOSSTS UsbCancelInterrupt(COsUsbImpl* a_pimpl) {
  OsUsbPipeIo* pio = &a_pimpl->State()->osusbxfer.apipe[OS_USBPIPE_INTERRUPT];
  // Nothing was ever issued on this pipe, so there is no handle to abort and no thread to wait
  // for.
  if (!pio->blIssued) {
    OSLOGDBG(OS_LOG_DEVICE, "no device to cancel...");
    return OS_STS_SUCCESS;
  }
  // The event exists before the abort: the thread signals it as soon as it
  // has given the read up.
  COsSync* done = DoneEvent(pio);
  OsUsbAbortPipe(a_pimpl, OS_USBPIPE_INTERRUPT);
  OSLOGDBG(OS_LOG_DEVICE, "usb>>> waiting for the interrupt to cancel");
  // The wait is limited to five seconds, and running out is only logged; the caller gets success
  // either way.
  if (!done || done->EventWait(5000, nullptr, 0) != OS_STS_SUCCESS)
    OSLOGDBG(OS_LOG_DEVICE, "usb>>> timed out waiting for the interrupt to cancel");
  return OS_STS_SUCCESS;
}

static void Pause100() { COsTime::Sleep(100); }

// The scanner's low-level driver asks for a re-claim with the one-byte
// command 1; otherwise the halts of the described pipes are cleared.
static EOSSTS UsbReset(OsUsbState* a_st, const OsUsbIoRequest& a_r) {
  const COpenUsb* ou = a_st->popenusb;
  openusb_dev_handle_t dev = a_st->posusbinfo->u64DeviceHandle;
  uint8_t ifc = a_st->osusbopen.interface;
  if (a_r.pbCommand && a_r.sizeCommand == 1 && a_r.pbCommand[0] == 1) {
    Pause100();
    OSLOG(OS_LOG_ERROR, "usb>>> IOCTL_RESET_PIPE is running for the scanlld...");
    if (!ou || !ou->pfnopenusb_release_interface) return OS_STS_SUCCESS;
    // The OpenUSB calls in these log arguments are the work itself, so removing a log line removes
    // its step. The order is release, configuration 0, the configuration kept from the open, then
    // claim, with a pause around each. The results are logged and do not change the returned
    // success.
    OSLOG(OS_LOG_ERROR, "usb>>> ReleaseInterface...%d %d", (int)ou->pfnopenusb_release_interface(dev, ifc), (int)ifc);
    Pause100();
    OSLOG(OS_LOG_ERROR, "usb>>> SetConfiguration...%d %d", (int)ou->pfnopenusb_set_configuration(dev, 0), 0);
    Pause100();
    uint8_t cfg = a_st->osusbopen.configuration;
    OSLOG(OS_LOG_ERROR, "usb>>> SetConfiguration...%d %d", (int)ou->pfnopenusb_set_configuration(dev, cfg), (int)cfg);
    Pause100();
    OSLOG(OS_LOG_ERROR, "usb>>> ClaimInterface...%d %d", (int)ou->pfnopenusb_claim_interface(dev, ifc, 0), (int)ifc);
    Pause100();
    return OS_STS_SUCCESS;
  }
  // Unless the configuration turns it on, an ordinary reset touches nothing and still reports
  // success.
  if (!OsUsbCfgLong(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_USBRESET)) {
    OSLOGDBG(OS_LOG_INFO, "usb>>> IOCTL_RESET_PIPE is disabled (returning success and continuing)...");
    return OS_STS_SUCCESS;
  }
  for (unsigned pipe = OS_USBPIPE_BULKIN; pipe <= OS_USBPIPE_BULKOUTINTERRUPT; ++pipe) {
    uint8_t ep = OsUsbPipeEndpoint(a_st->osusbopen.apipe[pipe]);
    // A pipe without an endpoint is not described for this device, and the control pipe is left
    // out.
    if (!ep || pipe == OS_USBPIPE_CONTROL) continue;
    if (pipe == OS_USBPIPE_BULKINTERRUPT) {
      OSLOG(OS_LOG_ERROR, "usb>>> unrecognized pipe...%d", (int)pipe);
      return OS_STS_FAIL;
    }
    bool loaded = ou && ou->pfnusbi_find_handle && ou->pfnusb_clear_halt && ou->pfnopenusb_get_lib_handle;
    // A missing library entry or simulation skips the pipe with a log line, and the reset as a
    // whole can still succeed.
    if (!loaded || a_st->blSimulation) {
      OSLOGDBG(OS_LOG_INFO, "usb>>> Reset (skipped)...%d %p %p %d", (int)pipe,
               ou ? (void*)ou->pfnusbi_find_handle : nullptr, ou ? (void*)ou->pfnusb_clear_halt : nullptr,
               (int)a_st->blSimulation);
      continue;
    }
    OSLOG(OS_LOG_ERROR, "usb>>> Reset (ClearHalt)...%d", (int)pipe);
    // The clear-halt call takes the handle that pfnusbi_find_handle yields for the OpenUSB one,
    // not the OpenUSB handle itself.
    ou->pfnusb_clear_halt(ou->pfnusbi_find_handle(dev), ep);
  }
  return OS_STS_SUCCESS;
}

// The checks run in order: a device record, an open device, a live connection, a known code. Bulk
// routes are tried next, then the parameter requests, and the switch handles what remains. A
// request refused by the first three checks leaves the caller's count as it was.
EOSSTS COsUsbImpl::Ioctl(EOSUSBIOCTL a_eosusbioctl, unsigned char* a_pbCommand, size_t a_sizeCommand,
                         unsigned char* a_pbData, size_t a_sizeData, size_t* a_psizeTransferred, bool /*a_blFlag*/,
                         unsigned int a_u32TimeoutMs) {
  OsUsbState* st = m_pstate;
  if (!st->posusbinfo) {
    OSLOG(OS_LOG_ERROR, "usb>>> must call init first...");
    return OS_STS_FAIL;
  }
  // The lock pipes may be used while u32Open is still 0; every other request needs the device
  // open.
  if (!st->u32Open && a_eosusbioctl != OS_USBIOCTL_LOCKIN && a_eosusbioctl != OS_USBIOCTL_LOCKOUT) {
    OSLOG(OS_LOG_ERROR, "m_posusbimpl is null...");
    return OS_STS_FAIL;
  }
  // Cancelling the interrupt read is let through when the device is offline, so that a pending
  // read can still be given up after the device has gone.
  if (a_eosusbioctl != OS_USBIOCTL_CANCELIOINTERRUPT && OsUsbConnection(st->posusbinfo) != OS_USBCONNECTION_CONNECTED) {
    OSLOG(OS_LOG_ERROR, "usb>>> device is offline...");
    return OS_STS_CONNECTION;
  }
  if (a_psizeTransferred) *a_psizeTransferred = 0;
  // Besides refusing unknown codes, this keeps the code within g_aeosusbpipeForIoctl, which is
  // indexed below.
  if (a_eosusbioctl == OS_USBIOCTL_UNDEFINED || a_eosusbioctl > OS_USBIOCTL_CANCELIOBULKOUTINTERRUPT) {
    OSLOG(OS_LOG_ERROR, "usb>>> unrecognized a_eosusbioctl...%d", (int)a_eosusbioctl);
    return OS_STS_FAIL;
  }
  OsUsbIoRequest r = {a_pbCommand, a_sizeCommand, a_pbData, a_sizeData, a_psizeTransferred};
  EOSSTS sts = OS_STS_FAIL;
  if (const BulkRoute* route = RouteOf(a_eosusbioctl)) return UsbBulk(this, *route, a_eosusbioctl, r, a_u32TimeoutMs);
  // True means that the request was one of its own, with the outcome in sts; false lets the switch
  // have it.
  if (OsUsbParamIoctl(this, a_eosusbioctl, r, false, &sts)) return sts;
  EOSUSBPIPE pipe = g_aeosusbpipeForIoctl[a_eosusbioctl];
  switch (a_eosusbioctl) {
    case OS_USBIOCTL_CONTROL: return UsbControl(this, r, a_u32TimeoutMs);
    case OS_USBIOCTL_INTERRUPT:
      Log(OS_USBSTYLE_COMMAND, a_eosusbioctl, a_pbCommand, a_sizeCommand, a_pbData, a_sizeData, nullptr, 0);
      return OsUsbPostInterrupt(this, r);
    // Has its own path because it waits for the reader to give up, while the cancels below return
    // as soon as the abort has been asked for.
    case OS_USBIOCTL_CANCELIOINTERRUPT:
      Log(OS_USBSTYLE_COMMAND, a_eosusbioctl, a_pbCommand, a_sizeCommand, nullptr, 0, nullptr, 0);
      return UsbCancelInterrupt(this);
    case OS_USBIOCTL_CANCELIOBULKIN:
    case OS_USBIOCTL_CANCELIOBULKOUT:
    case OS_USBIOCTL_CANCELIOCONTROL:
    case OS_USBIOCTL_CANCELIOIMAGEFRONT:
    case OS_USBIOCTL_CANCELIOIMAGEREAR:
    case OS_USBIOCTL_CANCELIOLOCKIN:
    case OS_USBIOCTL_CANCELIOLOCKOUT:
    case OS_USBIOCTL_CANCELIOMGRIN:
    case OS_USBIOCTL_CANCELIOMGROUT:
      Log(OS_USBSTYLE_COMMAND, a_eosusbioctl, a_pbCommand, a_sizeCommand, nullptr, 0, nullptr, 0);
      // The table maps the cancel code to the pipe it stops, so one call serves all of these
      // cases.
      OsUsbAbortPipe(this, pipe);
      return OS_STS_SUCCESS;
    case OS_USBIOCTL_RESETALL:
      Log(OS_USBSTYLE_COMMAND, a_eosusbioctl, a_pbCommand, a_sizeCommand, nullptr, 0, nullptr, 0);
      return UsbReset(st, r);
    default:
      OSLOG(OS_LOG_ERROR, "usb>>> Unrecognized a_eosusbioctl...%d", (int)a_eosusbioctl);
      return OS_STS_FAIL;
  }
}
