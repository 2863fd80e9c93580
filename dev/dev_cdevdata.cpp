// The device data store: its DataEntry tasks one at a time, the online
// marker, device.xml, the device logs and the accumulators of a scan job.
#include "dev/dev_cdevdata.h"

#include <cstring>
#include <string>

#include "db/db_cdatabase.h"
#include "dev/dev_cdev.h"
#include "dev/dev_cdevdatalog_text.h"
#include "os/os_coscfg.h"
#include "os/os_coscfgfiles.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cossync.h"
#include "os/os_cosxmltask.h"

namespace {

const int kOnlineAttempts = 10;
const unsigned long kLogMinimum = 65536;

EDBCONFIGTARGET TargetOf(EDBID_FIRMWARE a_edbidfirmware) {
  return a_edbidfirmware == DB_FIRMWARE_FLATBED ? DB_CONFIG_TARGET_FLATBED : DB_CONFIG_TARGET_ADF;
}

}  // namespace

CDevData::CDevData(CDatabase* a_pdatabase, CDev* a_pdev)
    : m_pdevdataxml(OsMemNew(CDevDataXml, this, a_pdatabase, a_pdev)), m_vpvLock(nullptr), m_aposfileOnline() {}

// A marker still held goes with its file object, which removes it.
CDevData::~CDevData() {
  for (COsFile*& file : m_aposfileOnline) OsMemDelete(file);
  OsMemDelete(m_pdevdataxml);
}

bool CDevData::DataEntry(const char* a_szTask, const char** a_pszReply) {
  if (a_pszReply) *a_pszReply = "";
  if (!IsConstructed() || !a_szTask) return false;
  if (g_poslog && g_poslog->GetDebugLevel()) {
    g_poslog->Message(__FILE__, __LINE__, OS_LOG_DEVICE, "%s", "");
    g_poslog->Message(__FILE__, __LINE__, OS_LOG_TASK, "<CALLER2DRV>%s</CALLER2DRV>", a_szTask);
  }
  COsSync::SpinLock(&m_vpvLock);
  EOSSTS sts = m_pdevdataxml->DocumentLoadAndDispatch(a_szTask);
  const char* reply = m_pdevdataxml->GetOsXmlTask()->GetTaskBuffer();
  OSLOGDBG(OS_LOG_TASK, "<DRV2CALLER>%s</DRV2CALLER>", reply);
  // Decided by the command the parse ran, as the driver decides: the
  // self-closing <interfaceclose/> closes too.
  bool destroy = m_pdevdataxml->LastTaskWasInterfaceClose() ||
                 (sts == OS_STS_FAIL && m_pdevdataxml->LastTaskWasInterfaceOpen());
  if (a_pszReply) *a_pszReply = reply;
  COsSync::SpinUnlock(&m_vpvLock);
  return destroy;
}

void CDevData::SweepLeftBehind(EDBID_FIRMWARE a_edbidfirmware, CDatabase* a_pdatabase) {
  if (!IsConstructed()) return;
  const char* model = CDevDataLog::GetModelDir(a_edbidfirmware, a_pdatabase, false);
  if (model) m_pdevdataxml->SweepLeftBehind(model, nullptr);
}

// ---------------------------------------------------------------------------
// The online marker.

void CDevData::CreateOnlineFile(EDBID_FIRMWARE a_edbidfirmware, CDatabase* a_pdatabase) {
  if (!a_pdatabase) {
    OSLOG(OS_LOG_ERROR, "null argument...");
    return;
  }
  EDBID_FIRMWARE previous = a_pdatabase->GetFirmware();
  a_pdatabase->SetCurrentLongFromId(DB_ID_FIRMWARE, a_edbidfirmware, false);
  // Whole: a serial number too long for a folder name stays too long for
  // the check below, instead of naming another folder once cut.
  const char* setting = a_pdatabase->GetCurrentStringFromId(DB_ID_SERIALNUMBER);
  std::string serial = setting ? setting : "";
  // The setting is fetched from the device only outside preview: while it
  // holds no text, the serial number the unit reported with its inquiry
  // names the folder, and nothing empty joins the unit's list.
  if (!serial.empty()) {
    a_pdatabase->ConfigEnumAdd("serialnumber", serial.c_str(), TargetOf(a_edbidfirmware));
  } else {
    const char* reported = GetScannerConfigSerialNumber(a_edbidfirmware, a_pdatabase);
    serial = reported ? reported : "";
  }
  const char* model = a_edbidfirmware == DB_FIRMWARE_FLATBED
                          ? a_pdatabase->ConfigGetString("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER)
                          : OsCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL);
  bool wanted = a_pdatabase->ConfigExists("callername", DB_CONFIG_TARGET_SCANNER)
                    ? strcmp(a_pdatabase->ConfigGetString("callername", DB_CONFIG_TARGET_SCANNER), "wia") == 0
                    : a_pdatabase->ConfigExists("monitorbuttonevents", DB_CONFIG_TARGET_SCANNER);
  // Both folder names came from the device: each must be one plain folder.
  if (wanted && !OsFileIsSafeComponent(model)) {
    OSLOG(OS_LOG_ERROR, "not a folder name...<%s> <%s>", OsFileLogName(model).c_str(),
          OsFileLogName(serial.c_str()).c_str());
    wanted = false;
  }
  if (wanted && !OsFileIsSerialName(serial.c_str())) {
    RefuseSerialNumber(serial, "not a folder name, the device keeps no data");
    wanted = false;
  }
  COsFile*& slot = m_aposfileOnline[a_edbidfirmware & 3];
  if (wanted && !slot) {
    char path[OS_PATH_SIZE];
    COsFile::PathSet(path, sizeof path, OsCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_ROOTPATH));
    COsFile::PathAppend(path, sizeof path, model);
    COsFile::PathAppend(path, sizeof path, "data");
    COsFile::PathAppend(path, sizeof path, serial.c_str());
    COsFile::Create(path);
    COsFile::PathAppend(path, sizeof path, "online");
    slot = OsMemNew(COsFile);
    bool held = false;
    for (int attempt = 0; slot && !held && attempt < kOnlineAttempts; attempt++) {
      if (slot->Open(path, OS_FILEOPEN_TEMPORARY, OS_FILEACCESS_WRITE, OS_FILESHARE_EXCLUSIVE) != OS_STS_SUCCESS)
        continue;
      // Processes that test the marker with record locks see it held too.
      held = slot->Lock(0, 1, 0, path, false) == OS_STS_SUCCESS;
      if (!held) slot->Close();
    }
    if (!held) {
      OSLOG(OS_LOG_ERROR, "Failed to create 'online' file...<%s>", path);
      OsMemDelete(slot);
    }
  }
  a_pdatabase->SetCurrentLongFromId(DB_ID_FIRMWARE, previous, false);
}

void CDevData::DestroyOnlineFile(EDBID_FIRMWARE a_edbidfirmware) { OsMemDelete(m_aposfileOnline[a_edbidfirmware & 3]); }

// ---------------------------------------------------------------------------
// device.xml and the logs.

// Whether the file holds exactly the text already.  The device file is
// written at every scan end, mostly with what it holds: an unchanged file
// is left alone rather than written to disk again.
static bool HoldsText(const char* a_szPath, const char* a_szText) {
  std::string current;
  return oscfgfiles::ReadWholeFile(a_szPath, &current) && current == a_szText;
}

void CDevData::UpdateDeviceXml(EDBID_FIRMWARE a_edbidfirmware, CDatabase* a_pdatabase, CDev* a_pdev) {
  if (!IsConstructed()) return;
  std::string serial;
  if (!DeviceSerialNumber(a_edbidfirmware, a_pdatabase, &serial)) return;
  char path[OS_PATH_SIZE];
  if (!m_pdevdataxml->DataDirectorySetAndLock(path, sizeof path, nullptr, 0, serial.c_str(), a_edbidfirmware,
                                              a_pdatabase, nullptr)) {
    OSLOG(OS_LOG_ERROR, "DataLock failed...");
    return;
  }
  LogInfo* log = CDevDataLog::AllocLogInfo(a_pdatabase, a_pdev);
  if (!log) {
    OSLOG(OS_LOG_ERROR, "alloc failed...");
    m_pdevdataxml->DataUnlock();
    return;
  }
  bool meters = CDevDataLog::GatherInfo(log, GLI_TYPE_DEVICEXML, path, a_edbidfirmware);
  COsFile::PathAppend(path, sizeof path, "device.xml");
  if (!meters || !a_pdev || a_pdev->GetDeviceStatus() != DEV_DEVICESTATUS_ONLINE) {
    OSLOG(OS_LOG_ERROR, "Our device isn't online, so we're not going to write device.xml...<%s> <%s>", path,
          log->szText);
  } else if (!HoldsText(path, log->szText) &&
             oscfgfiles::WriteWholeFile(path, log->szText, 0644) !=
                 oscfgfiles::kWritten) {
    // Replaced whole, so that a reader never sees it half written.
    OSLOG(OS_LOG_PROGRAM, "Open failed...<%s>", path);
  }
  CDevDataLog::FreeLogInfo(&log);
  m_pdevdataxml->DataUnlock();
}

bool CDevData::GetLog(EGLI_TYPE a_eglitype, DeviceLog* a_pdevicelog, EDBID_FIRMWARE a_edbidfirmware,
                      CDatabase* a_pdatabase, CDev* a_pdev) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevData::GetLog(%d)", (int)a_eglitype);
  if (!IsConstructed() || !a_pdevicelog) return false;
  std::string serial;
  if (!DeviceSerialNumber(a_edbidfirmware, a_pdatabase, &serial)) return false;
  char path[OS_PATH_SIZE];
  if (!m_pdevdataxml->DataDirectorySetAndLock(path, sizeof path, nullptr, 0, serial.c_str(), a_edbidfirmware,
                                              a_pdatabase, nullptr)) {
    OSLOG(OS_LOG_ERROR, "DataLock failed...");
    return false;
  }
  LogInfo* log = CDevDataLog::AllocLogInfo(a_pdatabase, a_pdev);
  if (!log) {
    OSLOG(OS_LOG_ERROR, "alloc failed...");
    m_pdevdataxml->DataUnlock();
    return false;
  }
  CDevDataLog::GatherInfo(log, a_eglitype, path, a_edbidfirmware);
  bool changed = log->blMetersChanged;
  unsigned long length = strlen(log->szText) + 1;
  unsigned long needed = length > kLogMinimum ? length : kLogMinimum;
  if ((unsigned long)a_pdevicelog->iDataCapacity < needed) {
    OsMemFree(a_pdevicelog->pData);
    a_pdevicelog->pData = (char*)OsMemAlloc(needed);
    a_pdevicelog->iDataCapacity = a_pdevicelog->pData ? (int)needed : 0;
    if (!a_pdevicelog->pData) {
      OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed ...");
      CDevDataLog::FreeLogInfo(&log);
      m_pdevdataxml->DataUnlock();
      return false;
    }
  }
  memcpy(a_pdevicelog->pData, log->szText, length);
  a_pdevicelog->iDataSize = (int)length;
  devdatalog::CutCopy(a_pdevicelog->szCdName, sizeof a_pdevicelog->szCdName, log->szCdName);
  devdatalog::CutCopy(a_pdevicelog->szCdVersion, sizeof a_pdevicelog->szCdVersion, log->szCdVersion);
  CDevDataLog::FreeLogInfo(&log);
  m_pdevdataxml->DataUnlock();
  if (changed) UpdateDeviceXml(a_edbidfirmware, a_pdatabase, a_pdev);
  return true;
}

// ---------------------------------------------------------------------------
// Accumulators.

void CDevData::IncrementAccumulators(EDBID_FIRMWARE a_edbidfirmware, bool a_blMultifeed, unsigned int a_u32Multifeed,
                                     bool a_blPaperJam, unsigned int a_u32PaperJam, bool a_blOtherError,
                                     unsigned int a_u32OtherError, CDatabase* a_pdatabase) {
  if (!IsConstructed()) return;
  if (!(a_blMultifeed && a_u32Multifeed) && !(a_blPaperJam && a_u32PaperJam) && !(a_blOtherError && a_u32OtherError))
    return;
  std::string serial;
  if (!DeviceSerialNumber(a_edbidfirmware, a_pdatabase, &serial)) return;
  DevDataSetAccumulators accumulators = {};
  // A folder name fits the record whole.
  static_assert(sizeof accumulators.szSerialNumber >= OS_SERIAL_NAME_SIZE, "a serial name fits the record");
  devdatalog::CutCopy(accumulators.szSerialNumber, sizeof accumulators.szSerialNumber, serial.c_str());
  accumulators.blMultifeedCount = a_blMultifeed;
  accumulators.u32MultifeedCount = a_u32Multifeed;
  accumulators.blPaperJamCount = a_blPaperJam;
  accumulators.u32PaperJamCount = a_u32PaperJam;
  accumulators.blOtherErrorCount = a_blOtherError;
  accumulators.u32OtherErrorCount = a_u32OtherError;
  if (m_pdevdataxml->SetAccumulators(&accumulators, true, a_pdatabase, a_edbidfirmware) != OS_STS_SUCCESS)
    OSLOG(OS_LOG_ERROR, "Failed to increment the accumulators...<%s>", accumulators.szSerialNumber);
}

// ---------------------------------------------------------------------------

EOSSTS CDevData::GetRozuName(char* a_szName, unsigned long a_u32Size) {
  if (!m_pdevdataxml) return OS_STS_FAIL;
  return m_pdevdataxml->GetRozuName(a_szName, a_u32Size);
}

EOSSTS CDevData::GetFileSetScanIni(char* a_szFile, unsigned long a_u32Size) {
  if (!m_pdevdataxml || !a_szFile || !a_u32Size) return OS_STS_FAIL;
  DevDataDebugInfo debug = {};
  if (m_pdevdataxml->RozuSetScanIni(&debug, a_szFile, a_u32Size) != OS_STS_SUCCESS) return OS_STS_FAIL;
  return a_szFile[0] ? OS_STS_SUCCESS : OS_STS_NOT_FOUND;
}

const char* CDevData::GetScannerConfigModel(EDBID_FIRMWARE a_edbidfirmware, CDatabase* a_pdatabase) {
  if (!a_pdatabase) return nullptr;
  bool separate = a_pdatabase->ConfigExists("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER);
  if (a_edbidfirmware == DB_FIRMWARE_FLATBED && !separate &&
      !a_pdatabase->ConfigExists("inquiryflatbed", DB_CONFIG_TARGET_SCANNER))
    OSLOG(OS_LOG_PROGRAM, "***creating a flatbed log, but do not have a modeldir for it***");
  return a_pdatabase->ConfigGetString(
      "model", a_edbidfirmware == DB_FIRMWARE_FLATBED && separate ? DB_CONFIG_TARGET_FLATBED : DB_CONFIG_TARGET_ADF);
}

// A serial number too long for the list's keys is kept whole beside it: it
// is the device's serial number all the same, never the absence of one,
// which would give the device the folder that holds every device's folder.
const char* CDevData::GetScannerConfigSerialNumber(EDBID_FIRMWARE a_edbidfirmware, CDatabase* a_pdatabase) {
  if (!a_pdatabase) return nullptr;
  const EDBCONFIGTARGET target = TargetOf(a_edbidfirmware);
  if (const char* listed = a_pdatabase->ConfigEnumGetFirst("serialnumber", target)) return listed;
  return a_pdatabase->ConfigExists(DB_CONFIG_WHOLESERIALNUMBER, target)
             ? a_pdatabase->ConfigGetString(DB_CONFIG_WHOLESERIALNUMBER, target)
             : nullptr;
}

// ---------------------------------------------------------------------------
// The serial number a device's data goes by.

bool CDevData::DeviceSerialNumber(EDBID_FIRMWARE a_edbidfirmware, CDatabase* a_pdatabase, std::string* a_pserial) {
  const char* serial = GetScannerConfigSerialNumber(a_edbidfirmware, a_pdatabase);
  *a_pserial = serial ? serial : "";
  if (a_pserial->empty() || OsFileIsSerialName(a_pserial->c_str())) return true;
  RefuseSerialNumber(*a_pserial, "not a folder name, the device keeps no data");
  return false;
}

void CDevData::RefuseSerialNumber(const std::string& a_serial, const char* a_szWhy) {
  {
    std::lock_guard<std::mutex> lock(m_mutexRefused);
    if (!m_refused.insert(std::string(a_szWhy) + '\n' + a_serial).second) return;
  }
  OSLOG(OS_LOG_ERROR, "%s: serial number of %zu bytes...<%s>", a_szWhy, a_serial.size(),
        OsFileLogName(a_serial.c_str()).c_str());
}
