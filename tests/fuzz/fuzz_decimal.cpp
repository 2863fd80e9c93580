// The checked decimal reader over arbitrary bytes: what it reads is what a
// plain reading of the same digits gives, within the range asked, and it
// reads nothing from a text that is not a whole number of that range.  The
// first byte chooses the range.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "os/os_decimal.h"

namespace {

struct Range {
  long long i64Min;
  long long i64Max;
};

const Range kRanges[] = {{0, 4294967295LL}, {0, INT_MAX}, {INT_MIN, INT_MAX}, {LLONG_MIN, LLONG_MAX}, {-10, 10}, {0, 0}};

// The text is '-' (optional) and digits only, at least one digit.
bool IsDigits(const std::string& a_text, bool a_blSign) {
  size_t at = a_blSign && !a_text.empty() && a_text[0] == '-' ? 1 : 0;
  if (at >= a_text.size()) return false;
  for (; at < a_text.size(); at++)
    if (a_text[at] < '0' || a_text[at] > '9') return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  if (a_size == 0) return 0;
  const Range& range = kRanges[a_data[0] % (sizeof kRanges / sizeof kRanges[0])];
  const std::string text(reinterpret_cast<const char*>(a_data + 1), a_size - 1);
  if (text.find('\0') != std::string::npos) return 0;

  long long value = 12345;
  const bool read = OsDecimalRead(text.c_str(), range.i64Min, range.i64Max, &value);
  errno = 0;
  char* end = nullptr;
  const long long plain = strtoll(text.c_str(), &end, 10);
  const bool whole = IsDigits(text, range.i64Min < 0) && errno == 0 && end && *end == 0;
  const bool expected = whole && plain >= range.i64Min && plain <= range.i64Max;
  if (read != expected || (read && value != plain) || (!read && value != 12345)) abort();

  if (range.i64Min >= 0) {
    unsigned long long unsignedValue = 12345;
    const bool readUnsigned = OsDecimalReadUnsigned(text.c_str(), (unsigned long long)range.i64Max, &unsignedValue);
    errno = 0;
    const unsigned long long plainUnsigned = strtoull(text.c_str(), &end, 10);
    const bool wholeUnsigned = IsDigits(text, false) && errno == 0 && end && *end == 0;
    if (readUnsigned != (wholeUnsigned && plainUnsigned <= (unsigned long long)range.i64Max) ||
        (readUnsigned && unsignedValue != plainUnsigned))
      abort();
  }
  return 0;
}
