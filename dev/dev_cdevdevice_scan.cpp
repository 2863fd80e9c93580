// The device-manager link's setup and scan tasks.
#include <cstring>

#include "db/db_cdatabase.h"
#include "dev/dev_cdevdevice.h"
#include "dev/dev_status.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cosxml.h"
#include "os/os_cosxmltask.h"

namespace {

// The room of a reply's status word: 63 characters.
const unsigned long s_u32StatusSize = 64;

// The statuses that keep a scan going; any other ends it.
bool KeepsScanGoing(EDEVSTS a_edevsts) {
  // A status not listed here falls to the default, and GetOutput then marks the running scan as
  // over, which makes IsFeederLoaded report an empty feeder.
  switch (a_edevsts) {
    case DEV_STS_SUCCESS:
    case DEV_STS_BUSY:
    case DEV_STS_LAMPSWARMINGUP:
    case DEV_STS_NOIMAGEAVAILABLE:
    case DEV_STS_ENDOFSHEET:
    case DEV_STS_NOTOWNER:
      return true;
    default:
      return false;
  }
}

}  // namespace

EDEVSTS CDevDevice::SetupBegin(EDBID_FIRMWARE a_edbidfirmware, bool a_blSetupScan) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::SetupBegin()");
  COsXmlTask* task = NewTask("setupbegin");
  if (task) task->AddArgument("setupscan", a_blSetupScan ? "true" : "false");
  return Exchange(a_edbidfirmware, task, "setupbegin");
}

EDEVSTS CDevDevice::SetupEnd(EDBID_FIRMWARE a_edbidfirmware, bool a_blCancel) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::SetupEnd()");
  COsXmlTask* task = NewTask("setupend");
  if (task) task->AddArgument("cancel", a_blCancel ? "true" : "false");
  return Exchange(a_edbidfirmware, task, "setupend");
}

EDEVSTS CDevDevice::ScanBegin(EDBID_FIRMWARE a_edbidfirmware, int a_iImageBufferCount, bool a_blNotificationOnly) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::ScanBegin()");
  COsXmlTask* task = NewTask("scanbegin");
  if (!task) return DEV_STS_FAIL;
  // A notification carries a fixed buffer count, its reply is not looked at, and success is
  // returned regardless. m_blScanBegun is left alone, so a later plain ScanEnd does not send
  // scanend on account of it.
  if (a_blNotificationOnly) {
    task->AddArgument("imagebuffercount", "1");
    task->AddArgument("notificationonly", "true");
    Send(a_edbidfirmware, task, "scanbegin");
    OsMemDelete(task);
    m_blScanActive = true;
    m_blTerminalStatus = false;
    return DEV_STS_SUCCESS;
  }
  task->AddArgument("imagebuffercount", a_iImageBufferCount);
  // What the image-processing component told the device at its setup end.
  const char* message = m_pdatabase->GetData(true);
  if (message && message[0]) task->AddPassThrough(message, 0, 2);
  const EDEVSTS edevsts = Exchange(a_edbidfirmware, task, "scanbegin");
  // Warming lamps count as a begun scan, so the matching ScanEnd will be sent. On any other status
  // the flags keep their values.
  if (edevsts == DEV_STS_SUCCESS || edevsts == DEV_STS_LAMPSWARMINGUP) {
    m_blScanActive = true;
    m_blTerminalStatus = false;
    m_blScanBegun = true;
  }
  return edevsts;
}

EDEVSTS CDevDevice::ScanEnd(EDBID_FIRMWARE a_edbidfirmware, bool a_blForce, bool a_blNotificationOnly) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::ScanEnd()");
  // Cleared before the early return below, so that IsFeederLoaded goes back to asking the device
  // even when no scanend is sent.
  m_blScanActive = false;
  m_blTerminalStatus = false;
  // With no scan begun, a plain call sends nothing and succeeds; a forced or notification-only
  // call still sends the task.
  if (!m_blScanBegun && !a_blForce && !a_blNotificationOnly) return DEV_STS_SUCCESS;
  // A notification leaves the begun mark and the stored message in place, so a real ScanEnd
  // afterwards still reaches the device.
  if (!a_blNotificationOnly) {
    m_blScanBegun = false;
    m_pdatabase->SetData(nullptr, false);
  }
  COsXmlTask* task = NewTask("scanend");
  if (!a_blNotificationOnly) return Exchange(a_edbidfirmware, task, "scanend");
  Send(a_edbidfirmware, task, "scanend");
  OsMemDelete(task);
  return DEV_STS_SUCCESS;
}

EDEVSTS CDevDevice::ScanRequestStop(EDBID_FIRMWARE a_edbidfirmware) {
  return Simple(a_edbidfirmware, "scanrequeststop");
}

// The reply is read here, not by the dispatcher: its body is the image
// report the scan thread hands on.
EDEVSTS CDevDevice::GetOutput(EDBID_FIRMWARE a_edbidfirmware, char* a_szReport, unsigned long a_u32Size) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::GetOutput()");
  if (!m_posxmltaskOutput || !a_szReport || !a_u32Size) return DEV_STS_FAIL;
  // Emptied first, so that a failed send or an oversized report leaves an empty string and not the
  // previous report.
  a_szReport[0] = 0;
  StartCommands(m_posxmltaskOutput, "getoutput", nullptr);
  const char* reply = Send(a_edbidfirmware, m_posxmltaskOutput, "getoutput");
  if (!reply) {
    OSLOG(OS_LOG_ERROR, "ScannerEntry failed...");
    return DEV_STS_FAIL;
  }
  // The body starts after the first "'>", the end of an opening tag whose last attribute is in
  // single quotes, and stops at "</task>". From "<task id='1'><a>x</a></task>" it keeps
  // "<a>x</a>". If either mark is missing, the reply's own start or end is used.
  const char* body = strstr(reply, "'>");
  body = body ? body + 2 : reply;
  const char* end = strstr(body, "</task>");
  const size_t length = end ? (size_t)(end - body) : strlen(body);
  // Equality is refused too, because the terminator needs a byte: a buffer of 100 takes at most 99
  // characters.
  if (length >= a_u32Size) {
    OSLOG(OS_LOG_ERROR, "image report too large for its buffer...%lu %lu", (unsigned long)length, a_u32Size);
    return DEV_STS_FAIL;
  }
  memcpy(a_szReport, body, length);
  a_szReport[length] = 0;
  char word[s_u32StatusSize] = "";
  COsXml::GetContent(reply, "<status>", "</status>", word, sizeof word, false);
  EDEVSTS edevsts;
  // The report has already been copied by now, so with an unknown status word the caller gets a
  // failure together with a filled report.
  if (!DevStatusFromDeviceWord(word, &edevsts)) {
    OSLOG(OS_LOG_ERROR, "unrecognized device status...<%s>", word);
    return DEV_STS_FAIL;
  }
  // Once set, the mark stays until ScanBegin or ScanEnd clears it; a later status that keeps a
  // scan going does not take it back.
  if (m_blScanActive && !KeepsScanGoing(edevsts)) m_blTerminalStatus = true;
  return edevsts;
}

EDEVSTS CDevDevice::ImageEnd(EDBID_FIRMWARE a_edbidfirmware, const char* a_szImageFileName) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::ImageEnd(%s)", a_szImageFileName ? a_szImageFileName : "");
  // Without a file name there is no image to report as finished, which counts as success.
  if (!a_szImageFileName || !a_szImageFileName[0] || !m_posxmltaskImageEnd) return DEV_STS_SUCCESS;
  StartCommands(m_posxmltaskImageEnd, "imageend", nullptr);
  m_posxmltaskImageEnd->AddArgumentSafe("imagefilename", a_szImageFileName);
  return Dispatch(Send(a_edbidfirmware, m_posxmltaskImageEnd, "imageend"), (CDatabase*)nullptr, false, a_edbidfirmware);
}

EDEVSTS CDevDevice::ImageEnd(EDBID_FIRMWARE a_edbidfirmware, unsigned char* a_pu8Image) {
  if (!a_pu8Image) return DEV_STS_SUCCESS;
  OsMemSettings settings = {};
  // The name under which the memory manager tracks the buffer serves as the image file name, so
  // the pointer must be one that g_posmem knows.
  if (!g_posmem || g_posmem->GetSettings(a_pu8Image, &settings, 1) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "the image buffer is not tracked...%p", (void*)a_pu8Image);
    return DEV_STS_FAIL;
  }
  return ImageEnd(a_edbidfirmware, settings.szName);
}

EDEVSTS CDevDevice::MessageRelay(EDBID_FIRMWARE a_edbidfirmware, const char* a_szText) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::MessageRelay()");
  // The reply's own message alone fills the buffer again.
  m_pdatabase->SetData(nullptr, false);
  COsXmlTask* task = NewTask("messagerelay");
  // An empty text still sends the task, only without a body.
  if (task && a_szText && a_szText[0]) task->AddPassThrough(a_szText, 0, 2);
  return Exchange(a_edbidfirmware, task, "messagerelay");
}

int CDevDevice::IsFeederLoaded() {
  // The result is 2 for loaded and 1 for empty, which the log lines print as 1 and 0. A scanner
  // that cannot detect paper is taken as loaded.
  if (!m_pdatabase->ConfigExists("paperdetectable", DB_CONFIG_TARGET_SCANNER)) {
    OSLOGDBG(OS_LOG_INFO, "IsFeederLoaded (nosensor): 1");
    return 2;
  }
  // During a scan the device is not asked: the feeder counts as loaded until GetOutput has seen a
  // status that ends the scan.
  if (m_blScanActive) {
    const int loaded = m_blTerminalStatus ? 1 : 2;
    OSLOGDBG(OS_LOG_INFO, "IsFeederLoaded (scanning): %d", loaded == 2 ? 1 : 0);
    return loaded;
  }
  // GetConfig reports only a status; the value itself is read back from the database below. If the
  // query fails, the feeder is taken as loaded.
  const EDEVSTS edevsts = GetConfig(DB_FIRMWARE_ADF, DB_ID_FEEDERLOADED);
  if (edevsts != DEV_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "CDevDevice::GetConfig failed...%d", (int)edevsts);
    OSLOGDBG(OS_LOG_INFO, "IsFeederLoaded (nodata): 1");
    return 2;
  }
  // Marked as a device update, so that the setting's callback does not
  // ask the device again.
  m_pdatabase->SetDbState(DB_STATE_DEVICEUPDATE);
  const int loaded = m_pdatabase->GetCurrentLongFromId(DB_ID_FEEDERLOADED);
  // The state must cover this one read only; a return placed before this line would leave it set
  // for later changes.
  m_pdatabase->ClearDbState(DB_STATE_DEVICEUPDATE);
  OSLOGDBG(OS_LOG_INFO, "IsFeederLoaded (fromscanner): %d", loaded == 2 ? 1 : 0);
  return loaded;
}
