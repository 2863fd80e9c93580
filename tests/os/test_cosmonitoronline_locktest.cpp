// The online check of the scanner service when the lock test itself fails
// (a file system without record locks answers ENOLCK): that is no lock held
// by the service, so the answer is offline.  The failure is made, in this
// program only, by an fcntl of its own in front of the C library's.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdarg.h>
#include <unistd.h>

#include <string>

#include "os/os_cosmonitoronline.h"
#include "tests/os/test_cosmonitor_support.h"

namespace {

thread_local bool t_blLocksFail = false;

using Fcntl = int (*)(int, int, ...);

int Forward(const char* a_szName, int a_fd, int a_cmd, void* a_pvArg) {
  static const Fcntl s_pfnFcntl = reinterpret_cast<Fcntl>(dlsym(RTLD_NEXT, "fcntl"));
  static const Fcntl s_pfnFcntl64 = reinterpret_cast<Fcntl>(dlsym(RTLD_NEXT, "fcntl64"));
  if (t_blLocksFail && (a_cmd == F_SETLK || a_cmd == F_OFD_SETLK)) {
    errno = ENOLCK;
    return -1;
  }
  Fcntl real = (a_szName[5] && s_pfnFcntl64) ? s_pfnFcntl64 : s_pfnFcntl;
  return real(a_fd, a_cmd, a_pvArg);
}

}  // namespace

extern "C" int fcntl(int a_fd, int a_cmd, ...) {
  va_list list;
  va_start(list, a_cmd);
  void* arg = va_arg(list, void*);
  va_end(list);
  return Forward("fcntl", a_fd, a_cmd, arg);
}

extern "C" int fcntl64(int a_fd, int a_cmd, ...) {
  va_list list;
  va_start(list, a_cmd);
  void* arg = va_arg(list, void*);
  va_end(list);
  return Forward("fcntl64", a_fd, a_cmd, arg);
}

namespace {

class OnlineLockTest : public MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    Cfg(OS_CFGTAG_APPLICATION, "/usr/bin/scanapp");
    m_serviceName = "vsqlocktest" + std::to_string(getpid());
    Cfg(OS_CFGTAG_SERVICENAME, m_serviceName, OS_CFGSECTION_BRAND);
  }
  std::string m_serviceName;
};

TEST_F(OnlineLockTest, ALockTestThatFailsIsNoServiceHoldingTheLock) {
  testsupport::ChildProcess service;
  ASSERT_TRUE(service.Start({"bash", "-c", "exec -a " + m_serviceName + " sleep 60"}, m_dir / "service.out"));
  COsMonitorOnline client(OS_USBMONITORMODE_CALLBACK);  // makes the lists folder
  testsupport::WriteFileText(Lists() + "/online", "");
  ASSERT_TRUE(testsupport::FileExists(Lists() + "/online"));
  t_blLocksFail = true;
  bool online = client.IsOnline();
  t_blLocksFail = false;
  EXPECT_FALSE(online) << "a failed lock test was taken for the service's lock";
  EXPECT_TRUE(Logged("vsscannerservice is offline..."));
}

}  // namespace
