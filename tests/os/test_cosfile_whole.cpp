// Whole files by name: read and replace under locks, wait for a size,
// create folder chains, delete trees, copy, and set permission bits.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "os/os_costhread.h"
#include "tests/os/test_cosfile_support.h"

using cosfiletest::FileTest;
using cosfiletest::OtherProcess;
using testsupport::ModeOf;
using testsupport::FileExists;
using testsupport::ReadFileText;
using testsupport::WriteFileText;

namespace {

// Runs COsFile's by-name calls against real files in the fixture's private folder and checks both
// the returned status and what is left on disk. Each test builds its own small tree with MakeDir,
// WriteFileText and symlink, then looks at it again through ReadFileText, FileExists or ModeOf.
// Where a lock matters, OtherProcess forks a holder that has reported its status before the test
// goes on, and whose lock lasts until that object leaves scope. WaitingWorker carries a wait onto
// a thread of its own, and RecordEntry feeds CopyDirectory's callbacks into a CallbackLog that
// also dictates the answers.
void MakeDir(const std::string& a_path) { ASSERT_EQ(0, mkdir(a_path.c_str(), 0755)) << a_path; }

}  // namespace

// ---------------------------------------------------------------------------
// ReadFile and WriteFile

TEST_F(FileTest, ReadFileIntoANewBlock) {
  // Both outputs start with junk, a non-null pointer and 99, so the checks below show that a
  // failing ReadFile resets them instead of leaving them as they were.
  char* text = reinterpret_cast<char*>(1);
  unsigned long size = 99;
  EXPECT_EQ(OS_STS_FILE_NOT_FOUND, COsFile::ReadFile(Path("missing").c_str(), &text, false, 0, &size, -1));
  EXPECT_EQ(nullptr, text);
  EXPECT_EQ(0u, size);

  WriteFileText(Path("empty"), "");
  // An empty file still yields a block: it holds just the terminating zero byte, so the caller can
  // use it as a string and has to free it like any other.
  ASSERT_EQ(OS_STS_SUCCESS, COsFile::ReadFile(Path("empty").c_str(), &text, false, 0, &size, -1));
  ASSERT_NE(nullptr, text);
  EXPECT_EQ(0u, size);
  EXPECT_EQ(0, text[0]);
  g_posmem->Free(text, __FILE__, __LINE__, OS_LOG_MEM);

  // The explicit length of 5 keeps the zero byte in the middle; without it the string would end
  // after "ab".
  WriteFileText(Path("some"), std::string("ab\0cd", 5));
  ASSERT_EQ(OS_STS_SUCCESS, COsFile::ReadFile(Path("some").c_str(), &text, false, 0, &size, 100));
  EXPECT_EQ(5u, size);
  // Six bytes are compared: the five of the content and the terminator that ReadFile adds, which
  // the size of 5 does not count.
  EXPECT_EQ(0, memcmp("ab\0cd\0", text, 6));
  g_posmem->Free(text, __FILE__, __LINE__, OS_LOG_MEM);
  EXPECT_EQ(OS_STS_FAIL, COsFile::ReadFile(nullptr, &text, false, 0, &size, -1));
}

// A FIFO or a folder where a file was expected is refused at once: the open
// never waits for a writer.  A link to a regular file is read through.
TEST_F(FileTest, ReadFileAndOpenRegularRefuseWhatIsNoRegularFile) {
  std::string fifo = Path("fifo");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  MakeDir(Path("folder"));
  WriteFileText(Path("file"), "text");
  ASSERT_EQ(0, symlink(Path("file").c_str(), Path("link").c_str()));
  // Filled in pairs, ReadFile's status and then OpenRegular's for each name, so the expected list
  // below reads as two entries each for fifo, folder, link and missing.
  std::vector<EOSSTS> results;
  EXPECT_TRUE(testsupport::EndsWithoutAWriterOf(
      [&] {
        for (const char* name : {"fifo", "folder", "link", "missing"}) {
          char* text = nullptr;
          unsigned long size = 0;
          // The third argument is true here and the block goes back through OsMemFree; the tests
          // that pass false release theirs through g_posmem->Free. The two must be kept matched.
          results.push_back(COsFile::ReadFile(Path(name).c_str(), &text, true, 0, &size, 100));
          OsMemFree(text);
          COsFile file;
          results.push_back(file.OpenRegular(Path(name).c_str(), OS_FILEACCESS_READ));
        }
      },
      fifo))
      << "the open waited on the FIFO";
  std::vector<EOSSTS> expected = {OS_STS_FAIL,    OS_STS_FAIL,    OS_STS_FAIL,           OS_STS_FAIL,
                                  OS_STS_SUCCESS, OS_STS_SUCCESS, OS_STS_FILE_NOT_FOUND, OS_STS_FILE_NOT_FOUND};
  EXPECT_EQ(expected, results);
  COsFile file;
  ASSERT_EQ(OS_STS_SUCCESS, file.OpenRegular(Path("file").c_str(), OS_FILEACCESS_READ));
  char buffer[8] = "";
  unsigned long read = 0;
  EXPECT_EQ(OS_STS_SUCCESS, file.Read(buffer, 4, &read));
  // Built from the count that Read returned, so a short or overlong read shows up as a different
  // string.
  EXPECT_EQ("text", std::string(buffer, read));
  EXPECT_EQ(OS_STS_FAIL, file.OpenRegular(Path("file").c_str(), OS_FILEACCESS_READ)) << "already open";
  // Asking for write access is turned down as a bad argument, a different status from the FAIL
  // given for a path that is no regular file.
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, COsFile().OpenRegular(Path("file").c_str(), OS_FILEACCESS_WRITE));
}

// The caller's buffer bounds the read: the content and its terminating zero
// byte must fit, or nothing is read.
TEST_F(FileTest, ReadFileIntoACallersBufferIsBoundedByItsSize) {
  // The rule is content plus one byte within the buffer: 15 + 1 = 16 just fits, while 16 + 1 = 17
  // is one too many.
  struct {
    size_t fileSize;
    unsigned long bufferSize;
    EOSSTS status;
  } cases[] = {
      {15, 16, OS_STS_SUCCESS},
      {16, 16, OS_STS_BUFFER_TOO_SMALL},
      {4000, 16, OS_STS_BUFFER_TOO_SMALL},
      {0, 16, OS_STS_SUCCESS},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.fileSize);
    std::string content(c.fileSize, 'r');
    WriteFileText(Path("data"), content);
    // Exactly the size given, so any write past it is caught.
    std::unique_ptr<char[]> buffer(new char[c.bufferSize]);
    // Filled with 'x' so that a zero byte found later must have been written by ReadFile.
    memset(buffer.get(), 'x', c.bufferSize);
    unsigned long got = 99;
    // With a size other than 0 the second argument is taken as the buffer itself, hence the cast;
    // with 0, as in the tests above, it is the address of a pointer that receives a new block.
    EXPECT_EQ(c.status, COsFile::ReadFile(Path("data").c_str(), reinterpret_cast<char**>(buffer.get()), true,
                                          c.bufferSize, &got, -1));
    if (c.status == OS_STS_SUCCESS) {
      EXPECT_EQ(c.fileSize, got);
      EXPECT_EQ(content, std::string(buffer.get()));
    } else {
      EXPECT_EQ(0u, got);
      // A refused read leaves an empty string, not the 'x' fill. The search is bounded by strnlen
      // because a buffer left untouched would have no terminator at all.
      EXPECT_EQ(std::string(), std::string(buffer.get(), strnlen(buffer.get(), c.bufferSize)));
    }
  }
}

// The child opens and locks the file and then reports through the pipe, so the lock is in place
// before the parent's first ReadFile. The same file is read twice: once with a lock time-out,
// which must end in BUSY, and once without, which must succeed while the lock is still held.
TEST_F(FileTest, ReadFileWaitsForAWriterInAnotherProcess) {
  std::string path = Path("locked.txt");
  WriteFileText(path, "content");
  OtherProcess writer([&] {
    // Static, so that the object outlives the lambda: a local one would be destroyed on return,
    // before the parent has tried the lock.
    static COsFile theirs;
    // Open returns zero on success, so 99 marks a failed open. The value reaches the parent as a
    // single byte and must stay below 256.
    if (theirs.Open(path.c_str(), OS_FILEOPEN_ALWAYS, OS_FILEACCESS_WRITE, OS_FILESHARE_READWRITE)) return 99;
    return (int)theirs.Lock(0, 1, 0, nullptr, true);
  });
  // Status is -1 if the child could not be started; going on without a holder would test nothing.
  ASSERT_EQ(OS_STS_SUCCESS, writer.Status());
  char* text = nullptr;
  unsigned long size = 0;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(OS_STS_BUSY, COsFile::ReadFile(path.c_str(), &text, false, 0, &size, 300));
  // The bound of 180 ms lies well under the 300 asked for, which tolerates a wait that ends
  // somewhat early but still catches a read that gives up at once.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(180));
  EXPECT_EQ(nullptr, text);
  // Without a lock time-out the read does not wait.
  ASSERT_EQ(OS_STS_SUCCESS, COsFile::ReadFile(path.c_str(), &text, false, 0, &size, -1));
  EXPECT_STREQ("content", text);
  g_posmem->Free(text, __FILE__, __LINE__, OS_LOG_MEM);
}

// The last argument of WriteFile is a byte count, and 0 means the text up to its zero byte. The
// order of the writes matters: a long text comes first, so that a leftover tail would show after
// "short".
TEST_F(FileTest, WriteFileReplacesTheContentOnlyOnceItHoldsTheLock) {
  std::string path = Path("replace.txt");
  ASSERT_EQ(OS_STS_SUCCESS, COsFile::WriteFile(path.c_str(), "a much longer text", false, true, 100, 0));
  ASSERT_EQ(OS_STS_SUCCESS, COsFile::WriteFile(path.c_str(), "short", false, false, -1, 0));
  EXPECT_EQ("short", ReadFileText(path));
  // Seven bytes, 3 + 1 + 3, with a zero byte among them; a count of 0 would have stopped after
  // "bin".
  ASSERT_EQ(OS_STS_SUCCESS, COsFile::WriteFile(path.c_str(), "bin\0ary", false, false, -1, 7));
  EXPECT_EQ(std::string("bin\0ary", 7), ReadFileText(path));
  {
    // The inner scope ends the holder: its destructor closes the release pipe and waits for the
    // child to exit, so the lock is gone before the write that follows the block.
    OtherProcess reader([&] {
      static COsFile theirs;
      if (theirs.Open(path.c_str(), OS_FILEOPEN_EXISTING, OS_FILEACCESS_READ, OS_FILESHARE_READWRITE)) return 99;
      return (int)theirs.Lock(0, 1, 0, nullptr, true);
    });
    ASSERT_EQ(OS_STS_SUCCESS, reader.Status());
    // A time-out of 0 still asks for the lock but does not wait for it, so a held lock gives BUSY.
    EXPECT_EQ(OS_STS_BUSY, COsFile::WriteFile(path.c_str(), "new", false, false, 0, 0));
    // The old content must be intact. Emptying the file while opening it, before the lock is held,
    // would lose it here.
    EXPECT_EQ(std::string("bin\0ary", 7), ReadFileText(path));
  }
  EXPECT_EQ(OS_STS_SUCCESS, COsFile::WriteFile(path.c_str(), "new", false, false, 0, 0));
  EXPECT_EQ("new", ReadFileText(path));
  EXPECT_EQ(OS_STS_FAIL, COsFile::WriteFile(Path("no/such/folder").c_str(), "x", true, false, -1, 0));
}

// The two numbers after the path are the whole time-out and the polling period, in milliseconds;
// the operator and the size after it form the condition that ends the wait.
TEST_F(FileTest, WaitForFile) {
  std::string path = Path("wait.txt");
  char* text = nullptr;
  // Starts at 7 so that the 0 expected for a missing file must come from the call.
  unsigned long size = 7;
  // Over at once for a missing file and for a small one.
  EXPECT_EQ(OS_STS_SUCCESS, COsFile::WaitForFile(path.c_str(), 5000, 100, &text, &size, "empty-or-notfound", 50, nullptr));
  EXPECT_EQ(nullptr, text);
  EXPECT_EQ(0u, size);
  // The operator is matched without regard to case.
  EXPECT_EQ(OS_STS_SUCCESS, COsFile::WaitForFile(path.c_str(), 5000, 100, &text, &size, "Empty-Or-NotFound", 50, nullptr));
  WriteFileText(path, std::string(50, 'w'));
  // Exactly 50 bytes against a limit of 50: the limit itself still counts as small enough, and
  // this time the content is handed over as well.
  EXPECT_EQ(OS_STS_SUCCESS, COsFile::WaitForFile(path.c_str(), 5000, 100, &text, &size, "empty-or-notfound", 50, nullptr));
  ASSERT_NE(nullptr, text);
  EXPECT_EQ(50u, size);
  EXPECT_EQ(std::string(50, 'w'), text);
  g_posmem->Free(text, __FILE__, __LINE__, OS_LOG_MEM);
  // A null text pointer is accepted, so a caller can wait on the size alone.
  EXPECT_EQ(OS_STS_SUCCESS, COsFile::WaitForFile(path.c_str(), 5000, 100, nullptr, &size, ">=", 50, nullptr));
  // A missing file is waited on until the time-out.
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(OS_STS_FILE_NOT_FOUND, COsFile::WaitForFile(Path("never").c_str(), 300, 100, &text, &size, "<", 50, nullptr));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
  // An operator that is not known is refused and logged, although the file exists and its size
  // could have been compared.
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, COsFile::WaitForFile(path.c_str(), 100, 100, &text, &size, "=<", 1, nullptr));
  EXPECT_NE(std::string::npos, LogText().find("We don't support =<"));
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, COsFile::WaitForFile(path.c_str(), 100, 100, &text, &size, nullptr, 1, nullptr));
  // A time-out of 0 is refused as an argument and does not mean a single look at the file.
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, COsFile::WaitForFile(path.c_str(), 0, 100, &text, &size, "=", 1, nullptr));
}

// A worker that waits for a file that never comes, on its own thread object.
struct WaitingWorker {
  std::string path;
  // Written by the worker and read by the test thread, hence atomic. It stays at -1 until the wait
  // has returned.
  std::atomic<int> status{-1};
  // The thread procedure receives the COsThread itself, not the argument given to Start; GetArg
  // leads from there to the worker. The same thread object is passed on to WaitForFile, which is
  // how the wait learns of a halt.
  static void* OsThreadProcWaitForFile(void* a_pvThread) {
    COsThread* thread = static_cast<COsThread*>(a_pvThread);
    WaitingWorker* self = static_cast<WaitingWorker*>(thread->GetArg());
    // One period longer than the stop below waits: only the halt itself
    // can end the wait in time.
    self->status = COsFile::WaitForFile(self->path.c_str(), 300000, 120000, nullptr, nullptr, "<", 50, thread);
    return nullptr;
  }
};

// The worker is declared before the thread and so is destroyed after it, which keeps the path and
// status valid for as long as the thread object lives.
TEST_F(FileTest, WaitForFileEndsWhenItsThreadIsHalted) {
  WaitingWorker worker;
  worker.path = Path("never");
  COsThread thread;
  ASSERT_EQ(OS_STS_SUCCESS, thread.Start("WaitForFile", &WaitingWorker::OsThreadProcWaitForFile, &worker));
  // The stop allows 60 s, against a period of 120 s and a time-out of 300 s, so success means that
  // the sleeping wait was woken.
  EXPECT_EQ(OS_STS_SUCCESS, thread.Stop(false, 60000));
  EXPECT_EQ(OS_STS_CANCELLED, worker.status.load());
}

// ---------------------------------------------------------------------------
// Exists, Create, Move

TEST_F(FileTest, ExistsAcceptsPatterns) {
  WriteFileText(Path("one.ini"), "");
  EXPECT_TRUE(COsFile::Exists(Path("one.ini").c_str()));
  // A pattern counts as existing as soon as one entry matches it.
  EXPECT_TRUE(COsFile::Exists(Path("*.ini").c_str()));
  EXPECT_FALSE(COsFile::Exists(Path("*.xml").c_str()));
  EXPECT_FALSE(COsFile::Exists(Path("two.ini").c_str()));
  EXPECT_FALSE(COsFile::Exists(nullptr));
}

TEST_F(FileTest, CreateFolderChains) {
  // The umask belongs to the process, so it is pinned for the modes expected below, where 0777
  // without 022 gives 0755, and put back at the end for the tests that follow.
  mode_t before = umask(022);
  MakeDir(Path("a"));
  // Only "a" exists so far; both missing levels are created in one call.
  EXPECT_EQ(OS_STS_SUCCESS, COsFile::Create(Path("a/b/c").c_str()));
  EXPECT_EQ(0755u, ModeOf(Path("a/b")));
  EXPECT_EQ(0755u, ModeOf(Path("a/b/c")));
  EXPECT_EQ(OS_STS_ALREADY_EXISTS, COsFile::Create(Path("a/b/c").c_str()));
  // Backslashes count as separators, and doubled or trailing ones add no level, so this makes x,
  // x/y and x/y/z.
  EXPECT_EQ(OS_STS_SUCCESS, COsFile::Create(Path("x\\y//z/").c_str()));
  EXPECT_EQ(0755u, ModeOf(Path("x/y/z")));
  WriteFileText(Path("plain"), "");
  // A regular file in the middle of the chain stops it.
  EXPECT_EQ(OS_STS_FAIL, COsFile::Create(Path("plain/below").c_str()));
  // An empty path, like one made of dots alone, leaves nothing to create and reports what a
  // complete chain reports.
  EXPECT_EQ(OS_STS_ALREADY_EXISTS, COsFile::Create(""));
  EXPECT_EQ(OS_STS_ALREADY_EXISTS, COsFile::Create("./.."));
  EXPECT_EQ(OS_STS_FAIL, COsFile::Create(nullptr));
  // A tighter umask is respected, and it is never changed.
  umask(077);
  EXPECT_EQ(OS_STS_SUCCESS, COsFile::Create(Path("private").c_str()));
  EXPECT_EQ(0700u, ModeOf(Path("private")));
  // umask returns the mask it replaces, so this line checks that Create left 077 in place and at
  // the same time sets another one.
  EXPECT_EQ(077u, umask(022));
  umask(before);
}

TEST_F(FileTest, MoveRenames) {
  WriteFileText(Path("old"), "o");
  EXPECT_EQ(OS_STS_SUCCESS, COsFile::Move(Path("old").c_str(), Path("new").c_str()));
  EXPECT_EQ("o", ReadFileText(Path("new")));
  // The first move took the old name away, so the same source now fails.
  EXPECT_EQ(OS_STS_FAIL, COsFile::Move(Path("old").c_str(), Path("newer").c_str()));
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, COsFile::Move(nullptr, "x"));
}

// ---------------------------------------------------------------------------
// Delete

TEST_F(FileTest, DeleteChecksTheType) {
  MakeDir(Path("folder"));
  WriteFileText(Path("file"), "");
  EXPECT_EQ(OS_STS_FAIL, COsFile::Delete(Path("folder").c_str(), OS_FILETYPE_FILE, false, false));
  // A folder must be asked for as a folder; leaving the type unspecified does not match it.
  EXPECT_EQ(OS_STS_FAIL, COsFile::Delete(Path("folder").c_str(), OS_FILETYPE_UNSPECIFIED, false, false));
  EXPECT_EQ(OS_STS_FAIL, COsFile::Delete(Path("file").c_str(), OS_FILETYPE_DIRECTORY, false, false));
  EXPECT_EQ(OS_STS_FAIL, COsFile::Delete(Path("file").c_str(), OS_FILETYPE_OTHER, false, false));
  EXPECT_TRUE(FileExists(Path("folder")));
  EXPECT_TRUE(FileExists(Path("file")));
  // A pattern needs the last argument, which asks for every match. Here "f*" would fit both
  // entries, and the call is refused before either is touched.
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, COsFile::Delete(Path("f*").c_str(), OS_FILETYPE_FILE, false, false));
  EXPECT_EQ(OS_STS_SUCCESS, COsFile::Delete(Path("file").c_str(), OS_FILETYPE_FILE, false, false));
  EXPECT_EQ(OS_STS_SUCCESS, COsFile::Delete(Path("folder").c_str(), OS_FILETYPE_DIRECTORY, false, false));
  // Deleting what is already gone is a FAIL, not a file-not-found status.
  EXPECT_EQ(OS_STS_FAIL, COsFile::Delete(Path("folder").c_str(), OS_FILETYPE_DIRECTORY, false, false));
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, COsFile::Delete(nullptr, OS_FILETYPE_FILE, false, false));
}

// A link inside the tree is removed as a link: what it points at, outside
// the tree, survives.
TEST_F(FileTest, RecursiveDeleteNeverFollowsSymbolicLinks) {
  // The folder outside holds a file and a nested folder, so following the link even one level down
  // would be noticed.
  MakeDir(Path("outside"));
  WriteFileText(Path("outside/keep.txt"), "keep");
  MakeDir(Path("outside/inner"));
  WriteFileText(Path("outside/inner/deep.txt"), "deep");
  MakeDir(Path("tree"));
  MakeDir(Path("tree/sub"));
  WriteFileText(Path("tree/sub/a.txt"), "a");
  WriteFileText(Path("tree/b.txt"), "b");
  ASSERT_EQ(0, symlink(Path("outside").c_str(), Path("tree/sub/to-folder").c_str()));
  ASSERT_EQ(0, symlink(Path("outside/keep.txt").c_str(), Path("tree/to-file").c_str()));
  // A link to nothing: a check that looks through links would find no entry here, and the link
  // left behind would keep the tree from being removed.
  ASSERT_EQ(0, symlink("nowhere", Path("tree/dangling").c_str()));

  // A link given by name is not a folder, whatever it points at.
  EXPECT_EQ(OS_STS_FAIL, COsFile::Delete(Path("tree/sub/to-folder").c_str(), OS_FILETYPE_DIRECTORY, true, false));

  EXPECT_EQ(OS_STS_SUCCESS, COsFile::Delete(Path("tree").c_str(), OS_FILETYPE_DIRECTORY, true, false));
  EXPECT_FALSE(FileExists(Path("tree")));
  EXPECT_EQ("keep", ReadFileText(Path("outside/keep.txt")));
  EXPECT_EQ("deep", ReadFileText(Path("outside/inner/deep.txt")));
}

// A link named with a trailing slash is still the link: the folder it
// points at is neither emptied nor removed.
TEST_F(FileTest, DeleteOfALinkWithATrailingSlashLeavesItsTargetAlone) {
  MakeDir(Path("target"));
  WriteFileText(Path("target/keep.txt"), "keep");
  ASSERT_EQ(0, symlink(Path("target").c_str(), Path("link").c_str()));
  // On POSIX systems a trailing slash makes path lookup follow a final link, so "link/" would name
  // the target folder unless the slashes are dealt with first.
  for (const char* name : {"link/", "link//", "link"}) {
    for (bool everyMatch : {false, true}) {
      // The status is not checked, since an earlier round may have removed the link already; what
      // counts is that the target keeps its file.
      COsFile::Delete(Path(name).c_str(), OS_FILETYPE_DIRECTORY, true, everyMatch);
      EXPECT_EQ("keep", ReadFileText(Path("target/keep.txt"))) << name << everyMatch;
    }
  }
}

// A match whose path does not fit the search record is passed over, never
// replaced by the folder searched: deleting the matches keeps the folder.
TEST_F(FileTest, DeleteOfMatchesWhosePathsDoNotFitKeepsTheFolder) {
  // At 490 characters the folder itself still fits. "/sub_1" brings a path to 496, while "/sub_"
  // with 40 more characters brings it to 535, which is too long.
  std::string folder = testsupport::MakeFolderOfLength(m_dir.path(), 490);
  ASSERT_EQ(490u, folder.size());
  std::string tooLong = folder + "/sub_" + std::string(40, 'x');
  MakeDir(tooLong);
  MakeDir(folder + "/sub_1");
  WriteFileText(folder + "/keep.txt", "keep");
  // Success although one match was skipped; the log line checked below is the sign of it.
  EXPECT_EQ(OS_STS_SUCCESS, COsFile::Delete((folder + "/sub_*").c_str(), OS_FILETYPE_DIRECTORY, true, true));
  EXPECT_FALSE(FileExists(folder + "/sub_1"));
  EXPECT_TRUE(FileExists(tooLong));
  EXPECT_EQ("keep", ReadFileText(folder + "/keep.txt"));
  EXPECT_TRUE(Logged("path too long, entry skipped"));
}

TEST_F(FileTest, DeleteEveryMatchGoesOnAfterAFailure) {
  MakeDir(Path("d"));
  WriteFileText(Path("d/1.tmp"), "");
  WriteFileText(Path("d/2.tmp"), "");
  WriteFileText(Path("d/keep.txt"), "");
  MakeDir(Path("d/3.tmp"));  // a folder asked for as a file: its removal fails
  // The call reports success even though 3.tmp could not be removed, so a caller that needs to
  // know has to look for itself.
  EXPECT_EQ(OS_STS_SUCCESS, COsFile::Delete(Path("d/*.tmp").c_str(), OS_FILETYPE_FILE, false, true));
  EXPECT_FALSE(FileExists(Path("d/1.tmp")));
  EXPECT_FALSE(FileExists(Path("d/2.tmp")));
  EXPECT_TRUE(FileExists(Path("d/3.tmp")));
  EXPECT_TRUE(FileExists(Path("d/keep.txt")));
  // With every match asked for, no match at all is also a success.
  EXPECT_EQ(OS_STS_SUCCESS, COsFile::Delete(Path("d/*.none").c_str(), OS_FILETYPE_FILE, false, true));
}

// ---------------------------------------------------------------------------
// Copy

TEST_F(FileTest, CopyOfAFileLargerThanOneChunkIsExact) {
  // This comes to 5243003 bytes; with chunks of 2 MiB the last part is 1048699 bytes long.
  const size_t size = 5 * 1024 * 1024 + 123;  // two whole chunks and a part
  std::string content(size, 0);
  // A fixed seed gives the same bytes on each run, and random content makes a repeated or
  // misplaced chunk visible.
  std::mt19937 random(7);
  for (char& c : content) c = (char)(random() & 0xff);
  WriteFileText(Path("big.bin"), content);
  ASSERT_EQ(OS_STS_SUCCESS, COsFile::Copy(Path("big.bin").c_str(), Path("copy.bin").c_str()));
  std::string copied = ReadFileText(Path("copy.bin"));
  ASSERT_EQ(content.size(), copied.size());
  // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary data.
  EXPECT_TRUE(content == copied);
  std::string out;
  EXPECT_EQ(0, testsupport::RunProgram({"cmp", Path("big.bin"), Path("copy.bin")}, &out)) << out;

  WriteFileText(Path("empty"), "");
  ASSERT_EQ(OS_STS_SUCCESS, COsFile::Copy(Path("empty").c_str(), Path("empty.copy").c_str()));
  EXPECT_TRUE(FileExists(Path("empty.copy")));
  EXPECT_EQ("", ReadFileText(Path("empty.copy")));
}

// A FIFO at either end of a copy is refused at once: the copy never waits
// for the FIFO's other end.
TEST_F(FileTest, CopyRefusesAFifoAtEitherEnd) {
  const std::string fifo = Path("fifo");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  WriteFileText(Path("src"), "text");
  // Both start as success, so a copy that never got to store its status fails the checks below.
  EOSSTS from = OS_STS_SUCCESS, to = OS_STS_SUCCESS;
  EXPECT_TRUE(testsupport::EndsWithoutAWriterOf([&] { from = COsFile::Copy(fifo.c_str(), Path("dest").c_str()); },
                                                fifo))
      << "the copy waited on its source";
  EXPECT_EQ(OS_STS_FAIL, from);
  EXPECT_FALSE(FileExists(Path("dest")));
  // A reader that waits on the FIFO lets the copy's open for writing through;
  // the copy must refuse the FIFO all the same, and end.
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(testsupport::EndsWithoutAWriterOf([&] { to = COsFile::Copy(Path("src").c_str(), fifo.c_str()); }, fifo));
  EXPECT_EQ(OS_STS_FAIL, to);
  char buffer[8];
  // A read of 0 means no data and no writer. Bytes written would give a positive count, and a
  // writing end still open would give -1, so this also shows that the copy closed its end.
  EXPECT_EQ(0, read(reader, buffer, sizeof buffer)) << "the copy wrote into the FIFO";
  close(reader);
}

TEST_F(FileTest, CopyReportsFailures) {
  EXPECT_EQ(OS_STS_FAIL, COsFile::Copy(Path("missing").c_str(), Path("dest").c_str()));
  EXPECT_FALSE(FileExists(Path("dest")));
  WriteFileText(Path("src"), std::string(1000, 's'));
  // Every write to this device fails for want of space.
  if (access("/dev/full", W_OK) == 0) {
    EXPECT_EQ(OS_STS_FAIL, COsFile::Copy(Path("src").c_str(), "/dev/full"));
  }
  // Reading a folder fails.
  MakeDir(Path("folder"));
  // The folder can be named as a source, but copying it as a file must be reported as a failure.
  EXPECT_EQ(OS_STS_FAIL, COsFile::Copy(Path("folder").c_str(), Path("dest").c_str()));
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, COsFile::Copy(nullptr, "x"));
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, COsFile::ProtectedModeCopy(Path("src").c_str(), nullptr));
  EXPECT_EQ(OS_STS_SUCCESS, COsFile::ProtectedModeCopy(Path("src").c_str(), Path("dest").c_str()));
  EXPECT_EQ(std::string(1000, 's'), ReadFileText(Path("dest")));
}

namespace {

// What the callback has seen and what it shall answer. CopyDirectory passes a pointer to it
// through untouched, so one callback serves different scenarios.
struct CallbackLog {
  std::vector<std::string> files;
  // Holds absolute paths, while the list of files holds bare names.
  std::vector<std::string> folders;
  EOSSTS fileAnswer = OS_STS_SUCCESS;
  EOSSTS folderAnswer = OS_STS_SUCCESS;
};

// Called by CopyDirectory for the entries it meets. A null szName marks a folder, which is then
// known by its absolute path; otherwise the entry is a file. The two kinds have separate answers,
// so a test can steer one and leave the other at success.
EOSSTS RecordEntry(OsFileCopyDirectoryInfo* a_pinfo) {
  CallbackLog* log = static_cast<CallbackLog*>(a_pinfo->pvArgument);
  EXPECT_EQ(32u, a_pinfo->u32Size);
  if (a_pinfo->szName) {
    log->files.push_back(a_pinfo->szName);
    return log->fileAnswer;
  }
  log->folders.push_back(a_pinfo->szAbsolutePath);
  return log->folderAnswer;
}

}  // namespace

TEST_F(FileTest, CopyDirectory) {
  MakeDir(Path("src"));
  MakeDir(Path("src/sub"));
  WriteFileText(Path("src/one.txt"), "1");
  WriteFileText(Path("src/sub/two.txt"), "2");

  // Without recursion just the files directly in the source are copied, and the subfolder is not
  // even created.
  EXPECT_EQ(OS_STS_SUCCESS, COsFile::CopyDirectory(Path("src").c_str(), Path("flat").c_str(), false, nullptr, nullptr));
  EXPECT_EQ("1", ReadFileText(Path("flat/one.txt")));
  EXPECT_FALSE(FileExists(Path("flat/sub")));

  EXPECT_EQ(OS_STS_SUCCESS, COsFile::CopyDirectory(Path("src").c_str(), Path("deep").c_str(), true, nullptr, nullptr));
  EXPECT_EQ("2", ReadFileText(Path("deep/sub/two.txt")));

  // Files passed over: no destination folder is made at all.
  CallbackLog skipAll;
  // Answering CANCELLED for a file means "pass over this one" and does not stop the walk: both
  // files are still offered and the result is success.
  skipAll.fileAnswer = OS_STS_CANCELLED;
  EXPECT_EQ(OS_STS_SUCCESS, COsFile::CopyDirectory(Path("src").c_str(), Path("none").c_str(), true, RecordEntry, &skipAll));
  EXPECT_FALSE(FileExists(Path("none")));
  EXPECT_EQ(2u, skipAll.files.size());

  // A folder answered with 6 is copied whole without further calls.
  CallbackLog whole;
  whole.folderAnswer = OS_STS_NO_SUCH_ITEM;
  EXPECT_EQ(OS_STS_SUCCESS, COsFile::CopyDirectory(Path("src").c_str(), Path("whole").c_str(), true, RecordEntry, &whole));
  // two.txt is missing from the list because its folder had been answered for as a whole, yet it
  // is copied.
  EXPECT_EQ(std::vector<std::string>{"one.txt"}, whole.files);
  ASSERT_EQ(1u, whole.folders.size());
  EXPECT_EQ("2", ReadFileText(Path("whole/sub/two.txt")));

  // An unexpected answer is kept as the result while the copy goes on.
  CallbackLog odd;
  odd.fileAnswer = OS_STS_BUSY;
  EXPECT_EQ(OS_STS_BUSY, COsFile::CopyDirectory(Path("src").c_str(), Path("odd").c_str(), true, RecordEntry, &odd));
  // Both files were still offered, so the odd answer to the first did not cut the walk short.
  EXPECT_EQ(2u, odd.files.size());
}

// Links to folders are never followed (one to its own folder would recurse
// without end), and a source whose paths cannot fit is refused.
TEST_F(FileTest, CopyDirectoryFollowsNoFolderLinksAndRefusesPathsThatDoNotFit) {
  MakeDir(Path("src"));
  WriteFileText(Path("src/one.txt"), "1");
  MakeDir(Path("outside"));
  WriteFileText(Path("outside/two.txt"), "2");
  // The target "." is resolved from where the link lies, so this link leads back to src itself.
  ASSERT_EQ(0, symlink(".", Path("src/self").c_str()));
  ASSERT_EQ(0, symlink(Path("outside").c_str(), Path("src/out").c_str()));
  EXPECT_EQ(OS_STS_SUCCESS, COsFile::CopyDirectory(Path("src").c_str(), Path("dst").c_str(), true, nullptr, nullptr));
  EXPECT_EQ("1", ReadFileText(Path("dst/one.txt")));
  EXPECT_FALSE(FileExists(Path("dst/self")));
  EXPECT_FALSE(FileExists(Path("dst/out")));

  // The source path itself takes 510 characters, which leaves too little room for the names below
  // it.
  std::string longSource = testsupport::MakeFolderOfLength(m_dir.path(), 510);
  EXPECT_EQ(OS_STS_BAD_ARGUMENT,
            COsFile::CopyDirectory(longSource.c_str(), Path("dst2").c_str(), true, nullptr, nullptr));
  EXPECT_FALSE(FileExists(Path("dst2")));
  // A destination path that cannot fit is a failure, never a copy elsewhere.
  std::string longDestination = testsupport::MakeFolderOfLength(m_dir.path() + "/d", 505);
  EXPECT_EQ(OS_STS_BAD_ARGUMENT,
            COsFile::CopyDirectory(Path("src").c_str(), longDestination.c_str(), true, nullptr, nullptr));
  // Looks in the parent of the long destination: a path cut short could have dropped the file
  // there.
  EXPECT_FALSE(FileExists(longDestination.substr(0, longDestination.rfind('/')) + "/one.txt"));
}

// ---------------------------------------------------------------------------
// Permission bits

TEST_F(FileTest, SetFileAccessRecursiveNeverFollowsSymbolicLinks) {
  MakeDir(Path("outside"));
  WriteFileText(Path("outside/secret"), "s");
  // The modes 0600 and 0700 differ from the 0444 and 0770 set below, so any change made through a
  // link is visible.
  chmod(Path("outside/secret").c_str(), 0600);
  chmod(Path("outside").c_str(), 0700);
  MakeDir(Path("dir"));
  MakeDir(Path("dir/sub"));
  WriteFileText(Path("dir/sub/f"), "f");
  WriteFileText(Path("dir/g"), "g");
  ASSERT_EQ(0, symlink(Path("outside/secret").c_str(), Path("dir/to-file").c_str()));
  ASSERT_EQ(0, symlink(Path("outside").c_str(), Path("dir/sub/to-folder").c_str()));

  // The trailing slash is accepted, and the folder named gets the same mode as its content.
  EXPECT_EQ(OS_STS_SUCCESS, COsFile::SetFileAccess((Path("dir") + "/").c_str(), OS_FILEACCESS_READ, true, 0));
  EXPECT_EQ(0444u, ModeOf(Path("dir")));
  EXPECT_EQ(0444u, ModeOf(Path("dir/sub")));
  EXPECT_EQ(0444u, ModeOf(Path("dir/sub/f")));
  EXPECT_EQ(0444u, ModeOf(Path("dir/g")));
  EXPECT_EQ(0600u, ModeOf(Path("outside/secret")));
  EXPECT_EQ(0700u, ModeOf(Path("outside")));

  EXPECT_EQ(OS_STS_SUCCESS, COsFile::SetFileAccess(Path("dir").c_str(), OS_FILEACCESS_READWRITE, true, 0));
  // READWRITE includes the execute bits here, giving 0770, for plain files too. SetAccess, tested
  // below, turns 0400 into 0660 for the same value.
  EXPECT_EQ(0770u, ModeOf(Path("dir")));
  EXPECT_EQ(0770u, ModeOf(Path("dir/sub/f")));
  EXPECT_EQ(0600u, ModeOf(Path("outside/secret")));

  // A link named directly is not followed either.
  EXPECT_EQ(OS_STS_FAIL, COsFile::SetFileAccess(Path("dir/to-file").c_str(), OS_FILEACCESS_READ, false, 0));
  EXPECT_EQ(0600u, ModeOf(Path("outside/secret")));

  // Without recursion only the folder itself changes.
  EXPECT_EQ(OS_STS_SUCCESS, COsFile::SetFileAccess(Path("dir").c_str(), OS_FILEACCESS_READ, false, 0));
  EXPECT_EQ(0444u, ModeOf(Path("dir")));
  EXPECT_EQ(0770u, ModeOf(Path("dir/g")));
  // A pattern stands for its first match.
  EXPECT_EQ(OS_STS_SUCCESS, COsFile::SetFileAccess(Path("outs*").c_str(), OS_FILEACCESS_READWRITE, false, 0));
  // The mode of the outer folder changes now because it was matched by name, not reached through a
  // link.
  EXPECT_EQ(0770u, ModeOf(Path("outside")));

  // Write access alone is not among the values this call takes, though SetAccess accepts it.
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, COsFile::SetFileAccess(Path("dir").c_str(), OS_FILEACCESS_WRITE, false, 0));
  EXPECT_EQ(OS_STS_FILE_NOT_FOUND, COsFile::SetFileAccess(Path("missing").c_str(), OS_FILEACCESS_READ, false, 0));
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, COsFile::SetFileAccess(nullptr, OS_FILEACCESS_READ, false, 0));
  // The folder was last left at 0444. This returns write and search permission to its owner,
  // without which the entries inside could not be removed.
  EXPECT_EQ(OS_STS_SUCCESS, COsFile::SetFileAccess(Path("dir").c_str(), OS_FILEACCESS_READWRITE, true, 0));
}

TEST_F(FileTest, SetAccessChangesOwnerAndGroupBitsOnly) {
  // The digit for others is left as it was. WRITE on 0644 replaces 6 and 4 by 2 and 2 and keeps
  // the last 4, giving 0224. EXECUTE adds to what is there: 6 becomes 7 and 4 becomes 5, giving
  // 0750.
  struct {
    EOSFILEACCESS access;
    mode_t before;
    mode_t after;
  } cases[] = {
      {OS_FILEACCESS_WRITE, 0644, 0224},
      {OS_FILEACCESS_READ, 0664, 0444},
      {OS_FILEACCESS_READWRITE, 0400, 0660},
      {OS_FILEACCESS_EXECUTE, 0640, 0750},
  };
  std::string path = Path("bits");
  WriteFileText(path, "");
  for (auto& c : cases) {
    chmod(path.c_str(), c.before);
    EXPECT_EQ(OS_STS_SUCCESS, COsFile::SetAccess(path.c_str(), c.access));
    EXPECT_EQ(c.after, ModeOf(path)) << std::oct << c.before;
  }
  EXPECT_EQ(OS_STS_FAIL, COsFile::SetAccess(Path("missing").c_str(), OS_FILEACCESS_READ));
  // The cast forces in a value that SetAccess does not accept; it must fail rather than set some
  // mode.
  EXPECT_EQ(OS_STS_FAIL, COsFile::SetAccess(path.c_str(), (EOSFILEACCESS)9));
}
