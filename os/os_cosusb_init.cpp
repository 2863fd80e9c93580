// Binding a facade to a device library and to the wires it may use: OpenUSB
// (unless the library simulates its device), the library's device list for
// the probe, the transfer-size limit of old kernels and, for a simulated
// device, the library's simulation callback.
#include <cstring>

#include "os/os_copenusb.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cosusb.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbimpl.h"
#include "os/os_cosusbprobe.h"

namespace {

// Prepares a device-access object for use by tying it to OpenUSB, to the device texts and to a set
// of wires. COsUsb::Init forwards to COsUsbImpl::Init, which refuses bad calls first, then binds
// OpenUSB, decides the 16 KB limit, keeps the texts and makes a device record where no probe
// exists. The steps share the state behind m_pstate and fill what is still empty, so a repeated
// Init keeps earlier objects. A simulation callback is registered last, since it relies on the
// probe and the library.
const uint32_t kDefaultTimeoutMs = 120000;
const long kKernelWithoutLimit = 2063200;

// The match is on the exact text, so a space inside the element makes the configuration count as a
// real device. A null configuration does too.
bool IsSimulationConfig(const char* a_szConfig) {
  return a_szConfig && strstr(a_szConfig, "<simulation>true</simulation>");
}

// Older kernels cut USB transfers at 16 KB; the tag forces the limit.
bool Is16KLimit() {
  // A non-zero tag settles the answer before the kernel version is read.
  if (OsUsbCfgLong(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_OPENUSB16K)) return true;
  long kernel = COsCfg::InfoGetLong(OS_CFGINFO_OS_KERNELVERSIONSTRING, 0, false);
  OSLOGDBG(OS_LOG_INFO, "Kernel Version: %ld", kernel);
  // The bound itself is outside the limit: 2063199 gives true, 2063200 gives false.
  return kernel < kKernelWithoutLimit;
}

}  // namespace

EOSSTS COsUsbImpl::Init(int a_iWires, const char* a_szDeviceList, const char* a_szConfig, COsFile* a_posfile) {
  OSLOGDBG(OS_LOG_INFO, "usb>>> Init(%d,%p,%p,%p)", a_iWires, (const void*)a_szDeviceList,
           (const void*)a_szConfig, (void*)a_posfile);
  // Nothing has been changed yet at this point, so a refused call leaves the open device as it
  // was.
  if (m_pstate->u32Open) {
    OSLOG(OS_LOG_ERROR, "usb>>> device is already open...");
    return OS_STS_FAIL;
  }
  if (a_iWires < 1 || a_iWires > 17) {
    OSLOG(OS_LOG_ERROR, "usb>>> please specify one or more valid wires...%d", a_iWires);
    return OS_STS_FAIL;
  }
  // The configuration of this call decides, not the one kept from an earlier Init, which KeepTexts
  // would leave in place.
  if (!IsSimulationConfig(a_szConfig) && BindOpenUsb() != OS_STS_SUCCESS) return OS_STS_FAIL;
  m_pstate->bl16KLimit = Is16KLimit();
  OSLOGDBG(OS_LOG_INFO, "Is16KLimit = %d", (int)m_pstate->bl16KLimit);
  EOSSTS sts = KeepTexts(a_szDeviceList, a_szConfig, a_posfile);
  if (sts != OS_STS_SUCCESS) return sts;
  // Default timeouts are set just while no device record exists, so a later Init does not undo
  // timeouts changed since.
  if (!m_pstate->posusbinfo) {
    m_pstate->u32Open = 0;
    for (uint32_t& timeout : m_pstate->au32Timeout) timeout = kDefaultTimeoutMs;
    // With a probe present no record is made here, and posusbinfo stays null after Init.
    if (!m_pstate->posusbprobe) {
      m_pstate->posusbinfoOwned = static_cast<OsUsbInfo*>(OsMemAlloc(sizeof(OsUsbInfo)));
      if (!m_pstate->posusbinfoOwned) {
        OSLOG(OS_LOG_ERROR, "usb>>> OsMemAlloc failed...");
        return OS_STS_FAIL;
      }
      // Two pointers name the same block: posusbinfo is the record in use, posusbinfoOwned
      // remembers that this object allocated it.
      m_pstate->posusbinfo = m_pstate->posusbinfoOwned;
    }
  }
  // The mask is replaced on each Init that gets this far, unlike the texts, where the first ones
  // stay.
  m_pstate->u32WireMask = (uint32_t)a_iWires;
  if (m_pstate->posusbprobe && a_posfile && m_pstate->posusbprobe->IsSimulation())
    return RegisterSimulationCallback(a_posfile);
  return OS_STS_SUCCESS;
}

EOSSTS COsUsbImpl::BindOpenUsb() {
  // The library object is created once and reused by later calls; whether it came up is read from
  // its handle.
  if (!m_pstate->popenusb) m_pstate->popenusb = OsMemNew(COpenUsb);
  COpenUsb* popenusb = m_pstate->popenusb;
  if (!popenusb || !popenusb->handle) {
    OSLOG(OS_LOG_ERROR, "openusb_init failed...");
    OsMemDelete(m_pstate->posusbprobe);
    return OS_STS_FAIL;
  }
  // The probe works with the same library object as this facade rather than loading its own.
  if (m_pstate->posusbprobe) m_pstate->posusbprobe->SetOpenUsb(popenusb);
  if (popenusb->pfnopenusb_set_debug)
    popenusb->pfnopenusb_set_debug(popenusb->handle, g_poslog && g_poslog->GetDebugLevel() ? 2 : 0, 0,
                                   reinterpret_cast<openusb_debug_callback_t>(OsUsbDebugCallback));
  return OS_STS_SUCCESS;
}

// The first texts and library given are kept for the facade's life.
EOSSTS COsUsbImpl::KeepTexts(const char* a_szDeviceList, const char* a_szConfig, COsFile* a_posfile) {
  if (a_szDeviceList && !m_pstate->szDeviceList) {
    m_pstate->szDeviceList = COsString::StrDup(a_szDeviceList, __FILE__, __LINE__);
    if (!m_pstate->szDeviceList) {
      OSLOG(OS_LOG_ERROR, "usb>>> OsMemAlloc failed...");
      return OS_STS_FAIL;
    }
    // The kept copy is registered rather than the caller's text, which need not outlive the call.
    // A later Init with another list skips this block.
    if (m_pstate->posusbprobe &&
        m_pstate->posusbprobe->RegisterDevicesForProbe(m_pstate->szDeviceList, a_szConfig) != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "usb>>> RegisterDevicesForProbe failed...");
      return OS_STS_FAIL;
    }
  }
  if (a_szConfig && !m_pstate->szConfiguration) {
    m_pstate->szConfiguration = COsString::StrDup(a_szConfig, __FILE__, __LINE__);
    if (!m_pstate->szConfiguration) {
      OSLOG(OS_LOG_ERROR, "usb>>> OsMemAlloc failed...");
      return OS_STS_FAIL;
    }
  }
  // The pointer is stored, not the file object, so the caller's COsFile has to stay alive while
  // this object may use it.
  if (a_posfile && !m_pstate->posfileDeviceLibrary) m_pstate->posfileDeviceLibrary = a_posfile;
  return OS_STS_SUCCESS;
}

// A simulated device's transfers go to the library's own callback, the
// same one for every pipe.
EOSSTS COsUsbImpl::RegisterSimulationCallback(COsFile* a_posfile) {
  // The library must already be loaded by the caller; nothing here loads it.
  if (!a_posfile->SharedLibraryInUse()) {
    OSLOG(OS_LOG_ERROR, "usb>>> osfile provided, but no library loaded...");
    return OS_STS_FAIL;
  }
  void* procedure = a_posfile->SharedLibraryGetProc("SimulationCallback", OS_FILE_THIS_LIBRARY, OS_FILE_MANGLE_NONE);
  if (!procedure) {
    OSLOG(OS_LOG_ERROR, "usb>>> SimulationCallback not found...");
    return OS_STS_FAIL;
  }
  // The cast drops type checking, so the library's SimulationCallback has to have the signature of
  // OsUsbCallbackProc.
  if (RegisterCallback((EOSUSBPIPE)13, OS_USBCALLBACK_SIMULATION, reinterpret_cast<OsUsbCallbackProc>(procedure),
                       nullptr) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "usb>>> RegisterCallback failed...");
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

EOSSTS COsUsb::Init(int a_iWires, const char* a_szDeviceList, const char* a_szConfig, COsFile* a_posfile) {
  OS_BODY_OR_RETURN(m_posusbimpl, OS_LOG_ERROR, "m_posusbimpl is null...", OS_STS_FAIL);
  return m_posusbimpl->Init(a_iWires, a_szDeviceList, a_szConfig, a_posfile);
}
