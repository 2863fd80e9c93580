/*
 * Stores the registered filters, the online devices and the selected device for the probe classes.
 * Both tables are filled alike: clear the table, ask for the next slot, write it, then advance the
 * count, which is a separate step. After filling, the online entries can be sorted and the first
 * "models" entry copied to the selected one; the walks then return entries one by one up to the
 * first unused slot. In simulation one registration is copied into the online table in place of
 * real devices. Nothing here takes a lock, so the owner has to guard the calls, and it must check
 * IsValid before filling or clearing.
 */
#include "os/os_cosusbprobetable.h"

#include <cstdlib>
#include <cstring>

#include "os/os_cosdevicelist.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_cosxml.h"

namespace {

const unsigned int kBefore = 0xFFFFFFFFu;  // a cursor standing before entry 0

}  // namespace

bool OsUsbProbeIsGroup(const OsUsbFind* a_posusbfind, const char* a_szGroup) {
  // The whole name has to match, including upper and lower case.
  return !strcmp(a_posusbfind->szGroup, a_szGroup);
}

// Overwrites what a copied registration brought along, so the table's own simulation reports
// sixteen zeros even if the registration has a serial number.
void OsUsbProbeSimulatedValues(OsUsbInfo* a_posusbinfo) {
  OsUsbFind& find = a_posusbinfo->osusbfind;
  COsString::SStrCpy(find.szSerialNumber, sizeof find.szSerialNumber, "0000000000000000");
  find.iRevision = 0;
  find.eosusbversion = OS_USBVERSION_20;
  find.eosusbconnection = OS_USBCONNECTION_CONNECTED;
  a_posusbinfo->u32EntryState = 2;
}

COsUsbProbeTable::COsUsbProbeTable() {
  memset(&m_osusbinfoSelected, 0, sizeof m_osusbinfoSelected);
  m_paFilter = static_cast<OsUsbInfo*>(calloc(kEntries, sizeof(OsUsbInfo)));
  m_paOnline = static_cast<OsUsbInfo*>(calloc(kEntries, sizeof(OsUsbInfo)));
  // The object exists even if an allocation failed, so the probe classes ask IsValid before they
  // use the tables.
  if (!IsValid()) OSLOG(OS_LOG_PROGRAM, "We're in our unhappy place...");
}

COsUsbProbeTable::~COsUsbProbeTable() {
  free(m_paFilter);
  free(m_paOnline);
}

void COsUsbProbeTable::ReadSimulationOptions(const char* a_szConfig) {
  m_szSimulationModel[0] = 0;
  if (!a_szConfig || !a_szConfig[0]) return;
  // The option is found as literal text; a space inside the element would keep it from being
  // recognised.
  if (strstr(a_szConfig, "<simulation>true</simulation>")) {
    // A model name that does not fit leaves the model empty.
    if (!COsXml::GetContent(a_szConfig, "<mdl>", "</mdl>", m_szSimulationModel, sizeof m_szSimulationModel, true))
      m_szSimulationModel[0] = 0;
    m_blSimulation = true;
  } else if (strstr(a_szConfig, "<simulation>once</simulation>")) {
    // The asterisk stands for no particular model and makes SimulationSource return the first
    // registration.
    COsString::SStrCpy(m_szSimulationModel, sizeof m_szSimulationModel, "*");
    m_blSimulation = true;
  }
}

// Picks the registration that a simulation copies. Null means that no model name is set; an
// unknown name falls back to the first slot. If slot 0 holds "M1" on wireless and slot 1 holds
// "M1" on USB, a request for "M1" gives slot 0, or slot 1 when limited to USB. The limit does not
// apply to the asterisk or the fallback. The pointer leads into the filter table, so its contents
// change with the next registration.
OsUsbInfo* COsUsbProbeTable::SimulationSource(bool a_blUsbOnly) {
  if (!m_szSimulationModel[0]) return nullptr;
  OsUsbInfo* first = &m_paFilter[0];
  if (!strcmp(m_szSimulationModel, "*")) {
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> probe: simulation is 'once': first model found is <%s>",
             first->osusbfind.szModelName);
    return first;
  }
  for (unsigned int i = 0; i < m_u32FilterCount && i < kEntries; ++i) {
    OsUsbFind& find = m_paFilter[i].osusbfind;
    if (a_blUsbOnly && find.eosusbwire != OS_USBWIRE_USB) continue;
    if (strcmp(find.szModelName, m_szSimulationModel)) continue;
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> probe: simulation model requested and found is <%s>", find.szModelName);
    return &m_paFilter[i];
  }
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> probe: simulation model <%s> requested and NOT found; defaulting to model <%s>",
           m_szSimulationModel, first->osusbfind.szModelName);
  return first;
}

// Builds one online entry from a registration and makes it the selected device as well. Both
// copies are needed, since GetFirst walks the online table but hands out the selected entry for
// the first "models" device.
EOSSTS COsUsbProbeTable::Simulate(bool a_blUsbOnly) {
  if (!m_u32FilterCount) return OS_STS_NO_SUCH_ITEM;
  OsUsbInfo* source = SimulationSource(a_blUsbOnly);
  OsUsbInfo* online = &m_paOnline[0];
  if (source) memcpy(online, source, sizeof *online);
  // Cleared after the copy, which may have brought a file name with it, so the simulated device
  // names no device file.
  online->osusbfind.szDeviceFileName[0] = 0;
  OsUsbProbeSimulatedValues(online);
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> probe: <%s> <%s> 0x%04x <%s> (simulation)", online->osusbfind.szModelName,
           online->osusbfind.szDeviceFileName, (unsigned)online->osusbfind.eosusbversion,
           online->osusbfind.szSerialNumber);
  memcpy(&m_osusbinfoSelected, online, sizeof *online);
  m_u32OnlinePosition = 1;
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> probe exit...");
  return OS_STS_SUCCESS;
}

void COsUsbProbeTable::FillFilters(COsDeviceList* a_poslist, const char* a_szOwner) {
  OsUsbFind* record = a_poslist->LinkGetFirstAndLock(a_szOwner, __FILE__, __LINE__, true);
  for (; record; record = a_poslist->LinkGetNext(record)) {
    OsUsbInfo* entry = NextFilter(record->szModelName);
    // Leaves the loop and not the method, so the list is unlocked below and the filters stored so
    // far remain.
    if (!entry) break;
    memcpy(&entry->osusbfind, record, sizeof *record);
    entry->u32EntryState = 1;
    // A registration says which device may appear, not that it is attached. The change is made to
    // the copy and the list's own record keeps its value.
    entry->osusbfind.eosusbconnection = OS_USBCONNECTION_DISCONNECTED;
    CommitFilter();
  }
  a_poslist->LinkUnlock();
}

void COsUsbProbeTable::ClearFilters() {
  memset(m_paFilter, 0, kEntries * sizeof(OsUsbInfo));
  m_u32FilterCount = 0;
}

// Returns the slot after the last stored filter, zeroed, without counting it. Until CommitFilter
// is called, another call returns the same slot and wipes it again. The argument serves just to
// name the entry in the log when the table is full.
OsUsbInfo* COsUsbProbeTable::NextFilter(const char* a_szWhat) {
  if (m_u32FilterCount >= kEntries) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> filter table is full, entry ignored...<%s>", a_szWhat ? a_szWhat : "");
    return nullptr;
  }
  OsUsbInfo* entry = &m_paFilter[m_u32FilterCount];
  memset(entry, 0, sizeof *entry);
  return entry;
}

void COsUsbProbeTable::ClearOnline() {
  memset(m_paOnline, 0, kEntries * sizeof(OsUsbInfo));
  m_u32OnlinePosition = 0;
}

// Works like NextFilter for the online table, except that the caller advances the position with
// SetOnlinePosition once the slot is written.
OsUsbInfo* COsUsbProbeTable::NextOnline(const char* a_szWhat) {
  if (m_u32OnlinePosition >= kEntries) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> online table is full, device ignored...<%s>", a_szWhat ? a_szWhat : "");
    return nullptr;
  }
  OsUsbInfo* entry = &m_paOnline[m_u32OnlinePosition];
  memset(entry, 0, sizeof *entry);
  return entry;
}

// Swaps neighbours where a "flatbed" stands directly before a "models" entry, until a pass changes
// nothing. From flatbed A, flatbed B, models C the first pass makes A, C, B and the second C, A,
// B; the third finds nothing to swap. The order within each of the two groups is kept. Entries of
// other groups are not moved, so a "models" entry behind one of them stays there.
bool COsUsbProbeTable::SortModelsFirst() {
  unsigned int count = 0;
  while (count < kEntries && OsUsbProbeInUse(&m_paOnline[count])) ++count;
  if (count < 2) return true;
  bool swapped = true;
  while (swapped) {
    swapped = false;
    // Allocated at the start of a pass, before any swap in it, so a failure here leaves a table
    // that is partly sorted but complete.
    OsUsbInfo* scratch = static_cast<OsUsbInfo*>(malloc(sizeof(OsUsbInfo)));
    if (!scratch) {
      OSLOG(OS_LOG_ERROR, "OsMemQuickAlloc failed...");
      return false;
    }
    for (unsigned int i = 0; i + 1 < count; ++i) {
      if (!OsUsbProbeIsGroup(&m_paOnline[i].osusbfind, "flatbed") ||
          !OsUsbProbeIsGroup(&m_paOnline[i + 1].osusbfind, "models"))
        continue;
      memcpy(scratch, &m_paOnline[i], sizeof *scratch);
      memcpy(&m_paOnline[i], &m_paOnline[i + 1], sizeof *scratch);
      memcpy(&m_paOnline[i + 1], scratch, sizeof *scratch);
      swapped = true;
    }
    free(scratch);
  }
  return true;
}

// Searches by group and does not rely on slot 0, so it also finds a "models" entry that the sort
// could not bring to the front. Without one, the previously selected device is left as it is.
bool COsUsbProbeTable::SelectFirstModels() {
  for (unsigned int i = 0; i < kEntries && OsUsbProbeInUse(&m_paOnline[i]); ++i) {
    if (!OsUsbProbeIsGroup(&m_paOnline[i].osusbfind, "models")) continue;
    memcpy(&m_osusbinfoSelected, &m_paOnline[i], sizeof m_osusbinfoSelected);
    return true;
  }
  return false;
}

OsUsbInfo* COsUsbProbeTable::Step(OsUsbInfo* a_paTable, unsigned int* a_pu32Cursor) {
  // The marker is tested before adding, so the first step of a walk lands on slot 0.
  unsigned int next = *a_pu32Cursor == kBefore ? 0 : *a_pu32Cursor + 1;
  // Past the last slot the cursor is not moved, so further calls keep returning null.
  if (next >= kEntries) return nullptr;
  *a_pu32Cursor = next;
  return OsUsbProbeInUse(&a_paTable[next]) ? &a_paTable[next] : nullptr;
}

OsUsbInfo* COsUsbProbeTable::GetFirst() {
  m_u32ResultCursor = kBefore;
  m_blFirst = true;
  return GetNext();
}

OsUsbInfo* COsUsbProbeTable::GetNext() {
  OsUsbInfo* entry = Step(m_paOnline, &m_u32ResultCursor);
  // The first "models" entry of a walk is replaced by the selected copy, so the caller works on
  // the selected entry itself. The flag then drops, and later entries come straight from the
  // table.
  if (entry && m_blFirst && OsUsbProbeIsGroup(&entry->osusbfind, "models")) {
    m_blFirst = false;
    return &m_osusbinfoSelected;
  }
  return entry;
}

OsUsbInfo* COsUsbProbeTable::GetFirstOnline() {
  m_u32OnlinePosition = kBefore;
  return GetNextOnline();
}

OsUsbInfo* COsUsbProbeTable::GetNextOnline() { return Step(m_paOnline, &m_u32OnlinePosition); }

OsUsbInfo* COsUsbProbeTable::GetFirstFilter() {
  // The filter walk has a cursor apart from the filter count, so walking does not disturb where
  // the next filter is stored.
  m_u32FilterCursor = kBefore;
  return GetNextFilter();
}

OsUsbInfo* COsUsbProbeTable::GetNextFilter() { return Step(m_paFilter, &m_u32FilterCursor); }
