// Decimal digits for the task-message builder.  Every task and reply writes
// its envelope fields and many numeric arguments, so the digits are made by
// hand instead of through the printf machinery; the text is the same as
// "%d", "%u", "%ld", "%lu" and "%020lu" give.
#ifndef OS_COSXMLTASK_DIGITS_H
#define OS_COSXMLTASK_DIGITS_H

#include <cstring>

// Room for the longest text: 20 digits and a sign.
const unsigned long kOsXmlDigitsSize = 24;

// Writes the digits of a_u64Value so that they end just before a_pszEnd;
// returns where they start.
inline char* OsXmlDigitsBefore(char* a_pszEnd, unsigned long long a_u64Value) {
  do {
    *--a_pszEnd = (char)('0' + a_u64Value % 10);
    a_u64Value /= 10;
  } while (a_u64Value);
  return a_pszEnd;
}

// The same with a minus sign before a negative value (the smallest value of
// the type included: its magnitude is taken in unsigned arithmetic).
inline char* OsXmlSignedDigitsBefore(char* a_pszEnd, long long a_i64Value) {
  const bool negative = a_i64Value < 0;
  const unsigned long long magnitude =
      negative ? 0ULL - (unsigned long long)a_i64Value : (unsigned long long)a_i64Value;
  char* start = OsXmlDigitsBefore(a_pszEnd, magnitude);
  if (negative) *--start = '-';
  return start;
}

// Exactly a_u32Width digits, zeros in front, at a_pszAt (no terminator);
// digits beyond the width are dropped from the front, as no caller has them.
inline void OsXmlZeroPadded(char* a_pszAt, unsigned int a_u32Width, unsigned long long a_u64Value) {
  // The zeros go in first, in a few words for the envelope's width, and the
  // digits over them; the zeros in front need no division each.
  static const char kZeros[] = "00000000000000000000";
  if (a_u32Width == sizeof kZeros - 1)
    memcpy(a_pszAt, kZeros, sizeof kZeros - 1);
  else
    memset(a_pszAt, '0', a_u32Width);
  for (unsigned int i = a_u32Width; i > 0 && a_u64Value; --i) {
    a_pszAt[i - 1] = (char)('0' + a_u64Value % 10);
    a_u64Value /= 10;
  }
}

#endif
