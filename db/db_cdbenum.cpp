/*
 * Keeps two duplicate-free lists of integers for a setting, the values that may be chosen now and
 * the values the model allows, on one shared group of list helpers. Initialisation leaves both
 * lists empty and the items are added afterwards; FixDefault then lets a model action narrow the
 * default list and carries the result to the current list and the profile's copy. Adding a new
 * current item or removing one posts a constraint notice, and a value is judged by its membership
 * in the current list. A separate check compares the same setting's lists over the camera bins.
 */
#include "db/db_cdbenum.h"

#include <climits>
#include <cstring>

#include "db/db_cdbnotify.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"

namespace {
const int kGrowth = 256;
// The item a position outside a list answers.
const int kNoItem = 3;
const int kTargetScanner = 1;
const unsigned long kKeySize = 256;
}  // namespace

CDbEnum::CDbEnum(bool a_blSelectionList) : CDbDatum(), m_pdbenumProfile(nullptr), m_blSelectionList(a_blSelectionList) {
  // Both lists need their pointer and capacity before InitEnumLong runs, because it clears them
  // through those fields.
  InitList(&m_current);
  InitList(&m_default);
  InitEnumLong(DB_ID_UNDEFINED, DB_BIN_SEARCH, DB_ACCESS_UNDEFINED, 0, 0, 0);
}

CDbEnum::CDbEnum(EDBID a_edbid, EDBBIN a_edbbin, bool a_blSelectionList) : CDbEnum(a_blSelectionList) {
  InitCDbDatum(a_edbid, a_edbbin, this);
}

// The profile container belongs to this datum, so a pointer got from GetProfileContainer is valid
// only as long as the datum lives.
CDbEnum::~CDbEnum() {
  FreeList(&m_current);
  FreeList(&m_default);
  if (m_pdbenumProfile) {
    OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p delete-object", (void*)m_pdbenumProfile);
    delete m_pdbenumProfile;
  }
}

// ---------------------------------------------------------------------------
// The two lists share one set of list operations.

void CDbEnum::InitList(List* a_plist) {
  // The pointer refers to the array inside the same List. A plain assignment would leave the copy
  // pointing into its source, so lists are copied with CopyList or CopyItems.
  memset(a_plist, 0, sizeof *a_plist);
  a_plist->iCapacity = kInlineItems;
  a_plist->piItems = a_plist->aiInline;
}

void CDbEnum::FreeList(List* a_plist) {
  // Only an allocated array is handed back. The list then points at its inline array again, so a
  // second call frees nothing.
  if (a_plist->piItems != a_plist->aiInline && g_posmem) g_posmem->Free(a_plist->piItems, __FILE__, __LINE__, OS_LOG_MEM);
  a_plist->piItems = a_plist->aiInline;
  a_plist->iCapacity = kInlineItems;
  a_plist->iCount = 0;
}

// Empties the list but keeps its storage and capacity, so it can be refilled without a new
// allocation.
void CDbEnum::ClearList(List* a_plist) {
  a_plist->iCount = 0;
  memset(a_plist->piItems, 0, sizeof(int) * (size_t)a_plist->iCapacity);
}

int CDbEnum::FindItem(const List& a_list, int a_iItem) {
  for (int i = 0; i < a_list.iCount; i++)
    if (a_list.piItems[i] == a_iItem) return i;
  return -1;
}

// The answer for a bad position can also be a real item, so a caller has to bound the index by the
// count and not test the result.
int CDbEnum::ItemAt(const List& a_list, int a_iIndex) {
  if (a_iIndex < 0 || a_iIndex >= a_list.iCount || a_iIndex >= a_list.iCapacity) return kNoItem;
  return a_list.piItems[a_iIndex];
}

// Moves the list into a zeroed array of the given capacity, keeping what
// fits.  A failed allocation leaves the list as it was.
bool CDbEnum::Replace(List* a_plist, int a_iCapacity) {
  int* items = g_posmem ? static_cast<int*>(g_posmem->Alloc(sizeof(int) * (size_t)a_iCapacity, __FILE__, __LINE__,
                                                            OS_LOG_MEM))
                        : nullptr;
  if (!items) {
    OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
    return false;
  }
  int keep = a_plist->iCount < a_iCapacity ? a_plist->iCount : a_iCapacity;
  memcpy(items, a_plist->piItems, sizeof(int) * (size_t)keep);
  // The old array goes only after its items are copied, and the inline array is part of the object
  // and must not reach Free.
  if (a_plist->piItems != a_plist->aiInline) g_posmem->Free(a_plist->piItems, __FILE__, __LINE__, OS_LOG_MEM);
  a_plist->piItems = items;
  a_plist->iCapacity = a_iCapacity;
  a_plist->iCount = keep;
  return true;
}

EOSSTS CDbEnum::AddItem(List* a_plist, int a_iItem) {
  // Refusing duplicates keeps each list a set, which MatchAcrossBins relies on when it compares
  // counts.
  if (FindItem(*a_plist, a_iItem) >= 0) return OS_STS_SUCCESS;
  // The storage grows while one free item is still left.
  if (a_plist->iCount + 1 >= a_plist->iCapacity) {
    // From the inline capacity of 16, a list of 15 items meets 15 + 1 >= 16 and moves to 272
    // before the sixteenth is stored. The INT_MAX test comes first so that the sum cannot
    // overflow.
    if (a_plist->iCapacity > INT_MAX - kGrowth || !Replace(a_plist, a_plist->iCapacity + kGrowth))
      return (EOSSTS)DB_STS_FAIL;
  }
  a_plist->piItems[a_plist->iCount++] = a_iItem;
  return OS_STS_SUCCESS;
}

bool CDbEnum::RemoveItem(List* a_plist, int a_iItem) {
  int at = FindItem(*a_plist, a_iItem);
  if (at < 0) return false;
  // The order of the remaining items is kept, since item 0 serves as the fallback value. Removing
  // 7 from {4, 7, 9} moves one item down and leaves {4, 9} with the freed place zeroed.
  memmove(&a_plist->piItems[at], &a_plist->piItems[at + 1], sizeof(int) * (size_t)(a_plist->iCount - at - 1));
  a_plist->piItems[--a_plist->iCount] = 0;
  return true;
}

// The target list becomes a copy of the source, its storage replaced by one
// of exactly the source's count when the source holds more items.
bool CDbEnum::CopyList(List* a_plistTo, const List& a_listFrom) {
  // A count never exceeds its capacity, so a target that already holds as many items as the source
  // has room. Copying 5 items over 2 takes a new array of exactly 5, and the next AddItem grows
  // that to 261.
  if (a_listFrom.iCount > a_plistTo->iCount && !Replace(a_plistTo, a_listFrom.iCount)) return false;
  CopyItems(a_plistTo, a_listFrom);
  return true;
}

// The copy itself, into storage that already holds the source's count.
void CDbEnum::CopyItems(List* a_plistTo, const List& a_listFrom) {
  // The two lists must be different ones: clearing the target would otherwise wipe the source
  // before it is copied.
  ClearList(a_plistTo);
  memcpy(a_plistTo->piItems, a_listFrom.piItems, sizeof(int) * (size_t)a_listFrom.iCount);
  a_plistTo->iCount = a_listFrom.iCount;
}

// ---------------------------------------------------------------------------
// Virtual operations.

bool CDbEnum::Compare(long a_lA, long a_lB) { return a_lA != a_lB && HasCurrentItem((int)a_lB); }

void CDbEnum::InitEnumLong(EDBID a_edbid, EDBBIN a_edbbin, EDBACCESS a_edbaccess, unsigned int a_edbdevicedata,
                           int a_iCurrent, int a_iDefault) {
  m_iContainerType = DB_CONTAINERTYPE_ENUM;
  InitDatumLong(a_edbid, a_edbbin, a_edbaccess, a_edbdevicedata, a_iCurrent, a_iDefault);
  ClearList(&m_current);
  ClearList(&m_default);
}

// A new item marks the list change; a duplicate changes nothing.
EOSSTS CDbEnum::AddMarked(List* a_plist, int a_iItem) {
  // Tested here although AddItem tests again, because AddItem also answers success for a duplicate
  // and could not tell whether a notice is due.
  if (FindItem(*a_plist, a_iItem) >= 0) return OS_STS_SUCCESS;
  EOSSTS sts = AddItem(a_plist, a_iItem);
  if (sts == OS_STS_SUCCESS) Notify(DB_NOTIFY_CONSTRAINT, true);
  return sts;
}

EOSSTS CDbEnum::AddCurrentItem(int a_iItem) { return AddMarked(&m_current, a_iItem); }

EOSSTS CDbEnum::DeleteCurrentItem(int a_iItem) {
  if (!RemoveItem(&m_current, a_iItem)) return OS_STS_SUCCESS;
  // The item is already gone here, so item 0 is one that remains. Deleting 4 from {4, 7, 9} while
  // 4 is current makes 7 current; an emptied list gives 0.
  if (GetCurrentLong() == a_iItem) SetCurrentLong(m_current.iCount ? m_current.piItems[0] : 0);
  Notify(DB_NOTIFY_CONSTRAINT, true);
  return OS_STS_SUCCESS;
}

EOSSTS CDbEnum::DeleteAllCurrentItems() {
  // The current value stays as it is, but Validate accepts no value until items are added again.
  ClearList(&m_current);
  Notify(DB_NOTIFY_CONSTRAINT, true);
  return OS_STS_SUCCESS;
}

int CDbEnum::GetCurrentItemCount() { return m_current.iCount; }

int CDbEnum::GetCurrentItem(int a_iIndex) { return ItemAt(m_current, a_iIndex); }

EOSSTS CDbEnum::AddDefaultItem(int a_iItem) { return AddMarked(&m_default, a_iItem); }

EOSSTS CDbEnum::DeleteDefaultItem(int a_iItem) {
  if (!RemoveItem(&m_default, a_iItem)) return OS_STS_SUCCESS;
  if (GetDefaultLong() == a_iItem) m_long.iDefault = m_default.iCount ? m_default.piItems[0] : 0;
  return OS_STS_SUCCESS;
}

EOSSTS CDbEnum::DeleteAllDefaultItems() {
  ClearList(&m_default);
  return OS_STS_SUCCESS;
}

int CDbEnum::GetDefaultItemCount() { return m_default.iCount; }

int CDbEnum::GetDefaultItem(int a_iIndex) { return ItemAt(m_default, a_iIndex); }

bool CDbEnum::HasCurrentItem(int a_iItem) { return FindItem(m_current, a_iItem) >= 0; }

bool CDbEnum::HasDefaultItem(int a_iItem) { return FindItem(m_default, a_iItem) >= 0; }

void CDbEnum::Reset() {
  SetCurrentLong(GetDefaultLong());
  if (!CopyList(&m_current, m_default)) return;
  Notify(DB_NOTIFY_CONSTRAINT, true);
}

void CDbEnum::AppendList(std::string* a_pstate, const List& a_list) {
  // The count goes first so that neighbouring lists stay distinct: {1} then {2, 3} must not give
  // the same bytes as {1, 2} then {3}.
  AppendBytes(a_pstate, a_list.iCount);
  for (int i = 0; i < a_list.iCount; i++) AppendBytes(a_pstate, ItemAt(a_list, i));
}

// The profile's copy of the list counts too: the rules compare with it.
void CDbEnum::AppendState(std::string* a_pstate) {
  CDbDatum::AppendState(a_pstate);
  AppendList(a_pstate, m_current);
  AppendList(a_pstate, m_default);
  AppendBytes(a_pstate, m_blSelectionList);
  AppendBytes(a_pstate, m_pdbenumProfile != nullptr);
  if (m_pdbenumProfile) AppendList(a_pstate, m_pdbenumProfile->m_current);
}

void CDbEnum::Copy(long a_lValue) { CopyCurrentLong((int)a_lValue); }

// The storage is made ready before anything changes, so that a failed
// allocation leaves the datum as it was; the copy then needs no other.
void CDbEnum::FixDefaultReset() {
  // Replace keeps the items and the count, so making room early does not change the list that
  // callers see.
  if (m_default.iCount > m_current.iCount && !Replace(&m_current, m_default.iCount)) return;
  FixDefaultResetLong(GetDefaultLong());
  CopyItems(&m_current, m_default);
  if (m_pdbenumProfile) CopyList(&m_pdbenumProfile->m_current, m_default);
}

EOSSTS CDbEnum::Validate(int, int a_iValue) {
  // A setting that cannot be modified answers not available even for a value that is in its list.
  if (!IsModifiable()) return (EOSSTS)DB_STS_NOTAVAILABLE;
  return HasCurrentItem(a_iValue) ? OS_STS_SUCCESS : (EOSSTS)DB_STS_BADVALUE;
}

EOSSTS CDbEnum::FixAccess() { return OS_STS_SUCCESS; }

EOSSTS CDbEnum::FixCurrent() { return OS_STS_SUCCESS; }

// The model may constrain the default list to the values it names, or
// remove values from it, under "app_<driver lexicon>_action".
void CDbEnum::ApplyModelAction(const char* a_szDriverLexicon) {
  const DbModelQueries* model = GetModelQueries();
  if (!model || !model->pfnConfigEnumExists || !model->pfnConfigEnumGetFirst || !model->pfnConfigEnumGetNext) return;
  CDatabase* database = GetDatabase();
  char action[kKeySize];
  char list[kKeySize];
  if (COsString::SStrPrintf(action, sizeof action, "app_%s_action", a_szDriverLexicon) < 0) return;
  if (COsString::SStrPrintf(list, sizeof list, "app_%s", a_szDriverLexicon) < 0) return;
  bool constrain = model->pfnConfigEnumExists(database, action, "constrain", kTargetScanner);
  // Constrain takes precedence; removal is asked about only when the model does not constrain.
  bool remove = !constrain && model->pfnConfigEnumExists(database, action, "remove", kTargetScanner);
  if (!constrain && !remove) return;
  if (constrain) DeleteAllDefaultItems();
  for (const char* word = model->pfnConfigEnumGetFirst(database, list, kTargetScanner); word;
       word = model->pfnConfigEnumGetNext(database, list, word, kTargetScanner)) {
    // A word with no lookup entry is skipped. With current items {1, 2, 3} and words standing for
    // 2 and 5, constrain leaves {2}: the model cannot add a value the setting did not already
    // offer.
    const DbLookupEnum* value = FindEnumByLexicon(m_pdblookup2, word);
    if (!value) continue;
    if (remove)
      DeleteDefaultItem((int)value->u32Value);
    else if (HasCurrentItem((int)value->u32Value))
      AddDefaultItem((int)value->u32Value);
  }
  // When none of the named values applied, the default list is refilled from the current one, so
  // that the constraint does not leave an empty choice.
  if (constrain && GetDefaultItemCount() == 0) {
    for (int i = 0; i < GetCurrentItemCount(); i++) AddDefaultItem(GetCurrentItem(i));
  }
  if (!HasDefaultItem(GetDefaultLong())) SetDefaultLong(GetDefaultItem(0));
  // This has to come last, because the loop above filters by the current list, which is
  // overwritten here.
  FixDefaultReset();
}

EOSSTS CDbEnum::FixDefault() {
  if (m_pdblookup2 && m_pdblookup2->szDriverLexicon && m_pdblookup2->szDriverLexicon[0])
    ApplyModelAction(m_pdblookup2->szDriverLexicon);
  CDbDatum::FixDefault();
  return OS_STS_SUCCESS;
}

void CDbEnum::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  const char* lexicon = XmlLexicon();
  if (!lexicon) return;
  // The lookup precedes the target test, so an unknown value is logged even when the setting is
  // not meant for this target.
  const DbLookupEnum* value = FindEnumByValue(m_pdblookup2, (int)a_lValue);
  if (!value) {
    OSLOG(OS_LOG_ERROR, "Can't find %d in %s", (int)a_lValue, lexicon);
    return;
  }
  if (ShouldEmit(GetDeviceData(), a_edbdevicedata)) AddXmlArgument(lexicon, value->szLexicon);
}

CDbEnum* CDbEnum::NewProfileContainer() {
  if (!m_pdbenumProfile) m_pdbenumProfile = OsMemNew(CDbEnum, false);
  return m_pdbenumProfile;
}

// The window-0 enumerated datum of this setting in a bin, when it is one.
static CDbEnum* EnumInBin(int a_edbid, int a_edbbin) {
  CDbDatum* datum = CDbDatum::DbDatumFind(0, a_edbid, a_edbbin);
  // The container type, set by InitEnumLong, is what justifies the cast below.
  if (!datum || datum->GetContainerType() != DB_CONTAINERTYPE_ENUM) return nullptr;
  return static_cast<CDbEnum*>(datum);
}

// The first bin with a non-empty list becomes the reference for the others. Bins with undefined
// access or an empty list do not count, and if no reference is found the bins match.
bool CDbEnum::MatchAcrossBins() {
  if (m_edbbin == DB_BIN_MACHINE) return true;
  CDbNotify* notify = GetDbNotify();
  CDbEnum* first = nullptr;
  for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++) {
    CDbEnum* datum = EnumInBin(m_edbid, bin);
    if (!datum || datum->GetAccess() == DB_ACCESS_UNDEFINED) continue;
    // A pending constraint notice means that this bin's list may still change, so no match is
    // claimed yet.
    if (notify && notify->Get(DB_NOTIFY_CONSTRAINT, 0, bin, m_edbid)) return false;
    int count = datum->GetCurrentItemCount();
    if (count == 0) continue;
    if (!first) {
      // The reference must be as long as its own default list; a narrowed list does not count as a
      // match.
      if (count != datum->GetDefaultItemCount()) return false;
      first = datum;
    } else if (count != first->GetCurrentItemCount()) {
      return false;
    }
  }
  if (!first) return true;
  for (int i = 0; i < first->GetCurrentItemCount(); i++) {
    int item = first->GetCurrentItem(i);
    for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++) {
      CDbEnum* datum = EnumInBin(m_edbid, bin);
      if (!datum || datum == first || datum->GetAccess() == DB_ACCESS_UNDEFINED || !datum->GetCurrentItemCount())
        continue;
      // With equal counts and no duplicates, one direction is enough: {1, 2, 3} against {1, 2, 4}
      // fails at 3.
      if (!datum->HasCurrentItem(item)) return false;
    }
  }
  return true;
}
