// The shared-memory ring buffer: the block layout, record boundaries,
// wrap-around, refusals, and two processes exchanging a stream of records.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "os/os_cosmem.h"
#include "os/os_cosringbuffer.h"
#include "tests/support/platform_test.h"
#include "tests/support/support.h"

namespace {

using testsupport::ReadFileText;

// Both ends of a ring live in one object here, so a test can step writer and reader in a fixed
// order. The header getters read the backing file instead of asking the class, which checks the
// layout another process would see.
class RingTest : public testsupport::PlatformTest {
 protected:
  RingTest() : PlatformTest({"ringtest", "vsq.log", 1, nullptr, true, false}) {}
  void SetUp() override {
    PlatformTest::SetUp();
    m_name = m_dir / "ring";
  }
  // Some tests close a ring early or never open one, so Close has to accept both.
  void TearDown() override {
    m_writer.Close();
    m_reader.Close();
    PlatformTest::TearDown();
  }
  bool LogHas(const std::string& a_text) { return Logged(a_text); }
  // A 32-bit field of the shared header, read from the backing file.
  int HeaderField(int a_offset) {
    std::string bytes = ReadFileText(m_name);
    int32_t v = 0;
    // The fields start at offsets 2, 6, 10 and 14, which are not aligned for an int, so the value
    // is copied out. A file too short for the field gives 0.
    if (bytes.size() >= (size_t)a_offset + 4) memcpy(&v, bytes.data() + a_offset, 4);
    return v;
  }
  int Total() { return HeaderField(2); }
  int Free() { return HeaderField(6); }
  int WriterOffset() { return HeaderField(10); }
  int ReaderOffset() { return HeaderField(14); }

  // Writer and reader of one block, both in this process.
  void Pair(int a_size) {
    // A failed assertion here ends this helper only; the calling test goes on.
    ASSERT_EQ(OS_STS_SUCCESS, m_writer.Create(m_name.c_str(), true, a_size));
    ASSERT_EQ(OS_STS_SUCCESS, m_reader.Connect(m_name.c_str(), false));
  }
  std::string ReadRecord(int a_chunk = 1 << 20) {
    std::string record;
    // One buffer serves every read: a fresh megabyte per record costs more
    // than the ring itself.
    if (m_readBuffer.size() < (size_t)a_chunk) m_readBuffer.resize((size_t)a_chunk);
    int got = 0, left = 1;
    // Collects the pieces of one record until nothing is left of it. Any other status than
    // success, "busy" included, ends the loop, so an empty result means that nothing could be
    // read.
    while (left) {
      if (m_reader.Read(m_readBuffer.data(), 0, a_chunk, &got, &left) != OS_STS_SUCCESS) break;
      record.append(m_readBuffer.data(), (size_t)got);
    }
    return record;
  }
  EOSSTS WriteText(const std::string& a_text, int* a_written = nullptr) {
    // The -1 shows up in a_written if Write leaves the count untouched.
    int n = -1;
    EOSSTS sts = m_writer.Write(a_text.data(), 0, (int)a_text.size(), &n);
    if (a_written) *a_written = n;
    return sts;
  }

  std::string m_name;
  COsRingBuffer m_writer;
  COsRingBuffer m_reader;
  std::vector<char> m_readBuffer;
};

// Repeats a run of 26 consecutive characters. Different starting characters make records
// distinguishable, and a lost or shifted byte changes the text.
std::string Text(int a_n, char a_first = 'a') {
  std::string s((size_t)a_n, 0);
  for (int i = 0; i < a_n; i++) s[(size_t)i] = (char)(a_first + i % 26);
  return s;
}

TEST_F(RingTest, BlockHasRoomForOneRecordOfTheRequestedSize) {
  ASSERT_EQ(OS_STS_SUCCESS, m_writer.Create(m_name.c_str(), true, 100));
  // The header and the 64-byte user area take 88 bytes. The record area behind them holds one
  // 16-byte record header plus the 100 bytes rounded up to 104, which makes 120, and 88 + 120 =
  // 208.
  EXPECT_EQ(208, Total());
  EXPECT_EQ(120, Free());
  EXPECT_EQ(88, WriterOffset());
  // The reader's offset stays 0 until a reader connects, which sets it to the start of the record
  // area.
  EXPECT_EQ(0, ReaderOffset());
  std::string bytes = ReadFileText(m_name);
  ASSERT_EQ(208u, bytes.size());
  EXPECT_EQ(1, bytes[0]);
  EXPECT_EQ(1, bytes[1]);
  struct stat st;
  ASSERT_EQ(0, stat(m_name.c_str(), &st));
  EXPECT_EQ(0u, st.st_mode & 077) << "a channel of this user only";
  EXPECT_EQ(104, COsRingBuffer::BufferOverhead());
  EXPECT_EQ(64, COsRingBuffer::UserAreaSize());
  EXPECT_EQ(16, COsRingBuffer::RoundUp(9));
  EXPECT_EQ(16, COsRingBuffer::RoundUp(16));

  ASSERT_EQ(OS_STS_SUCCESS, m_reader.Connect(m_name.c_str(), false));
  EXPECT_EQ(88, ReaderOffset());
  int written = 0;
  EXPECT_EQ(OS_STS_SUCCESS, WriteText(Text(100), &written));
  EXPECT_EQ(100, written);
  EXPECT_EQ(0, Free());
  // Writer and reader offsets are now both 88, just as in an empty block; the free count is what
  // tells full from empty.
  EXPECT_EQ(88, WriterOffset()) << "the record filled the area to its end";
  EXPECT_EQ(OS_STS_NOT_FOUND, WriteText("x"));
  EXPECT_EQ(OS_STS_NOT_FOUND, WriteText("x")) << "still no room until the reader consumes";
  // The record keeps its exact length of 100, not the rounded 104.
  EXPECT_EQ(100, m_reader.AvailableBytes());
  EXPECT_EQ(Text(100), ReadRecord());
  EXPECT_EQ(120, Free());
  EXPECT_EQ(OS_STS_SUCCESS, WriteText("x"));

  m_writer.Close();
  EXPECT_FALSE(testsupport::FileExists(m_name)) << "the creator's block goes with it";
}

TEST_F(RingTest, ShortRoomStoresAShorterRecord) {
  Pair(100);
  int written = 0;
  EXPECT_EQ(OS_STS_SUCCESS, WriteText(Text(1000), &written));
  // The area has 120 bytes, and 16 go to the record header, so 104 fit. The write still succeeds:
  // a caller must look at the count and send the rest itself.
  EXPECT_EQ(104, written);
  EXPECT_EQ(Text(104), ReadRecord());
}

TEST_F(RingTest, SmallReadsLeaveTheRestOfTheRecordAndGiveSpaceBackAtItsEnd) {
  Pair(100);
  ASSERT_EQ(OS_STS_SUCCESS, WriteText(Text(25)));
  // 25 bytes are rounded up to 32, and the header adds 16.
  EXPECT_EQ(120 - 16 - 32, Free());
  char buf[10];
  int got = -1, left = -1;
  struct {
    int got, left;
  } steps[] = {{10, 15}, {10, 5}, {5, 0}};
  for (const auto& s : steps) {
    ASSERT_EQ(OS_STS_SUCCESS, m_reader.Read(buf, 0, 10, &got, &left));
    EXPECT_EQ(s.got, got);
    EXPECT_EQ(s.left, left);
    EXPECT_EQ(s.left ? 120 - 48 : 120, Free()) << "space comes back only with the record's end";
    if (s.left) {
      EXPECT_EQ(s.left, m_reader.AvailableBytes());
    }
  }
  EXPECT_EQ(OS_STS_NOT_FOUND, m_reader.Read(buf, 0, 10, &got, &left));
  EXPECT_EQ(0, m_reader.AvailableBytes());
}

TEST_F(RingTest, HeaderNeverSplitsAndDataWrapsAroundTheEnd) {
  Pair(100);  // record area 88..208
  ASSERT_EQ(OS_STS_SUCCESS, WriteText(Text(96)));
  // 88 + 16 + 96 = 200, which leaves 8 bytes before the end at 208.
  EXPECT_EQ(200, WriterOffset());
  EXPECT_EQ(Text(96), ReadRecord());
  EXPECT_EQ(200, ReaderOffset());
  // Eight bytes before the end: no room for a header, so it goes to 88.
  ASSERT_EQ(OS_STS_SUCCESS, WriteText(Text(10, 'A')));
  // The new header is at 88, and 10 bytes round up to 16: 88 + 16 + 16 = 120.
  EXPECT_EQ(120, WriterOffset());
  // The 8 skipped bytes count as used together with the 32 of the record, until the reader has
  // passed them.
  EXPECT_EQ(120 - 8 - 32, Free());
  EXPECT_EQ(Text(10, 'A'), ReadRecord());
  EXPECT_EQ(120, Free()) << "the skipped tail comes back";
  // 100 bytes from 120: 72 before the end, 28 from 88 on.
  ASSERT_EQ(OS_STS_SUCCESS, WriteText(Text(100, 'K')));
  // The header takes 120 to 136 and the data the 72 bytes up to 208. Of the rounded 104 bytes 32
  // remain, so the writer stops at 88 + 32 = 120, where it began.
  EXPECT_EQ(88 + 32, WriterOffset());
  EXPECT_EQ(Text(100, 'K'), ReadRecord());
  // From 120, 56 + 16 bytes put the next header at 192, ending exactly at
  // the end: its data begins at 88.
  ASSERT_EQ(OS_STS_SUCCESS, WriteText(Text(56, 'a')));
  EXPECT_EQ(Text(56, 'a'), ReadRecord());
  EXPECT_EQ(192, WriterOffset());
  ASSERT_EQ(OS_STS_SUCCESS, WriteText(Text(20, 'Q')));
  // The data starts at 88 and 20 bytes round up to 24, so the next header goes to 112.
  EXPECT_EQ(112, WriterOffset());
  EXPECT_EQ(Text(20, 'Q'), ReadRecord());
  EXPECT_EQ(112, ReaderOffset());
  EXPECT_EQ(120, Free());
}

TEST_F(RingTest, MultiplesOf256PendingRecordsAreStillSeen) {
  // A one-byte record takes 16 + 8 = 24 bytes, so this leaves room for 300 of them.
  Pair(300 * 24);
  for (int round = 0; round < 2; round++) {
    for (int i = 0; i < 256; i++) ASSERT_EQ(OS_STS_SUCCESS, WriteText(std::to_string(i % 10)));
    // With 256 records pending, 8-bit counts of written and read records are equal, which must not
    // be taken for an empty ring.
    EXPECT_EQ(1, m_reader.AvailableBytes());
    // Ten out and ten in keep 256 pending while both counters move on, so the equality is tested
    // at another value too.
    for (int i = 0; i < 10; i++) ASSERT_EQ(std::to_string(i % 10), ReadRecord());
    for (int i = 0; i < 10; i++) ASSERT_EQ(OS_STS_SUCCESS, WriteText(std::to_string(i)));
    // 256 pending: the 8-bit counters are equal again.
    for (int i = 10; i < 256; i++) ASSERT_EQ(std::to_string(i % 10), ReadRecord()) << round << " " << i;
    for (int i = 0; i < 10; i++) ASSERT_EQ(std::to_string(i), ReadRecord());
    char c;
    EXPECT_EQ(OS_STS_NOT_FOUND, m_reader.Read(&c, 0, 1, nullptr, nullptr));
  }
  for (int i = 0; i < 300; i++) ASSERT_EQ(OS_STS_SUCCESS, WriteText("z"));
  // The area has 7216 bytes and 300 records use 7200. At most 16 are left, too few for a header
  // and its data.
  EXPECT_EQ(OS_STS_NOT_FOUND, WriteText("z")) << "300 records of 24 bytes fill the area";
  int count = 0;
  while (ReadRecord() == "z") count++;
  EXPECT_EQ(300, count);
}

TEST_F(RingTest, RolesAreClaimedOnceAndRefusalsAreReported) {
  ASSERT_EQ(OS_STS_SUCCESS, m_writer.Create(m_name.c_str(), true, 100));
  EXPECT_EQ(OS_STS_FAIL, m_writer.Create(m_name.c_str(), true, 100));
  EXPECT_TRUE(LogHas("memory already created or connected to"));
  COsRingBuffer second;
  // Create has already claimed the writer's role, so nobody else can connect as writer.
  EXPECT_EQ(OS_STS_FAIL, second.Connect(m_name.c_str(), true));
  EXPECT_TRUE(LogHas("writer process is already in use"));
  ASSERT_EQ(OS_STS_SUCCESS, m_reader.Connect(m_name.c_str(), false));
  m_reader.Close();
  // Close does not give the role back: a block serves one reader in its lifetime, even after that
  // reader has gone.
  EXPECT_EQ(OS_STS_FAIL, m_reader.Connect(m_name.c_str(), false));
  EXPECT_TRUE(LogHas("reader process is already in use"));

  char c = 0;
  EXPECT_EQ(OS_STS_FAIL, m_writer.Read(&c, 0, 1, nullptr, nullptr));
  EXPECT_TRUE(LogHas("memory not created/connected OR not setup as reader"));
  // A write of no bytes and a write from a null buffer are both failures, not empty successes.
  EXPECT_EQ(OS_STS_FAIL, m_writer.Write(&c, 0, 0, nullptr));
  EXPECT_EQ(OS_STS_FAIL, m_writer.Write(nullptr, 0, 1, nullptr));
  EXPECT_EQ(OS_STS_FAIL, m_reader.Write(&c, 0, 1, nullptr));
  // On the writer's side the count is 0 instead of an error.
  EXPECT_EQ(0, m_writer.AvailableBytes());

  std::string missing = m_dir / "missing";
  EXPECT_EQ(OS_STS_FAIL, second.Connect(missing.c_str(), false));
  EXPECT_TRUE(LogHas("unable to map view of file"));
  EXPECT_EQ(OS_STS_FAIL, second.Create(nullptr, true, 10));
  // The overhead is 104, so the largest int less 103 overflows at once. The largest int less 104
  // would just fit unrounded, but it rounds up by one to a multiple of 8 and then overflows too.
  // Sizes closer to the limit and negative ones must fail as well.
  for (int size : {2147483647 - 103, 2147483647 - 104, 2147483647 - 1, 2147483647, -1, -2147483647 - 1}) {
    EXPECT_EQ(OS_STS_FAIL, second.Create(m_name.c_str(), true, size)) << size;
  }
  EXPECT_TRUE(LogHas("requested size too large"));
}

TEST_F(RingTest, ForeignVersionIsRefused) {
  ASSERT_EQ(OS_STS_SUCCESS, m_writer.Create(m_name.c_str(), true, 100));
  int fd = open(m_name.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  const char two = 2;
  // Byte 0 of the block is the version. It is changed through the file, behind the writer's back,
  // and Connect must notice.
  ASSERT_EQ(1, pwrite(fd, &two, 1, 0));
  close(fd);
  EXPECT_EQ(OS_STS_FAIL, m_reader.Connect(m_name.c_str(), false));
  EXPECT_TRUE(LogHas("version number not compatible"));
}

TEST_F(RingTest, UserAreaHoldsSixtyFourBytesForEitherSide) {
  Pair(100);
  char big[100];
  for (int i = 0; i < 100; i++) big[i] = (char)i;
  int n = 0;
  EXPECT_EQ(OS_STS_SUCCESS, m_reader.UserAreaWrite(big, 100, &n));
  // Surplus bytes are dropped with a success status, so the count is the only sign that 36 of the
  // 100 did not fit.
  EXPECT_EQ(64, n);
  char out[100] = {};
  EXPECT_EQ(OS_STS_SUCCESS, m_writer.UserAreaRead(out, 100, &n));
  EXPECT_EQ(64, n);
  EXPECT_EQ(0, memcmp(big, out, 64));
  // Records do not disturb it.
  ASSERT_EQ(OS_STS_SUCCESS, WriteText("rec"));
  EXPECT_EQ("rec", ReadRecord());
  EXPECT_EQ(OS_STS_SUCCESS, m_writer.UserAreaRead(out, 8, &n));
  EXPECT_EQ(0, memcmp(big, out, 8));
  COsRingBuffer unconnected;
  EXPECT_EQ(OS_STS_FAIL, unconnected.UserAreaRead(out, 8, &n));
}

// The block's lock held elsewhere makes every operation "busy"; the kernel
// drops it with a holder that dies.
TEST_F(RingTest, BusyWhileTheBlockIsLockedAndFreeOnceTheHolderDies) {
  Pair(100);
  // A second mapping of the same block, locked below, stands in for another process in the middle
  // of an operation.
  void* other = m_mem->SharedAlloc(OS_SHAREDALLOC_OPEN, m_name.c_str(), 0, 0, 0, OS_SHAREDLOCK_NONE, 0, __FILE__,
                                   __LINE__);
  ASSERT_NE(nullptr, other);
  // OS_STS_LOCK_HELD is the good result: the caller now has the lock.
  ASSERT_EQ(OS_STS_LOCK_HELD, m_mem->SharedLock(other, __FILE__, __LINE__));
  EXPECT_EQ(OS_STS_BUSY, WriteText("x"));
  m_mem->SharedUnlock(other, __FILE__, __LINE__);
  ASSERT_EQ(OS_STS_SUCCESS, WriteText("x"));
  ASSERT_EQ(OS_STS_LOCK_HELD, m_mem->SharedLock(other, __FILE__, __LINE__));
  char c;
  EXPECT_EQ(OS_STS_BUSY, m_reader.Read(&c, 0, 1, nullptr, nullptr));
  // Freed without unlocking first. The child below can take the lock only if this releases it.
  m_mem->Free(other, __FILE__, __LINE__, OS_LOG_MEM_SHARED);

  int ready[2];
  ASSERT_EQ(0, pipe(ready));
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    void* held = g_posmem->SharedAlloc(OS_SHAREDALLOC_OPEN, m_name.c_str(), 0, 0, 0, OS_SHAREDLOCK_NONE, 0, __FILE__,
                                       __LINE__);
    char ok = held && g_posmem->SharedLock(held, __FILE__, __LINE__) == OS_STS_LOCK_HELD;
    (void)!write(ready[1], &ok, 1);
    // _exit runs no destructors or exit handlers, so no code of the program unlocks the block;
    // only the end of the process does.
    _exit(0);  // dies holding the lock
  }
  char ok = 0;
  // Waits until the child has reported whether it got the lock.
  ASSERT_EQ(1, read(ready[0], &ok, 1));
  ASSERT_TRUE(ok);
  int status;
  // The child must be gone before the read below, since ReadRecord does not retry when the block
  // is busy.
  waitpid(pid, &status, 0);
  close(ready[0]);
  close(ready[1]);
  // The record written before the reader was refused is still there.
  EXPECT_EQ("x", ReadRecord());
}

// A stream of bytes from a writer process through a small block that wraps
// around many times; records of varying sizes, partial writes resumed.
TEST_F(RingTest, TwoProcessesExchangeAStreamThroughManyWrapArounds) {
  m_log->SetDebugLevel(0);
  ASSERT_EQ(OS_STS_SUCCESS, m_writer.Create(m_name.c_str(), true, 1000));
  const long long total = 300000;
  // Each byte follows from its position in the whole stream, so the reader can check it without
  // knowing the record boundaries. Multiplying alone would repeat every 256 bytes; the shifted
  // term changes every value by one 512 bytes further on.
  auto byteAt = [](long long a_i) { return (unsigned char)((a_i * 131 + (a_i >> 9)) & 0xFF); };

  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // A reader that stalls is ended by the signal, which the parent sees as a status without a
    // normal exit.
    alarm(60);
    // The child connects by name with an object of its own. It reports through exit codes, as its
    // failed assertions would not reach the parent: 2 connecting, 3 reading, 4 a wrong byte, 5 too
    // few records.
    COsRingBuffer reader;
    EOSSTS connected;
    while ((connected = reader.Connect(m_name.c_str(), false)) == OS_STS_BUSY) sched_yield();
    if (connected != OS_STS_SUCCESS) _exit(2);
    // Reads go to offset 3 and ask for at most 697 bytes, which just fills the 700.
    std::vector<unsigned char> buf(700);
    long long seen = 0;
    int records = 0;
    while (seen < total) {
      int got = 0, left = 0;
      // Odd-sized reads cut records into pieces.
      EOSSTS sts = reader.Read(buf.data(), 3, 697 - records % 300, &got, &left);
      // An empty ring and a block locked by the writer both pass, so the child yields and tries
      // again.
      if (sts == OS_STS_NOT_FOUND || sts == OS_STS_BUSY) {
        sched_yield();
        continue;
      }
      if (sts != OS_STS_SUCCESS) _exit(3);
      for (int i = 0; i < got; i++)
        if (buf[(size_t)(3 + i)] != byteAt(seen + i)) _exit(4);
      seen += got;
      if (!left) records++;
    }
    reader.Close();
    // No record is longer than 900 bytes, so 300000 bytes need at least 334 of them. A count of
    // 300 or less would mean that record boundaries were lost. _exit also keeps the child from
    // closing its copy of the creator's ring, which would remove the block.
    _exit(records > 300 ? 0 : 5);
  }

  std::vector<unsigned char> stream(2048);
  long long sent = 0;
  int attempt = 0;
  while (sent < total) {
    // Lengths run from 1 to 900 in steps of 37: 1, 38, 75 and so on. A refused write also moves to
    // the next length, but sent stays put, so the same bytes are offered again.
    int want = 1 + (attempt++ * 37) % 900;
    if (want > total - sent) want = (int)(total - sent);
    for (int i = 0; i < want; i++) stream[(size_t)(5 + i)] = byteAt(sent + i);
    int written = 0;
    EOSSTS sts = m_writer.Write(stream.data(), 5, want, &written);
    if (sts == OS_STS_NOT_FOUND || sts == OS_STS_BUSY) {
      sched_yield();
      continue;
    }
    ASSERT_EQ(OS_STS_SUCCESS, sts);
    ASSERT_GT(written, 0);
    ASSERT_LE(written, want);
    // A short write moves on only by what was stored; the next round builds its record from there.
    sent += written;
  }
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  // Tells a child ended by a signal, such as its alarm, from one that exited with a code of its
  // own.
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(0, WEXITSTATUS(status));
}

}  // namespace
