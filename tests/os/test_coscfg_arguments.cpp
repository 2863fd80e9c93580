// The services arguments in the environment: variable names, the order in
// which they are read, their removal, and the lock around publication.
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "os/os_coscfg.h"
#include "tests/support/support.h"

namespace {

// Exercises the hand-over of the services arguments through the process environment. A publication
// copies the global text s_szOsServicesArguments into a per-thread, a shared and a unicode
// variable; a read takes the first of them that holds a whole block, and a clear removes them. The
// fixture starts each test with its variables unset, and SetThree plants the values a read will
// meet. The global text and s_blTopMostInvocation are shared by the tests, so TearDown resets
// both. The last test runs a second thread against a publication lock held by the first.
std::string ThisThreadVariable() {
  char name[64];
  COsCfg::OsCfgServicesArgumentsThreadName(name, sizeof name, (unsigned long long)getpid(),
                                           (unsigned long long)syscall(SYS_gettid));
  return name;
}

// The four variables, restored after each test.
class CosCfgArguments : public ::testing::Test {
 protected:
  // Declared before m_perThread, because members are initialised in declaration order and that
  // guard takes its variable name from this string.
  std::string m_thread = ThisThreadVariable();
  testsupport::ScopedEnv m_perThread{m_thread.c_str(), nullptr};
  testsupport::ScopedEnv m_shared{"VSQ_OSSERVICESARGUMENTS", nullptr};
  testsupport::ScopedEnv m_unicode{"VSQ_OSSERVICESARGUMENTSUNICODE", nullptr};
  testsupport::ScopedEnv m_disabled{"VSQ_OSSERVICESARGUMENTSDISABLED", nullptr};

  void SetThree(const char* a_szPerThread, const char* a_szShared, const char* a_szUnicode) {
    // A null argument removes the variable rather than setting it empty, so each call states all
    // three variables afresh and nothing is left over from the previous case.
    COsCfg::SetEnv(m_thread.c_str(), a_szPerThread);
    COsCfg::SetEnv("VSQ_OSSERVICESARGUMENTS", a_szShared);
    COsCfg::SetEnv("VSQ_OSSERVICESARGUMENTSUNICODE", a_szUnicode);
  }
  void TearDown() override {
    memset(s_szOsServicesArguments, 0, sizeof s_szOsServicesArguments);
    s_blTopMostInvocation = false;
  }
};

}  // namespace

TEST(CosCfgArgumentsName, ProcessAndThreadInLowerCaseHexadecimal) {
  char name[64];
  // The digits are not padded: 0x1234 gives 1234. The longest name, with two 16-digit numbers, is
  // 23 + 1 + 16 + 1 + 16 = 57 characters, which fits the 64 bytes with its terminator.
  COsCfg::OsCfgServicesArgumentsThreadName(name, sizeof name, 0x1234, 0x1235);
  EXPECT_STREQ("VSQ_OSSERVICESARGUMENTS_1234_1235", name);
  COsCfg::OsCfgServicesArgumentsThreadName(name, sizeof name, 0xABCDEF, 0x7fffffffffffffffULL);
  EXPECT_STREQ("VSQ_OSSERVICESARGUMENTS_abcdef_7fffffffffffffff", name);
}

TEST_F(CosCfgArguments, PerThreadThenSharedThenUnicodeAndOnlyWholeBlocks) {
  const char* A = "<arguments>thread</arguments>";
  const char* B = "<arguments>shared</arguments>";
  const char* C = "<arguments>unicode</arguments>";
  // 11 + 40 + 12 = 63 characters, a whole block that cannot fit the 40-byte size of its case. The
  // read is expected to pass on to the unicode copy, whose 30 characters do fit, and not to return
  // a cut block.
  const std::string tooLong = "<arguments>" + std::string(40, 'x') + "</arguments>";
  struct Case {
    const char* what;
    const char *perThread, *shared, *unicode;
    int size;
    const char* expected;
  } cases[] = {
      {"all three", A, B, C, 2048, A},
      {"no per-thread copy", nullptr, B, C, 2048, B},
      {"shared copy without closing tag", nullptr, "<arguments>", C, 2048, C},
      {"shared copy without opening tag", "junk", "x</arguments>", C, 2048, C},
      {"none whole", nullptr, "<arguments>", "", 2048, ""},
      {"shared copy too long for the buffer", nullptr, tooLong.c_str(), C, 40, C},
  };
  for (const Case& c : cases) {
    SetThree(c.perThread, c.shared, c.unicode);
    char buffer[2048];
    // The buffer starts without any NUL, so the case that expects an empty text shows that the
    // read writes a terminator even when no variable holds a whole block.
    memset(buffer, 'x', sizeof buffer);
    COsCfg::OsCfgServicesArgumentsGet(buffer, c.size);
    EXPECT_STREQ(c.expected, buffer) << c.what;
  }
}

TEST_F(CosCfgArguments, WithoutBufferTheServicesTextIsFilled) {
  SetThree(nullptr, "<arguments>shared</arguments>", nullptr);
  // With a null buffer the result lands in the global s_szOsServicesArguments, the same text that
  // publication reads from.
  COsCfg::OsCfgServicesArgumentsGet(nullptr, 0);
  EXPECT_STREQ("<arguments>shared</arguments>", s_szOsServicesArguments);
}

TEST_F(CosCfgArguments, DisabledRemovesAllFourVariables) {
  SetThree("<arguments>a</arguments>", "<arguments>b</arguments>", "<arguments>c</arguments>");
  // With the value 1 the read returns nothing and removes the three copies, and the switch itself
  // goes with them.
  setenv("VSQ_OSSERVICESARGUMENTSDISABLED", "1", 1);
  char buffer[256];
  COsCfg::OsCfgServicesArgumentsGet(buffer, sizeof buffer);
  EXPECT_STREQ("", buffer);
  for (const char* name : {m_thread.c_str(), "VSQ_OSSERVICESARGUMENTS", "VSQ_OSSERVICESARGUMENTSUNICODE",
                           "VSQ_OSSERVICESARGUMENTSDISABLED"})
    EXPECT_EQ(nullptr, getenv(name)) << name;

  SetThree(nullptr, "<arguments>b</arguments>", nullptr);
  // The switch has to be set again because the first half removed it. The value 0 does not
  // disable: the shared copy is read and the switch stays in place.
  setenv("VSQ_OSSERVICESARGUMENTSDISABLED", "0", 1);
  COsCfg::OsCfgServicesArgumentsGet(buffer, sizeof buffer);
  EXPECT_STREQ("<arguments>b</arguments>", buffer);
  EXPECT_STREQ("0", getenv("VSQ_OSSERVICESARGUMENTSDISABLED"));
}

TEST_F(CosCfgArguments, PublishSetsThreeCopiesAndClearKeepsSharedUnlessTopMost) {
  strcpy(s_szOsServicesArguments, "<arguments>published</arguments>");
  // The text to publish comes from the global filled above, not from a parameter. The call with
  // true publishes and takes the lock, the one with false releases it; the three variables must
  // outlive the release.
  COsCfg::OsCfgServicesArgumentsSetAndLock(true);
  COsCfg::OsCfgServicesArgumentsSetAndLock(false);
  for (const char* name : {m_thread.c_str(), "VSQ_OSSERVICESARGUMENTS", "VSQ_OSSERVICESARGUMENTSUNICODE"}) {
    ASSERT_NE(nullptr, getenv(name)) << name;
    EXPECT_STREQ("<arguments>published</arguments>", getenv(name)) << name;
  }
  // Below the top-most invocation a clear drops just the calling thread's own copy. The other two
  // remain until a clear runs with the flag set, as the second half shows.
  s_blTopMostInvocation = false;
  COsCfg::OsCfgServicesArgumentsClear();
  EXPECT_EQ(nullptr, getenv(m_thread.c_str()));
  EXPECT_NE(nullptr, getenv("VSQ_OSSERVICESARGUMENTS"));
  EXPECT_NE(nullptr, getenv("VSQ_OSSERVICESARGUMENTSUNICODE"));

  s_blTopMostInvocation = true;
  COsCfg::OsCfgServicesArgumentsClear();
  EXPECT_EQ(nullptr, getenv("VSQ_OSSERVICESARGUMENTS"));
  EXPECT_EQ(nullptr, getenv("VSQ_OSSERVICESARGUMENTSUNICODE"));
}

// Mended: publication is a real lock.  While one thread holds it (as across
// a library load or a child start) another thread's publication waits.
TEST_F(CosCfgArguments, MendedPublicationWaitsWhileAnotherThreadHoldsTheLock) {
  strcpy(s_szOsServicesArguments, "<arguments>held</arguments>");
  COsCfg::OsCfgServicesArgumentsSetAndLock(true);
  std::atomic<bool> published{false};
  std::string otherThread;
  std::thread other([&] {
    // The name contains the thread's id, so it has to be worked out inside the new thread. The
    // main thread reads the string only after join, which orders the two accesses.
    otherThread = ThisThreadVariable();
    COsCfg::OsCfgServicesArgumentsSetAndLock(true);
    published = true;
    COsCfg::OsCfgServicesArgumentsSetAndLock(false);
    COsCfg::OsCfgServicesArgumentsClear();
  });
  // This gives the other thread time to start and reach the lock; without the pause the flag would
  // probably still be false even if nothing blocked.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_FALSE(published.load());
  // The release must come before join, since the other thread cannot finish while this one holds
  // the lock.
  COsCfg::OsCfgServicesArgumentsSetAndLock(false);
  other.join();
  EXPECT_TRUE(published.load());
  EXPECT_EQ(nullptr, getenv(otherThread.c_str()));
}
