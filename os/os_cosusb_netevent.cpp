// The event thread of a network scanner: it takes one posted request, then
// reads event after event from the interrupt pipe's socket into the
// request's buffer and hands each to device code's callback, until it is
// told to stop or a read fails.  A scanner that goes away is marked
// disconnected, which tells device code through its connection callback.
#include <cstring>

#include "os/os_coslog.h"
#include "os/os_cossocket.h"
#include "os/os_costhread.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbimpl.h"

namespace {

COsSocket* EventSocket(OsUsbState* a_st) {
  return static_cast<COsSocket*>(a_st->posusbinfo->aposocket[OS_USBPIPE_INTERRUPT]);
}

// A failed read that means the scanner is gone.  The header waits for the
// next event with the pipe's time-out, so a time-out there only says that
// no event came; in the middle of a frame it is a lost connection too.
bool LostConnection(EOSSTS a_sts, bool a_blInHeader) {
  return a_sts == OS_STS_FAIL || a_sts == OS_STS_CONNECTION || a_sts == OS_STS_DIED ||
         (a_sts == OS_STS_TIMEOUT && !a_blInHeader);
}

// The header of one event: a single read of 16 bytes.
EOSSTS ReadHeader(COsSocket* a_psocket, unsigned int a_u32Timeout, uint32_t* a_pu32Length, bool* a_pblLost) {
  unsigned char header[OS_USBFRAME_HEADER] = {};
  unsigned long got = 0;
  EOSSTS sts = a_psocket->Read(header, sizeof(header), &got, a_u32Timeout, 0, nullptr, nullptr, false);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "usb>>> error...%d", (int)sts);
    *a_pblLost = LostConnection(sts, true);
    return sts;
  }
  if (got < sizeof(header)) {
    uint16_t version = 0;
    if (got >= 6) memcpy(&version, header + 4, sizeof(version));
    OSLOG(OS_LOG_ERROR, "usb>>> header size too small...%d %d %d", (int)version, (int)got, (int)OS_USBFRAME_HEADER);
    return OS_STS_FAIL;
  }
  OsUsbSocketHeader parsed;
  return OsUsbFrameParse(header, sizeof(header), &parsed, a_pu32Length);
}

// One event into the request's buffer, never past its size; the rest of a
// larger frame is read and dropped so that the next header is found.
EOSSTS ReadEvent(OsUsbState* a_st, unsigned char* a_pbData, uint64_t a_u64Size, uint64_t* a_pu64Read,
                 bool* a_pblLost) {
  COsSocket* psocket = EventSocket(a_st);
  unsigned int timeout = a_st->au32Timeout[OS_USBPIPE_INTERRUPT];
  uint32_t length = 0;
  EOSSTS sts = ReadHeader(psocket, timeout, &length, a_pblLost);
  if (sts != OS_STS_SUCCESS) return sts;
  uint64_t keep = length < a_u64Size ? length : a_u64Size;
  for (uint64_t done = 0; done < length;) {
    unsigned char scrap[256];
    bool inBuffer = done < keep;
    unsigned char* target = inBuffer ? a_pbData + done : scrap;
    uint64_t room = inBuffer ? keep - done : (length - done < sizeof(scrap) ? length - done : sizeof(scrap));
    unsigned long got = 0;
    sts = psocket->Read(target, (unsigned long)room, &got, timeout, 0, nullptr, nullptr, false);
    if (sts != OS_STS_SUCCESS) {
      *a_pblLost = LostConnection(sts, false);
      return sts;
    }
    done += got;
  }
  *a_pu64Read = keep;
  return OS_STS_SUCCESS;
}

// One event with the interrupt pipe's attempts: a pipe without a socket is
// opened again first, and a lost connection marks the device disconnected
// before the next attempt; after the last the status is 7.
EOSSTS ServeOneEvent(COsUsbImpl* a_pimpl, COsThread* a_posthread, unsigned char* a_pbData, uint64_t a_u64Size) {
  OsUsbState* st = a_pimpl->State();
  OsUsbAttempts attempts = OsUsbAttemptsOf(st, OS_USBPIPE_INTERRUPT);
  if (attempts.skip) {
    // Nothing is read: the pipe's time-out passes (or a stop comes) before
    // the next round, rather than the thread spinning.
    unsigned int timeout = st->au32Timeout[OS_USBPIPE_INTERRUPT];
    a_posthread->WaitForEvent(timeout ? (int)timeout : 1000);
    return OS_STS_SUCCESS;
  }
  EOSSTS sts = OS_STS_SUCCESS;
  for (int attempt = 1; attempt <= attempts.count; ++attempt) {
    if (attempt > 1) OSLOGDBG(OS_LOG_INFO, "usb>>> attempt %d of %d", attempt, attempts.count);
    bool lost = false;
    sts = OS_STS_SUCCESS;
    if (!EventSocket(st)) {
      sts = a_pimpl->OpenSocketAndDeviceLock(nullptr, true, false);
      lost = LostConnection(sts, false);
      if (sts == OS_STS_SUCCESS && !EventSocket(st)) {
        OSLOG(OS_LOG_ERROR, "apossocket[%d] is null...", (int)OS_USBPIPE_INTERRUPT);
        return OS_STS_FAIL;
      }
    }
    uint64_t got = 0;
    if (sts == OS_STS_SUCCESS) sts = ReadEvent(st, a_pbData, a_u64Size, &got, &lost);
    if (sts == OS_STS_SUCCESS) {
      OsUsbLogPacket(a_pbData, got);
      OsUsbInvokeEvent(st, false, a_pbData, got);
      OSLOGDBG(OS_LOG_TASK, "USBXFR: %d", (int)got);
      return OS_STS_SUCCESS;
    }
    if (!lost) return sts;
    a_pimpl->OsUsbSetConnection(OS_USBCONNECTION_DISCONNECTED, false, false, false);
    sts = OS_STS_CONNECTION;
  }
  return sts;
}

void LogEnd(OsUsbState* a_st, EOSSTS a_sts) {
  if (a_sts == OS_STS_TIMEOUT)
    OSLOGDBG(OS_LOG_DEVICE, "usb>>> BULKIN timeout...%d %d", (int)a_sts, (int)a_st->au32Timeout[OS_USBPIPE_INTERRUPT]);
  else if (a_sts == OS_STS_CANCELLED)
    OSLOGDBG(OS_LOG_DEVICE, "usb>>> BULKIN cancelled...%d", (int)a_sts);
  else
    OSLOGDBG(OS_LOG_DEVICE, "usb>>> BULKIN failed...%d", (int)a_sts);
}

// Serves the one request the thread takes until it is told to stop or an
// event cannot be had; the latter ends with the callback's final record.
void ServeRequest(COsUsbImpl* a_pimpl, COsThread* a_posthread, OsUsbInfo* a_pcopy) {
  OsUsbState* st = a_pimpl->State();
  OsUsbXferState* x = &st->osusbxfer;
  const OsUsbInterrupt req = x->osusbinterrupt;
  unsigned char* data = reinterpret_cast<unsigned char*>(req.pbData);
  for (;;) {
    if (OsUsbHalted(a_posthread) || x->blClosing) {
      OSLOGDBG(OS_LOG_DEVICE, "usb>>> InterruptThread being asked to stop...");
      return;
    }
    if (a_pimpl->RemoteControl(a_pcopy, OS_USBPIPE_INTERRUPT, OS_USBREMOTECONTROL_PAUSE) != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "usb>>> RemoteControl(pause) failed...");
      continue;
    }
    x->blRequestTaken = true;
    OSLOGDBG(OS_LOG_DEVICE, "usb>>> InterruptThread request...%p %d", (void*)data, (int)req.u64DataSize);
    EOSSTS sts = ServeOneEvent(a_pimpl, a_posthread, data, req.u64DataSize);
    if (sts != OS_STS_SUCCESS) {
      LogEnd(st, sts);
      x->blRequestTaken = false;
      OsUsbInvokeEvent(st, true, nullptr, 0);
      return;
    }
  }
}

}  // namespace

void COsUsbImpl::InterruptSocketThread(COsThread* a_posthread) {
  OsUsbState* st = m_pstate;
  OsUsbXferState* x = &st->osusbxfer;
  OSLOGDBG(OS_LOG_DEVICE, "usb>>> InterruptThread launched...");
  if (x->osusbinterrupt.eosusbpipe != OS_USBPIPE_INTERRUPT) {
    OSLOG(OS_LOG_ERROR, "usb>>> OsUsbInterrupt not set properly...");
    return;
  }
  OsUsbInfo copy = *st->posusbinfo;
  x->blThreadStarted = true;
  // The socket thread sleeps once, before its first request, and stays
  // awake from then on; an invalid post is refused before it gets here.
  if (!OsUsbWaitForRequest(x, a_posthread))
    OSLOGDBG(OS_LOG_DEVICE, "usb>>> InterruptThread being asked to stop...");
  else if (OsUsbRequestValid(x->osusbinterrupt))
    ServeRequest(this, a_posthread, &copy);
  x->blRequestTaken = false;
  x->blThreadAwake = false;
  OSLOGDBG(OS_LOG_DEVICE, "usb>>> InterruptThread exiting...");
}
