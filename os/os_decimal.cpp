// A decimal number of outside text, whole and in its range.
#include "os/os_decimal.h"

#include <climits>

namespace {

// The digits of the text from a_szDigits to its end, when there is at least
// one and nothing else; false as soon as the magnitude passes a_u64Limit,
// whatever follows, so that it never wraps.
bool ReadMagnitude(const char* a_szDigits, unsigned long long a_u64Limit, unsigned long long* a_pu64Magnitude) {
  unsigned long long value = 0;
  const char* at = a_szDigits;
  for (; *at; ++at) {
    if (*at < '0' || *at > '9') return false;
    const unsigned int digit = (unsigned int)(*at - '0');
    if (digit > a_u64Limit || value > (a_u64Limit - digit) / 10) return false;
    value = value * 10 + digit;
  }
  if (at == a_szDigits) return false;
  *a_pu64Magnitude = value;
  return true;
}

}  // namespace

bool OsDecimalReadUnsigned(const char* a_szText, unsigned long long a_u64Max, unsigned long long* a_pu64Value) {
  unsigned long long value = 0;
  if (!a_szText || !a_pu64Value || !ReadMagnitude(a_szText, a_u64Max, &value)) return false;
  *a_pu64Value = value;
  return true;
}

bool OsDecimalRead(const char* a_szText, long long a_i64Min, long long a_i64Max, long long* a_pi64Value) {
  if (!a_szText || !a_pi64Value || a_i64Min > a_i64Max) return false;
  const bool negative = a_szText[0] == '-';
  long long value = 0;
  unsigned long long magnitude = 0;
  if (negative) {
    if (a_i64Min >= 0) {
      // "-0" is still no number a range from 0 upwards asks for.
      return false;
    }
    // The magnitude of the bound, LLONG_MIN's included, in unsigned arithmetic.
    const unsigned long long limit = 0ULL - (unsigned long long)a_i64Min;
    if (!ReadMagnitude(a_szText + 1, limit, &magnitude)) return false;
    value = magnitude ? (long long)(0ULL - magnitude) : 0;
  } else {
    if (a_i64Max < 0 || !ReadMagnitude(a_szText, (unsigned long long)a_i64Max, &magnitude)) return false;
    value = (long long)magnitude;
  }
  if (value < a_i64Min || value > a_i64Max) return false;
  *a_pi64Value = value;
  return true;
}
