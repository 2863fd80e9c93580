// The driver assistant on the scan thread's road.  An offer outside a
// user-action episode, which every output image pays, beside an
// uncontended std::mutex lock and unlock; and a showimage offer in an
// episode, which composes the task and hands it to the writer thread that
// sends it to the assistpanel stand-in, beside a write of the same bytes
// to a Unix socket pair that a thread drains.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_platform.h"
#include "db/db_cdatabase.h"
#include "drv/drv_cdrvassistant.h"
#include "drv/drv_cdrvassistantimpl.h"

namespace {

const std::string kImage =
    "\t<reportimage>\n\t\t<imagefilename>/tmp/images/sheet0004_front.tif</imagefilename>\n"
    "\t\t<imageformat>rgb_24</imageformat>\n\t\t<imagewidth>2550</imagewidth>\n\t\t<imagelength>3300</imagelength>\n"
    "\t\t<cameratype>front</cameratype>\n" + std::string(400, ' ') + "\n\t</reportimage>\n";
const char kShow[] = "\t<reportstatus>\n\t\t<useraction>show</useraction>\n\t</reportstatus>\n";

void BM_AssistantOfferOutsideEpisode(benchmark::State& a_state) {
  CDrvAssistant assistant(nullptr, nullptr);
  CDrvAssistantActionUserAction record(DEV_STS_SUCCESS, kImage.c_str(), nullptr);
  for (auto _ : a_state) benchmark::DoNotOptimize(assistant.Action(DRV_ASSISTANTACTION_USERACTION, &record));
  a_state.SetItemsProcessed(a_state.iterations());
}
BENCHMARK(BM_AssistantOfferOutsideEpisode);

void BM_StdMutexLockUnlock(benchmark::State& a_state) {
  std::mutex mutex;
  for (auto _ : a_state) {
    mutex.lock();
    benchmark::ClobberMemory();
    mutex.unlock();
  }
  a_state.SetItemsProcessed(a_state.iterations());
}
BENCHMARK(BM_StdMutexLockUnlock);

void BM_AssistantShowImageOffer(benchmark::State& a_state) {
  static std::string s_folder;
  static COsCfg* s_pcfg = BenchDriverPlatform("/tmp/bench_cdrvassistant.XXXXXX", &s_folder);
  if (!s_pcfg) {
    a_state.SkipWithError("no platform");
    return;
  }
  // The ready event is a named one: it lives in the shared folder, which
  // both sides of shared-memory channels must agree on.
  const std::string common = s_folder + "/common";
  mkdir(common.c_str(), 0755);
  s_pcfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_ROOTCOMMONDIRECTORY, common.c_str());
  s_pcfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_DRIVERPATH, DRV_LIBRARY_PATH);
  setenv("SCANPANEL_COMMONDIR", common.c_str(), 1);
  // The stand-in keeps every image and never ends one.
  const std::string script = s_folder + "/assistant.txt";
  FILE* file = fopen(script.c_str(), "w");
  if (file) {
    fputs("imageend never\n", file);
    fclose(file);
  }
  setenv("ASSISTPANEL_SCRIPT", script.c_str(), 1);
  CDatabase database;
  database.SetModelName(DB_FIRMWARE_ADF, "simduplex");
  CDrvAssistantImpl body(&database, nullptr, DRV_ASSISTPANEL_PATH);
  if (body.Action(DRV_ASSISTANTACTION_SCANBEGIN, nullptr) != 0 || body.WaitForDrvAssistant(60000) != 0) {
    a_state.SkipWithError("the assistant did not start");
    return;
  }
  CDrvAssistantActionUserAction record(DEV_STS_SUCCESS, kImage.c_str(), kShow);
  for (auto _ : a_state) {
    if (body.Action(DRV_ASSISTANTACTION_USERACTION, &record) != DRV_ASSISTANT_TAKEN) {
      a_state.SkipWithError("the offer was not taken");
      break;
    }
  }
  body.Action(DRV_ASSISTANTACTION_SCANEND, nullptr);
  a_state.SetItemsProcessed(a_state.iterations());
}
BENCHMARK(BM_AssistantShowImageOffer)->UseRealTime();

// The reference: the showimage task's bytes written to a socket pair whose
// other end a thread reads.
void BM_SocketPairWrite(benchmark::State& a_state) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
    a_state.SkipWithError("no socket pair");
    return;
  }
  const std::string task =
      "<task bytes='00000000000000000000' id='00000000000000000003' reply='00000000000000000000'>\n\t<showimage>" +
      kImage.substr(kImage.find("<reportimage>") + 13) + "</showimage>\n</task>";
  std::thread drain([&] {
    std::vector<char> buffer(65536);
    while (recv(fds[1], buffer.data(), buffer.size(), 0) > 0) {
    }
  });
  for (auto _ : a_state) {
    if (send(fds[0], task.data(), task.size(), MSG_NOSIGNAL) <= 0) break;
  }
  shutdown(fds[0], SHUT_RDWR);
  drain.join();
  close(fds[0]);
  close(fds[1]);
  a_state.SetItemsProcessed(a_state.iterations());
}
BENCHMARK(BM_SocketPairWrite)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
