// A decimal number in outside text (a task's element, an envelope field)
// read into a type that holds it.  atoi reads a prefix ("12abc" is 12, "abc"
// is 0) and wraps what it cannot hold ("4294967296" into an unsigned int is
// 0, "-1" is 4294967295), so a caller took a wrong value for a right one and
// went on.  Here the whole text must be the number: an optional '-' (only
// where the range reaches below 0), then one or more of the digits 0 to 9,
// leading zeros allowed, nothing else (no '+', no "0x"); and its value must
// lie in the caller's range.  Otherwise the answer is false and the value is
// left as it was.
//
// An element's text may stand between XML white space (space, tab, CR, LF),
// as a host's XML writer that indents puts it: OsDecimalRead and
// OsDecimalReadUnsigned take it before and after the number.  Any other
// character beside the digits (a vertical tab, a form feed, a no-break
// space) is still no number.  An attribute such as the envelope's id is
// written by the host's envelope code, without blanks: it is read with
// OsDecimalReadUnsignedExact, which takes nothing but the number.
#ifndef OS_DECIMAL_H
#define OS_DECIMAL_H

bool OsDecimalRead(const char* a_szText, long long a_i64Min, long long a_i64Max, long long* a_pi64Value);
bool OsDecimalReadUnsigned(const char* a_szText, unsigned long long a_u64Max, unsigned long long* a_pu64Value);
bool OsDecimalReadUnsignedExact(const char* a_szText, unsigned long long a_u64Max, unsigned long long* a_pu64Value);

#endif
