// A duplex batch through the device layer whose pages the device-manager
// stand-in reads from its scanner through the driver's device access: each
// page asked for on the bulk-out pipe and read on the bulk-in pipe from the
// OpenUSB stand-in, then through the component stand-in and the output
// queue to the caller.  Beside it, the same bytes written to files with
// plain write(), in the same program.  Needs root to put the OpenUSB
// stand-in where device access loads it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>

#include "bench/bench_openusb.h"
#include "bench/bench_scanpipeline.h"

namespace {

using benchpipeline::Pipeline;

const int kSheets = 2;

// The device table lives in a private folder of its own: the scanner must
// be attached before the pipeline opens the device layer.
struct OverUsb {
  OverUsb()
      : szFolder(Folder()),
        szFailed(benchusb::AttachScanner(BenchBuildFolder(), szFolder + "/devices.txt")),
        pipeline(kSheets) {}
  ~OverUsb() {
    unlink((szFolder + "/devices.txt").c_str());
    rmdir(szFolder.c_str());
  }
  static std::string Folder() {
    char folder[] = "/tmp/drvbench-usb.XXXXXX";
    return mkdtemp(folder) ? folder : "/nonexistent";
  }
  std::string szFolder;
  const char* szFailed;
  Pipeline pipeline;
};

OverUsb& Instance() {
  static OverUsb s_over;
  return s_over;
}

long long BatchBytes() {
  static long long s_bytes = !Instance().szFailed && Instance().pipeline.Ready() ? Instance().pipeline.Scan() : -1;
  return s_bytes;
}

void BM_DuplexBatchPagesOverUsb(benchmark::State& a_state) {
  if (Instance().szFailed || BatchBytes() <= 0) {
    a_state.SkipWithError(Instance().szFailed ? Instance().szFailed : Instance().pipeline.Failed());
    return;
  }
  long long bytes = 0;
  for (auto _ : a_state) bytes += Instance().pipeline.Scan();
  a_state.SetBytesProcessed(bytes);
  a_state.counters["sheets"] = benchmark::Counter((double)kSheets * a_state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DuplexBatchPagesOverUsb)->UseRealTime()->Unit(benchmark::kMillisecond);

// The reference: the device's and the component's files of one batch,
// written with write().
void BM_PlainWriteSameBytes(benchmark::State& a_state) {
  const long long bytes = BatchBytes();
  if (bytes <= 0) {
    a_state.SkipWithError("no batch to compare with");
    return;
  }
  for (auto _ : a_state) Instance().pipeline.WritePlain(bytes * 2, kSheets * 4);
  a_state.SetBytesProcessed(bytes * 2 * a_state.iterations());
}
BENCHMARK(BM_PlainWriteSameBytes)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
