// The large texts of the loader's benchmarks: a piece repeated to a size
// (many small elements), and a declaration of many properties; and the
// sizes they are measured at.
#ifndef BENCH_LARGETEXT_H
#define BENCH_LARGETEXT_H

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

// The piece repeated while the text stays within the size.
inline std::string BenchRepeated(const std::string& a_piece, size_t a_u64Bytes) {
  std::string text;
  text.reserve(a_u64Bytes);
  while (text.size() + a_piece.size() <= a_u64Bytes) text += a_piece;
  return text;
}

// "<?xml version='1.0' p1='v' p2='v' ...?>": properties are added while the
// text is shorter than the size and holds fewer than the count.
inline std::string BenchDeclaration(size_t a_u64Bytes, int a_iCount) {
  std::string text = "<?xml version='1.0'";
  text.reserve(a_u64Bytes + 32);
  for (int i = 1; i < a_iCount && text.size() < a_u64Bytes; ++i) text += " p" + std::to_string(i) + "='v'";
  return text + "?>";
}

// 1, 4 and 16 MB, in milliseconds.  The test build runs every benchmark
// once under the sanitizers, where the smallest size shows that nothing
// rots.
inline void BenchLargeSizes(benchmark::internal::Benchmark* a_pbenchmark) {
#if defined(NDEBUG)
  for (int megabytes : {1, 4, 16}) a_pbenchmark->Arg(megabytes);
#else
  a_pbenchmark->Arg(1);
#endif
  a_pbenchmark->Unit(benchmark::kMillisecond);
}

#endif
