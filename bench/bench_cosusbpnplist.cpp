// An unchanged poll of the shared plug-and-play list (file lock, read of
// every slot, dead-slot test, comparison) for 1, 16, 128 and 585 slots,
// beside one plain pread of the same file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "os/os_coscfg.h"
#include "os/os_cosmem.h"
#include "os/os_cosusbpnplist.h"

namespace {

COsMem s_mem(OS_MEM_METHOD_MALLOC, 0);

// A folder of its own per slot count, with a list file as the owners of
// its entries leave it: the entries written at their slots and each slot's
// lock held on a descriptor that is not the watcher's, as other processes
// hold theirs.  Writing the file directly keeps the set-up linear; a list
// object per entry would read the whole file for every entry it adds.
struct Fixture {
  static constexpr size_t kSlotSize = 4096;
  static constexpr size_t kStride = kSlotSize + 8;
  std::string folder;
  COsCfg* pcfg = nullptr;
  int fdOwners = -1;
  std::unique_ptr<COsUsbPnpList> watcher;

  explicit Fixture(int a_iSlots) {
    char path[] = "/tmp/benchpnpXXXXXX";
    folder = mkdtemp(path);
    // The layout the configuration works out stays inside the bench's folder.
    setenv("VSQ_SHGETFOLDERPATH", folder.c_str(), 1);
    OsCfgVersion version = {};
    pcfg = new COsCfg("benchpnp", OS_CFG_ENTITY_UTILITY, nullptr, &version, false, nullptr);
    g_poscfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_ROOTCOMMONDIRECTORY, folder.c_str());
    WriteOwnedList(a_iSlots);
    watcher = std::make_unique<COsUsbPnpList>(nullptr, nullptr, nullptr);
    // Each report names at most 256 additions: a long list is reported
    // over several polls.
    std::vector<char> report(65536, 1);
    for (int i = 0; i < 8 && report[0]; ++i) watcher->Poll(report.data(), 65535, true, true);
  }
  ~Fixture() {
    watcher.reset();
    if (fdOwners >= 0) close(fdOwners);
    unlink((folder + "/pnp.list").c_str());
    rmdir(folder.c_str());
    delete pcfg;
  }

  void WriteOwnedList(int a_iSlots) {
    static const char kHeader[] =
        "<header><version>1</version><slotsize>4096</slotsize><locksize>8</locksize></header>";
    std::vector<char> file((size_t)a_iSlots * kStride, 0);
    if (a_iSlots == 1) file.resize(kSlotSize + 1);
    memcpy(file.data() + 8, kHeader, sizeof(kHeader) - 1);
    for (int i = 1; i < a_iSlots; ++i) {
      std::string entry = "<device><model>Model S" + std::to_string(i % 7) + "</model><devicefilename>dev" +
                          std::to_string(i) + "</devicefilename><serialnumber>" + std::to_string(100000 + i) +
                          "</serialnumber><usb></usb></device>";
      memcpy(file.data() + (size_t)i * kStride + 8, entry.data(), entry.size());
    }
    fdOwners = open((folder + "/pnp.list").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fdOwners < 0 || pwrite(fdOwners, file.data(), file.size(), 0) != (ssize_t)file.size()) abort();
    for (int i = 1; i < a_iSlots; ++i) {
      struct flock fl = {};
      fl.l_type = F_WRLCK;
      fl.l_whence = SEEK_SET;
      fl.l_start = (off_t)((size_t)i * kStride);
      fl.l_len = 1;
      if (fcntl(fdOwners, F_OFD_SETLK, &fl) != 0) abort();
    }
  }
};

// Filling a long list costs far more than measuring it: each slot count's
// fixture serves both the poll and its reference, which run one after the
// other.
Fixture& FixtureFor(int a_iSlots) {
  static std::unique_ptr<Fixture> s_fixture;
  static int s_iSlots = 0;
  if (!s_fixture || s_iSlots != a_iSlots) {
    s_fixture.reset();
    s_fixture = std::make_unique<Fixture>(a_iSlots);
    s_iSlots = a_iSlots;
  }
  return *s_fixture;
}

void BM_PnpListUnchangedPoll(benchmark::State& a_state) {
  Fixture& fixture = FixtureFor((int)a_state.range(0));
  std::vector<char> report(65536);
  for (auto _ : a_state) {
    fixture.watcher->Poll(report.data(), 65535, true, true);
    benchmark::DoNotOptimize(report.data());
  }
  if (report[0]) {
    fprintf(stderr, "%.300s\n", report.data());
    a_state.SkipWithError("an unchanged poll reported a change");
  }
}

// Reference: the same file read whole with one pread.
void BM_PlainPreadSameFile(benchmark::State& a_state) {
  Fixture& fixture = FixtureFor((int)a_state.range(0));
  int fd = open((fixture.folder + "/pnp.list").c_str(), O_RDONLY | O_CLOEXEC);
  struct stat sb;
  fstat(fd, &sb);
  std::vector<char> buffer((size_t)sb.st_size + 1);
  for (auto _ : a_state) {
    benchmark::DoNotOptimize(pread(fd, buffer.data(), (size_t)sb.st_size, 0));
  }
  close(fd);
}

// Each slot count's poll beside its reference.
BENCHMARK(BM_PnpListUnchangedPoll)->Arg(1);
BENCHMARK(BM_PlainPreadSameFile)->Arg(1);
BENCHMARK(BM_PnpListUnchangedPoll)->Arg(16);
BENCHMARK(BM_PlainPreadSameFile)->Arg(16);
BENCHMARK(BM_PnpListUnchangedPoll)->Arg(128);
BENCHMARK(BM_PlainPreadSameFile)->Arg(128);
BENCHMARK(BM_PnpListUnchangedPoll)->Arg(585);
BENCHMARK(BM_PlainPreadSameFile)->Arg(585);

}  // namespace

BENCHMARK_MAIN();
