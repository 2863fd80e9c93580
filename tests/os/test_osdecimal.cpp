// The checked reader of a decimal number: the whole text is the number,
// and its value lies in the caller's range, or the answer is no and the
// value stays as it was.  One table: signs, empty text, blanks, prefixes
// and trailing text, leading zeros, and each type's bound with one past it.
// An element's text may stand between XML white space (space, tab, CR, LF)
// and nothing else; the envelope's attributes take no blank at all.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "os/os_decimal.h"

namespace {

const long long kUntouched = 4242;

struct Case {
  const char* szText;
  long long i64Min;
  long long i64Max;
  bool blRead;
  long long i64Value;  // when read
};

const Case kSigned[] = {
    // Plain numbers, leading zeros (an envelope's 20 digits) and signs.
    {"0", 0, 10, true, 0},
    {"7", 0, 10, true, 7},
    {"00000000000000000042", 0, INT_MAX, true, 42},
    {"-5", -10, 10, true, -5},
    {"-0", -10, 10, true, 0},
    {"-0", 0, 10, false, 0},
    {"-1", 0, 10, false, 0},
    {"+1", 0, 10, false, 0},
    {"--1", -10, 10, false, 0},
    {"-", -10, 10, false, 0},
    // XML white space around the number, as a writer that indents puts it.
    {" 7", 0, 10, true, 7},
    {"7 ", 0, 10, true, 7},
    {"\t7", 0, 10, true, 7},
    {"7\n", 0, 10, true, 7},
    {"\n\t7\n", 0, 10, true, 7},
    {"\r\n  7\r\n", 0, 10, true, 7},
    {" -5 ", -10, 10, true, -5},
    // Other blanks, blanks within, and nothing but blanks.
    {"\v7", 0, 10, false, 0},
    {"\f7", 0, 10, false, 0},
    {"7\v", 0, 10, false, 0},
    {"\xc2\xa0" "7", 0, 10, false, 0},
    {"7\xc2\xa0", 0, 10, false, 0},
    {"- 5", -10, 10, false, 0},
    {"1 2", 0, 100, false, 0},
    {" ", 0, 10, false, 0},
    {" \t\r\n", 0, 10, false, 0},
    {" -1 ", 0, 10, false, 0},
    // No number, or more than one.
    {"", 0, 10, false, 0},
    {"abc", 0, 10, false, 0},
    {"12abc", 0, 100, false, 0},
    {"0x10", 0, 100, false, 0},
    {"1e3", 0, 10000, false, 0},
    {"1.5", 0, 10, false, 0},
    {"1,000", 0, 10000, false, 0},
    // The caller's range and one past it.
    {"10", 0, 10, true, 10},
    {"11", 0, 10, false, 0},
    {"-10", -10, 10, true, -10},
    {"-11", -10, 10, false, 0},
    {"5", -10, -1, false, 0},
    // Each type's bounds and one past them.
    {"2147483647", INT_MIN, INT_MAX, true, INT_MAX},
    {"2147483648", INT_MIN, INT_MAX, false, 0},
    {"-2147483648", INT_MIN, INT_MAX, true, INT_MIN},
    {"-2147483649", INT_MIN, INT_MAX, false, 0},
    {"9223372036854775807", LLONG_MIN, LLONG_MAX, true, LLONG_MAX},
    {"9223372036854775808", LLONG_MIN, LLONG_MAX, false, 0},
    {"-9223372036854775808", LLONG_MIN, LLONG_MAX, true, LLONG_MIN},
    {"-9223372036854775809", LLONG_MIN, LLONG_MAX, false, 0},
    {"99999999999999999999999", LLONG_MIN, LLONG_MAX, false, 0},
    {"-99999999999999999999999", LLONG_MIN, LLONG_MAX, false, 0},
    // A range the caller got wrong reads nothing.
    {"5", 10, 0, false, 0},
};

TEST(OsDecimal, ASignedNumberIsReadWholeAndInItsRange) {
  for (const Case& c : kSigned) {
    SCOPED_TRACE(std::string("<") + c.szText + "> in " + std::to_string(c.i64Min) + ".." + std::to_string(c.i64Max));
    long long value = kUntouched;
    EXPECT_EQ(c.blRead, OsDecimalRead(c.szText, c.i64Min, c.i64Max, &value));
    EXPECT_EQ(c.blRead ? c.i64Value : kUntouched, value);
  }
}

struct UnsignedCase {
  const char* szText;
  unsigned long long u64Max;
  bool blRead;
  unsigned long long u64Value;
};

const UnsignedCase kUnsigned[] = {
    {"0", 0, true, 0},
    {"1", 0, false, 0},
    {"4294967295", UINT32_MAX, true, UINT32_MAX},
    {"4294967296", UINT32_MAX, false, 0},
    {"04294967295", UINT32_MAX, true, UINT32_MAX},
    {"2147483647", INT_MAX, true, INT_MAX},
    {"2147483648", INT_MAX, false, 0},
    {"18446744073709551615", ULLONG_MAX, true, ULLONG_MAX},
    {"18446744073709551616", ULLONG_MAX, false, 0},
    {"99999999999999999999", ULLONG_MAX, false, 0},
    {"000000000000000000000000000000000000000001", ULLONG_MAX, true, 1},
    {"-1", ULLONG_MAX, false, 0},
    {"-0", ULLONG_MAX, false, 0},
    {"+1", ULLONG_MAX, false, 0},
    {"", ULLONG_MAX, false, 0},
    {" 1", ULLONG_MAX, true, 1},
    {"1 ", ULLONG_MAX, true, 1},
    {"\n\t4294967295\n", UINT32_MAX, true, UINT32_MAX},
    {" 4294967296 ", UINT32_MAX, false, 0},
    {"\v1", ULLONG_MAX, false, 0},
    {"\f1", ULLONG_MAX, false, 0},
    {"\xc2\xa0" "1", ULLONG_MAX, false, 0},
    {" ", ULLONG_MAX, false, 0},
    {"abc", ULLONG_MAX, false, 0},
    {"12abc", ULLONG_MAX, false, 0},
    {"0x1", ULLONG_MAX, false, 0},
};

TEST(OsDecimal, AnUnsignedNumberIsReadWholeAndInItsRange) {
  for (const UnsignedCase& c : kUnsigned) {
    SCOPED_TRACE(std::string("<") + c.szText + "> up to " + std::to_string(c.u64Max));
    unsigned long long value = kUntouched;
    EXPECT_EQ(c.blRead, OsDecimalReadUnsigned(c.szText, c.u64Max, &value));
    EXPECT_EQ(c.blRead ? c.u64Value : (unsigned long long)kUntouched, value);
  }
}

// An attribute's number: the same digits, with no blank at all.
TEST(OsDecimal, AnExactNumberTakesNoBlank) {
  const struct {
    const char* szText;
    bool blRead;
  } kCases[] = {{"42", true},  {"00000000000000000042", true}, {" 42", false}, {"42 ", false},
                {"\n42", false}, {"42\t", false},               {"", false},    {"-1", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string("<") + c.szText + ">");
    unsigned long long value = kUntouched;
    EXPECT_EQ(c.blRead, OsDecimalReadUnsignedExact(c.szText, INT_MAX, &value));
    EXPECT_EQ(c.blRead ? 42ULL : (unsigned long long)kUntouched, value);
  }
  unsigned long long value = kUntouched;
  EXPECT_FALSE(OsDecimalReadUnsignedExact(nullptr, 10, &value));
  EXPECT_FALSE(OsDecimalReadUnsignedExact("1", 10, nullptr));
}

TEST(OsDecimal, NoTextOrNoPlaceReadsNothing) {
  long long value = kUntouched;
  unsigned long long unsignedValue = kUntouched;
  EXPECT_FALSE(OsDecimalRead(nullptr, 0, 10, &value));
  EXPECT_FALSE(OsDecimalRead("1", 0, 10, nullptr));
  EXPECT_FALSE(OsDecimalReadUnsigned(nullptr, 10, &unsignedValue));
  EXPECT_FALSE(OsDecimalReadUnsigned("1", 10, nullptr));
  EXPECT_EQ(kUntouched, value);
  EXPECT_EQ((unsigned long long)kUntouched, unsignedValue);
}

}  // namespace
