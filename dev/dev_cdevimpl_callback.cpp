// Driver events: the table of pending events that producers on any thread
// fill and the host's event-list request empties, the callbacks through
// which the device-manager library reports images and buttons, and the
// relay of PnP changes to the driver.
#include <cstring>

#include "db/db_cdatabase.h"
#include "dev/dev_cdev.h"
#include "dev/dev_cdevdevice.h"
#include "dev/dev_cdevdevice_links.h"
#include "dev/dev_cdevimpl.h"
#include "dev/dev_cdevimpl_state.h"
#include "dev/dev_status.h"
#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cossync.h"
#include "os/os_cosxmlrelay.h"
#include "os/os_cosxmltask.h"

namespace {

// Guards the event table of every body: producers store and the event
// list reads and compacts under it.
void volatile* s_vpvLock = nullptr;

class EventTableLock {
 public:
  EventTableLock() { COsSync::SpinLock(&s_vpvLock); }
  ~EventTableLock() { COsSync::SpinUnlock(&s_vpvLock); }
  EventTableLock(const EventTableLock&) = delete;
  EventTableLock& operator=(const EventTableLock&) = delete;
};

bool IsKnownEvent(EDEVEVENT a_edevevent) {
  return a_edevevent > DEV_EVENT_UNDEFINED && a_edevevent < DEV_EVENT_LAST;
}

// Events that pass while the driver skips sending events.
bool PassesSkipping(EDEVEVENT a_edevevent) {
  return a_edevevent == DEV_EVENT_DEVICEBUTTON || a_edevevent == DEV_EVENT_DEVICEOFFLINE ||
         a_edevevent == DEV_EVENT_DEVICEONLINE || a_edevevent == DEV_EVENT_UIBUTTON;
}

void WriteFail(COsXmlTask* a_posxmltask) {
  a_posxmltask->StartTask(0, 0, "fail");
  a_posxmltask->FinalizeTask();
}

// The PnP event's value is the device's list of added and removed devices
// as the driver kept it: its elements are written again, and a list that
// cannot be read (one the event's slot cut short) is left out.
void WritePnpList(COsXmlTask* a_posxmltask, const char* a_szList) {
  COsXmlRelay list("the pnp event's list");
  if (list.Read(a_szList)) list.Write(a_posxmltask, 3);
}

// The tags around an item's folder and value, and around the list.
const unsigned long kItemFrame = 256;
const unsigned long kListFrame = 256;
// Every slot's item fits the list with a value of plain text, so that one
// poll hears every event; a value whose characters must be replaced or
// split may need more room, and its event then waits for the next poll.
static_assert(DEV_EVENT_LIST_REPLY_SIZE >= kListFrame + DEV_EVENT_SLOTS * (DEV_EVENT_VALUE_SIZE + OS_PATH_SIZE + kItemFrame) +
                                               DEV_REPORT_INQUIRY_SIZE,
              "the event list holds every slot and the report inquiry");
// One item alone, whatever its value: a text of CDATA sections split at
// every "]]>", or a PnP list of the deepest elements a relay carries.
const unsigned int kItemSize = 0x20000;

// The items' builder of one list, deleted with it.
struct ItemBuilder {
  COsXmlTask* p = nullptr;
  ~ItemBuilder() { OsMemDelete(p); }
};

// One event's item, written apart so that the list takes it whole or not
// at all; the text, or null when even alone it cannot be written.
const char* EventItem(COsXmlTask* a_pitem, EDEVEVENT a_edevevent, const char* a_szFolder, const char* a_szValue) {
  const bool pnp = a_edevevent == DEV_EVENT_PNPCHANGE;
  a_pitem->StartNonTask("eventitem", 2);
  a_pitem->AddArgument("event", DevEventWord(a_edevevent));
  a_pitem->AddArgumentSafe("folder", a_szFolder);
  a_pitem->AddArgumentSafe("value", pnp ? "" : a_szValue);
  if (pnp) WritePnpList(a_pitem, a_szValue);
  a_pitem->FinalizeNonTask("eventitem");
  return a_pitem->IsError(true) ? nullptr : a_pitem->GetTaskBuffer();
}

// The body a callback text names, held for the callback.
CDevImpl* Held(const DevBodyHold& a_hold, unsigned long long a_u64Address) {
  if (a_u64Address && !a_hold.Get()) OSLOG(OS_LOG_ERROR, "pdevimpl is null...");
  return a_hold.Get();
}

}  // namespace

EOSSTS CDevImpl::SetDriverEvent(EDEVEVENT a_edevevent, const char* a_szValue) {
  DevImplState* state = m_pstate;
  if (state->blAdfToFlatbed && a_edevevent == DEV_EVENT_IMAGEAVAILABLE) {
    if (state->pfnAdfToFlatbed) state->pfnAdfToFlatbed(state->pdriver);
    return OS_STS_SUCCESS;
  }
  // An unknown event would stop every later event list: it is refused.
  if (!IsKnownEvent(a_edevevent)) {
    OSLOG(OS_LOG_PROGRAM, "callback>>> SetDriverEvent(%d,%s)", (int)a_edevevent, a_szValue ? a_szValue : "null");
    return OS_STS_FAIL;
  }
  OSLOGDBG(OS_LOG_INFO, "callback>>> SetDriverEvent(%s,%s)", DevEventName(a_edevevent), a_szValue ? a_szValue : "null");
  if (state->blSkipSendingEvent && !PassesSkipping(a_edevevent)) return OS_STS_SUCCESS;
  if (a_edevevent == DEV_EVENT_IMAGEAVAILABLE) {
    if (!state->blImageAvailableAllowed) return OS_STS_SUCCESS;
    state->blImageAvailablePending = true;
  }
  EventTableLock lock;
  for (DevEventSlot& slot : state->aeventslot) {
    if (slot.edevevent != DEV_EVENT_UNDEFINED) continue;
    slot.edevevent = a_edevevent;
    COsString::SStrNcpy(slot.szValue, sizeof slot.szValue, a_szValue ? a_szValue : "", sizeof slot.szValue - 1);
    slot.szValue[sizeof slot.szValue - 1] = 0;
    if (state->possyncEvent) state->possyncEvent->SimpleEventSet();
    return OS_STS_SUCCESS;
  }
  OSLOG(OS_LOG_INFO, "No more empty slot for event %d...", (int)a_edevevent);
  for (DevEventSlot& slot : state->aeventslot) slot.edevevent = DEV_EVENT_UNDEFINED;
  return OS_STS_FAIL;
}

EOSSTS CDevImpl::GetDriverEvent(COsXmlTask* a_posxmltask) {
  DevImplState* state = m_pstate;
  if (!a_posxmltask) return OS_STS_FAIL;
  const DevEventSlot* slots = state->aeventslot;
  bool any;
  {
    EventTableLock lock;
    any = slots[0].edevevent != DEV_EVENT_UNDEFINED;
  }
  // The items' builder is made only for a list, and outside the lock; a
  // full table that emptied itself meanwhile lists nothing.
  ItemBuilder item;
  if (any) item.p = OsMemNew(COsXmlTask, nullptr, kItemSize);
  EventTableLock lock;
  if (!item.p || slots[0].edevevent == DEV_EVENT_UNDEFINED) {
    OSLOG(OS_LOG_INFO, "No event in the queue");
    WriteFail(a_posxmltask);
    return OS_STS_FAIL;
  }
  int pending = 0;
  bool offline = false;
  while (pending < DEV_EVENT_SLOTS && slots[pending].edevevent != DEV_EVENT_UNDEFINED)
    offline |= slots[pending++].edevevent == DEV_EVENT_DEVICEOFFLINE;

  const char* folder = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL) : "";
  const char* inquiry = state->posxmltaskReportInquiry ? state->posxmltaskReportInquiry->GetTaskBuffer() : nullptr;
  // Room kept for the list's end and the report inquiry, which may follow.
  const unsigned long tail = kListFrame + (inquiry ? strlen(inquiry) : 0);
  a_posxmltask->StartTask(0, 0, "success");
  a_posxmltask->StartCommand("reporteventlist", 1);
  bool openComplete = false;
  int taken = 0;
  for (; taken < pending; taken++) {
    const EDEVEVENT edevevent = slots[taken].edevevent;
    if (!IsKnownEvent(edevevent)) {
      OSLOG(OS_LOG_PROGRAM, "Unrecognized the event %d...", (int)edevevent);
      WriteFail(a_posxmltask);
      return OS_STS_FAIL;
    }
    if (offline && edevevent == DEV_EVENT_IMAGEAVAILABLE) continue;
    const char* text = EventItem(item.p, edevevent, folder ? folder : "", slots[taken].szValue);
    if (!text) {
      OSLOG(OS_LOG_ERROR, "Event %d cannot be listed...", (int)edevevent);
      continue;
    }
    const unsigned long length = strlen(text);
    // The list holds whole items: what has no room stays for the next poll.
    if (a_posxmltask->Size() + length + tail >= a_posxmltask->Capacity()) break;
    a_posxmltask->AddPassThrough(text, length, 0);
    openComplete |= edevevent == DEV_EVENT_OPENCOMPLETE;
  }
  a_posxmltask->FinalizeCommand("reporteventlist");
  if (openComplete && inquiry) a_posxmltask->AddPassThrough(inquiry, 0, 1);
  a_posxmltask->FinalizeTask();
  // Events queued meanwhile could not be: the table is locked.  The listed
  // ones are removed and the rest keep their order; events left for the
  // next poll keep the host's event set, so that it asks again.
  DevEventSlot* table = state->aeventslot;
  int kept = 0, left = 0;
  for (int i = taken; i < DEV_EVENT_SLOTS; i++) {
    // A device that went offline has no image to announce: the image events
    // of this poll that had no room go as those it passed over did.
    if (offline && i < pending && table[i].edevevent == DEV_EVENT_IMAGEAVAILABLE) continue;
    if (i < pending) left++;
    if (kept != i) table[kept] = table[i];
    kept++;
  }
  for (int i = kept; i < DEV_EVENT_SLOTS; i++) table[i].edevevent = DEV_EVENT_UNDEFINED;
  if (left && state->possyncEvent) state->possyncEvent->SimpleEventSet();
  return OS_STS_SUCCESS;
}

void CDevImpl::SkipSendingEvent(bool a_blSkip) { m_pstate->blSkipSendingEvent = a_blSkip; }

void CDevImpl::AllowNotifyImageAvailable(bool a_blAllow) { m_pstate->blImageAvailableAllowed = a_blAllow; }

// The name made at the interface open; empty before it.
const char* CDevImpl::GetDriverEventName() { return m_pstate->szEventName; }

EOSSTS CDevImpl::CallBackImageAvailable(void* a_pvArg) {
  const unsigned long long address = DevCallbackArgument(static_cast<const char*>(a_pvArg), "imageavailable");
  DevBodyHold hold(address);
  CDevImpl* body = Held(hold, address);
  if (body) body->ScanThreadSetEvent();
  return OS_STS_SUCCESS;
}

EOSSTS CDevImpl::CallBackButtonEventAdf(void* a_pvArg) {
  const char* text = static_cast<const char*>(a_pvArg);
  const unsigned long long address = DevCallbackArgument(text, "buttonevent");
  DevBodyHold hold(address);
  CDevImpl* body = Held(hold, address);
  if (!body) return OS_STS_SUCCESS;
  char button[DEV_CALLBACK_ELEMENT_SIZE];
  DevCallbackElement(text, "button", button);
  if (button[0]) body->SetDriverEvent(DEV_EVENT_DEVICEBUTTON, button);
  return OS_STS_SUCCESS;
}

EOSSTS CDevImpl::CallBackButtonEventFlatbed(void* a_pvArg) {
  const unsigned long long address = DevCallbackArgument(static_cast<const char*>(a_pvArg), "buttonevent");
  DevBodyHold hold(address);
  CDevImpl* body = Held(hold, address);
  if (!body) return OS_STS_SUCCESS;
  const int button = body->GetOcpButton();
  if (!button) return OS_STS_SUCCESS;
  char text[32];
  COsString::SStrPrintf(text, sizeof text, "%d", button);
  body->SetDriverEvent(DEV_EVENT_DEVICEBUTTON, text);
  return OS_STS_SUCCESS;
}

// The operator-panel button the feeder reports for a flatbed press.
int CDevImpl::GetOcpButton() {
  CDatabase* database = m_pstate->pdatabase;
  if (!database->ConfigEnumExists("papersource", "adf", DB_CONFIG_TARGET_SCANNER) || !m_pstate->pdevdevice) return 0;
  const EDEVSTS locked = ResourceLock();
  if (locked != DEV_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "CDevImpl::Failed to lock resource %d", (int)locked);
    return 0;
  }
  const EDEVSTS edevsts = m_pstate->pdevdevice->GetOcpButton(DB_FIRMWARE_ADF);
  ResourceUnlock();
  return edevsts == DEV_STS_SUCCESS ? (int)database->ConfigGetNumber("ocpbutton", DB_CONFIG_TARGET_SCANNER) : 0;
}
