// Releasing the per-pipe sockets of a network device: those the device lock
// opened go in reverse order first, then any other still there.  Pipes that
// carry data to the device close gracefully, so the peer reads all of it.
#include <mutex>

#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cossocket.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbimpl.h"

namespace {

void CloseSocket(OsUsbInfo* a_posusbinfo, unsigned int a_u32Pipe) {
  if (!a_u32Pipe || a_u32Pipe >= OS_USBPIPE_PIPELAST) return;
  COsSocket* socket = static_cast<COsSocket*>(a_posusbinfo->aposocket[a_u32Pipe]);
  if (!socket) return;
  socket->Close(OsUsbIsOutPipe(a_u32Pipe));
  OsMemDelete(socket);
  a_posusbinfo->aposocket[a_u32Pipe] = nullptr;
}

}  // namespace

void COsUsbImpl::FreeSockets() {
  OSLOGDBG(OS_LOG_INFO, "usb>>> FreeSockets...");
  // No frame stays half handed out, and the next lock is announced again.
  OsUsbXferState* xfer = &m_pstate->osusbxfer;
  for (OsUsbPipeIo& pipe : xfer->apipe) {
    pipe.blPending = false;
    pipe.u32PendingBytes = 0;
  }
  xfer->blResourceLockSent = false;
  xfer->blResourceUnlockSent = false;
  OsUsbInfo* device = m_pstate->posusbinfo;
  if (device && OsUsbIsNetworkWire(device->osusbfind.eosusbwire)) {
    for (uint8_t& flag : m_pstate->au8PipeFlags) flag = 0;
    std::lock_guard<std::mutex> guard(xfer->mutexSockets);
    if (m_pstate->aeosusbpipeOrder[0])
      for (int i = OS_USBPIPE_PIPELAST - 1; i >= 0; --i) CloseSocket(device, m_pstate->aeosusbpipeOrder[i]);
    for (unsigned int pipe = 1; pipe <= 12; ++pipe) CloseSocket(device, pipe);
  }
  m_pstate->au8NetState[0] = m_pstate->au8NetState[1] = 0;
}

// The lock pipes are left alone: the close's own release exchange runs on
// them after its callers have left.
void OsUsbCancelSocketWaits(COsUsbImpl* a_pimpl) {
  OsUsbState* st = a_pimpl->State();
  OsUsbInfo* device = st->posusbinfo;
  if (!device || !OsUsbIsNetworkWire(device->osusbfind.eosusbwire)) return;
  std::lock_guard<std::mutex> guard(st->osusbxfer.mutexSockets);
  for (unsigned int pipe = 1; pipe <= 12; ++pipe) {
    if (pipe == OS_USBPIPE_LOCKIN || pipe == OS_USBPIPE_LOCKOUT) continue;
    if (COsSocket* socket = static_cast<COsSocket*>(device->aposocket[pipe])) socket->CancelSelect();
  }
}
