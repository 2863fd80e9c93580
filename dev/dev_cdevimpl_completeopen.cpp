// The complete open: what a session needs once the device-manager sessions
// are begun (the device callbacks, the dropout lists, the component
// versions, the setting rules' defaults bound to the device, the start-up
// messages, the profile, the report inquiry and the device data files),
// and the release of the device lock taken for the begin, which an open
// the device completes later holds until its completion or the host's end.
#include "db/db_cdatabase.h"
#include "dev/dev_cdev.h"
#include "dev/dev_cdevdata.h"
#include "dev/dev_cdevdevice.h"
#include "dev/dev_cdevimpl.h"
#include "dev/dev_cdevimpl_state.h"
#include "dev/dev_cdevzibro.h"
#include "os/os_coscfg.h"
#include "os/os_coslog.h"

namespace {

const char kFlatbedKey[] = "modeldirectoryflatbed";

bool HasFlatbed(CDatabase* a_pdatabase) { return a_pdatabase->ConfigExists(kFlatbedKey, DB_CONFIG_TARGET_SCANNER); }

bool FeedsFromAdf(CDatabase* a_pdatabase) {
  return a_pdatabase->ConfigEnumExists("papersource", "adf", DB_CONFIG_TARGET_SCANNER);
}

}  // namespace

EOSSTS CDevImpl::CompleteOpenCallback(void* a_pvArg) {
  CDevImpl* body = static_cast<CDevImpl*>(a_pvArg);
  if (!body) {
    OSLOG(OS_LOG_PROGRAM, "a_pvArg is null...");
    return OS_STS_FAIL;
  }
  const EDEVSTS edevsts = body->CompleteOpen(true);
  return edevsts == DEV_STS_SUCCESS || edevsts == DEV_STS_NOTCOMPLETE ? OS_STS_SUCCESS : OS_STS_FAIL;
}

EDEVSTS CDevImpl::CompleteOpen(bool a_blFromLibrary) {
  DevImplState* state = m_pstate;
  CDatabase* database = state->pdatabase;
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevImpl::CompleteOpen(%d)", (int)a_blFromLibrary);
  const DevCompletion completion = a_blFromLibrary ? CompleteOpenFlatbedFromLibrary() : DEV_COMPLETION_GO;
  if (completion == DEV_COMPLETION_LATER) return DEV_STS_NOTCOMPLETE;
  // A completion that stops leaves no lock behind that nobody releases.
  if (completion == DEV_COMPLETION_STOP) {
    GiveUpPendingOpen();
    return DEV_STS_FAIL;
  }
  const EDEVSTS edevsts = RegisterSessionCallbacks();
  if (edevsts != DEV_STS_SUCCESS) {
    // A begin refuses with the device's word and lets go of what it took.
    // A completion the library reports has no begin left to answer: it
    // lets go of what the begin kept for it, and the session, without its
    // image callback, report inquiry and files, stays for the host to end.
    if (a_blFromLibrary) GiveUpPendingOpen();
    return edevsts;
  }
  GetEcdo();
  if (state->pdevzibro) state->pdevzibro->GetVersion();
  if (state->edevdriver != DEV_DRIVER_STI) {
    database->FixDefaultAll();
    RegisterDeviceValueCallbacks();
    database->DeviceUpdateAll();
    LogDeviceValues();
  }
  MessageRelay(DB_FIRMWARE_ADF);
  MessageRelay(DB_FIRMWARE_FLATBED);
  database->SetDbState(DB_STATE_DEVICEUPDATE);
  SelectSessionProfile();
  database->ClearDbState(DB_STATE_DEVICEUPDATE);
  CreateReportInquiry();
  WriteSessionFiles();
  if (COsCfg::IsWia()) SetDriverEvent(DEV_EVENT_OPENCOMPLETE, nullptr);
  if (a_blFromLibrary)
    GiveUpPendingOpen();
  else
    ReleaseSessionLock();
  return DEV_STS_SUCCESS;
}

// A completion the library reports: the flatbed's session follows the
// feeder's when it was not begun yet; the flatbed may complete later, and
// a flatbed that refuses is dropped and the model rebuilt without it.
CDevImpl::DevCompletion CDevImpl::CompleteOpenFlatbedFromLibrary() {
  DevImplState* state = m_pstate;
  CDatabase* database = state->pdatabase;
  const EDBID_FIRMWARE halves = state->pdevdevice ? state->pdevdevice->GetFirmware() : DB_FIRMWARE_NONE;
  if (halves != DB_FIRMWARE_ADF && halves != DB_FIRMWARE_FLATBED && halves != DEV_FIRMWARE_BOTH) {
    OSLOG(OS_LOG_INFO, "Skip completeopen");
    return DEV_COMPLETION_STOP;
  }
  if (halves != DEV_FIRMWARE_BOTH || !HasFlatbed(database) || state->blFlatbedSessionBegun) return DEV_COMPLETION_GO;
  state->blFlatbedSessionBegun = true;
  const EDEVSTS edevsts =
      state->pdevdevice->SessionBegin(state->pfnMessageProc, DB_FIRMWARE_FLATBED, CompleteOpenCallback, this);
  if (edevsts == DEV_STS_NOTCOMPLETE) return DEV_COMPLETION_LATER;
  if (edevsts == DEV_STS_SUCCESS) return DEV_COMPLETION_GO;
  OSLOG(OS_LOG_PROGRAM, "Failed to begin session...");
  DropFlatbed();
  if (database->ConfigProcessReportInquiry(nullptr, state->pdev)) return DEV_COMPLETION_GO;
  OSLOG(OS_LOG_ERROR, "ConfigProcessReportInquiry failed...");
  return DEV_COMPLETION_STOP;
}

// Images and operator-panel buttons of each half that feeds.
EDEVSTS CDevImpl::RegisterSessionCallbacks() {
  CDatabase* database = m_pstate->pdatabase;
  struct Half {
    EDBID_FIRMWARE edbidfirmware;
    bool blUsed;
    EOSSTS (*pfnButton)(void*);
  };
  const Half halves[] = {{DB_FIRMWARE_ADF, FeedsFromAdf(database), CallBackButtonEventAdf},
                         {DB_FIRMWARE_FLATBED, HasFlatbed(database), CallBackButtonEventFlatbed}};
  for (const Half& half : halves) {
    if (!half.blUsed) continue;
    EDEVSTS edevsts = RegisterCallback(half.edbidfirmware, "imageavailable", CallBackImageAvailable, this);
    if (edevsts != DEV_STS_SUCCESS) {
      OSLOG(OS_LOG_PROGRAM, "RegisterCallback failed...");
      return edevsts;
    }
    edevsts = RegisterCallback(half.edbidfirmware, "buttonevent", half.pfnButton, this);
    if (edevsts != DEV_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "Report status failed from <registercallback> buttonevent...");
      return edevsts;
    }
  }
  return DEV_STS_SUCCESS;
}

void CDevImpl::LogDeviceValues() {
  CDatabase* database = m_pstate->pdatabase;
  if (!g_poslog || g_poslog->GetDebugLevel() == 0) return;
  if (database->IsIdSupported(DB_ID_IMAGEADDRESSSCANNER)) {
    const char* address = database->GetCurrentStringNoCallback(DB_ID_IMAGEADDRESSSCANNER);
    OSLOGDBG(OS_LOG_INFO, "DB_ID_IMAGEADDRESSSCANNER...%s", address ? address : "");
  }
  if (database->IsIdSupported(DB_ID_INDEXINGDOCUMENT))
    OSLOGDBG(OS_LOG_INFO, "DB_ID_INDEXINGDOCUMENT...%ld", (long)database->GetCurrentLongFromId(DB_ID_INDEXINGDOCUMENT));
  if (database->IsIdSupported(DB_ID_INDEXINGSHEET))
    OSLOGDBG(OS_LOG_INFO, "DB_ID_INDEXINGSHEET...%ld", (long)database->GetCurrentLongFromId(DB_ID_INDEXINGSHEET));
}

// The profile the host named, else "Default", else the unnamed current
// one, else the profile reset to its defaults.
void CDevImpl::SelectSessionProfile() {
  CDatabase* database = m_pstate->pdatabase;
  const char* named = database->ConfigExists("profileitem", DB_CONFIG_TARGET_SCANNER)
                          ? database->ConfigGetString("profileitem", DB_CONFIG_TARGET_SCANNER)
                          : nullptr;
  if (named && named[0]) {
    OSLOG(OS_LOG_INFO, "SessionBegin profile: <%s>", named);
    if (database->ProfileSetCurrent(named) == DB_STS_SUCCESS) return;
    OSLOG(OS_LOG_INFO, "profile: ProfileSetCurrent(%s) failed...", named);
  }
  if (database->ProfileSetCurrent("Default") == DB_STS_SUCCESS) return;
  OSLOG(OS_LOG_INFO, "profile: ProfileSetCurrent(Default) failed...");
  if (database->ProfileSetCurrent((const char*)nullptr) == DB_STS_SUCCESS) return;
  OSLOG(OS_LOG_INFO, "profile: ProfileSetCurrent(0) failed...");
  if (database->ProfileReset(true) != DB_STS_SUCCESS) OSLOG(OS_LOG_INFO, "profile: ProfileReset failed...");
}

void CDevImpl::WriteSessionFiles() {
  DevImplState* state = m_pstate;
  if (!state->pdevdata) return;
  if (FeedsFromAdf(state->pdatabase)) {
    state->pdevdata->SweepLeftBehind(DB_FIRMWARE_ADF, state->pdatabase);
    state->pdevdata->CreateOnlineFile(DB_FIRMWARE_ADF, state->pdatabase);
    state->pdevdata->UpdateDeviceXml(DB_FIRMWARE_ADF, state->pdatabase, state->pdev);
  }
  if (HasFlatbed(state->pdatabase)) {
    state->pdevdata->SweepLeftBehind(DB_FIRMWARE_FLATBED, state->pdatabase);
    state->pdevdata->CreateOnlineFile(DB_FIRMWARE_FLATBED, state->pdatabase);
    state->pdevdata->UpdateDeviceXml(DB_FIRMWARE_FLATBED, state->pdatabase, state->pdev);
  }
}

// Unless the host asked to keep the lock (skipresourceunlock), it goes
// with two releases in a row.
void CDevImpl::DropSessionLock() {
  ResourceRemainLocked(false);
  if (m_pstate->pdev)
    m_pstate->pdev->ResourceUnlock();
  else
    ResourceUnlock();
}

void CDevImpl::ReleaseSessionLock() {
  DevImplState* state = m_pstate;
  ResourceRemainLocked(false);
  if (state->pdatabase->ConfigExists("skipresourceunlock", DB_CONFIG_TARGET_SCANNER)) return;
  for (int i = 0; i < 2; i++) {
    if (state->pdev)
      state->pdev->ResourceUnlock();
    else
      ResourceUnlock();
  }
}

void CDevImpl::AwaitCompletion() {
  ResourceRemainLocked(false);
  m_pstate->blOpenPending = true;
}

// The completion and the host's end may meet on two threads: only the one
// that takes the mark lets go, so nothing is released twice.  The inquiry
// a begin read and did not merge goes with the lock; the next begin reads
// its own.
void CDevImpl::GiveUpPendingOpen() {
  if (!m_pstate->blOpenPending.exchange(false)) return;
  if (m_pstate->pdatabase) m_pstate->pdatabase->ConfigReleaseSessionInquiry(DEV_FIRMWARE_BOTH);
  ReleaseSessionLock();
}

void CDevImpl::SessionEnd() {
  GiveUpPendingOpen();
  EndWorkersSession();
}
