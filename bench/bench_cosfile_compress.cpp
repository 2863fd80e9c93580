// The block compressor (transform, move-to-front and run-length code, 64 KiB
// blocks) on a text log, random bytes and 64 KiB of one byte, beside bzip2
// at its smallest block size (100 KB) on the same data in the same program.
#include <benchmark/benchmark.h>
#include <bzlib.h>

#include <random>
#include <string>
#include <vector>

#include "os/os_cosfile_impl.h"
#include "os/os_cosmem.h"

namespace {

// Times compression and decompression of three fixed inputs with two compressors. The inputs are
// generated before main, from fixed seeds or a constant byte, so each run and both compressors see
// the same bytes and generation is never timed. For either compressor one function compresses a
// whole input into a fresh buffer, and a driver uses it once to obtain the stream and the size
// ratio, then loops over compressing or decompressing. The memory object must exist before the
// first call of the block compressor, so its driver creates it first.
typedef std::vector<unsigned char> Bytes;

// Lines the way the debug log writes them: numbered, time-stamped, with
// sources, threads and messages that repeat with varying values.
Bytes TextLog() {
  static const char* const messages[] = {"FindFirst...<%s/profiles/default.xml>", "Open failed...<%s/device.xml>",
                                         "mem>>> addr:0x7f%06x  size:   4096  new COsFile",
                                         "sock>>> connect: connect failed...", "Creating directory...<%s/logs/%d>"};
  std::mt19937 rng(42);
  std::string text;
  char line[256];
  // Stops with the first line that reaches 1 MiB, so the log ends up at that size or less than one
  // line above it.
  for (int i = 0; text.size() < (1u << 20); ++i) {
    char message[128];
    snprintf(message, sizeof message, messages[rng() % 5], rng() % 2 ? "/var/vsq" : "/opt/vsq", (int)(rng() % 999999));
    // The line number wraps at 100000 to stay five digits wide. The time stamp grows by 7 with
    // each line: 165106835, 165106842, 165106849.
    snprintf(line, sizeof line, "%05d %09u os_cosfile %6u %5u T%u S9 V. %s\n", i % 100000, 165106835u + i * 7,
             (unsigned)(rng() % 500), (unsigned)(rng() % 300), 30884 + (unsigned)(rng() % 4), message);
    text += line;
  }
  return Bytes(text.begin(), text.end());
}

Bytes Random() {
  std::mt19937 rng(7);
  Bytes out(1u << 20);
  // Keeps the low eight bits of each generated number.
  for (auto& b : out) b = (unsigned char)rng();
  return out;
}

const Bytes kText = TextLog();
const Bytes kRandom = Random();
// Exactly one 64 KiB block.
const Bytes kEqual(65536, 'e');

COsMem* Memory() {
  static COsMem* mem = new COsMem(OS_MEM_METHOD_MALLOC, 1);
  return mem;
}

Bytes OursCompress(const Bytes& a_in) {
  // Leaves room for output larger than the input: 65536 bytes in give 65536 + 21845 + 65536 =
  // 152917 bytes of buffer.
  Bytes out(a_in.size() + a_in.size() / 3 + 65536), work(65536);
  // length goes in as the capacity of the buffer and comes back as the bytes used, to which the
  // buffer is then cut.
  unsigned int length = (unsigned)out.size(), count = 0;
  // Start as null and are passed by address; FreeWorkArrays releases them after the call, so no
  // work array is carried from one compression to the next.
  unsigned int *templ = nullptr, *sort = nullptr;
  COsFileImpl::CompressChunk(out.data(), &length, a_in.data(), (unsigned)a_in.size(), OS_FILECOMPRESSION_BWT,
                             work.data(), &count, &templ, &sort, nullptr, nullptr, nullptr);
  COsFileImpl::FreeWorkArrays(&templ, &sort);
  out.resize(length);
  return out;
}

void Ours(benchmark::State& a_state, const Bytes* a_pIn, bool a_blDecompress) {
  Memory();
  // Needed in both modes: it is the input for decompression and the source of the ratio.
  Bytes stream = OursCompress(*a_pIn);
  Bytes out(a_pIn->size()), work(65536);
  for (auto _ : a_state) {
    if (a_blDecompress) {
      // Set again in each iteration because the call receives it by address, with the capacity in
      // it.
      unsigned int length = (unsigned)out.size();
      COsFileImpl::Decompress(out.data(), &length, stream.data(), (unsigned)stream.size(), work.data());
      benchmark::DoNotOptimize(out.data());
    } else {
      // The time includes allocating the output and work buffers.
      benchmark::DoNotOptimize(OursCompress(*a_pIn).data());
    }
  }
  // Counts uncompressed bytes in both directions, so the two speeds are on the same scale.
  a_state.SetBytesProcessed((int64_t)a_state.iterations() * a_pIn->size());
  // Compressed size over original size: 0.25 means a quarter of the input, above 1 means it grew.
  a_state.counters["ratio"] = (double)stream.size() / a_pIn->size();
}

Bytes Bzip2Compress(const Bytes& a_in) {
  // The bound bzip2 documents for its output, one percent more than the input plus 600 bytes:
  // 65536 gives 65536 + 655 + 600 = 66791.
  Bytes out(a_in.size() + a_in.size() / 100 + 600);
  unsigned int length = (unsigned)out.size();
  // The last three arguments are the block size in units of 100 KB, no diagnostic output, and the
  // work factor, 30 being the library's default. The cast drops const only because the interface
  // takes a plain char pointer; the source is not written to.
  BZ2_bzBuffToBuffCompress((char*)out.data(), &length, (char*)a_in.data(), (unsigned)a_in.size(), 1, 0, 30);
  out.resize(length);
  return out;
}

void Bzip2(benchmark::State& a_state, const Bytes* a_pIn, bool a_blDecompress) {
  Bytes stream = Bzip2Compress(*a_pIn);
  Bytes out(a_pIn->size());
  for (auto _ : a_state) {
    if (a_blDecompress) {
      // The call overwrites this with the decompressed size, so the capacity is restored each
      // time.
      unsigned int length = (unsigned)out.size();
      BZ2_bzBuffToBuffDecompress((char*)out.data(), &length, (char*)stream.data(), (unsigned)stream.size(), 0, 0);
      benchmark::DoNotOptimize(out.data());
    } else {
      benchmark::DoNotOptimize(Bzip2Compress(*a_pIn).data());
    }
  }
  a_state.SetBytesProcessed((int64_t)a_state.iterations() * a_pIn->size());
  a_state.counters["ratio"] = (double)stream.size() / a_pIn->size();
}

}  // namespace

// The captured arguments are pointers to the inputs at namespace scope, which live until the
// program ends.
BENCHMARK_CAPTURE(Ours, compress_text_1mb, &kText, false);
BENCHMARK_CAPTURE(Bzip2, compress_text_1mb, &kText, false);
BENCHMARK_CAPTURE(Ours, compress_random_1mb, &kRandom, false);
BENCHMARK_CAPTURE(Bzip2, compress_random_1mb, &kRandom, false);
BENCHMARK_CAPTURE(Ours, compress_equal_64kb, &kEqual, false);
BENCHMARK_CAPTURE(Bzip2, compress_equal_64kb, &kEqual, false);
BENCHMARK_CAPTURE(Ours, decompress_text_1mb, &kText, true);
BENCHMARK_CAPTURE(Bzip2, decompress_text_1mb, &kText, true);
BENCHMARK_CAPTURE(Ours, decompress_random_1mb, &kRandom, true);
BENCHMARK_CAPTURE(Bzip2, decompress_random_1mb, &kRandom, true);
BENCHMARK_CAPTURE(Ours, decompress_equal_64kb, &kEqual, true);
BENCHMARK_CAPTURE(Bzip2, decompress_equal_64kb, &kEqual, true);
BENCHMARK_MAIN();
