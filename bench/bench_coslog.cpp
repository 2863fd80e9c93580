// The debug log against a plain fprintf to a file kept open, in the same
// program: a debug line gated off (level 0), a written line (level 1), on
// one thread and on eight.
#include <benchmark/benchmark.h>

#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "os/os_coslog.h"

namespace {

std::string s_folder;
COsLog* s_plogOff = nullptr;  // level 0: callers skip their debug lines
COsLog* s_plogOn = nullptr;   // level 1: every line is written
FILE* s_pfile = nullptr;

void UseLogOff(const benchmark::State&) { g_poslog = s_plogOff; }
void UseLogOn(const benchmark::State&) { g_poslog = s_plogOn; }
void NoLog(const benchmark::State&) { g_poslog = nullptr; }

void BM_LogMessageLevel0(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) OSLOGDBG(OS_LOG_INFO, "bench>>> line %d of the benchmark, a typical length", ++i);
}

void BM_LogMessageLevel1(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) OSLOGDBG(OS_LOG_INFO, "bench>>> line %d of the benchmark, a typical length", ++i);
}

void BM_FprintfKeptOpen(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) fprintf(s_pfile, "bench>>> line %d of the benchmark, a typical length\r\n", ++i);
}

BENCHMARK(BM_LogMessageLevel0)->Setup(UseLogOff)->Teardown(NoLog)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_LogMessageLevel1)->Setup(UseLogOn)->Teardown(NoLog)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_FprintfKeptOpen)->Threads(1)->Threads(8)->UseRealTime();

int RemoveEntry(const char* a_szPath, const struct stat*, int, struct FTW*) { return remove(a_szPath); }

}  // namespace

int main(int argc, char** argv) {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/benchlog.XXXXXX";
  if (!mkdtemp(&pattern[0])) return 1;
  s_folder = pattern;
  s_plogOff = new COsLog("bench", (s_folder + "/off.log").c_str(), 0, nullptr);
  s_plogOn = new COsLog("bench", (s_folder + "/on.log").c_str(), 1, nullptr);
  s_pfile = fopen((s_folder + "/fprintf.log").c_str(), "ae");
  if (!s_pfile) return 1;

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  fclose(s_pfile);
  delete s_plogOn;
  delete s_plogOff;
  nftw(s_folder.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  return 0;
}
