// One GUI command's round trip through the GUI bridge: a framed task
// written by the GUI's side, read and cut by the reader thread, dispatched,
// answered "badcmd" and written back by the writer thread, on TCP and on
// message queues.  The reference is an echo over a Unix socket pair of the
// same bytes: the task one way, a reply of the same length back.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "db/db_cdatabase.h"
#include "drv/driverentry.h"
#include "drv/drv_cdrvguiframing.h"
#include "drv/drv_cdrvguiimpl.h"
#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cossocket.h"
#include "bench/bench_platform.h"
#include "sim/scanpanel/panelchannel.h"

namespace {

const char kBody[] = "\n\t<nosuchcommand/>\n";
const char kReplyTail[] = "</task>";

// The GUI's task, framed as the GUI frames it.
std::string GuiTask(long long a_i64Id) {
  char head[128];
  snprintf(head, sizeof head, "<task bytes='%s' id='%020lld' reply='00000000000000000000'>",
           g_szGuiLengthPlaceholder, a_i64Id);
  std::string text = std::string(head) + kBody + "</task>";
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back(0);
  DrvGuiFrameFill(buffer.data(), a_i64Id);
  return buffer.data();
}

// The platform objects, a database that knows its model, and the stand-in
// GUI program left idle: the benchmark itself takes the GUI's channels.
struct Platform {
  std::string folder, script, common, kind;
  COsCfg* pcfg = nullptr;
  CDatabase* pdatabase = nullptr;
  Platform() {
    pcfg = BenchDriverPlatform("/tmp/bench_cdrvgui.XXXXXX", &folder);
    if (!pcfg) return;
    common = folder + "/common";
    mkdir(common.c_str(), 0755);
    pcfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_ROOTCOMMONDIRECTORY, common.c_str());
    pcfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_DRIVERPATH, DRV_LIBRARY_PATH);
    script = folder + "/idle.txt";
    FILE* file = fopen(script.c_str(), "w");
    if (file) {
      fputs("idle\n", file);
      fclose(file);
    }
    setenv("SCANPANEL_SCRIPT", script.c_str(), 1);
    pdatabase = new CDatabase();
    pdatabase->SetModelName(DB_FIRMWARE_ADF, "bench");
  }
  static Platform& Get() {
    static Platform* s_pplatform = new Platform();
    return *s_pplatform;
  }
};

// Reads until a whole reply ends the received bytes.
bool ReadReply(COsSocket* a_psocket, std::vector<char>* a_pbuffer) {
  size_t held = 0;
  for (;;) {
    unsigned long count = 0;
    const EOSSTS sts =
        a_psocket->ReadString(a_pbuffer->data() + held, (unsigned long)(a_pbuffer->size() - held - 1), &count, 5000, 0);
    if (sts == (EOSSTS)12) continue;
    if (sts != OS_STS_SUCCESS) return false;
    held += count;
    size_t length = 0;
    if (DrvGuiFrameFind(a_pbuffer->data(), held, &length) == DRV_GUIFRAME_WHOLE) return true;
  }
}

void BM_GuiCommandRoundTrip(benchmark::State& a_state) {
  Platform& platform = Platform::Get();
  if (!platform.pdatabase) {
    a_state.SkipWithError("no platform");
    return;
  }
  platform.kind = std::to_string(a_state.range(0));
  platform.pcfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_GUISOCKETS, platform.kind.c_str());
  unsetenv("VSQ_UISOCKETS");
  CDrvGuiImpl gui(platform.pdatabase, nullptr, nullptr, DRV_SCANPANEL_PATH);
  if (!gui.IsConstructed() || gui.Action(DRV_GUIACTION_START, nullptr) != OS_STS_SUCCESS) {
    a_state.SkipWithError("the GUI did not start");
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!getenv("VSQ_UISOCKETS") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const char* text = getenv("VSQ_UISOCKETS");
  const std::string uisockets = text ? text : "";
  COsSocket read, write;
  const bool connected =
      read.Connect(PanelField(uisockets, "drv2gui", "address").c_str(), PanelField(uisockets, "drv2gui", "port").c_str(), "bench",
                   0, false, 0, true, false, OS_SOCKETTLS_NONE) == OS_STS_SUCCESS &&
      write.Connect(PanelField(uisockets, "gui2drv", "address").c_str(), PanelField(uisockets, "gui2drv", "port").c_str(), "bench",
                    0, false, 0, true, false, OS_SOCKETTLS_NONE) == OS_STS_SUCCESS;
  if (!connected || !gui.IsGuiRunning()) {
    a_state.SkipWithError("the channels did not connect");
    gui.Action(DRV_GUIACTION_STOP, nullptr);
    return;
  }
  // The reference reads into the same room: a read clears its buffer.
  std::vector<char> buffer(4096);
  long long id = 0;
  for (auto _ : a_state) {
    const std::string task = GuiTask(++id);
    unsigned long written = 0;
    if (write.WriteString(task.c_str(), &written, false) != OS_STS_SUCCESS || !ReadReply(&read, &buffer)) {
      a_state.SkipWithError("the round trip failed");
      break;
    }
  }
  read.Close(false);
  write.Close(false);
  gui.Action(DRV_GUIACTION_STOP, nullptr);
}
BENCHMARK(BM_GuiCommandRoundTrip)->Arg(1)->Arg(8)->UseRealTime()->ArgNames({"kind"});

// The reference: the same task one way over a Unix socket pair and a reply
// of the driver's length back, echoed by a thread.
void BM_SocketPairEcho(benchmark::State& a_state) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
    a_state.SkipWithError("no socket pair");
    return;
  }
  const std::string task = GuiTask(1);
  const std::string reply =
      std::string("<task bytes='00000000000000000118' id='00000000000000000001' reply='00000000000000000001'>\n") +
      "\t<reportstatus>\n\t\t<status>badcmd</status>\n\t</reportstatus>\n" + kReplyTail;
  std::thread echo([&] {
    std::vector<char> buffer(4096);
    for (;;) {
      size_t held = 0;
      while (held < task.size()) {
        const ssize_t n = recv(fds[1], buffer.data() + held, buffer.size() - held, 0);
        if (n <= 0) return;
        held += (size_t)n;
      }
      if (send(fds[1], reply.data(), reply.size(), MSG_NOSIGNAL) <= 0) return;
    }
  });
  std::vector<char> buffer(4096);
  for (auto _ : a_state) {
    if (send(fds[0], task.data(), task.size(), MSG_NOSIGNAL) <= 0) break;
    size_t held = 0;
    while (held < reply.size()) {
      const ssize_t n = recv(fds[0], buffer.data() + held, buffer.size() - held, 0);
      if (n <= 0) break;
      held += (size_t)n;
    }
  }
  shutdown(fds[0], SHUT_RDWR);
  echo.join();
  close(fds[0]);
  close(fds[1]);
}
BENCHMARK(BM_SocketPairEcho)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
