// The report dispatcher on two recorded replies of the device-manager
// library stand-in: a configuration report of 72 values stored into a
// settings database, and a large inquiry report (about 25 KB), beside
// pugixml parsing the same texts and walking their trees.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "bench/bench_pugi.h"
#include "db/db_cdatabase.h"
#include "dev/dp/dp_cdispatch.h"
#include "os/os_cosmem.h"

namespace {

COsMem s_mem(OS_MEM_METHOD_MALLOC, 0);

std::string Recorded(const char* a_szName) {
  std::ifstream in(std::string(DRV_SOURCE_DIR) + "/tests/fuzz/corpus/dispatch/" + a_szName, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const std::string s_config = Recorded("recorded_reportconfig");
const std::string s_inquiry = Recorded("recorded_reportinquiry_large");

// The configuration report stores into a database; the inquiry report's
// one handler hands its text to the database, which keeps it once: the
// inquiry is parsed without a database, its walk and handler calls only.
void OurProcess(benchmark::State& a_state, const std::string& a_text, bool a_blDatabase) {
  CDatabase database;
  CDispatch dispatch;
  if (a_text.empty() || dispatch.SetupDispatchTemplate() != OS_STS_SUCCESS) {
    a_state.SkipWithError("no text or no grammar");
    return;
  }
  for (auto _ : a_state) {
    EDPSTS edpsts =
        dispatch.Process(a_text.c_str(), a_blDatabase ? &database : (CDatabase*)nullptr, false, DB_FIRMWARE_ADF);
    benchmark::DoNotOptimize(edpsts);
  }
  a_state.SetBytesProcessed((int64_t)a_state.iterations() * (int64_t)a_text.size());
}

void BM_ReportConfig72_OurProcess(benchmark::State& s) { OurProcess(s, s_config, true); }
void BM_ReportConfig72_PugixmlAndWalk(benchmark::State& s) { PugiParseAndWalk(s, s_config); }
void BM_ReportInquiry25K_OurProcess(benchmark::State& s) { OurProcess(s, s_inquiry, false); }
void BM_ReportInquiry25K_PugixmlAndWalk(benchmark::State& s) { PugiParseAndWalk(s, s_inquiry); }

BENCHMARK(BM_ReportConfig72_OurProcess);
BENCHMARK(BM_ReportConfig72_PugixmlAndWalk);
BENCHMARK(BM_ReportInquiry25K_OurProcess);
BENCHMARK(BM_ReportInquiry25K_PugixmlAndWalk);

}  // namespace

BENCHMARK_MAIN();
