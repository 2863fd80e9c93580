// Tracked memory and named globals: the table, the "mem>>>" lines, thread-safe
// buffers, diagnostics and the process-wide named values.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <future>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "os/os_coscfg.h"
#include "os/os_cosmem.h"
#include "os/os_cosmemimpl.h"
#include "os/os_costhread.h"
#include "tests/support/platform_test.h"
#include "tests/support/support.h"

namespace {

using testsupport::ReadFileText;

// A log at debug level 1 in a private folder and a fresh memory manager.
class MemTest : public testsupport::PlatformTest {
 protected:
  // The tests check the manager through what it writes to the log. At debug level 0 the "mem>>>
  // m-" lines are not written, so level 1 is what makes the trace lines readable here.
  MemTest() : PlatformTest({"memtest", "vsq.log", 1, nullptr, true, false}) {}
  // Reads the whole log file again at each call, so a count covers everything written since the
  // test began. The match is a plain substring, which is why callers put a trailing blank in texts
  // such as "SZ:74 " to keep 74 from matching 740.
  std::vector<std::string> LogLinesWith(const std::string& a_text) {
    std::vector<std::string> found;
    std::istringstream in(ReadFileText(m_logPath));
    std::string line;
    while (std::getline(in, line))
      if (line.find(a_text) != std::string::npos) found.push_back(line);
    return found;
  }
  bool LogHas(const std::string& a_text) { return !LogLinesWith(a_text).empty(); }
};

// Compares byte by byte, so it works for any alignment; a length of 0 gives true.
bool AllZero(const void* a_pv, size_t a_n) {
  const unsigned char* p = (const unsigned char*)a_pv;
  for (size_t i = 0; i < a_n; i++)
    if (p[i]) return false;
  return true;
}

// Whether an address still lies in a mapping of this process.
bool IsMapped(const void* a_pv) {
  long page = sysconf(_SC_PAGESIZE);
  // msync accepts only an address at the start of a page, so the offset within the page is masked
  // off: with pages of 4,096 bytes, 0x12345 becomes 0x12000.
  void* start = (void*)((uintptr_t)a_pv & ~(uintptr_t)(page - 1));
  // ENOMEM is how msync says that the range is not mapped; any other failure still counts as
  // mapped. The memory itself is not read, so the question can be asked about an address that has
  // been released.
  return msync(start, (size_t)page, MS_ASYNC) == 0 || errno != ENOMEM;
}

// Uses no fixture, because it needs the process to start without a manager and creates its own. A
// manager left over from another test would fail the first assertion.
TEST(MemHandle, ConstructorSetsTheProcessPointerAndDestructorClearsIt) {
  ASSERT_EQ(nullptr, g_posmem);
  {
    COsMem mem(OS_MEM_METHOD_MALLOC, 1);
    EXPECT_EQ(&mem, g_posmem);
    void* p = OsMemAlloc(16);
    ASSERT_NE(nullptr, p);
    OsMemFree(p);
  }
  EXPECT_EQ(nullptr, g_posmem);
  EXPECT_EQ(nullptr, OsMemAlloc(16));  // no manager: as a failed allocation
}

// Pins down the accounting of one heap block from allocation to release: a request for 10 bytes is
// allocated and counted as 10 + 64 = 74.
TEST_F(MemTest, HeapBlockIsZeroFilledAndTracedWithItsAllocatedSize) {
  char* p = (char*)m_mem->Alloc(10, "caller.cpp", 42, OS_LOG_MEM, true, "ten");
  ASSERT_NE(nullptr, p);
  // Looks past the ten bytes asked for on purpose: the spare 64 belong to the block and must be
  // zero as well.
  EXPECT_TRUE(AllZero(p, 10 + 64));
  EXPECT_EQ(0u, (uintptr_t)p % 16);
  auto lines = LogLinesWith("mem>>> m+");
  ASSERT_EQ(1u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find("SZ:74 ")) << lines[0];
  EXPECT_NE(std::string::npos, lines[0].find("CB:74 ")) << lines[0];
  EXPECT_NE(std::string::npos, lines[0].find("AC:1 ")) << lines[0];
  EXPECT_NE(std::string::npos, lines[0].find("FN:ten")) << lines[0];
  EXPECT_NE(std::string::npos, lines[0].find("caller")) << "attributed to the caller: " << lines[0];
  m_mem->Free(p, "caller.cpp", 43, OS_LOG_MEM);
  auto released = LogLinesWith("mem>>> m-");
  ASSERT_EQ(1u, released.size());
  EXPECT_NE(std::string::npos, released[0].find("SZ:74 ")) << released[0];
  // After the release the live count CC and the live bytes CB are back at 0, while PB still shows
  // 74: a release does not lower it.
  EXPECT_NE(std::string::npos, released[0].find("FC:1 ")) << released[0];
  EXPECT_NE(std::string::npos, released[0].find("CC:0 ")) << released[0];
  EXPECT_NE(std::string::npos, released[0].find("CB:0 ")) << released[0];
  EXPECT_NE(std::string::npos, released[0].find("PB:74 ")) << released[0];
}

TEST_F(MemTest, MethodDecidesTheLetterOfHeapBlocks) {
  // The old manager has to go first. The destructor clears the process pointer, so destroying it
  // after the new one was made would leave g_posmem null.
  delete m_mem;
  m_mem = new COsMem(OS_MEM_METHOD_GLOBALALLOC, 1);
  void* p = m_mem->Alloc(10, __FILE__, __LINE__, OS_LOG_MEM);
  ASSERT_NE(nullptr, p);
  EXPECT_TRUE(LogHas("mem>>> g+"));
  m_mem->Free(p, __FILE__, __LINE__, OS_LOG_MEM);
  EXPECT_TRUE(LogHas("mem>>> g-"));
}

// The virtual kind rounds up to whole pages instead of adding spare bytes: with pages of 4,096
// bytes, a request for 10 is traced as SZ:4096, not as 74.
TEST_F(MemTest, VirtualKindMapsWholePagesAndFreeUnmapsThem) {
  long page = sysconf(_SC_PAGESIZE);
  char* p = (char*)m_mem->Alloc(10, __FILE__, __LINE__, OS_LOG_MEM_SHARED);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(0u, (uintptr_t)p % (uintptr_t)page);
  EXPECT_TRUE(AllZero(p, (size_t)page));
  auto lines = LogLinesWith("mem>>> v+");
  ASSERT_EQ(1u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find("SZ:" + std::to_string(page) + " ")) << lines[0];
  EXPECT_TRUE(IsMapped(p));
  m_mem->Free(p, __FILE__, __LINE__, OS_LOG_MEM_SHARED);
  // The release must return the page to the system, not keep it for reuse, or the address would
  // still be mapped here.
  EXPECT_FALSE(IsMapped(p));
}

// Memory marked as not owned is allocated and struck from the table in the same call, so the trace
// shows "m+" followed by "m-*". Whoever ends up with the block releases it without the table's
// help.
TEST_F(MemTest, NotOwnerMemoryLeavesTheTableAtOnceAndIsReleasedWithFree) {
  void* p = m_mem->Alloc(10, __FILE__, __LINE__, OS_LOG_MEM | OS_LOG_MEM_NOTOWNER);
  ASSERT_NE(nullptr, p);
  EXPECT_TRUE(LogHas("mem>>> m+"));
  EXPECT_TRUE(LogHas("mem>>> m-*"));
  // The same flag has to be given again on release. It makes Free skip the lookup, which would
  // otherwise report an unknown block.
  m_mem->Free(p, __FILE__, __LINE__, OS_LOG_MEM | OS_LOG_MEM_NOTOWNER);
  EXPECT_FALSE(LogHas("Can't find managed item"));
  // Not in the table: an ordinary Free would not know it.
  void* q = m_mem->Alloc(10, __FILE__, __LINE__, OS_LOG_MEM | OS_LOG_MEM_NOTOWNER);
  // Dump writes a " malloc " line for a heap block it finds in the table; none for q shows that
  // the entry is gone although the block is still allocated.
  m_mem->Dump(q);
  EXPECT_FALSE(LogHas(" malloc "));
  // The other way to release such a block: FreeNotOwner needs no flag in the kind and leaves a
  // trace line with its own letter, x.
  m_mem->FreeNotOwner(q, __FILE__, __LINE__, OS_LOG_MEM);
  EXPECT_TRUE(LogHas("mem>>> x   AD:"));
}

TEST_F(MemTest, UnknownAndNullBlocksAreReportedAndNotReleased) {
  int onStack = 0;
  // A stack address must stop at the failed lookup. Passing it on to the C library's free would be
  // undefined behaviour and would probably end the test process.
  m_mem->Free(&onStack, "caller.cpp", 77, OS_LOG_MEM);
  EXPECT_TRUE(LogHas("mem>>> Can't find managed item..."));
  // The second line names the file and line of the caller, here 77, so that a bad release can be
  // traced to its place and not to the manager.
  auto here = LogLinesWith("mem>>> The error occurred here...");
  ASSERT_EQ(1u, here.size());
  EXPECT_NE(std::string::npos, here[0].find("caller")) << here[0];
  EXPECT_NE(std::string::npos, here[0].find("77")) << here[0];
  m_mem->Free(nullptr, __FILE__, __LINE__, OS_LOG_MEM);
  EXPECT_TRUE(LogHas("mem>>> Attempt to free a NULL value..."));
}

// The table holds 2,048 blocks at first; more live blocks must still be
// tracked so that Free releases them.
TEST_F(MemTest, TableGrowsPastItsFirstSizeAndEveryBlockIsReleased) {
  // Turns the trace off for the bulk of the test. Besides saving thousands of lines, this leaves
  // exactly one "m-" line in the log later, the one that carries the totals.
  m_log->SetDebugLevel(0);
  std::vector<void*> blocks;
  for (int i = 0; i < 5000; i++) {
    void* p = m_mem->Alloc(8, __FILE__, __LINE__, OS_LOG_MEM);
    ASSERT_NE(nullptr, p);
    blocks.push_back(p);
  }
  // Starts only when all 5,000 blocks are alive, so the table has to hold more than twice its
  // first size, and entries made before it grew must still be found afterwards.
  for (void* p : blocks) m_mem->Free(p, __FILE__, __LINE__, OS_LOG_MEM);
  EXPECT_FALSE(LogHas("No free slots"));
  EXPECT_FALSE(LogHas("Can't find managed item"));
  // The counters come back to nothing alive.
  m_log->SetDebugLevel(1);
  // One traced pair brings the counters into the log: AC is 5,000 + 1 = 5001, and with this block
  // released the live count and bytes are 0.
  void* p = m_mem->Alloc(1, __FILE__, __LINE__, OS_LOG_MEM);
  m_mem->Free(p, __FILE__, __LINE__, OS_LOG_MEM);
  auto last = LogLinesWith("mem>>> m-");
  ASSERT_EQ(1u, last.size());
  EXPECT_NE(std::string::npos, last[0].find("AC:5001 ")) << last[0];
  EXPECT_NE(std::string::npos, last[0].find("CC:0 ")) << last[0];
  EXPECT_NE(std::string::npos, last[0].find("CB:0 ")) << last[0];
  // Freed entries are reused from the lowest index.
  void* a = m_mem->Alloc(1, __FILE__, __LINE__, OS_LOG_MEM);
  // With a null address Dump lists the entire table. Only one block is alive, so there is one
  // line, and index 0000 shows that the search for a free entry starts at the bottom again.
  m_mem->Dump(nullptr);
  auto dumped = LogLinesWith(" malloc ");
  ASSERT_EQ(1u, dumped.size());
  EXPECT_NE(std::string::npos, dumped[0].find("mem>>> 0000 ")) << dumped[0];
  m_mem->Free(a, __FILE__, __LINE__, OS_LOG_MEM);
}

// The index is advanced inside the argument. A macro that expanded its argument twice would move
// next by 2 and look at one block but release another.
TEST_F(MemTest, FreeMacroEvaluatesItsArgumentOnce) {
  // The macros work through the process pointer, so the log lines checked below are meaningful
  // only if it is the fixture's manager.
  ASSERT_EQ(m_mem, g_posmem);
  void* blocks[2] = {OsMemAlloc(4), OsMemAlloc(4)};
  int next = 0;
  OsMemFree(blocks[next++]);
  EXPECT_EQ(1, next);
  OsMemFree(blocks[next++]);
  EXPECT_EQ(2, next);
  EXPECT_FALSE(LogHas("Can't find managed item"));
}

TEST_F(MemTest, DumpListsLiveEntriesBetweenItsMarks) {
  void* a = m_mem->Alloc(100, __FILE__, __LINE__, OS_LOG_MEM);
  void* b = m_mem->Alloc(200, __FILE__, __LINE__, OS_LOG_MEM);
  m_mem->Dump(nullptr);
  EXPECT_TRUE(LogHas("mem>>> OsMemDump begin..."));
  EXPECT_TRUE(LogHas("mem>>> OsMemDump end..."));
  EXPECT_TRUE(LogHas("mem>>> 0000       malloc "));
  // Sizes in the dump include the spare bytes: 100 + 64 = 164 here and 200 + 64 = 264 for the
  // second block. The indexes 0000 and 0001 rely on the table being empty at the start.
  EXPECT_TRUE(LogHas(" s:164 o:0 v:164 "));
  EXPECT_TRUE(LogHas("mem>>> 0001       malloc "));
  EXPECT_TRUE(LogHas(" s:264 o:0 v:264 "));
  m_mem->Free(a, __FILE__, __LINE__, OS_LOG_MEM);
  m_mem->Free(b, __FILE__, __LINE__, OS_LOG_MEM);
}

// Follows one buffer name through its life: reuse when the size suffices, growth, a separate
// buffer for a second thread, collection after that thread has ended, and release by name.
TEST_F(MemTest, ThreadSafeBuffersGrowKeepTheirContentsAndArePerThread) {
  char* a = (char*)m_mem->ThreadSafeAlloc("scratch", 100, __FILE__, __LINE__, OS_LOG_MEM);
  ASSERT_NE(nullptr, a);
  strcpy(a, "kept");
  EXPECT_EQ(a, m_mem->ThreadSafeAlloc("scratch", 100, __FILE__, __LINE__, OS_LOG_MEM));
  EXPECT_EQ(a, m_mem->ThreadSafeAlloc("scratch", 50, __FILE__, __LINE__, OS_LOG_MEM));
  // 1,000 bytes exceed even the 164 allocated for the first request, so the buffer must grow. It
  // may move in doing so, hence the check is on the text and not on the address; the old pointer a
  // is not used again.
  char* b = (char*)m_mem->ThreadSafeAlloc("scratch", 1000, __FILE__, __LINE__, OS_LOG_MEM);
  ASSERT_NE(nullptr, b);
  EXPECT_STREQ("kept", b);

  void* other = nullptr;
  unsigned long long otherThread = 0;
  std::thread t([&] {
    // The id is taken inside the thread, since it is needed after the join to ask whether the
    // thread has gone.
    otherThread = COsThread::GetThreadId();
    other = m_mem->ThreadSafeAlloc("scratch", 10, __FILE__, __LINE__, OS_LOG_MEM);
  });
  t.join();
  ASSERT_NE(nullptr, other);
  EXPECT_NE((void*)b, other);
  // A joined thread may linger in the kernel a moment after the join
  // returns; its buffer is collected only once it is gone.
  ASSERT_TRUE(testsupport::AwaitThreadGone(otherThread)) << "the joined thread is still there after a minute";
  ASSERT_FALSE(COsThread::IsThreadRunning(otherThread));

  // The ended thread's buffer goes with any call; ours stays.
  m_mem->ThreadSafeFree(nullptr, __FILE__, __LINE__, OS_LOG_MEM);
  // Frees an address that should already be gone: the "Can't find managed item" message is the
  // proof that the call with a null name collected it.
  m_mem->Free(other, __FILE__, __LINE__, OS_LOG_MEM);
  EXPECT_TRUE(LogHas("Can't find managed item"));
  // The call with a null name must not touch the buffers of the calling thread, which is alive:
  // same address as before.
  EXPECT_EQ(b, m_mem->ThreadSafeAlloc("scratch", 10, __FILE__, __LINE__, OS_LOG_MEM));

  m_mem->ThreadSafeFree("scratch", __FILE__, __LINE__, OS_LOG_MEM);
  char* c = (char*)m_mem->ThreadSafeAlloc("scratch", 10, __FILE__, __LINE__, OS_LOG_MEM);
  ASSERT_NE(nullptr, c);
  // Release by name really discards the contents: the new buffer starts zeroed, without "kept".
  EXPECT_STREQ("", c);
  m_mem->ThreadSafeFree("scratch", __FILE__, __LINE__, OS_LOG_MEM);
}

// A thread's first buffer collects the buffers of the threads that have
// ended, with no release asked for (a builder that lives on fetches only
// this way); the buffers of threads still alive stay as they were.
TEST_F(MemTest, ThreadSafeFirstBufferOfAThreadCollectsThoseOfEndedThreads) {
  char* mine = (char*)m_mem->ThreadSafeAlloc("scratch", 100, __FILE__, __LINE__, OS_LOG_MEM);
  ASSERT_NE(nullptr, mine);
  strcpy(mine, "mine");

  // A thread alive throughout keeps its buffer until it looks again.
  std::promise<void> looksAgain;
  std::promise<char*> heldOut;
  std::string seenAfter;
  void* heldAfter = nullptr;
  // The two promises fix the order. The thread reports its buffer through heldOut, then waits on
  // looksAgain until the collection has taken place, so its second request shows whether a live
  // thread's buffer survived.
  std::thread alive([&] {
    char* held = (char*)m_mem->ThreadSafeAlloc("scratch", 10, __FILE__, __LINE__, OS_LOG_MEM);
    if (held) strcpy(held, "alive");
    heldOut.set_value(held);
    looksAgain.get_future().wait();
    heldAfter = m_mem->ThreadSafeAlloc("scratch", 10, __FILE__, __LINE__, OS_LOG_MEM);
    if (heldAfter) seenAfter = (const char*)heldAfter;
  });
  char* held = heldOut.get_future().get();
  ASSERT_NE(nullptr, held);

  unsigned long long endedThread = 0;
  std::thread first([&] {
    endedThread = COsThread::GetThreadId();
    m_mem->ThreadSafeAlloc("scratch", 10, __FILE__, __LINE__, OS_LOG_MEM);
  });
  first.join();
  ASSERT_TRUE(testsupport::AwaitThreadGone(endedThread)) << "the joined thread is still there after a minute";
  // The release line names the buffer's key (an address may be reused).
  char released[64];
  // A buffer's name in the trace is made of the requested name and the thread id in hexadecimal,
  // so this text matches the ended thread only and not the "scratch" buffers of the others.
  snprintf(released, sizeof released, "FN::scratch:%llx:", endedThread);
  auto releasedLines = [&] {
    size_t count = 0;
    // The allocation line carries the same name, so only lines with " m-" count as releases.
    for (const std::string& line : LogLinesWith(released)) count += line.find(" m-") != std::string::npos;
    return count;
  };
  ASSERT_EQ(0u, releasedLines()) << "the ended thread's buffer went before any thread arrived";

  // Asks for a different name, "other", to show that the collection depends on the thread's first
  // request and not on the name asked for.
  std::thread newcomer([&] { m_mem->ThreadSafeAlloc("other", 10, __FILE__, __LINE__, OS_LOG_MEM); });
  newcomer.join();
  EXPECT_EQ(1u, releasedLines()) << "the ended thread's buffer was not collected by the new thread's first buffer";

  // Must come after the check above; only then does the waiting thread's second request test the
  // state after the collection.
  looksAgain.set_value();
  alive.join();
  EXPECT_EQ((void*)held, heldAfter) << "a live thread's buffer moved";
  EXPECT_EQ("alive", seenAfter);
  EXPECT_EQ(mine, m_mem->ThreadSafeAlloc("scratch", 10, __FILE__, __LINE__, OS_LOG_MEM));
  EXPECT_STREQ("mine", mine);
  m_mem->ThreadSafeFree("scratch", __FILE__, __LINE__, OS_LOG_MEM);
  m_mem->ThreadSafeFree("other", __FILE__, __LINE__, OS_LOG_MEM);
}

// A buffer released behind the thread-safe calls' back is not handed out
// again: the next call makes a fresh one, and finds that one after.
TEST_F(MemTest, ThreadSafeBufferReleasedDirectlyIsMadeAnew) {
  char* a = (char*)m_mem->ThreadSafeAlloc("direct", 100, __FILE__, __LINE__, OS_LOG_MEM);
  ASSERT_NE(nullptr, a);
  strcpy(a, "old");
  // Goes around ThreadSafeFree, so the thread-safe side is not told and may still remember the
  // block.
  m_mem->Free(a, __FILE__, __LINE__, OS_LOG_MEM);
  // Tempts the manager into a mistake: if this block takes over the freed table entry or address,
  // a lookup that trusted its old record would hand out plain as the "direct" buffer.
  void* plain = m_mem->Alloc(100, __FILE__, __LINE__, OS_LOG_MEM);  // may take the freed entry
  char* b = (char*)m_mem->ThreadSafeAlloc("direct", 100, __FILE__, __LINE__, OS_LOG_MEM);
  ASSERT_NE(nullptr, b);
  EXPECT_NE(plain, (void*)b);
  EXPECT_STREQ("", b);
  EXPECT_EQ(b, m_mem->ThreadSafeAlloc("direct", 50, __FILE__, __LINE__, OS_LOG_MEM));
  m_mem->ThreadSafeFree("direct", __FILE__, __LINE__, OS_LOG_MEM);
  m_mem->Free(plain, __FILE__, __LINE__, OS_LOG_MEM);
}

TEST_F(MemTest, ThreadSafeAllocRefusesBadRequests) {
  // Each case breaks a single rule. The colon is refused because colons separate the name from the
  // thread id in a buffer's full name.
  struct Case {
    const char* name;
    unsigned long size;
    unsigned int kind;
    const char* message;
  } cases[] = {
      {nullptr, 10, OS_LOG_MEM, "a_szName is null or an empty string"},
      {"", 10, OS_LOG_MEM, "a_szName is null or an empty string"},
      {"n", 0, OS_LOG_MEM, "a_u64Bytes is 0"},
      {"n", 10, OS_LOG_INFO, "must be normal or virtual"},
      {"a:b", 10, OS_LOG_MEM, "can't have colons"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nullptr, m_mem->ThreadSafeAlloc(c.name, c.size, __FILE__, __LINE__, c.kind)) << c.message;
    EXPECT_TRUE(LogHas(c.message)) << c.message;
  }
}

// Counts calls for each destructor at file scope, since the callbacks are plain functions that
// receive nothing but the value. The test resets them before use.
int s_destroyed[3];
void DestroyA(void*) { s_destroyed[0]++; }
void DestroyB(void*) { s_destroyed[1]++; }

// Covers the life of the named values: sets are refused until GlobalStart, a name can be set once,
// and GlobalStop runs each given destructor once and forgets the names.
TEST_F(MemTest, NamedGlobals) {
  int one = 1, two = 2;
  memset(s_destroyed, 0, sizeof s_destroyed);
  EXPECT_FALSE(m_mem->GlobalSet("first", &one, DestroyA)) << "before GlobalStart";
  EXPECT_EQ(nullptr, m_mem->GlobalGet("first"));
  m_mem->GlobalStart();
  EXPECT_TRUE(m_mem->GlobalSet("first", &one, DestroyA));
  EXPECT_TRUE(m_mem->GlobalSet("second", &two, DestroyB));
  EXPECT_TRUE(m_mem->GlobalSet("plain", &two, nullptr));
  // A refused duplicate changes nothing: "first" keeps &one and DestroyA. That is why DestroyB
  // ends with one call, from "second", and not two.
  EXPECT_FALSE(m_mem->GlobalSet("first", &two, DestroyB));
  EXPECT_TRUE(LogHas("duplicate global name...<first>"));
  EXPECT_EQ(&one, m_mem->GlobalGet("first"));
  EXPECT_EQ(&two, m_mem->GlobalGet("second"));
  EXPECT_EQ(nullptr, m_mem->GlobalGet("third"));
  // 128 characters need 129 bytes with the closing zero; the name is refused and not cut short.
  EXPECT_FALSE(m_mem->GlobalSet(std::string(128, 'x').c_str(), &one, nullptr)) << "a name that does not fit";
  m_mem->GlobalStop();
  EXPECT_EQ(1, s_destroyed[0]);
  EXPECT_EQ(1, s_destroyed[1]);
  EXPECT_EQ(nullptr, m_mem->GlobalGet("first"));
  // A second stop finds nothing left, so no destructor runs twice.
  m_mem->GlobalStop();
  EXPECT_EQ(1, s_destroyed[0]);
}

// A destructor that reads the globals while they are being disposed of:
// it finds none, and the stop does not wait on itself.
void* s_pvSeenByDestructor = &s_pvSeenByDestructor;
// The variable starts out pointing at itself, not at null, so that null afterwards proves both
// that this destructor ran and that it found no value.
void DestroyReadingGlobals(void*) { s_pvSeenByDestructor = g_posmem->GlobalGet("plain"); }

TEST_F(MemTest, GlobalDestructorsMayReadTheGlobals) {
  int value = 3;
  m_mem->GlobalStart();
  ASSERT_TRUE(m_mem->GlobalSet("reader", &value, DestroyReadingGlobals));
  // Given no destructor and set after "reader", so it would still be found if the stop only hid
  // each value as it reached it.
  ASSERT_TRUE(m_mem->GlobalSet("plain", &value, nullptr));
  m_mem->GlobalStop();
  EXPECT_EQ(nullptr, s_pvSeenByDestructor);
}

int s_dsmAllocs, s_dsmFrees;
// Hands out memory as malloc leaves it, so the zero bytes the test finds must have been written by
// the manager.
void* DsmAlloc(unsigned int a_size) {
  s_dsmAllocs++;
  return malloc(a_size);
}
void DsmFree(void* a_pv) {
  s_dsmFrees++;
  free(a_pv);
}
// Returns an address one byte further on, so that a Lock that went through this function can be
// told from one that gave its argument back.
void* DsmLock(void* a_pv) { return (char*)a_pv + 1; }
void DsmUnlock(void*) {}

// With a configuration store: not-owner functions and the memory map file.
class MemCfgTest : public MemTest {
 protected:
  void SetUp() override {
    MemTest::SetUp();
    MakeConfiguration();
    MakeLogDirectory();
  }
  std::vector<std::string> LogDirFiles() {
    std::vector<std::string> names;
    DIR* d = opendir(m_logDir.c_str());
    // If the folder can't be opened the condition yields null at once and the list stays empty,
    // which shows up as a wrong file count.
    while (struct dirent* e = d ? readdir(d) : nullptr)
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    if (d) closedir(d);
    return names;
  }
};

TEST_F(MemCfgTest, RegisteredNotOwnerFunctionsServeNotOwnerMemory) {
  s_dsmAllocs = s_dsmFrees = 0;
  // An incomplete set, here without a release function, is refused with 1.
  EXPECT_EQ(1, m_mem->RegisterNotOwnerFunctions(DsmAlloc, nullptr, DsmLock, DsmUnlock));
  // With "2" stored here the registration takes effect. With "0", further down, the same call also
  // returns 0 but clears the functions, so the return value alone does not tell which of the two
  // happened.
  g_poscfg->Set(OS_CFG_SECTION_IDENTITY, 258, "2");
  EXPECT_EQ(0, m_mem->RegisterNotOwnerFunctions(DsmAlloc, DsmFree, DsmLock, DsmUnlock));
  void* p = m_mem->AllocNotOwner(32, __FILE__, __LINE__, OS_LOG_MEM | OS_LOG_MEM_NOTOWNER);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(1, s_dsmAllocs);
  EXPECT_TRUE(AllZero(p, 32));
  EXPECT_EQ((char*)p + 1, m_mem->Lock(p));
  m_mem->Unlock(p);
  m_mem->FreeNotOwner(p, __FILE__, __LINE__, OS_LOG_MEM);
  EXPECT_EQ(1, s_dsmFrees);

  g_poscfg->Set(OS_CFG_SECTION_IDENTITY, 258, "0");
  EXPECT_EQ(0, m_mem->RegisterNotOwnerFunctions(DsmAlloc, DsmFree, DsmLock, DsmUnlock));
  EXPECT_EQ(p, m_mem->Lock(p)) << "no lock function once cleared";
}

TEST_F(MemCfgTest, DumpSystemWritesThePrivateMemoryMapIntoTheLogDirectory) {
  // The three calls cover how the file name is built: nine digits go before the extension, or at
  // the end when there is none, and a null name falls back to VsqMem with .txt.
  m_mem->DumpSystem("VsqMemCrash.txt");
  m_mem->DumpSystem("plain");
  m_mem->DumpSystem(nullptr);
  auto files = LogDirFiles();
  ASSERT_EQ(3u, files.size());
  // One bit for each expected pattern. The final 7 = 1 + 2 + 4 means that every pattern was met.
  int seen = 0;
  for (const auto& f : files) {
    if (std::regex_match(f, std::regex("VsqMemCrash_[0-9]{9}\\.txt"))) seen |= 1;
    if (std::regex_match(f, std::regex("plain_[0-9]{9}"))) seen |= 2;
    if (std::regex_match(f, std::regex("VsqMem_[0-9]{9}\\.txt"))) seen |= 4;
    std::string path = m_logDir + "/" + f;
    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st));
    // Readable and writable by the owner alone, since the map shows the address layout of the
    // process.
    EXPECT_EQ(0600u, st.st_mode & 0777) << f;
    std::string text = ReadFileText(path);
    EXPECT_EQ(0u, text.find(std::to_string(getpid()) + ":")) << text.substr(0, 80);
    // The kernel labels the main thread's stack this way in a process's map, so finding it shows
    // that the real map was copied and not just the heading with the process id.
    EXPECT_NE(std::string::npos, text.find("[stack]")) << f;
  }
  EXPECT_EQ(7, seen);
}

TEST_F(MemCfgTest, DumpSystemTakesNoShellWithAConfiguredPath) {
  // A log directory whose name a shell would split into commands.
  std::string odd = m_dir / "a\"; false; echo \"$(id)";
  // mkdir takes the name literally, quotes, semicolons and $( ) included. Had DumpSystem built a
  // shell command from the path, the file would not end up in this folder.
  ASSERT_EQ(0, mkdir(odd.c_str(), 0700));
  g_poscfg->Set(OS_CFG_SECTION_IDENTITY, OS_CFG_TAG_LOGDIRECTORY, odd.c_str());
  m_mem->DumpSystem("map.txt");
  DIR* d = opendir(odd.c_str());
  ASSERT_NE(nullptr, d);
  std::string name;
  while (struct dirent* e = readdir(d))
    if (e->d_name[0] != '.') name = e->d_name;
  closedir(d);
  ASSERT_FALSE(name.empty());
  EXPECT_NE(std::string::npos, ReadFileText(odd + "/" + name).find("[stack]"));
}

// Uses the fixture without a configuration store, so there is no log directory to write to; the
// failure must be logged and not crash the caller.
TEST_F(MemTest, DumpSystemWithoutLogDirectoryWritesNothing) {
  m_mem->DumpSystem("VsqMemCrash.txt");
  EXPECT_TRUE(LogHas("mem>>> error creating...<VsqMemCrash_"));
}

}  // namespace

namespace {

// The address index behind Free, against a plain multimap: random adds and
// removals with clustered addresses and repeated ones.
TEST(MemAddressIndex, AgreesWithAMultimapUnderRandomChurn) {
  OsMemAddressIndex index;
  std::multimap<const void*, size_t> reference;
  // A fixed seed, so that a failure comes back at the same step on the next run.
  std::mt19937 rng(2048);
  size_t next = 0;
  for (int step = 0; step < 200000; step++) {
    // Only 5,000 different keys, 16 bytes apart like heap addresses, so that neighbours crowd
    // together and the same address comes up repeatedly.
    const void* key = (const void*)(uintptr_t)(16 * (1 + rng() % 5000));
    // Two steps in three remove if there is anything to remove, so the index keeps running empty
    // and refilling, and removal is exercised as hard as insertion.
    if (rng() % 3 && !reference.empty()) {
      auto it = reference.lower_bound(key);
      // Past the highest key the choice wraps round to the first entry, so a removal step always
      // finds something.
      if (it == reference.end()) it = reference.begin();
      index.Erase(it->first, it->second);
      reference.erase(it);
    } else {
      // Each entry gets a number of its own, so two entries under one address can still be told
      // apart and Erase must remove the right one.
      index.Insert(key, next);
      reference.emplace(key, next++);
    }
    if (step % 97 == 0) {
      for (int probe = 0; probe < 20; probe++) {
        const void* k = (const void*)(uintptr_t)(16 * (1 + rng() % 5000));
        auto range = reference.equal_range(k);
        // The multimap orders by address only, so the lowest number under an address is worked out
        // here by looking at all of them.
        size_t lowest = 0, found = 0;
        bool any = false;
        for (auto it = range.first; it != range.second; ++it) {
          if (!any || it->second < lowest) lowest = it->second;
          any = true;
        }
        // Absence has to agree too: many probes hit an address that has no entry, and the index
        // must say so.
        ASSERT_EQ(any, index.FindLowest(k, &found)) << "step " << step;
        if (any) {
          ASSERT_EQ(lowest, found);
        }
      }
    }
  }
  // Last, everything the reference still holds must be present as an exact pair of address and
  // number, including entries hidden behind a lower number.
  for (const auto& kv : reference) ASSERT_TRUE(index.Contains(kv.first, kv.second));
}

}  // namespace
