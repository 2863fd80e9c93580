// Bulk-in throughput of a 25 MB page through COsUsb::Ioctl, from the
// OpenUSB stand-in (asynchronous chunks completed on its own thread) and
// from the network scanner stand-in (64 KB frames over loopback TCP),
// beside memcpy of the same bytes and a plain recv loop over loopback.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "os/os_copenusb.h"
#include "os/os_cosmem.h"
#include "os/os_cossocket.h"
#include "os/os_cosusbimpl.h"
#include "bench/bench_platform.h"
#include "sim/netscanner/netscanner_launch.h"

namespace {

const size_t kPage = 25 * 1000 * 1000;

void Report(benchmark::State& a_state) { a_state.SetBytesProcessed((int64_t)a_state.iterations() * (int64_t)kPage); }

// The platform in a private folder: a network device's event channel keeps
// its files under the common directory.
void Services() {
  static std::string common;
  static COsCfg* cfg = [] {
    std::string folder;
    COsCfg* made = BenchDriverPlatform("/tmp/bench_cosusbxfer.XXXXXX", &folder);
    if (made) {
      common = folder + "/common";
      made->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_ROOTCOMMONDIRECTORY, common.c_str());
      made->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_COMMONDIRECTORY, common.c_str());
    }
    return made;
  }();
  (void)cfg;
}

// A facade whose body describes an open device on the given wire.
struct OpenDevice {
  // A session facade for no particular device, as device code makes one.
  COsUsb usb{nullptr, nullptr, nullptr, nullptr, false, OS_USBMONITORMODE_NONE, nullptr, nullptr, nullptr,
             nullptr, false, nullptr, 0, false};
  OsUsbState* st = usb.Body()->State();
  OsUsbInfo info = {};
  explicit OpenDevice(EOSUSBWIRE a_wire) {
    st->posusbinfo = &info;
    info.osusbfind.eosusbwire = a_wire;
    info.osusbfind.eosusbconnection = OS_USBCONNECTION_CONNECTED;
    for (auto& t : st->au32Timeout) t = 10000;
    st->u32Open = 1;
  }
  ~OpenDevice() {
    usb.Close(false, __FILE__, __LINE__);
    st->posusbinfo = nullptr;
  }
  // In requests of the size the device reports, as device code reads.
  bool ReadPage(std::vector<unsigned char>* a_page) {
    uint64_t request = 0;
    size_t got = 0;
    if (usb.Ioctl(OS_USBIOCTL_GETCHUNKSIZEBULKIN, nullptr, 0, reinterpret_cast<unsigned char*>(&request), 8, &got, 0) ||
        !request)
      return false;
    for (size_t at = 0; at < kPage;) {
      size_t want = kPage - at < request ? kPage - at : request;
      if (usb.Ioctl(OS_USBIOCTL_BULKIN, nullptr, 0, a_page->data() + at, want, &got, 0) != OS_STS_SUCCESS || !got)
        return false;
      at += got;
    }
    return true;
  }
};

void BM_UsbBulkInThroughIoctl(benchmark::State& a_state) {
  Services();
  OpenDevice dev(OS_USBWIRE_USB);
  dev.st->popenusb = new COpenUsb();
  if (!dev.st->popenusb->pvLibrary || !dlsym(dev.st->popenusb->pvLibrary, "openusb_sim_bytes")) {
    a_state.SkipWithError("the OpenUSB stand-in is not installed (make test installs it)");
    return;
  }
  dev.info.u32MaxBulkXfer = 256 * 1024;
  dev.info.u64DeviceHandle = 0x100;
  dev.st->osusbopen.apipe[OS_USBPIPE_BULKIN] = {OS_USBPIPE_BULKIN, 0x01, {}, 0, {}};
  std::vector<unsigned char> page(kPage);
  for (auto _ : a_state)
    if (!dev.ReadPage(&page)) return a_state.SkipWithError("bulk read failed");
  Report(a_state);
}

// The network scanner stand-in, sending its page again and again.
struct Scanner {
  NetScannerProcess process;
  int port = 0;
  Scanner() {
    if (process.Start(std::string(DRV_SOURCE_DIR) + "/sim/netscanner/netscanner.py",
                      {"--record", "/dev/null", "--no-echo", "--loop", "--page", std::to_string(kPage)}))
      port = process.Port("bulkin");
  }
};

// Reads one page from a connected descriptor with plain recv calls.
bool RecvPage(int a_fd, std::vector<unsigned char>* a_page) {
  for (size_t at = 0; at < kPage;) {
    ssize_t n = recv(a_fd, a_page->data() + at, kPage - at, 0);
    if (n <= 0) return false;
    at += (size_t)n;
  }
  return true;
}

void BM_NetBulkInThroughIoctl(benchmark::State& a_state) {
  Services();
  Scanner scanner;
  if (!scanner.port) return a_state.SkipWithError("the network scanner stand-in did not start");
  OpenDevice dev(OS_USBWIRE_ETHER);
  COsSocket* socket = new COsSocket();
  std::string port = std::to_string(scanner.port);
  if (socket->Connect("127.0.0.1", port.c_str(), "UsbPipeBulkIn", 0, true, 5000, true, false, OS_SOCKETTLS_OFF)) {
    delete socket;
    return a_state.SkipWithError("no connection to the scanner stand-in");
  }
  dev.info.aposocket[OS_USBPIPE_BULKIN] = socket;
  std::vector<unsigned char> page(kPage);
  for (auto _ : a_state)
    if (!dev.ReadPage(&page)) return a_state.SkipWithError("framed read failed");
  Report(a_state);
}

// The same stand-in read with plain recv calls, frame headers and all: what
// the stand-in itself can deliver.
void BM_PlainReadFromScannerReference(benchmark::State& a_state) {
  Scanner scanner;
  if (!scanner.port) return a_state.SkipWithError("the network scanner stand-in did not start");
  int reader = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons((uint16_t)scanner.port);
  if (connect(reader, (sockaddr*)&addr, sizeof(addr))) {
    close(reader);
    return a_state.SkipWithError("no connection to the scanner stand-in");
  }
  std::vector<unsigned char> page(kPage);
  for (auto _ : a_state)
    if (!RecvPage(reader, &page)) break;
  close(reader);
  Report(a_state);
}

void BM_MemcpyReference(benchmark::State& a_state) {
  std::vector<unsigned char> from(kPage, 7), to(kPage);
  for (auto _ : a_state) {
    memcpy(to.data(), from.data(), kPage);
    benchmark::DoNotOptimize(to.data());
  }
  Report(a_state);
}

// A writer thread sends the page over loopback TCP; the loop reads it with
// plain recv calls into the page buffer.
void BM_PlainSocketReadReference(benchmark::State& a_state) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(addr);
  bind(listener, (sockaddr*)&addr, sizeof(addr));
  listen(listener, 1);
  getsockname(listener, (sockaddr*)&addr, &len);
  int reader = socket(AF_INET, SOCK_STREAM, 0);
  connect(reader, (sockaddr*)&addr, sizeof(addr));
  int writer = accept(listener, nullptr, nullptr);
  close(listener);
  std::thread feeder([writer] {
    std::vector<unsigned char> chunk(64 * 1024, 9);
    while (send(writer, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0) {
    }
  });
  std::vector<unsigned char> page(kPage);
  for (auto _ : a_state)
    if (!RecvPage(reader, &page)) break;
  shutdown(writer, SHUT_RDWR);
  close(reader);
  feeder.join();
  close(writer);
  Report(a_state);
}

}  // namespace

BENCHMARK(BM_UsbBulkInThroughIoctl)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NetBulkInThroughIoctl)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainReadFromScannerReference)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyReference)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainSocketReadReference)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
