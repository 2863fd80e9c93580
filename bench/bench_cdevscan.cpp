// The scan pipeline: the device stand-in feeds A4 sheets at 300 dpi in
// colour on both sides, the scan thread passes each through the component
// stand-in and the output queue, and the caller takes every output with
// GetOutput and ends it with ImageEnd; each page becomes a TIFF file on
// both sides of the component.  Beside it, the same number of bytes
// written to files with plain write(), in the same program.
#include <benchmark/benchmark.h>

#include "bench/bench_scanpipeline.h"

namespace {

using benchpipeline::Pipeline;

const int kSheets = 2;

Pipeline& Instance() {
  static Pipeline s_pipeline(kSheets);
  return s_pipeline;
}

// The bytes one batch hands over, measured once.
long long BatchBytes() {
  static long long s_bytes = Instance().Ready() ? Instance().Scan() : -1;
  return s_bytes;
}

void BM_ScanPipelineDuplexColourA4(benchmark::State& a_state) {
  if (!Instance().Ready() || BatchBytes() <= 0) {
    a_state.SkipWithError(Instance().Failed());
    return;
  }
  long long bytes = 0;
  for (auto _ : a_state) bytes += Instance().Scan();
  a_state.SetBytesProcessed(bytes);
  a_state.counters["sheets"] = benchmark::Counter((double)kSheets * a_state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScanPipelineDuplexColourA4)->UseRealTime()->Unit(benchmark::kMillisecond);

// The reference: the device's and the component's files of one batch,
// written with write().
void BM_PlainWriteSameBytes(benchmark::State& a_state) {
  const long long bytes = BatchBytes();
  if (bytes <= 0) {
    a_state.SkipWithError("no batch to compare with");
    return;
  }
  for (auto _ : a_state) Instance().WritePlain(bytes * 2, kSheets * 4);
  a_state.SetBytesProcessed(bytes * 2 * a_state.iterations());
}
BENCHMARK(BM_PlainWriteSameBytes)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
