// The bounded text toolbox: copies that refuse, formatted writes that cut,
// searches, numbers, GUIDs, versions and the SHA-256 digest.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "tests/support/platform_test.h"
#include "tests/support/support.h"

namespace {

// A debug log in a private folder, so that each test can see the lines the
// operations wrote.
class StringTest : public testsupport::PlatformTest {
 protected:
  StringTest() : PlatformTest({"strtest", "log.txt", 1, nullptr, false, false}) {}
  // Empties the log so that a later Logged check cannot be met by a line from an earlier step.
  void ClearLog() const { testsupport::WriteFileText(m_logPath, ""); }
};

// A buffer with guard bytes after the part the operation may use, to see any
// write beyond the size given.
struct Guarded {
  // Adds 16 guard bytes to the usable size. The usable part gets the same fill, so bytes inside it
  // that an operation left alone can be recognised as well.
  explicit Guarded(size_t a_size, char a_fill = '#') : size(a_size), bytes(a_size + 16, a_fill) {}
  char* data() { return bytes.data(); }
  // The fill must be the one given to the constructor. A stray write of the fill character itself
  // would go unnoticed.
  bool GuardIntact(char a_fill = '#') const {
    for (size_t i = size; i < bytes.size(); ++i)
      if (bytes[i] != a_fill) return false;
    return true;
  }
  size_t size;
  std::vector<char> bytes;
};

}  // namespace

TEST_F(StringTest, CopyAndAppendRefuseWhatDoesNotFit) {
  char dst[32] = "old";
  // Ten characters need eleven bytes with the terminator, so size 10 is refused and size 11 below
  // is accepted. The array has 32 bytes: the size argument decides, not the real room.
  COsString::SStrCpy(dst, 10, "0123456789");
  EXPECT_STREQ("old", dst);
  EXPECT_TRUE(Logged("SStrCpy failed...<0123456789>"));
  COsString::SStrCpy(dst, 11, "0123456789");
  EXPECT_STREQ("0123456789", dst);

  strcpy(dst, "abcde");
  // The size covers the whole destination, not the room left: 5 + 4 characters + 1 terminator =
  // 10, so 9 is refused and 10 fits exactly.
  COsString::SStrCat(dst, 9, "fghi");
  EXPECT_STREQ("abcde", dst);
  EXPECT_TRUE(Logged("SStrCat failed...<fghi>"));
  COsString::SStrCat(dst, 10, "fghi");
  EXPECT_STREQ("abcdefghi", dst);

  // A destination without a terminator inside its size is refused, not read on.
  char full[4] = {'a', 'b', 'c', 'd'};
  COsString::SStrCat(full, 4, "");
  EXPECT_EQ(0, memcmp(full, "abcd", 4));

  // Cleared because the refusals above logged lines with the same beginnings.
  ClearLog();
  COsString::SStrCpy(nullptr, 10, "x");
  COsString::SStrCat(dst, 0, "x");
  // For a bad argument the log gives pointers and the size instead of the text; a null pointer
  // prints as (nil).
  EXPECT_TRUE(Logged("SStrCpy failed...(nil) 10 0x"));
  EXPECT_TRUE(Logged("SStrCat failed...0x"));
}

TEST_F(StringTest, NcpyWritesExactlyCountAndNeverPastTheSize) {
  {
    Guarded b(8);
    // A count below the source length copies just that many characters, as strncpy does, and the
    // caller has to add the terminator. The last four bytes keep their fill.
    COsString::SStrNcpy(b.data(), 8, "0123456789", 4);
    EXPECT_EQ(0, memcmp(b.data(), "0123####", 8)) << "4 characters and no terminator";
  }
  {
    Guarded b(8);
    // The count of 20 asks for zero padding far past the buffer. Padding stops at the size: 3
    // characters and 5 zeros make 8.
    COsString::SStrNcpy(b.data(), 8, "abc", 20);
    EXPECT_EQ(0, memcmp(b.data(), "abc\0\0\0\0\0", 8));
    EXPECT_TRUE(b.GuardIntact());
  }
  {
    Guarded b(8);
    // Eight characters would fill all 8 bytes and leave no terminator, so the copy is refused and
    // the first byte keeps its fill.
    COsString::SStrNcpy(b.data(), 8, "abcdefgh", 8);
    EXPECT_EQ('#', b.data()[0]);
    EXPECT_TRUE(Logged("SStrNcpy failed...<abcdefgh>"));
  }
  Guarded b(8);
  // A count of 0 is handled as a bad argument here, and the log shows pointers rather than the
  // text.
  COsString::SStrNcpy(b.data(), 8, "abc", 0);
  EXPECT_TRUE(Logged("SStrNcpy failed...0x"));
}

TEST_F(StringTest, NcatAppendsAtMostCountAndAlwaysTerminates) {
  char dst[16] = "ab";
  // Appending with a count of 0 leaves the text as it was.
  COsString::SStrNcat(dst, sizeof dst, "cdef", 0);
  EXPECT_STREQ("ab", dst);
  COsString::SStrNcat(dst, sizeof dst, "cdef", 2);
  EXPECT_STREQ("abcd", dst);
  // A count with all bits set must not wrap the room test around.
  Guarded b(6);
  strcpy(b.data(), "ab");
  // Adding the 2 characters present and the terminator to this count would overflow to 2, which
  // looks as if it fitted in 6. Measured by the source instead, 2 + 8 + 1 = 11 is too much and
  // nothing is appended.
  COsString::SStrNcat(b.data(), 6, "cdefghij", (unsigned long)-1);
  EXPECT_STREQ("ab", b.data());
  EXPECT_TRUE(b.GuardIntact());
  // The same count passes when the source is short: 2 + 3 + 1 = 6 fills the size exactly.
  COsString::SStrNcat(b.data(), 6, "cde", (unsigned long)-1);
  EXPECT_STREQ("abcde", b.data());
  // Count small enough, source longer than the room: the count bounds it.
  char small[6] = "ab";
  COsString::SStrNcat(small, 6, "cdefghij", 3);
  EXPECT_STREQ("abcde", small);
}

TEST_F(StringTest, WideTwinsCountUnits) {
  wchar_t dst[8] = L"old";
  // Sizes count wchar_t units, not bytes: five characters and the terminator need 6, so 5 is
  // refused.
  COsString::SWcsCpy(dst, 5, L"12345");
  EXPECT_STREQ(L"old", dst);
  EXPECT_TRUE(Logged("SWcsCpy failed...<12345>"));
  COsString::SWcsCpy(dst, 6, L"12345");
  EXPECT_STREQ(L"12345", dst);
  // 5 + 3 + 1 = 9 units do not fit in 8, while the two characters appended next make exactly 8.
  COsString::SWcsCat(dst, 8, L"678");
  EXPECT_STREQ(L"12345", dst);
  COsString::SWcsCat(dst, 8, L"67");
  EXPECT_STREQ(L"1234567", dst);

  wchar_t n[8];
  wmemset(n, L'#', 8);
  // The array has 8 units but the size says 6: two characters and four zeros are written, and the
  // last two units must keep their fill.
  COsString::SWcsNcpy(n, 6, L"ab", 10);
  EXPECT_EQ(0, wmemcmp(n, L"ab\0\0\0\0##", 8));
  COsString::SWcsNcat(n, 6, L"cdefg", 3);
  EXPECT_STREQ(L"abcde", n);
  // The text already takes 6 units with its terminator, so even one more character is refused and
  // the text stays whole.
  COsString::SWcsNcat(n, 6, L"f", 1);
  EXPECT_STREQ(L"abcde", n);
  EXPECT_TRUE(Logged("SWcsNcat failed...<f>"));

  wchar_t w[6];
  EXPECT_EQ(5, COsString::SWcsPrintf(w, 6, L"%d", 12345));
  // Five digits need 6 units. With 5 the result is -1, and what is checked of the buffer is that a
  // terminator lies within the size, not which digits were kept.
  EXPECT_EQ(-1, COsString::SWcsPrintf(w, 5, L"%d", 12345));
  EXPECT_EQ(0, wmemchr(w, 0, 5) == nullptr) << "terminated within the size";
}

TEST_F(StringTest, FormattedWritesCutTerminateAndReport) {
  char buf[16];
  // A cut is reported as -1, unlike snprintf, which returns the length it would have needed. The
  // buffer still holds the first 4 characters and a terminator, and the log shows the format
  // string, not the formatted text.
  EXPECT_EQ(-1, COsString::SStrPrintf(buf, 5, "%s", "abcde"));
  EXPECT_STREQ("abcd", buf);
  EXPECT_TRUE(Logged("SStrPrintf failed...<%s>"));
  EXPECT_EQ(5, COsString::SStrPrintf(buf, 6, "%s", "abcde"));

  Guarded b(8);
  strcpy(b.data(), "abc");
  // The result is the length of the whole text, 3 + 4 = 7, not the number of characters added.
  EXPECT_EQ(7, COsString::SStrCatf(b.data(), 8, "%s", "defg"));
  EXPECT_STREQ("abcdefg", b.data());
  strcpy(b.data(), "abc");
  // 3 + 5 + 1 = 9 exceeds 8, so the last digit is dropped. Unlike SStrCat, which refuses and
  // leaves the text alone, the formatted append keeps what fits and returns -1.
  EXPECT_EQ(-1, COsString::SStrCatf(b.data(), 8, "%d", 12345));
  EXPECT_STREQ("abc1234", b.data());
  EXPECT_TRUE(b.GuardIntact());
  EXPECT_TRUE(Logged("SStrCatf failed...<%d>"));

  EXPECT_EQ(-1, COsString::SMbsPrintf(nullptr, 4, "x"));
  EXPECT_TRUE(Logged("SMbsPrintf failed...(nil) 4"));
}

TEST_F(StringTest, TrimRemovesOuterWhiteSpaceInPlace) {
  char buf[32] = " \t hello world \r\n";
  // Source and destination are the same buffer, so the text has to move towards the front without
  // being damaged by the overlap.
  COsString::SStrTrim(buf, sizeof buf, buf);
  EXPECT_STREQ("hello world", buf);
  strcpy(buf, "   ");
  COsString::SStrTrim(buf, sizeof buf, buf);
  EXPECT_STREQ("", buf);
  char dst[5] = "keep";
  // The size is judged after trimming: "abcde" needs 6 bytes and is refused with the old text
  // kept, while "abcd" below needs 5 and fits although its untrimmed source is longer.
  COsString::SStrTrim(dst, 5, "  abcde ");
  EXPECT_STREQ("keep", dst);
  EXPECT_TRUE(Logged("SStrTrim failed...<  abcde >"));
  COsString::SStrTrim(dst, 5, "  abcd ");
  EXPECT_STREQ("abcd", dst);
}

TEST_F(StringTest, ReplaceInPlace) {
  // The rows cover a replacement longer than, shorter than and as long as the text found. In "aaa"
  // each a becomes "aa" and the result has six: inserted text is not searched again, or the
  // replacing would never end. With all set to false, just the first match changes.
  struct Case {
    const char* text;
    const char* find;
    const char* repl;
    bool all;
    EOSSTS sts;
    const char* result;
  } cases[] = {
      {"hello", "xyz", "a", true, OS_STS_NOT_FOUND, "hello"},
      {"aaa", "a", "aa", true, OS_STS_SUCCESS, "aaaaaa"},
      {"a.b.c", ".", "::", false, OS_STS_SUCCESS, "a::b.c"},
      {"one two two", "two", "2", true, OS_STS_SUCCESS, "one 2 2"},
      {"abcabc", "abc", "xyz", true, OS_STS_SUCCESS, "xyzxyz"},
  };
  for (const auto& c : cases) {
    char buf[32];
    // Each row works on a fresh copy, since the replacement changes the buffer itself.
    strcpy(buf, c.text);
    EXPECT_EQ(c.sts, COsString::SStrReplace(buf, sizeof buf, c.find, c.repl, c.all)) << c.text;
    EXPECT_STREQ(c.result, buf) << c.text;
  }
  // The growth that no longer fits stops; earlier replacements stay.
  Guarded b(7);
  strcpy(b.data(), "a-b-c");
  // The first replacement grows 5 characters to 6, which with the terminator fills the 7 bytes.
  // The second would need 8, so the call fails with the first one already made; a caller that
  // needs all or nothing must keep its own copy.
  EXPECT_EQ(OS_STS_FAIL, COsString::SStrReplace(b.data(), 7, "-", "==", true));
  EXPECT_STREQ("a==b-c", b.data());
  EXPECT_TRUE(b.GuardIntact());
  EXPECT_TRUE(Logged("buffer overflow...<a==b-c> 7 <-> <==>"));
  char buf[8] = "abc";
  EXPECT_EQ(OS_STS_FAIL, COsString::SStrReplace(buf, sizeof buf, "", "x", true));
  EXPECT_STREQ("abc", buf);
}

TEST_F(StringTest, LengthWithinASize) {
  // The size counts the terminator, so a text of 3 needs a size of at least 4.
  EXPECT_EQ(3u, COsString::SStrLen("abc", 4));
  // Without a terminator inside the size the result is the largest unsigned long, which a caller
  // must test for before using it as a length. The log line carries the first 16 characters only.
  EXPECT_EQ((unsigned long)-1, COsString::SStrLen("abcdefghijklmnopqrstuvwxyz", 20));
  EXPECT_TRUE(Logged("SStrLen failed...<abcdefghijklmnop>"));
  // A short unterminated buffer is logged by its own bytes only.
  std::unique_ptr<char[]> four(new char[4]);
  memcpy(four.get(), "wxyz", 4);
  EXPECT_EQ((unsigned long)-1, COsString::SStrLen(four.get(), 4));
  EXPECT_TRUE(Logged("SStrLen failed...<wxyz>"));
  EXPECT_EQ((unsigned long)-1, COsString::SStrLen(nullptr, 20));
}

TEST_F(StringTest, WildcardMatch) {
  // The pattern is the first argument and 0 means a match, as with strcmp. "*ab" against "aab"
  // needs a second try: the star first takes nothing, "ab" fails at the second a, and the star
  // must then take one character. "*.ini" against "a.ini.bak" shows that the pattern has to cover
  // the whole text, and "A*" that case counts.
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      {"*.ini", "a.ini", true},     {"a?c", "abc", true},       {"ab*", "ab", true},
      {"abc", "ab", false},         {"", "", true},             {"", "a", false},
      {"*", "", true},              {"*", "anything", true},    {"a*b*c", "axxbyyc", true},
      {"a*b*c", "axxbyy", false},   {"*.ini", "a.ini.bak", false}, {"*ab", "aab", true},
      {"?", "", false},             {"A*", "abc", false},       {"*x*", "abxcd", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.match, COsString::StrWildCmp(c.pattern, c.text) == 0) << c.pattern << " / " << c.text;
}

TEST_F(StringTest, SubstringSearchFindsOverlappingMatches) {
  char text[] = "aab";
  // After the first a matches and the second fails against b, the search must start again one
  // character on. Resuming after the characters already compared would miss the match at 1.
  EXPECT_EQ(text + 1, COsString::StrNstr(text, "ab", 3));
  EXPECT_EQ(text + 1, COsString::StrIstr(text, "AB"));
  char longer[] = "aaaab";
  // A count beyond the text is allowed; the terminator ends the search.
  EXPECT_EQ(longer + 1, COsString::StrNstr(longer, "aaab", 100));
  EXPECT_EQ(longer + 1, COsString::StrIstr(longer, "AAAB"));
  // The count bounds where the match may end.
  char xab[] = "xxab";
  // The match starts at 2 and ends after 4 characters, so a count of 3 hides it and a count of 4
  // finds it.
  EXPECT_EQ(nullptr, COsString::StrNstr(xab, "ab", 3));
  EXPECT_EQ(xab + 2, COsString::StrNstr(xab, "ab", 4));
  // An empty needle is found only in an empty text.
  char empty[] = "";
  EXPECT_EQ(empty, COsString::StrNstr(empty, "", 1));
  EXPECT_EQ(nullptr, COsString::StrNstr(empty, "", 0));
  EXPECT_EQ(nullptr, COsString::StrNstr(text, "", 3));
  EXPECT_EQ(empty, COsString::StrIstr(empty, ""));
  EXPECT_EQ(nullptr, COsString::StrIstr(text, ""));
  EXPECT_EQ(nullptr, COsString::StrIstr(text, "abc"));
  EXPECT_EQ(nullptr, COsString::StrNstr((char*)nullptr, "a", 3));
  EXPECT_TRUE(Logged("StrNstr failed...(nil)"));
}

TEST_F(StringTest, HexReaders) {
  EXPECT_EQ(0u, COsString::StrToFastHex("0x"));
  EXPECT_EQ(0u, COsString::StrToFastHex(""));
  // Reading stops at the first character that is no hex digit and keeps the value so far.
  EXPECT_EQ(1u, COsString::StrToFastHex("1g"));
  // Nine digits do not fit 32 bits: the leading 1 is shifted out and the last eight remain, with
  // no error.
  EXPECT_EQ(0x23456789u, COsString::StrToFastHex("123456789"));
  EXPECT_EQ(0xABCDEFu, COsString::StrToFastHex("0XabCdEf"));
  EXPECT_EQ(0x123456789ABCDEF0ull, COsString::StrToFastHex64("0x123456789abcdef0"));
  EXPECT_EQ((uintptr_t)0xFFFF0000FFFFull, COsString::StrToFastHexIntPtr("ffff0000ffff"));
  // The count limits the digits read, so "ABCD" with 2 gives AB.
  EXPECT_EQ(0xABu, COsString::StrToHex("ABCD", 2));
  EXPECT_EQ(0u, COsString::StrToHex("ABCD", 0));
  // The 0x prefix is not counted: three digits after it are read.
  EXPECT_EQ(0xABCu, COsString::StrToHex("0xABCD", 3));
  // A count larger than the text is harmless, as reading ends with the digits.
  EXPECT_EQ((uintptr_t)0xABCD, COsString::StrToHexIntPtr("ABCD", 8));
}

TEST_F(StringTest, NumberWritersAreBoundedBySize) {
  char buf[32];
  EXPECT_STREQ("-42", COsString::SStrFromNum(-42, buf, sizeof buf, 10));
  // In base 16 a negative number is written as its two's complement without a sign: 2^32 - 42 is
  // ffffffd6. The 64-bit writer below gives sixteen digits for the same value.
  EXPECT_STREQ("ffffffd6", COsString::SStrFromNum(-42, buf, sizeof buf, 16));
  EXPECT_STREQ("-9223372036854775808", COsString::SStrFromNum64(LLONG_MIN, buf, sizeof buf, 10));
  EXPECT_STREQ("ffffffffffffffd6", COsString::SStrFromNum64(-42, buf, sizeof buf, 16));
  // A base other than 10 or 16 does not give null: the buffer comes back holding "@@@", and the
  // log has the reason. A caller that tests for null alone does not notice.
  EXPECT_EQ(buf, COsString::SStrFromNum(5, buf, sizeof buf, 8));
  EXPECT_STREQ("@@@", buf);
  EXPECT_TRUE(Logged("SStrFromNum failed (must be 10 or 16)...<8>"));
  EXPECT_STREQ("7", COsString::SMbsFromNum(7, buf, sizeof buf, 10));

  // The widest values fit the documented sizes exactly; one byte less is an
  // error, with nothing written past the size.
  Guarded b12(12);
  // Ten digits, the sign and the terminator make 12 bytes. With 11 the result is null and the
  // buffer is left empty instead of holding a cut number.
  EXPECT_STREQ("-2147483648", COsString::SStrFromNum(INT_MIN, b12.data(), 12, 10));
  Guarded b11(11);
  EXPECT_EQ(nullptr, COsString::SStrFromNum(INT_MIN, b11.data(), 11, 10));
  EXPECT_STREQ("", b11.data());
  EXPECT_TRUE(b11.GuardIntact());
  Guarded b20(20);
  // The lowest 64-bit value takes 20 characters and so needs 21 bytes.
  EXPECT_EQ(nullptr, COsString::SStrFromNum64(LLONG_MIN, b20.data(), 20, 10));
  EXPECT_TRUE(b20.GuardIntact());
  Guarded b3(3);
  // The "@@@" for a wrong base needs 4 bytes itself, so with 3 the result is null.
  EXPECT_EQ(nullptr, COsString::SStrFromNum(1, b3.data(), 3, 2));
  EXPECT_TRUE(b3.GuardIntact());
  EXPECT_EQ(nullptr, COsString::SStrFromNum(1, buf, 0, 10));
  EXPECT_TRUE(Logged("SStrFromNum failed..."));
}

TEST_F(StringTest, PointerText) {
  char buf[32] = "x";
  // Sixteen digits and a terminator need 17 bytes. One less gives 0 and empties the buffer.
  EXPECT_EQ(0, COsString::PtrToStr(buf, 16, (void*)0x1234));
  EXPECT_STREQ("", buf);
  EXPECT_TRUE(Logged("a_lValueSizeInBytes too small..."));
  // The result is the number of digits written. Pointers are padded with zeros to 16 lower-case
  // digits, so the texts all have one length.
  EXPECT_EQ(16, COsString::PtrToStr(buf, 17, (void*)0xabc1234));
  EXPECT_STREQ("000000000abc1234", buf);
  EXPECT_EQ(0, COsString::PtrToStr(nullptr, 17, buf));
}

TEST_F(StringTest, GuidText) {
  GUID g;
  // The last argument tells whether braces belong to the text: 36 characters without them, 38 with
  // them. Both cases of hex digits are read, but the text written back is lower case.
  ASSERT_TRUE(COsString::StrToGuid(&g, "0123abcd-4567-89EF-fedc-ba9876543210", false));
  EXPECT_EQ(0x0123abcdul, g.Data1);
  EXPECT_EQ(0x4567, g.Data2);
  EXPECT_EQ(0x89EF, g.Data3);
  // The first three groups become numbers, while the last two fill Data4 byte by byte in the order
  // written: fedc gives the first two bytes, the final group the other six.
  const unsigned char bytes[8] = {0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};
  EXPECT_EQ(0, memcmp(bytes, g.Data4, 8));
  char buf[64];
  EXPECT_TRUE(COsString::StrFromGuid(buf, sizeof buf, &g, true));
  EXPECT_STREQ("{0123abcd-4567-89ef-fedc-ba9876543210}", buf);
  EXPECT_TRUE(COsString::StrFromGuid(buf, sizeof buf, &g, false));
  EXPECT_STREQ("0123abcd-4567-89ef-fedc-ba9876543210", buf);
  // 36 characters need 37 bytes with the terminator.
  EXPECT_FALSE(COsString::StrFromGuid(buf, 36, &g, false));
  GUID back;
  EXPECT_TRUE(COsString::StrToGuid(&back, "{0123abcd-4567-89ef-fedc-ba9876543210}", true));
  EXPECT_EQ(0, memcmp(&g.Data4, &back.Data4, 8));
  EXPECT_EQ(g.Data1, back.Data1);

  EXPECT_FALSE(COsString::StrToGuid(&g, "0123abcd-4567-89ef-fedc-ba9876543210", true));
  EXPECT_TRUE(Logged("invalid guid, not 38 characters...<0123abcd"));
  EXPECT_EQ(0ul, g.Data1) << "the record is cleared first";
  // The length is right here, but a wrong separator leads to the same message as a wrong length.
  EXPECT_FALSE(COsString::StrToGuid(&g, "0123abcd_4567-89ef-fedc-ba9876543210", false));
  EXPECT_TRUE(Logged("invalid guid, not 36 characters...<0123abcd_"));
  // The position counts from 0: the last group starts at 24 and the x is its eleventh character,
  // so 34.
  EXPECT_FALSE(COsString::StrToGuid(&g, "0123abcd-4567-89ef-fedc-ba98765432x0", false));
  EXPECT_TRUE(Logged("invalid guid at 34...<"));
  EXPECT_FALSE(COsString::StrToGuid(nullptr, "x", false));
}

TEST_F(StringTest, NewGuidsAreDistinctLowerCaseText) {
  char a[64], b[64];
  ASSERT_TRUE(COsString::StrCreateGuid(a, sizeof a, nullptr, false));
  ASSERT_TRUE(COsString::StrCreateGuid(b, sizeof b, nullptr, false));
  EXPECT_STRNE(a, b);
  ASSERT_EQ(36u, strlen(a));
  for (int i = 0; i < 36; ++i) {
    // The hyphens follow groups of 8, 4, 4 and 4 digits, which puts them at 8, 13, 18 and 23.
    if (i == 8 || i == 13 || i == 18 || i == 23)
      EXPECT_EQ('-', a[i]);
    else
      EXPECT_TRUE(isxdigit((unsigned char)a[i]) && !isupper((unsigned char)a[i])) << a;
  }
  GUID g;
  // The text buffer may be null when the caller wants the record alone.
  ASSERT_TRUE(COsString::StrCreateGuid(nullptr, 0, &g, false));
  char text[64];
  ASSERT_TRUE(COsString::StrFromGuid(text, sizeof text, &g, false));
  GUID again;
  EXPECT_TRUE(COsString::StrToGuid(&again, text, false));
  // A buffer too small for the text is refused by the copy, not overrun.
  Guarded small(20);
  EXPECT_TRUE(COsString::StrCreateGuid(small.data(), 20, nullptr, false));
  EXPECT_TRUE(small.GuardIntact());
}

TEST_F(StringTest, VersionText) {
  struct Case {
    const char* text;
    const char* dotted;
    const char* packed;
  } cases[] = {
      {"1.0.0.0", "1.0", "01000000"},     {"1.2.0.4", "1.2.0.4", "01020004"},
      {"1.2.3", "1.2.3", "01020300"},     {"01020304", "1.2.3.4", "01020304"},
      {"", "0.0", "00000000"},            {".5", "0.5", "00050000"},
      {"1.2.3.4.5", "1.2.3.4.5", "00000000"}, {"v1.2", "v1.2", "00000000"},
  };
  for (const auto& c : cases) {
    char buf[32];
    COsString::StrConvertVersion(buf, sizeof buf, true, c.text);
    EXPECT_STREQ(c.dotted, buf) << c.text;
    COsString::StrConvertVersion(buf, sizeof buf, false, c.text);
    EXPECT_STREQ(c.packed, buf) << c.text;
  }
  EXPECT_TRUE(Logged("version not supported, use v0...<1.2.3.4.5>"));
  EXPECT_TRUE(Logged("More than 4 version fields...<1.2.3.4.5>"));
  EXPECT_TRUE(Logged("Non-numeric version...<v1.2>"));

  char inPlace[32] = "1.2.0.0";
  // Source and destination may be the same buffer, in both directions.
  COsString::StrConvertVersion(inPlace, sizeof inPlace, false, inPlace);
  EXPECT_STREQ("01020000", inPlace);
  COsString::StrConvertVersion(inPlace, sizeof inPlace, true, inPlace);
  EXPECT_STREQ("1.2", inPlace);

  // Filled with 9 so that the zeros expected below must have been written by the call.
  int f[4] = {9, 9, 9, 9};
  // An empty field between two dots counts as 0 and keeps its place, so 7 lands in the third
  // field; a field missing at the end is 0 too.
  EXPECT_EQ(OS_STS_SUCCESS, COsString::StrConvertVersionToFields("10..7", &f[0], &f[1], &f[2], &f[3]));
  EXPECT_EQ(10, f[0]);
  EXPECT_EQ(0, f[1]);
  EXPECT_EQ(7, f[2]);
  EXPECT_EQ(0, f[3]);
  EXPECT_EQ(OS_STS_FAIL, COsString::StrConvertVersionToFields(nullptr, &f[0], &f[1], &f[2], &f[3]));
  EXPECT_EQ(OS_STS_FAIL, COsString::StrConvertVersionToFields("1.2", &f[0], nullptr, &f[2], &f[3]));
  // The number does not fit an int. This has its own status, apart from the FAIL that null
  // arguments give.
  EXPECT_EQ(OS_STS_BAD_ARGUMENT,
            COsString::StrConvertVersionToFields("1.99999999999", &f[0], &f[1], &f[2], &f[3]));
}

TEST_F(StringTest, Sha256AgreesWithSha256sum) {
  // The lengths sit around the 64-byte block. Padding adds at least 9 bytes, so 55 still fits one
  // block, 56 spills into a second, and 64 fills a block before any padding.
  std::vector<std::string> inputs = {"", "abc", std::string(55, 'x'), std::string(56, 'y'), std::string(64, 'z')};
  std::string mega(1 << 20, 0);
  // The shift changes the pattern every 128 bytes, so the blocks differ and one skipped or taken
  // twice would change the digest.
  for (size_t i = 0; i < mega.size(); ++i) mega[i] = (char)(i * 131 + (i >> 7));
  inputs.push_back(mega);
  for (size_t i = 0; i < inputs.size(); ++i) {
    std::string path = m_dir / ("in" + std::to_string(i));
    testsupport::WriteFileText(path, inputs[i]);
    std::string out;
    ASSERT_EQ(0, testsupport::RunProgram({"sha256sum", path}, &out));
    // The tool prints 64 hex digits followed by the path. Its digits are lower case and are raised
    // below, because EncryptSHA256 writes upper case.
    std::string expected = out.substr(0, 64);
    for (char& c : expected) c = (char)toupper((unsigned char)c);
    char digest[65];
    ASSERT_EQ(OS_STS_SUCCESS, COsString::EncryptSHA256(digest, sizeof digest,
                                                       (const unsigned char*)inputs[i].data(), inputs[i].size()));
    EXPECT_EQ(expected, digest) << "input " << i << " of " << inputs[i].size() << " bytes";
  }
  char small[65] = "unchanged";
  // The digest needs 65 bytes with its terminator. One less is refused before anything is written,
  // so the old text survives.
  EXPECT_EQ(OS_STS_BUFFER_TOO_SMALL, COsString::EncryptSHA256(small, 64, (const unsigned char*)"abc", 3));
  EXPECT_STREQ("unchanged", small);
  EXPECT_TRUE(Logged("Bad argument..."));
}

TEST_F(StringTest, StubsAreNotImplemented) {
  unsigned char* out = nullptr;
  // A value other than 0 shows below that the failing calls leave the length alone.
  unsigned long len = 7;
  EXPECT_EQ(OS_STS_FAIL, COsString::Encrypt(&out, &len, "text", "key", 0));
  char* plain = nullptr;
  EXPECT_EQ(OS_STS_FAIL, COsString::Decrypt(&plain, &len, nullptr, 0, "key", 0));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(nullptr, plain);
  EXPECT_EQ(7ul, len);
  EXPECT_TRUE(Logged("Not implemented..."));
}

TEST_F(StringTest, TokensWhiteSpaceAndDigits) {
  char text[] = " a,b;;c ";
  char* pos = nullptr;
  std::vector<std::string> tokens;
  // The first call passes the text, later ones null, with the place kept in pos. Runs of
  // separators count as one, so ";;" and the outer blanks give no empty tokens. The text itself is
  // cut up, so it has to be a writable array.
  for (char* t = COsString::SStrTok(text, " ,;", &pos); t; t = COsString::SStrTok(nullptr, " ,;", &pos))
    tokens.push_back(t);
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), tokens);
  EXPECT_EQ(nullptr, COsString::SStrTok(text, nullptr, &pos));
  EXPECT_TRUE(Logged("SStrTok failed..."));

  wchar_t wide[] = L"x y";
  wchar_t* wpos = nullptr;
  EXPECT_STREQ(L"x", COsString::SWcsTok(wide, L" ", &wpos));
  EXPECT_STREQ(L"y", COsString::SWcsTok(nullptr, L" ", &wpos));

  char ws[] = " \t\vword rest";
  // The vertical tab counts as white space too: three such characters come before the word.
  EXPECT_EQ(ws + 3, COsString::StrFirstNonWhitespace(ws));
  EXPECT_EQ(ws + 7, COsString::StrFirstWhitespace(ws + 3));
  char none[] = "word";
  // With no white space in the text the result points at the terminator, not null, so it can
  // always serve as the end of the word.
  EXPECT_EQ(none + 4, COsString::StrFirstWhitespace(none));
  EXPECT_EQ(nullptr, COsString::StrFirstNonWhitespace(nullptr));
  EXPECT_TRUE(Logged("a_szSrc is null..."));

  EXPECT_TRUE(COsString::IsNum("0123"));
  EXPECT_TRUE(COsString::IsNum(""));
  EXPECT_FALSE(COsString::IsNum("12a"));
}

TEST_F(StringTest, CharacterCountOfMultibyteText) {
  EXPECT_EQ(0u, COsString::SUtf8Len(""));
  EXPECT_EQ(5u, COsString::SUtf8Len("hello"));
  // Copied into a string because a later setlocale call may overwrite the text returned.
  std::string old = setlocale(LC_ALL, nullptr);
  if (!setlocale(LC_ALL, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale on this machine";
  // Sequences of one, two and three bytes: 6 bytes, 3 characters.
  EXPECT_EQ(3u, COsString::SUtf8Len("a\xC3\xA9\xE2\x82\xAC"));
  // The byte C0 cannot occur in valid UTF-8. One bad sequence makes the whole count 0, although
  // the a before it is valid.
  EXPECT_EQ(0u, COsString::SUtf8Len("a\xC0\xBC"));
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  setlocale(LC_ALL, old.c_str());
  EXPECT_TRUE(Logged("MultiByteToWideChar failed <a"));
}

TEST_F(StringTest, DuplicateIsTracked) {
  EXPECT_EQ(nullptr, COsString::StrDup("x", __FILE__, __LINE__)) << "no allocator, no block";
  EXPECT_TRUE(Logged("OsMemAlloc failed..."));
  // From here on StrDup has an allocator to take its block from; the call above had none and gave
  // null.
  COsMem mem(OS_MEM_METHOD_MALLOC, 1);
  char* copy = COsString::StrDup("text", __FILE__, __LINE__);
  ASSERT_NE(nullptr, copy);
  EXPECT_STREQ("text", copy);
  // The copy belongs to the caller and goes back through the allocator it came from, while mem is
  // still in scope.
  g_posmem->Free(copy, __FILE__, __LINE__, OS_LOG_MEM);
  EXPECT_EQ(nullptr, COsString::StrDup(nullptr, __FILE__, __LINE__));
}

namespace {

// Puts a pipe on standard input for the life of the object.
class PipedStdin {
 public:
  // Nothing reads while the text is being written, so it must fit the pipe's buffer; a longer one
  // would block here forever.
  explicit PipedStdin(const std::string& a_text) {
    int fds[2];
    EXPECT_EQ(0, pipe(fds));
    EXPECT_EQ((ssize_t)a_text.size(), write(fds[1], a_text.data(), a_text.size()));
    // With the write end closed, a read after the last character meets end of input instead of
    // waiting.
    close(fds[1]);
    // The original standard input is kept under another descriptor, so that the destructor can put
    // it back.
    m_saved = dup(STDIN_FILENO);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
  }
  ~PipedStdin() {
    // Replacing descriptor 0 also closes the pipe's read end, with whatever text was left unread.
    dup2(m_saved, STDIN_FILENO);
    close(m_saved);
  }

 private:
  int m_saved;
};

}  // namespace

TEST_F(StringTest, ReadingLinesFromStandardInput) {
  PipedStdin in("first\nsecond line\r\nabcdefghij\nlast");
  char buf[8];
  EXPECT_EQ(buf, COsString::SStrGet(buf, sizeof buf));
  EXPECT_STREQ("first", buf);
  // Seven bytes without a line end: returned, the rest stays unread.
  EXPECT_EQ(buf, COsString::SStrGet(buf, sizeof buf));
  EXPECT_STREQ("second ", buf);
  // Goes on in the same line where the full buffer stopped. The carriage return ends the line and
  // is not stored.
  EXPECT_EQ(buf, COsString::SStrGet(buf, sizeof buf));
  EXPECT_STREQ("line", buf);
  EXPECT_EQ(buf, COsString::SStrGet(buf, sizeof buf));
  EXPECT_STREQ("", buf) << "the line feed after a carriage return is an empty line";
  EXPECT_TRUE(COsString::SStrIsPendingStdin(nullptr, false));
  // The text is a set of characters to look for: the next one waiting is a, which is in "xa" but
  // not in "xyz".
  EXPECT_TRUE(COsString::SStrIsPendingStdin("xa", false));
  EXPECT_FALSE(COsString::SStrIsPendingStdin("xyz", false));
  char one[1] = {'k'};
  // A size of 1 has room for the terminator alone: the buffer comes back unchanged and no input is
  // taken, as the full line read below confirms.
  EXPECT_EQ(one, COsString::SStrGet(one, 1));
  EXPECT_EQ('k', one[0]);
  char big[32];
  EXPECT_EQ(big, COsString::SStrGet(big, sizeof big));
  EXPECT_STREQ("abcdefghij", big) << "the peeked character was not consumed";
  // The last line has no line end, so the result is null although the buffer holds its text. A
  // caller that wants such a line must look at the buffer as well.
  EXPECT_EQ(nullptr, COsString::SStrGet(big, sizeof big));
  EXPECT_STREQ("last", big) << "end of input keeps what was read";
  // At end of input nothing counts as pending, even though a read would return at once.
  EXPECT_FALSE(COsString::SStrIsPendingStdin(nullptr, false));
  EXPECT_EQ(nullptr, COsString::SStrGet(nullptr, 4));
  EXPECT_TRUE(Logged("SStrGet failed...(nil) 4"));
}
