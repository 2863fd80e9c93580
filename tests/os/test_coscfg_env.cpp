// Bounded environment access and the environment list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "os/os_coscfg.h"
#include "os/os_coscfgimpl.h"
#include "os/os_cosmem.h"
#include "tests/support/support.h"

namespace {

// Tests reading, writing and listing environment variables through COsCfg and COsCfgImpl. The
// table-driven tests put one variable, kName, into a wanted state with ScopedEnv, call the
// function and compare both status and text, so the variable is restored after each case. The list
// tests compare the copy made by GetEnvList with the live environment, which requires a COsMem
// object to exist first.
const char kName[] = "VSQ_TEST_COSCFG_VALUE";

struct GetEnvCase {
  const char* value;  // null: unset
  const char* defaultText;
  // The size told to GetEnv, not the real one. It must not exceed the 16 bytes of the buffer in
  // ExpectGetEnv.
  unsigned long size;
  EOSSTS status;
  const char* text;
};

// Plants the value, fills the buffer with a letter and then compares status and text. Since the
// buffer holds no NUL beforehand, a missing terminator would show up as extra letters.
void ExpectGetEnv(const GetEnvCase& c) {
  testsupport::ScopedEnv env(kName, c.value);
  char buffer[16];
  memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(c.status, COsCfg::GetEnv(kName, c.defaultText, c.size, buffer))
      << (c.value ? c.value : "(unset)") << " / " << (c.defaultText ? c.defaultText : "(null)") << " / " << c.size;
  EXPECT_STREQ(c.text, buffer) << (c.value ? c.value : "(unset)") << " / " << c.size;
}

}  // namespace

TEST(CosCfgGetEnv, ValuesAndDefaultsThatFit) {
  // Size 4 is the tightest fit for "abc" with its terminator. An empty variable is treated like an
  // unset one and gives the default; a null default then gives an empty text.
  const GetEnvCase cases[] = {
      {"abc", nullptr, 4, OS_STS_SUCCESS, "abc"},
      {"abc", "zz", 16, OS_STS_SUCCESS, "abc"},
      {nullptr, "yes", 4, OS_STS_SUCCESS, "yes"},
      {"", "yes", 4, OS_STS_SUCCESS, "yes"},
      {nullptr, nullptr, 4, OS_STS_SUCCESS, ""},
  };
  for (const GetEnvCase& c : cases) ExpectGetEnv(c);
}

// Mended rule: a value (or default) exactly as long as the buffer fits only
// without its terminator; it is reported as too small (2) and left cut,
// never as read.
TEST(CosCfgGetEnv, MendedRuleValueAsLongAsTheBufferIsTooSmallNotRead) {
  // The text is cut to size minus one characters and still terminated: "abcd" in 4 bytes leaves
  // "abc", and the default "yes" in 2 bytes leaves "y".
  const GetEnvCase cases[] = {
      {"abcd", nullptr, 4, OS_STS_BUFFER_TOO_SMALL, "abc"},
      {"abcde", nullptr, 4, OS_STS_BUFFER_TOO_SMALL, "abc"},
      {nullptr, "yes", 3, OS_STS_BUFFER_TOO_SMALL, "ye"},
      {nullptr, "yes", 2, OS_STS_BUFFER_TOO_SMALL, "y"},
  };
  for (const GetEnvCase& c : cases) ExpectGetEnv(c);
}

TEST(CosCfgGetEnv, BadArgumentsGiveThree) {
  testsupport::ScopedEnv env(kName, "abc");
  char buffer[8];
  // Size 1 has room for the terminator alone and is refused outright. Size 2 is accepted, as the
  // cut default in the test above shows.
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, COsCfg::GetEnv(kName, nullptr, 1, buffer));
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, COsCfg::GetEnv(kName, nullptr, 0, buffer));
  // The size is taken as 32 bits.
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, COsCfg::GetEnv(kName, nullptr, 0x100000001UL, buffer));
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, COsCfg::GetEnv(nullptr, nullptr, sizeof buffer, buffer));
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, COsCfg::GetEnv("", nullptr, sizeof buffer, buffer));
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, COsCfg::GetEnv(kName, nullptr, sizeof buffer, nullptr));
}

TEST(CosCfgGetEnv, NumbersAreReadAsDecimalWithinThirtyTwoBytes) {
  // Reading stops at the first character that is no decimal digit, so "0x10" gives 0 and "12abc"
  // gives 12. The 40-digit text does not fit 32 bytes and yields the default 7, not a number made
  // from its first digits.
  struct Case {
    const char* value;
    int expected;
  } cases[] = {
      {"0x10", 0}, {"12abc", 12}, {" -5", -5}, {"", 7}, {nullptr, 7}, {"1234567890123456789012345678901234567890", 7},
  };
  for (const Case& c : cases) {
    testsupport::ScopedEnv env(kName, c.value);
    EXPECT_EQ(c.expected, COsCfg::GetEnvLong(kName, 7)) << (c.value ? c.value : "(unset)");
  }
  // A null name gives 0 and not the caller's default, unlike a variable that is unset.
  EXPECT_EQ(0, COsCfg::GetEnvLong(nullptr, 7));
}

TEST(CosCfgGetEnv, FlagsKnowTrueFalseOneAndZero) {
  // Running both defaults tells a recognised word from a fallback: TRUE gives the same answer
  // twice, while "yes" merely repeats the default. A text that only begins with "true" is not
  // recognised.
  struct Case {
    const char* value;
    bool withFalseDefault, withTrueDefault;
  } cases[] = {
      {"TRUE", true, true},      {"False", false, false},         {"1", true, true},
      {"0", false, false},       {"yes", false, true},            {nullptr, false, true},
      {"", false, true},         {"truetruetruetrue1", false, true},
  };
  for (const Case& c : cases) {
    testsupport::ScopedEnv env(kName, c.value);
    EXPECT_EQ(c.withFalseDefault, COsCfg::GetEnvBool(kName, false)) << (c.value ? c.value : "(unset)");
    EXPECT_EQ(c.withTrueDefault, COsCfg::GetEnvBool(kName, true)) << (c.value ? c.value : "(unset)");
  }
  EXPECT_FALSE(COsCfg::GetEnvBool(nullptr, true));
}

TEST(CosCfgSetEnv, SetsRemovesAndRefusesBadNames) {
  testsupport::ScopedEnv env(kName, nullptr);
  EXPECT_EQ(OS_STS_FAIL, COsCfg::ExistEnv(kName));
  // An empty value still creates the variable, so ExistEnv finds it although GetEnv would answer
  // with its default. Only a null value removes it.
  EXPECT_EQ(OS_STS_SUCCESS, COsCfg::SetEnv(kName, ""));
  EXPECT_EQ(OS_STS_SUCCESS, COsCfg::ExistEnv(kName));
  EXPECT_EQ(OS_STS_SUCCESS, COsCfg::SetEnvUtf8ToUnicode(kName, "v"));
  EXPECT_STREQ("v", getenv(kName));
  EXPECT_EQ(OS_STS_SUCCESS, COsCfg::SetEnv(kName, nullptr));
  EXPECT_EQ(nullptr, getenv(kName));
  EXPECT_EQ(OS_STS_FAIL, COsCfg::ExistEnv(nullptr));
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, COsCfg::SetEnv("", "v"));
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, COsCfg::SetEnv(nullptr, "v"));
  // A name containing '=' is refused with a different status from the one for a null or empty
  // name.
  EXPECT_EQ(OS_STS_BUFFER_TOO_SMALL, COsCfg::SetEnv("VSQ_A=B", "v"));
}

TEST(CosCfgEnvList, CopiesEveryVariableSplitAtTheFirstEquals) {
  // Created before the body and therefore destroyed after it, since the list lives in tracked
  // memory.
  COsMem mem(OS_MEM_METHOD_MALLOC, 1);
  testsupport::ScopedEnv env(kName, "a=b");
  testsupport::ScopedEnv empty("VSQ_TEST_COSCFG_EMPTY", "");
  COsCfgImpl body("drv", OS_CFG_ENTITY_DRIVER);
  const OsCfgEnv* list = body.GetEnvList();
  ASSERT_NE(nullptr, list);
  std::map<std::string, std::string> seen;
  const char* copied = nullptr;
  // An entry with a null name ends the list; there is no separate count.
  for (const OsCfgEnv* e = list; e->szName; ++e) {
    EXPECT_NE('\0', e->szName[0]);
    seen[e->szName] = e->szValue;
    if (strcmp(e->szName, kName) == 0) copied = e->szValue;
  }
  EXPECT_EQ("a=b", seen[kName]);
  ASSERT_TRUE(seen.count("VSQ_TEST_COSCFG_EMPTY"));
  EXPECT_EQ("", seen["VSQ_TEST_COSCFG_EMPTY"]);
  size_t count = 0;
  // The map keeps one entry per name, so the two counts agree only if the environment holds no
  // name twice.
  for (char** v = environ; *v; ++v) ++count;
  EXPECT_EQ(count, seen.size());

  // The list is a copy: a later change of the environment leaves it alone,
  // and the next call replaces it.
  setenv(kName, "changed", 1);
  EXPECT_STREQ("a=b", copied);
  // This call replaces the earlier list, so the pointer kept in copied must not be read from here
  // on.
  const OsCfgEnv* again = body.GetEnvList();
  ASSERT_NE(nullptr, again);
  for (const OsCfgEnv* e = again; e->szName; ++e)
    if (strcmp(e->szName, kName) == 0) {
      EXPECT_STREQ("changed", e->szValue);
    }
}

TEST(CosCfgEnvList, WithoutTrackedMemoryThereIsNoList) {
  // The test holds only while no COsMem exists, so each other test has to destroy its own before
  // it ends.
  ASSERT_EQ(nullptr, g_posmem);
  COsCfgImpl body("drv", OS_CFG_ENTITY_DRIVER);
  EXPECT_EQ(nullptr, body.GetEnvList());
}
