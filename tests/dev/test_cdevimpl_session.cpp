// The session begin through the facade on the device-manager library
// stand-in: the resource lock and its retries, the device sessions of the
// halves, the complete open with its callbacks and files, and the release
// of the lock taken for the begin.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/dev/test_session_support.h"

namespace {

class Session : public devtest::SessionTest {
 protected:
  bool FileUnder(const std::string& a_name) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir / "root"))
      if (entry.path().filename() == a_name) return true;
    return false;
  }
  // Whether a descriptor of this process still names the file, removed
  // or not: a held lock lives as long as its descriptor.
  static bool HeldOpen(const std::string& a_path) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      char target[4096];
      const ssize_t length = readlink(entry.path().c_str(), target, sizeof target - 1);
      if (length <= 0) continue;
      target[length] = 0;
      if (std::string(target).rfind(a_path, 0) == 0) return true;
    }
    return false;
  }
};

struct Retries {
  const char* szRetries;
  int iAttempts;
};

class SessionRetries : public Session, public ::testing::WithParamInterface<Retries> {};

TEST_P(SessionRetries, BusyDeviceIsTriedAgainAsOftenAsTheConfigurationAllows) {
  if (GetParam().szRetries) Cfg(1003, GetParam().szRetries, 1001);
  OpenInterface("simsimplex", false, false);
  m_feeder->pfnAnswer("resourcelock", "busy");
  EXPECT_EQ(DEV_STS_BUSY, m_dev->SessionBegin(MessageProc));
  EXPECT_EQ(GetParam().iAttempts, devtest::Received(*m_feeder, "resourcelock"));
  EXPECT_EQ(0, devtest::Received(*m_feeder, "sessionbegin"));
  EXPECT_TRUE(Logged("ResourceLock failed (busy)..."));
}

INSTANTIATE_TEST_SUITE_P(Rows, SessionRetries,
                         ::testing::Values(Retries{"3", 4}, Retries{nullptr, 1}, Retries{"0x2", 3}));

TEST_F(Session, ALockFailureOtherThanBusyIsNotRetried) {
  Cfg(1003, "3", 1001);
  OpenInterface("simsimplex", false, false);
  m_feeder->pfnAnswer("resourcelock", "fail");
  EXPECT_EQ(DEV_STS_FAIL, m_dev->SessionBegin(MessageProc));
  EXPECT_EQ(1, devtest::Received(*m_feeder, "resourcelock"));
  EXPECT_TRUE(Logged("ResourceLock failed (probably no device)..."));
}

TEST_F(Session, OpensWithCallbacksTheOnlineMarkerAndTwoUnlocksInARow) {
  OpenInterface("simsimplex", true, false);
  // A driver that watches the device's buttons marks it online.
  m_database->ConfigAdd("monitorbuttonevents", DB_CONFIG_TARGET_SCANNER);
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->SessionBegin(MessageProc));
  EXPECT_TRUE(m_feeder->pfnRegistered("imageavailable"));
  EXPECT_TRUE(m_feeder->pfnRegistered("buttonevent"));
  EXPECT_TRUE(FileUnder("online"));
  const std::vector<std::string> commands = CommandsFrom("resourcelock");
  ASSERT_GE(commands.size(), 3u);
  EXPECT_EQ("sessionbegin", commands[1]);
  EXPECT_EQ("resourceunlock", commands[commands.size() - 2]);
  EXPECT_EQ("resourceunlock", commands.back());
  EXPECT_EQ(1, devtest::Received(*m_feeder, "resourcelock"));
  // The next task's lock reaches the library again.
  EXPECT_EQ(DEV_STS_SUCCESS, m_dev->ResourceLock());
  EXPECT_EQ(2, devtest::Received(*m_feeder, "resourcelock"));
}

// A driver under WIA marks a device with a serial number online from its
// complete open; the host's session end leaves the device session open,
// which ends at the interface close and takes the marker with it.
TEST_F(Session, TheOnlineMarkerLivesUntilTheDeviceSessionEnds) {
  OpenInterface("simsimplex", false, false);
  m_database->ConfigSetString("callername", "wia", DB_CONFIG_TARGET_SCANNER);
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->SessionBegin(MessageProc));
  const std::string serial = m_database->ConfigEnumGetFirst("serialnumber", DB_CONFIG_TARGET_ADF)
                                 ? m_database->ConfigEnumGetFirst("serialnumber", DB_CONFIG_TARGET_ADF)
                                 : "";
  ASSERT_EQ("SIM00000010", serial) << "the device's serial number, as the stand-in reports it";
  const std::string online = m_dir / ("root/simsimplex/data/" + serial + "/online");
  ASSERT_TRUE(testsupport::FileExists(online)) << LogText();
  EXPECT_TRUE(HeldOpen(online));
  std::string output;
  ASSERT_EQ(0, testsupport::RunProgram({"python3", "-c",
                                        "import fcntl,os,sys\n"
                                        "fd=os.open(sys.argv[1],os.O_RDWR)\n"
                                        "try:\n"
                                        "  fcntl.lockf(fd,fcntl.LOCK_EX|fcntl.LOCK_NB); print('acquired')\n"
                                        "except OSError: print('refused')\n",
                                        online},
                                       &output));
  EXPECT_EQ("refused\n", output) << "another process sees the device open here";
  m_dev->InterfaceClose();
  EXPECT_EQ(1, devtest::Received(*m_feeder, "sessionend"));
  EXPECT_FALSE(testsupport::FileExists(online)) << "the marker outlived the device session";
  EXPECT_FALSE(HeldOpen(online)) << "the marker is still held locked";
}

// A session whose completion fails, here on a callback the device refuses,
// still releases the lock its begin took, with locking allowed again: the
// next task's lock reaches the library.
TEST_F(Session, AFailedCompletionReleasesTheLockAndAllowsItAgain) {
  OpenInterface("simsimplex", false, false);
  m_feeder->pfnAnswer("registercallback", "fail");
  EXPECT_EQ(DEV_STS_FAIL, m_dev->SessionBegin(MessageProc));
  EXPECT_TRUE(Logged("CompleteOpen: exiting, Report status failed from <registercallback>..."));
  EXPECT_EQ(1, devtest::Received(*m_feeder, "resourcelock"));
  EXPECT_EQ(1, devtest::Received(*m_feeder, "resourceunlock"));
  m_feeder->pfnAnswer(nullptr, nullptr);
  EXPECT_EQ(DEV_STS_SUCCESS, m_dev->ResourceLock());
  EXPECT_EQ(2, devtest::Received(*m_feeder, "resourcelock"));
}

TEST_F(Session, SkipResourceUnlockKeepsTheLockHeld) {
  OpenInterface("simsimplex", false, false);
  m_database->ConfigAdd("skipresourceunlock", DB_CONFIG_TARGET_SCANNER);
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->SessionBegin(MessageProc));
  EXPECT_EQ(0, devtest::Received(*m_feeder, "resourceunlock"));
}

class SessionRefused : public Session, public ::testing::WithParamInterface<const char*> {};

TEST_P(SessionRefused, ARefusedFeederSessionIsReturned) {
  OpenInterface("simsimplex", false, false);
  m_feeder->pfnAnswer("sessionbegin", GetParam());
  const EDEVSTS edevsts = m_dev->SessionBegin(MessageProc);
  EXPECT_NE(DEV_STS_SUCCESS, edevsts);
  EXPECT_STREQ(GetParam(), m_dev->GetLexiconStatus(edevsts));
  EXPECT_FALSE(m_feeder->pfnRegistered("imageavailable"));
  EXPECT_EQ(1, devtest::Received(*m_feeder, "resourcelock"));
  EXPECT_EQ(1, devtest::Received(*m_feeder, "resourceunlock")) << "the lock taken for the refused begin is kept";
}

INSTANTIATE_TEST_SUITE_P(Words, SessionRefused, ::testing::Values("busy", "notowner", "fail"));

// With a flatbed the feeder's session follows the flatbed's, whose own
// completion leaves the device offline until the feeder is online too: a
// feeder that refuses is still a refused session.
TEST_F(Session, ARefusedFeederBesideAFlatbedIsReturned) {
  OpenInterface("simduplex", false, true);
  ASSERT_EQ(DEV_FIRMWARE_BOTH, m_link->GetFirmware());
  testsupport::DeviceLibrary flatbed(m_system + "/simduplexflatbed/lib/device.so");
  m_feeder->pfnAnswer("sessionbegin", "busy");
  EXPECT_EQ(DEV_STS_BUSY, m_dev->SessionBegin(MessageProc));
  EXPECT_FALSE(m_database->ConfigExists("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER));
  // The device interface stays open for a retry; the lock taken for the
  // refused begin does not stay with it (the dropped flatbed's went with
  // its interface).
  EXPECT_EQ(1, devtest::Received(*m_feeder, "resourceunlock"));
  EXPECT_EQ(1, devtest::Received(flatbed, "interfaceclose"));
  EXPECT_EQ(1, devtest::Received(*m_feeder, "resourcelock"));
}

TEST_F(Session, AFlatbedThatFailsIsDroppedAndTheFeederOpens) {
  OpenInterface("simduplex", false, true);
  ASSERT_EQ(DEV_FIRMWARE_BOTH, m_link->GetFirmware());
  testsupport::DeviceLibrary flatbed(m_system + "/simduplexflatbed/lib/device.so");
  flatbed.pfnAnswer("sessionbegin", "fail");
  EXPECT_EQ(DEV_STS_SUCCESS, m_dev->SessionBegin(MessageProc));
  EXPECT_FALSE(m_database->ConfigExists("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER));
  EXPECT_EQ(DB_FIRMWARE_ADF, m_link->GetFirmware());
  EXPECT_TRUE(Logged("SessionBegin failed for the flatbed..."));
}

TEST_F(Session, ResourceSpanKeepsTheLockAcrossCommands) {
  OpenInterface("simsimplex", false, false);
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->SessionBegin(MessageProc));
  const int locks = devtest::Received(*m_feeder, "resourcelock");
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->ResourceBegin(false));
  EXPECT_EQ(DEV_STS_SUCCESS, m_dev->ResourceLock());
  m_dev->ResourceUnlock();
  EXPECT_EQ(locks, devtest::Received(*m_feeder, "resourcelock"));
  m_dev->ResourceEnd();
  EXPECT_EQ(1, devtest::Received(*m_feeder, "resourceend"));
  EXPECT_EQ(DEV_STS_SUCCESS, m_dev->ResourceLock());
  EXPECT_EQ(locks + 1, devtest::Received(*m_feeder, "resourcelock"));
}

}  // namespace
