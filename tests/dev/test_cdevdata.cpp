// The device data store: the accumulators file (its exact body, rewritten
// whole, incremented from the shared copy), the data lock between
// processes and between threads of one process, the online marker,
// device.xml of a device that is not online, the device logs and the
// DataEntry tasks one at a time.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "dev/dev_cdev.h"
#include "os/os_cosxml.h"
#include "tests/dev/test_cdevdata_support.h"

namespace {

using devdatatest::DevDataTest;
using testsupport::FileExists;
using testsupport::ReadFileText;

// Polls the condition every 10 milliseconds on the calling thread, so whatever it reads must
// tolerate being changed by another thread meanwhile. The condition is tested before the deadline,
// so one that comes true during the last sleep still counts. The steady clock keeps a change of
// the system time from shortening or stretching the wait.
bool WaitFor(const std::function<bool()>& a_condition, int a_iSeconds = 60) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(a_iSeconds);
  while (!a_condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A negative count means "not given": the flag is false and the value 0. Zero is a given count. So
// (5, -1, -1) sets only the multifeed flag, while (3, 0, 0) sets all three. The parameters are
// ints, so a larger count must be put into the field afterwards.
DevDataSetAccumulators Accumulators(const char* a_szSerial, int a_iMultifeed, int a_iPaperJam, int a_iOther) {
  DevDataSetAccumulators a = {};
  snprintf(a.szSerialNumber, sizeof a.szSerialNumber, "%s", a_szSerial);
  a.blMultifeedCount = a_iMultifeed >= 0;
  a.u32MultifeedCount = a_iMultifeed < 0 ? 0 : a_iMultifeed;
  a.blPaperJamCount = a_iPaperJam >= 0;
  a.u32PaperJamCount = a_iPaperJam < 0 ? 0 : a_iPaperJam;
  a.blOtherErrorCount = a_iOther >= 0;
  a.u32OtherErrorCount = a_iOther < 0 ? 0 : a_iOther;
  return a;
}

class DevData : public DevDataTest {};

TEST_F(DevData, AccumulatorsAreWrittenExactlyAndWholeEachTime) {
  CDevData data(m_database.get(), nullptr);
  ASSERT_TRUE(data.IsConstructed());
  DevDataSetAccumulators a = Accumulators("SN1001", 3, 0, 12);
  ASSERT_EQ(OS_STS_SUCCESS, data.GetDevDataXml()->SetAccumulators(&a, false, nullptr, DB_FIRMWARE_NONE));
  std::string file = DeviceFolder() + "/accumulators.xml";
  std::string golden = std::string(DRV_SOURCE_DIR) + "/tests/dev/golden/accumulators_3_0_12.xml";
  // cmp exits with 0 only when both files agree in every byte, so a change of a tab or line break
  // in the writer needs a new golden file.
  EXPECT_EQ(0, testsupport::RunProgram({"cmp", golden, file}, nullptr));
  EXPECT_EQ(0, testsupport::RunProgram({"xmllint", "--noout", file}, nullptr));
  // The umask is taken off the expected mode because it depends on who runs the tests: with a
  // umask of 027 the file has mode 0640.
  EXPECT_EQ(0644u & ~testsupport::CurrentUmask(), testsupport::ModeOf(file));

  // Going from 12 to 0 makes the body one byte shorter. A write over the old file without
  // truncating it would leave a stray byte after the closing tag.
  a = Accumulators("SN1001", 3, 0, 0);
  ASSERT_EQ(OS_STS_SUCCESS, data.GetDevDataXml()->SetAccumulators(&a, false, nullptr, DB_FIRMWARE_NONE));
  EXPECT_EQ("<accumulators>\n\t<multifeedcount>3</multifeedcount>\n\t<paperjamcount>0</paperjamcount>\n"
            "\t<othererrorcount>0</othererrorcount>\n</accumulators>",
            ReadFileText(file))
      << "a shorter body leaves nothing of the old one";

  // A task that gives only a multifeed count replaces all three.
  a = Accumulators("SN1001", 5, -1, -1);
  ASSERT_EQ(OS_STS_SUCCESS, data.GetDevDataXml()->SetAccumulators(&a, false, nullptr, DB_FIRMWARE_NONE));
  // Reading back through the log's own reader shows that it understands what the writer makes. The
  // two counts that were not given come back as 0, not as their former values.
  LogInfo* log = CDevDataLog::AllocLogInfo(nullptr, nullptr);
  CDevDataLog::ReadAccumulators(log, DeviceFolder().c_str());
  EXPECT_EQ(5, log->i64AccumulatorMultifeed);
  EXPECT_EQ(0, log->i64AccumulatorPaperJam);
  EXPECT_EQ(0, log->i64AccumulatorOtherError);
  // The address is passed so that the call can also clear the pointer.
  CDevDataLog::FreeLogInfo(&log);
  EXPECT_EQ(nullptr, log);
}

TEST_F(DevData, AScanJobAddsToTheSharedCopy) {
  Cfg(OS_CFGTAG_LEGACYROOTPATH, m_dir / "shared");
  CDevData data(m_database.get(), nullptr);
  std::string shared = m_dir / "shared/simduplex/data/SN1001/accumulators.xml";
  // All three flags are true here, so it is the zero counts alone that keep the files from being
  // made.
  data.IncrementAccumulators(DB_FIRMWARE_ADF, true, 0, true, 0, true, 0, m_database.get());
  EXPECT_FALSE(FileExists(shared)) << "a job without errors reads and writes nothing";
  EXPECT_FALSE(FileExists(DeviceFolder() + "/accumulators.xml"));
  data.IncrementAccumulators(DB_FIRMWARE_ADF, true, 2, true, 1, true, 0, m_database.get());
  // The two jobs add up per counter: multifeed 2 + 1 = 3, paper jam 1 + 0 = 1, other errors 0 + 1
  // = 1. A zero beside counts that are not zero leaves its counter as it was, and both copies end
  // with the same text.
  data.IncrementAccumulators(DB_FIRMWARE_ADF, true, 1, true, 0, true, 1, m_database.get());
  std::string expected =
      "<accumulators>\n\t<multifeedcount>3</multifeedcount>\n\t<paperjamcount>1</paperjamcount>\n"
      "\t<othererrorcount>1</othererrorcount>\n</accumulators>";
  EXPECT_EQ(expected, ReadFileText(shared));
  EXPECT_EQ(expected, ReadFileText(DeviceFolder() + "/accumulators.xml"));
}

// A count set above an int's range is added to as it stands: the file is
// read back into the 64 bits it is written from.
TEST_F(DevData, ACountAboveTheRangeOfAnIntIsAddedToAsItStands) {
  CDevData data(m_database.get(), nullptr);
  DevDataSetAccumulators a = Accumulators("SN1001", 0, 0, 0);
  // Both values lie above 2147483647, the largest 32-bit int, and the second is the largest an
  // unsigned 32-bit field holds. Adding 1 to the first must give 3000000001, and adding 0 to the
  // second must leave it unchanged; a reader going through an int would spoil both.
  a.u32MultifeedCount = 3000000000u;
  a.u32PaperJamCount = 4294967295u;
  ASSERT_EQ(OS_STS_SUCCESS, data.GetDevDataXml()->SetAccumulators(&a, false, nullptr, DB_FIRMWARE_NONE));
  data.IncrementAccumulators(DB_FIRMWARE_ADF, true, 1, true, 0, true, 1, m_database.get());
  EXPECT_EQ("<accumulators>\n\t<multifeedcount>3000000001</multifeedcount>\n\t<paperjamcount>4294967295</paperjamcount>"
            "\n\t<othererrorcount>1</othererrorcount>\n</accumulators>",
            ReadFileText(DeviceFolder() + "/accumulators.xml"));
}

TEST_F(DevData, AFolderNameFromTheDeviceMustBeOnePlainFolder) {
  CDevData data(m_database.get(), nullptr);
  // The names cover a step to the parent folder, a separator inside the name and control
  // characters. Each must be refused as a whole, not shortened to a usable part.
  for (const char* serial : {"../escape", "a/b", "..", "a\tb", "a\nb"}) {
    DevDataSetAccumulators a = Accumulators(serial, 1, 1, 1);
    EXPECT_EQ(OS_STS_FAIL, data.GetDevDataXml()->SetAccumulators(&a, false, nullptr, DB_FIRMWARE_NONE)) << serial;
  }
  // These are the places where the names would have led: "../escape" climbs out of the data
  // folder, and "a/b" would have left a folder "a" in it.
  EXPECT_FALSE(FileExists(m_dir / "root/simduplex/escape"));
  EXPECT_FALSE(FileExists(m_dir / "root/simduplex/data/a"));
  EXPECT_FALSE(FileExists(m_dir / "root/simduplex/data/a\tb"));
  EXPECT_FALSE(FileExists(m_dir / "root/simduplex/data/a\nb"));
  // The model folder from the configuration falls under the same rule as the serial number. SN2002
  // is a plain name, so the failure logged below comes from the folder: from root/simduplex,
  // "../../flatbed" would end up beside root.
  m_database->ConfigSetString("modeldirectoryflatbed", "../../flatbed", DB_CONFIG_TARGET_SCANNER);
  m_database->ConfigEnumAdd("serialnumber", "SN2002", DB_CONFIG_TARGET_FLATBED);
  data.IncrementAccumulators(DB_FIRMWARE_FLATBED, true, 1, true, 0, true, 0, m_database.get());
  EXPECT_FALSE(FileExists(m_dir / "flatbed"));
  EXPECT_TRUE(Logged("Failed to increment the accumulators...<SN2002>"));
}

// Another process holds data.lock: the store waits in steps and goes on as
// soon as it is released; held for good, it gives up after about ten
// seconds.
TEST_F(DevData, AnotherProcessHoldingTheDataLockIsWaitedFor) {
  std::string lock = ModelData() + "/data.lock";
  // The folder is made by hand because the locker needs the lock file's place before the store has
  // had a reason to create it.
  ASSERT_EQ(0, testsupport::RunProgram({"mkdir", "-p", ModelData()}, nullptr));
  std::string release = m_dir / "release", output = m_dir / "locker.out";
  testsupport::ChildProcess locker;
  ASSERT_TRUE(locker.Start({"python3", "-c", devdatatest::kPythonLocker, "flock", lock, release}, output));
  // The writer may start only after the locker reports its lock; otherwise the store could get
  // there first and never have to wait.
  ASSERT_TRUE(locker.WaitForOutput(output, "locked", 60000));

  CDevData data(m_database.get(), nullptr);
  // The -1 stands for "no answer yet". The write blocks while the lock is held, so it runs on a
  // thread of its own and leaves its result here, to be read after the join.
  std::atomic<int> result{-1};
  std::thread writer([&] {
    DevDataSetAccumulators a = Accumulators("SN1001", 1, 2, 3);
    result = data.GetDevDataXml()->SetAccumulators(&a, false, nullptr, DB_FIRMWARE_NONE);
  });
  // The store is waiting once it found the file in use.
  EXPECT_TRUE(WaitFor([&] { return Logged("file inuse...<" + lock + ">"); }));
  // Making this file is the signal to let go. The check before it is an EXPECT, so that even after
  // a failed wait the signal is given and the writer joined; leaving the test with a joinable
  // thread would end the whole program.
  testsupport::WriteFileText(release, "");
  writer.join();
  EXPECT_EQ(OS_STS_SUCCESS, result.load());
  EXPECT_TRUE(FileExists(DeviceFolder() + "/accumulators.xml"));
}

TEST_F(DevData, ADataLockHeldForGoodFailsTheWrite) {
  std::string lock = ModelData() + "/data.lock";
  ASSERT_EQ(0, testsupport::RunProgram({"mkdir", "-p", ModelData()}, nullptr));
  std::string output = m_dir / "locker.out";
  testsupport::ChildProcess locker;
  // Nothing creates the file "never", so the locker gets no signal to let go. The write below can
  // therefore run on the test's own thread and returns only once the store has given up.
  ASSERT_TRUE(locker.Start({"python3", "-c", devdatatest::kPythonLocker, "flock", lock, m_dir / "never"}, output));
  ASSERT_TRUE(locker.WaitForOutput(output, "locked", 60000));
  CDevData data(m_database.get(), nullptr);
  DevDataSetAccumulators a = Accumulators("SN1001", 1, 0, 0);
  EXPECT_EQ(OS_STS_FAIL, data.GetDevDataXml()->SetAccumulators(&a, false, nullptr, DB_FIRMWARE_NONE));
  EXPECT_TRUE(Logged("DataLock failed..."));
  // Without the lock nothing may be written, not even a first file where none was before.
  EXPECT_FALSE(FileExists(DeviceFolder() + "/accumulators.xml"));
}

// The lock of one store is taken again on the same thread without
// waiting, and another thread of the process waits until the outermost
// release, not the first.  The other thread's wait is seen through the
// lock's count of waiters; after the first release another process still
// finds the lock file locked and the other thread still waits.
TEST_F(DevData, TheDataLockKeepsOtherThreadsOutUntilTheLastRelease) {
  CDevData data(m_database.get(), nullptr);
  CDevDataXml* handler = data.GetDevDataXml();
  char path[OS_PATH_SIZE];
  // This call fills in the folder and returns with the lock held, which is the first of two holds
  // on this thread. The DataLock below makes it two, the first DataUnlock brings it back to one,
  // and the second frees it.
  ASSERT_TRUE(handler->DataDirectorySetAndLock(path, sizeof path, nullptr, 0, "SN1001", DB_FIRMWARE_NONE, nullptr,
                                               nullptr));
  EXPECT_EQ(DeviceFolder(), path);
  std::string lock = ModelData() + "/data.lock";
  ASSERT_TRUE(handler->DataLock(lock.c_str())) << "the same thread takes it again at once";
  // Taking the lock again on the owning thread does not count as waiting.
  EXPECT_EQ(0, handler->DataLockWaiters());
  std::atomic<bool> taken{false};
  std::thread other([&] {
    // The flag is set only while this thread has the lock, so a true value before the outermost
    // release would show that it got in too early.
    if (handler->DataLock(lock.c_str())) {
      taken = true;
      handler->DataUnlock();
    }
  });
  // The first release must not come before the other thread is seen waiting; otherwise a false
  // flag would only mean that it had not started yet.
  ASSERT_TRUE(WaitFor([&] { return handler->DataLockWaiters() == 1; })) << "the other thread never asked for the lock";
  handler->DataUnlock();
  std::string output;
  // The probe must be another process with an open file of its own and must not block. It prints
  // its finding rather than failing, so its exit code of 0 says only that it ran.
  ASSERT_EQ(0, testsupport::RunProgram({"python3", "-c",
                                        "import fcntl,os,sys\n"
                                        "fd=os.open(sys.argv[1],os.O_RDWR)\n"
                                        "try:\n"
                                        "  fcntl.flock(fd,fcntl.LOCK_EX|fcntl.LOCK_NB); print('acquired')\n"
                                        "except OSError: print('refused')\n",
                                        lock},
                                       &output));
  EXPECT_EQ("refused\n", output) << "the first release is not the last: the file stays locked";
  EXPECT_EQ(1, handler->DataLockWaiters()) << "the first release is not the last: the other thread still waits";
  EXPECT_FALSE(taken.load());
  // This is the outermost release, which lets the other thread through; the join then makes sure
  // it has also given the lock back before the count is read.
  handler->DataUnlock();
  other.join();
  EXPECT_TRUE(taken.load());
  EXPECT_EQ(0, handler->DataLockWaiters());
  handler->DataUnlock();  // held by nobody now: nothing happens
}

TEST_F(DevData, TheOnlineMarkerIsHeldAgainstOtherProcesses) {
  DeviceSerialNumber("SN1001");
  m_database->ConfigSetString("callername", "wia", DB_CONFIG_TARGET_SCANNER);
  CDevData data(m_database.get(), nullptr);
  // The call gives no result, so the file itself is the evidence, with the log as the message on
  // failure.
  data.CreateOnlineFile(DB_FIRMWARE_ADF, m_database.get());
  std::string online = DeviceFolder() + "/online";
  ASSERT_TRUE(FileExists(online)) << LogText();
  std::string output;
  // The probe runs between making and destroying the marker, because the marker has to stay locked
  // after CreateOnlineFile has returned, not just exist.
  ASSERT_EQ(0, testsupport::RunProgram({"python3", "-c", devdatatest::kPythonLocker, "try", online, "-"}, &output));
  EXPECT_EQ("refused\n", output);
  data.DestroyOnlineFile(DB_FIRMWARE_ADF);
  EXPECT_FALSE(FileExists(online));
}

// Before the serial number setting was read from the device (it is not
// read in preview) the unit's reported serial number names the folder,
// and nothing empty joins the unit's list.
TEST_F(DevData, TheOnlineMarkerOfAUnitWhoseSettingHoldsNoSerialYet) {
  DeviceSerialNumber("");
  // With the setting empty, this entry in the feeder unit's list is the only source for the folder
  // name.
  m_database->ConfigEnumAdd("serialnumber", "SN1001", DB_CONFIG_TARGET_ADF);
  m_database->ConfigSetString("callername", "wia", DB_CONFIG_TARGET_SCANNER);
  CDevData data(m_database.get(), nullptr);
  data.CreateOnlineFile(DB_FIRMWARE_ADF, m_database.get());
  EXPECT_TRUE(FileExists(DeviceFolder() + "/online")) << LogText();
  EXPECT_FALSE(Logged("a_szEnum is null or empty")) << LogText();
  // Making the marker must not have put the empty setting in front of the reported number.
  EXPECT_STREQ("SN1001", CDevData::GetScannerConfigSerialNumber(DB_FIRMWARE_ADF, m_database.get()));
  data.DestroyOnlineFile(DB_FIRMWARE_ADF);
}

TEST_F(DevData, TheOnlineMarkerIsMadeOnlyForWiaOrAButtonMonitor) {
  DeviceSerialNumber("SN1001");
  CDevData data(m_database.get(), nullptr);
  std::string online = DeviceFolder() + "/online";
  m_database->ConfigSetString("callername", "twain", DB_CONFIG_TARGET_SCANNER);
  // The button monitor is switched on from the start, so the first attempt shows that the caller
  // name "twain" outweighs it, and deleting that name is all that changes before the second.
  m_database->ConfigAdd("monitorbuttonevents", DB_CONFIG_TARGET_SCANNER);
  data.CreateOnlineFile(DB_FIRMWARE_ADF, m_database.get());
  EXPECT_FALSE(FileExists(online)) << "a caller name other than wia decides";
  m_database->ConfigDelete("callername", DB_CONFIG_TARGET_SCANNER);
  data.CreateOnlineFile(DB_FIRMWARE_ADF, m_database.get());
  EXPECT_TRUE(FileExists(online)) << "without a caller name the button monitor decides";
  data.DestroyOnlineFile(DB_FIRMWARE_ADF);
  // The caller name is still absent and the monitor still on, so only the serial number can stop
  // the marker now. The log gives its length in bytes: two dots, a slash and six characters make
  // 9.
  DeviceSerialNumber("../SN1001");
  data.CreateOnlineFile(DB_FIRMWARE_ADF, m_database.get());
  EXPECT_FALSE(FileExists(ModelData() + "/online"));
  EXPECT_TRUE(Logged("not a folder name, the device keeps no data: serial number of 9 bytes...<../SN1001>"))
      << LogText();
}

TEST_F(DevData, DeviceXmlOfADeviceThatIsNotOnlineStaysAsItWas) {
  // A CDev without a body answers device status 0, which does not count as online.
  CDev offline;
  CDevData data(m_database.get(), &offline);
  ASSERT_EQ(0, testsupport::RunProgram({"mkdir", "-p", DeviceFolder()}, nullptr));
  std::string file = DeviceFolder() + "/device.xml";
  testsupport::WriteFileText(file, "<device><meterpower>7</meterpower></device>");
  // The file exists beforehand with a meter value of 7, so an update that emptied or rewrote it
  // would show up in the comparison.
  data.UpdateDeviceXml(DB_FIRMWARE_ADF, m_database.get(), &offline);
  EXPECT_EQ("<device><meterpower>7</meterpower></device>", ReadFileText(file));
  EXPECT_TRUE(Logged("Our device isn't online, so we're not going to write device.xml...<" + file + ">"));
}

TEST_F(DevData, ALogBufferThatIsLargeEnoughIsKept) {
  CDev offline;
  CDevData data(m_database.get(), &offline);
  DeviceLog log = {};
  // The buffer comes from OsMemAlloc because the caller frees it with OsMemFree, the same way as
  // one that GetLog allocates itself.
  log.pData = (char*)OsMemAlloc(100000);
  log.iDataCapacity = 100000;
  // The pointer is kept so that a buffer swapped for a new one is noticed even if the capacity
  // stayed the same.
  char* buffer = log.pData;
  ASSERT_TRUE(data.GetLog(GLI_TYPE_INFO, &log, DB_FIRMWARE_ADF, m_database.get(), &offline));
  EXPECT_EQ(buffer, log.pData);
  EXPECT_EQ(100000, log.iDataCapacity);
  // The size counts the terminating zero, so it is one more than the length of the text.
  EXPECT_EQ((int)strlen(log.pData) + 1, log.iDataSize);
  EXPECT_NE(nullptr, strstr(log.pData, "SN1001"));
  OsMemFree(log.pData);

  // An empty DeviceLog has no buffer, so GetLog allocates one of 65536 bytes, and the caller has
  // to free it.
  DeviceLog small = {};
  ASSERT_TRUE(data.GetLog(GLI_TYPE_ABOUT, &small, DB_FIRMWARE_ADF, m_database.get(), &offline));
  EXPECT_EQ(65536, small.iDataCapacity);
  OsMemFree(small.pData);
}

TEST_F(DevData, DataEntryAnswersEachTaskAndSaysWhenToGo) {
  CDevData data(nullptr, nullptr);
  const char* reply = nullptr;
  // The return value says whether the caller should let the store go, not whether the task
  // succeeded. A text that cannot be parsed gets a fail reply, yet the store stays.
  EXPECT_FALSE(data.DataEntry("not a task", &reply));
  EXPECT_NE(nullptr, strstr(reply, "<status>fail</status>"));
  EXPECT_TRUE(Logged("DispatchLoadAndDispatch failed..."));
  const char* open =
      "<task bytes='00000000000000000000' id='00000000000000000007' reply='00000000000000000000'>"
      "<interfaceopen><callername>tool</callername></interfaceopen></task>";
  EXPECT_FALSE(data.DataEntry(open, &reply));
  EXPECT_NE(nullptr, strstr(reply, "<status>success</status>")) << reply;
  // The reply carries the id of the task it answers, here 7, so that the caller can match the two.
  EXPECT_NE(nullptr, strstr(reply, "reply='00000000000000000007'")) << reply;
  const char* close =
      "<task bytes='00000000000000000000' id='00000000000000000008' reply='00000000000000000000'>"
      "<interfaceclose></interfaceclose></task>";
  EXPECT_TRUE(data.DataEntry(close, &reply));
  EXPECT_TRUE(Logged("<CALLER2DRV>"));
  char name[32];
  EXPECT_EQ(OS_STS_NOT_FOUND, data.GetRozuName(name, sizeof name)) << "the library names no ROZU driver";
}

// The close is the command the task runs, whatever form its element takes;
// a text that only names the command closes nothing.
TEST_F(DevData, TheCloseIsTheCommandTheTaskRuns) {
  struct Case {
    const char* szBody;
    bool blDestroy;
  };
  // The third row holds the close only as character data inside another command, so a plain text
  // search for the element would wrongly answer true. The last row shows that an open can also
  // answer true: it names a user, unlike the open with a caller name in the test before, which
  // answers false.
  const Case cases[] = {
      {"<interfaceclose/>", true},
      {"<interfaceclose></interfaceclose>", true},
      {"<get><id><![CDATA[<interfaceclose>]]></id></get>", false},
      {"<interfaceopen><username>nobody-here-at-all</username></interfaceopen>", true},
  };
  for (const Case& c : cases) {
    // Each row gets a new store, so that a close in one row cannot affect the answer of the next.
    CDevData data(nullptr, nullptr);
    const char* reply = nullptr;
    const std::string task =
        std::string("<task bytes='00000000000000000000' id='00000000000000000009' reply='00000000000000000000'>") +
        c.szBody + "</task>";
    EXPECT_EQ(c.blDestroy, data.DataEntry(task.c_str(), &reply)) << c.szBody << "\n" << reply;
  }
}

}  // namespace
