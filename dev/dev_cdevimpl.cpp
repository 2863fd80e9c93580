// The body of the device facade: its state record from the driver's
// initialisation to its destruction, and the vocabulary operations.
#include "dev/dev_cdevimpl.h"

#include <new>

#include "dev/dev_cdevdata.h"
#include "dev/dev_cdevdevice.h"
#include "dev/dev_cdevdevice_links.h"
#include "dev/dev_cdevimpl_state.h"
#include "dev/dev_cdevzibro.h"
#include "dev/dev_cimgqueue.h"
#include "dev/dev_status.h"
#include "os/os_cosimage.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cossync.h"
#include "os/os_costhread.h"
#include "os/os_cosusb.h"
#include "os/os_cosxmltask.h"

CDevImpl::CDevImpl(CDatabase* a_pdatabase, CDev* a_pdev, CDriver* a_pdriver, EOSSTS (*a_pfnAdfToFlatbed)(void*),
                   CDevData* a_pdevdata, CDevData** a_ppdevdata)
    : m_pstate(new (std::nothrow) DevImplState()) {
  if (!m_pstate) {
    OSLOG(OS_LOG_PROGRAM, "Nope nope nope...");
    return;
  }
  m_pstate->pdatabase = a_pdatabase;
  m_pstate->pdev = a_pdev;
  m_pstate->pdriver = a_pdriver;
  m_pstate->pfnAdfToFlatbed = a_pfnAdfToFlatbed;
  m_pstate->ppdevdata = a_ppdevdata;
  m_pstate->edevstsCalibrate = DEV_STS_PROCESSERROR;
  m_pstate->iFeederLoaded = 1;
  if (a_pdevdata) {
    m_pstate->pdevdata = a_pdevdata;
    m_pstate->blDevDataHandedIn = true;
    if (a_ppdevdata) *a_ppdevdata = a_pdevdata;
  }
  m_pstate->devicecounters = DevScanCounters{1, 1, 1, 0};
  m_pstate->zibrocounters = DevScanCounters{1, 1, 1, 0};
  m_pstate->iImageCacheDepth = 1;
  m_pstate->iPrinterIndex = 0;
  m_pstate->scan.edevstsStop = DEV_STS_CANCEL;
  m_pstate->scan.edevstsFinal = DEV_STS_ENDOFJOB;
  // The device-manager library calls back with this body's address.
  DevBodies::Register(this);
}

CDevImpl::~CDevImpl() {
  if (!m_pstate) return;
  DevBodies::Unregister(this);
  // A scan thread still running would outlive the state it works on: it is
  // ended whether or not a driver owns the facade.
  if (m_pstate->pdriver || ScanIsScanning()) ScanEnd();
  // So would a calibration, a diagnostic or a log package thread.
  StopMaintenanceThreads();
  OsMemDelete(m_pstate->posimage);
  InterfaceClose();
  DevDeviceDelete();
  OsMemDelete(m_pstate->pdevzibro);
  if (m_pstate->possyncEvent) m_pstate->possyncEvent->SimpleEventClose();
  // A thread left inside a device call keeps what it was given and the
  // state it worked on until it has ended; it ends where the call returns.
  const bool inside = WorkerLeftInside();
  for (COsThread** thread : {&m_pstate->posthreadSaveLog, &m_pstate->posthreadDiagnostic,
                             &m_pstate->posthreadCalibrate, &m_pstate->posthreadOpenDevice})
    OsMemDelete(*thread);
  OsMemDelete(m_pstate->possyncEvent);
  OsMemDelete(m_pstate->posxmltaskReportInquiry);
  OsMemDelete(m_pstate->pimgqueueOutput);
  OsMemDelete(m_pstate->pimgqueueImageEnd);
  OsMemDelete(m_pstate->pimgqueueImageEndScanThread);
  OsMemDelete(m_pstate->pimgqueueDeviceManagerScanThread);
  OsMemDelete(m_pstate->posusbPnp);
  if (!m_pstate->blDevDataHandedIn) {
    // The creator's pointer must not outlive the data it names.
    if (m_pstate->ppdevdata && *m_pstate->ppdevdata == m_pstate->pdevdata) *m_pstate->ppdevdata = nullptr;
    OsMemDelete(m_pstate->pdevdata);
  }
  if (inside)
    KeepForThreadsInside(nullptr, m_pstate);
  else
    delete m_pstate;
  m_pstate = nullptr;
}

CDatabase* CDevImpl::GetDatabase() { return m_pstate->pdatabase; }

CDev* CDevImpl::GetDev() { return m_pstate->pdev; }

DevMessageProc CDevImpl::GetDeviceMessageProc() { return m_pstate->pfnMessageProc; }

void CDevImpl::SetDeviceStatusCallback(EDEVSTS a_edevsts) { m_pstate->edevstsDeviceStatusCallback = a_edevsts; }

EDEVSTS CDevImpl::GetDeviceStatusCallback() { return m_pstate->edevstsDeviceStatusCallback; }

const char* CDevImpl::GetLexiconStatus(EDEVSTS a_edevsts) { return DevStatusHostWord(a_edevsts); }

const char* CDevImpl::GetLastErrorText() { return m_pstate->szLastError; }

// A longer text is kept cut to the field, as a message shown to the user.
void CDevImpl::SetLastErrorText(const char* a_szText) {
  if (!a_szText) return;
  const unsigned long size = sizeof m_pstate->szLastError;
  COsString::SStrNcpy(m_pstate->szLastError, size, a_szText, size - 1);
  m_pstate->szLastError[size - 1] = 0;
}

void CDevImpl::MessageProc(EDEVDLG a_edevdlg, EDEVMSG a_edevmsg, char* a_szText, int a_iTimeout,
                           EDEVBUTTONS a_edevbuttons) {
  if (m_pstate->pfnMessageProc) m_pstate->pfnMessageProc(a_edevdlg, a_edevmsg, a_szText, a_iTimeout, a_edevbuttons);
}

int CDevImpl::GetDeviceStatus() {
  return m_pstate->pdevdevice ? m_pstate->pdevdevice->GetDeviceStatus() : DEV_DEVICESTATUS_NOTONLINE;
}

CDevDevice* CDevImpl::GetDevDevice() { return m_pstate->pdevdevice; }

CDevZibro* CDevImpl::GetDevZibro() { return m_pstate->pdevzibro; }

EDEVSTS CDevImpl::DevDeviceCreate() {
  if (m_pstate->pdevdevice) return DEV_STS_SUCCESS;
  m_pstate->pdevdevice = OsMemNew(CDevDevice, m_pstate->pdatabase, m_pstate->pdev);
  return m_pstate->pdevdevice ? DEV_STS_SUCCESS : DEV_STS_LOWMEMORY;
}

EDEVSTS CDevImpl::DevDeviceOpenHalf(EDBID_FIRMWARE a_edbidfirmware, bool a_blRefuseLoaded, const char* a_szLoadFailed,
                                    const char* a_szOpenFailed) {
  CDevDevice* link = m_pstate->pdevdevice;
  if (!link) return DEV_STS_FAIL;
  EDEVSTS edevsts = link->Load(a_edbidfirmware, a_blRefuseLoaded);
  if (edevsts != DEV_STS_SUCCESS) {
    if (a_szLoadFailed) OSLOG(OS_LOG_ERROR, a_szLoadFailed, (int)a_edbidfirmware);
    return edevsts;
  }
  edevsts = link->InterfaceOpen(a_edbidfirmware);
  if (edevsts != DEV_STS_SUCCESS) {
    if (a_szOpenFailed) OSLOG(OS_LOG_ERROR, a_szOpenFailed, (int)a_edbidfirmware);
    link->Unload(a_edbidfirmware, m_pstate->pdevdata);
  }
  return edevsts;
}

void CDevImpl::DevDeviceDelete() {
  if (!m_pstate->pdevdevice) return;
  // The link holds the task a thread still inside the device was given.
  if (WorkerLeftInside()) {
    OSLOG(OS_LOG_ERROR, "a thread is still inside the device library, its link is left...");
    KeepForThreadsInside(m_pstate->pdevdevice, nullptr);
    m_pstate->pdevdevice = nullptr;
    return;
  }
  m_pstate->pdevdevice->Unload(m_pstate->pdevdevice->GetFirmware(), m_pstate->pdevdata);
  OsMemDelete(m_pstate->pdevdevice);
}

bool CDevImpl::SetUpdateMeters(bool a_blUpdate) {
  const bool previous = m_pstate->blUpdateMeters;
  m_pstate->blUpdateMeters = a_blUpdate;
  return previous;
}

EDEVSTS CDevImpl::GetCalibrateStatus() { return (EDEVSTS)m_pstate->edevstsCalibrate.load(); }

void CDevImpl::SetCalibrateStatus(EDEVSTS a_edevsts) { m_pstate->edevstsCalibrate = a_edevsts; }

EOSSTS CDevImpl::RegisterPnpchangeProc(EOSSTS (*a_pfnProc)(void*), void* a_pvContext) {
  m_pstate->pfnPnpChange = a_pfnProc;
  m_pstate->pvPnpChangeContext = a_pvContext;
  return OS_STS_SUCCESS;
}

void CDevImpl::PnpChange(const char* a_szText) {
  if (!m_pstate->pfnPnpChange) return;
  DevCallBackData data = {m_pstate->pvPnpChangeContext, a_szText};
  m_pstate->pfnPnpChange(&data);
}
