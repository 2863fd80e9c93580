// The demo's duplex batch through DriverEntry with its pages coming over
// the driver's device access: the device-manager stand-in opens the duplex
// model's scanner through the exported COsUsb and reads each page on its
// bulk pipes from the OpenUSB stand-in; beside it, the same bytes written to
// files with plain write().  Needs root to put the OpenUSB stand-in where
// device access loads it.  The CPU column counts every thread of the
// process.
#include "bench/bench_scanbatch.h"

namespace {

benchscanbatch::ScanBench& Bench() { return benchscanbatch::ScanBench::Get(true); }

void BM_DuplexBatchPagesOverUsbThroughDriverEntry(benchmark::State& a_state) {
  benchscanbatch::DuplexBatch(a_state, Bench());
}
BENCHMARK(BM_DuplexBatchPagesOverUsbThroughDriverEntry)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_PlainWriteSameBytes(benchmark::State& a_state) { benchscanbatch::PlainWriteSameBytes(a_state, Bench()); }
BENCHMARK(BM_PlainWriteSameBytes)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) { return benchscanbatch::RunAndClose(argc, argv); }
