// The device-manager link's interface, session and resource tasks.
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdbversion.h"
#include "dev/dev_cdevdata.h"
#include "dev/dev_cdevdevice.h"
#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cossync.h"
#include "os/os_cosusb.h"
#include "os/os_cosxmltask.h"

namespace {

// Builds and sends the tasks that open and close a half's interface, begin and end its session,
// register callbacks and hold the device's resource. Each request is written into an XML task,
// goes to one half, feeder or flatbed, and its reply is either dispatched into a status or dropped
// where nothing can be done about it. The interface must be open before a session begins, and a
// begin that succeeds or completes later marks its half open, which SessionEnd relies on. Lock and
// release share one task and two cached texts, guarded by a spin lock. Operations on both halves
// take or begin the feeder first and undo a partial success.
const char* TrueFalse(bool a_bl) { return a_bl ? "true" : "false"; }

// Null and empty text count the same, so a setting that is present but blank also yields the
// default. The result is one of the two pointers passed in, not a copy.
const char* OrDefault(const char* a_szText, const char* a_szDefault) {
  return a_szText && a_szText[0] ? a_szText : a_szDefault;
}

}  // namespace

// What the half needs to know of the caller, the debug switches and the
// simulated models at its open.
void CDevDevice::AddInterfaceOpenContent(COsXmlTask* a_posxmltask, EDBID_FIRMWARE a_edbidfirmware) {
  const char* caller = m_pdatabase->ConfigGetString("callername", DB_CONFIG_TARGET_SCANNER);
  if (caller && caller[0]) a_posxmltask->AddArgument("callername", caller);
  const char* version = m_pdatabase->GetDbVersion() ? m_pdatabase->GetDbVersion()->GetVersionCaller() : nullptr;
  if (version && version[0]) a_posxmltask->AddArgument("versioncallername", version);
  // A flatbed half is told the file name only in the flatbed WIA mode; the feeder is told it
  // whenever it is configured.
  if (m_pdatabase->ConfigExists("devicefilename", DB_CONFIG_TARGET_SCANNER) &&
      (a_edbidfirmware == DB_FIRMWARE_ADF || m_edevwiamode == DEV_WIAMODE_FLATBED))
    a_posxmltask->AddArgumentSafe(
        "devicefilename", OrDefault(m_pdatabase->ConfigGetString("devicefilename", DB_CONFIG_TARGET_SCANNER), ""));
  // Level 2 nests this block inside the command that StartCommands opened at level 1. The block
  // must be finalized here, while the outer command is left for Send to finalize.
  a_posxmltask->StartCommand("debug", 2);
  DbDebug* debug = m_pdatabase->GetDebug();
  a_posxmltask->AddArgument("imagesfromscanner", OrDefault(debug ? debug->szImagesFromScanner : nullptr, "off"));
  a_posxmltask->FinalizeCommand("debug");
  DbSimulation* simulation = m_pdatabase->GetSimulation();
  a_posxmltask->StartCommand("simulate", 2);
  a_posxmltask->AddArgument("simulation", OrDefault(simulation->szSimulation, "false"));
  // The flatbed half gets the flatbed's model as its own simmodel. The other case gets its own
  // model there and the flatbed's beside it as simflatbed.
  if (a_edbidfirmware == DB_FIRMWARE_FLATBED) {
    a_posxmltask->AddArgument("simmodel", simulation->aszFlatbed[0]);
  } else {
    a_posxmltask->AddArgument("simmodel", simulation->aszModel[0]);
    a_posxmltask->AddArgument("simflatbed", simulation->aszFlatbed[0]);
  }
  // The first entry with an empty id ends the list, so the flags must be filled without gaps: with
  // ids in entries 0, 1 and 3, only 0 and 1 are sent.
  for (int i = 0; i < DB_SIMULATION_FLAGS && simulation->aflag[i].szId[0]; i++) {
    a_posxmltask->StartCommand("simflag", 3);
    a_posxmltask->AddArgument("id", simulation->aflag[i].szId);
    a_posxmltask->AddArgument("value", simulation->aflag[i].szValue);
    a_posxmltask->AddArgument("text", simulation->aflag[i].szText);
    a_posxmltask->FinalizeCommand("simflag");
  }
  a_posxmltask->FinalizeCommand("simulate");
}

// Reuses the link's long-lived interface task instead of allocating one, so the task is not
// deleted afterwards. AddInterfaceOpenContent reads the database unchecked, which is why a missing
// database fails here first.
EDEVSTS CDevDevice::InterfaceOpen(EDBID_FIRMWARE a_edbidfirmware) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::InterfaceOpen()");
  if (!m_posxmltaskInterface || !m_pdatabase) return DEV_STS_FAIL;
  StartCommands(m_posxmltaskInterface, "interfaceopen", nullptr);
  AddInterfaceOpenContent(m_posxmltaskInterface, a_edbidfirmware);
  const char* reply = Send(a_edbidfirmware, m_posxmltaskInterface, "interfaceopen");
  return Dispatch(reply, m_pdatabase, true, a_edbidfirmware);
}

// The argument is a mask, so one call can close both halves, feeder first. The replies are not
// parsed and a failed close goes unreported.
void CDevDevice::InterfaceClose(EDBID_FIRMWARE a_edbidfirmware) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::InterfaceClose()");
  if (!m_posxmltaskInterface) return;
  if (a_edbidfirmware & DB_FIRMWARE_ADF) SendUnparsed(DB_FIRMWARE_ADF, m_posxmltaskInterface, "interfaceclose");
  if (a_edbidfirmware & DB_FIRMWARE_FLATBED) SendUnparsed(DB_FIRMWARE_FLATBED, m_posxmltaskInterface, "interfaceclose");
}

// Fills a sessionbegin task that is already started at level 1. The caller must have made sure
// that there is a database.
void CDevDevice::AddSessionBeginContent(COsXmlTask* a_posxmltask, EDBID_FIRMWARE a_edbidfirmware) {
  // Three conditions must all hold: the setting exists, the scanner is not simulated, and a WIA
  // driver does not find the scanner service available. Under WIA with that service present the
  // answer is "false" even when the setting exists.
  const bool monitor = m_pdatabase->ConfigExists("monitorbuttonevents", DB_CONFIG_TARGET_SCANNER) &&
                       strcmp(m_pdatabase->GetSimulation()->szSimulation, "true") != 0 &&
                       (!COsCfg::IsWia() || !COsUsb::IsVsScannerServiceAvailable(true, nullptr));
  a_posxmltask->AddArgument("monitorbuttonevents", TrueFalse(monitor));
  // Only under WIA is the library given a completion to call. It receives this object's raw
  // address, so the link has to stay alive and in place for as long as that call may come.
  if (COsCfg::IsWia()) {
    a_posxmltask->AddArgument("callbackname", "interfaceopencomplete");
    // Both halves pass the same object as the user argument, so the function chosen here is what
    // tells the completions apart.
    a_posxmltask->AddArgumentHexPtr("functionptr", a_edbidfirmware == DB_FIRMWARE_FLATBED
                                                       ? (const void*)&CompleteOpenCallbackFlatbed
                                                       : (const void*)&CompleteOpenCallbackAdf);
    a_posxmltask->AddArgumentHexPtr("userargumentptr", this);
  }
  a_posxmltask->AddArgument("eolmode",
                            OrDefault(m_pdatabase->ConfigEnumGetFirst("eolmode", DB_CONFIG_TARGET_SCANNER), "none"));
  a_posxmltask->AddArgument("language", OrDefault(m_pdatabase->ConfigUseLanguage(true, a_edbidfirmware), "en_usa"));
  // Only the feeder's task describes the flatbed, and only when all three settings exist. The
  // model is looked up under the flatbed target, the device type and file name under the scanner
  // target.
  if (a_edbidfirmware == DB_FIRMWARE_ADF && m_pdatabase->ConfigExists("model", DB_CONFIG_TARGET_FLATBED) &&
      m_pdatabase->ConfigExists("devicetypeflatbed", DB_CONFIG_TARGET_SCANNER) &&
      m_pdatabase->ConfigExists("devicefilenameflatbed", DB_CONFIG_TARGET_SCANNER)) {
    a_posxmltask->StartCommand("resource", 2);
    a_posxmltask->AddArgument("model", OrDefault(m_pdatabase->ConfigGetString("model", DB_CONFIG_TARGET_FLATBED), ""));
    a_posxmltask->AddArgument(
        "devicetype", OrDefault(m_pdatabase->ConfigGetString("devicetypeflatbed", DB_CONFIG_TARGET_SCANNER), ""));
    a_posxmltask->AddArgumentSafe(
        "devicefilename",
        OrDefault(m_pdatabase->ConfigGetString("devicefilenameflatbed", DB_CONFIG_TARGET_SCANNER), ""));
    a_posxmltask->FinalizeCommand("resource");
  }
}

// The callbacks and the current firmware are stored before the task goes out, so that whatever
// runs during the exchange or in the completion finds them set. A failed allocation needs no
// branch of its own, as Exchange answers a null task with DEV_STS_FAIL.
EDEVSTS CDevDevice::SessionBegin(DevMessageProc a_pfnMessageProc, EDBID_FIRMWARE a_edbidfirmware,
                                 EOSSTS (*a_pfnOpenComplete)(void*), void* a_pvOpenComplete) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::SessionBegin()");
  if (!m_pdatabase) return DEV_STS_FAIL;
  m_pfnMessageProc = a_pfnMessageProc;
  m_pfnOpenComplete = a_pfnOpenComplete;
  m_pvOpenComplete = a_pvOpenComplete;
  m_pdatabase->SetCurrentLongFromId(DB_ID_FIRMWARE, a_edbidfirmware, false);
  COsXmlTask* task = NewTask("sessionbegin");
  if (task) AddSessionBeginContent(task, a_edbidfirmware);
  const EDEVSTS edevsts = Exchange(a_edbidfirmware, task, "sessionbegin");
  switch (edevsts) {
    case DEV_STS_SUCCESS:
      // Set before the completion runs, so that if CompleteOpen fails the half still counts as
      // open and SessionEnd still sends it a sessionend.
      m_ahalf[Index(a_edbidfirmware)].blSessionOpen = true;
      return CompleteOpen(false, a_edbidfirmware);
    case DEV_STS_NOTCOMPLETE:
      // The library completes the open later by itself.
      m_ahalf[Index(a_edbidfirmware)].blSessionOpen = true;
      return edevsts;
    // These two are returned without an error line in the log. The half is not marked open, so
    // SessionEnd will skip it.
    case DEV_STS_BUSY:
    case DEV_STS_NOTOWNER:
      return edevsts;
    default:
      OSLOG(OS_LOG_ERROR, "Report status failed from <sessionbegin>...%d", (int)edevsts);
      return edevsts;
  }
}

// The online marker of each half named says the device is open here: it
// goes, unlocked and removed, before the half's session ends.
void CDevDevice::SessionEnd(EDBID_FIRMWARE a_edbidfirmware, CDevData* a_pdevdata) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::SessionEnd()");
  for (EDBID_FIRMWARE half : {DB_FIRMWARE_ADF, DB_FIRMWARE_FLATBED})
    if (a_pdevdata && (a_edbidfirmware & half)) a_pdevdata->DestroyOnlineFile(half);
  // A second loop, so that the markers of all the halves named are gone before the first session
  // ends. A half whose session is not open is skipped here, though its marker was still removed
  // above.
  for (EDBID_FIRMWARE half : {DB_FIRMWARE_ADF, DB_FIRMWARE_FLATBED}) {
    Half& slot = m_ahalf[Index(half)];
    if (!(a_edbidfirmware & half) || !slot.blSessionOpen) continue;
    COsXmlTask* task = NewTask("sessionend");
    Send(half, task, "sessionend");
    OsMemDelete(task);
    // Cleared whatever the device answered, even if the task could not be made or sent, so a
    // repeated call sends nothing more for this half.
    slot.blSessionOpen = false;
  }
}

// Does nothing unless the database offers the feeder as a firmware. The current firmware is left
// on the feeder afterwards, and the session stays marked open, so a later SessionEnd still ends
// it.
void CDevDevice::SessionBounce() {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::SessionBounce()");
  CDbDatum* firmware = m_pdatabase ? m_pdatabase->Find(DB_ID_FIRMWARE) : nullptr;
  if (!firmware || !m_pdatabase->EnumHasCurrentItem(firmware, DB_FIRMWARE_ADF)) return;
  m_pdatabase->SetCurrentLongFromId(DB_ID_FIRMWARE, DB_FIRMWARE_ADF, false);
  COsXmlTask* task = NewTask("sessionbounce");
  Send(DB_FIRMWARE_ADF, task, "sessionbounce");
  OsMemDelete(task);
}

EDEVSTS CDevDevice::NotifyDeviceStatusDeviceOnline(EDBID_FIRMWARE a_edbidfirmware, bool a_blOnline) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::NotifyDeviceStatusDeviceOnline(%d)", (int)a_blOnline);
  COsXmlTask* task = NewTask("notifydevicestatus");
  if (task) {
    task->AddArgument("deviceonline", TrueFalse(a_blOnline));
    if (a_edbidfirmware == DB_FIRMWARE_ADF && m_pdatabase->ConfigExists("devicefilename", DB_CONFIG_TARGET_SCANNER))
      task->AddArgumentSafe("devicefilename",
                            OrDefault(m_pdatabase->ConfigGetString("devicefilename", DB_CONFIG_TARGET_SCANNER), ""));
  }
  return Exchange(a_edbidfirmware, task, "notifydevicestatus");
}

// The function and its argument travel as hexadecimal pointer text, so both must remain valid for
// as long as the library may call back.
EDEVSTS CDevDevice::RegisterCallback(EDBID_FIRMWARE a_edbidfirmware, const char* a_szName,
                                     EOSSTS (*a_pfnCallback)(void*), void* a_pvArg) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevDevice::RegisterCallback(%s)", a_szName ? a_szName : "");
  if (!a_szName) {
    OSLOG(OS_LOG_PROGRAM, "a_szName is null...");
    return DEV_STS_FAIL;
  }
  COsXmlTask* task = NewTask("registercallback");
  if (task) {
    task->AddArgument("callbackname", a_szName);
    task->AddArgumentHexPtr("functionptr", (const void*)a_pfnCallback);
    task->AddArgumentHexPtr("userargumentptr", a_pvArg);
  }
  return Exchange(a_edbidfirmware, task, "registercallback");
}

// Locks go to the feeder first, releases to the flatbed first.
EDEVSTS CDevDevice::ResourceLock() {
  OSLOGDBG(OS_LOG_INFO, "ResourceLock...allow=%d", (int)m_blAllowResourceLock.load());
  // Success here can also mean that no lock was taken, because locking is switched off or there is
  // no resource task.
  if (!m_blAllowResourceLock || !m_posxmltaskResource) return DEV_STS_SUCCESS;
  // Guards the single resource task and the cached texts, which SendResourceTask rewrites, until
  // the replies are dispatched.
  COsSync::SpinLock(&m_vpvResourceLock);
  EDEVSTS edevsts = DEV_STS_SUCCESS;
  if (HasEntry(DB_FIRMWARE_ADF))
    edevsts = Dispatch(SendResourceTask(DB_FIRMWARE_ADF, true), m_pdatabase, false, DB_FIRMWARE_ADF);
  if (edevsts == DEV_STS_SUCCESS && HasEntry(DB_FIRMWARE_FLATBED)) {
    edevsts = Dispatch(SendResourceTask(DB_FIRMWARE_FLATBED, true), m_pdatabase, false, DB_FIRMWARE_FLATBED);
    // Both halves or neither: if the feeder was locked and the flatbed refuses, the feeder is
    // released again and the caller gets the flatbed's status.
    if (edevsts != DEV_STS_SUCCESS && HasEntry(DB_FIRMWARE_ADF))
      SendUnparsed(DB_FIRMWARE_ADF, m_posxmltaskInterface, "resourceunlock");
  }
  COsSync::SpinUnlock(&m_vpvResourceLock);
  return edevsts;
}

// With locking switched off this returns at once, so a lock taken earlier stays held.
void CDevDevice::ResourceUnlock() {
  OSLOGDBG(OS_LOG_INFO, "ResourceUnlock...allow=%d", (int)m_blAllowResourceLock.load());
  if (!m_blAllowResourceLock || !m_posxmltaskResource) return;
  COsSync::SpinLock(&m_vpvResourceLock);
  for (EDBID_FIRMWARE half : {DB_FIRMWARE_FLATBED, DB_FIRMWARE_ADF})
    if (HasEntry(half)) SendResourceTask(half, false);
  COsSync::SpinUnlock(&m_vpvResourceLock);
}

// A lock and a release go out around every host task, and each is the same
// text every time but for the id ScannerEntry writes: the builder makes the
// text once and later tasks copy it in.  Called with the resource lock held.
char* CDevDevice::SendResourceTask(EDBID_FIRMWARE a_edbidfirmware, bool a_blLock) {
  const char* command = a_blLock ? "resourcelock" : "resourceunlock";
  ResourceText& text = m_aresourcetext[a_blLock ? 0 : 1];
  // A length of 0 means the text has not been built yet. A failed build leaves it at 0, so the
  // next call tries again.
  if (text.u64Length == 0) {
    StartCommands(m_posxmltaskResource, command, nullptr);
    m_posxmltaskResource->FinalizeCommand(command);
    m_posxmltaskResource->FinalizeTask();
    const unsigned long length = m_posxmltaskResource->Size();
    // The length excludes the terminating null, hence the >=: in a 100-byte buffer a length of 99
    // fits, as 100 bytes are copied, while 100 is refused.
    if (m_posxmltaskResource->IsError(true) || length >= sizeof text.sz) {
      OSLOG(OS_LOG_ERROR, "the task <%s> does not fit its buffer, not sent...", command);
      return nullptr;
    }
    // The copy is taken before ScannerEntry writes the id, so the cached text keeps id 0.
    memcpy(text.sz, m_posxmltaskResource->GetTaskBuffer(), length + 1);
    text.u64Length = length;
  } else if (m_posxmltaskResource->SetTaskBuffer(text.sz) != OS_STS_SUCCESS) {
    return nullptr;
  }
  return ScannerEntry(a_edbidfirmware, m_posxmltaskResource);
}

// Begins on every half that has an entry, or on none. If the feeder begins and the flatbed answers
// DEV_STS_BUSY, the feeder is sent resourceend and the caller gets DEV_STS_BUSY.
EDEVSTS CDevDevice::ResourceBegin(bool a_blDisconnectWontUnlock) {
  OSLOGDBG(OS_LOG_INFO, "ResourceBegin...");
  bool adf = false;
  for (EDBID_FIRMWARE half : {DB_FIRMWARE_ADF, DB_FIRMWARE_FLATBED}) {
    if (!HasEntry(half)) continue;
    COsXmlTask* task = NewTask("resourcebegin");
    if (task && a_blDisconnectWontUnlock) task->AddArgument("disconnectwontunlock", "true");
    const EDEVSTS edevsts = Exchange(half, task, "resourcebegin");
    if (edevsts != DEV_STS_SUCCESS) {
      if (adf) SendUnparsed(DB_FIRMWARE_ADF, m_posxmltaskInterface, "resourceend");
      return edevsts;
    }
    adf = half == DB_FIRMWARE_ADF;
  }
  m_blResourceBegun = true;
  return DEV_STS_SUCCESS;
}

// Works only after a ResourceBegin that succeeded. The flag is cleared first, so a second call
// sends nothing.
void CDevDevice::ResourceEnd() {
  OSLOGDBG(OS_LOG_INFO, "ResourceEnd...");
  if (!m_blResourceBegun) return;
  m_blResourceBegun = false;
  for (EDBID_FIRMWARE half : {DB_FIRMWARE_FLATBED, DB_FIRMWARE_ADF}) {
    if (!HasEntry(half)) continue;
    COsXmlTask* task = NewTask("resourceend");
    Send(half, task, "resourceend");
    OsMemDelete(task);
  }
}
