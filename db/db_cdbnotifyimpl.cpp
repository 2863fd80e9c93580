// The change-mark tables.  Entries and counts are read and written with
// atomic operations: setting a SIDES or IMAGES mark swaps the entry and
// counts it only when it was empty, so the counts stay equal to the number
// of set entries whatever threads mark at once.
//
// Each row of a table (the ids of one window and bin) has a used mark, set
// after any entry of the row is: a row without it holds no entry, so the
// walks of the change lists and the resets, which run for every set
// command, pass the untouched rows of the 20,000-entry tables by.
#include "db/db_cdbnotifyimpl.h"

#include <cstring>

#include "db/db_cdbdatum.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

namespace {
const int kIds = DB_NOTIFY_ID_COUNT;
const int kBins = DB_BIN_LAST;
const int kWindows = DB_WINDOW_COUNT;
const int kLastId = DB_NOTIFY_ID_COUNT - 1;
const int kLastBin = DB_BIN_COLOR_REAR;
const int kLastWindow = DB_WINDOW_COUNT - 1;
const unsigned int kAllKinds[] = {DB_NOTIFY_VALUE, DB_NOTIFY_ACCESS, DB_NOTIFY_CONSTRAINT,
                                  DB_NOTIFY_PROFILES, DB_NOTIFY_SIDES, DB_NOTIFY_IMAGES};

bool PerWindow(unsigned int a_u32Kind) { return a_u32Kind == DB_NOTIFY_VALUE || a_u32Kind == DB_NOTIFY_PROFILES; }
bool PerBin(unsigned int a_u32Kind) { return a_u32Kind == DB_NOTIFY_ACCESS || a_u32Kind == DB_NOTIFY_CONSTRAINT; }
bool PerSetting(unsigned int a_u32Kind) { return a_u32Kind == DB_NOTIFY_SIDES || a_u32Kind == DB_NOTIFY_IMAGES; }

// The place of a kind among the used marks: its bit's number.
int KindIndex(unsigned int a_u32Kind) { return __builtin_ctz(a_u32Kind); }
const int kKinds = 6;

CDbDatum* Load(CDbDatum** a_ppentry) { return __atomic_load_n(a_ppentry, __ATOMIC_ACQUIRE); }
}  // namespace

struct CDbNotifyImpl::Block {
  CDbDatum* apValue[kWindows * kBins * kIds];
  CDbDatum* apAccess[kBins * kIds];
  CDbDatum* apConstraint[kBins * kIds];
  CDbDatum* apProfiles[kWindows * kBins * kIds];
  CDbDatum* apSides[kIds];
  CDbDatum* apImages[kIds];
  unsigned int u32SidesCount;
  unsigned int u32ImagesCount;
  unsigned char aabRowUsed[kKinds][kWindows * kBins];
};

// The used mark of the row holding a kind's entry at a window and bin
// (the per-bin tables have one row per bin, the per-setting ones one row).
unsigned char* CDbNotifyImpl::RowUsed(unsigned int a_u32Kind, int a_iWindow, int a_iBin) {
  if (PerSetting(a_u32Kind)) a_iWindow = a_iBin = 0;
  if (PerBin(a_u32Kind)) a_iWindow = 0;
  return &m_pblock->aabRowUsed[KindIndex(a_u32Kind)][a_iWindow * kBins + a_iBin];
}

CDbNotifyImpl::CDbNotifyImpl()
    : m_pblock(g_posmem ? static_cast<Block*>(g_posmem->Alloc(sizeof(Block), __FILE__, __LINE__, OS_LOG_MEM))
                        : nullptr) {
  if (!m_pblock) OSLOG(OS_LOG_PROGRAM, "Nope nope nope...");
}

CDbNotifyImpl::~CDbNotifyImpl() {
  if (m_pblock && g_posmem) g_posmem->Free(m_pblock, __FILE__, __LINE__, OS_LOG_MEM);
}

unsigned int CDbNotifyImpl::LowestKind(unsigned int a_edbnotify) { return a_edbnotify & (~a_edbnotify + 1); }

CDbDatum** CDbNotifyImpl::Entry(unsigned int a_u32Kind, int a_iWindow, int a_iBin, int a_iId) {
  if (!m_pblock || a_iId < 0 || a_iId >= kIds) return nullptr;
  if (PerSetting(a_u32Kind))
    return a_u32Kind == DB_NOTIFY_SIDES ? &m_pblock->apSides[a_iId] : &m_pblock->apImages[a_iId];
  if (a_iBin < 0 || a_iBin >= kBins) return nullptr;
  if (PerBin(a_u32Kind)) {
    CDbDatum** table = a_u32Kind == DB_NOTIFY_ACCESS ? m_pblock->apAccess : m_pblock->apConstraint;
    return &table[a_iBin * kIds + a_iId];
  }
  if (!PerWindow(a_u32Kind) || a_iWindow < 0 || a_iWindow >= kWindows) return nullptr;
  CDbDatum** table = a_u32Kind == DB_NOTIFY_VALUE ? m_pblock->apValue : m_pblock->apProfiles;
  return &table[a_iWindow * kBins * kIds + a_iBin * kIds + a_iId];
}

unsigned int* CDbNotifyImpl::Count(unsigned int a_u32Kind) {
  if (!m_pblock) return nullptr;
  if (a_u32Kind == DB_NOTIFY_SIDES) return &m_pblock->u32SidesCount;
  if (a_u32Kind == DB_NOTIFY_IMAGES) return &m_pblock->u32ImagesCount;
  return nullptr;
}

void CDbNotifyImpl::SetOne(unsigned int a_u32Kind, CDbDatum* a_pdbdatum) {
  CDbDatum* mark = a_pdbdatum;
  // The per-bin tables always hold the window-0 datum of the id and bin.
  if (PerBin(a_u32Kind)) mark = CDbDatum::DbDatumFind(0, a_pdbdatum->GetId(), a_pdbdatum->GetBin());
  CDbDatum** entry = Entry(a_u32Kind, a_pdbdatum->GetWindow(), a_pdbdatum->GetBin(), a_pdbdatum->GetId());
  if (!entry || !mark) return;
  CDbDatum* old = __atomic_exchange_n(entry, mark, __ATOMIC_ACQ_REL);
  __atomic_store_n(RowUsed(a_u32Kind, a_pdbdatum->GetWindow(), a_pdbdatum->GetBin()), 1, __ATOMIC_RELEASE);
  unsigned int* count = Count(a_u32Kind);
  if (count && !old) __atomic_fetch_add(count, 1u, __ATOMIC_RELAXED);
}

void CDbNotifyImpl::ResetOne(unsigned int a_u32Kind, CDbDatum* a_pdbdatum) {
  CDbDatum** entry = Entry(a_u32Kind, a_pdbdatum->GetWindow(), a_pdbdatum->GetBin(), a_pdbdatum->GetId());
  if (!entry) return;
  CDbDatum* old = __atomic_exchange_n(entry, (CDbDatum*)nullptr, __ATOMIC_ACQ_REL);
  unsigned int* count = Count(a_u32Kind);
  if (count && old) __atomic_fetch_sub(count, 1u, __ATOMIC_RELAXED);
}

void CDbNotifyImpl::Set(unsigned int a_edbnotify, CDbDatum* a_pdbdatum) {
  if (!a_pdbdatum) {
    OSLOG(OS_LOG_ERROR, "a_hdbdatum is NULL...");
    return;
  }
  if (a_pdbdatum->GetAccess() == DB_ACCESS_UNDEFINED) {
    OSLOG(OS_LOG_ERROR, "access is undefined...");
    return;
  }
  for (unsigned int kind : kAllKinds)
    if (a_edbnotify & kind) SetOne(kind, a_pdbdatum);
}

void CDbNotifyImpl::Reset(unsigned int a_edbnotify, CDbDatum* a_pdbdatum) {
  if (!a_pdbdatum) {
    OSLOG(OS_LOG_ERROR, "a_hdbdatum is NULL...");
    return;
  }
  for (unsigned int kind : kAllKinds)
    if (a_edbnotify & kind) ResetOne(kind, a_pdbdatum);
}

void CDbNotifyImpl::ResetAll(unsigned int a_edbnotify) {
  if (!m_pblock) return;
  for (unsigned int kind : kAllKinds) {
    if (!(a_edbnotify & kind)) continue;
    int windows = PerWindow(kind) ? kWindows : 1;
    int bins = PerSetting(kind) ? 1 : kBins;
    for (int window = 0; window < windows; window++)
      for (int bin = 0; bin < bins; bin++) {
        unsigned char* used = RowUsed(kind, window, bin);
        if (!__atomic_load_n(used, __ATOMIC_ACQUIRE)) continue;
        // The mark goes first: an entry set meanwhile marks its row again.
        __atomic_store_n(used, 0, __ATOMIC_RELEASE);
        CDbDatum** row = Entry(kind, window, bin, 0);
        for (int id = 0; id < kIds; id++) __atomic_store_n(&row[id], (CDbDatum*)nullptr, __ATOMIC_RELEASE);
      }
    unsigned int* count = Count(kind);
    if (count) __atomic_store_n(count, 0u, __ATOMIC_RELAXED);
  }
}

void CDbNotifyImpl::SetAll(unsigned int a_edbnotify) {
  if (!m_pblock) return;
  for (CDbDatum* datum = CDbDatum::DbDatumFindFirst(); datum; datum = CDbDatum::DbDatumFindNext(datum))
    for (unsigned int kind : kAllKinds) {
      if (!(a_edbnotify & kind)) continue;
      CDbDatum** entry = Entry(kind, datum->GetWindow(), datum->GetBin(), datum->GetId());
      if (!entry) continue;
      __atomic_store_n(entry, datum, __ATOMIC_RELEASE);
      __atomic_store_n(RowUsed(kind, datum->GetWindow(), datum->GetBin()), 1, __ATOMIC_RELEASE);
    }
}

CDbDatum* CDbNotifyImpl::Get(unsigned int a_edbnotify, int a_iWindow, int a_edbbin, int a_edbid) {
  CDbDatum** entry = Entry(LowestKind(a_edbnotify), a_iWindow, a_edbbin, a_edbid);
  return entry ? Load(entry) : nullptr;
}

// One step in the scan order of a kind: ids 1 to 314 within a bin, bins 1
// (2 past window 0) to 5 within a window, windows 0 to 10.  False past the end.
bool CDbNotifyImpl::Advance(unsigned int a_u32Kind, Position* a_pposition) {
  Position& at = *a_pposition;
  if (++at.iId <= kLastId) return true;
  if (PerSetting(a_u32Kind)) return false;
  at.iId = 1;
  if (++at.iBin <= kLastBin) return true;
  if (PerBin(a_u32Kind)) return false;
  if (++at.iWindow > kLastWindow) return false;
  at.iBin = DB_BIN_BITONAL_FRONT;
  return true;
}

CDbDatum* CDbNotifyImpl::Scan(unsigned int a_u32Kind, Position a_position) {
  if (!m_pblock) return nullptr;
  Position& at = a_position;
  if (!Advance(a_u32Kind, &at)) return nullptr;
  for (;;) {
    if (__atomic_load_n(RowUsed(a_u32Kind, at.iWindow, at.iBin), __ATOMIC_ACQUIRE)) {
      CDbDatum** row = Entry(a_u32Kind, at.iWindow, at.iBin, 0);
      for (; at.iId <= kLastId; ++at.iId)
        if (CDbDatum* mark = Load(&row[at.iId])) return mark;
    }
    // On to the first id of the next row.
    at.iId = kLastId;
    if (!Advance(a_u32Kind, &at)) return nullptr;
  }
}

CDbDatum* CDbNotifyImpl::GetFirst(unsigned int a_edbnotify) {
  unsigned int kind = LowestKind(a_edbnotify);
  if (!PerWindow(kind) && !PerBin(kind) && !PerSetting(kind)) return nullptr;
  return Scan(kind, Position{0, DB_BIN_MACHINE, 0});
}

CDbDatum* CDbNotifyImpl::GetNext(unsigned int a_edbnotify, CDbDatum* a_pdbdatum) {
  unsigned int kind = LowestKind(a_edbnotify);
  if (!a_pdbdatum || (!PerWindow(kind) && !PerBin(kind) && !PerSetting(kind))) return nullptr;
  Position at = {PerWindow(kind) ? a_pdbdatum->GetWindow() : 0, PerSetting(kind) ? DB_BIN_MACHINE : a_pdbdatum->GetBin(),
                 a_pdbdatum->GetId()};
  if (at.iWindow < 0 || at.iWindow > kLastWindow || at.iBin > kLastBin) return nullptr;
  // Below the first bin scanned in its window: the scan starts at that bin.
  int firstBin = at.iWindow == 0 ? DB_BIN_MACHINE : DB_BIN_BITONAL_FRONT;
  if (at.iBin < firstBin) at = Position{at.iWindow, firstBin, 0};
  if (at.iId < 0) at.iId = 0;
  return Scan(kind, at);
}

unsigned int CDbNotifyImpl::GetSidesCount() {
  return m_pblock ? __atomic_load_n(&m_pblock->u32SidesCount, __ATOMIC_RELAXED) : 0;
}

unsigned int CDbNotifyImpl::GetImagesCount() {
  return m_pblock ? __atomic_load_n(&m_pblock->u32ImagesCount, __ATOMIC_RELAXED) : 0;
}

template <class Visit>
void CDbNotifyImpl::ForEachTable(Visit a_visit) {
  Block& b = *m_pblock;
  a_visit(DB_NOTIFY_VALUE, b.apValue, sizeof b.apValue / sizeof *b.apValue);
  a_visit(DB_NOTIFY_ACCESS, b.apAccess, sizeof b.apAccess / sizeof *b.apAccess);
  a_visit(DB_NOTIFY_CONSTRAINT, b.apConstraint, sizeof b.apConstraint / sizeof *b.apConstraint);
  a_visit(DB_NOTIFY_PROFILES, b.apProfiles, sizeof b.apProfiles / sizeof *b.apProfiles);
  a_visit(DB_NOTIFY_SIDES, b.apSides, sizeof b.apSides / sizeof *b.apSides);
  a_visit(DB_NOTIFY_IMAGES, b.apImages, sizeof b.apImages / sizeof *b.apImages);
}

void CDbNotifyImpl::GetMarks(std::vector<CDbDatum*>* a_pmarks) {
  a_pmarks->clear();
  if (!m_pblock) return;
  ForEachTable([&](unsigned int, CDbDatum** a_ptable, size_t a_count) {
    for (size_t i = 0; i < a_count; i++) a_pmarks->push_back(Load(&a_ptable[i]));
  });
}

// Each row holding a mark is marked used, and the counts are the marks
// the lists hold.
void CDbNotifyImpl::PutMarks(const std::vector<CDbDatum*>& a_marks) {
  if (!m_pblock) return;
  size_t at = 0;
  ForEachTable([&](unsigned int a_u32Kind, CDbDatum** a_ptable, size_t a_count) {
    unsigned int marked = 0;
    for (size_t i = 0; i < a_count; i++) {
      CDbDatum* mark = at < a_marks.size() ? a_marks[at] : nullptr;
      at++;
      __atomic_store_n(&a_ptable[i], mark, __ATOMIC_RELEASE);
      if (!mark) continue;
      marked++;
      const int row = (int)(i / kIds);
      unsigned char* used = PerSetting(a_u32Kind) ? RowUsed(a_u32Kind, 0, 0)
                            : PerBin(a_u32Kind)   ? RowUsed(a_u32Kind, 0, row)
                                                  : RowUsed(a_u32Kind, row / kBins, row % kBins);
      __atomic_store_n(used, 1, __ATOMIC_RELEASE);
    }
    unsigned int* count = Count(a_u32Kind);
    if (count) __atomic_store_n(count, marked, __ATOMIC_RELAXED);
  });
}
