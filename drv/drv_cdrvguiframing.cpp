// Framing of the GUI channels: finding a message's end from its envelope,
// reading its id and first command, filling the driver's placeholders.
#include "drv/drv_cdrvguiframing.h"

#include <cstdio>
#include <cstring>

// Both placeholders are exactly 20 characters wide, like the digits that replace them, so
// DrvGuiFrameFill can write over them in place.
const char g_szGuiIdPlaceholder[] = "@1111111111111111111";
const char g_szGuiLengthPlaceholder[] = "@2222222222222222222";

namespace {

// Includes the opening quote, so the number starts right behind the match.
const char kBytes[] = "bytes='";
// Enough for the largest 64-bit value, 18446744073709551615, which has 20 digits.
const size_t kDigits = 20;
// How far the first element's end may lie before an envelope is given up.
const size_t kEnvelopeReach = 4096;

// Searches within a given length, since a receive buffer need not end in a zero byte as strstr
// requires.
const char* FindIn(const char* a_szText, size_t a_u64Length, const char* a_szWhat) {
  const size_t what = strlen(a_szWhat);
  if (a_u64Length < what) return nullptr;
  for (size_t i = 0; i + what <= a_u64Length; ++i)
    if (a_szText[i] == a_szWhat[0] && memcmp(a_szText + i, a_szWhat, what) == 0) return a_szText + i;
  return nullptr;
}

// A decimal number of at most 20 digits up to a closing quote.
enum NumberRead { kNumberPartial, kNumberOk, kNumberBad };

// Running out of text before the quote is partial, not bad: the rest may still be on its way. The
// value is stored only on success.
NumberRead ReadNumber(const char* a_szAt, const char* a_szEnd, unsigned long long* a_pu64Value) {
  unsigned long long value = 0;
  size_t digits = 0;
  for (const char* p = a_szAt; p < a_szEnd; ++p) {
    if (*p == '\'') {
      if (digits == 0) return kNumberBad;
      *a_pu64Value = value;
      return kNumberOk;
    }
    if (*p < '0' || *p > '9' || ++digits > kDigits) return kNumberBad;
    const unsigned long long digit = (unsigned long long)(*p - '0');
    // Tests before multiplying, so nothing wraps. After 1844674407370955161 a digit 5 still fits,
    // while a 6 lowers the limit to 1844674407370955160 and is refused.
    if (value > (~0ULL - digit) / 10) return kNumberBad;
    value = value * 10 + digit;
  }
  return kNumberPartial;
}

}  // namespace

EDRVGUIFRAME DrvGuiFrameFind(const char* a_szBuffer, size_t a_u64Held, size_t* a_pu64Length) {
  *a_pu64Length = 0;
  if (!a_szBuffer || a_u64Held == 0) return DRV_GUIFRAME_PARTIAL;
  // The length belongs to the envelope: the first element's start tag.
  const char* close = static_cast<const char*>(memchr(a_szBuffer, '>', a_u64Held));
  // Until the '>' arrives, everything held so far counts as the envelope.
  const size_t reach = close ? (size_t)(close - a_szBuffer) : a_u64Held;
  const char* bytes = FindIn(a_szBuffer, reach, kBytes);
  // A finished tag without the field can never become valid, and an unfinished one is given up
  // beyond 4096 bytes.
  if (!bytes) return close || a_u64Held > kEnvelopeReach ? DRV_GUIFRAME_BROKEN : DRV_GUIFRAME_PARTIAL;
  const char* number = bytes + strlen(kBytes);
  unsigned long long length = 0;
  const NumberRead read = ReadNumber(number, a_szBuffer + reach, &length);
  if (read == kNumberBad) return DRV_GUIFRAME_BROKEN;
  // With the tag closed, no more digits can follow.
  if (read == kNumberPartial) return close ? DRV_GUIFRAME_BROKEN : DRV_GUIFRAME_PARTIAL;
  // A message covers at least its own envelope start.
  if (length == 0 || length <= (unsigned long long)reach || length > DRV_GUIFRAME_MAX) return DRV_GUIFRAME_BROKEN;
  // The length is plausible, but the body has not fully arrived.
  if (length > a_u64Held) return DRV_GUIFRAME_PARTIAL;
  *a_pu64Length = (size_t)length;
  return DRV_GUIFRAME_WHOLE;
}

long long DrvGuiFrameId(const char* a_szMessage, size_t a_u64Length) {
  const char* close = static_cast<const char*>(memchr(a_szMessage, '>', a_u64Length));
  const size_t reach = close ? (size_t)(close - a_szMessage) : a_u64Length;
  const char* id = nullptr;
  // " id='" so that a longer name ending in "id" is not taken.
  for (const char* at = a_szMessage; (at = FindIn(at, reach - (size_t)(at - a_szMessage), "id='")) != nullptr; ++at) {
    // The first test keeps at[-1] inside the message.
    if (at > a_szMessage && (at[-1] == ' ' || at[-1] == '\t' || at[-1] == '\n' || at[-1] == '\r')) {
      id = at;
      break;
    }
  }
  if (!id) return 0;
  unsigned long long value = 0;
  // Skips the four characters of "id='" and refuses numbers beyond the signed range.
  if (ReadNumber(id + 4, a_szMessage + reach, &value) != kNumberOk || value > 0x7FFFFFFFFFFFFFFFULL) return 0;
  return (long long)value;
}

bool DrvGuiFrameFirstCommand(const char* a_szMessage, size_t a_u64Length, char* a_szName, size_t a_u64Size) {
  if (!a_szName || a_u64Size == 0) return false;
  a_szName[0] = 0;
  const char* end = a_szMessage + a_u64Length;
  const char* p = static_cast<const char*>(memchr(a_szMessage, '>', a_u64Length));
  if (!p) return false;
  ++p;
  while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
  if (p >= end || *p != '<') return false;
  ++p;
  size_t n = 0;
  while (p + n < end && p[n] != '>' && p[n] != '/' && p[n] != ' ' && p[n] != '\t' && p[n] != '\r' && p[n] != '\n')
    ++n;
  // The name must be followed by a delimiter inside the message; a closing tag such as "</task>"
  // gives an empty name and is refused.
  if (n == 0 || n >= a_u64Size || p + n >= end) return false;
  memcpy(a_szName, p, n);
  a_szName[n] = 0;
  return true;
}

void DrvGuiFrameFill(char* a_szText, long long a_i64Id) {
  if (!a_szText) return;
  char digits[kDigits + 8];
  char* id = strstr(a_szText, g_szGuiIdPlaceholder);
  if (id) {
    snprintf(digits, sizeof digits, "%020lld", a_i64Id);
    // Copies the 20 digits without their zero byte, which would cut the text short.
    memcpy(id, digits, kDigits);
  }
  char* length = strstr(a_szText, g_szGuiLengthPlaceholder);
  if (length) {
    // Counted over the whole text, envelope included, as DrvGuiFrameFind expects.
    snprintf(digits, sizeof digits, "%020zu", strlen(a_szText));
    memcpy(length, digits, kDigits);
  }
}
