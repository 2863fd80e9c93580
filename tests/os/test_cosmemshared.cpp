// Shared memory segments: file-backed mappings, their first-byte lock
// between processes, remapping, and the smaller virtual-memory services.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "os/os_coscfg.h"
#include "os/os_cosmem.h"
#include "tests/support/platform_test.h"
#include "tests/support/support.h"

namespace {

using testsupport::ReadFileText;

// Drives the memory manager's file-backed segments through m_mem and checks the results from
// outside: file size, content, permission bits, log lines and the record that GetSettings returns.
// A typical test puts its file under m_dir, maps it with SharedAlloc, works on the pointer it gets
// back and hands that pointer to Free before looking at what remains on disk. The lock test adds a
// forked child and two pipes that fix the order of the steps. The last tests leave files behind
// and cover page protection, foreign memory and address-space reservation.
class SharedTest : public testsupport::PlatformTest {
 protected:
  SharedTest() : PlatformTest({"sharedtest", "vsq.log", 1, nullptr, true, true}) {}
  void SetUp() override {
    PlatformTest::SetUp();
    // FailedMappingLeavesTheTableAndTheMemoryMapForDiagnosis opens m_logDir and stops at once if
    // the directory is not there.
    MakeLogDirectory();
  }
  bool LogHas(const std::string& a_text) { return Logged(a_text); }
  std::string FileText(const std::string& a_path) { return ReadFileText(a_path); }
  // A file whose byte i is i % 251.
  std::string MakePatternFile(const char* a_name, size_t a_size) {
    std::string path = m_dir / a_name;
    std::string bytes(a_size, 0);
    // 251 does not divide the page size, so a view that is off by one page shows: byte 0 holds 0,
    // while byte 4,096 holds 4096 % 251 = 80.
    for (size_t i = 0; i < a_size; i++) bytes[i] = (char)(i % 251);
    testsupport::WriteFileText(path, bytes);
    return path;
  }
  long long FileSize(const std::string& a_path) {
    struct stat st;
    // A file that is missing gives -1, so it cannot be mistaken for an empty one, which gives 0.
    return stat(a_path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
  }
  OsMemSettings Settings(void* a_pv) {
    OsMemSettings s;
    // Zeroing first means that a failed GetSettings leaves zeros to compare instead of stray stack
    // bytes. The check below is an EXPECT because gtest's ASSERT macros can't be used in a
    // function that returns a value.
    memset(&s, 0, sizeof s);
    EXPECT_EQ(OS_STS_SUCCESS, m_mem->GetSettings(a_pv, &s, 0));
    return s;
  }
};

bool AllZero(const unsigned char* a_p, size_t a_n) {
  for (size_t i = 0; i < a_n; i++)
    if (a_p[i]) return false;
  return true;
}

TEST_F(SharedTest, CreateMakesAZeroFilledPrivateFileThatTakesTheWrites) {
  std::string path = m_dir / "segment";
  // These 24 bytes are there to be lost: the create further down must show zeros over its whole
  // 10,000 bytes, the first 24 included.
  testsupport::WriteFileText(path, "old content that must go");
  // Even with a permissive creation mask the file is not opened to others.
  mode_t old = umask(0);
  std::string fresh = m_dir / "fresh";
  unsigned char* q = (unsigned char*)m_mem->SharedAlloc(OS_SHAREDALLOC_CREATE, fresh.c_str(), 100, 0, 100,
                                                        OS_SHAREDLOCK_NONE, 0, __FILE__, __LINE__);
  // The mask belongs to the whole process, so it is put back before the first ASSERT; a failing
  // ASSERT leaves the test and would hand mask 0 to whatever runs next.
  umask(old);
  ASSERT_NE(nullptr, q);
  struct stat st;
  ASSERT_EQ(0, stat(fresh.c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
  m_mem->Free(q, __FILE__, __LINE__, OS_LOG_MEM_SHARED);

  unsigned char* p = (unsigned char*)m_mem->SharedAlloc(OS_SHAREDALLOC_CREATE, path.c_str(), 10000, 0, 10000,
                                                        OS_SHAREDLOCK_NONE, 0, __FILE__, __LINE__);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(10000, FileSize(path));
  EXPECT_TRUE(AllZero(p, 10000));
  EXPECT_TRUE(LogHas("mem>>> f+   AD:"));
  // Writes the last ten bytes of the segment, 9990 to 9999. They lie in a page the file fills only
  // partly, since 10,000 is two pages of 4,096 plus 1,808.
  memcpy(p + 9990, "0123456789", 10);
  EXPECT_EQ(OS_STS_SUCCESS, m_mem->SharedFlush(p));
  // The file is read back by name while the mapping is still in place. substr throws if the file
  // is shorter than 9,990 bytes.
  EXPECT_EQ("0123456789", FileText(path).substr(9990));
  OsMemSettings s = Settings(p);
  EXPECT_EQ(OS_MEMTYPE_MEMORYMAP, s.eosmemtype);
  // Both sizes are the bytes asked for, not rounded up to whole pages, which would give 12,288.
  EXPECT_EQ(10000u, s.u64Size);
  EXPECT_EQ(10000u, s.u64Mapped);
  EXPECT_EQ(path, s.szName);
  OsMemSettings byName;
  // GetSettings is overloaded: a character pointer looks the segment up by its file name, a void
  // pointer by its address. Both ways must lead to the same record.
  EXPECT_EQ(OS_STS_SUCCESS, m_mem->GetSettings(path.c_str(), &byName, 0));
  EXPECT_EQ((void*)p, byName.pvMem);
  m_mem->Free(p, __FILE__, __LINE__, OS_LOG_MEM_SHARED);
  EXPECT_EQ(10000, FileSize(path)) << "kind 1 leaves its file behind";
  // Free drops the record, so the name is no longer found although the file of that name still
  // exists.
  EXPECT_EQ(OS_STS_FAIL, m_mem->GetSettings(path.c_str(), &byName, 1));
}

// For a caller that writes every byte, an older file is cut or grown to the
// size in place: what the caller does not write is the old content, not
// zeros.
TEST_F(SharedTest, OverwriteKeepsTheOlderFileInPlaceCutToTheSize) {
  std::string path = m_dir / "segment";
  for (const char* kind : {"longer", "shorter"}) {
    SCOPED_TRACE(kind);
    const bool longer = kind[0] == 'l';
    testsupport::WriteFileText(path, longer ? "0123456789abcdef" : "0123");
    auto* p = (unsigned char*)m_mem->SharedAlloc(OS_SHAREDALLOC_CREATE, path.c_str(), 8, 0, 8, OS_SHAREDLOCK_NONE,
                                                 OS_SHAREDACCESS_OVERWRITE, __FILE__, __LINE__);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(8, FileSize(path));
    // The 16-byte file is cut to its first 8 bytes; the 4-byte file keeps "0123" and grows by 4
    // zero bytes. The mapped bytes are compared with an explicit length because those zeros would
    // otherwise end the string early.
    EXPECT_EQ(longer ? std::string("01234567") : std::string("0123") + std::string(4, '\0'),
              std::string((const char*)p, 8));
    // The segment is released before the next round writes its own old content to the same path.
    m_mem->Free(p, __FILE__, __LINE__, OS_LOG_MEM_SHARED);
  }
}

TEST_F(SharedTest, TemporaryFileGoesWithItsMapping) {
  std::string path = m_dir / "temporary";
  // OS_SHAREDLOCK_LOCK makes SharedAlloc take the lock itself, so SharedTestLock finds it held
  // without a SharedLock call.
  void* p = m_mem->SharedAlloc(OS_SHAREDALLOC_CREATETEMPORARY, path.c_str(), 4096, 0, 4096, OS_SHAREDLOCK_LOCK, 0,
                               __FILE__, __LINE__);
  ASSERT_NE(nullptr, p);
  EXPECT_TRUE(testsupport::FileExists(path));
  EXPECT_EQ(OS_STS_LOCK_HELD, m_mem->SharedTestLock(p, __FILE__, __LINE__));
  m_mem->Free(p, __FILE__, __LINE__, OS_LOG_MEM_SHARED);
  EXPECT_FALSE(testsupport::FileExists(path));
}

TEST_F(SharedTest, OpenMapsExistingFilesOnlyAndWholeWhenAskedFor) {
  std::string missing = m_dir / "missing";
  EXPECT_EQ(nullptr, m_mem->SharedAlloc(OS_SHAREDALLOC_OPEN, missing.c_str(), 0, 0, 0, OS_SHAREDLOCK_NONE, 0x10,
                                        __FILE__, __LINE__));
  // A missing file is an ordinary answer to this open and is not logged as a failure, unlike the
  // create in a missing folder further down.
  EXPECT_FALSE(LogHas("fopen failed"));

  std::string path = MakePatternFile("pattern", 12345);
  // 0640 differs from the 0600 that a create gives, so an open that reset the permissions would be
  // noticed.
  chmod(path.c_str(), 0640);
  // A view of -1 asks for the whole file. The size argument is 0 here, so the 12,345 recorded
  // below comes from the file itself.
  unsigned char* p = (unsigned char*)m_mem->SharedAlloc(OS_SHAREDALLOC_OPEN, path.c_str(), 0, 0, (unsigned long)-1,
                                                        OS_SHAREDLOCK_NONE, 0x10, __FILE__, __LINE__);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(12345u, Settings(p).u64Size);
  EXPECT_EQ(12345u, Settings(p).u64Mapped);
  // The last byte of the file, 12344 % 251 = 45, proves that the view reaches the end.
  EXPECT_EQ(12344 % 251, p[12344]);
  struct stat st;
  ASSERT_EQ(0, stat(path.c_str(), &st));
  EXPECT_EQ(0640u, st.st_mode & 0777) << "opening never changes the permissions";
  m_mem->Free(p, __FILE__, __LINE__, OS_LOG_MEM_SHARED);
  EXPECT_EQ(12345, FileSize(path));
}

// Only a regular file backs a mapping: a FIFO at the name is refused at
// once, read-only or not, instead of holding the open until a writer comes.
TEST_F(SharedTest, OpenRefusesAFifoWithoutWaitingOnIt) {
  const std::string fifo = m_dir / "fifo";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  for (int access : {0x10, 0}) {
    // Starts as a non-null value, so the null checked below must have come from SharedAlloc and
    // not from the initialization.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_TRUE(testsupport::EndsWithoutAWriterOf(
        [&] {
          p = m_mem->SharedAlloc(OS_SHAREDALLOC_OPEN, fifo.c_str(), 0, 0, 0, OS_SHAREDLOCK_NONE, access, __FILE__,
                                 __LINE__);
        },
        fifo))
        << "the open waited on the FIFO, access " << access;
    EXPECT_EQ(nullptr, p);
  }
  struct stat st;
  // lstat looks at the name itself and shows that the refused open did not replace the FIFO with a
  // regular file.
  ASSERT_EQ(0, lstat(fifo.c_str(), &st));
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(SharedTest, OpenOrCreateKeepsTheContentOrMakesAPrivateFile) {
  std::string path = MakePatternFile("kept", 5000);
  // With OS_SHAREDLOCK_LOCKIFNEW the lock tells the caller who made the file: it is held after a
  // create and not held when the file was already there.
  unsigned char* p = (unsigned char*)m_mem->SharedAlloc(OS_SHAREDALLOC_OPENORCREATE, path.c_str(), 5000, 0, 5000,
                                                        OS_SHAREDLOCK_LOCKIFNEW, 0, __FILE__, __LINE__);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(77, p[77]);
  EXPECT_EQ(OS_STS_LOCK_NOT_HELD, m_mem->SharedTestLock(p, __FILE__, __LINE__)) << "the file existed";
  m_mem->Free(p, __FILE__, __LINE__, OS_LOG_MEM_SHARED);
  EXPECT_EQ(5000, FileSize(path));

  std::string fresh = m_dir / "new";
  void* q = m_mem->SharedAlloc(OS_SHAREDALLOC_OPENORCREATE, fresh.c_str(), 4096, 0, 4096, OS_SHAREDLOCK_LOCKIFNEW, 0,
                               __FILE__, __LINE__);
  ASSERT_NE(nullptr, q);
  EXPECT_EQ(OS_STS_LOCK_HELD, m_mem->SharedTestLock(q, __FILE__, __LINE__)) << "the file is new";
  struct stat st;
  ASSERT_EQ(0, stat(fresh.c_str(), &st));
  // No bit for group or others may be set; the owner's bits are left open here.
  EXPECT_EQ(0u, st.st_mode & 077);
  m_mem->Free(q, __FILE__, __LINE__, OS_LOG_MEM_SHARED);
}

TEST_F(SharedTest, ViewOffsetInsideAPageIsHandedBackInsideTheMapping) {
  // The 904 and 4096 below hold only for pages of 4,096 bytes, so another page size stops the test
  // here.
  ASSERT_EQ(4096u, m_mem->GetPageSize()) << "this machine's page size";
  std::string path = MakePatternFile("offset", 20000);
  // A mapping has to start on a page boundary, so offset 5,000 is served from offset 4,096 and the
  // pointer handed back is moved on by 5000 - 4096 = 904 bytes.
  unsigned char* p = (unsigned char*)m_mem->SharedAlloc(OS_SHAREDALLOC_OPEN, path.c_str(), 0, 5000, 1000,
                                                        OS_SHAREDLOCK_NONE, 0, __FILE__, __LINE__);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(904u, (uintptr_t)p % 4096) << "the mapping starts at file offset 4,096";
  EXPECT_EQ(5000 % 251, p[0]);
  // Steps back to the first byte of the mapping, which is file byte 4,096 with the value 80; p[0]
  // is file byte 5,000 with the value 231.
  EXPECT_EQ(4096 % 251, p[-904]);
  // The record keeps the offset the caller asked for, not the page boundary below it.
  EXPECT_EQ(5000u, Settings(p).u64Offset);
  // Free takes the pointer as it was handed out, 904 bytes into the page; the caller does not work
  // back to the start of the mapping.
  m_mem->Free(p, __FILE__, __LINE__, OS_LOG_MEM_SHARED);
}

TEST_F(SharedTest, RemapCutsTheFileToWholeUnitsAndRecordsTheNewSize) {
  std::string path = MakePatternFile("remap", 200000);
  unsigned char* p = (unsigned char*)m_mem->SharedAlloc(OS_SHAREDALLOC_OPEN, path.c_str(), 0, 0, 4096,
                                                        OS_SHAREDLOCK_NONE, 0, __FILE__, __LINE__);
  ASSERT_NE(nullptr, p);
  // The last argument is the new file size. The file shrinks from 200,000 bytes to 131,072, which
  // is 2 x 65,536 and the smallest multiple of 65,536 that holds 70,000. From here on the test
  // uses q, the pointer the remap returned, and no longer p.
  unsigned char* q = (unsigned char*)m_mem->SharedRemap(p, 70000, 4096, __FILE__, __LINE__, true, 70000);
  ASSERT_NE(nullptr, q);
  EXPECT_EQ(131072, FileSize(path));
  OsMemSettings s = Settings(q);
  // The record holds the 70,000 asked for, not the 131,072 on disk.
  EXPECT_EQ(70000u, s.u64Size);
  EXPECT_EQ(70000u, s.u64Offset);
  // File byte 70,000 lies past the recorded size but inside the rounded file, so it can be read
  // and still holds its pattern value, 222.
  EXPECT_EQ(70000 % 251, q[0]);
  EXPECT_TRUE(LogHas("mem>>> remap: "));
  // Past the recorded size: refused, the mapping stays.
  EXPECT_EQ(nullptr, m_mem->SharedRemap(q, 70000, 10, __FILE__, __LINE__, true));
  // The limit is the recorded size: offset 70,000 equals it and is refused, although the file goes
  // on to 131,072.
  EXPECT_TRUE(LogHas("mem>>> The offset is larger than the file..."));
  // q is still valid after the refusal and can be remapped. The new view starts at offset 0, so
  // the pattern begins again with 0 and 1.
  unsigned char* r = (unsigned char*)m_mem->SharedRemap(q, 0, 0, __FILE__, __LINE__, true);
  ASSERT_NE(nullptr, r);
  EXPECT_EQ(0, r[0]);
  EXPECT_EQ(1, r[1]);
  m_mem->Free(r, __FILE__, __LINE__, OS_LOG_MEM_SHARED);
  // The later remaps passed no new file size, and neither they nor Free changed the length.
  EXPECT_EQ(131072, FileSize(path));
}

TEST_F(SharedTest, PrivateAndReadOnlyMappings) {
  std::string path = MakePatternFile("private", 4096);
  unsigned char* p = (unsigned char*)m_mem->SharedAlloc(OS_SHAREDALLOC_OPEN, path.c_str(), 0, 0, 4096,
                                                        OS_SHAREDLOCK_NONE, 0x40, __FILE__, __LINE__);
  ASSERT_NE(nullptr, p);
  // The pattern has 0 at this position, so a write that reached the file would be seen in the
  // check after Free.
  p[0] = 0xEE;
  m_mem->Free(p, __FILE__, __LINE__, OS_LOG_MEM_SHARED);
  EXPECT_EQ(0, FileText(path)[0]) << "a private mapping never writes the file";

  // Asking for the lock on a read-only mapping does not make SharedAlloc fail: the mapping is
  // returned, just without the lock.
  unsigned char* ro = (unsigned char*)m_mem->SharedAlloc(OS_SHAREDALLOC_OPEN, path.c_str(), 0, 0, 4096,
                                                         OS_SHAREDLOCK_LOCK, 0x10, __FILE__, __LINE__);
  ASSERT_NE(nullptr, ro);
  EXPECT_EQ(OS_STS_LOCK_NOT_HELD, m_mem->SharedTestLock(ro, __FILE__, __LINE__)) << "no write lock on a read-only file";
  EXPECT_EQ(OS_MEMTYPE_MEMORYMAP, Settings(ro).eosmemtype);
  m_mem->Free(ro, __FILE__, __LINE__, OS_LOG_MEM_SHARED);
}

TEST_F(SharedTest, FailedMappingLeavesTheTableAndTheMemoryMapForDiagnosis) {
  std::string nowhere = m_dir / "no/such/folder/segment";
  EXPECT_EQ(nullptr, m_mem->SharedAlloc(OS_SHAREDALLOC_CREATE, nowhere.c_str(), 100, 0, 100, OS_SHAREDLOCK_NONE, 0,
                                        __FILE__, __LINE__));
  EXPECT_TRUE(LogHas("mem>>> fopen failed...<" + nowhere + "> <w+>"));
  EXPECT_TRUE(LogHas("mem>>> OsMemDump begin..."));
  DIR* d = opendir(m_logDir.c_str());
  ASSERT_NE(nullptr, d);
  bool crashFile = false;
  // Matches only the 12 characters of the prefix; what follows them in the file name is left open.
  while (struct dirent* e = readdir(d))
    if (strncmp(e->d_name, "VsqMemCrash_", 12) == 0) crashFile = true;
  closedir(d);
  EXPECT_TRUE(crashFile);

  EXPECT_EQ(nullptr, m_mem->SharedAlloc(OS_SHAREDALLOC_CREATE, nowhere.c_str(), 100, 0, 0, OS_SHAREDLOCK_NONE, 0,
                                        __FILE__, __LINE__));
  // The folder is missing here too, so the null alone would prove nothing. This line shows that
  // the call was turned down for its view of 0, which a create does not accept although opens in
  // other tests pass it.
  EXPECT_TRUE(LogHas("mem>>> a_sizetView can only be -1 for OS_SHAREDALLOC_OPEN..."));
}

// Reads one byte from a pipe; false at its end.
bool Await(int a_fd) {
  char c;
  return read(a_fd, &c, 1) == 1;
}
// The value of the byte means nothing; its arrival is what lets the waiting side go on.
void Signal(int a_fd) {
  char c = 1;
  (void)!write(a_fd, &c, 1);
}

// A child that opens the segment and reports each SharedLock result.
TEST_F(SharedTest, FirstByteLockExcludesAnotherProcessAndDiesWithIt) {
  std::string path = m_dir / "locked";
  void* p = m_mem->SharedAlloc(OS_SHAREDALLOC_CREATE, path.c_str(), 4096, 0, 4096, OS_SHAREDLOCK_LOCK, 0, __FILE__,
                               __LINE__);
  ASSERT_NE(nullptr, p);
  ASSERT_EQ(OS_STS_LOCK_HELD, m_mem->SharedTestLock(p, __FILE__, __LINE__));

  // One pipe for each direction. The order is: child tries and fails, parent unlocks and signals,
  // child locks and reports, parent tries and fails, parent signals, child ends.
  int toChild[2], fromChild[2];
  ASSERT_EQ(0, pipe(toChild));
  ASSERT_EQ(0, pipe(fromChild));
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // The child reports through the pipe, since a gtest failure recorded in its copy of the memory
  // would not reach the parent.
  if (pid == 0) {
    void* c = g_posmem->SharedAlloc(OS_SHAREDALLOC_OPEN, path.c_str(), 0, 0, 0, OS_SHAREDLOCK_NONE, 0, __FILE__,
                                    __LINE__);
    // A failed open is sent as 0, which is not the OS_STS_LOCK_NOT_HELD the parent expects, so it
    // shows up as a failure there.
    char result = c ? (char)g_posmem->SharedLock(c, __FILE__, __LINE__) : 0;
    (void)!write(fromChild[1], &result, 1);
    Await(toChild[0]);  // the parent has unlocked
    result = (char)g_posmem->SharedLock(c, __FILE__, __LINE__);
    (void)!write(fromChild[1], &result, 1);
    Await(toChild[0]);  // then die holding it
    // _exit skips destructors and exit handlers, so the child does not tear down the fixture it
    // copied from the parent. The lock is left for the end of the process to release.
    _exit(0);
  }
  char result = 0;
  // This read waits for the child's first attempt. Unlocking before it could let that attempt
  // succeed.
  ASSERT_EQ(1, read(fromChild[0], &result, 1));
  EXPECT_EQ(OS_STS_LOCK_NOT_HELD, result);
  // The return value gives the state after the call, so OS_STS_LOCK_NOT_HELD is the good answer
  // here and not an error.
  EXPECT_EQ(OS_STS_LOCK_NOT_HELD, m_mem->SharedUnlock(p, __FILE__, __LINE__)) << "always 10";
  EXPECT_EQ(OS_STS_LOCK_NOT_HELD, m_mem->SharedTestLock(p, __FILE__, __LINE__));
  Signal(toChild[1]);
  ASSERT_EQ(1, read(fromChild[0], &result, 1));
  EXPECT_EQ(OS_STS_LOCK_HELD, result);
  EXPECT_EQ(OS_STS_LOCK_NOT_HELD, m_mem->SharedLock(p, __FILE__, __LINE__)) << "the child holds it";
  Signal(toChild[1]);
  int status;
  // Waits until the child has really ended; without it the next SharedLock could run while the
  // child still holds the lock.
  waitpid(pid, &status, 0);
  EXPECT_EQ(OS_STS_LOCK_HELD, m_mem->SharedLock(p, __FILE__, __LINE__)) << "released by the child's death";
  close(toChild[0]);
  close(toChild[1]);
  close(fromChild[0]);
  close(fromChild[1]);
  m_mem->Free(p, __FILE__, __LINE__, OS_LOG_MEM_SHARED);
}

// Classic POSIX record locks belong to the process and would let both mappings through, so the
// exclusion tested here has to work per mapping. The lock passes from a to b once a has unlocked.
TEST_F(SharedTest, TwoMappingsOfOneProcessExcludeEachOther) {
  std::string path = m_dir / "twice";
  void* a = m_mem->SharedAlloc(OS_SHAREDALLOC_CREATE, path.c_str(), 4096, 0, 4096, OS_SHAREDLOCK_NONE, 0, __FILE__,
                               __LINE__);
  void* b = m_mem->SharedAlloc(OS_SHAREDALLOC_OPEN, path.c_str(), 0, 0, 0, OS_SHAREDLOCK_NONE, 0, __FILE__, __LINE__);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(OS_STS_LOCK_HELD, m_mem->SharedLock(a, __FILE__, __LINE__));
  EXPECT_EQ(OS_STS_LOCK_NOT_HELD, m_mem->SharedLock(b, __FILE__, __LINE__));
  m_mem->SharedUnlock(a, __FILE__, __LINE__);
  EXPECT_EQ(OS_STS_LOCK_HELD, m_mem->SharedLock(b, __FILE__, __LINE__));
  m_mem->Free(a, __FILE__, __LINE__, OS_LOG_MEM_SHARED);
  m_mem->Free(b, __FILE__, __LINE__, OS_LOG_MEM_SHARED);
}

// Three kinds of wrong pointer get different answers: a heap block the manager knows but which has
// no mapping, a stack address it has no record of, and null. The first two count as not held and
// leave different log lines; null is a plain failure.
TEST_F(SharedTest, LockOperationsRefuseWhatIsNotAMapping) {
  void* heap = m_mem->Alloc(10, __FILE__, __LINE__, OS_LOG_MEM);
  int unknown;
  EXPECT_EQ(OS_STS_LOCK_NOT_HELD, m_mem->SharedLock(heap, __FILE__, __LINE__));
  EXPECT_TRUE(LogHas("mem>>> This isn't a memory mapped pointer..."));
  EXPECT_EQ(OS_STS_LOCK_NOT_HELD, m_mem->SharedLock(&unknown, __FILE__, __LINE__));
  EXPECT_TRUE(LogHas("mem>>> Manage didn't find mapping..."));
  EXPECT_EQ(OS_STS_FAIL, m_mem->SharedLock(nullptr, __FILE__, __LINE__));
  // Flushing a block without a file behind it succeeds, as there is nothing to write out.
  EXPECT_EQ(OS_STS_SUCCESS, m_mem->SharedFlush(heap));
  EXPECT_EQ(OS_STS_FAIL, m_mem->SharedSync(nullptr));
  m_mem->Free(heap, __FILE__, __LINE__, OS_LOG_MEM);
}

// The protection of the pages holding an address, from the process's map.
std::string Protection(const void* a_pv) {
  std::istringstream maps(ReadFileText("/proc/self/maps"));
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long long lo, hi;
    char perms[8];
    // A range in the map includes its start and excludes its end, hence >= lo and < hi. The
    // permissions are four characters such as "rw-s", where the last one is s for shared and p for
    // private.
    if (sscanf(line.c_str(), "%llx-%llx %7s", &lo, &hi, perms) == 3 && (uintptr_t)a_pv >= lo && (uintptr_t)a_pv < hi)
      return perms;
  }
  // Empty when no range holds the address, which matches none of the permissions the tests expect.
  return "";
}

TEST_F(SharedTest, SetAccessChangesOnlyAnonymousSharedBlocks) {
  void* heap = m_mem->Alloc(10, __FILE__, __LINE__, OS_LOG_MEM);
  EXPECT_EQ(OS_STS_FAIL, m_mem->SetAccess(heap, OS_MEMACCESS_READONLY));
  EXPECT_TRUE(LogHas("mem>>> Unrecognized memtype...1"));
  // The same Alloc call with OS_LOG_MEM_SHARED yields a block in shared pages, as the final "s" in
  // the permissions below shows; with OS_LOG_MEM it is a heap block that SetAccess refuses.
  void* v = m_mem->Alloc(10, __FILE__, __LINE__, OS_LOG_MEM_SHARED);
  EXPECT_EQ(OS_STS_SUCCESS, m_mem->SetAccess(v, OS_MEMACCESS_READONLY));
  EXPECT_EQ("r--s", Protection(v));
  EXPECT_EQ(OS_STS_SUCCESS, m_mem->SetAccess(v, OS_MEMACCESS_READWRITE));
  EXPECT_EQ("rw-s", Protection(v));
  // A value outside the two modes used above is refused.
  EXPECT_EQ(OS_STS_FAIL, m_mem->SetAccess(v, (EOSMEMACCESS)3));
  m_mem->Free(v, __FILE__, __LINE__, OS_LOG_MEM_SHARED);
  m_mem->Free(heap, __FILE__, __LINE__, OS_LOG_MEM);
}

TEST_F(SharedTest, ExternalMemoryIsRecordedAndLeftAlone) {
  static char outside[100];
  ASSERT_EQ(OS_STS_SUCCESS, m_mem->AddExternal(outside, sizeof outside));
  EXPECT_TRUE(LogHas("mem>>> e+   AD:"));
  EXPECT_EQ(OS_MEMTYPE_EXTERNAL, Settings(outside).eosmemtype);
  outside[0] = 'x';
  // Free drops the record of memory added with AddExternal but leaves its bytes alone, so the 'x'
  // is still there afterwards.
  m_mem->Free(outside, __FILE__, __LINE__, OS_LOG_MEM);
  EXPECT_EQ('x', outside[0]);
  OsMemSettings s;
  // The cast picks the lookup by address; a plain char array would select the overload that takes
  // a file name.
  EXPECT_EQ(OS_STS_FAIL, m_mem->GetSettings((void*)outside, &s, 1));
}

TEST_F(SharedTest, PlaceholdersOfTheVirtualMemorySide) {
  // The result is just a token to give back to ReleaseVirtualMemory; the test does not read or
  // write through it.
  void* token = m_mem->ReserveVirtualMemory(1 << 30);
  EXPECT_NE(nullptr, token);
  m_mem->ReleaseVirtualMemory(token);
  EXPECT_EQ(nullptr, m_mem->ReserveVirtualMemory(0));
  OsMemList list;
  EXPECT_EQ(OS_STS_SUCCESS, m_mem->GetFreeContiguousList(&list));
  EXPECT_EQ(1u, list.u32Count);
  // The list has a single entry of 0x40000000 bytes, which is 1 GiB.
  EXPECT_EQ(0x40000000u, list.au64Size[0]);
  EXPECT_EQ(OS_STS_FAIL, m_mem->GetFreeContiguousList(nullptr));
  // SetSharedMode returns the mode that was in force before the call, so the second call returns
  // what the first one set.
  EXPECT_EQ(OS_SHAREDMODE_UNDEFINED, m_mem->SetSharedMode(OS_SHAREDMODE_MAPFILEALL));
  EXPECT_EQ(OS_SHAREDMODE_MAPFILEALL, m_mem->SetSharedMode(OS_SHAREDMODE_MAPFILEASNEEDED));
  EXPECT_TRUE(LogHas("mem>>> new shared mode is OS_SHAREDMODE_MAPFILEALL"));
}

}  // namespace
