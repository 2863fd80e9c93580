// Requests on a network scanner: one TCP connection per pipe, every message
// framed by a 16-byte header.  Reads go straight into the caller's buffer;
// a frame larger than the buffer is handed out over several calls.
#include <cstring>

#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cossocket.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbimpl.h"

namespace {

// Uses memmem because the data carries a length and need not end in a zero byte. Null data
// contains nothing.
bool Contains(const unsigned char* a_pb, size_t a_size, const char* a_szText) {
  return a_pb && memmem(a_pb, a_size, a_szText, strlen(a_szText));
}

// Needs a device: IoctlSocket rejects requests without one before any helper gets here. The result
// is null while the pipe has no connection.
COsSocket* SocketOf(OsUsbState* a_st, EOSUSBPIPE a_pipe) {
  return static_cast<COsSocket*>(a_st->posusbinfo->aposocket[a_pipe]);
}

// OS_STS_BUSY is deliberately absent, so a busy lock ends the attempts instead of marking the
// device as disconnected.
bool IsLost(EOSSTS a_sts) { return a_sts == OS_STS_FAIL || a_sts == OS_STS_TIMEOUT || a_sts == OS_STS_CONNECTION; }

// Reads until the count is reached or a read fails; a variable read stops
// after the first read that delivers.
EOSSTS ReadFully(COsSocket* a_psocket, unsigned char* a_pb, size_t a_size, size_t* a_pdone, unsigned int a_u32Timeout,
                 bool a_blQuiet, bool a_blOnce) {
  // Continues at *a_pdone, so the caller must zero it for a fresh read. A size of 0 succeeds
  // without touching the socket.
  while (*a_pdone < a_size) {
    unsigned long got = 0;
    // The time-out applies to each read, so a block that arrives in pieces may take longer in
    // total.
    EOSSTS sts = a_psocket->Read(a_pb + *a_pdone, (unsigned long)(a_size - *a_pdone), &got, a_u32Timeout, 0, nullptr,
                                 nullptr, a_blQuiet);
    // What earlier rounds delivered stays counted in *a_pdone, even though the call fails.
    if (sts != OS_STS_SUCCESS) return sts;
    *a_pdone += got;
    if (a_blOnce) break;
  }
  return OS_STS_SUCCESS;
}

}  // namespace

OsUsbAttempts OsUsbAttemptsOf(OsUsbState* a_st, EOSUSBPIPE a_eosusbpipe) {
  // A setting of 3 gives three attempts and 0 gives one. A negative setting such as -1 sets skip,
  // and the transfer is then not made at all.
  int32_t n = a_st->osusbxfer.apipe[a_eosusbpipe].ai32Retry[0];
  return {n <= 0 ? 1 : n, n < 0};
}

// One framed read attempt: the header of a fresh frame (or the rest of a
// pending one), then as much data as the caller asked for.
static EOSSTS ReadAttempt(COsUsbImpl* a_pimpl, EOSUSBIOCTL a_ioctl, EOSUSBPIPE a_pipe, const OsUsbIoRequest& a_r,
                          unsigned int a_u32Timeout, size_t* a_pdelivered) {
  OsUsbState* st = a_pimpl->State();
  OsUsbXferState* x = &st->osusbxfer;
  OsUsbPipeIo* pio = &x->apipe[a_pipe];
  COsSocket* psocket = SocketOf(st, a_pipe);
  // After an unlock request a failed read is expected, and FramedRead turns it into success, so
  // the socket is asked to be quiet about it.
  bool quiet = a_pipe == OS_USBPIPE_LOCKIN && x->blResourceUnlockSent;
  uint32_t available = 0;
  // A new header is read only when nothing is left of the last frame; otherwise the next bytes on
  // the wire are data.
  if (!pio->blPending) {
    if (g_poslog) g_poslog->SetNetXfer(false);
    unsigned char header[OS_USBFRAME_HEADER];
    size_t got = 0;
    EOSSTS sts = ReadFully(psocket, header, sizeof(header), &got, a_u32Timeout, quiet, false);
    // On the lock pipe a missing reply means busy, which IsLost does not count as a lost
    // connection.
    if (sts != OS_STS_SUCCESS) return a_pipe == OS_USBPIPE_LOCKIN ? OS_STS_BUSY : sts;
    OsUsbSocketHeader parsed;
    if (OsUsbFrameParse(header, sizeof(header), &parsed, &available) != OS_STS_SUCCESS) return OS_STS_FAIL;
    // The id from the reply is kept because FramedWrite puts it into the header of later frames.
    if (a_ioctl == OS_USBIOCTL_LOCKIN) x->u32LockId = parsed.u32LockId;
  } else {
    available = pio->u32PendingBytes;
    if (a_r.sizeData > available)
      OSLOG(OS_LOG_ERROR, "usb>>> size error, request greater than available...%d >= %d", (int)a_r.sizeData,
            (int)available);
  }
  // The read is cut to what the frame still holds. With a frame of 100 bytes and a buffer of 40,
  // three calls deliver 40, 40 and 20 bytes, and the fourth reads a new header.
  size_t want = a_r.sizeData < available ? a_r.sizeData : available;
  // This relies on the variable requests lying next to each other in the enumeration.
  bool variable = a_ioctl >= OS_USBIOCTL_BULKINVARIABLE && a_ioctl <= OS_USBIOCTL_IMAGEREARVARIABLE;
  EOSSTS sts = ReadFully(psocket, a_r.pbData, want, a_pdelivered, a_u32Timeout, quiet, variable);
  // Leaves the pending fields as they were; FramedRead clears them when it finds the connection
  // lost.
  if (sts != OS_STS_SUCCESS) return sts;
  // A variable read treats the frame as consumed; any other keeps the
  // undelivered rest pending on the pipe.
  pio->u32PendingBytes = variable ? 0 : available - (uint32_t)*a_pdelivered;
  pio->blPending = pio->u32PendingBytes != 0;
  return OS_STS_SUCCESS;
}

static void ClearPending(OsUsbXferState* a_x) {
  // All pipes are cleared, not just the failing one. A leftover count would make the next read on
  // a new connection take a header for data.
  for (auto& pipe : a_x->apipe) pipe.blPending = false, pipe.u32PendingBytes = 0;
}

static EOSSTS OpenPipe(COsUsbImpl* a_pimpl, EOSUSBPIPE a_pipe, bool* a_pblNoSocket) {
  *a_pblNoSocket = false;
  // An existing socket is reused, which makes the call cheap at the start of every attempt.
  if (SocketOf(a_pimpl->State(), a_pipe)) return OS_STS_SUCCESS;
  EOSSTS sts = a_pimpl->OpenSocketAndDeviceLock(nullptr, true, false);
  // The open can succeed without giving this pipe a socket. The flag reports that separately,
  // since the two callers treat it differently.
  if (sts == OS_STS_SUCCESS && !SocketOf(a_pimpl->State(), a_pipe)) *a_pblNoSocket = true;
  return sts;
}

static EOSSTS FramedRead(COsUsbImpl* a_pimpl, EOSUSBIOCTL a_ioctl, const OsUsbIoRequest& a_r,
                         unsigned int a_u32TimeoutMs) {
  OsUsbState* st = a_pimpl->State();
  OsUsbXferState* x = &st->osusbxfer;
  EOSUSBPIPE pipe = g_aeosusbpipeForIoctl[a_ioctl];
  // A time-out of 0 means the one stored for the pipe.
  unsigned int timeout = a_u32TimeoutMs ? a_u32TimeoutMs : st->au32Timeout[pipe];
  a_pimpl->Log(OS_USBSTYLE_COMMAND, a_ioctl, a_r.pbCommand, a_r.sizeCommand, a_r.pbData, a_r.sizeData, nullptr,
               timeout);
  if (st->blSimulation)
    return a_pimpl->SimulateTransfer(a_ioctl, pipe, a_r.pbCommand, a_r.sizeCommand, a_r.pbData, a_r.sizeData,
                                       a_r.psizeTransferred);
  // The reply to an unlock can't arrive once the connection is gone, so it counts as received.
  // Clearing the flag makes this work once per unlock sent.
  if (a_ioctl == OS_USBIOCTL_LOCKIN && !SocketOf(st, pipe) && x->blResourceUnlockSent) {
    x->blResourceUnlockSent = false;
    OSLOGDBG(OS_LOG_TASK, "USBXFR: 0 (already disconnected)");
    return OS_STS_SUCCESS;
  }
  OsUsbAttempts attempts = OsUsbAttemptsOf(st, pipe);
  // A skipped transfer succeeds with the count of 0 that IoctlSocket stored beforehand.
  if (attempts.skip) return OS_STS_SUCCESS;
  EOSSTS sts = OS_STS_SUCCESS;
  size_t delivered = 0;
  for (int attempt = 1; attempt <= attempts.count; ++attempt) {
    if (attempt > 1) OSLOGDBG(OS_LOG_INFO, "usb>>> attempt %d of %d", attempt, attempts.count);
    bool noSocket = false;
    // Each attempt starts at the beginning of the buffer again and overwrites what a failed one
    // left there.
    delivered = 0;
    sts = OpenPipe(a_pimpl, pipe, &noSocket);
    if (noSocket) {
      OSLOG(OS_LOG_ERROR, "apossocket[%d] is null...", (int)pipe);
      // Returns without a further attempt and without changing the connection state.
      return OS_STS_FAIL;
    }
    if (sts == OS_STS_SUCCESS) sts = ReadAttempt(a_pimpl, a_ioctl, pipe, a_r, timeout, &delivered);
    // How a failed lock read is judged depends on the write before it: after an unlock the closed
    // connection is the wanted outcome, after a lock request it means another party may hold the
    // device. Neither result counts as lost, so the loop ends.
    if (sts != OS_STS_SUCCESS && a_ioctl == OS_USBIOCTL_LOCKIN) {
      if (x->blResourceUnlockSent) {
        a_pimpl->FreeSockets();
        sts = OS_STS_SUCCESS;
      } else if (x->blResourceLockSent) {
        a_pimpl->FreeSockets();
        sts = OS_STS_BUSY;
      }
    }
    // Success leaves here too; only a lost connection reaches the clean-up and the next attempt.
    if (!IsLost(sts)) break;
    ClearPending(x);
    if (a_ioctl == OS_USBIOCTL_LOCKIN) {
      // The status is passed on as a condition, so this has to come before it is overwritten
      // below.
      a_pimpl->OsUsbSetConnection(OS_USBCONNECTION_DISCONNECTED, true, sts == OS_STS_CONNECTION, false);
    } else {
      OSLOG(OS_LOG_ERROR, "usbpnp>>> looks like we've lost the connection...");
      a_pimpl->OsUsbSetConnection(OS_USBCONNECTION_DISCONNECTED, false, false, false);
    }
    // A plain failure or a time-out is reported as a connection error too, if no later attempt
    // succeeds.
    sts = OS_STS_CONNECTION;
  }
  // Also written after a failure, with the bytes of the last attempt.
  if (a_r.psizeTransferred) *a_r.psizeTransferred = delivered;
  if (sts == OS_STS_SUCCESS) {
    OSLOGDBG(OS_LOG_TASK, "USBXFR: %d", (int)delivered);
    a_pimpl->Log(OS_USBSTYLE_RESULT, a_ioctl, a_r.pbCommand, a_r.sizeCommand, a_r.pbData, delivered, nullptr, timeout);
  } else {
    OSLOGDBG(OS_LOG_DEVICE, "usb>>> eosusbpipe %d failed...%d", (int)pipe, (int)sts);
  }
  return sts;
}

static EOSSTS WriteOnce(COsSocket* a_psocket, const unsigned char* a_pb, size_t a_size, unsigned int a_u32Timeout,
                        size_t* a_psent) {
  unsigned long sent = 0;
  EOSSTS sts = a_psocket->Write(a_pb, (unsigned long)a_size, &sent, a_u32Timeout, 0, false);
  *a_psent = sent;
  return sts;
}

static EOSSTS FramedWrite(COsUsbImpl* a_pimpl, EOSUSBIOCTL a_ioctl, const OsUsbIoRequest& a_r) {
  OsUsbState* st = a_pimpl->State();
  OsUsbXferState* x = &st->osusbxfer;
  EOSUSBPIPE pipe = g_aeosusbpipeForIoctl[a_ioctl];
  // Both flags describe the latest write only. Leaving an old one set would make the next lock
  // read misjudge its failure.
  x->blResourceLockSent = false;
  x->blResourceUnlockSent = false;
  bool lockout = a_ioctl == OS_USBIOCTL_LOCKOUT;
  if (st->blSimulation)
    return a_pimpl->SimulateTransfer(a_ioctl, pipe, a_r.pbCommand, a_r.sizeCommand, a_r.pbData, a_r.sizeData,
                                       a_r.psizeTransferred);
  // The tags are searched in the data of any write, but they have an effect only on the lock pipe.
  bool unlock = Contains(a_r.pbData, a_r.sizeData, "<resourceunlock>");
  bool lock = Contains(a_r.pbData, a_r.sizeData, "<resourcelock>");
  if (!SocketOf(st, pipe)) {
    // With no connection there is nothing left to unlock, so no new one is opened for it.
    if (lockout && unlock) {
      OSLOGDBG(OS_LOG_TASK, "USBXFR: 0 (already disconnected)");
      return OS_STS_SUCCESS;
    }
    EOSSTS sts = a_pimpl->OpenSocketAndDeviceLock(nullptr, true, false);
    if (sts != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "usb>>> OpenSocketAndDeviceLock failed...");
      return sts;
    }
  }
  // Header and data go out as one message: 100 bytes of data make 116 on the wire.
  size_t total = a_r.sizeData + OS_USBFRAME_HEADER;
  unsigned char* message = static_cast<unsigned char*>(OsMemAlloc(total));
  if (!message) {
    OSLOG(OS_LOG_ERROR, "usb>>> OsMemAlloc failed...");
    return OS_STS_FAIL;
  }
  // The frame is built once, with the lock id held at this point, and every attempt sends the same
  // bytes.
  OsUsbFrameHeader(message, (uint32_t)a_r.sizeData, x->u32LockId);
  if (a_r.sizeData) memcpy(message + OS_USBFRAME_HEADER, a_r.pbData, a_r.sizeData);
  OsUsbAttempts attempts = OsUsbAttemptsOf(st, pipe);
  EOSSTS sts = OS_STS_SUCCESS;
  size_t sent = 0;
  // With skip set the body never runs, and the status stays at success with nothing sent.
  for (int attempt = 1; !attempts.skip && attempt <= attempts.count; ++attempt) {
    if (attempt > 1) OSLOGDBG(OS_LOG_INFO, "usb>>> attempt %d of %d", attempt, attempts.count);
    bool noSocket = false;
    sts = OpenPipe(a_pimpl, pipe, &noSocket);
    // A pipe that has no socket even after a good open sent nothing: that is
    // a failed send, not a success.
    if (sts == OS_STS_SUCCESS && noSocket) sts = OS_STS_CONNECTION;
    if (sts == OS_STS_SUCCESS) {
      a_pimpl->Log(OS_USBSTYLE_COMMANDDATA, a_ioctl, a_r.pbCommand, a_r.sizeCommand, message, total, nullptr,
                   st->au32Timeout[pipe]);
      sts = WriteOnce(SocketOf(st, pipe), message, total, st->au32Timeout[pipe], &sent);
      // A connection error gets one immediate second write inside the same attempt, before the
      // sockets are given up.
      if (sts == OS_STS_CONNECTION) {
        sts = WriteOnce(SocketOf(st, pipe), message, total, st->au32Timeout[pipe], &sent);
        if (sts == OS_STS_SUCCESS) OSLOGDBG(OS_LOG_INFO, "usbpnp>>> retry (we may be recovering from a lock timeout)...");
      }
    }
    // A lock request that fails this way is reported as busy and the device is not marked
    // disconnected. The loop still goes on, and busy is the result only when no attempt is left.
    if (sts == OS_STS_CONNECTION && lockout && lock) {
      a_pimpl->FreeSockets();
      sts = OS_STS_BUSY;
      continue;
    }
    if (IsLost(sts)) {
      // Freeing the sockets makes OpenPipe build a new connection for the next attempt.
      a_pimpl->FreeSockets();
      a_pimpl->OsUsbSetConnection(OS_USBCONNECTION_DISCONNECTED, true, lockout, false);
      sts = OS_STS_CONNECTION;
      continue;
    }
    // The flags are set only once the write has not been lost, so the following lock read can rely
    // on the request having gone out.
    if (lockout && lock) x->blResourceLockSent = true;
    if (lockout && unlock) x->blResourceUnlockSent = true;
    // The caller's count leaves out the header: 116 bytes sent are reported as 100.
    if (a_r.psizeTransferred && sent) *a_r.psizeTransferred = sent - OS_USBFRAME_HEADER;
    break;
  }
  // The loop has no return of its own, so every path from the allocation on frees the message
  // here.
  OsMemFree(message);
  if (sts == OS_STS_SUCCESS)
    OSLOGDBG(OS_LOG_TASK, "USBXFR: %d", a_r.psizeTransferred ? (int)*a_r.psizeTransferred : 0);
  else
    OSLOGDBG(OS_LOG_DEVICE, "usb>>> Socket write failed...%d", (int)sts);
  return sts;
}

static EOSSTS SocketCancel(OsUsbState* a_st, EOSUSBPIPE a_pipe) {
  COsSocket* psocket = SocketOf(a_st, a_pipe);
  if (!psocket) {
    OSLOG(OS_LOG_ERROR, "we have no socket...");
    // Without a socket no wait can be in progress, so a cancel counts as done.
    return OS_STS_SUCCESS;
  }
  psocket->CancelSelect();
  return OS_STS_SUCCESS;
}

// A device found disconnected is reconnected before the request runs.
static EOSSTS Reconnect(COsUsbImpl* a_pimpl, EOSUSBPIPE a_pipe, bool a_blAssumeConnected) {
  OsUsbState* st = a_pimpl->State();
  unsigned int state = OsUsbConnection(st->posusbinfo);
  if (state == OS_USBCONNECTION_CONNECTED) return OS_STS_SUCCESS;
  OSLOGDBG(OS_LOG_INFO, "IoctlSocket:: reconnecting...%d %d %d", (int)a_pipe, (int)state,
           SocketOf(st, a_pipe) ? 1 : 0);
  // The caller's assumption just sets the state; otherwise the full connection change runs.
  if (a_blAssumeConnected)
    OsUsbSetConnectionState(st->posusbinfo, OS_USBCONNECTION_CONNECTED);
  else
    a_pimpl->OsUsbSetConnection(OS_USBCONNECTION_CONNECTED, false, false, false);
  // The state is read again because it, and not a return value, tells whether the device came
  // back.
  if (OsUsbConnection(st->posusbinfo) == OS_USBCONNECTION_CONNECTED) return OS_STS_SUCCESS;
  OSLOG(OS_LOG_ERROR, "usb>>> device is offline...");
  return OS_STS_CONNECTION;
}

EOSSTS COsUsbImpl::IoctlSocket(EOSUSBIOCTL a_eosusbioctl, unsigned char* a_pbCommand, size_t a_sizeCommand,
                               unsigned char* a_pbData, size_t a_sizeData, size_t* a_psizeTransferred,
                               bool a_blAssumeConnected, unsigned int a_u32TimeoutMs) {
  OsUsbState* st = m_pstate;
  if (!st->posusbinfo) {
    OSLOG(OS_LOG_ERROR, "usb>>> must call init first...");
    return OS_STS_FAIL;
  }
  bool lockIo = a_eosusbioctl == OS_USBIOCTL_LOCKIN || a_eosusbioctl == OS_USBIOCTL_LOCKOUT;
  // Locking is allowed before the session is open, because taking the lock is itself part of
  // opening.
  if (!st->u32Open && !lockIo) {
    OSLOG(OS_LOG_ERROR, "m_lIsOpen isn't open...");
    return OS_STS_FAIL;
  }
  if (!st->u32Open) OSLOGDBG(OS_LOG_INFO, "usb>>> allowing locking IO, even though we don't think we're open...");
  // This test also keeps the request number inside the table that maps requests to pipes, so it
  // must stay ahead of that lookup.
  if (a_eosusbioctl == OS_USBIOCTL_UNDEFINED || a_eosusbioctl > OS_USBIOCTL_BULKOUTINTERRUPT) {
    OSLOG(OS_LOG_ERROR, "usb>>> unrecognized a_eosusbioctl...%d", (int)a_eosusbioctl);
    return OS_STS_FAIL;
  }
  EOSUSBPIPE pipe = g_aeosusbpipeForIoctl[a_eosusbioctl];
  // Cancelling an interrupt must not bring a connection up first, so it alone skips the reconnect.
  if (a_eosusbioctl != OS_USBIOCTL_CANCELIOINTERRUPT) {
    EOSSTS sts = Reconnect(this, pipe, a_blAssumeConnected);
    if (sts != OS_STS_SUCCESS) return sts;
  }
  // Zeroed before the dispatch, so the paths that succeed early without moving data report 0.
  if (a_psizeTransferred) *a_psizeTransferred = 0;
  OsUsbIoRequest r = {a_pbCommand, a_sizeCommand, a_pbData, a_sizeData, a_psizeTransferred};
  // Preset to failure, which is what a control request returns.
  EOSSTS sts = OS_STS_FAIL;
  switch (a_eosusbioctl) {
    case OS_USBIOCTL_BULKIN:
    case OS_USBIOCTL_IMAGEFRONT:
    case OS_USBIOCTL_IMAGEREAR:
    case OS_USBIOCTL_BULKINVARIABLE:
    case OS_USBIOCTL_IMAGEFRONTVARIABLE:
    case OS_USBIOCTL_IMAGEREARVARIABLE:
    case OS_USBIOCTL_LOCKIN:
    case OS_USBIOCTL_MGRIN:
      sts = FramedRead(this, a_eosusbioctl, r, a_u32TimeoutMs);
      break;
    case OS_USBIOCTL_BULKOUT:
    case OS_USBIOCTL_LOCKOUT:
    case OS_USBIOCTL_MGROUT:
    case OS_USBIOCTL_BULKOUTINTERRUPT:
      sts = FramedWrite(this, a_eosusbioctl, r);
      break;
    case OS_USBIOCTL_CONTROL:
      OSLOG(OS_LOG_ERROR, "usb>>> control not supported for sockets...");
      break;
    case OS_USBIOCTL_INTERRUPT:
      Log(OS_USBSTYLE_COMMAND, a_eosusbioctl, a_pbCommand, a_sizeCommand, a_pbData, a_sizeData, nullptr, 0);
      sts = OsUsbPostInterrupt(this, r);
      break;
    case OS_USBIOCTL_RESETALL:
      Log(OS_USBSTYLE_COMMAND, a_eosusbioctl, a_pbCommand, a_sizeCommand, nullptr, 0, nullptr, 0);
      sts = OS_STS_SUCCESS;
      break;
    default:
      // The two ranges rely on the order of the cancel requests in the enumeration. A new one has
      // to be placed inside a range to reach SocketCancel.
      if ((a_eosusbioctl >= OS_USBIOCTL_CANCELIOBULKIN && a_eosusbioctl <= OS_USBIOCTL_CANCELIOINTERRUPT) ||
          (a_eosusbioctl >= OS_USBIOCTL_CANCELIOLOCKIN && a_eosusbioctl <= OS_USBIOCTL_CANCELIOMGROUT)) {
        Log(OS_USBSTYLE_COMMAND, a_eosusbioctl, a_pbCommand, a_sizeCommand, nullptr, 0, nullptr, 0);
        sts = SocketCancel(st, pipe);
      } else if (!OsUsbParamIoctl(this, a_eosusbioctl, r, true, &sts)) {
        OSLOG(OS_LOG_ERROR, "usb>>> unrecognized a_eosusbioctl...%d", (int)a_eosusbioctl);
      }
  }
  OSLOGDBG(OS_LOG_TASK, "USBSTS: %d", (int)sts);
  return sts;
}
