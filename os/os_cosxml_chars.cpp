// Characters XML does not take, found and replaced.
#include "os/os_cosxml_chars.h"

#include <cstdint>
#include <cstring>

const char g_szOsXmlReplacement[4] = "\xEF\xBF\xBD";

namespace {

const uint64_t kOnes = 0x0101010101010101ULL;
const uint64_t kHighBits = 0x8080808080808080ULL;

// Whether each of the eight bytes is printable ASCII (0x20 to 0x7F): no
// high bit, and none below 0x20 (no byte borrows when 0x20 is taken from
// each).  Most text is such, and is passed eight bytes at a time.
bool IsPlainWord(uint64_t a_u64Word) {
  return ((a_u64Word | ((a_u64Word - 0x20 * kOnes) & ~a_u64Word)) & kHighBits) == 0;
}

}  // namespace

size_t OsXmlCharsCleanLength(const char* a_pText, size_t a_u64Length) {
  size_t at = 0;
  while (at < a_u64Length) {
    if (a_u64Length - at >= 8) {
      uint64_t word;
      memcpy(&word, a_pText + at, sizeof word);
      if (IsPlainWord(word)) {
        at += 8;
        continue;
      }
    }
    const size_t length = OsXmlCharLength(a_pText + at, a_u64Length - at);
    if (!length) break;
    at += length;
  }
  return at;
}

size_t OsXmlCharsBadLength(const char* a_pText, size_t a_u64Length) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(a_pText);
  size_t need;
  unsigned char low, high;
  if (a_u64Length == 0 || !OsXmlUtf8Lead(s[0], &need, &low, &high)) return 1;
  // The longest start of a well-formed sequence: a lone lead byte, or the
  // lead and as many bytes as still fit it (the whole sequence for U+FFFE
  // and U+FFFF).
  size_t length = 1;
  if (length < a_u64Length && s[1] >= low && s[1] <= high) {
    length = 2;
    while (length < need && length < a_u64Length && (s[length] & 0xC0) == 0x80) ++length;
  }
  return length;
}

size_t OsXmlCharsWrittenLength(const char* a_pText, size_t a_u64Length) {
  size_t written = 0;
  OsXmlCharsPieces(a_pText, a_u64Length, [&written](const char*, size_t a_u64Piece) { written += a_u64Piece; });
  return written;
}
