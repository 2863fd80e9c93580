// One command of the image-processing link, sent and its reply read and
// parsed: to the component stand-in loaded in this process, and through
// its helper program over message queues and over TCP; beside the same
// task and reply bytes bounced over a Unix socket pair between two
// threads, in the same program.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <ftw.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "bench/bench_self.h"
#include "db/db_cdatabase.h"
#include "dev/dev_cdevzibro.h"
#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosxmltask.h"

namespace {

const std::string kReport = "<reportimage><cameraid>front</cameraid><imagefilename>img0001.tif</imagefilename>" +
                            std::string(480, ' ') + "</reportimage>";

bool Copy(const std::string& a_from, const std::string& a_to, mode_t a_mode) {
  std::ifstream in(a_from, std::ios::binary);
  std::ofstream out(a_to, std::ios::binary | std::ios::trunc);
  out << in.rdbuf();
  out.close();
  return in.good() && chmod(a_to.c_str(), a_mode) == 0;
}

int Remove(const char* a_szPath, const struct stat*, int, struct FTW*) { return remove(a_szPath); }

// The platform objects a driver process has, rooted in a private folder,
// with the component and its helper installed in a model folder.
class Installation {
 public:
  Installation() {
    char folder[] = "/tmp/drvbench.XXXXXX";
    m_root = mkdtemp(folder) ? folder : "";
    m_log = std::make_unique<COsLog>("zibrobench", (m_root + "/bench.log").c_str(), 0, nullptr);
    g_poslog = m_log.get();
    g_posmem = m_mem = new COsMem(OS_MEM_METHOD_MALLOC, 1);
    OsCfgVersion version = {};
    m_cfg = std::make_unique<COsCfg>("zibrobench", OS_CFG_ENTITY_UTILITY, nullptr, &version, false, nullptr);
    std::string lib = m_root + "/system/simduplex/lib";
    for (const std::string& dir : {m_root + "/system", m_root + "/system/simduplex", lib, m_root + "/logs"})
      mkdir(dir.c_str(), 0755);
    std::string built = BenchBuildFolder() + "/sim/zibro/";
    m_blReady = Copy(built + "zibro.so", lib + "/zibro.so", 0644) && Copy(built + "quorin", lib + "/quorin", 0755);
    std::ofstream(lib + "/zibro.ini") << "record=0\n";
    Set(OS_CFGTAG_SYSTEMDIRECTORY, m_root + "/system");
    Set(OS_CFGTAG_MODELDIRECTORYREAL, "simduplex");
    Set(OS_CFGTAG_LOGDIRECTORY, m_root + "/logs");
    Set(OS_CFGTAG_APPLICATION, "/usr/bin/scanapp");
    m_database = std::make_unique<CDatabase>();
    m_szLibrary = lib + "/zibro.so";
  }
  ~Installation() {
    m_database.reset();
    m_cfg.reset();
    g_poslog = nullptr;
    m_log.reset();
    if (!m_root.empty()) nftw(m_root.c_str(), Remove, 16, FTW_DEPTH | FTW_PHYS);
  }
  void Set(unsigned int a_u32Tag, const std::string& a_value) {
    m_values.push_back(a_value);
    m_cfg->Set(OS_CFGSECTION_MAIN, a_u32Tag, m_values.back().c_str());
  }
  bool Ready() const { return m_blReady; }
  CDatabase* Database() { return m_database.get(); }
  const std::string& Library() const { return m_szLibrary; }

 private:
  std::string m_root;
  std::unique_ptr<COsLog> m_log;
  COsMem* m_mem = nullptr;
  std::unique_ptr<COsCfg> m_cfg;
  std::unique_ptr<CDatabase> m_database;
  std::deque<std::string> m_values;
  std::string m_szLibrary;
  bool m_blReady = false;
};

// Made once; its folder goes when the program ends.
Installation& Install() {
  static Installation s_installation;
  return s_installation;
}

// The link loaded with the given call mode and transport, then one setinput
// per iteration.
void RoundTrips(benchmark::State& a_state, const char* a_szCall, const char* a_szTransport) {
  Installation& installation = Install();
  if (!installation.Ready()) {
    a_state.SkipWithError("the stand-ins were not built");
    return;
  }
  installation.Set(OS_CFGTAG_FORCE_ZIBROCALL, a_szCall);
  installation.Set(OS_CFGTAG_FORCE_GUISOCKETS, a_szTransport);
  CDevZibro link(installation.Database());
  link.CheckForZibroInterfaceOpen();
  if (link.Load(DB_FIRMWARE_ADF) != OS_STS_SUCCESS) {
    a_state.SkipWithError("the component did not load");
    return;
  }
  for (auto _ : a_state) {
    if (link.SetInput(kReport.c_str()) != OS_STS_SUCCESS) {
      a_state.SkipWithError("setinput failed");
      break;
    }
  }
  link.Unload(DB_FIRMWARE_ADF);
  a_state.SetItemsProcessed(a_state.iterations());
}

void BM_CDevZibroInProcess(benchmark::State& a_state) { RoundTrips(a_state, "1", "0"); }
BENCHMARK(BM_CDevZibroInProcess)->UseRealTime();

void BM_CDevZibroQuorinMessageQueue(benchmark::State& a_state) { RoundTrips(a_state, "3", "0"); }
BENCHMARK(BM_CDevZibroQuorinMessageQueue)->UseRealTime();

void BM_CDevZibroQuorinTcp(benchmark::State& a_state) { RoundTrips(a_state, "3", "1"); }
BENCHMARK(BM_CDevZibroQuorinTcp)->UseRealTime();

bool WriteAll(int a_fd, const std::string& a_bytes) {
  for (size_t sent = 0; sent < a_bytes.size();) {
    ssize_t n = write(a_fd, a_bytes.data() + sent, a_bytes.size() - sent);
    if (n <= 0) return false;
    sent += (size_t)n;
  }
  return true;
}

bool ReadExactly(int a_fd, std::string* a_pbuffer, size_t a_size) {
  a_pbuffer->resize(a_size);
  for (size_t got = 0; got < a_size;) {
    ssize_t n = read(a_fd, &(*a_pbuffer)[got], a_size - got);
    if (n <= 0) return false;
    got += (size_t)n;
  }
  return true;
}

// The reference: the same setinput task and the stand-in's reply to it,
// written and read back over a socket pair whose far end echoes the reply.
void BM_SocketPairPingPong(benchmark::State& a_state) {
  Installation& installation = Install();
  COsXmlTask task;
  task.StartTask(1, 0, nullptr);
  task.StartCommand("setinput", 1);
  std::string body = kReport.substr(13, kReport.size() - 13 - 14);
  task.AddPassThrough(body.c_str(), body.size(), 2);
  task.FinalizeCommand("setinput");
  task.FinalizeTask();
  std::string request = task.GetTaskBuffer();
  void* library = dlopen(installation.Library().c_str(), RTLD_NOW | RTLD_LOCAL);
  auto entry = library ? (char* (*)(const char*))dlsym(library, "ZibEntry") : nullptr;
  if (!entry) {
    a_state.SkipWithError("the stand-in did not load");
    return;
  }
  std::string reply = entry(request.c_str());
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
    a_state.SkipWithError("no socket pair");
    return;
  }
  std::thread far([&] {
    std::string got;
    while (ReadExactly(fds[1], &got, request.size()) && WriteAll(fds[1], reply)) {
    }
  });
  std::string got;
  for (auto _ : a_state) {
    if (!WriteAll(fds[0], request) || !ReadExactly(fds[0], &got, reply.size())) {
      a_state.SkipWithError("ping-pong failed");
      break;
    }
  }
  shutdown(fds[0], SHUT_RDWR);
  far.join();
  close(fds[0]);
  close(fds[1]);
  dlclose(library);
  a_state.SetItemsProcessed(a_state.iterations());
}
BENCHMARK(BM_SocketPairPingPong)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
