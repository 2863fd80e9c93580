// The byte-0 lock of the file object belongs to the open file: two objects
// of one process exclude each other, closing another descriptor of the file
// leaves it held, and it keeps other programs' record locks out.  The
// per-user copies of the model's list are emptied under the same lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "os/os_cosdevicelist.h"
#include "os/os_cosfile.h"
#include "tests/os/test_cosfile_support.h"
#include "tests/os/test_cosusb_support.h"

namespace {

// What another program asking for byte 0 with a record lock is told:
// true when it got it.
bool AnotherProgramLocks(const std::string& a_path, short a_type) {
  pid_t child = fork();
  if (child == 0) {
    int fd = open(a_path.c_str(), a_type == F_WRLCK ? O_RDWR : O_RDONLY);
    struct flock fl = {};
    fl.l_type = a_type;
    fl.l_whence = SEEK_SET;
    fl.l_len = 1;
    _exit(fd >= 0 && fcntl(fd, F_SETLK, &fl) == 0 ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return false;
  return WEXITSTATUS(status) == 0;
}

// A program that holds a read lock on byte 0 of a file until the object
// goes, as a reader of the lists does while it reads; its status is 0 once
// it holds the lock.
cosfiletest::OtherProcess HeldByAnotherProgram(const std::string& a_path) {
  return cosfiletest::OtherProcess([a_path] {
    int fd = open(a_path.c_str(), O_RDONLY);
    struct flock fl = {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_len = 1;
    return fd >= 0 && fcntl(fd, F_SETLK, &fl) == 0 ? 0 : 1;
  });
}

class OpenFileLocks : public DeviceAccessTest {
 protected:
  OpenFileLocks() : DeviceAccessTest(0) {}
  std::string Path(const char* a_szName) const { return m_dir / a_szName; }
};

TEST_F(OpenFileLocks, TwoObjectsOfOneProcessExcludeEachOther) {
  std::string path = Path("list");
  testsupport::WriteFileText(path, "text");
  COsFile writer, reader;
  ASSERT_EQ(OS_STS_SUCCESS, writer.Open(path.c_str(), OS_FILEOPEN_EXISTING, OS_FILEACCESS_WRITE, OS_FILESHARE_READWRITE));
  ASSERT_EQ(OS_STS_SUCCESS, reader.OpenRegular(path.c_str(), OS_FILEACCESS_READ));
  ASSERT_EQ(OS_STS_SUCCESS, writer.Lock(0, 1, 0, nullptr, true));
  EXPECT_EQ(OS_STS_BUSY, reader.Lock(0, 1, 0, nullptr, true)) << "a reader of this process is kept out";
  // The whole-file reader of this process waits for the writer too.
  char* text = nullptr;
  unsigned long size = 0;
  EXPECT_EQ(OS_STS_BUSY, COsFile::ReadFile(path.c_str(), &text, true, 0, &size, 0));
  OsMemFree(text);
  EXPECT_EQ(OS_STS_SUCCESS, writer.Unlock(0, 1));
  EXPECT_EQ(OS_STS_SUCCESS, reader.Lock(0, 1, 0, nullptr, true));
  EXPECT_EQ(OS_STS_BUSY, writer.Lock(0, 1, 0, nullptr, true)) << "and a writer while it reads";
}

TEST_F(OpenFileLocks, ALockIsKeptWhenAnotherDescriptorOfTheFileIsClosed) {
  std::string path = Path("online");
  testsupport::WriteFileText(path, "");
  COsFile holder;
  ASSERT_EQ(OS_STS_SUCCESS, holder.Open(path.c_str(), OS_FILEOPEN_ALWAYS, OS_FILEACCESS_READWRITE, OS_FILESHARE_READWRITE));
  ASSERT_EQ(OS_STS_SUCCESS, holder.Lock(0, 1, 0, nullptr, true));
  ASSERT_FALSE(AnotherProgramLocks(path, F_RDLCK)) << "held";
  // Some other code of the process reads the file and closes it.
  char* text = nullptr;
  unsigned long size = 0;
  COsFile::ReadFile(path.c_str(), &text, true, 0, &size, -1);
  OsMemFree(text);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_FALSE(AnotherProgramLocks(path, F_RDLCK)) << "the lock went with another descriptor of the file";
  EXPECT_FALSE(AnotherProgramLocks(path, F_WRLCK));
  holder.Close();
  EXPECT_TRUE(AnotherProgramLocks(path, F_WRLCK)) << "closing the holder's own file drops it";
}

// A reader of a per-user copy holds its lock: the copy is not emptied under
// it.  The clearing waits out its lock time-out (10 s), then leaves the copy
// as it is.
TEST_F(OpenFileLocks, AUserCopyIsNotEmptiedUnderAReadersLock) {
  std::string folder = m_dir / "apps/model1/data/SN1";
  ASSERT_EQ(0, testsupport::RunProgram({"mkdir", "-p", folder}, nullptr));
  std::string copy = folder + "/tester.pnp.list", other = m_dir / "apps/model1/data/SN2";
  ASSERT_EQ(0, testsupport::RunProgram({"mkdir", "-p", other}, nullptr));
  testsupport::WriteFileText(copy, "<devicelist>one</devicelist>");
  testsupport::WriteFileText(other + "/tester.pnp.list", "<devicelist>two</devicelist>");
  {
    cosfiletest::OtherProcess reader = HeldByAnotherProgram(copy);
    ASSERT_EQ(0, reader.Status()) << "another program holds the copy's byte 0";
    COsDeviceList::ClearUserPnpListFiles();
    EXPECT_EQ("<devicelist>one</devicelist>", testsupport::ReadFileText(copy)) << "emptied under the reader's lock";
    EXPECT_EQ("", testsupport::ReadFileText(other + "/tester.pnp.list")) << "a copy nobody reads is emptied";
  }
  COsDeviceList::ClearUserPnpListFiles();
  EXPECT_EQ("", testsupport::ReadFileText(copy));
}

}  // namespace
