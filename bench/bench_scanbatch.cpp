// A duplex batch scanned through DriverEntry on the simulated duplex model
// (scanbegin, getoutput polled, imageend, scanend), the device stand-in
// writing each page as a TIFF file; beside it, the same bytes written to
// files with plain write().  The CPU column counts every thread of the
// process: the scan thread and the stand-ins do most of the batch's work.
#include "bench/bench_scanbatch.h"

namespace {

benchscanbatch::ScanBench& Bench() { return benchscanbatch::ScanBench::Get(false); }

void BM_DuplexBatchThroughDriverEntry(benchmark::State& a_state) { benchscanbatch::DuplexBatch(a_state, Bench()); }
BENCHMARK(BM_DuplexBatchThroughDriverEntry)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_PlainWriteSameBytes(benchmark::State& a_state) { benchscanbatch::PlainWriteSameBytes(a_state, Bench()); }
BENCHMARK(BM_PlainWriteSameBytes)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) { return benchscanbatch::RunAndClose(argc, argv); }
