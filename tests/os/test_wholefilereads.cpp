// Every file that one process writes while others read it: the service's
// lists and their per-user copies, the device data, the filters, user.list
// and the scanner's status file (replaced whole under the byte-0 lock), and
// every caller that rewrites a file in place under that lock (the rows are
// the code's writers).
// Each row's file is written many times, alternately with two texts of
// different lengths over 4,096 bytes, while a reader reads it: in another
// process and on another thread of the writer's own, with the lock (every
// file) and without it (the files replaced whole).  Every read must give
// one of the two texts whole: never a text cut short, never an empty file
// where no empty text was written.
//
// The reader keeps step with the writer: before each write the writer tells
// the reader, which waits until the writer holds the file's lock (or the
// write is over) and then reads; without the lock it reads again and again
// until the write is over.  The writer goes on once the reader has read, so
// every write meets a read.  The other process runs on the writer's
// processor and, while it waits for the writer's lock, at a real-time
// priority where it can: woken by the release of the lock, it runs at once,
// before the writer takes another step.  It never spins at that priority,
// which would starve the writer on a busy machine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "os/os_coscfgfiles.h"
#include "os/os_cosdevicelist.h"
#include "os/os_cosfile.h"
#include "os/os_cosmem.h"
#include "os/os_cosmonitor.h"
#include "os/os_cosstring.h"
#include "tests/os/test_cosusb_support.h"

namespace {

// How a row's file is written.
enum class Writer {
  kUpdateFile,       // COsDeviceList::UpdateFile, the service's lists
  kUserCopy,         // the per-user copy UpdateFile keeps of a model's list
  kEmptyFile,        // COsDeviceList::EmptyFile, then the list again
  kClearUserCopies,  // ClearUserPnpListFiles, then the copy again
  kWriteFile,        // COsFile::WriteFile as the row's caller calls it
  kWholeFile,        // oscfgfiles::WriteWholeFile, the device data
  kFilter,           // OsMonitorWriteFilter, every writer of a filter file
  kReplaceLocked,    // OsFileReplaceLocked as the row's caller calls it
};

struct Row {
  const char* szName;  // the writer and its file, for the test's name
  Writer writer;
  const char* szFile;  // the file's name (a list's, or one in the row's folder)
  bool blQuiet;        // WriteFile's arguments, as the caller passes them
  bool blFlush;
  int iLockMs;
  // Files replaced whole are read without the lock too.
  bool ReplacedWhole() const {
    return writer == Writer::kUpdateFile || writer == Writer::kEmptyFile || writer == Writer::kWholeFile ||
           writer == Writer::kFilter || writer == Writer::kReplaceLocked;
  }
};

void PrintTo(const Row& a_row, std::ostream* a_pos) { *a_pos << a_row.szName; }

const Row kRows[] = {
    // The service's lists (usb.list: the USB source; net.list: the DNS-SD
    // source and the static-IP probe; the model's list: the arrivals).
    {"UpdateFile_usblist", Writer::kUpdateFile, "usb.list", false, false, 10000},
    {"UpdateFile_netlist", Writer::kUpdateFile, "net.list", false, false, 10000},
    {"UpdateFile_pnplist", Writer::kUpdateFile, "model1.pnp.list", false, false, 10000},
    {"UpdateFile_userpnplist", Writer::kUserCopy, "model1.pnp.list", false, false, 10000},
    {"EmptyFile_pnplist", Writer::kEmptyFile, "model1.pnp.list", false, false, 1000},
    {"ClearUserPnpListFiles", Writer::kClearUserCopies, "model1.pnp.list", false, false, 10000},
    // The adapter watch's nic.list and the requests clients write for it.
    {"WriteNicList_niclist", Writer::kWriteFile, "nic.list", false, false, 10000},
    {"WriteNetRequest", Writer::kWriteFile, "model1.net", false, false, 10000},
    // The per-device caches: user.list, the monitoring event, the buttons.
    {"TellUser_userlist", Writer::kReplaceLocked, "user.list", true, false, 5000},
    {"WriteMonitoringEvent_events", Writer::kWriteFile, "model1.events", true, false, 1000},
    {"OcpReview_buttons", Writer::kWriteFile, "model1.buttons", true, false, 10000},
    {"ButtonEvent_events", Writer::kWriteFile, "model1.events", true, true, 10000},
    {"ButtonConfig_buttons", Writer::kWriteFile, "model1.buttons", false, true, 10000},
    // The filter handshake: the filter (emptied, then the text, with the
    // lock time-outs of its two callers), the display string and the
    // pairing request.
    {"FilterSet_emptyfilter", Writer::kFilter, "model1.filter", false, false, 1000},
    {"FilterSet_filter", Writer::kFilter, "model1.filter", false, true, 5000},
    {"FilterSet_displaystring", Writer::kWriteFile, "tester.displaystring", false, false, 5000},
    {"FilterSet_pi", Writer::kWriteFile, "model1.pi", false, true, 5000},
    // The HTTP event channel: its filter, its events, the inquiry status and
    // the pairing answer.
    {"UsbHttpFilter_filter", Writer::kFilter, "model1.filter", false, true, 10000},
    {"UsbHttpFilter_pairedfilter", Writer::kFilter, "model2.filter", false, false, 5000},
    {"UsbHttpEvent_events", Writer::kWriteFile, "model1.events", false, true, 10000},
    {"UsbHttpSettings_inquiry", Writer::kReplaceLocked, "model1.inquiry", false, true, 10000},
    {"UsbHttpRegister_pistatus", Writer::kWriteFile, "model1.pistatus", false, true, 1000},
    // A device log written with a lock time-out of 0.
    {"DeviceLog_log", Writer::kWriteFile, "device.log", false, true, 0},
    // The device data folder's files, replaced whole.
    {"DeviceData_devicexml", Writer::kWholeFile, "device.xml", false, false, -1},
    {"DeviceData_accumulators", Writer::kWholeFile, "accumulators.xml", false, false, -1},
};

// The steps of one row's run, shared between the writer and the reader
// (mapped shared, so that a forked reader sees them).
struct Shared {
  std::atomic<int> iWritten;  // the writes over so far
  std::atomic<int> iReads;    // the reads made
  std::atomic<int> iBad;      // the reads that gave neither text
  std::atomic<long> lBadLength;  // the length of the first of them
  std::atomic<int> iBadStep;     // the write it met
};

const int kReadsPerWriteWithoutLock = 2000;

// The texts of the two writes a row alternates; a read gives one of them
// or it is cut.
struct Texts {
  std::string a, b;
  bool emptyAllowed = false;
};

bool IsWhole(const Texts& a_texts, const char* a_pData, size_t a_length) {
  if (a_length == 0) return a_texts.emptyAllowed || a_texts.a.empty() || a_texts.b.empty();
  return (a_length == a_texts.a.size() && memcmp(a_pData, a_texts.a.data(), a_length) == 0) ||
         (a_length == a_texts.b.size() && memcmp(a_pData, a_texts.b.data(), a_length) == 0);
}

// Reads a descriptor to its end into a buffer the caller made (nothing is
// allocated: a forked child may call it); -1 when the buffer cannot hold it.
long ReadAll(int a_fd, char* a_pBuffer, size_t a_size) {
  size_t got = 0;
  for (;;) {
    if (got == a_size) return -1;
    ssize_t n = read(a_fd, a_pBuffer + got, a_size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) return (long)got;
    got += (size_t)n;
  }
}

// Whether some open file other than a_fd's holds a lock on byte 0 of it that
// keeps a reader out.
bool WriterHolds(int a_fd, bool a_blOpenFileLock) {
  struct flock fl = {};
  fl.l_type = F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_len = 1;
  if (fcntl(a_fd, a_blOpenFileLock ? F_OFD_GETLK : F_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

void Nap() {
  struct timespec pause = {0, 20000};
  nanosleep(&pause, nullptr);
}

void Record(Shared* a_pshared, const Texts& a_texts, const char* a_pData, long a_lLength, int a_iStep) {
  a_pshared->iReads++;
  if (a_lLength >= 0 && IsWhole(a_texts, a_pData, (size_t)a_lLength)) return;
  if (a_pshared->iBad++ == 0) {
    a_pshared->lBadLength = a_lLength;
    a_pshared->iBadStep = a_iStep + 1;
  }
}

// Whether the other process runs on the writer's processor: it then waits
// for the writer's lock at a real-time priority.
bool s_blBesideTheWriter = false;

// The other process's scheduling while it waits for the writer's lock and
// reads; back to the ordinary one afterwards.
void WaitAtRealTime(bool a_blRealTime) {
  if (!s_blBesideTheWriter) return;
  struct sched_param param = {};
  param.sched_priority = a_blRealTime ? 1 : 0;
  sched_setscheduler(0, a_blRealTime ? SCHED_FIFO : SCHED_OTHER, &param);
}

// How the reader reads: in the other process with its own record lock, as
// any program does; on a thread with the library's own reader.
struct ReaderRoad {
  const char* szPath;
  bool blLock;
  bool blThread;
  char* pBuffer;
  size_t u64Size;
};

long ReadLocked(const ReaderRoad& a_road, int a_fd) {
  if (a_road.blThread) {
    char* text = nullptr;
    unsigned long size = 0;
    if (COsFile::ReadFile(a_road.szPath, &text, true, 0, &size, 10000) != OS_STS_SUCCESS) return -1;
    long length = (long)size <= (long)a_road.u64Size ? (long)size : -1;
    if (length >= 0) memcpy(a_road.pBuffer, text, size);
    OsMemFree(text);
    return length;
  }
  struct flock fl = {};
  fl.l_type = F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_len = 1;
  while (fcntl(a_fd, F_SETLKW, &fl) != 0)
    if (errno != EINTR) return -1;
  long length = ReadAll(a_fd, a_road.pBuffer, a_road.u64Size);
  fl.l_type = F_UNLCK;
  fcntl(a_fd, F_SETLK, &fl);
  return length;
}

// One step of the reader for the write a_iStep: with the lock, one read
// that waits for the writer's lock; without it, reads until the write is
// over.  Nothing is allocated on the other process's road.
void ReadStep(const ReaderRoad& a_road, Shared* a_pshared, const Texts& a_texts, int a_iStep) {
  if (!a_road.blLock) {
    for (int i = 0; i < kReadsPerWriteWithoutLock; ++i) {
      bool over = a_pshared->iWritten.load() > a_iStep;
      int fd = open(a_road.szPath, O_RDONLY | O_CLOEXEC);
      if (fd >= 0) {
        long length = ReadAll(fd, a_road.pBuffer, a_road.u64Size);
        close(fd);
        Record(a_pshared, a_texts, a_road.pBuffer, length, a_iStep);
      }
      if (over) break;
    }
    return;
  }
  int fd = open(a_road.szPath, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Record(a_pshared, a_texts, a_road.pBuffer, -1, a_iStep);
    return;
  }
  // The writer's lock is awaited (it may write without one: then the write
  // ends first), so that the read waits on it and follows its release.
  while (a_pshared->iWritten.load() <= a_iStep && !WriterHolds(fd, a_road.blThread)) Nap();
  WaitAtRealTime(true);
  const long length = ReadLocked(a_road, fd);
  WaitAtRealTime(false);
  Record(a_pshared, a_texts, a_road.pBuffer, length, a_iStep);
  close(fd);
}

// The reader's loop: a byte on a_iGo per write (0 ends it), a byte back on
// a_iDone once it has read.
void ReaderLoop(const ReaderRoad& a_road, Shared* a_pshared, const Texts& a_texts, int a_iGo, int a_iDone) {
  for (int step = 0;; ++step) {
    char c = 0;
    ssize_t n = read(a_iGo, &c, 1);
    if (n < 0 && errno == EINTR) {
      --step;
      continue;
    }
    if (n != 1 || c == 0) return;
    ReadStep(a_road, a_pshared, a_texts, step);
    if (write(a_iDone, "r", 1) != 1) return;
  }
}

// The other process reads on the writer's processor where that is allowed;
// elsewhere as it can.
void RunBesideTheWriter(int a_iCpu) {
  if (a_iCpu < 0) return;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(a_iCpu, &one);
  s_blBesideTheWriter = sched_setaffinity(0, sizeof one, &one) == 0;
}

class WholeFileReads : public DeviceAccessTest, public ::testing::WithParamInterface<Row> {
 protected:
  WholeFileReads() : DeviceAccessTest(0) {}

  void SetUp() override {
    DeviceAccessTest::SetUp();
    if (HasFatalFailure()) return;
    s_blOsDeviceListUpdateFileArmed = true;
    m_shared = static_cast<Shared*>(
        mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(MAP_FAILED, (void*)m_shared);
    new (m_shared) Shared();
    m_folder = m_dir / "files";
    mkdir(m_folder.c_str(), 0755);
  }
  void TearDown() override {
    s_blOsDeviceListUpdateFileArmed = false;
    // The lists live in the test's memory store, which goes with the set-up.
    m_listA.reset();
    m_listB.reset();
    if (m_shared && m_shared != MAP_FAILED) munmap(m_shared, sizeof(Shared));
    DeviceAccessTest::TearDown();
  }

  static OsUsbFind Usb(int a_iDevice) {
    OsUsbFind r = {};
    r.eosusbwire = OS_USBWIRE_USB;
    r.blComplete = true;
    r.lVid = 0x40;
    r.lPid = 0x10;
    COsString::SStrCpy(r.szGroup, sizeof r.szGroup, "models");
    COsString::SStrCpy(r.szDeviceType, sizeof r.szDeviceType, "adf");
    COsString::SStrCpy(r.szFolder, sizeof r.szFolder, "model1");
    COsString::SStrPrintf(r.szSerialNumber, sizeof r.szSerialNumber, "SN%05d", a_iDevice);
    COsString::SStrPrintf(r.szMdl, sizeof r.szMdl, "Model of scanner %05d with a longer name", a_iDevice);
    return r;
  }

  // Two lists of the model's scanners, 9 and 23, the first scanner the
  // same in both (so that both name the same per-user copy).
  void MakeLists() {
    m_listA.reset(new COsDeviceList());
    m_listB.reset(new COsDeviceList());
    for (int i = 0; i < 23; ++i) {
      OsUsbFind r = Usb(i);
      if (i < 9) {
        ASSERT_TRUE(m_listA->LinkCreate(&r));
      }
      ASSERT_TRUE(m_listB->LinkCreate(&r));
    }
  }

  std::string UserCopy() const { return m_dir / "apps/model1/data/SN00000/tester.pnp.list"; }

  // The path the row's reader reads.
  std::string PathOf(const Row& a_row) const {
    switch (a_row.writer) {
      case Writer::kUpdateFile:
      case Writer::kEmptyFile:
        return Lists() + "/" + a_row.szFile;
      case Writer::kUserCopy:
      case Writer::kClearUserCopies:
        return UserCopy();
      default:
        return m_folder + "/" + a_row.szFile;
    }
  }

  // Write number a_iStep of the row: even steps the first text, odd ones
  // the second.
  bool Write(const Row& a_row, int a_iStep) {
    bool second = a_iStep % 2 == 1;
    const std::string& text = second ? m_texts.b : m_texts.a;
    switch (a_row.writer) {
      case Writer::kUpdateFile:
      case Writer::kUserCopy:
        COsDeviceList::UpdateFile(a_row.szFile, second ? m_listB.get() : m_listA.get(), nullptr, nullptr, nullptr, false,
                                  false, "test", __LINE__);
        return true;
      case Writer::kEmptyFile:
      case Writer::kClearUserCopies:
        // Emptied on even steps; on odd ones the list, the first and the
        // second in turn.
        if (second) {
          COsDeviceList::UpdateFile(a_row.szFile, a_iStep / 2 % 2 ? m_listB.get() : m_listA.get(), nullptr, nullptr, nullptr,
                                    false, false, "test", __LINE__);
          return true;
        }
        if (a_row.writer == Writer::kEmptyFile)
          return COsDeviceList::EmptyFile(a_row.szFile, a_row.iLockMs) == OS_STS_SUCCESS;
        COsDeviceList::ClearUserPnpListFiles();
        return true;
      case Writer::kWriteFile: {
        EOSSTS sts = COsFile::WriteFile(PathOf(a_row).c_str(), text.c_str(), a_row.blQuiet, a_row.blFlush,
                                        a_row.iLockMs, text.size());
        // A lock time-out of 0 gives up at once while a reader holds it.
        return sts == OS_STS_SUCCESS || (a_row.iLockMs == 0 && sts == OS_STS_BUSY);
      }
      case Writer::kWholeFile:
        return oscfgfiles::WriteWholeFile(PathOf(a_row).c_str(), text, 0644) == oscfgfiles::kWritten;
      case Writer::kFilter:
        return OsMonitorWriteFilter(PathOf(a_row).c_str(), text.c_str(), a_row.iLockMs) == OS_STS_SUCCESS;
      case Writer::kReplaceLocked:
        return OsFileReplaceLocked(PathOf(a_row).c_str(), text.data(), text.size(), a_row.iLockMs) == OS_STS_SUCCESS;
    }
    return false;
  }

  // The row's two texts, each written once and read back.
  void MakeTexts(const Row& a_row) {
    if (a_row.writer == Writer::kWriteFile || a_row.writer == Writer::kWholeFile || a_row.writer == Writer::kFilter ||
        a_row.writer == Writer::kReplaceLocked) {
      m_texts.a = "<a>" + std::string(6001, 'a') + "</a>\n";
      m_texts.b = "<b>" + std::string(13001, 'b') + "</b>\n";
      ASSERT_TRUE(Write(a_row, 0));
      return;
    }
    ASSERT_NO_FATAL_FAILURE(MakeLists());
    bool emptied = a_row.writer == Writer::kEmptyFile || a_row.writer == Writer::kClearUserCopies;
    m_texts.emptyAllowed = emptied;
    ASSERT_TRUE(Write(a_row, emptied ? 1 : 0));
    m_texts.a = testsupport::ReadFileText(PathOf(a_row));
    ASSERT_TRUE(Write(a_row, emptied ? 3 : 1));
    m_texts.b = testsupport::ReadFileText(PathOf(a_row));
    ASSERT_GT(m_texts.a.size(), 4096u);
    ASSERT_NE(m_texts.a.size(), m_texts.b.size());
    ASSERT_TRUE(Write(a_row, 0));
  }

  // a_iWrites writes while the reader reads; the reader is run by a_start
  // with the two pipes' ends it uses.
  void WriteBeside(const Row& a_row, int a_iWrites, int a_go, int a_done) {
    for (int step = 1; step <= a_iWrites; ++step) {
      ASSERT_EQ(1, write(a_go, "w", 1));
      ASSERT_TRUE(Write(a_row, step)) << "write " << step;
      m_shared->iWritten = step;
      struct pollfd answer = {a_done, POLLIN, 0};
      ASSERT_EQ(1, poll(&answer, 1, 60000)) << "the reader did not read within 60 s, write " << step;
      char c;
      ASSERT_EQ(1, read(a_done, &c, 1));
    }
  }

  // A writer that gave up mid-way leaves the reader waiting for a write
  // that never comes: it is told that every write is over, so that it reads
  // the end and the test ends with its failure.
  void ReleaseTheReader() {
    if (HasFailure()) m_shared->iWritten = 1 << 30;
  }

  void Check(const Row& a_row, int a_iWrites) {
    EXPECT_GE(m_shared->iReads.load(), a_iWrites);
    EXPECT_EQ(0, m_shared->iBad.load())
        << a_row.szName << ": " << m_shared->iBad.load() << " of " << m_shared->iReads.load()
        << " reads gave neither text whole; the first was " << m_shared->lBadLength.load()
        << " bytes long (the texts: " << m_texts.a.size() << " and " << m_texts.b.size() << "), at write "
        << m_shared->iBadStep.load();
  }

  // The run with the reader in another process.
  void RunInAnotherProcess(const Row& a_row, bool a_blLock, int a_iWrites) {
    ASSERT_NO_FATAL_FAILURE(MakeTexts(a_row));
    std::string path = PathOf(a_row);
    std::string buffer(m_texts.a.size() + m_texts.b.size() + 65536, '\0');
    ReaderRoad road = {path.c_str(), a_blLock, false, &buffer[0], buffer.size()};
    int go[2], done[2];
    ASSERT_EQ(0, pipe2(go, O_CLOEXEC));
    ASSERT_EQ(0, pipe2(done, O_CLOEXEC));
    // With the lock, the reader runs on the writer's processor.
    cpu_set_t saved;
    bool pinned = false;
    int cpu = a_blLock ? sched_getcpu() : -1;
    if (cpu >= 0 && sched_getaffinity(0, sizeof saved, &saved) == 0) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      pinned = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    pid_t child = fork();
    if (child == 0) {
      close(go[1]);
      close(done[0]);
      RunBesideTheWriter(pinned ? cpu : -1);
      ReaderLoop(road, m_shared, m_texts, go[0], done[1]);
      _exit(0);
    }
    close(go[0]);
    close(done[1]);
    if (child > 0) WriteBeside(a_row, a_iWrites, go[1], done[0]);
    ReleaseTheReader();
    char end = 0;
    if (write(go[1], &end, 1) != 1) ADD_FAILURE() << "the reader is gone";
    close(go[1]);
    close(done[0]);
    if (pinned) sched_setaffinity(0, sizeof saved, &saved);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    Check(a_row, a_iWrites);
  }

  // The run with the reader on another thread of this process.
  void RunOnAnotherThread(const Row& a_row, bool a_blLock, int a_iWrites) {
    ASSERT_NO_FATAL_FAILURE(MakeTexts(a_row));
    std::string path = PathOf(a_row);
    std::string buffer(m_texts.a.size() + m_texts.b.size() + 65536, '\0');
    ReaderRoad road = {path.c_str(), a_blLock, true, &buffer[0], buffer.size()};
    int go[2], done[2];
    ASSERT_EQ(0, pipe2(go, O_CLOEXEC));
    ASSERT_EQ(0, pipe2(done, O_CLOEXEC));
    std::thread reader([&] { ReaderLoop(road, m_shared, m_texts, go[0], done[1]); });
    WriteBeside(a_row, a_iWrites, go[1], done[0]);
    ReleaseTheReader();
    char end = 0;
    EXPECT_EQ(1, write(go[1], &end, 1));
    reader.join();
    for (int fd : {go[0], go[1], done[0], done[1]}) close(fd);
    Check(a_row, a_iWrites);
  }

  Shared* m_shared = nullptr;
  std::string m_folder;
  std::unique_ptr<COsDeviceList> m_listA, m_listB;
  Texts m_texts;
};

// A forked reader meets every write; a thread's locked read waits for the
// writer's lock, in steps of 100 ms, so fewer writes keep it short.
const int kProcessWrites = 150;
const int kThreadWrites = 30;

TEST_P(WholeFileReads, ALockedReaderInAnotherProcessReadsEveryWriteWhole) {
  RunInAnotherProcess(GetParam(), true, kProcessWrites);
}

TEST_P(WholeFileReads, AReaderWithoutTheLockInAnotherProcessReadsAFileReplacedWholeWhole) {
  if (!GetParam().ReplacedWhole()) GTEST_SKIP() << "written in place: its readers take the lock";
  RunInAnotherProcess(GetParam(), false, kProcessWrites);
}

TEST_P(WholeFileReads, ALockedReaderOnAnotherThreadReadsEveryWriteWhole) {
  RunOnAnotherThread(GetParam(), true, kThreadWrites);
}

TEST_P(WholeFileReads, AReaderWithoutTheLockOnAnotherThreadReadsAFileReplacedWholeWhole) {
  if (!GetParam().ReplacedWhole()) GTEST_SKIP() << "written in place: its readers take the lock";
  RunOnAnotherThread(GetParam(), false, kProcessWrites);
}

INSTANTIATE_TEST_SUITE_P(Writers, WholeFileReads, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& a_info) { return a_info.param.szName; });

}  // namespace
