// The passes over every setting object that apply the model's rules, the
// remembered values, the database state word and the change marks.  Every
// pass holds the database's lock, so a store made on another thread waits
// for the pass and runs its own afterwards instead of being skipped.
#include "db/db_cdatabase.h"
#include "db/db_cdatabasebody.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbenum.h"
#include "db/db_cdbnotify.h"
#include "db/db_cdbprofilelist.h"
#include "db/db_cdbrange.h"
#include "db/db_cdbstring.h"
#include "db/db_dbcontainer.h"
#include "os/os_coslog.h"

namespace {

// Both ends are valid states. SetDbState and ClearDbState drop a number outside them after the log
// line and leave the state word alone.
bool StateInRange(int a_edbstate) {
  if (a_edbstate >= DB_STATE_DEVICEUPDATE && a_edbstate <= DB_STATE_SENDCONFIG) return true;
  OSLOG(OS_LOG_ERROR, "Unrecognized a_edbstate...%d", a_edbstate);
  return false;
}

// Calls the pass's operation of each datum's own value class.
template <class Op>
void ForEachDatum(Op a_op) {
  // The operation is a generic lambda, compiled once for each value class DbWithContainer can hand
  // it. A datum of unknown container type is logged and the walk goes on with the next.
  CDbDatum::ForEachFound([&](CDbDatum* a_pdatum) {
    if (!DbWithContainer(a_pdatum, a_op)) OSLOG(OS_LOG_ERROR, "Unrecognized container type...");
  });
}

}  // namespace

void CDatabase::SetDbState(int a_edbstate) {
  if (StateInRange(a_edbstate)) CDbDatum::SetDbState(a_edbstate);
}

void CDatabase::ClearDbState(int a_edbstate) {
  if (StateInRange(a_edbstate)) CDbDatum::ClearDbState(a_edbstate);
}

// Returns the state's bit, not 1: state 5 gives 32, so compare the result with zero. Masking with
// 31 keeps the shift within the 32-bit word. Before the common block exists, no state is set.
unsigned int CDatabase::TestDbState(int a_edbstate) {
  if (!CDbDatum::ms_pdatumcommon) return 0;
  return CDbDatum::ms_pdatumcommon->u32State.load() & (1u << (a_edbstate & 31));
}

void CDatabase::FixCurrentAll(CDbDatum* a_pdbdatum) {
  // Taken before the state is tested: a pass on another thread has then ended and cleared its bit,
  // so a set bit can only mean a call from inside this thread's own pass. This needs a lock the
  // same thread can take again.
  DbLock lock(this);
  // A store made by a rule inside the pass does not start a second one.
  if (TestDbState(DB_STATE_FIXCURRENTALL)) return;
  CDbDatum::SetDbState(DB_STATE_FIXCURRENTALL);
  m_pdatabasebody->u64RulePasses++;
  // Marked before the rules run and cleared by ClearModified after them, so the mark lasts for the
  // whole pass. With null the pass runs without a new mark.
  if (a_pdbdatum) a_pdbdatum->SetModified();
  ForEachDatum([](auto* a_pdatum) { a_pdatum->FixCurrent(); });
  CDbDatum::ClearModified();
  // Must be reached on every way out of the pass; a bit left set would make each later call return
  // at the test above.
  CDbDatum::ClearDbState(DB_STATE_FIXCURRENTALL);
}

void CDatabase::FixAccessAll() {
  DbLock lock(this);
  ForEachDatum([](auto* a_pdatum) { a_pdatum->FixAccess(); });
  // Access passes count in the same total as value passes. A nested FixCurrentAll that returns
  // early is not counted.
  m_pdatabasebody->u64RulePasses++;
}

// Read without the lock; the counter is loaded atomically.
unsigned long long CDatabase::GetRulePassCount() { return m_pdatabasebody->u64RulePasses.load(); }

// Hands out the address of the body's own memo, so the pointer must not outlive the body or be
// freed.
DbResetMemo* CDatabase::GetResetMemo() { return &m_pdatabasebody->dbresetmemo; }

void CDatabase::FixDefaultReset(CDbDatum* a_pdbdatum) {
  if (!a_pdbdatum) {
    OSLOG(OS_LOG_ERROR, "a_hdbdatum is NULL");
    return;
  }
  DbLock lock(this);
  DbWithContainer(a_pdbdatum, [](auto* a_pdatum) { a_pdatum->FixDefaultReset(); });
}

void CDatabase::Remember(CDbDatum* a_pdbdatum) {
  if (!a_pdbdatum) return;
  DbLock lock(this);
  a_pdbdatum->Remember();
}

void CDatabase::RememberAll() {
  DbLock lock(this);
  // The profile list and the values are remembered under one lock, so that no store from another
  // thread falls between them.
  m_pdatabasebody->pdbprofilelist->Remember();
  for (CDbDatum* datum = CDbDatum::DbDatumFindFirst(); datum; datum = CDbDatum::DbDatumFindNext(datum))
    datum->Remember();
}

// Meters and device facts are the device's, not the user's: undoing the
// user's changes leaves them as the device last reported them.
void CDatabase::RestoreAll() {
  DbLock lock(this);
  m_pdatabasebody->pdbprofilelist->Restore();
  for (CDbDatum* datum = CDbDatum::DbDatumFindFirst(); datum; datum = CDbDatum::DbDatumFindNext(datum)) {
    const DbLookup2* record = datum->GetLookup2();
    // A datum without a record, or with record id 0, is skipped as well, since its group cannot be
    // relied on.
    if (!record || record->u32Id == 0 || record->u32TwainGroup == DB_GROUP_METERS ||
        record->u32TwainGroup == DB_GROUP_DEVICE)
      continue;
    datum->Restore();
  }
  // Runs once after the last value is back, so the access rules see the complete restored set and
  // not a mix. It takes the lock again on the same thread.
  FixAccessAll();
}

void CDatabase::NotifySet(unsigned int a_edbnotify, CDbDatum* a_pdbdatum) {
  // The empty text stands in for a missing datum or name, because %s must not be given null.
  OSLOGDBG(OS_LOG_INFO, "db>>> NotifySet <%s>", a_pdbdatum && a_pdbdatum->GetName() ? a_pdbdatum->GetName() : "");
  DbLock lock(this);
  m_pdatabasebody->pdbnotify->Set(a_edbnotify, a_pdbdatum);
}

void CDatabase::NotifyReset(unsigned int a_edbnotify, CDbDatum* a_pdbdatum) {
  DbLock lock(this);
  m_pdatabasebody->pdbnotify->Reset(a_edbnotify, a_pdbdatum);
}

// Leaves the profile marks standing; those are cleared by NotifyResetProfiles.
void CDatabase::NotifyResetAll() {
  DbLock lock(this);
  m_pdatabasebody->pdbnotify->ResetAll(DB_NOTIFY_VALUE | DB_NOTIFY_ACCESS | DB_NOTIFY_CONSTRAINT);
}

void CDatabase::NotifyResetProfiles() {
  DbLock lock(this);
  m_pdatabasebody->pdbnotify->ResetAll(DB_NOTIFY_PROFILES);
}

CDbDatum* CDatabase::NotifyGet(unsigned int a_edbnotify, EDBID_WINDOW a_edbidwindow, EDBBIN a_edbbin, EDBID a_edbid) {
  DbLock lock(this);
  return m_pdatabasebody->pdbnotify->Get(a_edbnotify, a_edbidwindow, a_edbbin, a_edbid);
}

// The lock covers this one step, not the whole walk with NotifyGetNext. Marks may change between
// two steps.
CDbDatum* CDatabase::NotifyGetFirst(unsigned int a_edbnotify) {
  DbLock lock(this);
  return m_pdatabasebody->pdbnotify->GetFirst(a_edbnotify);
}

CDbDatum* CDatabase::NotifyGetNext(unsigned int a_edbnotify, CDbDatum* a_pdbdatum) {
  DbLock lock(this);
  return m_pdatabasebody->pdbnotify->GetNext(a_edbnotify, a_pdbdatum);
}

unsigned int CDatabase::NotifyGetImagesCount() {
  DbLock lock(this);
  return m_pdatabasebody->pdbnotify->GetImagesCount();
}

unsigned int CDatabase::NotifyGetSidesCount() {
  DbLock lock(this);
  return m_pdatabasebody->pdbnotify->GetSidesCount();
}

// Marks an enumeration as differing from its profile copy, or clears the mark. Other containers
// are left as they are.
void CDatabase::CompareProfileContainer(CDbDatum* a_pdbdatum) {
  if (!a_pdbdatum) {
    OSLOG(OS_LOG_ERROR, "a_hdbdatum is NULL");
    return;
  }
  if (a_pdbdatum->GetContainerType() != DB_CONTAINERTYPE_ENUM) return;
  DbLock lock(this);
  CDbEnum* datum = static_cast<CDbEnum*>(a_pdbdatum);
  CDbEnum* profile = datum->GetProfileContainer();
  const DbLookup2* record = datum->GetLookup2();
  if (!profile || !record || !(record->u32TwainGroup & DB_GROUP_PROFILES)) return;
  // Compares by position, so order counts: 1, 2, 3 against 1, 3, 2 differs at index 1. The first
  // difference settles it.
  for (int i = 0; i < datum->GetCurrentItemCount(); i++)
    if (datum->GetCurrentItem(i) != profile->GetCurrentItem(i)) {
      NotifySet(DB_NOTIFY_PROFILES, datum);
      return;
    }
  // Reached when no item differed, which includes an empty current list; an older mark is then
  // taken back.
  NotifyReset(DB_NOTIFY_PROFILES, datum);
}
