// The host's get and set commands on their whole road through the driver
// object's DriverEntry with a session open on the simulated duplex model
// (interface lock, device lock, parse, state check, handlers, reply): a
// <get> of one setting beside pugixml parsing the same task text, one
// <set>, a <setmany> of 50 sets, tasks of 1, 4 and 16 MB repeating one
// <get> or made of elements the grammar does not describe, and a task after
// a declaration of 80,000 properties (0.87 MB), each beside pugixml parsing
// the same text.  The model's device-manager and
// image-processing stand-ins run from a private folder, as a host's
// installation holds them.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <pugixml.hpp>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/bench_folder.h"
#include "bench/bench_largetext.h"
#include "bench/bench_pugi.h"
#include "drv/driverentry.h"
#include "drv/drv_cdriver.h"
#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

namespace {

const char kModel[] = "simduplex";

std::string Task(int a_iId, const std::string& a_body) {
  char envelope[96];
  snprintf(envelope, sizeof envelope, "<task bytes='00000000000000000000' id='%020d' reply='00000000000000000000'>\n",
           a_iId);
  return envelope + a_body + "</task>\n";
}

bool Copy(const std::string& a_from, const std::string& a_to) {
  std::error_code error;
  return std::filesystem::copy_file(a_from, a_to, std::filesystem::copy_options::overwrite_existing, error);
}

// The platform objects in a private folder (no debug log), the model's
// stand-ins where the device layer looks for them, and the driver with its
// interface opened and a session begun.
class Session {
 public:
  Session() {
    m_root = BenchTempFolder("/tmp/bench_driverentryXXXXXX");
    if (m_root.empty()) return;
    const std::string built = std::filesystem::path(DRV_LIBRARY_PATH).parent_path();
    const std::string system = m_root + "/system", lib = system + "/" + kModel + "/lib";
    std::filesystem::create_directories(lib);
    std::filesystem::create_directories(m_root + "/logs");
    if (!Copy(built + "/sim/devicelib/libdevicelib.so", lib + "/device.so") ||
        !Copy(built + "/sim/zibro/zibro.so", lib + "/zibro.so"))
      return;
    setenv("VSQ_SHGETFOLDERPATH", m_root.c_str(), 1);
    g_poslog = new COsLog("drv", (m_root + "/drv.log").c_str(), 0, nullptr);
    g_posmem = new COsMem(OS_MEM_METHOD_MALLOC, 1);
    DrvCfgWriteDefaults();
    char arguments[256];
    OsCfgVersion version = {};
    if (!DrvCfgArguments(arguments, sizeof arguments)) return;
    m_pcfg = new COsCfg("drv", OS_CFG_ENTITY_UTILITY, arguments, &version, false, nullptr);
    m_texts[0] = m_root + "/logs";
    m_texts[1] = system;
    m_texts[2] = m_root + "/common";
    m_texts[3] = m_root + "/user";
    m_texts[4] = m_root + "/root";
    m_pcfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_DRIVERPATH, DRV_LIBRARY_PATH);
    m_pcfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY, m_texts[0].c_str());
    m_pcfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_SYSTEMDIRECTORY, m_texts[1].c_str());
    m_pcfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_ROOTCOMMONDIRECTORY, m_texts[2].c_str());
    m_pcfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_USERROOTDIRECTORY, m_texts[3].c_str());
    // The device data (device file, history) and the device lock files stay
    // inside the private folder too.
    for (unsigned int tag : {OS_CFGTAG_ROOTPATH, OS_CFGTAG_ROOTPATHSHARED, OS_CFGTAG_LEGACYROOTPATH})
      m_pcfg->Set(OS_CFGSECTION_MAIN, tag, m_texts[4].c_str());
    m_pcfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_COMMONDIRECTORY, m_texts[2].c_str());
    m_pcfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL, kModel);
    m_pcfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORY, kModel);
    m_pdriver = new CDriver(&m_pdevdata);
    m_blReady = m_pdriver->IsCreated() &&
                Succeeds(Task(1, std::string("<interfaceopen><callername>bench</callername><simulate><simulation>on"
                                             "</simulation><simmodel>") +
                                     kModel + "</simmodel></simulate></interfaceopen>")) &&
                Succeeds(Task(2, "<sessionbegin/>"));
  }
  ~Session() {
    if (m_pdriver) Run(Task(99, "<interfaceclose/>"));
    delete m_pdriver;
    delete m_pcfg;
    std::error_code error;
    if (!m_root.empty()) std::filesystem::remove_all(m_root, error);
  }

  bool Ready() const { return m_blReady; }
  const char* Run(const std::string& a_task) {
    const char* reply = nullptr;
    m_pdriver->DriverEntry(a_task.c_str(), &reply);
    return reply;
  }
  bool Succeeds(const std::string& a_task) {
    const char* reply = Run(a_task);
    return reply && strstr(reply, "<status>success</status>");
  }

 private:
  std::string m_root;
  // The store keeps the pointers it is given.
  std::string m_texts[5];
  COsCfg* m_pcfg = nullptr;
  CDevData* m_pdevdata = nullptr;
  CDriver* m_pdriver = nullptr;
  bool m_blReady = false;
};

Session& Shared() {
  static Session* s_psession = new Session();
  return *s_psession;
}

std::string GetTask() { return Task(10, "\t<get>\n\t\t<id>imageresolutionx</id>\n\t</get>\n"); }
std::string SetTask(int a_iValue) {
  return "\t<set>\n\t\t<id>colorbrightness</id>\n\t\t<valuecurrent>" + std::to_string(a_iValue) +
         "</valuecurrent>\n\t</set>\n";
}
std::string SetManyTask(int a_iBase) {
  std::string body = "\t<setmany>\n";
  for (int i = 0; i < 50; ++i) body += SetTask((a_iBase + i) % 50);
  return Task(12, body + "\t</setmany>\n");
}

void RunTasks(benchmark::State& a_state, const std::string& a_first, const std::string& a_second) {
  Session& session = Shared();
  BenchTaskPair(a_state, session.Ready() && session.Succeeds(a_first) && session.Succeeds(a_second), a_first,
                a_second, [&](const std::string& a_task) { return session.Run(a_task); });
}

void BM_GetTask_DriverEntry(benchmark::State& a_state) { RunTasks(a_state, GetTask(), GetTask()); }
BENCHMARK(BM_GetTask_DriverEntry);
void BM_GetTask_PugixmlParse(benchmark::State& a_state) { PugiParseTask(a_state, GetTask()); }
BENCHMARK(BM_GetTask_PugixmlParse);

void BM_SetTask_DriverEntry(benchmark::State& a_state) {
  RunTasks(a_state, Task(11, SetTask(10)), Task(11, SetTask(20)));
}
BENCHMARK(BM_SetTask_DriverEntry);
void BM_SetTask_PugixmlParse(benchmark::State& a_state) { PugiParseTask(a_state, Task(11, SetTask(10))); }
BENCHMARK(BM_SetTask_PugixmlParse);

void BM_SetMany50_DriverEntry(benchmark::State& a_state) { RunTasks(a_state, SetManyTask(0), SetManyTask(1)); }
BENCHMARK(BM_SetMany50_DriverEntry);
void BM_SetMany50_PugixmlParse(benchmark::State& a_state) { PugiParseTask(a_state, SetManyTask(0)); }
BENCHMARK(BM_SetMany50_PugixmlParse);

// One task repeating a <get> to the size in MB.
std::string ManyGetsTask(int a_iMegabytes) {
  return Task(13, BenchRepeated("<get><id>contrast</id></get>", ((size_t)a_iMegabytes << 20) - 128));
}

// One task of elements the grammar does not describe, to the size in MB,
// before one <get>.
std::string ManyUnknownTask(int a_iMegabytes) {
  return Task(15, BenchRepeated("<nosuchcommand/>", ((size_t)a_iMegabytes << 20) - 160) +
                      "<get><id>contrast</id></get>");
}

// A one-<get> task after a declaration of 80,000 properties.
std::string DeclaredTask() { return BenchDeclaration(SIZE_MAX, 80000) + Task(14, "<get><id>contrast</id></get>"); }

// Each size runs once: in a program of its own (--benchmark_filter), that
// once is the first large task the driver meets, whose arrays grow.
void RunOnce(benchmark::State& a_state, const std::string& a_task) {
  Session& session = Shared();
  if (!session.Ready()) {
    a_state.SkipWithError("no session");
    return;
  }
  for (auto _ : a_state) {
    if (!session.Succeeds(a_task)) {
      a_state.SkipWithError("the task did not succeed");
      return;
    }
  }
  a_state.SetBytesProcessed(a_state.iterations() * (int64_t)a_task.size());
}

void BM_ManyGets_DriverEntry(benchmark::State& a_state) { RunOnce(a_state, ManyGetsTask((int)a_state.range(0))); }
BENCHMARK(BM_ManyGets_DriverEntry)->Apply(BenchLargeSizes)->Iterations(1);
void BM_ManyGets_PugixmlParse(benchmark::State& a_state) {
  PugiParseTask(a_state, ManyGetsTask((int)a_state.range(0)));
}
BENCHMARK(BM_ManyGets_PugixmlParse)->Apply(BenchLargeSizes);

void BM_ManyUnknown_DriverEntry(benchmark::State& a_state) {
  RunOnce(a_state, ManyUnknownTask((int)a_state.range(0)));
}
BENCHMARK(BM_ManyUnknown_DriverEntry)->Apply(BenchLargeSizes)->Iterations(1);
void BM_ManyUnknown_PugixmlParse(benchmark::State& a_state) {
  PugiParseTask(a_state, ManyUnknownTask((int)a_state.range(0)));
}
BENCHMARK(BM_ManyUnknown_PugixmlParse)->Apply(BenchLargeSizes);

void BM_Declared80000_DriverEntry(benchmark::State& a_state) { RunOnce(a_state, DeclaredTask()); }
BENCHMARK(BM_Declared80000_DriverEntry)->Iterations(1)->Unit(benchmark::kMillisecond);
void BM_Declared80000_PugixmlParse(benchmark::State& a_state) {
  const std::string task = DeclaredTask();
  for (auto _ : a_state) {
    pugi::xml_document document;
    benchmark::DoNotOptimize(document.load_string(task.c_str(), pugi::parse_default | pugi::parse_declaration));
  }
  a_state.SetBytesProcessed(a_state.iterations() * (int64_t)task.size());
}
BENCHMARK(BM_Declared80000_PugixmlParse)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The session opens before the first measure, so that a profile of the
  // run can leave its opening out.
  Shared();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The session ends and its folder goes.
  delete &Shared();
  return 0;
}
