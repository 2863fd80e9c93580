// One host task's road through the driver object (interface lock, parse,
// command elements, state check, handler, reply, state change, unlock),
// beside pugixml parsing the same task text into a document.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include "drv/drv_cdriver.h"
#include "os/os_cosmem.h"

namespace {

const char kTask[] =
    "<task bytes='00000000000000000000' id='00000000000000000042' reply='00000000000000000000'>\n"
    "\t<interfaceclose>\n\t</interfaceclose>\n"
    "</task>\n";

CDriver* Driver() {
  static CDriver* s_pdriver = [] {
    static COsMem* s_pmem = new COsMem(OS_MEM_METHOD_MALLOC, 1);
    g_posmem = s_pmem;
    static CDevData* s_pdevdata = nullptr;
    return new CDriver(&s_pdevdata);
  }();
  return s_pdriver;
}

void BM_DriverEntryRoad(benchmark::State& a_state) {
  CDriver* driver = Driver();
  if (!driver->IsCreated()) {
    a_state.SkipWithError("the driver could not be built");
    return;
  }
  for (auto _ : a_state) {
    const char* reply = nullptr;
    driver->DriverEntry(kTask, &reply);
    benchmark::DoNotOptimize(reply);
  }
  a_state.SetBytesProcessed(a_state.iterations() * (int64_t)(sizeof kTask - 1));
}
BENCHMARK(BM_DriverEntryRoad);

void BM_PugixmlParseSameTask(benchmark::State& a_state) {
  for (auto _ : a_state) {
    pugi::xml_document document;
    benchmark::DoNotOptimize(document.load_string(kTask));
  }
  a_state.SetBytesProcessed(a_state.iterations() * (int64_t)(sizeof kTask - 1));
}
BENCHMARK(BM_PugixmlParseSameTask);

}  // namespace

BENCHMARK_MAIN();
