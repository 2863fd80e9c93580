// The string toolbox beside its reference libraries: SHA-256 beside
// OpenSSL, the substring search beside strstr, and the UTF-8 reader beside
// the C library's mbstowcs.
#include <benchmark/benchmark.h>
#include <openssl/sha.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "os/os_coslocale.h"
#include "os/os_cosstring.h"

namespace {

// Builds each input outside the timed loop, then runs a toolbox function and its library
// counterpart over identical data, with DoNotOptimize keeping the results alive. The hash input is
// a fixed pattern, so runs are comparable: byte 200 is 200 * 131 + 1 = 26201, stored as 89. The
// shifted term changes every 128 bytes, which keeps the pattern from simply repeating every 256.
// The search and UTF-8 inputs are repeated text of at least 64 KB.
std::vector<unsigned char> MakeData(size_t a_size) {
  std::vector<unsigned char> data(a_size);
  for (size_t i = 0; i < a_size; ++i) data[i] = (unsigned char)(i * 131 + (i >> 7));
  return data;
}

void BM_Sha256_Ours(benchmark::State& a_state) {
  const auto data = MakeData((size_t)a_state.range(0));
  char out[65];
  for (auto _ : a_state) {
    COsString::EncryptSHA256(out, sizeof out, data.data(), data.size());
    benchmark::DoNotOptimize(out);
  }
  a_state.SetBytesProcessed((int64_t)a_state.iterations() * a_state.range(0));
}

void BM_Sha256_OpenSSL(benchmark::State& a_state) {
  const auto data = MakeData((size_t)a_state.range(0));
  unsigned char digest[SHA256_DIGEST_LENGTH];
  char out[65];
  static const char kDigits[] = "0123456789ABCDEF";
  for (auto _ : a_state) {
    SHA256(data.data(), data.size(), digest);
    // The hex conversion is part of the timed work, filling a 65-byte buffer like the one in
    // BM_Sha256_Ours. A digest byte of 0xA7 becomes 'A' then '7'.
    for (int i = 0; i < 32; ++i) {
      out[2 * i] = kDigits[digest[i] >> 4];
      out[2 * i + 1] = kDigits[digest[i] & 15];
    }
    out[64] = 0;
    benchmark::DoNotOptimize(out);
  }
  a_state.SetBytesProcessed((int64_t)a_state.iterations() * a_state.range(0));
}

// A reply-sized text with the needle at its end.
std::string MakeHaystack() {
  // Each 43-byte unit holds "<name>", which shares its first two characters with the needle, so a
  // search meets a false start in every unit. 1525 units pass 64 KB, giving 65575 bytes before the
  // needle.
  std::string text;
  while (text.size() < 64 * 1024) text += "<value>aaaaaaab</value><name>setting</name>";
  text += "<needle>";
  return text;
}

void BM_Search_StrNstr(benchmark::State& a_state) {
  std::string text = MakeHaystack();
  // The length passed includes the terminating null.
  for (auto _ : a_state) benchmark::DoNotOptimize(COsString::StrNstr(&text[0], "<needle>", text.size() + 1));
}

void BM_Search_strstr(benchmark::State& a_state) {
  std::string text = MakeHaystack();
  for (auto _ : a_state) benchmark::DoNotOptimize(strstr(&text[0], "<needle>"));
}

void BM_Search_StrIstr(benchmark::State& a_state) {
  std::string text = MakeHaystack();
  // The needle is upper case and the text lower case, so only a search that ignores case finds it.
  for (auto _ : a_state) benchmark::DoNotOptimize(COsString::StrIstr(&text[0], "<NEEDLE>"));
}

void BM_Search_strcasestr(benchmark::State& a_state) {
  std::string text = MakeHaystack();
  for (auto _ : a_state) benchmark::DoNotOptimize(strcasestr(&text[0], "<NEEDLE>"));
}

std::string MakeUtf8() {
  // Mixes characters of one, two and three bytes. The literal is split before "f" because f is a
  // hex digit and would be taken into the \xA9 escape. Whole units are appended, so no character
  // is cut short.
  std::string text;
  while (text.size() < 64 * 1024) text += "Pr\xC3\xA9" "f\xC3\xA9rences \xE2\x82\xAC 12, \xE6\x97\xA5\xE6\x9C\xAC abc ";
  return text;
}

void BM_Utf8_CopyUnicodeFromUtf8(benchmark::State& a_state) {
  const std::string text = MakeUtf8();
  // A UTF-8 character takes at least one byte, so the byte count is enough room for the wide
  // characters, with four to spare.
  std::vector<wchar_t> wide(text.size() + 4);
  for (auto _ : a_state) benchmark::DoNotOptimize(COsLocale::CopyUnicodeFromUtf8(wide.data(), wide.size(), text.c_str()));
  a_state.SetBytesProcessed((int64_t)a_state.iterations() * (int64_t)text.size());
}

void BM_Utf8_mbstowcs(benchmark::State& a_state) {
  const std::string text = MakeUtf8();
  std::vector<wchar_t> wide(text.size() + 4);
  // mbstowcs decodes according to LC_CTYPE, so it needs a UTF-8 locale to read this text.
  if (!setlocale(LC_CTYPE, "C.UTF-8")) {
    a_state.SkipWithError("no C.UTF-8 locale");
    return;
  }
  for (auto _ : a_state) {
    memset(wide.data(), 0, wide.size() * sizeof(wchar_t));  // the converter clears its destination too
    benchmark::DoNotOptimize(mbstowcs(wide.data(), text.c_str(), wide.size() - 1));
  }
  // The locale belongs to the whole process, so it is put back for whatever runs next.
  setlocale(LC_CTYPE, "C");
  a_state.SetBytesProcessed((int64_t)a_state.iterations() * (int64_t)text.size());
}

}  // namespace

// The short input shows the cost of a call, the 1 MB input the cost per byte.
BENCHMARK(BM_Sha256_Ours)->Arg(64)->Arg(1 << 20);
BENCHMARK(BM_Sha256_OpenSSL)->Arg(64)->Arg(1 << 20);
BENCHMARK(BM_Search_StrNstr);
BENCHMARK(BM_Search_strstr);
BENCHMARK(BM_Search_StrIstr);
BENCHMARK(BM_Search_strcasestr);
BENCHMARK(BM_Utf8_CopyUnicodeFromUtf8);
BENCHMARK(BM_Utf8_mbstowcs);
BENCHMARK_MAIN();
