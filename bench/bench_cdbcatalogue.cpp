// The setting catalogue beside plain code: building and destroying every
// setting object of the machine, camera and window levels (1,187 objects,
// traced off) beside allocating, zeroing and freeing the same number of
// blocks of the same sizes; and one change pass of the database over the
// whole catalogue (its lock and state, every accessible datum's FixCurrent,
// found by walking the datum table) beside the same virtual calls over a
// ready-made pointer array.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "db/db_cdatabase.h"
#include "db/db_cdbcatalogue.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbenum.h"
#include "db/db_cdbrange.h"
#include "db/db_cdbstring.h"
#include "os/os_cosmem.h"

namespace {

void Platform() {
  static COsMem* s_mem = new COsMem(OS_MEM_METHOD_MALLOC, 1);
  g_posmem = s_mem;
  CDbDatum::AllocTable();
  CDbDatum::InitStatic(false);
}

std::vector<CDbDatum*> TableObjects() {
  std::vector<CDbDatum*> objects;
  for (CDbDatum* p : CDbDatum::ms_pdatumcommon->apdbdatum)
    if (p) objects.push_back(p);
  return objects;
}

void BM_BuildAndDestroy_Catalogue(benchmark::State& a_state) {
  Platform();
  for (auto _ : a_state) {
    CDbCatalogue::NewMachine();
    CDbCatalogue::NewCamera();
    CDbCatalogue::NewWindow();
    CDbCatalogue::DeleteMachine();
    CDbCatalogue::DeleteCamera();
    CDbCatalogue::DeleteWindow();
  }
  a_state.SetItemsProcessed((int64_t)a_state.iterations() * 1187);
}
BENCHMARK(BM_BuildAndDestroy_Catalogue);

void BM_BuildAndDestroy_PlainBlocks(benchmark::State& a_state) {
  Platform();
  CDbCatalogue::NewMachine();
  CDbCatalogue::NewCamera();
  CDbCatalogue::NewWindow();
  std::vector<size_t> sizes;
  for (CDbDatum* p : TableObjects())
    sizes.push_back(dynamic_cast<CDbString*>(p)  ? sizeof(CDbString)
                    : dynamic_cast<CDbEnum*>(p)  ? sizeof(CDbEnum)
                    : dynamic_cast<CDbRange*>(p) ? sizeof(CDbRange)
                                                 : sizeof(CDbDatum));
  CDbCatalogue::DeleteMachine();
  CDbCatalogue::DeleteCamera();
  CDbCatalogue::DeleteWindow();
  std::vector<void*> blocks(sizes.size());
  for (auto _ : a_state) {
    for (size_t i = 0; i < sizes.size(); i++) {
      blocks[i] = malloc(sizes[i]);
      memset(blocks[i], 0, sizes[i]);
    }
    benchmark::DoNotOptimize(blocks.data());
    for (void* block : blocks) free(block);
  }
  a_state.SetItemsProcessed((int64_t)a_state.iterations() * (int64_t)sizes.size());
}
BENCHMARK(BM_BuildAndDestroy_PlainBlocks);

// The base classes' pass operations, as every class keeps them for now.
void FixCurrentOf(CDbDatum* a_pdbdatum) {
  switch (a_pdbdatum->GetContainerType()) {
    case DB_CONTAINERTYPE_ENUM: static_cast<CDbEnum*>(a_pdbdatum)->FixCurrent(); break;
    case DB_CONTAINERTYPE_RANGE: static_cast<CDbRange*>(a_pdbdatum)->FixCurrent(); break;
    case DB_CONTAINERTYPE_STRING: static_cast<CDbString*>(a_pdbdatum)->FixCurrent(); break;
  }
}

// A database once, every window-0 datum of its catalogue made accessible.
CDatabase* AccessibleDatabase() {
  static CDatabase* s_database = nullptr;
  if (s_database) return s_database;
  Platform();
  s_database = new CDatabase;
  for (CDbDatum* p : TableObjects())
    if (p->GetWindow() == 0) p->SetAccess(DB_ACCESS_READWRITE);
  return s_database;
}

void BM_FixCurrentPass_Catalogue(benchmark::State& a_state) {
  CDatabase* database = AccessibleDatabase();
  int64_t visited = 0;
  for (CDbDatum* d = CDbDatum::DbDatumFindFirst(); d; d = CDbDatum::DbDatumFindNext(d)) visited++;
  for (auto _ : a_state) database->FixCurrentAll(nullptr);
  a_state.SetItemsProcessed(visited * (int64_t)a_state.iterations());
}
BENCHMARK(BM_FixCurrentPass_Catalogue);

void BM_FixCurrentPass_PointerArray(benchmark::State& a_state) {
  AccessibleDatabase();
  std::vector<CDbDatum*> datums;
  for (CDbDatum* d = CDbDatum::DbDatumFindFirst(); d; d = CDbDatum::DbDatumFindNext(d)) datums.push_back(d);
  int64_t visited = 0;
  for (auto _ : a_state) {
    for (CDbDatum* d : datums) FixCurrentOf(d);
    visited += (int64_t)datums.size();
  }
  a_state.SetItemsProcessed(visited);
}
BENCHMARK(BM_FixCurrentPass_PointerArray);

}  // namespace
BENCHMARK_MAIN();
