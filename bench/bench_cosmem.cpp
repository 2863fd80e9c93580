// Tracked allocation beside the C library's, and Base64 encoding beside
// OpenSSL's, measured in the same program.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "os/os_cosmem.h"

namespace {

// Compares the cost of a tracked allocation and release with malloc and free, then Base64 encoding
// of 16 MB with OpenSSL's. All tracked blocks go through the one manager made here on first use
// and never deleted. Both encoders read the same input, which is also built once, ahead of the
// timed loop.
COsMem* Manager() {
  static COsMem* s_mem = new COsMem(OS_MEM_METHOD_MALLOC, 1);
  return s_mem;
}

// One allocation and its release while a number of other blocks are alive.
void BM_TrackedAllocFree(benchmark::State& a_state) {
  COsMem* mem = Manager();
  std::vector<void*> live;
  // The live blocks are allocated before the loop and freed after it, so only the one pair inside
  // is timed. Running with 10 and 1000 of them shows whether the cost grows with the number of
  // blocks held.
  for (int i = 0; i < a_state.range(0); i++) live.push_back(mem->Alloc(64, __FILE__, __LINE__, OS_LOG_MEM));
  for (auto _ : a_state) {
    void* p = mem->Alloc(64, __FILE__, __LINE__, OS_LOG_MEM);
    benchmark::DoNotOptimize(p);
    mem->Free(p, __FILE__, __LINE__, OS_LOG_MEM);
  }
  for (void* p : live) mem->Free(p, __FILE__, __LINE__, OS_LOG_MEM);
}
BENCHMARK(BM_TrackedAllocFree)->Arg(10)->Arg(1000);

void BM_MallocFree(benchmark::State& a_state) {
  std::vector<void*> live;
  for (int i = 0; i < a_state.range(0); i++) live.push_back(malloc(64));
  for (auto _ : a_state) {
    void* p = malloc(64);
    // Without this the compiler may drop the malloc and free pair altogether.
    benchmark::DoNotOptimize(p);
    free(p);
  }
  for (void* p : live) free(p);
}
BENCHMARK(BM_MallocFree)->Arg(10)->Arg(1000);

const int kEncodeBytes = 16 << 20;

const std::vector<unsigned char>& EncodeInput() {
  static std::vector<unsigned char> s_input = [] {
    std::vector<unsigned char> v(kEncodeBytes);
    // A fixed seed gives the same bytes in every run, so results can be compared.
    std::mt19937 rng(16);
    for (auto& c : v) c = (unsigned char)rng();
    return v;
  }();
  return s_input;
}

void BM_Base64Encode16MB(benchmark::State& a_state) {
  const auto& input = EncodeInput();
  // Base64 turns each started group of 3 bytes into 4 characters. For 16777216 bytes the formula
  // gives 22369624, exactly what is needed, and the 8 spare bytes leave room for a terminator such
  // as the one EVP_EncodeBlock adds.
  std::vector<unsigned char> out(4 * (kEncodeBytes + 2) / 3 + 8);
  for (auto _ : a_state) {
    int length = 0;
    COsMem::ConvertToBase64(out.data(), (int)out.size(), &length, input.data(), kEncodeBytes, false);
    benchmark::DoNotOptimize(length);
  }
  a_state.SetBytesProcessed((int64_t)a_state.iterations() * kEncodeBytes);
}
BENCHMARK(BM_Base64Encode16MB)->Unit(benchmark::kMillisecond);

void BM_OpenSslEncodeBlock16MB(benchmark::State& a_state) {
  const auto& input = EncodeInput();
  std::vector<unsigned char> out(4 * (kEncodeBytes + 2) / 3 + 8);
  for (auto _ : a_state) {
    int length = EVP_EncodeBlock(out.data(), input.data(), kEncodeBytes);
    benchmark::DoNotOptimize(length);
  }
  a_state.SetBytesProcessed((int64_t)a_state.iterations() * kEncodeBytes);
}
BENCHMARK(BM_OpenSslEncodeBlock16MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
