// A decimal number in outside text (a task's element, an envelope field)
// read into a type that holds it.  atoi reads a prefix ("12abc" is 12, "abc"
// is 0) and wraps what it cannot hold ("4294967296" into an unsigned int is
// 0, "-1" is 4294967295), so a caller took a wrong value for a right one and
// went on.  Here the whole text must be the number: an optional '-' (only
// where the range reaches below 0), then one or more of the digits 0 to 9,
// leading zeros allowed, nothing else (no blank, no '+', no "0x"); and its
// value must lie in the caller's range.  Otherwise the answer is false and
// the value is left as it was.
#ifndef OS_DECIMAL_H
#define OS_DECIMAL_H

bool OsDecimalRead(const char* a_szText, long long a_i64Min, long long a_i64Max, long long* a_pi64Value);
bool OsDecimalReadUnsigned(const char* a_szText, unsigned long long a_u64Max, unsigned long long* a_pu64Value);

#endif
