// The configuration transfer: the database's device configuration sent to
// the device-manager library and to the image-processing component of the
// half that scans, between setupbegin and setupend; the host's own setup
// bracket; the start-up message relay between the two components; and the
// sending of caller-built tasks.
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdbmakexml.h"
#include "dev/dev_cdevdevice.h"
#include "dev/dev_cdevimpl.h"
#include "dev/dev_cdevimpl_state.h"
#include "dev/dev_cdevzibro.h"
#include "os/os_coslog.h"

namespace {

const char kFlatbedKey[] = "modeldirectoryflatbed";

// The paper sources of an elevator without and with a flatbed.
const char* const kFeederSources[] = {"adf", "elevator500", "elevator250", "elevator100", "elevator750", "elevator300"};
const char* const kFeederOrFlatbedSources[] = {"adfflatbed",         "elevator100flatbed", "elevator250flatbed",
                                               "elevator500flatbed", "elevator750flatbed", "elevator300flatbed"};

template <size_t N>
bool OneOf(const char* a_szWord, const char* const (&a_aszWords)[N]) {
  for (const char* word : a_aszWords)
    if (!strcmp(a_szWord, word)) return true;
  return false;
}

// The database's shared configuration task, null without one.
COsXmlTask* SharedTask(DevImplState* a_pstate) {
  return a_pstate->pdbmakexml ? a_pstate->pdbmakexml->GetXmlTask() : nullptr;
}

EDBID_FIRMWARE ScanningHalf(CDatabase* a_pdatabase) {
  return a_pdatabase->NeedScanFromFlatbed(false) ? DB_FIRMWARE_FLATBED : DB_FIRMWARE_ADF;
}

}  // namespace

// Marks the scan source (database state 6) for the transfer; false for a
// paper source the driver does not know.
static bool DecideScanSource(CDevImpl* a_pbody, CDatabase* a_pdatabase) {
  if (a_pdatabase->TestDbState(DB_STATE_SCAN)) {
    a_pdatabase->ClearDbState(DB_STATE_PREVIEW);
    return true;
  }
  if (a_pdatabase->TestDbState(DB_STATE_ECDOLEARN)) return true;
  if (a_pdatabase->IsIdSupported(DB_ID_INPUTDOCUMENT) && a_pdatabase->GetCurrentLongFromId(DB_ID_INPUTDOCUMENT) == 3) {
    a_pdatabase->ClearDbState(DB_STATE_PREVIEW);
    return true;
  }
  CDbDatum* datum = a_pdatabase->Find(DB_ID_PAPERSOURCE);
  DbLookup2* lookup = datum ? a_pdatabase->LookupEdbid(DB_ID_PAPERSOURCE) : nullptr;
  DbLookupEnum* item = lookup ? a_pdatabase->LookupDbEnum(lookup, a_pdatabase->GetCurrentLong(datum)) : nullptr;
  const char* source = item && item->szLexicon ? item->szLexicon : "";
  if (OneOf(source, kFeederSources)) {
    a_pdatabase->ClearDbState(DB_STATE_PREVIEW);
  } else if (OneOf(source, kFeederOrFlatbedSources)) {
    const bool preview = a_pdatabase->GetCurrentLongFromId(DB_ID_PREVIEWMODE) == 2;
    const bool loaded = a_pbody->ScanIsFeederLoaded(preview) == 2 ||
                        a_pdatabase->ConfigExists("inquiryflatbed", DB_CONFIG_TARGET_SCANNER);
    if (loaded)
      a_pdatabase->ClearDbState(DB_STATE_PREVIEW);
    else
      a_pdatabase->SetDbState(DB_STATE_PREVIEW);
  } else if (!strcmp(source, "flatbed")) {
    a_pdatabase->SetDbState(DB_STATE_PREVIEW);
  } else {
    OSLOG(OS_LOG_ERROR, "Unknown papersource...");
    return false;
  }
  return true;
}

EDEVSTS CDevImpl::SetAttributes(bool a_blMachineOnly, bool a_blFromFlatbed) {
  DevImplState* state = m_pstate;
  CDatabase* database = state->pdatabase;
  CDevDevice* link = state->pdevdevice;
  CDevZibro* zibro = state->pdevzibro;
  database->SetDbState(DB_STATE_SENDCONFIG);
  if (a_blMachineOnly) database->SetDbState(DB_STATE_MACHINEONLY);
  EDEVSTS edevsts = DEV_STS_SUCCESS;
  if (database->GetCurrentLongFromId(DB_ID_DEVICEONLINE) == 1 || !link || !zibro) {
    OSLOG(OS_LOG_ERROR, "Device offline...");
    edevsts = DEV_STS_DISCONNECTED;
  } else if (!DecideScanSource(this, database)) {
    edevsts = DEV_STS_FAIL;
  } else {
    EDBID_FIRMWARE half = DB_FIRMWARE_ADF;
    if (a_blFromFlatbed) {
      database->SetDbState(DB_STATE_PREVIEW);
      half = DB_FIRMWARE_FLATBED;
    } else {
      half = ScanningHalf(database);
    }
    zibro->CheckForZibroSetupScan(half, a_blMachineOnly);
    edevsts = link->SetupBegin(half, !a_blMachineOnly);
    if (edevsts == DEV_STS_SUCCESS) edevsts = (EDEVSTS)zibro->SetupBegin(half, !a_blMachineOnly);
    if (edevsts == DEV_STS_SUCCESS) {
      state->edbidfirmwareAttributes = half;
      const EDBSTS sent = database->MakeXmlAll(zibro->IsUsedToScan() ? ZibEntryCallbackFriend : nullptr,
                                               ScannerEntryCallbackFriend, this);
      if (sent != DB_STS_SUCCESS) {
        edevsts = sent == (EDBSTS)15 ? DEV_STS_DISCONNECTED : DEV_STS_FAIL;
      } else {
        edevsts = link->SetupEnd(half, false);
        if (edevsts == DEV_STS_SUCCESS) edevsts = (EDEVSTS)zibro->SetupEnd(half, false);
      }
    }
  }
  database->ClearDbState(DB_STATE_MACHINEONLY);
  database->ClearDbState(DB_STATE_SENDCONFIG);
  return edevsts;
}

char* CDevImpl::ScannerEntry() {
  CDevDevice* link = m_pstate->pdevdevice;
  COsXmlTask* task = SharedTask(m_pstate);
  if (!link || !task) return nullptr;
  return link->ScannerEntry(ScanningHalf(m_pstate->pdatabase), task);
}

char* CDevImpl::ZibEntry() {
  CDevZibro* zibro = m_pstate->pdevzibro;
  COsXmlTask* task = SharedTask(m_pstate);
  if (!zibro || !task) return nullptr;
  return const_cast<char*>(zibro->ZibEntry(ScanningHalf(m_pstate->pdatabase), task));
}

EOSSTS CDevImpl::ScannerEntryCallbackFriend(void* a_pvBody) {
  CDevImpl* body = static_cast<CDevImpl*>(a_pvBody);
  if (!body) return OS_STS_FAIL;
  const char* reply = body->ScannerEntry();
  CDevDevice* link = body->m_pstate->pdevdevice;
  if (!link) return OS_STS_SUCCESS;
  const EDEVSTS edevsts =
      link->Dispatch(reply, body->m_pstate->pdatabase, false, body->m_pstate->edbidfirmwareAttributes);
  if (edevsts == DEV_STS_SUCCESS) return OS_STS_SUCCESS;
  return edevsts == DEV_STS_DISCONNECTED ? (EOSSTS)7 : OS_STS_FAIL;
}

EOSSTS CDevImpl::ZibEntryCallbackFriend(void* a_pvBody) {
  CDevImpl* body = static_cast<CDevImpl*>(a_pvBody);
  if (!body) return OS_STS_FAIL;
  CDevZibro* zibro = body->m_pstate->pdevzibro;
  if (!zibro || !zibro->IsUsedToScan()) return OS_STS_SUCCESS;
  const char* reply = body->ZibEntry();
  if (!reply) return OS_STS_SUCCESS;
  CDevDevice* link = body->m_pstate->pdevdevice;
  if (!link) return strstr(reply, "<status>success</status>") ? OS_STS_SUCCESS : OS_STS_FAIL;
  const EDEVSTS edevsts =
      link->Dispatch(reply, body->m_pstate->pdatabase, false, body->m_pstate->edbidfirmwareAttributes);
  return edevsts == DEV_STS_SUCCESS ? OS_STS_SUCCESS : OS_STS_FAIL;
}

EDEVSTS CDevImpl::SetupBegin(bool a_blSetupScan) {
  CDevDevice* link = m_pstate->pdevdevice;
  if (!link) return DEV_STS_FAIL;
  const EDEVSTS edevsts = link->SetupBegin(DB_FIRMWARE_ADF, a_blSetupScan);
  if (edevsts != DEV_STS_SUCCESS || !m_pstate->pdatabase->ConfigExists(kFlatbedKey, DB_CONFIG_TARGET_SCANNER))
    return edevsts;
  return link->SetupBegin(DB_FIRMWARE_FLATBED, a_blSetupScan);
}

void CDevImpl::SetupEnd(bool a_blCancel) {
  CDevDevice* link = m_pstate->pdevdevice;
  if (!link) return;
  link->SetupEnd(DB_FIRMWARE_ADF, a_blCancel);
  if (m_pstate->pdatabase->ConfigExists(kFlatbedKey, DB_CONFIG_TARGET_SCANNER))
    link->SetupEnd(DB_FIRMWARE_FLATBED, a_blCancel);
}

// Each side leaves in the other side's buffer what that side is to
// receive; the relay goes on until both have nothing more to say.
void CDevImpl::MessageRelay(EDBID_FIRMWARE a_edbidfirmware) {
  DevImplState* state = m_pstate;
  CDatabase* database = state->pdatabase;
  CDevZibro* zibro = state->pdevzibro;
  CDevDevice* link = state->pdevdevice;
  if (a_edbidfirmware == DB_FIRMWARE_ADF) {
    if (!zibro || !link || !zibro->HaveAdf()) {
      OSLOG(OS_LOG_INFO, "Skip message relay - no adf zibro");
      return;
    }
  } else if (a_edbidfirmware == DB_FIRMWARE_FLATBED) {
    if (!database->ConfigExists(kFlatbedKey, DB_CONFIG_TARGET_SCANNER)) return;
    if (!zibro || !link || !zibro->HaveFlatbed()) {
      OSLOG(OS_LOG_INFO, "Skip message relay - no flatbed zibro");
      return;
    }
  } else {
    OSLOG(OS_LOG_INFO, "Skip message relay");
    return;
  }
  const auto pending = [database](bool a_blDevice) {
    const char* text = database->GetData(a_blDevice);
    return text && text[0];
  };
  EDEVSTS device = DEV_STS_SUCCESS, component = DEV_STS_SUCCESS;
  for (;;) {
    if (device == DEV_STS_SUCCESS || pending(true)) {
      device = link->MessageRelay(a_edbidfirmware, database->GetData(true));
      database->SetData(nullptr, true);
      if (device == DEV_STS_SUCCESS && !pending(false)) device = DEV_STS_ENDOFMESSAGES;
    }
    if (component == DEV_STS_SUCCESS || pending(false)) {
      component = zibro->MessageRelay(a_edbidfirmware, database->GetData(false));
      database->SetData(nullptr, false);
      if (component == DEV_STS_SUCCESS && !pending(true)) component = DEV_STS_ENDOFMESSAGES;
    }
    if (!pending(true) && !pending(false) && device != DEV_STS_SUCCESS && component != DEV_STS_SUCCESS) break;
  }
}

char* CDevImpl::ScannerEntry(EDBID_FIRMWARE a_edbidfirmware, COsXmlTask* a_posxmltask) {
  return m_pstate->pdevdevice ? m_pstate->pdevdevice->ScannerEntry(a_edbidfirmware, a_posxmltask) : nullptr;
}

char* CDevImpl::ZibEntry(EDBID_FIRMWARE a_edbidfirmware, COsXmlTask* a_posxmltask) {
  return m_pstate->pdevzibro ? const_cast<char*>(m_pstate->pdevzibro->ZibEntry(a_edbidfirmware, a_posxmltask))
                             : nullptr;
}

char* CDevImpl::PassThroughZibro(const char* a_szXml) {
  CDevZibro* zibro = m_pstate->pdevzibro;
  if (!zibro) return nullptr;
  return const_cast<char*>(zibro->ZibPassThrough(m_pstate->pdatabase->GetFirmware(), a_szXml));
}
