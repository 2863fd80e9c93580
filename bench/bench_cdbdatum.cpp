// The setting objects beside plain code: storing a long value through a
// datum (change mark, previous value, profile mark, set callback) beside a
// plain assignment loop calling the same callback, and walking 300 change
// marks with GetFirst/GetNext beside a plain loop over a pointer array of
// the same table size holding the same 300 marks.
#include <benchmark/benchmark.h>

#include <vector>

#include "db/db_cdbdatum.h"
#include "db/db_cdbnotify.h"
#include "db/db_cdbrange.h"
#include "os/os_cosmem.h"

namespace {

EOSSTS CountingCallback(void* a_pv) {
  DbCallbackInfo* info = static_cast<DbCallbackInfo*>(a_pv);
  ++*static_cast<long*>(info->pvUserData);
  return OS_STS_SUCCESS;
}

// One table with one range datum per (id, bin) of the machine and camera
// bins, made once for the program.
struct Table {
  std::vector<CDbDatum*> datums;
  Table() {
    static COsMem* s_mem = new COsMem(OS_MEM_METHOD_MALLOC, 1);
    g_posmem = s_mem;
    CDbDatum::AllocTable();
    for (int id = 1; id < DB_ID_LAST; id++)
      for (int bin = DB_BIN_MACHINE; bin <= DB_BIN_COLOR_REAR; bin++) {
        CDbRange* range = new CDbRange();
        range->InitRangeLong((EDBID)id, (EDBBIN)bin, DB_ACCESS_READWRITE, 0, 0, 0, 1000, 1, 0, 0, 1000, 1);
        range->InitCDbDatum((EDBID)id, (EDBBIN)bin, range);
        datums.push_back(range);
      }
  }
};

Table& TheTable() {
  static Table* s_table = new Table();
  return *s_table;
}

void BM_StoreLong_Datum(benchmark::State& a_state) {
  (void)TheTable();
  CDbDatum* datum = CDbDatum::DbDatumFind(0, DB_ID_BRIGHTNESS, DB_BIN_MACHINE);
  long calls = 0;
  datum->RegisterCallback(DB_CALLBACK_SETLONG, CountingCallback, &calls);
  int value = 0;
  for (auto _ : a_state) {
    datum->SetCurrentLong(value);
    value = (value + 1) & 1023;
  }
  datum->RegisterCallback(DB_CALLBACK_SETLONG, nullptr, nullptr);
  benchmark::DoNotOptimize(calls);
  a_state.SetItemsProcessed((int64_t)a_state.iterations());
}

void BM_StoreLong_PlainAssignment(benchmark::State& a_state) {
  struct Plain {
    int iCurrent;
    int iPrevious;
  } plain = {0, 0};
  long calls = 0;
  EOSSTS (*volatile callback)(void*) = CountingCallback;
  int value = 0;
  for (auto _ : a_state) {
    if (value != plain.iCurrent) {
      plain.iPrevious = plain.iCurrent;
      plain.iCurrent = value;
      DbCallbackInfo info = {nullptr, nullptr, &calls};
      callback(&info);
    }
    value = (value + 1) & 1023;
    benchmark::DoNotOptimize(plain);
  }
  benchmark::DoNotOptimize(calls);
  a_state.SetItemsProcessed((int64_t)a_state.iterations());
}

// 300 datums spread over the table, every fifth one.
std::vector<CDbDatum*> ThreeHundred() {
  std::vector<CDbDatum*> marked;
  Table& table = TheTable();
  for (size_t i = 0; i < table.datums.size() && marked.size() < 300; i += 5) marked.push_back(table.datums[i]);
  return marked;
}

void BM_WalkMarks_Notify(benchmark::State& a_state) {
  std::vector<CDbDatum*> marked = ThreeHundred();
  CDbNotify* notify = CDbDatum::GetDbNotify();
  notify->ResetAll(DB_NOTIFY_ALL);
  for (CDbDatum* d : marked) notify->Set(DB_NOTIFY_VALUE, d);
  for (auto _ : a_state) {
    int count = 0;
    for (CDbDatum* d = notify->GetFirst(DB_NOTIFY_VALUE); d; d = notify->GetNext(DB_NOTIFY_VALUE, d)) count++;
    benchmark::DoNotOptimize(count);
  }
  a_state.SetItemsProcessed((int64_t)a_state.iterations() * (int64_t)marked.size());
}

void BM_WalkMarks_PlainArray(benchmark::State& a_state) {
  std::vector<CDbDatum*> marked = ThreeHundred();
  // The value table's size: 11 windows, 6 bins, 315 ids.
  std::vector<CDbDatum*> table(11 * 6 * 315, nullptr);
  for (CDbDatum* d : marked) table[(size_t)d->GetBin() * 315 + (size_t)d->GetId()] = d;
  for (auto _ : a_state) {
    int count = 0;
    for (CDbDatum* d : table)
      if (d) count++;
    benchmark::DoNotOptimize(count);
  }
  a_state.SetItemsProcessed((int64_t)a_state.iterations() * (int64_t)marked.size());
}

}  // namespace

BENCHMARK(BM_StoreLong_Datum);
BENCHMARK(BM_StoreLong_PlainAssignment);
BENCHMARK(BM_WalkMarks_Notify);
BENCHMARK(BM_WalkMarks_PlainArray);
BENCHMARK_MAIN();
