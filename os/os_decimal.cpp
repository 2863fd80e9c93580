// A decimal number of outside text, whole and in its range.
#include "os/os_decimal.h"

#include <cstring>

namespace {

// The characters of a text that are read as the number.
struct Span {
  const char* pBegin;
  const char* pEnd;
};

// Exactly the white space of XML; isspace() would take '\v' and '\f' too.
bool IsXmlSpace(char a_c) { return a_c == ' ' || a_c == '\t' || a_c == '\r' || a_c == '\n'; }

Span Whole(const char* a_szText) { return {a_szText, a_szText + strlen(a_szText)}; }

Span WithoutXmlSpace(const char* a_szText) {
  Span span = Whole(a_szText);
  while (span.pBegin < span.pEnd && IsXmlSpace(*span.pBegin)) ++span.pBegin;
  while (span.pEnd > span.pBegin && IsXmlSpace(span.pEnd[-1])) --span.pEnd;
  return span;
}

// The digits of the span, when there is at least one and nothing else;
// false as soon as the magnitude passes a_u64Limit, whatever follows, so
// that it never wraps.
bool ReadMagnitude(Span a_span, unsigned long long a_u64Limit, unsigned long long* a_pu64Magnitude) {
  if (a_span.pBegin == a_span.pEnd) return false;
  unsigned long long value = 0;
  for (const char* at = a_span.pBegin; at < a_span.pEnd; ++at) {
    if (*at < '0' || *at > '9') return false;
    const unsigned int digit = (unsigned int)(*at - '0');
    if (digit > a_u64Limit || value > (a_u64Limit - digit) / 10) return false;
    value = value * 10 + digit;
  }
  *a_pu64Magnitude = value;
  return true;
}

bool ReadUnsigned(Span a_span, unsigned long long a_u64Max, unsigned long long* a_pu64Value) {
  unsigned long long value = 0;
  if (!ReadMagnitude(a_span, a_u64Max, &value)) return false;
  *a_pu64Value = value;
  return true;
}

bool ReadSigned(Span a_span, long long a_i64Min, long long a_i64Max, long long* a_pi64Value) {
  if (a_i64Min > a_i64Max) return false;
  const bool negative = a_span.pBegin < a_span.pEnd && *a_span.pBegin == '-';
  long long value = 0;
  unsigned long long magnitude = 0;
  if (negative) {
    if (a_i64Min >= 0) {
      // "-0" is still no number a range from 0 upwards asks for.
      return false;
    }
    // The magnitude of the bound, LLONG_MIN's included, in unsigned arithmetic.
    const unsigned long long limit = 0ULL - (unsigned long long)a_i64Min;
    if (!ReadMagnitude({a_span.pBegin + 1, a_span.pEnd}, limit, &magnitude)) return false;
    value = magnitude ? (long long)(0ULL - magnitude) : 0;
  } else {
    if (a_i64Max < 0 || !ReadMagnitude(a_span, (unsigned long long)a_i64Max, &magnitude)) return false;
    value = (long long)magnitude;
  }
  if (value < a_i64Min || value > a_i64Max) return false;
  *a_pi64Value = value;
  return true;
}

}  // namespace

bool OsDecimalReadUnsigned(const char* a_szText, unsigned long long a_u64Max, unsigned long long* a_pu64Value) {
  return a_szText && a_pu64Value && ReadUnsigned(WithoutXmlSpace(a_szText), a_u64Max, a_pu64Value);
}

bool OsDecimalReadUnsignedExact(const char* a_szText, unsigned long long a_u64Max,
                                unsigned long long* a_pu64Value) {
  return a_szText && a_pu64Value && ReadUnsigned(Whole(a_szText), a_u64Max, a_pu64Value);
}

bool OsDecimalRead(const char* a_szText, long long a_i64Min, long long a_i64Max, long long* a_pi64Value) {
  return a_szText && a_pi64Value && ReadSigned(WithoutXmlSpace(a_szText), a_i64Min, a_i64Max, a_pi64Value);
}
