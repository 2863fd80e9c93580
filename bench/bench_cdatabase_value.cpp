// The value road beside plain code: one host set through the whole road on
// the full catalogue (get callback, validation on the window-0 object,
// store with its marks, then the change pass over every accessible setting)
// beside the same work on standard containers (a lookup in a std::set of
// allowed values, a store into a std::unordered_map, one virtual call per
// setting over a std::vector); and a profile-sized batch of 300 sets the
// same two ways.
#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "bench/bench_catalogue.h"
#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbrange.h"
#include "os/os_cosmem.h"

namespace {

const int kBatch = 300;

// The full catalogue with every window-0 setting accessible and the set
// settings given ranges of 0 to 100.
CDatabase* Database(int* a_piAccessible) {
  static CDatabase* s_database = nullptr;
  static int s_iAccessible = 0;
  if (!s_database) {
    g_posmem = new COsMem(OS_MEM_METHOD_MALLOC, 1);
    s_database = new CDatabase();
    s_iAccessible = BenchOfferCatalogue();
  }
  *a_piAccessible = s_iAccessible;
  return s_database;
}

// The ranges the batch sets, one per set, by identifier.
std::vector<EDBID> RangeIds() {
  std::vector<EDBID> ids;
  for (int id = 1; id < DB_ID_LAST; id++) {
    CDbDatum* datum = CDbDatum::DbDatumFind(0, id, DB_BIN_MACHINE);
    if (datum && datum->GetContainerType() == DB_CONTAINERTYPE_RANGE) ids.push_back((EDBID)id);
  }
  return ids;
}

// The plain model of the same work.
struct Setting {
  virtual ~Setting() {}
  virtual void FixCurrent() { benchmark::ClobberMemory(); }
};

struct Plain {
  explicit Plain(int a_iSettings) : settings(a_iSettings) {
    for (auto& setting : settings) setting = std::make_unique<Setting>();
    for (int v = 0; v <= 100; v++) allowed.insert(v);
  }
  int Set(int a_iId, int a_iValue) {
    if (!allowed.count(a_iValue)) return 4;
    values[a_iId] = a_iValue;
    for (auto& setting : settings) setting->FixCurrent();
    return 0;
  }
  std::vector<std::unique_ptr<Setting>> settings;
  std::set<int> allowed;
  std::unordered_map<int, int> values;
};

void BM_OneSet_ValueRoad(benchmark::State& a_state) {
  int accessible = 0;
  CDatabase* database = Database(&accessible);
  CDbDatum* datum = CDbDatum::DbDatumFind(0, RangeIds().front(), DB_BIN_MACHINE);
  int value = 0;
  for (auto _ : a_state) {
    value = (value + 1) % 100;
    benchmark::DoNotOptimize(database->SetCurrentLong(datum, value, false));
  }
  a_state.SetItemsProcessed(a_state.iterations());
  a_state.counters["settings"] = accessible;
}
BENCHMARK(BM_OneSet_ValueRoad);

void BM_OneSet_PlainContainers(benchmark::State& a_state) {
  int accessible = 0;
  Database(&accessible);
  Plain plain(accessible);
  int value = 0;
  for (auto _ : a_state) {
    value = (value + 1) % 100;
    benchmark::DoNotOptimize(plain.Set(7, value));
  }
  a_state.SetItemsProcessed(a_state.iterations());
}
BENCHMARK(BM_OneSet_PlainContainers);

void BM_ProfileBatch_ValueRoad(benchmark::State& a_state) {
  int accessible = 0;
  CDatabase* database = Database(&accessible);
  std::vector<EDBID> ids = RangeIds();
  int round = 0;
  for (auto _ : a_state) {
    round++;
    for (int i = 0; i < kBatch; i++)
      benchmark::DoNotOptimize(database->SetCurrentLongFromId(ids[i % ids.size()], (round + i) % 100, false));
  }
  a_state.SetItemsProcessed(a_state.iterations() * kBatch);
}
BENCHMARK(BM_ProfileBatch_ValueRoad);

void BM_ProfileBatch_PlainContainers(benchmark::State& a_state) {
  int accessible = 0;
  Database(&accessible);
  std::vector<EDBID> ids = RangeIds();
  Plain plain(accessible);
  int round = 0;
  for (auto _ : a_state) {
    round++;
    for (int i = 0; i < kBatch; i++) benchmark::DoNotOptimize(plain.Set(ids[i % ids.size()], (round + i) % 100));
  }
  a_state.SetItemsProcessed(a_state.iterations() * kBatch);
}
BENCHMARK(BM_ProfileBatch_PlainContainers);

}  // namespace
BENCHMARK_MAIN();
