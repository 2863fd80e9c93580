// The scanner service's online marker: the service's lock on byte 0 of
// its online file, and what other processes see of it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "os/os_cosmonitoronline.h"
#include "tests/os/test_cosmonitor_support.h"

namespace {

// Holds a write lock on byte 0 of a file, as a foreign service would, and
// says so; or tries to take it and says whether it could.
const char kLocker[] =
    "import fcntl, os, sys, time\n"
    "os.makedirs(os.path.dirname(sys.argv[2]), exist_ok=True)\n"
    "fd = os.open(sys.argv[2], os.O_RDWR | os.O_CREAT, 0o644)\n"
    "try:\n"
    "    fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, 0)\n"
    "    print('locked', flush=True)\n"
    "except OSError:\n"
    "    print('refused', flush=True)\n"
    "    sys.exit(0)\n"
    "if sys.argv[1] == 'hold':\n"
    "    time.sleep(60)\n";

class OnlineMarker : public MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    Cfg(OS_CFGTAG_APPLICATION, "/usr/bin/scanapp");
    m_serviceName = "vsqonline" + std::to_string(getpid());
    Cfg(OS_CFGTAG_SERVICENAME, m_serviceName, OS_CFGSECTION_BRAND);
    testsupport::WriteFileText(m_dir / "locker.py", kLocker);
  }

  std::string Online() { return Lists() + "/online"; }

  // A process that the service name finds, holding the lock or not.
  bool StartService(testsupport::ChildProcess* a_pchild, bool a_blHold) {
    std::string out = m_dir / "service.out";
    if (a_blHold)
      return a_pchild->Start({"python3", m_dir / "locker.py", "hold", Online(), m_serviceName}, out) &&
             a_pchild->WaitForOutput(out, "locked", 10000);
    return a_pchild->Start({"bash", "-c", "exec -a " + m_serviceName + " sleep 60"}, out);
  }

  std::string TryLock() {
    std::string out;
    testsupport::RunProgram({"python3", m_dir / "locker.py", "try", Online()}, &out);
    return out;
  }

  std::string m_serviceName;
};

TEST_F(OnlineMarker, ServiceHoldsTheLockFromSetOnlineToSetOffline) {
  COsMonitorOnline service(OS_USBMONITORMODE_SERVICE);
  EXPECT_FALSE(service.IsOnline()) << "offline until it says otherwise";
  EXPECT_FALSE(testsupport::FileExists(Online()));
  service.SetOnline();
  EXPECT_TRUE(service.IsOnline());
  EXPECT_EQ("refused\n", TryLock());
  service.SetOnline();
  EXPECT_TRUE(Logged("We're already online..."));
  EXPECT_EQ("refused\n", TryLock()) << "the first lock stays in force";
  service.SetOffline();
  EXPECT_FALSE(service.IsOnline());
  EXPECT_FALSE(testsupport::FileExists(Online()));

  COsMonitorOnline client(OS_USBMONITORMODE_CALLBACK);
  client.SetOnline();
  client.SetOffline();
  EXPECT_TRUE(Logged("Mode should be monitor...3"));
}

TEST_F(OnlineMarker, OtherProcessesSeeTheServiceThroughItsLock) {
  COsMonitorOnline client(OS_USBMONITORMODE_CALLBACK);
  // No service process: false without touching the file.
  EXPECT_FALSE(client.IsOnline());
  EXPECT_FALSE(testsupport::FileExists(Online()));
  EXPECT_TRUE(Logged("vsscannerservice is offline..."));
  {
    testsupport::ChildProcess service;
    ASSERT_TRUE(StartService(&service, true));
    EXPECT_TRUE(client.IsOnline());
    COsMonitorOnline filter(OS_USBMONITORMODE_FILTER);
    EXPECT_TRUE(filter.IsOnline());
  }
  {
    // The process runs, the file is there, nobody holds the lock.
    testsupport::ChildProcess service;
    ASSERT_TRUE(StartService(&service, false));
    testsupport::WriteFileText(Online(), "");
    EXPECT_FALSE(client.IsOnline());
  }
}

// A FIFO put where the marker belongs is no marker: the test neither waits
// on it for a writer nor takes it for the service.
TEST_F(OnlineMarker, AFifoAsTheMarkerIsOfflineWithoutWaitingOnIt) {
  testsupport::ChildProcess service;
  ASSERT_TRUE(StartService(&service, false));
  COsMonitorOnline client(OS_USBMONITORMODE_CALLBACK);
  ASSERT_EQ(0, mkfifo(Online().c_str(), 0600));
  bool online = true;
  EXPECT_TRUE(testsupport::EndsWithoutAWriterOf([&] { online = client.IsOnline(); }, Online()))
      << "the online test waited on the FIFO";
  EXPECT_FALSE(online);
}

TEST_F(OnlineMarker, UnrecognizedModesAreNeverOnline) {
  testsupport::ChildProcess service;
  ASSERT_TRUE(StartService(&service, true));
  for (int mode : {0, 5}) {
    COsMonitorOnline online((EOSUSBMONITORMODE)mode);
    EXPECT_FALSE(online.IsOnline()) << mode;
    EXPECT_TRUE(Logged("Unrecognized monitor mode..." + std::to_string(mode)));
  }
}

TEST_F(OnlineMarker, TheServiceProcessAnswersFromItsOwnState) {
  Cfg(OS_CFGTAG_APPLICATION, "/opt/x/VsScannerService");
  COsMonitorOnline client(OS_USBMONITORMODE_CALLBACK);
  EXPECT_TRUE(client.IsOnline()) << "no file test inside the service";
  EXPECT_FALSE(testsupport::FileExists(Online()));
}

TEST_F(OnlineMarker, ThreadWaitingInIsOnlineEndsWhenTheObjectGoes) {
  // The test program itself stands for the service's process; the file
  // never appears, so the test waits until the object is destroyed.
  std::string self = testsupport::ReadFileText("/proc/self/comm");
  self.erase(self.find_last_not_of("\n") + 1);
  Cfg(OS_CFGTAG_SERVICENAME, self, OS_CFGSECTION_BRAND);
  auto* client = new COsMonitorOnline(OS_USBMONITORMODE_CALLBACK);
  std::atomic<int> answer{-1};
  std::thread waiter([&] { answer = client->IsOnline() ? 1 : 0; });
  // Destroyed once the test is under way: it gives up at its next step.
  for (int waited = 0; waited < 30000 && !Logged("COsMonitorOnline::IsOnline: testing"); waited += 10) usleep(10000);
  ASSERT_TRUE(Logged("COsMonitorOnline::IsOnline: testing")) << "the test never began";
  delete client;
  waiter.join();
  EXPECT_EQ(0, answer.load());
}

}  // namespace
