// Small operations of the facade: the chunk size a transfer is cut into per
// wire, the per-pipe time-outs, the session flags device code sets, the lock
// count, callback registration, the hand-over of a simulated device's
// transfers, and the operations that do nothing on this platform.
#include <cstring>

#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosmonitor.h"
#include "os/os_cossocket.h"
#include "os/os_costhread.h"
#include "os/os_cosusb.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbimpl.h"

namespace {

// Marks a configured socket chunk size as binding; the remaining 31 bits hold the size.
const unsigned long kBit31 = 0x80000000UL;

// The simulation callback is stored through the one-argument callback type
// and called with the ten arguments of a transfer.
typedef EOSSTS (*OsUsbSimulationCallback)(unsigned int, unsigned long, void*, unsigned long, void*, unsigned long,
                                          unsigned long*, unsigned long, void*, COsThread*);

// A receive buffer as large as a chunk, when the socket takes it; the
// chunk shrinks to what the socket really gives.
size_t FitSocket(COsSocket* a_psocket, size_t a_chunk, int* a_piSend, int* a_piReceive) {
  // The two sizes go back to the caller for its log line, so they are zeroed when the socket can't
  // report them.
  if (a_psocket->GetBufferSizes(a_piSend, a_piReceive) != OS_STS_SUCCESS) {
    *a_piSend = *a_piReceive = 0;
    return a_chunk;
  }
  int send = *a_piSend, receive = *a_piReceive;
  // Only the receive size changes; the send size is passed back as it was read.
  if (a_psocket->SetBufferSizes(send, (int)a_chunk) != OS_STS_SUCCESS) {
    // A refused change may have left the socket altered, so both earlier sizes are set again. The
    // chunk itself is not reduced in this case.
    a_psocket->SetBufferSizes(send, receive);
    OSLOG(OS_LOG_ERROR, "usb>>> SetBufferSizes failed for %d", (int)a_chunk);
    return a_chunk;
  }
  // Read the size again, since a socket may grant less than was asked. Asking for 0x100000 and
  // getting 0x40000 makes the chunk 0x40000, while a larger grant leaves it at 0x100000.
  if (a_psocket->GetBufferSizes(a_piSend, a_piReceive) == OS_STS_SUCCESS && *a_piReceive > 0 &&
      (size_t)*a_piReceive < a_chunk)
    return (size_t)*a_piReceive;
  return a_chunk;
}

}  // namespace

// Picks the chunk by wire: a configured size comes first, then a default. The result is kept in
// the state, and a zero there counts as not yet calculated.
size_t COsUsbImpl::CalculateMaxChunkSize(EOSUSBWIRE a_eosusbwire, bool a_blCached) {
  // The stored size doesn't record its wire, so a cached call returns it whatever wire is asked
  // for. Pass false after a change of wire or socket.
  if (a_blCached && m_pstate->u64ChunkSize) return (size_t)m_pstate->u64ChunkSize;
  // May be null. The USB branch then skips the version test, and the socket branch skips the
  // buffer fitting.
  OsUsbInfo* device = m_pstate->posusbinfo;
  size_t chunk = 0;
  switch (a_eosusbwire) {
    case OS_USBWIRE_USB:
      chunk = (size_t)OsUsbCfgLong(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_MAXCHUNKUSB);
      if (!chunk) {
        // A device of version 1.1 or lower gets 0x40000 (256 KiB). Otherwise the chunk is 0x200000
        // (2 MiB) when pipes 4 and 5 are both open, and 0x400000 (4 MiB) when they are not.
        if (device && device->osusbfind.eosusbversion <= OS_USBVERSION_11)
          chunk = 0x40000;
        else if (m_pstate->osusbopen.apipe[4].eosusbpipe && m_pstate->osusbopen.apipe[5].eosusbpipe)
          chunk = 0x200000;
        else
          chunk = 0x400000;
      }
      OSLOGDBG(OS_LOG_INFO, "usb>>> chunk size...%u", (unsigned)chunk);
      OSLOGDBG(OS_LOG_INFO, "Chunk size...%u", (unsigned)chunk);
      break;
    case OS_USBWIRE_ETHER:
    case OS_USBWIRE_WIFI:
    case OS_USBPIPE_STATICIP: {
      unsigned long forced = (unsigned long)OsUsbCfgLong(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_MAXCHUNKSOCKET);
      int send = 0, receive = 0;
      // With the top bit set the size is taken as it is and the socket buffers stay untouched:
      // 0x80040000 gives a chunk of 0x40000.
      if (forced & kBit31) {
        chunk = (size_t)(forced & ~kBit31);
      } else {
        // A forced size without the top bit is only a wish, which FitSocket may lower. Zero means
        // the default of 1 MiB.
        chunk = forced ? (size_t)forced : 0x100000;
        COsSocket* socket = device ? static_cast<COsSocket*>(device->aposocket[OS_USBPIPE_BULKIN]) : nullptr;
        // With no socket open yet the unfitted size is stored, and cached calls keep returning it
        // until an uncached call recalculates.
        if (socket) chunk = FitSocket(socket, chunk, &send, &receive);
      }
      OSLOGDBG(OS_LOG_INFO, "usb>>> chunk size...%u (%u/%u)", (unsigned)chunk, (unsigned)send, (unsigned)receive);
      break;
    }
    case OS_USBPIPE_1394:
      chunk = (size_t)OsUsbCfgLong(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_MAXCHUNK1394);
      if (!chunk) chunk = 0x200000;
      OSLOGDBG(OS_LOG_INFO, "usb>>> chunk size...%u", (unsigned)chunk);
      break;
    default:
      OSLOG(OS_LOG_ERROR, "unrecognized eosusbwire...%d", (int)a_eosusbwire);
      // Leaves before the store below, so an unknown wire doesn't disturb a size calculated
      // earlier.
      return 0;
  }
  m_pstate->u64ChunkSize = chunk;
  return chunk;
}

// Returns the value held before the call, so a caller can restore it later. A bad pipe number
// gives 0.
int COsUsbImpl::SetTimeout(EOSUSBPIPE a_eosusbpipe, int a_iTimeout) {
  OSLOGDBG(OS_LOG_INFO, "usb>>> COsUsbImpl::SetTimeout(%d,%d)", (int)a_eosusbpipe, a_iTimeout);
  // The cast turns a negative pipe into a huge number, so one comparison guards both ends of the
  // array index.
  if ((unsigned int)a_eosusbpipe >= OS_USBPIPE_PIPELAST) {
    OSLOG(OS_LOG_ERROR, "usb>>> COsUsbImpl::SetTimeout: no such pipe...%d", (int)a_eosusbpipe);
    return 0;
  }
  int previous = (int)m_pstate->au32Timeout[a_eosusbpipe];
  // Without a device nothing is stored, although the old value is still returned.
  if (!m_pstate->posusbinfo) {
    OSLOG(OS_LOG_ERROR, "usb>>> COsUsbImpl::SetTimeout: must call init first...");
    return previous;
  }
  // Socket writes take their time-out from here, and socket reads do so when the request brings
  // none of its own.
  m_pstate->au32Timeout[a_eosusbpipe] = (uint32_t)a_iTimeout;
  return previous;
}

void COsUsbImpl::SetSessionEndFlag() {
  OSLOGDBG(OS_LOG_INFO, "usb>>> set sessionend flag...");
  m_pstate->blSessionEnd = true;
}

void COsUsbImpl::SetDisconnectWontUnlock(bool a_blWontUnlock) {
  OSLOGDBG(OS_LOG_INFO, "usb>>> set disconnectwontunlock...%d", (int)a_blWontUnlock);
  m_pstate->blDisconnectWontUnlock = a_blWontUnlock;
}

EOSSTS COsUsbImpl::DeviceIsReady() {
  OSLOGDBG(OS_LOG_INFO, "usb>>> DeviceIsReady is being set to 1...");
  m_pstate->blDeviceReady = true;
  return OS_STS_SUCCESS;
}

EOSSTS COsUsbImpl::SetDeviceConnection(EOSUSBCONNECTION a_eosusbconnection) {
  OSLOGDBG(OS_LOG_INFO, "usb>>> set device connection...%d", (int)a_eosusbconnection);
  // Other states are refused before anything is stored, so the previous connection state survives
  // a bad call.
  if (a_eosusbconnection != OS_USBCONNECTION_CONNECTED && a_eosusbconnection != OS_USBCONNECTION_DISCONNECTED) {
    OSLOG(OS_LOG_ERROR, "usb>>> unrecognized a_eosusbconnection...%d", (int)a_eosusbconnection);
    return OS_STS_FAIL;
  }
  m_pstate->eosusbconnection = a_eosusbconnection;
  // The state is written before the event is set, so that a thread woken by it finds the new
  // value.
  if (m_pstate->posthreadConnection) m_pstate->posthreadConnection->SetEvent(1);
  return OS_STS_SUCCESS;
}

// Returns the lock count itself, not just yes or no. Having no device also gives 0, the same as
// unlocked.
unsigned int COsUsbImpl::IsDeviceLocked() {
  if (!m_pstate->posusbinfo) {
    OSLOG(OS_LOG_ERROR, "ResourceUnlock: device IsDeviceLocked called with no device...");
    return 0;
  }
  unsigned int count = m_pstate->u32LockCount;
  OSLOGDBG(OS_LOG_DEVICE, "ResourceUnlock: device lock test (ref=%d)...", (int)count);
  return count;
}

// Callbacks fall into two groups: those of the whole device share one row, and the others are
// stored per pipe. A later registration replaces the earlier one, and a null function removes it.
EOSSTS COsUsbImpl::RegisterCallback(EOSUSBPIPE a_eosusbpipe, EOSUSBCALLBACK a_eosusbcallback, OsUsbCallbackProc a_pfn,
                                    void* a_pvArgument) {
  switch (a_eosusbcallback) {
    case OS_USBCALLBACK_CONNECTIONCHANGED:
    case OS_USBCALLBACK_3:
    case OS_USBCALLBACK_6:
    case OS_USBCALLBACK_7:
    case OS_USBCALLBACK_8:
      // The pipe argument plays no part for these kinds.
      m_pstate->apfnCallback[kOsUsbDeviceCallbackRow][a_eosusbcallback] = a_pfn;
      m_pstate->apvCallbackArgument[kOsUsbDeviceCallbackRow][a_eosusbcallback] = a_pvArgument;
      // With the new list in use the monitor needs the function too, so it is handed on with its
      // argument and the owning handle.
      if (a_eosusbcallback == OS_USBCALLBACK_CONNECTIONCHANGED && m_pstate->blUseNewPnpList && m_pstate->posmonitor)
        m_pstate->posmonitor->MonitorNewPnpListSetCallback(a_pfn, a_pvArgument, m_pstate->posusb);
      return OS_STS_SUCCESS;
    case OS_USBCALLBACK_INTERRUPT:
    case OS_USBCALLBACK_4:
    case OS_USBCALLBACK_SIMULATION:
      for (unsigned int pipe = 1; pipe <= 12; ++pipe) {
        // A pipe from 1 to 12 limits the loop to its own row. Any other value, such as 0,
        // registers the callback for all twelve pipes.
        if (a_eosusbpipe >= 1 && a_eosusbpipe <= 12 && pipe != a_eosusbpipe) continue;
        m_pstate->apfnCallback[pipe][a_eosusbcallback] = a_pfn;
        m_pstate->apvCallbackArgument[pipe][a_eosusbcallback] = a_pvArgument;
      }
      return OS_STS_SUCCESS;
    default:
      OSLOG(OS_LOG_ERROR, "usb>>> unrecognized a_eosusbcallback...%d", (int)a_eosusbcallback);
      return OS_STS_FAIL;
  }
}

EOSSTS COsUsbImpl::DeviceIoSimulation(unsigned int a_eosusbioctl, EOSUSBPIPE a_eosusbpipe, unsigned long,
                                      void* a_pvCommand, unsigned long a_u32Command, void* a_pvData,
                                      unsigned long a_u32Data, unsigned long* a_pu32Returned,
                                      unsigned long a_u32Value, void* a_pvCompletion, COsThread* a_posthread) {
  // The range is tested before the table is indexed, and a pipe beyond it is treated like one with
  // no callback.
  OsUsbCallbackProc stored =
      a_eosusbpipe <= kOsUsbDeviceCallbackRow ? m_pstate->apfnCallback[a_eosusbpipe][OS_USBCALLBACK_SIMULATION] : nullptr;
  if (!stored) {
    OSLOG(OS_LOG_ERROR, "usb>>> no simulation callback for pipe...%d", (int)a_eosusbpipe);
    return OS_STS_FAIL;
  }
  // The detour through void (*)() marks the change of function type as intended. The call is valid
  // only if the registered function really takes the ten arguments, so device code must register
  // one of that shape.
  OsUsbSimulationCallback callback = reinterpret_cast<OsUsbSimulationCallback>(reinterpret_cast<void (*)()>(stored));
  return callback(a_eosusbioctl, 0, a_pvCommand, a_u32Command, a_pvData, a_u32Data, a_pu32Returned, a_u32Value,
                  a_pvCompletion, a_posthread);
}

EOSSTS COsUsbImpl::SimulateTransfer(EOSUSBIOCTL a_eosusbioctl, EOSUSBPIPE a_eosusbpipe, void* a_pvCommand,
                                    size_t a_sizeCommand, void* a_pvData, size_t a_sizeData,
                                    size_t* a_psizeTransferred) {
  // The callback reports its count as an unsigned long while callers hold a size_t, so a local
  // takes the value first. It starts at 0 and is passed on even when the transfer fails.
  unsigned long returned = 0;
  EOSSTS sts = DeviceIoSimulation(a_eosusbioctl, a_eosusbpipe, 0, a_pvCommand, a_sizeCommand, a_pvData, a_sizeData,
                                  &returned, 0, nullptr, nullptr);
  if (a_psizeTransferred) *a_psizeTransferred = returned;
  return sts;
}

// Reports success so that callers carry on as if the request had been carried out; the overload
// below ends here too.
EOSSTS COsUsbImpl::RemoteControl(int, int, char*, EOSUSBPIPE, EOSUSBREMOTECONTROL, unsigned long, unsigned char*) {
  return OS_STS_SUCCESS;
}

EOSSTS COsUsbImpl::RemoteControl(OsUsbInfo* a_posusbinfo, EOSUSBPIPE a_eosusbpipe,
                                 EOSUSBREMOTECONTROL a_eosusbremotecontrol) {
  // Besides accepting a missing device quietly, this keeps the pipe within the table read on the
  // next line.
  if (!a_posusbinfo || a_eosusbpipe >= 14) return OS_STS_SUCCESS;
  const OsUsbOpenPipe& pipe = m_pstate->osusbopen.apipe[a_eosusbpipe];
  // Only a pipe flagged for pausing needs the request, and none does while button events are on.
  if (!(pipe.flags & OS_USBPIPEFLAGS_PAUSE) || m_pstate->osusbopen.blButtonEvents) return OS_STS_SUCCESS;
  OSLOGDBG(OS_LOG_DEVICE, "usb>>> RemoteControl...");
  OsUsbFind& find = a_posusbinfo->osusbfind;
  return RemoteControl(find.lVid, find.lPid, find.szSerialNumber, a_eosusbpipe, a_eosusbremotecontrol, 0, nullptr);
}

EOSSTS COsUsbImpl::UsbResetAll(int a_iReset) {
  OSLOGDBG(OS_LOG_DEVICE, "usb>>> COsUsbImpl::UsbResetAll...%d", a_iReset);
  return OS_STS_SUCCESS;
}

// Hands out the text held in the state, not a copy, so it can change or vanish with the state.
const char* COsUsbImpl::PnpGetChange() { return m_pstate->szPnpChange; }

// ---------------------------------------------------------------------------
// The handle.

int COsUsb::SetTimeout(EOSUSBPIPE a_eosusbpipe, int a_iTimeout) {
  OS_BODY_OR_RETURN(m_posusbimpl, OS_LOG_ERROR, "m_posusbimpl is null...", 0);
  return m_posusbimpl->SetTimeout(a_eosusbpipe, a_iTimeout);
}

void COsUsb::SetSessionEndFlag() {
  // Does nothing, and logs nothing, when there is no implementation.
  if (m_posusbimpl) m_posusbimpl->SetSessionEndFlag();
}

void COsUsb::SetDisconnectWontUnlock(bool a_blWontUnlock) {
  OS_BODY_OR_RETURN(m_posusbimpl, OS_LOG_ERROR, "usb>>> m_posusbimpl is null...");
  m_posusbimpl->SetDisconnectWontUnlock(a_blWontUnlock);
}

EOSSTS COsUsb::DeviceIsReady() {
  OS_BODY_OR_RETURN(m_posusbimpl, OS_LOG_ERROR, "m_posusbimpl is null...", OS_STS_FAIL);
  return m_posusbimpl->DeviceIsReady();
}

EOSSTS COsUsb::SetDeviceConnection(EOSUSBCONNECTION a_eosusbconnection) {
  OS_BODY_OR_RETURN(m_posusbimpl, OS_LOG_ERROR, "usb>>> m_posusbimpl is null...", OS_STS_FAIL);
  return m_posusbimpl->SetDeviceConnection(a_eosusbconnection);
}

unsigned int COsUsb::IsLocked() {
  // A handle without an implementation therefore looks unlocked to the caller.
  OS_BODY_OR_RETURN(m_posusbimpl, OS_LOG_ERROR, "m_posusbimpl is null...", 0);
  return m_posusbimpl->IsDeviceLocked();
}

EOSSTS COsUsb::RegisterCallback(EOSUSBPIPE a_eosusbpipe, EOSUSBCALLBACK a_eosusbcallback, EOSSTS (*a_pfn)(void*),
                                void* a_pvArgument) {
  OS_BODY_OR_RETURN(m_posusbimpl, OS_LOG_ERROR, "m_posusbimpl is null...", OS_STS_FAIL);
  return m_posusbimpl->RegisterCallback(a_eosusbpipe, a_eosusbcallback, a_pfn, a_pvArgument);
}

EOSSTS COsUsb::RemoteControl(int a_iVid, int a_iPid, char* a_szSerialNumber, EOSUSBPIPE a_eosusbpipe,
                             EOSUSBREMOTECONTROL a_eosusbremotecontrol, unsigned long a_u32Size,
                             unsigned char* a_pbData) {
  OS_BODY_OR_RETURN(m_posusbimpl, OS_LOG_ERROR, "m_posusbimpl is null...", OS_STS_FAIL);
  return m_posusbimpl->RemoteControl(a_iVid, a_iPid, a_szSerialNumber, a_eosusbpipe, a_eosusbremotecontrol, a_u32Size,
                                     a_pbData);
}

const char* COsUsb::PnpGetChange() {
  // Falls back to an empty string rather than null, so the caller can read the result as text
  // either way.
  OS_BODY_OR_RETURN(m_posusbimpl, OS_LOG_ERROR, "m_posusbimpl is null...", "");
  return m_posusbimpl->PnpGetChange();
}
