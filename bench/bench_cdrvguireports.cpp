// The GUI's settings reports: the full report of the simulated duplex
// model with every setting registered, beside the same lines built by
// std::string appends from values read beforehand (the reference); and one
// "setvalue" with its change report.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_platform.h"
#include "db/db_cdatabase.h"
#include "db/db_cdblookup.h"
#include "drv/drv_cdrvguiimpl.h"
#include "drv/drv_cdrvguireply.h"
#include "os/os_coscfg.h"
#include "os/os_cosxml.h"

namespace {

// The duplex model loaded, a GUI object without a GUI process that has
// registered every setting word.
struct Reports {
  std::string folder, words;
  CDatabase* pdatabase = nullptr;
  CDrvGuiImpl* pgui = nullptr;
  bool blReady = false;
  Reports() {
    COsCfg* cfg = BenchDriverPlatform("/tmp/bench_cdrvguireports.XXXXXX", &folder);
    if (!cfg) return;
    // The model configuration and the labels are resources of the library,
    // not of this program.
    cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_DRIVERPATH, DRV_LIBRARY_PATH);
    pdatabase = new CDatabase();
    if (pdatabase->Load(1, DB_LOADMETHOD_RESOURCE, "OsResourceGetLocal", false) != DB_STS_SUCCESS) return;
    const char inquiry[] =
        "<reportinquiry><string><id>model</id><value>simduplex</value></string><enum><id>cameratype</id>"
        "<value>front</value><value>rear</value></enum></reportinquiry>";
    pdatabase->ConfigSetString("model", "simduplex", DB_CONFIG_TARGET_ADF);
    if (!pdatabase->ConfigLoadReportInquiry(inquiry, 0, false, false, DB_FIRMWARE_ADF) ||
        !pdatabase->ConfigProcessReportInquiry(nullptr, nullptr))
      return;
    pdatabase->FixDefaultAll();
    pdatabase->SetCurrentLongFromId(DB_ID_PREVIEWMODE, 1, false);
    pgui = new CDrvGuiImpl(pdatabase, nullptr, nullptr, "scanpanel");
    std::string task = "<task id='1' reply='0'><register>";
    for (int id = 1; id < DB_ID_LAST; ++id) {
      DbLookup2* record = pdatabase->LookupEdbid((EDBID)id);
      if (record && record->szLexicon && record->szLexicon[0]) task += std::string("<id>") + record->szLexicon + "</id>";
    }
    task += "</register></task>";
    COsXml document;
    if (document.DocumentLoad(task.c_str(), (int)task.size()) != OS_STS_SUCCESS) return;
    pgui->ProcessTask(&document);
    blReady = true;
  }
  static Reports& Get() {
    static Reports* s_preports = new Reports();
    return *s_preports;
  }
};

void BM_GuiFullReport(benchmark::State& a_state) {
  Reports& reports = Reports::Get();
  if (!reports.blReady) {
    a_state.SkipWithError("no database");
    return;
  }
  std::vector<char> buffer(DRV_GUI_REPLY_SIZE);
  size_t bytes = 0;
  for (auto _ : a_state) {
    DrvGuiReply reply(buffer.data(), buffer.size());
    reports.pgui->BuildTaskGet(&reply, 7);
    bytes = reply.Length();
    benchmark::DoNotOptimize(buffer.data());
  }
  a_state.counters["bytes"] = (double)bytes;
}
BENCHMARK(BM_GuiFullReport);

// The reference: the lines of the values, containers and accesses of every
// registered setting, from texts read once beforehand, appended to a
// std::string.
void BM_StringAppendReport(benchmark::State& a_state) {
  Reports& reports = Reports::Get();
  if (!reports.blReady) {
    a_state.SkipWithError("no database");
    return;
  }
  std::vector<char> buffer(DRV_GUI_REPLY_SIZE);
  DrvGuiReply reply(buffer.data(), buffer.size());
  reports.pgui->BuildTaskGet(&reply, 7);
  // The same text cut into its lines, read beforehand.
  std::vector<std::string> lines;
  const std::string text = reply.Text();
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    const size_t stop = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(at, stop - at));
    at = stop;
  }
  for (auto _ : a_state) {
    std::string out;
    for (const std::string& line : lines) out += line;
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_StringAppendReport);

// One setvalue answered with its change report, the contrast moving
// between two values.
void BM_GuiSetValue(benchmark::State& a_state) {
  Reports& reports = Reports::Get();
  if (!reports.blReady) {
    a_state.SkipWithError("no database");
    return;
  }
  const char* word = reports.pdatabase->LookupEdbid(DB_ID_CONTRAST)->szLexicon;
  std::vector<COsXml*> documents;
  for (int value : {10, 20}) {
    const std::string task = "<task id='2' reply='0'><setvalue><id>" + std::string(word) + "</id><value>" +
                             std::to_string(value) + "</value></setvalue></task>";
    COsXml* document = new COsXml();
    document->DocumentLoad(task.c_str(), (int)task.size());
    documents.push_back(document);
  }
  size_t i = 0;
  for (auto _ : a_state) reports.pgui->ProcessTask(documents[i++ % 2]);
  for (COsXml* document : documents) delete document;
}
BENCHMARK(BM_GuiSetValue);

}  // namespace

BENCHMARK_MAIN();
