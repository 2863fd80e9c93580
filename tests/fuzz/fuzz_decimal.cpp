// The checked decimal reader over arbitrary bytes: what it reads is what a
// plain reading of the same digits gives, within the range asked, and it
// reads nothing from a text that is not a whole number of that range.  The
// element readers take XML white space (space, tab, CR, LF) around the
// number and nothing else; the exact reader takes no blank at all.  The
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

// The text without the XML white space at either end.
std::string WithoutXmlSpace(const std::string& a_text) {
  const char* const kSpace = " \t\r\n";
  const size_t first = a_text.find_first_not_of(kSpace);
  if (first == std::string::npos) return "";
  return a_text.substr(first, a_text.find_last_not_of(kSpace) - first + 1);
}

// What a plain reading of the text gives when it is digits only.
bool PlainUnsigned(const std::string& a_text, unsigned long long a_u64Max, unsigned long long* a_pu64Value) {
  errno = 0;
  char* end = nullptr;
  *a_pu64Value = strtoull(a_text.c_str(), &end, 10);
  return IsDigits(a_text, false) && errno == 0 && end && *end == 0 && *a_pu64Value <= a_u64Max;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  if (a_size == 0) return 0;
  const Range& range = kRanges[a_data[0] % (sizeof kRanges / sizeof kRanges[0])];
  const std::string text(reinterpret_cast<const char*>(a_data + 1), a_size - 1);
  if (text.find('\0') != std::string::npos) return 0;

  const std::string number = WithoutXmlSpace(text);
  long long value = 12345;
  const bool read = OsDecimalRead(text.c_str(), range.i64Min, range.i64Max, &value);
  errno = 0;
  char* end = nullptr;
  const long long plain = strtoll(number.c_str(), &end, 10);
  const bool whole = IsDigits(number, range.i64Min < 0) && errno == 0 && end && *end == 0;
  const bool expected = whole && plain >= range.i64Min && plain <= range.i64Max;
  if (read != expected || (read && value != plain) || (!read && value != 12345)) abort();

  if (range.i64Min >= 0) {
    const unsigned long long max = (unsigned long long)range.i64Max;
    unsigned long long unsignedValue = 12345, plainUnsigned = 0;
    const bool readUnsigned = OsDecimalReadUnsigned(text.c_str(), max, &unsignedValue);
    const bool wholeUnsigned = PlainUnsigned(number, max, &plainUnsigned);
    if (readUnsigned != wholeUnsigned || (readUnsigned && unsignedValue != plainUnsigned) ||
        (!readUnsigned && unsignedValue != 12345))
      abort();
    unsigned long long exactValue = 12345;
    const bool readExact = OsDecimalReadUnsignedExact(text.c_str(), max, &exactValue);
    const bool wholeExact = PlainUnsigned(text, max, &plainUnsigned);
    if (readExact != wholeExact || (readExact && exactValue != plainUnsigned) || (!readExact && exactValue != 12345))
      abort();
  }
  return 0;
}
