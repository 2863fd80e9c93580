// The device-manager link's device-resident values, meters, consumables,
// the pass-through of the sort manager and the application, and the
// firmware download.
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdblookup.h"
#include "dev/dev_cdev.h"
#include "dev/dev_cdevdevice.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosxml.h"
#include "os/os_cosxmltask.h"

namespace {

// Turns calls for device values, meters, serial numbers, consumables and firmware downloads into
// XML tasks for the device manager. Commands without arguments use Simple; getters usually build a
// task and give it to Exchange; setters that carry a database value run StartSharedTask,
// AddDeviceElement and SendShared in that order. XML supplied ready-made by the sort manager or
// the application goes through PassThrough to the ADF half. SendMeterCommand sits above the meter
// and config methods and picks between them from a configuration entry.
const char s_szPassThrough[] = "passthroughdevicemanager";
const char s_szUnrecognizedId[] = "Unrecognized a_edbid...%d";

}  // namespace

EDEVSTS CDevDevice::GetConfig(EDBID_FIRMWARE a_edbidfirmware, EDBID a_edbid) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::GetConfig()");
  // Find is asked first, so LookupEdbid runs only for an id the database holds. An unknown id, or
  // one without a lexicon word, fails before a task is made.
  DbLookup2* lookup = m_pdatabase->Find(a_edbid) ? m_pdatabase->LookupEdbid(a_edbid) : nullptr;
  if (!lookup || !lookup->szLexicon) {
    OSLOG(OS_LOG_ERROR, s_szUnrecognizedId, (int)a_edbid);
    return DEV_STS_FAIL;
  }
  COsXmlTask* task = NewTask("getconfig");
  if (task) task->AddArgument("id", lookup->szLexicon);
  return Exchange(a_edbidfirmware, task, "getconfig");
}

// A task the caller built and finished.
EDEVSTS CDevDevice::GetConfig(EDBID_FIRMWARE a_edbidfirmware, COsXmlTask* a_posxmltask) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::GetConfig()");
  if (!a_posxmltask) return DEV_STS_FAIL;
  // The task goes straight to ScannerEntry, without NewTask or Send, and is not deleted here: it
  // stays with the caller.
  return Dispatch(ScannerEntry(a_edbidfirmware, a_posxmltask), m_pdatabase, false, a_edbidfirmware);
}

EDEVSTS CDevDevice::SetConfig(EDBID_FIRMWARE a_edbidfirmware, EDBID a_edbid) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::SetConfig()");
  EDBID_FIRMWARE half = a_edbidfirmware;
  // The paper source overrides the caller's half. With DB_FIRMWARE_ADF passed in and
  // NeedScanFromFlatbed(false) true, the task still goes to the flatbed; other ids keep the half
  // they came with.
  if (a_edbid == DB_ID_PAPERSOURCE)
    half = m_pdatabase->NeedScanFromFlatbed(false) ? DB_FIRMWARE_FLATBED : DB_FIRMWARE_ADF;
  COsXmlTask* task = StartSharedTask("setconfig", nullptr, nullptr);
  // The value has to be in the shared task before SendShared. An id that AddDeviceElement refuses
  // ends the call with nothing sent.
  if (!task || !AddDeviceElement(task, a_edbid, s_szUnrecognizedId)) return DEV_STS_FAIL;
  return SendShared(half, task, "setconfig", nullptr);
}

EDEVSTS CDevDevice::GetMeter(EDBID_FIRMWARE a_edbidfirmware, const char* a_szDeviceType) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::GetMeter()");
  COsXmlTask* task = NewTask(s_szPassThrough, "getmeter");
  // A null device type is sent as an empty devicetype argument, not left out.
  if (task) task->AddArgument("devicetype", a_szDeviceType ? a_szDeviceType : "");
  return Exchange(a_edbidfirmware, task, s_szPassThrough, "getmeter");
}

EDEVSTS CDevDevice::SetMeter(EDBID_FIRMWARE a_edbidfirmware, EDBID a_edbid, const char* a_szDeviceType) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::SetMeter()");
  COsXmlTask* task = StartSharedTask(s_szPassThrough, "setmeter", a_szDeviceType ? a_szDeviceType : "");
  // Unlike GetMeter, which names only a device type, the set also carries the value of a_edbid,
  // added after the device type.
  if (!task || !AddDeviceElement(task, a_edbid, s_szUnrecognizedId)) return DEV_STS_FAIL;
  return SendShared(a_edbidfirmware, task, s_szPassThrough, "setmeter");
}

EDEVSTS CDevDevice::GetSerialNumber(EDBID_FIRMWARE a_edbidfirmware, const char* a_szDeviceType) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::GetSerialNumber()");
  COsXmlTask* task = NewTask(s_szPassThrough, "getserialnumber");
  if (task) task->AddArgument("devicetype", a_szDeviceType ? a_szDeviceType : "");
  return Exchange(a_edbidfirmware, task, s_szPassThrough, "getserialnumber");
}

EDEVSTS CDevDevice::SetSerialNumber(EDBID_FIRMWARE a_edbidfirmware, const char* a_szDeviceType) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::SetSerialNumber()");
  COsXmlTask* task = StartSharedTask(s_szPassThrough, "setserialnumber", a_szDeviceType ? a_szDeviceType : "");
  // The id is fixed here, so the message takes no number, unlike the shared text with its %d.
  if (!task || !AddDeviceElement(task, DB_ID_SERIALNUMBER, "Unrecognized SERIALNUMBER edbid")) return DEV_STS_FAIL;
  return SendShared(a_edbidfirmware, task, s_szPassThrough, "setserialnumber");
}

EDEVSTS CDevDevice::GetOcpButton(EDBID_FIRMWARE a_edbidfirmware) { return Simple(a_edbidfirmware, "getocpbutton"); }

EDEVSTS CDevDevice::SetOcpButtons(EDBID_FIRMWARE a_edbidfirmware, const char* a_szButtons) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::SetOcpButtons()");
  // Null is refused, but an empty string is accepted: the task then carries the language alone.
  if (!a_szButtons) {
    OSLOG(OS_LOG_PROGRAM, "a_szButtons is null...");
    return DEV_STS_FAIL;
  }
  COsXmlTask* task = NewTask("setocpbuttons");
  if (!task) return DEV_STS_FAIL;
  const char* language = m_pdatabase->ConfigUseLanguage(true, a_edbidfirmware);
  task->AddArgument("language", language ? language : "en_usa");
  if (a_szButtons[0]) task->AddPassThrough(a_szButtons, 0, 2);
  const char* reply = Send(a_edbidfirmware, task, "setocpbuttons");
  // The reply is parsed after the task is gone, so it must not point into the task's own memory.
  OsMemDelete(task);
  // The null database keeps the reply out of the settings; the cast is needed because Dispatch
  // also has a form that takes a DeviceLog.
  return Dispatch(reply, (CDatabase*)nullptr, false, a_edbidfirmware);
}

EDEVSTS CDevDevice::GetCartridgeDetected() { return Simple(FirmwareHalf(), "getcartridgedetected"); }

EDEVSTS CDevDevice::GetConsumableMeters(char** a_pszReportconsumablemeters) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::GetConsumableMeters()");
  // Past this check the caller's pointer is cleared before anything can fail, so a failed send or
  // allocation leaves null and not an old pointer.
  if (!a_pszReportconsumablemeters) {
    OSLOG(OS_LOG_PROGRAM, "a_pszReportconsumablemeters is null...");
    return DEV_STS_FAIL;
  }
  *a_pszReportconsumablemeters = nullptr;
  COsXmlTask* task = NewTask("getconsumablemeters");
  const char* reply = Send(DB_FIRMWARE_ADF, task, "getconsumablemeters");
  OsMemDelete(task);
  if (!reply) {
    OSLOG(OS_LOG_ERROR, "ScannerEntry failed...");
    return DEV_STS_FAIL;
  }
  // The content is cut out of the reply, so the reply's length plus the terminator is always room
  // enough: a reply of 200 characters gets 201 bytes.
  const unsigned long size = strlen(reply) + 1;
  char* meters = static_cast<char*>(OsMemAlloc(size));
  if (!meters) {
    OSLOG(OS_LOG_ERROR, "OsMemAlloc failed...");
    return DEV_STS_FAIL;
  }
  COsXml::GetContent(reply, "<reportconsumablemeters>", "</reportconsumablemeters>", meters, size, false);
  *a_pszReportconsumablemeters = meters;
  // The buffer has already been handed over, so the caller owns it and must free it even when the
  // dispatched status is a failure.
  return Dispatch(reply, m_pdatabase, false, DB_FIRMWARE_ADF);
}

EDEVSTS CDevDevice::SetConsumableMeter(const char* a_szXml) {
  // The two names are the command and an optional second one, null here; the last argument is the
  // message for null XML.
  return PassThrough(DB_FIRMWARE_ADF, "setconsumablemeter", nullptr, a_szXml, "a_pszSetconsumablemeter is null...");
}

EDEVSTS CDevDevice::ResetConsumableMeter(const char* a_szXml) {
  return PassThrough(DB_FIRMWARE_ADF, "resetconsumablemeter", nullptr, a_szXml, "a_pszResetconsumablemeter is null...");
}

EDEVSTS CDevDevice::SendMeterCommand(EDBID_FIRMWARE a_edbidfirmware, EDEVCMDTYPE a_edevcmdtype, EDBID a_edbid,
                                     const char* a_szDeviceType) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::SendMeterCommand()");
  // This entry decides the command family: with it, meters are addressed by device type; without
  // it, each value goes through SetConfig or GetConfig by its id and the device type is ignored.
  const bool byDeviceType = m_pdatabase->ConfigExists("usedevicetypecommandset", DB_CONFIG_TARGET_SCANNER);
  const char* deviceType = a_szDeviceType;
  // A null or empty type is filled in from the database only when the type will be sent.
  if (byDeviceType && (!deviceType || !deviceType[0])) deviceType = m_pdatabase->GetCurrentDeviceType();
  switch (a_edevcmdtype) {
    case DEV_CMDTYPE_SET: {
      const EDEVSTS edevsts =
          byDeviceType ? SetMeter(a_edbidfirmware, a_edbid, deviceType) : SetConfig(a_edbidfirmware, a_edbid);
      // The update mark is set whatever status the set returned, so the status is kept aside until
      // afterwards.
      m_pdev->SetUpdateMeters(true);
      return edevsts;
    }
    case DEV_CMDTYPE_GET:
      // By device type the id plays no part in a get: GetMeter asks with the type alone.
      return byDeviceType ? GetMeter(a_edbidfirmware, deviceType) : GetConfig(a_edbidfirmware, a_edbid);
    default:
      OSLOG(OS_LOG_ERROR, "Device Command Type is undefined! No command was issued. EDEVCMDTYPE...%d",
            (int)a_edevcmdtype);
      return DEV_STS_FAIL;
  }
}

EDEVSTS CDevDevice::Sortappconfig(const char* a_szSortappconfigString) {
  // The command is nested under the pass-through name, as for appinput, and always goes to the ADF
  // half.
  return PassThrough(DB_FIRMWARE_ADF, s_szPassThrough, "sortappconfig", a_szSortappconfigString,
                     "a_szSortappconfigString is null...");
}

EDEVSTS CDevDevice::Appinput(const char* a_szAppinput) {
  return PassThrough(DB_FIRMWARE_ADF, s_szPassThrough, "appinput", a_szAppinput, "a_szAppinput is null...");
}

// The task's whole body is the sort manager's XML.
EDEVSTS CDevDevice::SetSortingFeature(EDB_SORTER_FEATURE /*a_edbsorterfeature*/, const char* a_szXml) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::SetSortingFeature()");
  return PassThrough(DB_FIRMWARE_ADF, nullptr, nullptr, a_szXml, "a_szXml is null...");
}

EDEVSTS CDevDevice::DownloadBegin(EDBID_FIRMWARE a_edbidfirmware, const char* a_szFileName, unsigned int a_u32Size) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::DownloadBegin()");
  COsXmlTask* task = NewTask("downloadbegin");
  if (task) {
    // File name, size and offset belong inside the datafile element, so it is opened before them
    // and must be closed before the task is sent. A null file name becomes an empty one.
    task->StartCommand("datafile", 2);
    task->AddArgument("filename", a_szFileName ? a_szFileName : "");
    task->AddArgument("datasize", a_u32Size);
    task->AddArgument("dataoffset", "0");
    task->FinalizeCommand("datafile");
  }
  return Exchange(a_edbidfirmware, task, "downloadbegin");
}

EDEVSTS CDevDevice::DownloadRun(EDBID_FIRMWARE a_edbidfirmware) { return Simple(a_edbidfirmware, "downloadrun"); }

EDEVSTS CDevDevice::DownloadEnd(EDBID_FIRMWARE a_edbidfirmware) { return Simple(a_edbidfirmware, "downloadend"); }
