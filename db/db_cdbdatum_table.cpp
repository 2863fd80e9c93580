// The datum table: its block and trailer, the database states, the modified
// datum, the bin pairs and the finders.
#include <algorithm>
#include <new>

#include "db/db_cdbdatum.h"
#include "db/db_cdbmakexml.h"
#include "db/db_cdbnotify.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

// Owns the single block through which setting objects are found and share their state. AllocTable
// makes the block and arms the setup, the first InitCDbDatum afterwards fills the trailer, and
// Shutdown releases both and arms the setup again. Slot turns window, id and bin into a checked
// position for registration and the direct finders, while ScanFrom walks window 0 for the first
// and next finders. Without a block the getters answer null, zero or false and the setters do
// nothing.
DbDatumCommon* CDbDatum::ms_pdatumcommon = nullptr;
const DbModelQueries* CDbDatum::ms_pmodelqueries = nullptr;
bool CDbDatum::ms_blFirstPass = true;

namespace {
const int kWindowStride = DB_DATUM_ID_COUNT * DB_BIN_LAST;
const int kLastSettingId = DB_ID_LAST - 1;

// Takes the pointer by reference so that the trailer field itself becomes null and a second call
// does nothing.
template <class T>
void DeleteShared(T*& a_pobject) {
  if (!a_pobject) return;
  OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p delete-object", (void*)a_pobject);
  delete a_pobject;
  a_pobject = nullptr;
}
}  // namespace

// The database calls this before it makes any datum.  A table made again
// after an earlier Shutdown gets a fresh trailer from its first datum.
bool CDbDatum::AllocTable() {
  if (ms_pdatumcommon) return true;
  // Nothing here clears the datum slots, yet the finders read a null slot as empty, so the block
  // has to arrive zeroed.
  void* block = g_posmem ? g_posmem->Alloc(sizeof(DbDatumCommon), __FILE__, __LINE__, OS_LOG_MEM) : nullptr;
  if (!block) {
    OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
    return false;
  }
  DbDatumCommon* common = static_cast<DbDatumCommon*>(block);
  // The block is raw memory, so the two atomics are constructed in place before anything uses
  // them. Shutdown ends their lifetime by hand for the same reason.
  new (&common->u32State) std::atomic<uint32_t>(0);
  new (&common->pdbdatumModified) std::atomic<CDbDatum*>(nullptr);
  ms_pdatumcommon = common;
  InitStatic(true);
  return true;
}

// With true it only arms the setup; with false it does the setup once and returns at once on later
// calls, so each new datum can call it.
void CDbDatum::InitStatic(bool a_blArm) {
  if (a_blArm) {
    ms_blFirstPass = true;
    return;
  }
  if (!ms_blFirstPass || !ms_pdatumcommon) return;
  // Cleared before the shared objects are made, so a call that comes back here during their
  // construction does not start the setup again.
  ms_blFirstPass = false;
  DbDatumCommon* common = ms_pdatumcommon;
  // States and a modified mark set between AllocTable and the first datum are lost here; the
  // database pointer is left as it was set.
  common->u32State.store(0);
  common->pdbdatumModified.store(nullptr);
  common->iWindowCount = DB_WINDOW_COUNT;
  common->pdbnotify = OsMemNew(CDbNotify);
  if (!common->pdbnotify) return;
  common->pdbmakexml = OsMemNew(CDbMakeXml);
  // A holder without its task is not kept. This return and the one above also leave the fallback
  // datum unmade, and because the flag is already down, later datums do not try again until the
  // setup is armed anew.
  if (!common->pdbmakexml || !common->pdbmakexml->GetXmlTask()) {
    if (common->pdbmakexml && !common->pdbmakexml->GetXmlTask()) DeleteShared(common->pdbmakexml);
    return;
  }
  common->pdbdatumFallback = OsMemNew(CDbDatum);
}

void CDbDatum::Shutdown() {
  DbDatumCommon* common = ms_pdatumcommon;
  if (!common) return;
  // The shared objects go while ms_pdatumcommon is still set, so the static getters still answer
  // during their destructors. The datums in the slots are not deleted here; only the pointers to
  // them go with the block.
  DeleteShared(common->pdbnotify);
  DeleteShared(common->pdbmakexml);
  DeleteShared(common->pdbdatumFallback);
  common->u32State.~atomic();
  common->pdbdatumModified.~atomic();
  ms_pdatumcommon = nullptr;
  if (g_posmem) g_posmem->Free(common, __FILE__, __LINE__, OS_LOG_MEM);
  // The next table made in this process sets its trailer up again.
  ms_blFirstPass = true;
}

void CDbDatum::InitCDbDatum(EDBID a_edbid, EDBBIN a_edbbin, CDbDatum* a_pdbdatum) {
  InitStatic(false);
  // Registration is in window 0 only and replaces whatever the slot held. A given a_pdbdatum is
  // entered in place of this object, and a position outside the table is silently passed over.
  CDbDatum** slot = Slot(0, a_edbid, a_edbbin);
  if (slot) *slot = a_pdbdatum ? a_pdbdatum : this;
}

// The table is indexed by values that come from callers' enumerations; a
// position outside it answers null rather than reading past the block.
CDbDatum** CDbDatum::Slot(int a_iWindow, int a_edbid, int a_edbbin) {
  if (!ms_pdatumcommon) return nullptr;
  if (a_iWindow < 0 || a_iWindow >= DB_WINDOW_COUNT || a_edbid < 0 || a_edbid >= DB_DATUM_ID_COUNT ||
      a_edbbin < 0 || a_edbbin >= DB_BIN_LAST)
    return nullptr;
  // Windows are outermost and bins innermost: window 2, id 5, bin 1 lies at 2 * kWindowStride + 5
  // * DB_BIN_LAST + 1. ScanFrom relies on the same layout when it reads rows directly.
  return &ms_pdatumcommon->apdbdatum[a_iWindow * kWindowStride + a_edbid * DB_BIN_LAST + a_edbbin];
}

void CDbDatum::SetDatabase(CDatabase* a_pdatabase) {
  if (ms_pdatumcommon) ms_pdatumcommon->pdatabase = a_pdatabase;
}

CDatabase* CDbDatum::GetDatabase() { return ms_pdatumcommon ? ms_pdatumcommon->pdatabase : nullptr; }

CDbNotify* CDbDatum::GetDbNotify() { return ms_pdatumcommon ? ms_pdatumcommon->pdbnotify : nullptr; }

CDbMakeXml* CDbDatum::GetDbMakeXml() { return ms_pdatumcommon ? ms_pdatumcommon->pdbmakexml : nullptr; }

void CDbDatum::SetDbState(int a_edbstate) {
  if (a_edbstate < DB_STATE_DEVICEUPDATE || a_edbstate > DB_STATE_SENDCONFIG) {
    OSLOG(OS_LOG_ERROR, "Unrecognized a_edbstate...%d", a_edbstate);
    return;
  }
  // The state is a bit number, not a mask: state 3 sets the value 8 and leaves the other bits
  // alone.
  if (ms_pdatumcommon) ms_pdatumcommon->u32State.fetch_or(1u << a_edbstate);
}

void CDbDatum::ClearDbState(int a_edbstate) {
  if (a_edbstate < DB_STATE_DEVICEUPDATE || a_edbstate > DB_STATE_SENDCONFIG) {
    OSLOG(OS_LOG_ERROR, "Unrecognized a_edbstate...%d", a_edbstate);
    return;
  }
  if (ms_pdatumcommon) ms_pdatumcommon->u32State.fetch_and(~(1u << a_edbstate));
}

bool CDbDatum::TestDbState(int a_edbstate) {
  if (!ms_pdatumcommon) return false;
  // The number is reduced to 0 to 31 to keep the shift defined, so 33 would test bit 1.
  return (ms_pdatumcommon->u32State.load() & (1u << (a_edbstate & 31))) != 0;
}

void CDbDatum::SetModified() {
  // Only one datum is remembered; a later change replaces the earlier one.
  if (ms_pdatumcommon) ms_pdatumcommon->pdbdatumModified.store(this);
}

void CDbDatum::ClearModified() {
  if (ms_pdatumcommon) ms_pdatumcommon->pdbdatumModified.store(nullptr);
}

CDbDatum* CDbDatum::GetModified() { return ms_pdatumcommon ? ms_pdatumcommon->pdbdatumModified.load() : nullptr; }

int CDbDatum::GetModifiedLong() {
  CDbDatum* modified = GetModified();
  return modified && modified->m_iDataType == DB_DATATYPE_LONG ? modified->GetCurrentLong() : 0;
}

bool CDbDatum::WasModified() { return GetModified() == this; }

bool CDbDatum::WasModifiedWindow() {
  CDbDatum* window = DbDatumFind(0, DB_ID_WINDOW, DB_BIN_MACHINE);
  if (!window) return false;
  // Looks in the slot of the currently selected window and, unlike DbDatumFind, does not fall back
  // to window 0. With window 2 selected, only a change made through the window 2 object counts.
  CDbDatum** slot = Slot(window->GetCurrentLongNoCallback(), m_edbid, m_edbbin);
  // The test for an empty slot matters: when nothing was modified, null would otherwise equal null
  // and count as a change.
  return slot && *slot && *slot == GetModified();
}

// Swaps bitonal and colour on one side, so applying it twice gives the bin back. Any other bin,
// the machine bin included, is logged and returned unchanged.
int CDbDatum::GetBinSameSide(int a_edbbin) {
  switch (a_edbbin) {
    case DB_BIN_BITONAL_FRONT: return DB_BIN_COLOR_FRONT;
    case DB_BIN_COLOR_FRONT: return DB_BIN_BITONAL_FRONT;
    case DB_BIN_BITONAL_REAR: return DB_BIN_COLOR_REAR;
    case DB_BIN_COLOR_REAR: return DB_BIN_BITONAL_REAR;
  }
  OSLOG(OS_LOG_ERROR, "Unrecognized bin...%d", a_edbbin);
  return a_edbbin;
}

int CDbDatum::GetBinOtherSide(int a_edbbin) {
  switch (a_edbbin) {
    case DB_BIN_BITONAL_FRONT: return DB_BIN_BITONAL_REAR;
    case DB_BIN_BITONAL_REAR: return DB_BIN_BITONAL_FRONT;
    case DB_BIN_COLOR_FRONT: return DB_BIN_COLOR_REAR;
    case DB_BIN_COLOR_REAR: return DB_BIN_COLOR_FRONT;
  }
  OSLOG(OS_LOG_ERROR, "Unrecognized bin...%d", a_edbbin);
  return a_edbbin;
}

int CDbDatum::GetWindowCount() { return ms_pdatumcommon ? ms_pdatumcommon->iWindowCount : 0; }

void CDbDatum::SetWindowCount(int a_iCount) {
  if (ms_pdatumcommon) ms_pdatumcommon->iWindowCount = a_iCount;
}

void CDbDatum::SetModelQueries(const DbModelQueries* a_pqueries) { ms_pmodelqueries = a_pqueries; }

const DbModelQueries* CDbDatum::GetModelQueries() { return ms_pmodelqueries; }

CDbDatum* CDbDatum::DbDatumFind(int a_iWindow, int a_edbid, int a_edbbin) {
  CDbDatum** slot = Slot(a_iWindow, a_edbid, a_edbbin);
  if (!slot) return nullptr;
  if (*slot) return *slot;
  // A valid window without its own object for this setting shares the window 0 datum. A window
  // outside the table has already answered null above.
  slot = Slot(0, a_edbid, a_edbbin);
  return slot ? *slot : nullptr;
}

// An empty or invalid position gives the shared fallback datum, not the window 0 one, so a
// non-null result does not prove that the setting exists. Null remains possible when no fallback
// was made.
CDbDatum* CDbDatum::DbDatumFindQuick(int a_iWindow, int a_edbid, int a_edbbin) {
  CDbDatum** slot = Slot(a_iWindow, a_edbid, a_edbbin);
  if (slot && *slot) return *slot;
  return ms_pdatumcommon ? ms_pdatumcommon->pdbdatumFallback : nullptr;
}

// The scans of window 0: ids 1 to 314 outer, bins inner, starting at the
// given id and bin.  The loops over every setting come through here once
// per setting, so the rows are read straight from the block, the bounds
// applied once to the range instead of per slot.
CDbDatum* CDbDatum::ScanFrom(int a_iId, int a_iBin, int a_iBinFirst, int a_iBinLast, bool a_blIgnoreAccess) {
  if (!ms_pdatumcommon) return nullptr;
  CDbDatum* const* const window0 = ms_pdatumcommon->apdbdatum;
  const int firstId = std::max(a_iId, 0);
  const int lastId = std::min(kLastSettingId, DB_DATUM_ID_COUNT - 1);
  const int lastBin = std::min(a_iBinLast, DB_BIN_LAST - 1);
  for (int id = firstId; id <= lastId; id++) {
    CDbDatum* const* const row = window0 + id * DB_BIN_LAST;
    // The given bin counts only in the first row; later rows start at a_iBinFirst. Continuing
    // after the colour rear bin of id 7 starts past lastBin, finds nothing in that row and goes on
    // with id 8.
    for (int bin = std::max(id == a_iId ? a_iBin : a_iBinFirst, 0); bin <= lastBin; bin++) {
      CDbDatum* datum = row[bin];
      if (datum && (a_blIgnoreAccess || datum->GetAccess() != DB_ACCESS_UNDEFINED)) return datum;
    }
  }
  return nullptr;
}

CDbDatum* CDbDatum::DbDatumFindFirst() { return ScanFrom(1, DB_BIN_MACHINE, DB_BIN_MACHINE, DB_BIN_COLOR_REAR, false); }

CDbDatum* CDbDatum::DbDatumFindNext(CDbDatum* a_pdbdatum) {
  // A window proxy ends the walk, since the scan covers window 0 only. The position comes from the
  // datum's own id and bin, so these must match its slot or the walk would repeat or skip
  // settings.
  if (!a_pdbdatum || a_pdbdatum->m_iWindow >= 1) return nullptr;
  return ScanFrom(a_pdbdatum->m_edbid, a_pdbdatum->m_edbbin + 1, DB_BIN_MACHINE, DB_BIN_COLOR_REAR, false);
}

CDbDatum* CDbDatum::DbDatumFindFirstIgnoreAccess() {
  return ScanFrom(1, DB_BIN_MACHINE, DB_BIN_MACHINE, DB_BIN_COLOR_REAR, true);
}

CDbDatum* CDbDatum::DbDatumFindNextIgnoreAccess(CDbDatum* a_pdbdatum) {
  if (!a_pdbdatum || a_pdbdatum->m_iWindow >= 1) return nullptr;
  return ScanFrom(a_pdbdatum->m_edbid, a_pdbdatum->m_edbbin + 1, DB_BIN_MACHINE, DB_BIN_COLOR_REAR, true);
}

CDbDatum* CDbDatum::DbDatumFindFirstInBin(int a_edbbin) {
  if (a_edbbin < DB_BIN_MACHINE || a_edbbin > DB_BIN_COLOR_REAR) return nullptr;
  // First and last bin are the same, so each row offers one slot.
  return ScanFrom(1, a_edbbin, a_edbbin, a_edbbin, false);
}

CDbDatum* CDbDatum::DbDatumFindNextInBin(CDbDatum* a_pdbdatum) {
  if (!a_pdbdatum || a_pdbdatum->m_iWindow >= 1) return nullptr;
  int bin = a_pdbdatum->m_edbbin;
  if (bin < DB_BIN_MACHINE || bin > DB_BIN_COLOR_REAR) return nullptr;
  // Goes straight to the next id, because the current row has no further slot in this bin.
  return ScanFrom(a_pdbdatum->m_edbid + 1, bin, bin, bin, false);
}
