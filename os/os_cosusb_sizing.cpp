// The body's small services that transfers, the lock and the close lean
// on: pipe time-outs, the wire's maximum transfer size, the lock count, the
// simulated device hand-over, the pause hook, and freeing the sockets of a
// network device.
#include <cstring>

#include "os/os_coscfg.h"
#include "os/os_cosdevicelist.h"
#include "os/os_coslog.h"
#include "os/os_cossocket.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbimpl.h"

unsigned int COsUsbImpl::SetTimeout(EOSUSBPIPE a_eosusbpipe, unsigned int a_u32Milliseconds) {
  OSLOGDBG(OS_LOG_INFO, "usb>>> COsUsbImpl::SetTimeout(%d,%d)", (int)a_eosusbpipe, (int)a_u32Milliseconds);
  if (a_eosusbpipe > OS_USBPIPE_BULKOUTINTERRUPT) return 0;
  unsigned int previous = m_pstate->au32Timeout[a_eosusbpipe];
  if (!m_pstate->posusbinfo) {
    OSLOG(OS_LOG_ERROR, "usb>>> COsUsbImpl::SetTimeout: must call init first...");
    return previous;
  }
  m_pstate->au32Timeout[a_eosusbpipe] = a_u32Milliseconds;
  return previous;
}

namespace {

// A socket's receive buffer is raised to the chunk size; a smaller buffer
// that the system grants lowers the chunk.
uint64_t SocketChunk(OsUsbInfo* a_posusbinfo) {
  long force = OsUsbCfgLong(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_MAXCHUNKSOCKET);
  if (force & 0x80000000L) return (uint64_t)(force & 0x7FFFFFFFL);
  uint64_t chunk = force ? (uint64_t)force : 0x100000u;
  COsSocket* psocket = a_posusbinfo ? static_cast<COsSocket*>(a_posusbinfo->aposocket[OS_USBPIPE_BULKIN]) : nullptr;
  int send = 0, receive = 0;
  if (psocket && psocket->GetBufferSizes(&send, &receive) == OS_STS_SUCCESS) {
    if (psocket->SetBufferSizes(send, (int)chunk) != OS_STS_SUCCESS) {
      psocket->SetBufferSizes(send, receive);
      OSLOG(OS_LOG_ERROR, "usb>>> SetBufferSizes failed for %d", (int)chunk);
    } else if (psocket->GetBufferSizes(&send, &receive) == OS_STS_SUCCESS && (uint64_t)receive < chunk) {
      chunk = (uint64_t)receive;
    }
  }
  OSLOGDBG(OS_LOG_INFO, "usb>>> chunk size...%u (%u/%u)", (unsigned)chunk, (unsigned)send, (unsigned)receive);
  return chunk;
}

}  // namespace

uint64_t COsUsbImpl::CalculateMaxChunkSize(EOSUSBWIRE a_eosusbwire, bool a_blUseCache) {
  if (a_blUseCache && m_pstate->u64ChunkSize) return m_pstate->u64ChunkSize;
  uint64_t chunk = 0;
  switch (a_eosusbwire) {
    case OS_USBWIRE_USB: {
      chunk = (uint64_t)OsUsbCfgLong(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_MAXCHUNKUSB);
      if (!chunk) {
        OsUsbInfo* info = m_pstate->posusbinfo;
        bool slow = info && info->osusbfind.eosusbversion <= OS_USBVERSION_11;
        bool images = m_pstate->osusbopen.apipe[4].eosusbpipe && m_pstate->osusbopen.apipe[5].eosusbpipe;
        chunk = slow ? 0x40000u : images ? 0x200000u : 0x400000u;
      }
      OSLOGDBG(OS_LOG_INFO, "usb>>> chunk size...%u", (unsigned)chunk);
      break;
    }
    case OS_USBWIRE_ETHER:
    case OS_USBWIRE_WIFI:
    case OS_USBPIPE_STATICIP:
      chunk = SocketChunk(m_pstate->posusbinfo);
      break;
    case OS_USBPIPE_1394:
      chunk = (uint64_t)OsUsbCfgLong(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_MAXCHUNK1394);
      if (!chunk) chunk = 0x200000u;
      OSLOGDBG(OS_LOG_INFO, "usb>>> chunk size...%u", (unsigned)chunk);
      break;
    default:
      OSLOG(OS_LOG_ERROR, "unrecognized eosusbwire...%d", (int)a_eosusbwire);
      return 0;
  }
  m_pstate->u64ChunkSize = chunk;
  return chunk;
}

unsigned int COsUsbImpl::IsDeviceLocked() {
  if (!m_pstate->posusbinfo) {
    OSLOG(OS_LOG_ERROR, "ResourceUnlock: device IsDeviceLocked called with no device...");
    return 0;
  }
  OSLOGDBG(OS_LOG_DEVICE, "ResourceUnlock: device lock test (ref=%d)...", (int)m_pstate->u32LockCount);
  return m_pstate->u32LockCount;
}

EOSSTS COsUsbImpl::UsbResetAll(int a_iLevel) {
  OSLOGDBG(OS_LOG_DEVICE, "usb>>> COsUsbImpl::UsbResetAll...%d", a_iLevel);
  return OS_STS_SUCCESS;
}

// The platform has no remote control to pause a pipe: asking succeeds.
EOSSTS COsUsbImpl::RemoteControl(OsUsbInfo* /*a_posusbinfo*/, EOSUSBPIPE a_eosusbpipe, EOSUSBREMOTECONTROL) {
  if (a_eosusbpipe < OS_USBPIPE_PIPELAST && (m_pstate->osusbopen.apipe[a_eosusbpipe].flags & OS_USBPIPEFLAGS_PAUSE) &&
      !m_pstate->osusbopen.blButtonEvents)
    OSLOGDBG(OS_LOG_DEVICE, "usb>>> RemoteControl...");
  return OS_STS_SUCCESS;
}

// The device library's simulation callback (kind 5 of the pipe) answers in
// place of the device; it takes ten arguments though it is stored through
// the one-argument type.
EOSSTS COsUsbImpl::DeviceIoSimulation(EOSUSBIOCTL a_eosusbioctl, EOSUSBPIPE a_eosusbpipe, unsigned long a_u32Timeout,
                                      void* a_pvCommand, unsigned long a_sizeCommand, void* a_pvData,
                                      unsigned long a_sizeData, size_t* a_psizeTransferred) {
  typedef EOSSTS (*SimulationProc)(EOSUSBIOCTL, unsigned long, void*, unsigned long, void*, unsigned long,
                                   unsigned long*, unsigned long, void*, void*);
  unsigned row = a_eosusbpipe < 13 ? (unsigned)a_eosusbpipe : 1u;
  auto proc = reinterpret_cast<SimulationProc>(reinterpret_cast<void*>(m_pstate->apfnCallback[row][5]));
  if (!proc) {
    OSLOG(OS_LOG_ERROR, "usb>>> no simulation callback...%d", (int)a_eosusbpipe);
    return OS_STS_FAIL;
  }
  unsigned long returned = 0;
  EOSSTS sts = proc(a_eosusbioctl, a_u32Timeout, a_pvCommand, a_sizeCommand, a_pvData, a_sizeData, &returned, 0,
                    nullptr, nullptr);
  if (a_psizeTransferred) *a_psizeTransferred = returned;
  return sts;
}

EOSSTS COsUsbImpl::GetDeviceInfo(unsigned char* a_pbBuffer, unsigned long a_size, size_t* a_psizeTransferred) {
  if (!a_pbBuffer) {
    if (a_psizeTransferred) *a_psizeTransferred = 8192;
    return OS_STS_SUCCESS;
  }
  OsUsbFind* find = m_pstate->posusbinfo ? &m_pstate->posusbinfo->osusbfind : &m_pstate->osusbopen.osusbfind;
  char* text = COsDeviceList::CreateDeviceList(nullptr, false, find, reinterpret_cast<char*>(a_pbBuffer), (int)a_size,
                                               nullptr, false, false, nullptr, false, false);
  if (a_psizeTransferred) *a_psizeTransferred = text ? strlen(text) + 1 : 0;
  return OS_STS_SUCCESS;
}

// Data pipes close in the reverse of their connect order, then the rest.
void COsUsbImpl::FreeSockets() {
  OsUsbInfo* info = m_pstate->posusbinfo;
  OsUsbXferState* x = &m_pstate->osusbxfer;
  for (auto& pipe : x->apipe) pipe.blPending = false, pipe.u32PendingBytes = 0;
  x->blResourceLockSent = false;
  x->blResourceUnlockSent = false;
  memset(m_pstate->au8NetState, 0, sizeof(m_pstate->au8NetState));
  memset(m_pstate->au8PipeFlags, 0, sizeof(m_pstate->au8PipeFlags));
  if (!info) return;
  EOSUSBWIRE wire = info->osusbfind.eosusbwire;
  if (wire != OS_USBWIRE_ETHER && wire != OS_USBWIRE_WIFI && wire != OS_USBPIPE_STATICIP) return;
  auto drop = [&](unsigned a_pipe) {
    COsSocket* psocket = static_cast<COsSocket*>(info->aposocket[a_pipe]);
    info->aposocket[a_pipe] = nullptr;
    if (!psocket) return;
    psocket->Close(false);
    delete psocket;
  };
  int count = 0;
  while (count < 13 && m_pstate->aeosusbpipeOrder[count]) ++count;
  for (int i = count - 1; i >= 0; --i)
    if (m_pstate->aeosusbpipeOrder[i] < OS_USBPIPE_PIPELAST) drop(m_pstate->aeosusbpipeOrder[i]);
  for (unsigned pipe = 0; pipe < OS_USBPIPE_PIPELAST; ++pipe) drop(pipe);
}
