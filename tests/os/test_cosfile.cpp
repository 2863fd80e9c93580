// The file object: open dispositions, reads and writes, 64-bit positions,
// byte-range locks between processes, file times and descriptors.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <string>

#include "tests/os/test_cosfile_support.h"

using cosfiletest::FileTest;
using cosfiletest::OtherProcess;
using testsupport::CurrentUmask;
using testsupport::ModeOf;
using testsupport::FileExists;
using testsupport::ReadFileText;
using testsupport::WriteFileText;

namespace {

// The descriptor this process holds on a_path, or -1.
int DescriptorOf(const std::string& a_path) {
  DIR* dir = opendir("/proc/self/fd");
  // No /proc gives the same -1 as a path that is not open, so callers can only tell that no
  // descriptor was found.
  if (!dir) return -1;
  int found = -1;
  while (struct dirent* entry = readdir(dir)) {
    char link[PATH_MAX];
    std::string name = std::string("/proc/self/fd/") + entry->d_name;
    // readlink adds no terminator, so one byte of the buffer is held back for the zero stored
    // below.
    ssize_t n = readlink(name.c_str(), link, sizeof link - 1);
    // The entries "." and ".." are not links; readlink fails on them and they are passed over.
    if (n <= 0) continue;
    link[n] = 0;
    // The link holds the full path as the kernel resolved it, so a_path must be absolute and free
    // of symbolic links to match. With several descriptors on one file, the last one listed wins.
    if (a_path == link) found = atoi(entry->d_name);
  }
  closedir(dir);
  return found;
}

// One row of the open table: whether the file is there beforehand, how it is opened, and what
// status, existence and content must result. contentAfter counts only when existsAfter is true.
struct OpenCase {
  const char* what;
  bool exists;
  EOSFILEOPEN disposition;
  EOSFILEACCESS access;
  EOSSTS status;
  bool existsAfter;
  const char* contentAfter;
};

}  // namespace

// Each row starts from either no file or a file holding "abc", so the content left afterwards
// tells an open that empties the file from one that keeps it, and a refused open must leave "abc"
// alone.
TEST_F(FileTest, OpenDispositionsAndAccess) {
  const OpenCase cases[] = {
      {"existing only, missing file", false, OS_FILEOPEN_EXISTING, OS_FILEACCESS_READ, OS_STS_FILE_NOT_FOUND, false, ""},
      {"existing only for writing, missing", false, OS_FILEOPEN_EXISTING, OS_FILEACCESS_WRITE, OS_STS_FILE_NOT_FOUND, false, ""},
      {"create for writing, missing", false, OS_FILEOPEN_CREATE, OS_FILEACCESS_WRITE, OS_STS_SUCCESS, true, ""},
      {"create for reading only does not create", false, OS_FILEOPEN_CREATE, OS_FILEACCESS_READ, OS_STS_FILE_NOT_FOUND, false, ""},
      {"create empties an existing file", true, OS_FILEOPEN_CREATE, OS_FILEACCESS_READWRITE, OS_STS_SUCCESS, true, ""},
      {"create for reading keeps the content", true, OS_FILEOPEN_CREATE, OS_FILEACCESS_READ, OS_STS_SUCCESS, true, "abc"},
      {"open always keeps an existing file", true, OS_FILEOPEN_ALWAYS, OS_FILEACCESS_WRITE, OS_STS_SUCCESS, true, "abc"},
      {"open always creates a missing file", false, OS_FILEOPEN_ALWAYS, OS_FILEACCESS_WRITE, OS_STS_SUCCESS, true, ""},
      {"existing for reading", true, OS_FILEOPEN_EXISTING, OS_FILEACCESS_READ, OS_STS_SUCCESS, true, "abc"},
      {"existing for reading and writing", true, OS_FILEOPEN_EXISTING, OS_FILEACCESS_READWRITE, OS_STS_SUCCESS, true, "abc"},
      {"truncate has no mode here", true, OS_FILEOPEN_TRUNCATE, OS_FILEACCESS_READWRITE, OS_STS_FAIL, true, "abc"},
      {"execute has no mode here", true, OS_FILEOPEN_EXISTING, OS_FILEACCESS_EXECUTE, OS_STS_FAIL, true, "abc"},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = Path("case.txt");
    // All rows share one path, so what the row before left behind has to go first.
    unlink(path.c_str());
    if (c.exists) WriteFileText(path, "abc");
    COsFile file;
    EXPECT_EQ(c.status, file.Open(path.c_str(), c.disposition, c.access, OS_FILESHARE_READWRITE));
    // A refused open must also leave the object closed, not just return an error.
    EXPECT_EQ(c.status == OS_STS_SUCCESS, file.IsOpen());
    file.Close();
    EXPECT_EQ(c.existsAfter, FileExists(path));
    if (c.existsAfter) {
      EXPECT_EQ(c.contentAfter, ReadFileText(path));
    }
  }
}

// Each call has a single bad argument: a null path, disposition 0, access 5, share 0. The last two
// ask for creation, so the missing file afterwards shows that the arguments are checked before
// anything is made.
TEST_F(FileTest, OpenRefusesBadArguments) {
  COsFile file;
  std::string path = Path("x");
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, file.Open(nullptr, OS_FILEOPEN_CREATE, OS_FILEACCESS_WRITE, OS_FILESHARE_READWRITE));
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, file.Open(path.c_str(), (EOSFILEOPEN)0, OS_FILEACCESS_WRITE, OS_FILESHARE_READWRITE));
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, file.Open(path.c_str(), OS_FILEOPEN_CREATE, (EOSFILEACCESS)5, OS_FILESHARE_READWRITE));
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, file.Open(path.c_str(), OS_FILEOPEN_CREATE, OS_FILEACCESS_WRITE, (EOSFILESHARE)0));
  EXPECT_FALSE(FileExists(path));
  char name[64];
  EXPECT_EQ(OS_STS_FAIL, file.GetName(name, sizeof name));
  EXPECT_NE(std::string::npos, LogText().find("file must be open to get the name..."));
}

TEST_F(FileTest, TemporaryDispositionDeletesOnClose) {
  std::string path = Path("temp.bin");
  COsFile file;
  ASSERT_EQ(OS_STS_SUCCESS, file.Open(path.c_str(), OS_FILEOPEN_TEMPORARY, OS_FILEACCESS_READWRITE, OS_FILESHARE_READWRITE));
  char name[512];
  ASSERT_EQ(OS_STS_SUCCESS, file.GetName(name, sizeof name));
  // The name comes back exactly as it was passed to Open.
  EXPECT_EQ(path, name);
  EXPECT_TRUE(FileExists(path));
  file.Close();
  EXPECT_FALSE(FileExists(path));
}

TEST_F(FileTest, ShortReadIsTerminatedAndEndOfFileIsNotAnError) {
  std::string path = Path("four.txt");
  WriteFileText(path, "abcd");
  COsFile file;
  ASSERT_EQ(OS_STS_SUCCESS, file.Open(path.c_str(), OS_FILEOPEN_EXISTING, OS_FILEACCESS_READ, OS_FILESHARE_READWRITE));
  char buffer[10];
  // The fill makes sure that a zero found at buffer[4] was put there by Read.
  memset(buffer, 'x', sizeof buffer);
  unsigned long got = 99;
  EXPECT_EQ(OS_STS_SUCCESS, file.Read(buffer, 10, &got));
  EXPECT_EQ(4u, got);
  // Ten bytes were asked for and four came, so the terminator sits at index 4, right behind them.
  EXPECT_EQ(0, buffer[4]);
  // The position is now at the end: the read still succeeds, and only the count of 0 tells the
  // caller to stop.
  EXPECT_EQ(OS_STS_SUCCESS, file.Read(buffer, 10, &got));
  EXPECT_EQ(0u, got);
  // Reading from a stream open for writing only is an error.
  COsFile writer;
  ASSERT_EQ(OS_STS_SUCCESS, writer.Open(Path("w.txt").c_str(), OS_FILEOPEN_CREATE, OS_FILEACCESS_WRITE, OS_FILESHARE_READWRITE));
  EXPECT_EQ(OS_STS_FAIL, writer.Read(buffer, 10, &got));
  COsFile closed;
  // An object that was never opened gives a bad argument, while an open file with the wrong access
  // gives a plain failure.
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, closed.Read(buffer, 10, &got));
}

TEST_F(FileTest, PrintfTextLongerThanItsBufferIsNotWritten) {
  std::string path = Path("printf.txt");
  COsFile file;
  ASSERT_EQ(OS_STS_SUCCESS, file.Open(path.c_str(), OS_FILEOPEN_CREATE, OS_FILEACCESS_WRITE, OS_FILESHARE_READWRITE));
  EXPECT_EQ(5, file.Printf("%s-%d", "ab", 42));
  // The setter returns the size it replaces, so this also pins the default of 65536; the later
  // call returns the 8 set here.
  EXPECT_EQ(65536u, file.SetPrintfBufferSize(8));
  std::string longText(20, 'z');
  // Twenty characters do not fit in 8 bytes. The call returns -1 and writes no part of the text,
  // which the final content shows: 5 characters from the first call and 20 from the last.
  EXPECT_EQ(-1, file.Printf("%s", longText.c_str()));
  EXPECT_EQ(8u, file.SetPrintfBufferSize(64));
  EXPECT_EQ(20, file.Printf("%s", longText.c_str()));
  file.Close();
  EXPECT_EQ("ab-42" + longText, ReadFileText(path));
}

// A write that cannot put all its bytes out fails, with the count of what
// went.
TEST_F(FileTest, ShortWriteFails) {
  // On Linux every write to /dev/full fails as if the disk had no space left, which gives a write
  // error without filling a real one.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  COsFile file;
  ASSERT_EQ(OS_STS_SUCCESS, file.Open("/dev/full", OS_FILEOPEN_EXISTING, OS_FILEACCESS_WRITE, OS_FILESHARE_READWRITE));
  const std::string block(1 << 16, 'x');
  unsigned long put = 12345;
  EXPECT_EQ(OS_STS_IO_ERROR, file.Write(block.data(), block.size(), &put));
  EXPECT_LT(put, block.size());
  EXPECT_TRUE(Logged("Write failed...</dev/full>"));
  EXPECT_EQ(-1, file.Printf("%s", block.c_str())) << "a formatted write that does not go out";
  file.Close();
}

TEST_F(FileTest, PositionsAndSizesBeyondFourGigabytes) {
  std::string path = Path("sparse.bin");
  COsFile file;
  ASSERT_EQ(OS_STS_SUCCESS, file.Open(path.c_str(), OS_FILEOPEN_CREATE, OS_FILEACCESS_READWRITE, OS_FILESHARE_READWRITE));
  const unsigned long far = 5UL << 30;  // 5 GiB: cut to 32 bits this would be 1 GiB
  // Seeking past the end and writing one byte leaves a hole before it, so a file system with
  // sparse files stores very little of the 5 GiB.
  ASSERT_EQ(OS_STS_SUCCESS, file.SetFilePointer64(OS_FILEPOINTER_BEGIN, far));
  unsigned long put = 0;
  ASSERT_EQ(OS_STS_SUCCESS, file.Write("!", 1, &put));
  unsigned long size = 0, position = 0;
  ASSERT_EQ(OS_STS_SUCCESS, file.Size64(&size));
  EXPECT_EQ(far + 1, size);
  ASSERT_EQ(OS_STS_SUCCESS, file.GetFilePointer64(&position));
  EXPECT_EQ(far + 1, position);
  // A negative offset from the end.
  ASSERT_EQ(OS_STS_SUCCESS, file.SetFilePointer(OS_FILEPOINTER_END, (unsigned long)-1L));
  ASSERT_EQ(OS_STS_SUCCESS, file.GetFilePointer(&position));
  // The offset is passed as unsigned but counts as -1: the end is at far + 1, so the position is
  // far, where the '!' was written.
  EXPECT_EQ(far, position);
  char c = 0;
  unsigned long got = 0;
  ASSERT_EQ(OS_STS_SUCCESS, file.Read(&c, 1, &got));
  EXPECT_EQ('!', c);
  // The origin 4 is not a valid one and is refused.
  EXPECT_EQ(OS_STS_FAIL, file.SetFilePointer64((EOSFILEPOINTER)4, 0));
  // Cutting at a position below the end.
  ASSERT_EQ(OS_STS_SUCCESS, file.SetFilePointer64(OS_FILEPOINTER_BEGIN, 3));
  // The cut is made at the current position, so the pointer has to be set first; here it leaves
  // bytes 0 to 2.
  ASSERT_EQ(OS_STS_SUCCESS, file.SetEndOfFile());
  ASSERT_EQ(OS_STS_SUCCESS, file.Size(&size));
  EXPECT_EQ(3u, size);
}

TEST_F(FileTest, SetEndOfFileKeepsBytesWrittenBeforeIt) {
  std::string path = Path("cut.txt");
  WriteFileText(path, "0123456789");
  COsFile file;
  ASSERT_EQ(OS_STS_SUCCESS, file.Open(path.c_str(), OS_FILEOPEN_EXISTING, OS_FILEACCESS_READWRITE, OS_FILESHARE_READWRITE));
  unsigned long put = 0;
  file.Write("ab", 2, &put);
  // The two bytes replace "01" and leave the position at 2. The cut must come after they count as
  // written: the result has to be "ab", neither "01" nor the old ten bytes.
  ASSERT_EQ(OS_STS_SUCCESS, file.SetEndOfFile());
  file.Close();
  EXPECT_EQ("ab", ReadFileText(path));
}

// ---------------------------------------------------------------------------
// Locks between processes

TEST_F(FileTest, ByteRangeLockHeldByAnotherProcessIsBusy) {
  std::string path = Path("lock.bin");
  WriteFileText(path, std::string(100, 'l'));
  COsFile mine;
  ASSERT_EQ(OS_STS_SUCCESS, mine.Open(path.c_str(), OS_FILEOPEN_EXISTING, OS_FILEACCESS_READWRITE, OS_FILESHARE_READWRITE));
  {
    OtherProcess other([&] {
      // Static, so that the object and its lock outlive the lambda and stay held while the other
      // process lives.
      static COsFile theirs;
      // 99 marks an open that failed, so that it is not taken for a status from Lock.
      if (theirs.Open(path.c_str(), OS_FILEOPEN_EXISTING, OS_FILEACCESS_READWRITE, OS_FILESHARE_READWRITE)) return 99;
      return (int)theirs.Lock(0, 10, 0, "theirs", true);
    });
    // Success here means the other process has its lock, without which the probes below would
    // prove nothing.
    ASSERT_EQ(OS_STS_SUCCESS, other.Status());
    EXPECT_EQ(OS_STS_BUSY, mine.TestLock(0, 10));
    // The lock covers bytes 0 to 9. Byte 5 lies inside it, while a range starting at 10 only
    // touches its end and is free.
    EXPECT_EQ(OS_STS_BUSY, mine.TestLock(5, 1));
    EXPECT_EQ(OS_STS_SUCCESS, mine.TestLock(10, 5));
    // A time-out of 300 ms makes three attempts, 100 ms apart.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(OS_STS_BUSY, mine.Lock(0, 10, 300, "mine", true));
    auto waited = std::chrono::steady_clock::now() - start;
    // Three attempts have two pauses between them, about 200 ms; the bounds leave slack for timer
    // rounding and for a loaded machine.
    EXPECT_GE(waited, std::chrono::milliseconds(180));
    EXPECT_LT(waited, std::chrono::milliseconds(2000));
    EXPECT_NE(std::string::npos, LogText().find("File is already locked...<mine>"));
  }
  // The other process has ended: the range is free again.
  EXPECT_EQ(OS_STS_SUCCESS, mine.Lock(0, 10, 0, nullptr, true));
  EXPECT_EQ(OS_STS_SUCCESS, mine.Unlock(0, 10));
}

// Lock is called with the same arguments each time, so the access the file was opened with decides
// the kind of lock: read access shares the range, write access needs it alone.
TEST_F(FileTest, ReadersShareARangeThatKeepsAWriterOut) {
  std::string path = Path("shared.bin");
  WriteFileText(path, "data");
  OtherProcess reader([&] {
    static COsFile theirs;
    if (theirs.Open(path.c_str(), OS_FILEOPEN_EXISTING, OS_FILEACCESS_READ, OS_FILESHARE_READWRITE)) return 99;
    return (int)theirs.Lock(0, 1, 0, nullptr, true);
  });
  ASSERT_EQ(OS_STS_SUCCESS, reader.Status());
  COsFile alsoReading;
  ASSERT_EQ(OS_STS_SUCCESS, alsoReading.Open(path.c_str(), OS_FILEOPEN_EXISTING, OS_FILEACCESS_READ, OS_FILESHARE_READWRITE));
  EXPECT_EQ(OS_STS_SUCCESS, alsoReading.Lock(0, 1, 0, nullptr, true));
  COsFile writer;
  ASSERT_EQ(OS_STS_SUCCESS, writer.Open(path.c_str(), OS_FILEOPEN_EXISTING, OS_FILEACCESS_WRITE, OS_FILESHARE_READWRITE));
  EXPECT_EQ(OS_STS_BUSY, writer.Lock(0, 1, 0, nullptr, true));
}

TEST_F(FileTest, ExclusiveShareHeldByAnotherProcessIsInUse) {
  std::string path = Path("exclusive.bin");
  WriteFileText(path, "x");
  OtherProcess holder([&] {
    static COsFile theirs;
    // The object is static, so the exclusive hold lasts after the lambda returns.
    return (int)theirs.Open(path.c_str(), OS_FILEOPEN_EXISTING, OS_FILEACCESS_READ, OS_FILESHARE_EXCLUSIVE);
  });
  ASSERT_EQ(OS_STS_SUCCESS, holder.Status());
  COsFile mine;
  EXPECT_EQ(OS_STS_FILE_IN_USE, mine.Open(path.c_str(), OS_FILEOPEN_EXISTING, OS_FILEACCESS_READ, OS_FILESHARE_EXCLUSIVE));
  EXPECT_FALSE(mine.IsOpen());
  // A temporary open that finds the file in use leaves the holder's file.
  EXPECT_EQ(OS_STS_FILE_IN_USE, mine.Open(path.c_str(), OS_FILEOPEN_TEMPORARY, OS_FILEACCESS_READ, OS_FILESHARE_EXCLUSIVE));
  // The failed temporary open must not leave a delete-on-close mark behind, or this Close would
  // remove a file that another process is using.
  mine.Close();
  EXPECT_TRUE(FileExists(path));
  // Without the exclusive share the file opens.
  EXPECT_EQ(OS_STS_SUCCESS, mine.Open(path.c_str(), OS_FILEOPEN_EXISTING, OS_FILEACCESS_READ, OS_FILESHARE_READWRITE));
}

TEST_F(FileTest, LockSlotsAreCountedPerRange) {
  std::string path = Path("slots.bin");
  COsFile file;
  ASSERT_EQ(OS_STS_SUCCESS, file.Open(path.c_str(), OS_FILEOPEN_CREATE, OS_FILEACCESS_READWRITE, OS_FILESHARE_READWRITE));
  // A range of no bytes is refused.
  EXPECT_EQ(OS_STS_FAIL, file.Lock(0, 0, 0, nullptr, true));
  EXPECT_EQ(OS_STS_SUCCESS, file.Unlock(7, 1));  // never locked
  // Every second byte is locked, 0, 2 and so on up to 126, giving 64 separate ranges that fill all
  // the slots.
  for (unsigned long i = 0; i < 64; ++i) ASSERT_EQ(OS_STS_SUCCESS, file.Lock(i * 2, 1, 0, nullptr, true)) << i;
  // With no slot free, this succeeds only because a range already held takes no second one.
  EXPECT_EQ(OS_STS_SUCCESS, file.Lock(0, 1, 0, nullptr, true));  // held already
  EXPECT_EQ(OS_STS_FAIL, file.Lock(1000, 1, 0, nullptr, true));
  EXPECT_NE(std::string::npos, LogText().find("lock slots are all full..."));
  // One Unlock gives the slot back although the range was locked twice: repeated locks are not
  // counted.
  EXPECT_EQ(OS_STS_SUCCESS, file.Unlock(0, 1));
  EXPECT_EQ(OS_STS_SUCCESS, file.Lock(1000, 1, 0, nullptr, true));
  // Closing drops every range, so a new file starts with free slots.
  file.Close();
  ASSERT_EQ(OS_STS_SUCCESS, file.Open(path.c_str(), OS_FILEOPEN_EXISTING, OS_FILEACCESS_READWRITE, OS_FILESHARE_READWRITE));
  EXPECT_EQ(OS_STS_SUCCESS, file.Lock(5000, 1, 0, nullptr, true));
}

// ---------------------------------------------------------------------------
// Times

TEST_F(FileTest, FileTimesAreUtcWhateverTheTimeZone) {
  testsupport::ScopedEnv zone("TZ", "EST5EDT");
  // The C library takes up the changed zone here; a conversion through local time would then be
  // hours off and show in the checks below.
  tzset();
  std::string path = Path("times.txt");
  WriteFileText(path, "t");
  // The first entry is the access time and the second the modification time, both one second after
  // the epoch.
  struct timespec early[2] = {{1, 0}, {1, 0}};
  ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), early, 0));
  COsFile file;
  ASSERT_EQ(OS_STS_SUCCESS, file.Open(path.c_str(), OS_FILEOPEN_EXISTING, OS_FILEACCESS_READWRITE, OS_FILESHARE_READWRITE));
  unsigned long accessed = 0, modified = 0;
  ASSERT_EQ(OS_STS_SUCCESS, file.GetFileTimes(&accessed, &modified));
  // Times count in units of 100 ns from 1970, so one second is 10,000,000.
  EXPECT_EQ(10000000u, modified);
  EXPECT_EQ(10000000u, accessed);

  OsTimeRecord when;
  // The order is year, month, weekday, day, hour, minute, second, and a last field left at 0. The
  // weekday is given as 0, which is wrong for this date; it is ignored, and 3 is read back.
  unsigned short fields[8] = {2021, 7, 0, 14, 23, 30, 15, 0};  // 2021-07-14 23:30:15 UTC
  memcpy(&when, fields, sizeof fields);
  ASSERT_EQ(OS_STS_SUCCESS, file.SetFileTimes(nullptr, &when));
  struct stat sb;
  ASSERT_EQ(0, stat(path.c_str(), &sb));
  // This is 23:30:15 taken as UTC. Read as New York summer time it would be 14,400 seconds more.
  EXPECT_EQ(1626305415, sb.st_mtime);
  EXPECT_EQ(1, sb.st_atime);  // a null record keeps its time
  OsTimeRecord readAccessed, readModified;
  ASSERT_EQ(OS_STS_SUCCESS, file.GetFileTimes(&readAccessed, &readModified));
  unsigned short back[8];
  memcpy(back, &readModified, sizeof back);
  const unsigned short expected[8] = {2021, 7, 3, 14, 23, 30, 15, 0};  // a Wednesday
  EXPECT_EQ(0, memcmp(expected, back, sizeof back));
  memcpy(back, &readAccessed, sizeof back);
  // In local time one second after the epoch still falls in 1969, so the year shows that the
  // record is in UTC.
  EXPECT_EQ(1970, back[0]);
  EXPECT_EQ(1, back[6]);
  // Converting the times must not leave the TZ variable changed.
  EXPECT_STREQ("EST5EDT", getenv("TZ"));
}

// ---------------------------------------------------------------------------
// Descriptors and permissions

TEST_F(FileTest, DescriptorsAreCloseOnExec) {
  std::string path = Path("cloexec.txt");
  COsFile file;
  ASSERT_EQ(OS_STS_SUCCESS, file.Open(path.c_str(), OS_FILEOPEN_CREATE, OS_FILEACCESS_WRITE, OS_FILESHARE_EXCLUSIVE));
  // The descriptor is looked up by path in /proc, so the file has to be open at this point.
  int fd = DescriptorOf(path);
  ASSERT_GE(fd, 0);
  // Without this flag a program started by this process would inherit the descriptor and keep the
  // file open after Close.
  EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
  file.Close();

  char name[512];
  // OpenTemp picks the name itself, so the lookup below uses the name it hands back.
  ASSERT_EQ(OS_STS_SUCCESS, file.OpenTemp(m_dir.path().c_str(), "tmp", name, sizeof name));
  fd = DescriptorOf(name);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
}

TEST_F(FileTest, NewFilesArePrivateAndTheUmaskIsLeftAlone) {
  // The umask belongs to the whole process, so the old value is kept and put back at the end for
  // the tests that follow.
  mode_t before = umask(022);
  std::string path = Path("private.txt");
  COsFile file;
  ASSERT_EQ(OS_STS_SUCCESS, file.Open(path.c_str(), OS_FILEOPEN_CREATE, OS_FILEACCESS_WRITE, OS_FILESHARE_READWRITE));
  file.Close();
  // 0666 without the bits of 022 gives 0644; with 077 below it gives 0600.
  EXPECT_EQ(0644u, ModeOf(path));
  umask(077);
  std::string tighter = Path("tighter.txt");
  ASSERT_EQ(OS_STS_SUCCESS, file.Open(tighter.c_str(), OS_FILEOPEN_CREATE, OS_FILEACCESS_WRITE, OS_FILESHARE_READWRITE));
  file.Close();
  EXPECT_EQ(0600u, ModeOf(tighter));
  // Open must apply the mask without setting it to something else for the rest of the process.
  EXPECT_EQ(077u, CurrentUmask());
  umask(before);
}

TEST_F(FileTest, CreationMaskUnderTheRootOnlyNarrows) {
  mode_t before = umask(022);
  SetIdentity(11, m_dir.path());  // RootPath
  // The default mask, octal 777, makes nothing wider.
  SetIdentity(106, "511");
  std::string shared = Path("shared.lst");
  WriteFileText(shared, "list");
  // chmod is not subject to the umask, so the file really gets 0666; opening it for reading must
  // then leave that mode as it is.
  chmod(shared.c_str(), 0666);
  COsFile file;
  ASSERT_EQ(OS_STS_SUCCESS, file.Open(shared.c_str(), OS_FILEOPEN_EXISTING, OS_FILEACCESS_READ, OS_FILESHARE_READWRITE));
  file.Close();
  EXPECT_EQ(0666u, ModeOf(shared));
  std::string fresh = Path("fresh.txt");
  ASSERT_EQ(OS_STS_SUCCESS, file.Open(fresh.c_str(), OS_FILEOPEN_CREATE, OS_FILEACCESS_WRITE, OS_FILESHARE_READWRITE));
  file.Close();
  EXPECT_EQ(0644u, ModeOf(fresh));
  // A site mask of 0600 keeps files private.
  SetIdentity(106, "0600");
  std::string secret = Path("secret.txt");
  ASSERT_EQ(OS_STS_SUCCESS, file.Open(secret.c_str(), OS_FILEOPEN_CREATE, OS_FILEACCESS_WRITE, OS_FILESHARE_READWRITE));
  file.Close();
  // The umask alone would give 0644; the site mask takes away the group and other bits, leaving
  // 0600.
  EXPECT_EQ(0600u, ModeOf(secret));
  EXPECT_EQ(022u, CurrentUmask());
  umask(before);
}

TEST_F(FileTest, OpenTempKeepsTheFileItMade) {
  char name[512];
  COsFile file;
  ASSERT_EQ(OS_STS_SUCCESS, file.OpenTemp(m_dir.path().c_str(), "rdf", name, sizeof name));
  EXPECT_EQ(0, strncmp(name, (m_dir.path() + "/rdf").c_str(), m_dir.path().size() + 4));
  // The name is the directory, a slash, the three-letter prefix and six more characters, so 1 + 3
  // + 6 = 10 beyond the directory.
  EXPECT_EQ(m_dir.path().size() + 10, strlen(name));
  EXPECT_EQ(0600u, ModeOf(name));
  unsigned long put = 0;
  ASSERT_EQ(OS_STS_SUCCESS, file.Write("payload", 7, &put));
  file.Close();
  // Unlike a file opened with the temporary disposition, this one is still there after Close, and
  // its owner has to delete it.
  EXPECT_EQ("payload", ReadFileText(name));
  char small[8];
  // Eight bytes cannot hold even the ten characters after the directory, so the call fails and the
  // object stays closed.
  EXPECT_EQ(OS_STS_BUFFER_TOO_SMALL, file.OpenTemp(m_dir.path().c_str(), "rdf", small, sizeof small));
  EXPECT_FALSE(file.IsOpen());
}
