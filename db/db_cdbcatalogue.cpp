// The catalogue: fixed tables of the three levels drive the making and
// destroying loops.  Each object is made in one guarded step (storage, base
// constructor, class, registration in its cell), traced, and later destroyed
// through its virtual destructor.
#include "db/db_cdbcatalogue.h"

#include <new>
#include <type_traits>

#include "db/db_cdbdatum.h"
#include "db/id/db_id_classes.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

namespace {

// The trace lines carry the database's source name: the catalogue is the
// database's own construction and destruction.
const char kSource[] = "db_cdatabase";

struct Row {
  EDBID edbid;
  const char* szName;
  const char* szClass;
  size_t sizet;
  CDbDatum* (*pfnConstruct)(void* a_pvStorage);
};

template <class T>
CDbDatum* Construct(void* a_pvStorage) {
  if constexpr (std::is_base_of<CDbEnum, T>::value)
    return new (a_pvStorage) T(false);
  else
    return new (a_pvStorage) T();
}

#define DB_ROW(NAME) {DB_ID_##NAME, #NAME, "C" #NAME, sizeof(C##NAME), Construct<C##NAME>},

const Row kMachine[] = {
#define DB_SETTING(level, NAME, BASE) DB_ROW_##level(NAME)
#define DB_ROW_MACHINE(NAME) DB_ROW(NAME)
#define DB_ROW_CAMERA(NAME)
#define DB_ROW_WINDOW(NAME)
#include "db/id/db_id_settings.h"
#undef DB_ROW_MACHINE
#undef DB_ROW_CAMERA
#undef DB_ROW_WINDOW
};

const Row kCamera[] = {
#define DB_ROW_MACHINE(NAME)
#define DB_ROW_CAMERA(NAME) DB_ROW(NAME)
#define DB_ROW_WINDOW(NAME)
#include "db/id/db_id_settings.h"
#undef DB_ROW_MACHINE
#undef DB_ROW_CAMERA
#undef DB_ROW_WINDOW
};

const Row kWindow[] = {
#define DB_ROW_MACHINE(NAME)
#define DB_ROW_CAMERA(NAME)
#define DB_ROW_WINDOW(NAME) DB_ROW(NAME)
#include "db/id/db_id_settings.h"
#undef DB_ROW_MACHINE
#undef DB_ROW_CAMERA
#undef DB_ROW_WINDOW
#undef DB_SETTING
};
#undef DB_ROW

const EDBBIN kMachineBins[] = {DB_BIN_SEARCH, DB_BIN_MACHINE};
const EDBBIN kCameraBins[] = {DB_BIN_SEARCH, DB_BIN_BITONAL_FRONT, DB_BIN_BITONAL_REAR, DB_BIN_COLOR_FRONT,
                              DB_BIN_COLOR_REAR};
const EDBBIN kProxyBins[] = {DB_BIN_BITONAL_FRONT, DB_BIN_BITONAL_REAR, DB_BIN_COLOR_FRONT, DB_BIN_COLOR_REAR};

template <class T, size_t N>
constexpr int Count(const T (&)[N]) {
  return (int)N;
}

CDbCatalogue::Allocator g_pfnAllocator = nullptr;

void* Allocate(size_t a_sizet) {
  if (g_pfnAllocator) return g_pfnAllocator(a_sizet);
  return ::operator new(a_sizet, std::nothrow);
}

CDbDatum** Cell(int a_iWindow, EDBID a_edbid, EDBBIN a_edbbin) {
  DbDatumCommon* common = CDbDatum::ms_pdatumcommon;
  if (!common) return nullptr;
  return &common->apdbdatum[(a_iWindow * DB_DATUM_ID_COUNT + a_edbid) * DB_BIN_LAST + a_edbbin];
}

void TraceNew(CDbDatum* a_pdbdatum, size_t a_sizet, const char* a_szClass) {
  OSLOGDBG_AS(kSource, OS_LOG_INFO, "mem>>> addr:%p  size:%7d  new %s", (void*)a_pdbdatum, (int)a_sizet, a_szClass);
}

// A window-0 object of the row's class in one bin.  Storage that cannot be
// had leaves the cell null; the trace is written either way.
void MakeOne(const Row& a_row, EDBBIN a_edbbin) {
  CDbDatum** cell = Cell(0, a_row.edbid, a_edbbin);
  if (!cell) return;
  CDbDatum* datum = nullptr;
  void* storage = Allocate(a_row.sizet);
  if (storage) {
    datum = a_row.pfnConstruct(storage);
    datum->InitCDbDatum(a_row.edbid, a_edbbin, datum);
    datum->SetIdBin(a_row.edbid, a_edbbin);
    datum->SetName(a_row.szName);
  }
  *cell = datum;
  TraceNew(*cell, a_row.sizet, a_row.szClass);
}

// A proxy copies its window-0 datum's name and kinds, so it is made only
// when that datum exists; otherwise its cell stays null as well.
void MakeProxy(int a_iWindow, EDBID a_edbid, EDBBIN a_edbbin) {
  CDbDatum** cell = Cell(a_iWindow, a_edbid, a_edbbin);
  CDbDatum** base = Cell(0, a_edbid, a_edbbin);
  if (!cell) return;
  CDbDatum* proxy = nullptr;
  void* storage = *base ? Allocate(sizeof(CDbDatum)) : nullptr;
  if (storage) proxy = new (storage) CDbDatum(a_iWindow, a_edbid, a_edbbin);
  *cell = proxy;
  TraceNew(*cell, sizeof(CDbDatum), "CDbDatum");
}

// The trace is written before the object goes; the cell is emptied with it.
void DeleteOne(int a_iWindow, EDBID a_edbid, EDBBIN a_edbbin) {
  CDbDatum** cell = Cell(a_iWindow, a_edbid, a_edbbin);
  if (cell) OsDeleteObject(kSource, __LINE__, *cell);
}

template <size_t N, size_t B>
void MakeLevel(const Row (&a_rows)[N], const EDBBIN (&a_bins)[B]) {
  for (const Row& row : a_rows)
    for (EDBBIN bin : a_bins) MakeOne(row, bin);
}

template <size_t N, size_t B>
void DeleteLevel(const Row (&a_rows)[N], const EDBBIN (&a_bins)[B]) {
  for (const Row& row : a_rows)
    for (EDBBIN bin : a_bins) DeleteOne(0, row.edbid, bin);
}

}  // namespace

void CDbCatalogue::SetAllocator(Allocator a_pfnAllocator) { g_pfnAllocator = a_pfnAllocator; }

int CDbCatalogue::MachineSettingCount() { return Count(kMachine); }
int CDbCatalogue::CameraSettingCount() { return Count(kCamera); }
int CDbCatalogue::WindowSettingCount() { return Count(kWindow); }

void CDbCatalogue::NewMachine() { MakeLevel(kMachine, kMachineBins); }
void CDbCatalogue::NewCamera() { MakeLevel(kCamera, kCameraBins); }
void CDbCatalogue::DeleteMachine() { DeleteLevel(kMachine, kMachineBins); }
void CDbCatalogue::DeleteCamera() { DeleteLevel(kCamera, kCameraBins); }

// Per setting: its window-0 datums first, since each proxy copies from the
// datum of its bin, then the proxies window by window.
void CDbCatalogue::NewWindow() {
  for (const Row& row : kWindow) {
    for (EDBBIN bin : kCameraBins) MakeOne(row, bin);
    for (int window = 1; window < DB_WINDOW_COUNT; window++)
      for (EDBBIN bin : kProxyBins) MakeProxy(window, row.edbid, bin);
  }
}

void CDbCatalogue::DeleteWindow() {
  for (const Row& row : kWindow) {
    for (EDBBIN bin : kCameraBins) DeleteOne(0, row.edbid, bin);
    for (int window = 1; window < DB_WINDOW_COUNT; window++)
      for (EDBBIN bin : kProxyBins) DeleteOne(window, row.edbid, bin);
  }
}
