// The scanner-service decision with the service stand-in, the probe mode,
// the installer test and the device-library configuration queries.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "os/os_cosdevicelist.h"
#include "os/os_cosfile.h"
#include "os/os_cosmem.h"
#include "os/os_cosusb.h"
#include "tests/os/test_cosusb_support.h"
#include "tests/support/process_namespace.h"

namespace {

// Gives each test its own configuration and service name, then asks for the service decision,
// mostly in forked children. The answers seen in the tests are 0 for the legacy path, 1 for the
// list path without a running service and 2 when the service runs.
class ScannerService : public DeviceAccessTest {
 protected:
  void SetUp() override {
    DeviceAccessTest::SetUp();
    mkdir((m_dir / "cfg").c_str(), 0755);
    mkdir((m_dir / "cfg/device").c_str(), 0755);
    Cfg(OS_CFGTAG_CONST_INI_SHARED, m_dir / "cfg/model1/const.ini");
    // The process id keeps test runs going on at the same time from meeting each other's service.
    // StartService passes the same name on, so the configured name and the running one agree.
    m_serviceName = "vsqsvc" + std::to_string(getpid());
    Cfg(OS_CFGTAG_SERVICENAME, m_serviceName, OS_CFGSECTION_BRAND);
  }

  void SharedForceProbe(const char* a_szValue) {
    testsupport::WriteFileText(m_dir / "cfg/device/const.ini",
                               std::string("[dsidentity]\nForceProbe=") + a_szValue + "\n");
  }

  std::string InstallService() { return InstallScannerService(m_dir / "system"); }

  bool StartService(testsupport::ChildProcess* a_pservice) {
    return StartScannerService(a_pservice, InstallService(), Lists(), m_serviceName, m_dir / "service.out");
  }

  // Runs the function in a child process, so that each case gets its own
  // once-per-process decision; its result is the child's exit status.
  static int InChild(const std::function<int()>& a_fn) {
    // Output still buffered at the fork would be copied into the child and could be written twice.
    fflush(nullptr);
    pid_t pid = fork();
    // _exit leaves out the exit handlers and static destructors that belong to the parent. Only
    // the low eight bits of the result survive, so a function run here must answer within 0 to
    // 255.
    if (pid == 0) _exit(a_fn());
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, which no exit status can equal, so a crash never passes
    // for an answer.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static int Decision() {
    return InChild([] { return (int)COsUsb::IsVsScannerServiceAvailable(false, nullptr); });
  }

  std::string m_serviceName;
};

}  // namespace

// A variable that is set wins over the ini file even when it is no number: "abc" gives 0 although
// the ini says 1. The last case has sixteen characters, of which fifteen are kept; the final 1 is
// cut off and the value becomes 0.
TEST_F(ScannerService, EnvironmentOverridesEveryConstIni) {
  struct Case {
    const char* szEnv;
    const char* szIni;
    int iAnswer;
    const char* szLogged;
  } cases[] = {
      {"0", "1", 0, "ForceProbe=0, legacy path"},
      {"1", "0", 1, "ForceProbe=1, force pnp.list path"},
      // Mode 2 looks at the device library, which does not use the service.
      {"2", "1", 0, "ForceProbe=2, we'll figure it out"},
      {nullptr, "1", 1, "force probe from const.ini...<1>"},
      {nullptr, "0", 0, "force probe from const.ini...<0>"},
      {"abc", "1", 0, "force probe from VSQ_FORCEPROBE...<abc>"},
      {"0000000000000001", "1", 0, "VSQ_FORCEPROBE...<000000000000000>"},
  };
  for (const Case& c : cases) {
    testsupport::ScopedEnv env("VSQ_FORCEPROBE", c.szEnv);
    SharedForceProbe(c.szIni);
    EXPECT_EQ(c.iAnswer, Decision()) << (c.szEnv ? c.szEnv : "(unset)") << " " << c.szIni;
    EXPECT_TRUE(Logged(c.szLogged)) << c.szLogged;
  }
}

TEST_F(ScannerService, WithoutAnyForceProbeTheLibraryDecides) {
  testsupport::ScopedEnv env("VSQ_FORCEPROBE", nullptr);
  // No const.ini has been written at this point, so the default 3 comes back, which leaves the
  // choice to the device library.
  EXPECT_EQ(3, GetForceProbe((m_dir / "cfg/device/const.ini").c_str()));
  EXPECT_EQ(0, Decision());
  EXPECT_TRUE(Logged("force probe default...<3>"));
  EXPECT_TRUE(Logged("Device DLL doesn't use vsscannerservice"));

  // A model folder name reads RootPath/<folder>/device/const.ini.
  mkdir((m_dir / "root/model7").c_str(), 0755);
  mkdir((m_dir / "root/model7/device").c_str(), 0755);
  testsupport::WriteFileText(m_dir / "root/model7/device/const.ini", "[dsidentity]\nForceProbe=5\n");
  // The value 5 comes back as written, and model8, which has no folder, falls back to the default
  // 3.
  EXPECT_EQ(5, GetForceProbe("model7"));
  EXPECT_EQ(3, GetForceProbe("model8"));
}

TEST_F(ScannerService, LaterAnswersFollowTheServiceAsItComesAndGoes) {
  testsupport::ScopedEnv env("VSQ_FORCEPROBE", "1");
  InstallService();
  // The child keeps its decision while the parent starts and stops the
  // service: one byte asks, one byte answers.
  int ask[2], answer[2];
  ASSERT_EQ(0, pipe(ask));
  ASSERT_EQ(0, pipe(answer));
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // The child must close its own copy of the asking end. While that stayed open, its read would
    // never report the end of the pipe and the loop would not finish.
    close(ask[1]);
    close(answer[0]);
    char step;
    while (read(ask[0], &step, 1) == 1) {
      char reply = (char)('0' + COsUsb::IsVsScannerServiceAvailable(false, nullptr));
      if (write(answer[1], &reply, 1) != 1) break;
    }
    _exit(0);
  }
  close(ask[0]);
  close(answer[1]);
  // Asks once and blocks until the child has answered, which keeps both processes in step. If the
  // read fails, reply stays '?' and matches no expected digit.
  auto next = [&]() {
    char reply = '?';
    EXPECT_EQ(1, write(ask[1], "?", 1));
    EXPECT_EQ(1, read(answer[0], &reply, 1));
    return reply;
  };
  EXPECT_EQ('1', next()) << "the first answer, forced";
  {
    // The block limits the service's life: the answer expected right after it is '1' again, so
    // leaving the scope has to stop the service.
    testsupport::ChildProcess service;
    ASSERT_TRUE(StartService(&service)) << testsupport::ReadFileText(m_dir / "service.out");
    EXPECT_EQ('2', next()) << "the service runs";
    // Its per-model list, read under its byte-0 lock, is a devicelist; a
    // rewrite shows the next generation.
    for (int generation = 1; generation <= 2; ++generation) {
      if (generation == 2) {
        kill(service.pid(), SIGHUP);
        // The signal only requests the rewrite. Reading before "ready 2" appears could still find
        // the first generation.
        ASSERT_TRUE(service.WaitForOutput(m_dir / "service.out", "ready 2", 10000));
      }
      char* text = nullptr;
      ASSERT_EQ(OS_STS_SUCCESS, COsFile::ReadFile((Lists() + "/model1.pnp.list").c_str(), &text, false, 0, nullptr,
                                                  1000));
      COsDeviceList list;
      EXPECT_EQ(OS_STS_SUCCESS, list.Load(false, text));
      // The buffer from ReadFile is the caller's to free. The list is read after this, so it must
      // not depend on the text once loaded.
      OsMemFree(text);
      OsUsbFind* record = list.LinkGetFirstAndLock("t", __FILE__, __LINE__, true);
      ASSERT_NE(nullptr, record);
      // The pid field carries the generation: 0x101 at first, 0x102 after the signal.
      EXPECT_EQ(0x100 + generation, record->lPid);
      list.LinkUnlock();
    }
  }
  EXPECT_EQ('1', next()) << "the service stopped";
  // Closing the asking end makes the child's read return 0, so it leaves its loop and exits. This
  // has to come before waitpid, which would otherwise wait forever.
  close(ask[1]);
  close(answer[0]);
  int status = 0;
  waitpid(pid, &status, 0);
}

TEST_F(ScannerService, ProcessThatIsTheServiceCountsAsRunning) {
  testsupport::ScopedEnv env("VSQ_FORCEPROBE", "3");
  Cfg(OS_CFGTAG_APPLICATION, "/opt/x/VsScannerService/VsScannerService");
  EXPECT_EQ(0, Decision()) << "no program installed";
  InstallService();
  // No service was started here; the application path set above is enough for the answer 2, once
  // the program is installed.
  EXPECT_EQ(2, Decision());
  // The lists folder is made by the online test.
  EXPECT_TRUE(testsupport::FileExists(Lists()));
}

// The wizard's name is the installer's own, not one a test can choose: the
// test runs in a process namespace of its own, where only its own wizard is
// seen, and only there.
TEST_F(ScannerService, InstallerFoundByItsProcessName) {
  RUN_IN_OWN_PROCESS_NAMESPACE();
  // Starts at a value other than 0 to show that an unsuccessful search writes 0 itself.
  unsigned long pid = 99;
  EXPECT_FALSE(COsUsb::IsInstallerRunning(0, &pid));
  EXPECT_EQ(0u, pid);
  EXPECT_FALSE(COsUsb::IsInstallerRunning(1, &pid));
  EXPECT_EQ(0u, pid);
  testsupport::NamedProcess wizard("set_up_wizard.exe");
  EXPECT_TRUE(COsUsb::IsInstallerRunning(1, &pid));
  EXPECT_EQ((unsigned long)wizard.Pid(), pid);
  // Mode 2 does not report the wizard that modes 1 and 3 find, and it replaces the pid left by the
  // earlier call with 0.
  EXPECT_FALSE(COsUsb::IsInstallerRunning(2, &pid));
  EXPECT_EQ(0u, pid);
  EXPECT_TRUE(COsUsb::IsInstallerRunning(3, nullptr));
}

TEST_F(ScannerService, LibraryConfigurationQueries) {
  for (const char* library : {"", "/no/such/device.so"}) {
    // A library that cannot be used still yields an allocated empty string instead of null, and
    // the caller frees it.
    char* text = COsUsb::DeviceConfig(library);
    ASSERT_NE(nullptr, text) << library;
    EXPECT_STREQ("", text);
    OsMemFree(text);
  }
  // The bogus pointer and the two true flags show that the query writes all three outputs even
  // when it answers false.
  char* config = reinterpret_cast<char*>(1);
  bool network = true, family = true;
  EXPECT_FALSE(COsDeviceList::IsVsScannerServiceSupported("/no/such/device.so", &config, &network, &family));
  ASSERT_NE(nullptr, config);
  EXPECT_STREQ("", config);
  OsMemFree(config);
  EXPECT_FALSE(network);
  EXPECT_FALSE(family);

  EXPECT_TRUE(UseNewPnpList(nullptr));
  const char* text = "<folder>model1</folder><usenewpnplist>true</usenewpnplist>";
  {
    testsupport::ScopedEnv env("VSQ_FORCEPROBE", "0");
    // The variable set to 0 overrides the tag in the text; with it unset, below, the tag decides,
    // and a text without the tag means false.
    EXPECT_FALSE(UseNewPnpList(text));
  }
  testsupport::ScopedEnv env("VSQ_FORCEPROBE", nullptr);
  EXPECT_TRUE(UseNewPnpList(text));
  EXPECT_FALSE(UseNewPnpList("<folder>model1</folder>"));
}

TEST_F(ScannerService, ThreadsAskingAtOnceGetOneAnswer) {
  // The decision of this process, made here for the first time.
  testsupport::ScopedEnv env("VSQ_FORCEPROBE", "1");
  std::atomic<bool> go{false};
  // 99 is no valid answer, so a thread that stored nothing would show up in the set below. Each
  // thread writes its own element, so no lock is needed.
  std::vector<unsigned int> answers(10, 99);
  std::vector<std::thread> threads;
  for (int i = 0; i < 10; ++i)
    threads.emplace_back([&go, &answers, i] {
      while (!go) std::this_thread::yield();
      answers[i] = COsUsb::IsVsScannerServiceAvailable(false, nullptr);
    });
  // Releases the waiting threads together, to make their first calls overlap as far as possible.
  go = true;
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(std::set<unsigned int>{1}, std::set<unsigned int>(answers.begin(), answers.end()));
}
