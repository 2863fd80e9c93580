// A TWAIN Direct task of 100 configure actions run on the simulated duplex
// model (read, pass 1, pass 2 with its resets, reply), beside one default
// pass of the setting rules over the model's settings in the same program:
// no outside library does this work, so the rules' own pass is the measure.
// Each configure benchmark reports its time per action and that time as a
// multiple of the default pass (ratio_per_action).
#include <benchmark/benchmark.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <time.h>

#include <string>

#include "bench/bench_platform.h"
#include "bench/bench_self.h"
#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_dbcontainer.h"
#include "drv/drv_cdrvtwaindirect.h"
#include "drv/drv_cdrvtwaindirectvendor.h"
#include "os/os_coscfg.h"
#include "os/os_cosjson.h"
#include "os/os_cosmem.h"

namespace {

const int kActions = 100;

const char kInquiry[] =
    "<reportinquiry><string><id>model</id><value>simduplex</value></string>"
    "<enum><id>cameratype</id><value>front</value><value>rear</value></enum></reportinquiry>";

struct Model {
  std::string library;
  std::string folder;
  COsCfg* pcfg = nullptr;
  CDatabase* pdatabase = nullptr;
  bool blReady = false;
};

// The database of the simulated duplex model after its session's model
// pass, its log folder (where the reply is published) in a folder of its
// own, which goes when the program ends.
Model* TheModel() {
  static Model* s_model = [] {
    Model* model = new Model();
    g_posmem = new COsMem(OS_MEM_METHOD_MALLOC, 1);
    model->library = BenchLibraryPath();
    model->folder = BenchTempFolder("/tmp/benchconfigureXXXXXX");
    if (model->folder.empty()) return model;
    setenv("VSQ_SHGETFOLDERPATH", model->folder.c_str(), 1);
    OsCfgVersion version = {};
    model->pcfg = new COsCfg("benchconfigure", OS_CFG_ENTITY_UTILITY, nullptr, &version, false, nullptr);
    model->pcfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_DRIVERPATH, model->library.c_str());
    model->pcfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY, model->folder.c_str());
    model->pdatabase = new CDatabase();
    model->blReady = model->pdatabase->Load(1, DB_LOADMETHOD_RESOURCE, "OsResourceGetLocal", false) == DB_STS_SUCCESS;
    model->pdatabase->ConfigSetString("model", "simduplex", DB_CONFIG_TARGET_ADF);
    model->pdatabase->ConfigLoadReportInquiry(kInquiry, 0, false, false, DB_FIRMWARE_ADF);
    model->blReady = model->blReady && model->pdatabase->ConfigProcessReportInquiry(nullptr, nullptr);
    model->pdatabase->FixDefaultAll();
    return model;
  }();
  return s_model;
}

// Every setting object's own default rule, once.
void DefaultPass() {
  for (CDbDatum* datum = CDbDatum::DbDatumFindFirst(); datum; datum = CDbDatum::DbDatumFindNext(datum))
    DbWithContainer(datum, [](auto* a_pdatum) { a_pdatum->FixDefault(); });
}

double ProcessSeconds() {
  timespec now = {};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

// The default pass's processor time in seconds, measured once for the
// ratios, which compare processor times as the benchmarks report them.
double DefaultPassSeconds() {
  static double s_seconds = [] {
    TheModel();
    DefaultPass();
    const int rounds = 50;
    const double start = ProcessSeconds();
    for (int i = 0; i < rounds; i++) DefaultPass();
    return (ProcessSeconds() - start) / rounds;
  }();
  return s_seconds;
}

std::string Task(const std::string& a_action) {
  std::string task = "{\"actions\":[";
  for (int i = 0; i < kActions; i++) task += (i ? "," : "") + a_action;
  return task + "]}";
}

// One stream, one source, one pixel format with two attributes: each
// action's reset takes back what the previous action wrote, so each runs
// every pass.
const std::string kChanging =
    "{\"action\":\"configure\",\"streams\":[{\"sources\":[{\"source\":\"feeder\",\"pixelFormats\":[{\"pixelFormat\":"
    "\"bw1\",\"attributes\":[{\"attribute\":\"resolution\",\"values\":[{\"value\":300}]},{\"attribute\":"
    "\"threshold\",\"values\":[{\"value\":100}]}]}]}]}]}";
// Nothing to write: each reset begins where the one before it began, which
// changed nothing, and runs no pass.
const std::string kNoChange = "{\"action\":\"configure\"}";

void RunTask(benchmark::State& a_state, const std::string& a_task) {
  Model* model = TheModel();
  if (!model->blReady) {
    a_state.SkipWithError("no dictionary or model: build libdrv.so beside this program");
    return;
  }
  const double pass = DefaultPassSeconds();
  bool ran = true;
  const double start = ProcessSeconds();
  for (auto _ : a_state) {
    COsJson json;
    CProcessSwordTask processor(model->pdatabase);
    char buffer[2048] = "";
    ran = processor.Deserialize(a_task.c_str(), kTwainDirectVendorOwn, &json) &&
          processor.ProcessAndRun(buffer, sizeof buffer) && ran;
    benchmark::DoNotOptimize(processor.GetTaskReply());
  }
  const double perAction = (ProcessSeconds() - start) / ((double)a_state.iterations() * kActions);
  if (!ran) a_state.SkipWithError("the task did not run");
  a_state.counters["per_action_us"] = perAction * 1e6;
  a_state.counters["default_pass_us"] = pass * 1e6;
  a_state.counters["ratio_per_action"] = perAction / pass;
}

void BM_DefaultPass_SettingRules(benchmark::State& a_state) {
  if (!TheModel()->blReady) {
    a_state.SkipWithError("no dictionary or model: build libdrv.so beside this program");
    return;
  }
  for (auto _ : a_state) DefaultPass();
}
BENCHMARK(BM_DefaultPass_SettingRules);

void BM_Configure100Actions_OneStream(benchmark::State& a_state) { RunTask(a_state, Task(kChanging)); }
BENCHMARK(BM_Configure100Actions_OneStream)->Unit(benchmark::kMillisecond);

void BM_Configure100Actions_NoChange(benchmark::State& a_state) { RunTask(a_state, Task(kNoChange)); }
BENCHMARK(BM_Configure100Actions_NoChange)->Unit(benchmark::kMillisecond);

// Actions the driver does not know are read and ignored: their time per
// action stays the same whatever their number.
void BM_IgnoredActions(benchmark::State& a_state) {
  Model* model = TheModel();
  if (!model->blReady) {
    a_state.SkipWithError("no dictionary or model: build libdrv.so beside this program");
    return;
  }
  const long count = a_state.range(0);
  std::string task = "{\"actions\":[";
  for (long i = 0; i < count; i++) task += std::string(i ? "," : "") + "{\"action\":\"unknownAction\"}";
  task += "]}";
  for (auto _ : a_state) {
    COsJson json;
    CProcessSwordTask processor(model->pdatabase);
    char buffer[2048] = "";
    if (processor.Deserialize(task.c_str(), kTwainDirectVendorOwn, &json)) processor.ProcessAndRun(buffer, sizeof buffer);
    benchmark::DoNotOptimize(processor.GetTaskReply());
  }
  a_state.counters["per_action"] =
      benchmark::Counter((double)count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_IgnoredActions)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
