// The scanner-service program stand-in running the library's monitor in
// service mode, with the udevadm and lsusb stand-ins laid over the system's
// programs in a private mount namespace.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "os/os_cosmonitoronline.h"
#include "tests/os/test_cosmonitorcache_support.h"
#include "tests/os/test_cosusbmonitor_support.h"

namespace {

class ServiceProgram : public MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    // The program's layout: the override root is the test's folder.
    testsupport::WriteFileText(m_dir / "override.ini", "[main]\nroot=" + m_dir.path() + "\n");
    m_env.emplace_back("VSQ_OVERRIDEINI", (m_dir / "override.ini").c_str());
    m_common = m_dir / "var/velmora/common";
    m_system = m_dir / "opt/velmora";
    m_lists = m_common + "/vsscannerservice/lists";
    m_filters = m_common + "/vsscannerservice/filters";
    testsupport::RunProgram({"mkdir", "-p", m_system, m_filters}, nullptr);
    // This process looks at the program's lists as any client does.
    Cfg(OS_CFGTAG_ROOTCOMMONDIRECTORYSHARED, m_common);
    Cfg(OS_CFGTAG_SERVICENAME, "vsscannerservice", OS_CFGSECTION_BRAND);
    Cfg(OS_CFGTAG_APPLICATION, "/usr/bin/scanapp");
  }

  bool ToolsUsable() {
    std::string out;
    return testsupport::RunProgram({MonitorTool("with-monitortools"), "true"}, &out) == 0;
  }

  // Started with its standard input on a FIFO that the test writes.
  bool Start(testsupport::ChildProcess* a_pchild) {
    std::string input = m_dir / "input.fifo";
    if (mkfifo(input.c_str(), 0600) != 0) return false;
    m_input = open(input.c_str(), O_RDWR | O_CLOEXEC);
    std::string program = BuiltBesideDriver("sim/scannersvc/vsscannerservice/vsscannerservice");
    std::string command = "exec '" + MonitorTool("with-monitortools") + "' '" + program + "' --filters '" +
                          m_filters + "' < '" + input + "'";
    return m_input >= 0 && a_pchild->Start({"bash", "-c", command}, Output()) &&
           a_pchild->WaitForOutput(Output(), "started", 30000);
  }

  // The simulated duplex model installed with its filter, then the program
  // started.
  bool StartWithTheDuplexModel(testsupport::ChildProcess* a_pchild) {
    mkdir((m_system + "/simduplex").c_str(), 0755);
    if (!testsupport::InstallDeviceLibrary(m_system, "simduplex", "device")) return false;
    testsupport::WriteFileText(m_filters + "/simduplex.filter", UsbFilter("simduplex"));
    return Start(a_pchild);
  }

  void TearDown() override {
    if (m_input >= 0) close(m_input);
    MonitorTest::TearDown();
  }

  std::string Output() { return m_dir / "service.out"; }
  bool InLists(const std::string& a_name) { return testsupport::FileExists(m_lists + "/" + a_name); }

  std::string m_common, m_system, m_lists, m_filters;
  int m_input = -1;
};

TEST_F(ServiceProgram, RunsTheMonitorFromStartToStop) {
  if (!ToolsUsable()) GTEST_SKIP() << "no private mount namespace with overlays here (root needed)";
  testsupport::ChildProcess service;
  ASSERT_TRUE(StartWithTheDuplexModel(&service)) << testsupport::ReadFileText(Output());
  EXPECT_NE(std::string::npos, testsupport::ReadFileText(Output()).find("filterload success"));

  // The scanner lsusb lists, with its model folder merged in.
  std::string usb = testsupport::ReadFileText(m_lists + "/usb.list");
  EXPECT_EQ(1u, testsupport::CountOf(usb, "<device>")) << usb;
  EXPECT_NE(std::string::npos, usb.find("<folder><![CDATA[simduplex]]></folder>"));
  std::string out;
  EXPECT_EQ(0, testsupport::RunProgram({"xmllint", "--noout", m_lists + "/usb.list"}, &out)) << out;
  EXPECT_TRUE(InLists("simduplex.pnp.list"));

  // Its write lock on byte 0 of the online file, as others see it.
  std::string locks;
  testsupport::RunProgram({"lslocks", "--noheadings", "--raw", "-o", "PID,MODE,START,END,PATH"}, &locks);
  EXPECT_NE(std::string::npos, locks.find(std::to_string(service.pid()) + " WRITE 0 0 " + m_lists + "/online"))
      << locks;
  testsupport::WriteFileText(m_dir / "try.py",
                             "import fcntl, os, sys\nfd = os.open(sys.argv[1], os.O_RDWR)\ntry:\n"
                             "    fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, 0)\n    print('locked')\n"
                             "except OSError:\n    print('refused')\n");
  testsupport::RunProgram({"python3", m_dir / "try.py", m_lists + "/online"}, &out);
  EXPECT_EQ("refused\n", out);
  COsMonitorOnline client(OS_USBMONITORMODE_CALLBACK);
  EXPECT_TRUE(client.IsOnline());

  // A user change, and a filter written again, which reloads every filter.
  ASSERT_EQ(18, write(m_input, "user true 7 alice\n", 18));
  EXPECT_TRUE(service.WaitForOutput(Output(), "user alice", 30000));
  testsupport::WriteFileText(m_filters + "/simduplex.filter", UsbFilter("simduplex"));
  EXPECT_TRUE(service.WaitForOutput(Output(), "reloaded", 30000));

  // SIGTERM: the service's files go with it.
  testsupport::WriteFileText(m_lists + "/simduplex.events", "{}");
  kill(service.pid(), SIGTERM);
  ASSERT_TRUE(service.WaitForOutput(Output(), "stopped", 30000));
  for (const char* name : {"online", "usb.list", "simduplex.pnp.list", "simduplex.events"})
    EXPECT_FALSE(InLists(name)) << name;
}

// A filter written by one client's handshake changes only what it names:
// the service is not restarted, and another model's scanner, list and
// online marker stay as they were.  A model's own filter bounced empty and
// back takes its scanner away and brings it back from the USB source.
TEST_F(ServiceProgram, AFilterWrittenChangesOnlyWhatItNames) {
  if (!ToolsUsable()) GTEST_SKIP() << "no private mount namespace with overlays here (root needed)";
  testsupport::ChildProcess service;
  ASSERT_TRUE(StartWithTheDuplexModel(&service)) << testsupport::ReadFileText(Output());
  const std::string list = m_lists + "/simduplex.pnp.list";
  auto listed = [&] { return InLists("simduplex.pnp.list") && testsupport::ReadFileText(list).find("A0001234") != std::string::npos; };
  ASSERT_TRUE(Eventually(listed)) << testsupport::ReadFileText(Output());
  struct stat before = {}, onlineBefore = {};
  ASSERT_EQ(0, stat(list.c_str(), &before));
  ASSERT_EQ(0, stat((m_lists + "/online").c_str(), &onlineBefore));
  std::string text = testsupport::ReadFileText(list);

  testsupport::WriteFileText(m_filters + "/other.filter", UsbFilter("other", "0x299"));
  ASSERT_TRUE(service.WaitForOutput(Output(), "reloaded other", 30000)) << testsupport::ReadFileText(Output());
  struct stat after = {}, onlineAfter = {};
  ASSERT_EQ(0, stat(list.c_str(), &after)) << "the scanner's list is still there";
  ASSERT_EQ(0, stat((m_lists + "/online").c_str(), &onlineAfter)) << "the service stayed online";
  EXPECT_EQ(before.st_ino, after.st_ino) << "the other model's list was not written again";
  EXPECT_EQ(text, testsupport::ReadFileText(list));
  EXPECT_EQ(onlineBefore.st_ino, onlineAfter.st_ino) << "the service was not restarted";

  testsupport::WriteFileText(m_filters + "/simduplex.filter", "<devicelist></devicelist>");
  EXPECT_TRUE(Eventually([&] { return !listed(); })) << testsupport::ReadFileText(list);
  testsupport::WriteFileText(m_filters + "/simduplex.filter", UsbFilter("simduplex"));
  EXPECT_TRUE(Eventually(listed)) << testsupport::ReadFileText(Output());
  std::string out;
  EXPECT_EQ(0, testsupport::RunProgram({"xmllint", "--noout", list}, &out)) << out;
  kill(service.pid(), SIGTERM);
  ASSERT_TRUE(service.WaitForOutput(Output(), "stopped", 30000));
}

TEST_F(ServiceProgram, WithoutAnyModelItAsksForUninstallAndStaysOffline) {
  if (!ToolsUsable()) GTEST_SKIP() << "no private mount namespace with overlays here (root needed)";
  testsupport::ChildProcess service;
  ASSERT_TRUE(Start(&service)) << testsupport::ReadFileText(Output());
  EXPECT_NE(std::string::npos, testsupport::ReadFileText(Output()).find("filterload uninstall"));
  EXPECT_FALSE(InLists("online"));
}

}  // namespace
