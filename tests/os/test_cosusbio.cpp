// Transfers, the device lock, the close and the I/O trace, over the OpenUSB
// stand-in and the network scanner stand-in.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "os/os_coslog.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"
#include "os/os_cosusblock.h"
#include "tests/os/test_cosusbio_support.h"

namespace {

using testsupport::CountOf;

class DeviceIo : public DeviceIoTest {};

// --- the trace --------------------------------------------------------------

TEST_F(DeviceIo, TraceDataLineIsBoundedByTheDisplayLength) {
  unsigned char data[512];
  for (int i = 0; i < 512; ++i) data[i] = (unsigned char)i;
  Cfg(OS_CFGTAG_DEBUGDISPLAYLENGTH, "16");
  // With a limit of 16 the 512-byte buffer is shown up to 0f and no further. The absence of "0f
  // 10" below proves the cut.
  m_pimpl->Log(OS_USBSTYLE_RESULT, OS_USBIOCTL_BULKIN, nullptr, 0, data, sizeof(data), nullptr, 0);
  EXPECT_TRUE(Logged("USBGET: 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f")) << LogText();
  EXPECT_FALSE(Logged("0f 10"));
  Cfg(OS_CFGTAG_DEBUGDISPLAYLENGTH, "0");
  m_pimpl->Log(OS_USBSTYLE_RESULT, OS_USBIOCTL_IMAGEFRONT, nullptr, 0, data, sizeof(data), nullptr, 0);
  // A limit of 0 still writes the label, followed directly by the end of the line. Either line
  // ending is accepted.
  EXPECT_TRUE(Logged("USBGET:\n") || Logged("USBGET:\r\n")) << LogText();
}

TEST_F(DeviceIo, TraceStylesShowWhatTheRequestCarries) {
  Cfg(OS_CFGTAG_DEBUGDISPLAYLENGTH, "16");
  // The two setup packets differ in the top bit of their first byte, which in USB gives the
  // direction: 0x80 reads from the device, 0x00 writes to it.
  unsigned char in[8] = {0x80, 6, 0, 1, 0, 0, 18, 0}, out[8] = {0x00, 9, 1, 0, 0, 0, 0, 0};
  unsigned char data[4] = {0xde, 0xad, 0xbe, 0xef};
  // The command style shows the request and its timeouts. The 7 passed as the last argument
  // appears after the slash, behind the pipe's 120000.
  m_pimpl->Log(OS_USBSTYLE_COMMAND, OS_USBIOCTL_BULKIN, nullptr, 0, data, 4, nullptr, 7);
  EXPECT_TRUE(Logged("USBARG: ioctl:bulkin cmd:(nil)/0 data:")) << LogText();
  EXPECT_TRUE(Logged("timeout:120000/7")) << LogText();
  // Written bytes are traced with the request, by the command-data style, and read bytes with the
  // result. So the result of a write has no data line here, and the write control request below
  // has none either.
  m_pimpl->Log(OS_USBSTYLE_RESULT, OS_USBIOCTL_BULKOUT, nullptr, 0, data, 4, nullptr, 0);
  EXPECT_FALSE(Logged("USBPUT:"));
  m_pimpl->Log(OS_USBSTYLE_COMMANDDATA, OS_USBIOCTL_BULKOUT, nullptr, 0, data, 4, nullptr, 0);
  EXPECT_TRUE(Logged("USBPUT: de ad be ef"));
  m_pimpl->Log(OS_USBSTYLE_RESULT, OS_USBIOCTL_CONTROL, in, 8, data, 4, nullptr, 0);
  EXPECT_TRUE(Logged("USBCIN: de ad be ef"));
  m_pimpl->Log(OS_USBSTYLE_RESULT, OS_USBIOCTL_CONTROL, out, 8, data, 4, nullptr, 0);
  EXPECT_FALSE(Logged("USBCOU:"));
}

// --- the frame --------------------------------------------------------------

TEST_F(DeviceIo, CraftedFrameHeadersAreRefused) {
  // The total counts the 16-byte header, so 100 leaves 84 bytes of data and 15 is too short to be
  // a frame. A header length other than 16 is refused in both directions. The largest total is
  // accepted and gives 0xFFFFFFFF - 16 = 0xFFFFFFEF without wrapping.
  struct Case {
    uint32_t total;
    uint16_t hlen;
    bool ok;
    uint32_t data;
  } cases[] = {{16, 16, true, 0}, {100, 16, true, 84}, {15, 16, false, 0}, {0, 16, false, 0},
               {100, 8, false, 0}, {100, 32, false, 0}, {0xFFFFFFFF, 16, true, 0xFFFFFFEF}};
  for (const Case& c : cases) {
    uint8_t header[16] = {};
    // A valid header is built first and then two fields are overwritten, the total at offset 0 and
    // the header length at offset 6, so a refusal can come from those alone.
    OsUsbFrameHeader(header, 0, 7);
    memcpy(header, &c.total, 4);
    memcpy(header + 6, &c.hlen, 2);
    OsUsbSocketHeader parsed;
    uint32_t data = 0;
    EXPECT_EQ(c.ok ? OS_STS_SUCCESS : OS_STS_FAIL, OsUsbFrameParse(header, 16, &parsed, &data)) << c.total;
    if (c.ok) {
      EXPECT_EQ(c.data, data);
      EXPECT_EQ(7u, parsed.u32LockId);
    }
  }
}

// --- USB ---------------------------------------------------------------------

TEST_F(DeviceIo, BulkReadRunsInChunksAndEndsAtAShortOne) {
  if (!OpenUsb(16384, "")) GTEST_SKIP() << m_skip;
  std::vector<unsigned char> data(100000);
  size_t moved = 0;
  ASSERT_EQ(OS_STS_SUCCESS, m_pimpl->Ioctl(OS_USBIOCTL_BULKIN, nullptr, 0, data.data(), data.size(), &moved, false, 0));
  EXPECT_EQ(100000u, moved);
  // 100,000 bytes in chunks of 16,384 take six full transfers (98,304 bytes) and a seventh of
  // 1,696.
  EXPECT_EQ(7u, m_pfnCount(0x81));
  for (size_t i = 0; i < data.size(); i += 997) ASSERT_EQ((unsigned char)i, data[i]) << i;
}

TEST_F(DeviceIo, BulkReadWithAShortThirdChunk) {
  if (!OpenUsb(16384, "script 81 3 short 1000\n")) GTEST_SKIP() << m_skip;
  std::vector<unsigned char> data(100000);
  size_t moved = 0;
  ASSERT_EQ(OS_STS_SUCCESS, m_pimpl->Ioctl(OS_USBIOCTL_BULKIN, nullptr, 0, data.data(), data.size(), &moved, false, 0));
  // Two full chunks and the short one make 2 * 16,384 + 1,000 = 33,768 bytes. A short chunk ends
  // the read with success, so the count must stop at 3 although the caller asked for more.
  EXPECT_EQ(33768u, moved);
  EXPECT_EQ(3u, m_pfnCount(0x81));
}

TEST_F(DeviceIo, BulkWriteIsRepeatedAfterTimeouts) {
  // The script numbers the requests on endpoint 02. The first write times out twice and succeeds
  // on its third request; the second write uses requests 4 to 6, all timing out, and gives up.
  // That makes three tries per write and 6 requests in total.
  if (!OpenUsb(65536, "script 02 1 timeout\nscript 02 2 timeout\nscript 02 4 timeout\nscript 02 5 timeout\n"
                      "script 02 6 timeout\n")) GTEST_SKIP() << m_skip;
  std::vector<unsigned char> data(1000, 0x55);
  size_t moved = 0;
  EXPECT_EQ(OS_STS_SUCCESS, m_pimpl->Ioctl(OS_USBIOCTL_BULKOUT, nullptr, 0, data.data(), data.size(), &moved, false, 0));
  EXPECT_EQ(1000u, moved);
  EXPECT_EQ(OS_STS_TIMEOUT, m_pimpl->Ioctl(OS_USBIOCTL_BULKOUT, nullptr, 0, data.data(), data.size(), &moved, false, 0));
  EXPECT_EQ(6u, m_pfnCount(0x02));
}

TEST_F(DeviceIo, ParameterRequestsCheckTheirSizes) {
  if (!OpenUsb(65536, "")) GTEST_SKIP() << m_skip;
  unsigned char four[4] = {}, two[2] = {};
  size_t moved = 0;
  // Parameter requests pass a 32-bit value through the data buffer, so a buffer of two bytes is
  // refused below. A get reports 4 bytes moved, while a set succeeds with 0.
  EXPECT_EQ(OS_STS_SUCCESS,
            m_pimpl->Ioctl(OS_USBIOCTL_GETCHUNKSIZEINTERRUPT, nullptr, 0, four, 4, &moved, false, 0));
  uint32_t value;
  memcpy(&value, four, 4);
  EXPECT_EQ(8u, value);
  EXPECT_EQ(4u, moved);
  EXPECT_EQ(OS_STS_FAIL, m_pimpl->Ioctl(OS_USBIOCTL_GETCHUNKSIZEINTERRUPT, nullptr, 0, two, 2, &moved, false, 0));
  EXPECT_EQ(OS_STS_SUCCESS, m_pimpl->Ioctl(OS_USBIOCTL_SETMINIMUMDATAXFER, nullptr, 0, four, 4, &moved, false, 0));
  EXPECT_EQ(0u, moved);
  // The bytes are little-endian, 0x1388, which is 5,000. The request returns the old timeout of
  // 120,000 in the data buffer and stores the new one for the bulk-in pipe.
  unsigned char timeout[4] = {0x88, 0x13, 0, 0};
  EXPECT_EQ(OS_STS_SUCCESS, m_pimpl->Ioctl(OS_USBIOCTL_TIMEOUTBULKIN, timeout, 4, four, 4, &moved, false, 0));
  memcpy(&value, four, 4);
  EXPECT_EQ(120000u, value);
  EXPECT_EQ(5000u, m_pst->au32Timeout[OS_USBPIPE_BULKIN]);
}

TEST_F(DeviceIo, ControlTransfersAreBoundedByTheBuffer) {
  if (!OpenUsb(65536, "")) GTEST_SKIP() << m_skip;
  // The last two bytes of a setup packet are its length field, 18 here. It fits the 18-byte
  // buffer, but with a buffer of 10 the device could send more than there is room for, so the
  // request must fail before any transfer.
  unsigned char setup[8] = {0x80, 6, 0, 1, 0, 0, 18, 0};
  unsigned char data[18];
  size_t moved = 0;
  EXPECT_EQ(OS_STS_SUCCESS, m_pimpl->Ioctl(OS_USBIOCTL_CONTROL, setup, 8, data, sizeof(data), &moved, false, 0));
  EXPECT_EQ(18u, moved);
  EXPECT_EQ(OS_STS_FAIL, m_pimpl->Ioctl(OS_USBIOCTL_CONTROL, setup, 8, data, 10, &moved, false, 0));
  EXPECT_TRUE(Logged("wLength exceeds the data buffer"));
}

TEST_F(DeviceIo, AZeroChunkIsRefused) {
  if (!OpenUsb(0, "")) GTEST_SKIP() << m_skip;
  unsigned char data[64];
  size_t moved = 0;
  // Chunks of zero bytes would never bring the read closer to its end, so a chunk size of 0 has to
  // fail instead of looping.
  EXPECT_EQ(OS_STS_FAIL, m_pimpl->Ioctl(OS_USBIOCTL_BULKIN, nullptr, 0, data, sizeof(data), &moved, false, 0));
}

TEST_F(DeviceIo, OfflineDeviceAcceptsOnlyTheEventCancel) {
  if (!OpenUsb(65536, "")) GTEST_SKIP() << m_skip;
  m_pinfo->osusbfind.eosusbconnection = OS_USBCONNECTION_DISCONNECTED;
  unsigned char data[8];
  size_t moved = 0;
  EXPECT_EQ(OS_STS_CONNECTION, m_pimpl->Ioctl(OS_USBIOCTL_BULKIN, nullptr, 0, data, 8, &moved, false, 0));
  EXPECT_EQ(OS_STS_SUCCESS, m_pimpl->Ioctl(OS_USBIOCTL_CANCELIOINTERRUPT, nullptr, 0, nullptr, 0, &moved, false, 0));
}

// Completions arrive on OpenUSB's thread while two pipes transfer at once.
TEST_F(DeviceIo, ThreadCompletionsOnTwoPipes) {
  if (!OpenUsb(4096, "")) GTEST_SKIP() << m_skip;
  std::vector<unsigned char> a(50000), b(50000);
  EOSSTS sa = OS_STS_FAIL, sb = OS_STS_FAIL;
  // At 4,096 bytes a chunk, each 50,000-byte read needs 13 requests, which leaves plenty of
  // overlap between the pipes. The other thread's status is read after the join, so the two
  // threads do not race on it. A null byte count pointer is accepted.
  std::thread other([&] { sa = m_pimpl->Ioctl(OS_USBIOCTL_BULKIN, nullptr, 0, a.data(), a.size(), nullptr, false, 0); });
  sb = m_pimpl->Ioctl(OS_USBIOCTL_IMAGEFRONT, nullptr, 0, b.data(), b.size(), nullptr, false, 0);
  other.join();
  EXPECT_EQ(OS_STS_SUCCESS, sa);
  EXPECT_EQ(OS_STS_SUCCESS, sb);
}

// Runs for each event record. It counts a record with no error and exactly two bytes, the size of
// both scripted packets, so a wrong length shows as a missing event.
EOSSTS CountEvents(void* a_pv) {
  auto* record = static_cast<OsUsbCallback*>(a_pv);
  auto* count = static_cast<std::atomic<int>*>(record->pvArgument);
  if (!record->u32Error && record->u64Transferred == 2) ++*count;
  return OS_STS_SUCCESS;
}

TEST_F(DeviceIo, ThreadUsbEventsReachTheCallbackUntilCancelled) {
  if (!OpenUsb(65536, "packet 01 02\npacket 03 04\n")) GTEST_SKIP() << m_skip;
  std::atomic<int> events{0};
  // The interrupt thread is set up by hand here, so the callback and its argument have to be in
  // place before Start. The wait for blThreadStarted then makes sure the thread is running before
  // an event request is made.
  m_pst->apfnCallback[OS_USBPIPE_INTERRUPT][OS_USBCALLBACK_INTERRUPT] = CountEvents;
  m_pst->apvCallbackArgument[OS_USBPIPE_INTERRUPT][OS_USBCALLBACK_INTERRUPT] = &events;
  m_pst->posthreadInterrupt = new COsThread();
  ASSERT_EQ(OS_STS_SUCCESS, m_pst->posthreadInterrupt->Start("InterruptThread", COsUsbImpl::OsUsbInterruptThreadFriend,
                                                             m_pimpl));
  while (!m_pst->osusbxfer.blThreadStarted) COsTime::Sleep(1);
  unsigned char buffer[8];
  size_t moved = 0;
  // A request without room for data is refused and must not count as running, or the next one
  // would fail as a second request.
  EXPECT_EQ(OS_STS_FAIL, m_pimpl->Ioctl(OS_USBIOCTL_INTERRUPT, nullptr, 0, buffer, 0, &moved, false, 0));
  ASSERT_EQ(OS_STS_SUCCESS, m_pimpl->Ioctl(OS_USBIOCTL_INTERRUPT, nullptr, 0, buffer, 8, &moved, false, 0));
  for (int i = 0; i < 500 && events < 2; ++i) COsTime::Sleep(2);
  EXPECT_EQ(2, events.load());
  // The request stays active after its events were delivered, so a second one is refused until the
  // cancel.
  EXPECT_EQ(OS_STS_FAIL, m_pimpl->Ioctl(OS_USBIOCTL_INTERRUPT, nullptr, 0, buffer, 8, &moved, false, 0));
  // The cancel comes while buffer and events are still in scope, because the running request uses
  // both.
  EXPECT_EQ(OS_STS_SUCCESS, m_pimpl->Ioctl(OS_USBIOCTL_CANCELIOINTERRUPT, nullptr, 0, nullptr, 0, &moved, false, 0));
  EXPECT_FALSE(Logged("timed out waiting for the interrupt to cancel"));
}

// A transfer still waiting when the close comes is aborted and completes
// before the completion events go.
TEST_F(DeviceIo, ThreadCloseWithATransferPending) {
  if (!OpenUsb(65536, "script 81 1 hang\n")) GTEST_SKIP() << m_skip;
  std::vector<unsigned char> data(1000);
  EOSSTS sts = OS_STS_SUCCESS;
  std::thread reader([&] { sts = m_pimpl->Ioctl(OS_USBIOCTL_BULKIN, nullptr, 0, data.data(), 1000, nullptr, false, 0); });
  while (m_pfnCount(0x81) == 0) COsTime::Sleep(1);
  EXPECT_EQ(OS_STS_SUCCESS, m_pusb->Close(false, __FILE__, __LINE__));
  reader.join();
  EXPECT_EQ(OS_STS_CANCELLED, sts);
  EXPECT_EQ(0u, m_pst->u32Open.load());
}

// --- the lock file ------------------------------------------------------------

TEST_F(DeviceIo, LockFileIsNamedAfterTheDeviceAndHeldAcrossProcesses) {
  m_pinfo->osusbfind.eosusbwire = OS_USBWIRE_USB;
  m_pinfo->osusbfind.eosusbconnection = OS_USBCONNECTION_CONNECTED;
  ASSERT_EQ(OS_STS_SUCCESS, m_pusb->Lock(0));
  std::string path = m_dir / "common/usb123400abAB12.lock";
  EXPECT_TRUE(testsupport::FileExists(path));
  // A lock of the open file, not of the process: lslocks lists it by file.
  struct stat sb = {};
  stat(path.c_str(), &sb);
  std::string out;
  testsupport::RunProgram({"lslocks", "-n", "-r", "-o", "TYPE,INODE,START"}, &out);
  // OFDLCK is how lslocks names a lock that belongs to an open file description, and the 0 after
  // the inode is the start of the locked range.
  EXPECT_NE(std::string::npos, out.find("OFDLCK " + std::to_string(sb.st_ino) + " 0")) << out;
  // A forked child inherits the parent's open files, and with them the locks held on those open
  // files. That is why the child gets a new facade with a COsFile of its own, so that its attempt
  // really competes with the parent's lock.
  pid_t child = fork();
  if (child == 0) {
    // Another process's facade for the same device.
    COsUsb* other = NewSessionFacade();
    OsUsbInfo info = *m_pinfo;
    other->Body()->State()->posusbinfo = &info;
    Replace(&other->Body()->State()->posfileDeviceLock, new COsFile());
    // _exit skips the destructors and the test framework's teardown, which belong to the parent.
    // The lock's status travels back as the exit code.
    _exit(other->Lock(0));
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(OS_STS_BUSY, WEXITSTATUS(status));
  EXPECT_EQ(OS_STS_SUCCESS, m_pusb->Unlock());
}

// Whether another program (Python's process-owned record lock) can take
// byte 0 of the file at once: "taken" or "refused".
std::string OtherProcessLock(const std::string& a_path) {
  // The file is opened for writing because an exclusive lockf needs that. The probe's lock goes
  // away when Python exits, so a "taken" answer leaves the file free again.
  std::string output;
  testsupport::RunProgram({"python3", "-c",
                           "import fcntl, sys\n"
                           "f = open(sys.argv[1], 'r+b')\n"
                           "try:\n"
                           "    fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, 0, 0)\n"
                           "    print('taken')\n"
                           "except OSError:\n"
                           "    print('refused')\n",
                           a_path},
                          &output);
  return output;
}

// Two facades of one device in one process exclude each other as two
// processes do, on the device's lock file and on the host's ping file.
TEST_F(DeviceIo, TwoFacadesOfOneDeviceInOneProcessExcludeEachOther) {
  m_pinfo->osusbfind.eosusbwire = OS_USBWIRE_USB;
  m_pinfo->osusbfind.eosusbconnection = OS_USBCONNECTION_CONNECTED;
  // The second facade gets its own copy of the device record and its own lock file object. Both
  // still name the same device and so the same path, and the file is what they compete for.
  std::unique_ptr<COsUsb> second(NewSessionFacade());
  OsUsbInfo info = *m_pinfo;
  OsUsbState* st2 = second->Body()->State();
  st2->posusbinfo = &info;
  Replace(&st2->posfileDeviceLock, new COsFile());

  std::string lockFile = m_dir / "common/usb123400abAB12.lock";
  ASSERT_EQ(OS_STS_SUCCESS, m_pusb->Lock(0));
  EXPECT_EQ(OS_STS_BUSY, second->Lock(0)) << "the first facade holds the device";
  EXPECT_EQ(OS_STS_SUCCESS, m_pusb->Unlock());
  ASSERT_EQ(OS_STS_SUCCESS, second->Lock(0));
  // Asking from another process shows that the file itself is locked, which a flag inside this
  // process could not provide. The first facade is then refused in turn, so the exclusion works
  // both ways.
  EXPECT_EQ("refused\n", OtherProcessLock(lockFile)) << "the second facade holds the device";
  EXPECT_EQ(OS_STS_BUSY, m_pusb->Lock(0));
  EXPECT_EQ(OS_STS_SUCCESS, second->Unlock());
  EXPECT_EQ(OS_STS_SUCCESS, m_pusb->Lock(0));
  EXPECT_EQ(OS_STS_SUCCESS, m_pusb->Unlock());

  // A short timeout keeps the refused attempts below brief.
  Cfg(OS_CFGTAG_FORCE_NETPINGLOCKTIMEOUT, "5");
  std::string pingFile = m_dir / "shared/vsscannerservice/ping/lock";
  ASSERT_EQ(OS_STS_SUCCESS, OsUsbPingLock(m_pst));
  // A ping lock that cannot be had is reported as busy, the same status a held device lock gives.
  EXPECT_EQ(OS_STS_BUSY, OsUsbPingLock(st2));
  EXPECT_TRUE(Logged("usb>>> COsUsbImpl::DeviceLock: ping failed, we're changing this to a busy...4"));
  OsUsbPingUnlock(m_pst);
  ASSERT_EQ(OS_STS_SUCCESS, OsUsbPingLock(st2));
  EXPECT_EQ("refused\n", OtherProcessLock(pingFile));
  EXPECT_EQ(OS_STS_BUSY, OsUsbPingLock(m_pst));
  OsUsbPingUnlock(st2);
  EXPECT_EQ(OS_STS_SUCCESS, OsUsbPingLock(m_pst));
  OsUsbPingUnlock(m_pst);
}

TEST_F(DeviceIo, ExportedIoctlRefusesMoreThanTheMaximumTransfer) {
  if (!OpenUsb(65536, "")) GTEST_SKIP() << m_skip;
  Cfg(OS_CFGTAG_FORCE_MAXCHUNKUSB, "65536");
  // One byte over the configured maximum. The exported call must refuse it before the transfer
  // starts, while exactly 65,536 bytes pass.
  std::vector<unsigned char> data(65537);
  size_t moved = 0;
  EXPECT_EQ(OS_STS_FAIL, m_pusb->Ioctl(OS_USBIOCTL_BULKIN, nullptr, 0, data.data(), data.size(), &moved, 0));
  EXPECT_TRUE(Logged("usb>>> ioctl data size exceeds max chunk size...65537 > 65536"));
  EXPECT_EQ(OS_STS_SUCCESS, m_pusb->Ioctl(OS_USBIOCTL_BULKIN, nullptr, 0, data.data(), 65536, &moved, 0));
  EXPECT_EQ(65536u, moved);
}

TEST_F(DeviceIo, UsbDebuggingShowsTheLockInTheLogTree) {
  m_pinfo->osusbfind.eosusbwire = OS_USBWIRE_USB;
  m_pst->blDebugUsb = true;
  mkdir((m_dir / "logs").c_str(), 0755);
  mkdir((m_dir / "logs/device").c_str(), 0755);
  // The configured directory is logs/device, but the lock shows up in its parent, logs. Both
  // directories are made above. The entry lasts as long as the lock is held and is gone after
  // Unlock.
  Cfg(OS_CFGTAG_LOGDIRECTORY, m_dir / "logs/device");
  ASSERT_EQ(OS_STS_SUCCESS, m_pusb->Lock(0));
  EXPECT_TRUE(testsupport::FileExists(m_dir / "logs/usb123400abAB12.lock"));
  ASSERT_EQ(OS_STS_SUCCESS, m_pusb->Unlock());
  EXPECT_FALSE(testsupport::FileExists(m_dir / "logs/usb123400abAB12.lock"));
}

TEST_F(DeviceIo, ASerialNumberThatIsNoFileNameIsRefused) {
  m_pinfo->osusbfind.eosusbwire = OS_USBWIRE_USB;
  // The serial number becomes part of the lock file's name, so one with path separators would
  // place the file in some other directory. The lock fails and no such file is created.
  strcpy(m_pinfo->osusbfind.szSerialNumber, "../../x");
  EXPECT_EQ(OS_STS_FAIL, m_pusb->Lock(0));
  EXPECT_FALSE(testsupport::FileExists(m_dir / "x.lock"));
}

TEST_F(DeviceIo, ThreadLocksFromTwoThreads) {
  m_pinfo->osusbfind.eosusbwire = OS_USBWIRE_USB;
  m_pinfo->osusbfind.eosusbconnection = OS_USBCONNECTION_CONNECTED;
  std::atomic<int> failures{0};
  auto work = [&] {
    // Both threads lock through the same facade, so neither may find the device busy because of
    // the other. The count of 0 at the end shows that the 400 locks were matched by as many
    // releases, with no update lost between the threads.
    for (int i = 0; i < 200; ++i) {
      if (m_pusb->Lock(0) != OS_STS_SUCCESS) ++failures;
      m_pusb->Unlock();
    }
  };
  std::thread other(work);
  work();
  other.join();
  EXPECT_EQ(0, failures.load());
  EXPECT_EQ(0u, m_pst->u32LockCount);
}

// --- the network scanner ------------------------------------------------------

TEST_F(DeviceIo, NetworkScannerIsLockedAndReadInFramePieces) {
  ASSERT_EQ(OS_STS_SUCCESS, OpenNet({"--page", "100", "--frame", "100"}));
  // 4242 is the lock id the scanner gave out during the open. Later frames carry it, as the
  // bulk-out record below shows.
  EXPECT_EQ(4242u, m_pst->osusbxfer.u32LockId.load());
  unsigned char data[30];
  size_t moved = 0;
  // One 100-byte frame is read through a 30-byte buffer, so what is left of it must be kept
  // between calls. The fourth read returns the remaining 10 bytes and does not wait for another
  // frame.
  size_t expected[] = {30, 30, 30, 10};
  for (size_t want : expected) {
    ASSERT_EQ(OS_STS_SUCCESS, m_pimpl->IoctlSocket(OS_USBIOCTL_BULKIN, nullptr, 0, data, 30, &moved, false, 0))
        << LogText();
    EXPECT_EQ(want, moved);
  }
  // The page's bytes count up from 0, so the fourth piece starts with 90, the number of bytes
  // already read.
  EXPECT_EQ(90, data[0]);
  // A write without data still sends a frame, the bare header with a total of 16. The scanner
  // notes it from its own process, so the record is polled for up to about a second.
  ASSERT_EQ(OS_STS_SUCCESS, m_pimpl->IoctlSocket(OS_USBIOCTL_BULKOUT, nullptr, 0, data, 0, &moved, false, 0));
  for (int i = 0; i < 200 && Record().find("bulkout") == std::string::npos; ++i) COsTime::Sleep(5);
  EXPECT_NE(std::string::npos, Record().find("bulkout total=16 version=1 hlen=16 lockid=4242 ok=1")) << Record();
}

TEST_F(DeviceIo, ATimedOutFramedReadMarksTheDeviceDisconnected) {
  ASSERT_EQ(OS_STS_SUCCESS, OpenNet({}));
  // The scanner has nothing to send, so the read runs into this short timeout. Over the network
  // that is reported as a lost connection, not as a timeout, and the device record is marked as
  // well.
  m_pst->au32Timeout[OS_USBPIPE_BULKIN] = 50;
  unsigned char data[30];
  size_t moved = 0;
  EXPECT_EQ(OS_STS_CONNECTION, m_pimpl->IoctlSocket(OS_USBIOCTL_BULKIN, nullptr, 0, data, 30, &moved, false, 0));
  EXPECT_EQ(OS_USBCONNECTION_DISCONNECTED, (int)OsUsbConnection(m_pinfo));
}

TEST_F(DeviceIo, NestedLocksCountAndOnlyTheLastReleaseUnlocksTheScanner) {
  ASSERT_EQ(OS_STS_SUCCESS, OpenNet({}));
  std::string before = Record();
  EXPECT_EQ(OS_STS_SUCCESS, m_pusb->Lock(0));
  // The open already holds one lock, so this one makes two. The scanner's record stays the same: a
  // nested lock just raises the count and sends no request.
  EXPECT_EQ(2u, m_pst->u32LockCount);
  EXPECT_EQ(before, Record());
  EXPECT_EQ(OS_STS_SUCCESS, m_pusb->Unlock());
  // The first release lowers the count to 1 and sends nothing. The request goes out when the count
  // reaches 0, so the scanner stays reserved as long as an outer caller needs it.
  EXPECT_EQ(0, CountOf(Record(), "<resourceunlock>"));
  EXPECT_EQ(OS_STS_SUCCESS, m_pusb->Unlock());
  EXPECT_EQ(1, CountOf(Record(), "<resourceunlock>"));
  EXPECT_EQ(0u, m_pst->u32LockCount);
}

// What the scanner answers to the lock requests decides the outcome.  Each
// case starts a scanner of its own and waits out the retry pauses, so each
// is a test of its own and the cases run side by side.
struct LockReplyCase {
  // A comma-separated list of the scanner's answers, used up one per lock request.
  const char* szReplies;
  EOSSTS sts;
  // The number of lock requests the scanner must have seen. It also gives the shortest time the
  // case may take.
  int iRequests;
  const char* szLogged;
  bool blLoggedWithLockFile;  // the line ends with the lock file's path
};

class LockReply : public DeviceIoTest, public ::testing::WithParamInterface<LockReplyCase> {};

TEST_P(LockReply, DecidesTheOutcome) {
  const LockReplyCase& c = GetParam();
  std::string logged = c.szLogged;
  // The path is added while the test runs, because the table of cases is built before the fixture
  // has its directory.
  if (c.blLoggedWithLockFile) logged += std::string(m_dir / "common/usb123400abAB12.lock");
  long long start = OsTimeMonotonicMs();
  EXPECT_EQ(c.sts, OpenNet({"--replies", c.szReplies}));
  EXPECT_EQ(c.iRequests, CountOf(Record(), "<resourcelock>")) << Record();
  // Requests are at least a second apart: three of them mean two pauses, so 2,000 ms or more.
  EXPECT_GE(OsTimeMonotonicMs() - start, 1000LL * (c.iRequests - 1));
  EXPECT_TRUE(Logged(logged)) << logged;
  // The same cleanup follows both the success and the refusals. Clearing u32Open by hand leaves
  // the state reading as closed without going through Close.
  m_pimpl->DeviceUnlock(true, false);
  m_pst->u32Open = 0;
}

// Busy answers are retried up to the third request and then reported, while notowner ends the
// attempt at once with status 16. Both waking cases differ in their first number: with 5 the open
// gives up after one request, with 4 it asks again and succeeds.
INSTANTIATE_TEST_SUITE_P(
    DeviceIo, LockReply,
    ::testing::Values(
        LockReplyCase{"waking:5:2", OS_STS_BUSY, 1, "usb>>> COsUsbImpl::DeviceLock: ResourceLock: waking...(ref=0)...4",
                      false},
        LockReplyCase{"busy,busy,busy", OS_STS_BUSY, 3, "usb>>> COsUsbImpl::DeviceLock: scanner reports busy...", true},
        LockReplyCase{"notowner", (EOSSTS)16, 1, "usb>>> COsUsbImpl::DeviceLock: scanner reports notowner...", true},
        LockReplyCase{"busy,busy,success", OS_STS_SUCCESS, 3, "usb>>> COsUsbImpl::DeviceLock: busy...(1 > 0)", false},
        LockReplyCase{"waking:4:2,success", OS_STS_SUCCESS, 2, "usb>>> COsUsbImpl::DeviceLock: waking...<4> <2>",
                      false}));

// A lock pipe whose echo does not come back is named as the lock pipe it
// is, and the failure names the lock file.
TEST_F(DeviceIo, AFailedEchoNamesItsLockPipeAndTheLockFile) {
  // The echo will not come at all, so the wait for it is shortened.
  Cfg(OS_CFGTAG_FORCE_NETTIMEOUTLOCKOUTCONNECTECHO, "300");
  EXPECT_EQ(OS_STS_BUSY, OpenNet({"--no-echo"}));
  EXPECT_TRUE(Logged("usb>>> COsUsbImpl::DeviceLock: read echo failed: lockout, we're changing this to a busy..."));
  EXPECT_TRUE(Logged("usb>>> COsUsbImpl::DeviceLock: failed to lock the scanner...(ref=0)..." +
                     std::string(m_dir / "common/usb123400abAB12.lock") + " 4"));
  // Tells the two failures apart: the connect worked and the missing echo is what failed, so the
  // log must not blame the connection.
  EXPECT_FALSE(Logged("Connect failed: lockout")) << "the connection itself was made";
  EXPECT_EQ(0u, m_pst->u32LockCount);
}

TEST_F(DeviceIo, AScannerOfAnotherVendorIsRefused) {
  // The scanner reports a vendor id other than the one in the device record. The open has to end
  // as a connection failure and leave no lock counted.
  EXPECT_EQ(OS_STS_CONNECTION, OpenNet({"--vid", "0x9999", "--pid", "0x00ab"}));
  EXPECT_EQ(0u, m_pst->u32LockCount);
}

TEST_F(DeviceIo, ARecordAskingForTlsIsRefused) {
  // The scanner is running and reachable, so the failure comes from the TLS setting in the record
  // and not from a refused connection.
  StartScanner({});
  NetDevice();
  m_pinfo->osusbfind.eossockettls = OS_SOCKETTLS_ON;
  EXPECT_NE(OS_STS_SUCCESS, m_pimpl->OpenSocketAndDeviceLock(&m_open, true, false));
  EXPECT_TRUE(Logged("asks for TLS"));
}

// Counts any record without an error and leaves the length unchecked, because the two network
// events differ in size.
EOSSTS CountNetEvents(void* a_pv) {
  auto* record = static_cast<OsUsbCallback*>(a_pv);
  auto* count = static_cast<std::atomic<int>*>(record->pvArgument);
  if (!record->u32Error) ++*count;
  return OS_STS_SUCCESS;
}

TEST_F(DeviceIo, ThreadNetworkEventsReachTheCallback) {
  StartScanner({"--order", "bulkout,bulkin,interrupt", "--events", "0102030405060708090a,0b0c"});
  NetDevice();
  // Adds an interrupt pipe to the open request. Together with blButtonEvents this makes the open
  // start the interrupt thread itself, so the callbacks are registered before the open.
  m_open.apipe[4].eosusbpipe = OS_USBPIPE_INTERRUPT;
  m_open.apipe[4].flags = OS_USBPIPEFLAGS_PAUSE;
  m_open.blButtonEvents = 1;
  std::atomic<int> events{0};
  m_pst->apfnCallback[OS_USBPIPE_INTERRUPT][OS_USBCALLBACK_INTERRUPT] = CountNetEvents;
  m_pst->apvCallbackArgument[OS_USBPIPE_INTERRUPT][OS_USBCALLBACK_INTERRUPT] = &events;
  ASSERT_EQ(OS_STS_SUCCESS, m_pimpl->OpenSocketAndDeviceLock(&m_open, true, false));
  ASSERT_NE(nullptr, m_pst->posthreadInterrupt);
  unsigned char buffer[4];
  size_t moved = 0;
  ASSERT_EQ(OS_STS_SUCCESS, m_pimpl->IoctlSocket(OS_USBIOCTL_INTERRUPT, nullptr, 0, buffer, 4, &moved, false, 0));
  for (int i = 0; i < 2500 && events < 2; ++i) COsTime::Sleep(2);
  EXPECT_EQ(2, events.load()) << LogText();
  // The first event has ten bytes and the buffer four. Finding 0x0b at the front shows that the
  // second event began cleanly and that the first one's surplus bytes were not delivered as an
  // event of their own.
  EXPECT_EQ(0x0b, buffer[0]);
}

// Written on the event thread and read by the test while it polls, hence the atomics.
struct EventCounts {
  std::atomic<int> events{0};
  std::atomic<int> errors{0};
  std::atomic<int> connection{0};  // the last connection event
};

EOSSTS CountEventsAndErrors(void* a_pv) {
  auto* record = static_cast<OsUsbCallback*>(a_pv);
  auto* counts = static_cast<EventCounts*>(record->pvArgument);
  // The conditional yields a reference to one of the two counters, so each record raises exactly
  // one of them.
  ++(record->u32Error ? counts->errors : counts->events);
  return OS_STS_SUCCESS;
}

// Stores the event's number instead of counting, so a later connection change overwrites an
// earlier one.
EOSSTS NoteConnection(void* a_pv) {
  auto* record = static_cast<OsUsbCallback*>(a_pv);
  static_cast<EventCounts*>(record->pvArgument)->connection = (int)record->u32Event;
  return OS_STS_SUCCESS;
}

// A scanner that dies in the middle of a session: the event thread finds
// the connection gone, the device is marked disconnected (event 2 to the
// connection callback), and the thread ends with the final record.
TEST_F(DeviceIo, ThreadNetworkEventsNoticeAScannerThatGoesAway) {
  StartScanner({"--events", "0102"});
  NetDevice();
  m_open.apipe[4].eosusbpipe = OS_USBPIPE_INTERRUPT;
  m_open.apipe[4].flags = OS_USBPIPEFLAGS_PAUSE;
  m_open.blButtonEvents = 1;
  EventCounts counts;
  m_pst->apfnCallback[OS_USBPIPE_INTERRUPT][OS_USBCALLBACK_INTERRUPT] = CountEventsAndErrors;
  m_pst->apvCallbackArgument[OS_USBPIPE_INTERRUPT][OS_USBCALLBACK_INTERRUPT] = &counts;
  // Connection changes concern the whole device, so their callback sits in a row of its own and
  // not in a pipe's row.
  m_pst->apfnCallback[kOsUsbDeviceCallbackRow][OS_USBCALLBACK_CONNECTIONCHANGED] = NoteConnection;
  m_pst->apvCallbackArgument[kOsUsbDeviceCallbackRow][OS_USBCALLBACK_CONNECTIONCHANGED] = &counts;
  ASSERT_EQ(OS_STS_SUCCESS, m_pimpl->OpenSocketAndDeviceLock(&m_open, true, false));
  unsigned char buffer[4];
  size_t moved = 0;
  ASSERT_EQ(OS_STS_SUCCESS, m_pimpl->IoctlSocket(OS_USBIOCTL_INTERRUPT, nullptr, 0, buffer, 4, &moved, false, 0));
  // Waiting for the first event proves that the session was working before the scanner is stopped;
  // otherwise the test could pass on a connection that was never in use.
  for (int i = 0; i < 30000 && counts.events < 1; ++i) COsTime::Sleep(1);
  ASSERT_EQ(1, counts.events.load()) << LogText();

  StopScanner();
  for (int i = 0; i < 30000 && counts.errors < 1; ++i) COsTime::Sleep(1);
  // Exactly one error record may arrive. A thread that kept reporting the dead connection would
  // count more.
  EXPECT_EQ(1, counts.errors.load()) << LogText();
  EXPECT_EQ(OS_USBCONNECTION_DISCONNECTED, counts.connection.load());
  EXPECT_EQ(OS_USBCONNECTION_DISCONNECTED, (int)OsUsbConnection(m_pinfo));
  // The exit message belongs to the end of the thread, so the log is searched after the thread has
  // finished.
  for (int i = 0; i < 30000 && !OsUsbThreadEnded(m_pst->posthreadInterrupt); ++i) COsTime::Sleep(1);
  for (const char* line : {"usb>>> error...13", "!!! Device has been removed...", "usb>>> BULKIN failed...7",
                           "usb>>> InterruptThread exiting..."})
    EXPECT_TRUE(Logged(line)) << line;
}

// --- the close ------------------------------------------------------------------

// Device code keeps two threads moving data through the exported transfer
// while a third closes the device, one of them waiting for data that does
// not come: the close ends that wait, completes, and each transfer thread
// ends with the closed device's refusal (1) or the status of a transfer the
// close cancelled (8 on USB; 7 over the network, where a cancelled read is a
// lost connection).
void TransfersDuringAClose(COsUsb* a_pusb, EOSUSBIOCTL a_waiting, EOSUSBIOCTL a_other, size_t a_size,
                           EOSSTS a_cancelled) {
  // Counts the threads that are past their first transfer, which tells the main thread when to
  // start the close.
  std::atomic<int> started{0};
  EOSSTS last[2] = {OS_STS_SUCCESS, OS_STS_SUCCESS};
  auto transfer = [&](EOSUSBIOCTL a_ioctl, EOSSTS* a_plast) {
    std::vector<unsigned char> data(a_size);
    for (int count = 1;; ++count) {
      size_t moved = 0;
      // Reaching the second round means that one transfer has succeeded and the next is about to
      // be issued.
      if (count == 2) ++started;
      EOSSTS sts = a_pusb->Ioctl(a_ioctl, nullptr, 0, data.data(), data.size(), &moved, 0);
      if (sts != OS_STS_SUCCESS) {
        *a_plast = sts;
        // A thread that fails on its first transfer is counted too, so the main thread does not
        // sit out the whole wait for it.
        if (count < 2) ++started;
        return;
      }
    }
  };
  std::thread first(transfer, a_waiting, &last[0]);
  std::thread second(transfer, a_other, &last[1]);
  // Waits at most about 30 seconds, so a transfer that gets stuck early shows up as a failed
  // check.
  for (int i = 0; i < 30000 && started < 2; ++i) COsTime::Sleep(1);
  EXPECT_EQ(2, started.load()) << "both threads transferred before the close";
  EOSSTS closed = OS_STS_FAIL;
  std::thread closer([&] { closed = a_pusb->Close(false, __FILE__, __LINE__); });
  closer.join();
  first.join();
  second.join();
  EXPECT_EQ(OS_STS_SUCCESS, closed);
  // Which status a thread ends with depends on timing: a transfer caught by the close reports
  // a_cancelled, and one issued after it gets the plain refusal. Both are accepted, and last is
  // read after the joins.
  for (EOSSTS sts : last) EXPECT_TRUE(sts == OS_STS_FAIL || sts == a_cancelled) << sts;
  EXPECT_EQ(0u, a_pusb->Body()->State()->u32Open.load());
}

TEST_F(DeviceIo, ThreadUsbTransfersWhileAnotherThreadCloses) {
  // The second bulk-in request waits until it is aborted.
  if (!OpenUsb(4096, "script 81 2 hang\n")) GTEST_SKIP() << m_skip;
  // The transfer size equals the chunk size, so one call makes one request and the scripted second
  // request is the first thread's second call. The other thread keeps reading on the image pipe
  // meanwhile.
  TransfersDuringAClose(m_pusb, OS_USBIOCTL_BULKIN, OS_USBIOCTL_IMAGEFRONT, 4096, OS_STS_CANCELLED);
}

TEST_F(DeviceIo, ThreadNetworkTransfersWhileAnotherThreadCloses) {
  // One frame on bulk-in, then silence.
  ASSERT_EQ(OS_STS_SUCCESS, OpenNet({"--page", "4096", "--frame", "4096"}));
  // The reader uses up the single frame in its first call and waits in its second, while the
  // writer goes on sending.
  TransfersDuringAClose(m_pusb, OS_USBIOCTL_BULKIN, OS_USBIOCTL_BULKOUT, 4096, OS_STS_CONNECTION);
}

TEST_F(DeviceIo, ACloseWhileAnotherRunsIsRefusedAndRetried) {
  // Nothing is open here. The two assignments imitate a device whose close is being run by another
  // thread.
  m_pst->u32Open = 1;
  m_pst->osusbxfer.blCloseInProgress = true;
  EXPECT_EQ(OS_STS_BUSY, m_pimpl->Close(false, __FILE__, __LINE__));
  long long start = OsTimeMonotonicMs();
  // The body refuses straight away, but the facade tries again for about a second before it gives
  // up and passes the busy status on.
  EXPECT_EQ(OS_STS_BUSY, m_pusb->Close(false, __FILE__, __LINE__));
  EXPECT_GE(OsTimeMonotonicMs() - start, 900);
  EXPECT_TRUE(Logged("Unable to fully close COsUsbImpl, exiting anyways..."));
  // With the mark cleared the same close goes through, which shows that the refused attempts left
  // the open state untouched.
  m_pst->osusbxfer.blCloseInProgress = false;
  EXPECT_EQ(OS_STS_SUCCESS, m_pimpl->Close(false, __FILE__, __LINE__));
  EXPECT_EQ(0u, m_pst->u32Open.load());
}

TEST_F(DeviceIo, ClosingAnObjectNeverOpened) {
  // Closing without an open is no error: it succeeds and leaves a line in the log, so callers may
  // close without checking first.
  EXPECT_EQ(OS_STS_SUCCESS, m_pimpl->Close(false, __FILE__, __LINE__));
  EXPECT_TRUE(Logged("usb>>> closing osusb (ppod->m_lIsOpen is 0)..."));
}

}  // namespace
