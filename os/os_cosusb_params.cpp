// The requests that only set or read a pipe's parameters: time-outs, retry
// records, maximum transfer sizes, the minimum transfer and the device
// description.  USB and network devices answer them alike but for a few
// rules, which the network flag selects.
#include <cstring>

#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbimpl.h"

namespace {

// Copied byte by byte because the caller's buffer need not be aligned for a 32-bit read. The bytes
// are taken in the machine's own order.
uint32_t ReadU32(const unsigned char* a_pb) {
  uint32_t value;
  memcpy(&value, a_pb, sizeof(value));
  return value;
}

// What a time-out reset restores on a network pipe.
unsigned int NetDefaultTimeout(EOSUSBPIPE a_eosusbpipe) {
  // Pipes not named below, such as the lock pipes, fall back to the lock-in value.
  unsigned int tag = OS_CFGTAG_FORCE_NETTIMEOUTLOCKINREAD;
  if (a_eosusbpipe == OS_USBPIPE_BULKIN || a_eosusbpipe == OS_USBPIPE_IMAGEFRONT ||
      a_eosusbpipe == OS_USBPIPE_IMAGEREAR)
    tag = OS_CFGTAG_FORCE_NETTIMEOUTBULKINREAD;
  else if (a_eosusbpipe == OS_USBPIPE_BULKOUT)
    tag = OS_CFGTAG_FORCE_NETTIMEOUTBULKOUTWRITE;
  return (unsigned int)OsUsbCfgLong(OS_CFGSECTION_MAIN, tag);
}

unsigned int DefaultTimeout(EOSUSBPIPE a_eosusbpipe, bool a_blNetwork) {
  return a_blNetwork ? NetDefaultTimeout(a_eosusbpipe) : 120000u;
}

// A size error fails on USB and is only logged on the network.
EOSSTS SizeError(bool a_blNetwork, const char* a_szText, size_t a_size) {
  // The callers return this result at once, so on the network an ill-sized request reports success
  // although nothing was set or read.
  OSLOG(OS_LOG_ERROR, "%s%d", a_szText, (int)a_size);
  return a_blNetwork ? OS_STS_SUCCESS : OS_STS_FAIL;
}

// Sets a time-out and hands back the one before it. Without a command the pipe returns to its
// default. Setting 5000 on a USB pipe that stood at the default returns 120000 in the data. Both
// sizes are checked before SetTimeout, so a refused request changes nothing.
EOSSTS Timeout(COsUsbImpl* a_pimpl, EOSUSBPIPE a_pipe, const OsUsbIoRequest& a_r, bool a_blNetwork) {
  if (a_r.pbCommand && a_r.sizeCommand != 4)
    return SizeError(a_blNetwork, "usb>>> timeout command value must be exactly four bytes in size...",
                     a_r.sizeCommand);
  if (a_r.pbData && a_r.sizeData != 4)
    return SizeError(a_blNetwork, "usb>>> timeout data return must be exactly four bytes in size...", a_r.sizeData);
  unsigned int value = a_r.pbCommand ? ReadU32(a_r.pbCommand) : DefaultTimeout(a_pipe, a_blNetwork);
  unsigned int previous = a_pimpl->SetTimeout(a_pipe, value);
  if (a_r.pbData) {
    memcpy(a_r.pbData, &previous, 4);
    if (a_r.psizeTransferred) *a_r.psizeTransferred = 4;
  }
  return OS_STS_SUCCESS;
}

// Setting a record also sets the time-out of the record's own pipe.
EOSSTS Retry(COsUsbImpl* a_pimpl, EOSUSBPIPE a_pipe, const OsUsbIoRequest& a_r, bool a_blNetwork) {
  // Both sizes are checked before the record is touched. The record is two 32-bit numbers, hence
  // the eight bytes.
  if (a_r.pbCommand && a_r.sizeCommand != 8)
    return SizeError(a_blNetwork, "usb>>> retry command value must be exactly eight bytes in size...",
                     a_r.sizeCommand);
  if (a_r.pbData && a_r.sizeData != 8)
    return SizeError(a_blNetwork, "usb>>> retry data return must be exactly eight bytes in size...", a_r.sizeData);
  int32_t* record = a_pimpl->State()->osusbxfer.apipe[a_pipe].ai32Retry;
  if (a_r.pbCommand)
    memcpy(record, a_r.pbCommand, 8);
  else
    memset(record, 0, 8);
  // Only the network branch touches the time-out. It takes the second number of the record, or the
  // configured default after a reset, since the zero just written is not meant as a time-out.
  if (a_blNetwork) a_pimpl->SetTimeout(a_pipe, a_r.pbCommand ? (unsigned int)record[1] : NetDefaultTimeout(a_pipe));
  if (a_r.pbData) {
    // Hands back the record as it is now, after the change, whereas Timeout returns the former
    // value.
    memcpy(a_r.pbData, record, 8);
    if (a_r.psizeTransferred) *a_r.psizeTransferred = a_r.sizeData;
  }
  return OS_STS_SUCCESS;
}

EOSSTS ChunkSize(COsUsbImpl* a_pimpl, EOSUSBIOCTL a_ioctl, const OsUsbIoRequest& a_r, bool a_blNetwork) {
  if (a_r.pbData && a_r.sizeData != 4 && a_r.sizeData != 8) {
    OSLOG(OS_LOG_ERROR, "usb>>> getchunksize data return must be 4 or 8 bytes in size...%d", (int)a_r.sizeData);
    return OS_STS_FAIL;
  }
  OsUsbState* st = a_pimpl->State();
  // The interrupt request matches neither branch below and so answers this 8.
  uint64_t value = 8;
  // The control pipe has a limit of its own: 4096 on the network, the device's own figure on USB.
  // The remaining pipes share the size calculated for the connection.
  if (a_ioctl == OS_USBIOCTL_GETCHUNKSIZECONTROL)
    value = a_blNetwork ? 4096u : st->posusbinfo->u32MaxCtrlXfer;
  else if (a_ioctl != OS_USBIOCTL_GETCHUNKSIZEINTERRUPT)
    value = a_pimpl->CalculateMaxChunkSize(st->posusbinfo->osusbfind.eosusbwire, true);
  if (a_r.pbData && a_r.sizeData == 4) {
    // A caller with four bytes gets the low 32 bits of the value, one with eight bytes gets all of
    // it.
    uint32_t small = (uint32_t)value;
    memcpy(a_r.pbData, &small, 4);
  } else if (a_r.pbData) {
    memcpy(a_r.pbData, &value, 8);
  }
  if (a_r.psizeTransferred) *a_r.psizeTransferred = a_r.sizeData;
  return OS_STS_SUCCESS;
}

EOSSTS MinimumXfer(COsUsbImpl* a_pimpl, const OsUsbIoRequest& a_r, bool a_blNetwork) {
  if (a_r.pbData && a_r.sizeData != 4) {
    OSLOG(OS_LOG_ERROR, "usb>>> minimumdataxfer must be 4 bytes in size...%d", (int)a_r.sizeData);
    return OS_STS_FAIL;
  }
  // The data buffer is input here: the new minimum is read from it. Without a buffer the old
  // minimum stays and the request still succeeds.
  if (a_r.pbData) a_pimpl->State()->osusbxfer.u32MinimumXfer = ReadU32(a_r.pbData);
  // The two connections report differently: the network gives the size of the buffer, USB gives 0.
  if (a_r.psizeTransferred) *a_r.psizeTransferred = a_blNetwork ? a_r.sizeData : 0;
  return OS_STS_SUCCESS;
}

}  // namespace

// Returns whether the request was one of these. On false the status is left unwritten and the
// caller has to handle the request itself.
bool OsUsbParamIoctl(COsUsbImpl* a_pimpl, EOSUSBIOCTL a_ioctl, const OsUsbIoRequest& a_r, bool a_blNetwork,
                     EOSSTS* a_psts) {
  // The table is indexed before the request is sorted, so a_ioctl has to be a valid request number
  // even when the answer is going to be false.
  EOSUSBPIPE pipe = g_aeosusbpipeForIoctl[a_ioctl];
  // The range tests rely on the order of the request numbers: a new one placed between the first
  // and last of a group is treated as part of that group.
  if (a_ioctl >= OS_USBIOCTL_TIMEOUTBULKIN && a_ioctl <= OS_USBIOCTL_TIMEOUTINTERRUPT)
    *a_psts = Timeout(a_pimpl, pipe, a_r, a_blNetwork);
  else if (a_ioctl >= OS_USBIOCTL_RETRYBULKIN && a_ioctl <= OS_USBIOCTL_RETRYINTERRUPT)
    *a_psts = Retry(a_pimpl, pipe, a_r, a_blNetwork);
  else if (a_ioctl >= OS_USBIOCTL_GETCHUNKSIZEBULKIN && a_ioctl <= OS_USBIOCTL_GETCHUNKSIZEINTERRUPT)
    *a_psts = ChunkSize(a_pimpl, a_ioctl, a_r, a_blNetwork);
  else if (a_ioctl == OS_USBIOCTL_SCANBEGIN) {
    a_pimpl->CalculateMaxChunkSize(a_pimpl->State()->posusbinfo->osusbfind.eosusbwire, false);
    if (a_r.psizeTransferred) *a_r.psizeTransferred = 8;
    *a_psts = OS_STS_SUCCESS;
  } else if (a_ioctl == OS_USBIOCTL_DEVICEINFO)
    *a_psts = a_pimpl->GetDeviceInfo(a_r.pbData, a_r.sizeData, a_r.psizeTransferred);
  else if (a_ioctl == OS_USBIOCTL_SETMINIMUMDATAXFER)
    *a_psts = MinimumXfer(a_pimpl, a_r, a_blNetwork);
  else
    return false;
  return true;
}

// A posted event request is refused at once when the thread could never
// take it, so that the caller is not left polling.
EOSSTS OsUsbPostInterrupt(COsUsbImpl* a_pimpl, const OsUsbIoRequest& a_r) {
  OsUsbState* st = a_pimpl->State();
  OsUsbXferState* x = &st->osusbxfer;
  // There is one request record for the whole body, so a second request must not overwrite it
  // while the thread is at work on the first.
  if (x->blThreadAwake) {
    OSLOG(OS_LOG_ERROR, "usb>>> an interrupt request is already running...");
    return OS_STS_FAIL;
  }
  if (!st->posthreadInterrupt) {
    OSLOG(OS_LOG_ERROR, "usb>>> the Interrupt Thread wasn't created...");
    return OS_STS_FAIL;
  }
  if (!a_r.pbData || !a_r.sizeData) {
    OSLOG(OS_LOG_ERROR, "usb>>> the OsUsbInterrupt structure has invalid data in it...(%d!=%d %p %d)",
          (int)OS_USBPIPE_INTERRUPT, (int)OS_USBPIPE_INTERRUPT, (void*)a_r.pbData, (int)a_r.sizeData);
    return OS_STS_FAIL;
  }
  COsThread* thread = st->posthreadInterrupt;
  if (OsUsbThreadEnded(thread)) {
    OSLOG(OS_LOG_ERROR, "usb>>> the Interrupt Thread isn't running...");
    return OS_STS_FAIL;
  }
  OsUsbInterrupt* req = &x->osusbinterrupt;
  memset(req, 0, sizeof(*req));
  req->u64Size = sizeof(*req);
  req->posusb = st->posusb;
  req->eosusbpipe = OS_USBPIPE_INTERRUPT;
  // Only the addresses are stored, not the bytes. The caller's buffers must therefore stay valid
  // after this method returns, until the thread is done with them.
  req->pbCommand = (uint64_t)(uintptr_t)a_r.pbCommand;
  req->u64CommandSize = a_r.sizeCommand;
  req->pbData = (uint64_t)(uintptr_t)a_r.pbData;
  req->u64DataSize = a_r.sizeData;
  // The record must be complete before this call, as the thread may read it as soon as it wakes.
  OsUsbWakeThread(thread);
  // Waits only until the thread has taken the request, not until the event arrives. The check
  // inside ends the wait if the thread stops first, or the loop would never finish.
  while (!x->blRequestTaken) {
    if (OsUsbThreadEnded(thread)) {
      OSLOG(OS_LOG_ERROR, "usb>>> the Interrupt Thread isn't running...");
      return OS_STS_FAIL;
    }
    OsUsbYield();
  }
  return OS_STS_SUCCESS;
}
