// The GUI registers the settings it shows and asks for their reports:
// "register", "get", "getregistered", "getvaluesregistered", "getvalues"
// and "getallcamerawindowvalues".
#include <cstring>
#include <mutex>

#include "db/db_cdatabase.h"
#include "db/db_cdblookup.h"
#include "drv/drv_cdrvguiimpl.h"
#include "drv/drv_cdrvguireply.h"
#include "os/os_coslog.h"
#include "os/os_cosxml.h"

namespace {

// Room for a word of 127 characters and its closing zero.
const int kWordSize = 128;

}  // namespace

// A name the driver does not know, kept for the next report; a list that
// is full leaves it out.
void CDrvGuiImpl::AddUndefined(int a_iRow, const char* a_szName) {
  // The caller holds mutexRegistration, since the count and the names change together.
  DrvGuiRegistration& reg = m_pstate->registration;
  if (reg.au32Undefined[a_iRow] >= DRV_GUI_UNDEFINED_NAMES) {
    OSLOG(OS_LOG_ERROR, "The list of undefined names is full, leaving out <%s>...", a_szName);
    return;
  }
  char* slot = reg.aszUndefined[a_iRow][reg.au32Undefined[a_iRow]++];
  // strncpy leaves a name that fills the slot without a closing zero, so the last byte is set by
  // hand.
  strncpy(slot, a_szName, DRV_GUI_NAME_SIZE - 1);
  slot[DRV_GUI_NAME_SIZE - 1] = 0;
}

// Replaces the whole registration instead of adding to it: a setting missing from the new list is
// no longer reported.
EOSSTS CDrvGuiImpl::DispatcherRegister(COsXml* a_posxml, long long a_i64TaskId) {
  DrvGuiState* st = m_pstate;
  CDatabase* db = st->pdatabase;
  {
    // The lock covers only this block, so the status reply at the end goes out without it.
    std::lock_guard<std::recursive_mutex> lock(st->mutexRegistration);
    DrvGuiRegistration& reg = st->registration;
    memset(reg.apdbdatum, 0, sizeof reg.apdbdatum);
    memset(reg.au32Undefined, 0, sizeof reg.au32Undefined);
    memset(reg.aedbidAllCamera, 0, sizeof reg.aedbidAllCamera);
    // These two ids get a report for every camera. The zeros left behind them by the memset end
    // the walk in BuildTaskGet.
    reg.aedbidAllCamera[0] = DB_ID_AUTOCOLORCONTENT;
    reg.aedbidAllCamera[1] = DB_ID_BACKGROUND;
    st->blReportProfileList = true;
    a_posxml->NodePush();
    for (EOSSTS more = a_posxml->NodeChild(); more == OS_STS_SUCCESS; more = a_posxml->NodeSibling()) {
      char word[kWordSize] = "";
      a_posxml->NodeGetContent(word, sizeof word);
      if (!word[0]) {
        OSLOG(OS_LOG_ERROR, "We have an empty id in the register list...");
        continue;
      }
      const DbLookup2* record = db ? db->LookupLexicon(word) : nullptr;
      // Each camera bin has its own row. A machine setting that FindMachineOrBin returns is stored
      // in every one of them, and a word unknown to the lexicon is noted as undefined in every
      // one.
      for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; ++bin) {
        CDbDatum* datum = record ? db->FindMachineOrBin((EDBBIN)bin, (EDBID)record->u32Id) : nullptr;
        // The id indexes the row directly, so one at or past DRV_GUI_REGISTER_IDS counts as
        // undefined.
        if (datum && record->u32Id < DRV_GUI_REGISTER_IDS)
          reg.apdbdatum[bin][record->u32Id] = datum;
        else
          AddUndefined(bin, word);
      }
    }
    a_posxml->NodePop();
  }
  return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_SUCCESS);
}

// The names in the message do not narrow the answer: they are only checked, the unknown ones are
// noted, and TaskGet then sends the full report on the registered settings.
EOSSTS CDrvGuiImpl::DispatcherGet(COsXml* a_posxml, long long a_i64TaskId) {
  DrvGuiState* st = m_pstate;
  CDatabase* db = st->pdatabase;
  // Held across TaskGet, which locks it again in BuildTaskGet; this works only because the mutex
  // is recursive. It keeps row 0 unchanged until its names are reported.
  std::lock_guard<std::recursive_mutex> lock(st->mutexRegistration);
  // Row 0 holds the unknown names of the latest "get"; CmdReportUndefines looks there first.
  st->registration.au32Undefined[0] = 0;
  const EDBBIN current = db ? DrvGuiCurrentCameraBin(db) : DB_BIN_BITONAL_FRONT;
  a_posxml->NodePush();
  for (EOSSTS more = a_posxml->NodeChild(); more == OS_STS_SUCCESS; more = a_posxml->NodeSibling()) {
    char name[kWordSize] = "";
    a_posxml->NodeGetContent(name, sizeof name);
    // Without a database every name counts as unknown.
    if (!db || !db->FindFromName(current, name)) AddUndefined(0, name);
  }
  a_posxml->NodePop();
  return TaskGet(a_i64TaskId, nullptr, 0);
}

EOSSTS CDrvGuiImpl::DispatcherGetRegistered(COsXml*, long long a_i64TaskId) {
  // While the GUI is stopping it gets a bare success status in place of the full report.
  if (m_pstate->blGuiStopping) return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_SUCCESS);
  return TaskGet(a_i64TaskId, nullptr, 0);
}

// A shorter form of the full report: unknown names, values and accesses, without the value lists,
// windows or log.
EOSSTS CDrvGuiImpl::DispatcherGetValuesRegistered(COsXml*, long long a_i64TaskId) {
  DrvGuiReply reply = Reply();
  reply.Begin(a_i64TaskId);
  reply.Status(DRV_STS_SUCCESS);
  CmdReportUndefines(&reply);
  CmdReportValues(&reply, DRV_REPORT_ALL, nullptr, false);
  CmdReportAccesses(&reply, nullptr, false);
  reply.End();
  return SendReply(reply);
}

// Reports the settings named in the message, whether registered or not. Without a database the
// reply holds an empty "reportvalues" block.
EOSSTS CDrvGuiImpl::DispatcherGetValues(COsXml* a_posxml, long long a_i64TaskId) {
  CDatabase* db = m_pstate->pdatabase;
  DrvGuiReply reply = Reply();
  reply.Begin(a_i64TaskId);
  reply.Status(DRV_STS_SUCCESS);
  reply.Open(1, "reportvalues");
  bool complete = true;
  if (db) {
    db->SetDbState(DB_STATE_GUIREPORT);
    const EDBBIN current = DrvGuiCurrentCameraBin(db);
    a_posxml->NodePush();
    // A failed entry ends the loop through its condition and not by a return, so NodePop and
    // ClearDbState below still run.
    for (EOSSTS more = a_posxml->NodeChild(); more == OS_STS_SUCCESS && complete; more = a_posxml->NodeSibling()) {
      char name[kWordSize] = "";
      a_posxml->NodeGetContent(name, sizeof name);
      CDbDatum* datum = db->FindFromName(current, name);
      // An unknown name is left out of the reply, and the rest of the list is still answered.
      if (!datum) {
        OSLOG(OS_LOG_INFO, "GetValues unable to find %s", name);
        continue;
      }
      DbLookup2* record = db->LookupGet(datum);
      if (!record) {
        OSLOG(OS_LOG_ERROR, "LookupGet failed for %d", db->GetId(datum));
        continue;
      }
      complete = AddValueEntry(&reply, datum, record) == OS_STS_SUCCESS;
    }
    a_posxml->NodePop();
    db->ClearDbState(DB_STATE_GUIREPORT);
  }
  // A value without its word: the GUI would get a report it cannot read.
  if (!complete) return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_FAIL);
  reply.Close(1, "reportvalues");
  reply.End();
  return SendReply(reply);
}

EOSSTS CDrvGuiImpl::DispatcherGetAllCameraWindowValues(COsXml* a_posxml, long long a_i64TaskId) {
  CDatabase* db = m_pstate->pdatabase;
  char word[kWordSize] = "";
  a_posxml->NodePush();
  // Only the first child is read: the command asks about one setting. An empty message or an
  // unknown word is answered with a failure status.
  if (a_posxml->NodeChild() == OS_STS_SUCCESS) a_posxml->NodeGetContent(word, sizeof word);
  a_posxml->NodePop();
  const DbLookup2* record = db && word[0] ? db->LookupLexicon(word) : nullptr;
  if (!record) return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_FAIL);
  DrvGuiReply reply = Reply();
  reply.Begin(a_i64TaskId);
  reply.Status(DRV_STS_SUCCESS);
  CmdReportAllCameraWindowValues(&reply, (EDBID)record->u32Id);
  reply.End();
  return SendReply(reply);
}
