// The scanner-service program stand-in running the library's monitor in
// service mode, with the udevadm and lsusb stand-ins laid over the system's
// programs in a private mount namespace.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "os/os_cosfile.h"
#include "os/os_cosmem.h"
#include "os/os_cosmonitor.h"
#include "os/os_cosmonitoronline.h"
#include "tests/os/test_cosmonitorcache_support.h"
#include "tests/os/test_cosusbmonitor_support.h"
#include "tests/support/hostile_names.h"
#include "tests/support/replaced_file.h"

namespace {

// The command lines of a process's children, whichever of its threads
// started them.
std::vector<std::string> ChildCommands(int a_iPid) {
  std::vector<std::string> commands;
  std::string tasks = "/proc/" + std::to_string(a_iPid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return commands;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::string children = testsupport::ReadFileText(tasks + "/" + entry->d_name + "/children");
    for (size_t at = 0, end; at < children.size(); at = end + 1) {
      end = children.find(' ', at);
      if (end == std::string::npos) end = children.size();
      if (end == at) continue;
      std::string command = testsupport::ReadFileText("/proc/" + children.substr(at, end - at) + "/cmdline");
      for (char& c : command)
        if (c == '\0') c = ' ';
      commands.push_back(command);
    }
  }
  closedir(dir);
  return commands;
}

// Whether one of the process's open files holds the write lock on byte 0
// of the file.  The lock belongs to the open file, not to the process, so
// the kernel tells its holder with the descriptor ("lock:" lines of
// /proc/PID/fdinfo), the file named by its inode.
bool HoldsWriteLockOnByteZero(int a_iPid, const std::string& a_path) {
  struct stat st;
  if (stat(a_path.c_str(), &st) != 0) return false;
  const std::string file = ":" + std::to_string((unsigned long)st.st_ino) + " 0 0";
  const std::string folder = "/proc/" + std::to_string(a_iPid) + "/fdinfo";
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  bool held = false;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string info = testsupport::ReadFileText(folder + "/" + entry->d_name);
    for (size_t at = info.find("lock:"); at != std::string::npos && !held; at = info.find("lock:", at + 1)) {
      const std::string line = info.substr(at, info.find('\n', at) - at);
      held = line.find(" WRITE ") != std::string::npos && line.size() >= file.size() &&
             line.compare(line.size() - file.size(), file.size(), file) == 0;
    }
  }
  closedir(dir);
  return held;
}

// A client of the service in callback mode, as a driver process runs one:
// what its callback and its connection callback were told.
class Client {
 public:
  Client()
      : m_monitor(OS_USBMONITORMODE_CALLBACK, nullptr, "client", &Client::Text, this, false, nullptr, 0, true, false) {
    m_monitor.MonitorNewPnpListSetCallback(&Client::Connection, this, nullptr);
  }
  ~Client() { m_monitor.MonitorStop(); }
  bool Start() { return m_monitor.IsValid() && m_monitor.MonitorStart(false); }
  // The events in order: "connected" and "disconnected" from the callback
  // texts, 1 (arrival) and 2 (removal) from the connection callback.
  std::vector<std::string> Texts() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_texts;
  }
  std::vector<unsigned> Connections() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_connections;
  }

 private:
  static int Text(const char* a_szText, void* a_pv) {
    Client* self = static_cast<Client*>(a_pv);
    std::string text = a_szText;
    for (const char* event : {"connected", "disconnected"})
      if (text.find(std::string("<event>") + event + "</event>") != std::string::npos) {
        std::lock_guard<std::mutex> guard(self->m_mutex);
        self->m_texts.push_back(event);
      }
    return 0;
  }
  // The record carries the registered argument at byte 16 and the event
  // at byte 368.
  static EOSSTS Connection(void* a_pvRecord) {
    const unsigned char* record = static_cast<const unsigned char*>(a_pvRecord);
    Client* self = nullptr;
    uint32_t event = 0;
    memcpy(&self, record + 16, sizeof self);
    memcpy(&event, record + 368, sizeof event);
    std::lock_guard<std::mutex> guard(self->m_mutex);
    self->m_connections.push_back(event);
    return OS_STS_SUCCESS;
  }

  std::mutex m_mutex;
  std::vector<std::string> m_texts;
  std::vector<unsigned> m_connections;
  COsMonitor m_monitor;
};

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
    if (!InstallTheDuplexModel()) return false;
    testsupport::WriteFileText(m_filters + "/simduplex.filter", UsbFilter("simduplex"));
    return Start(a_pchild);
  }

  // The simulated duplex model installed, its library's device list
  // replaced when one is given.
  bool InstallTheDuplexModel(const std::string& a_deviceConfig = "") {
    mkdir((m_system + "/simduplex").c_str(), 0755);
    if (!testsupport::InstallDeviceLibrary(m_system, "simduplex", "device")) return false;
    if (a_deviceConfig.empty()) return true;
    std::string library = m_system + "/simduplex/lib/device.so";
    COsResource resource;
    return resource.Update(library.c_str(), "DEVICECONFIG", OS_RESOURCETYPE_FILE, a_deviceConfig.size(),
                           const_cast<char*>(a_deviceConfig.data()), 0, nullptr) == OS_STS_SUCCESS;
  }

  void TearDown() override {
    if (m_input >= 0) close(m_input);
    MonitorTest::TearDown();
  }

  // A file of the service as its readers read it: whole, under the byte-0
  // lock, waited for as long as they wait (10 s); empty when it cannot be
  // read.
  static std::string Locked(const std::string& a_path) {
    char* text = nullptr;
    unsigned long size = 0;
    if (COsFile::ReadFile(a_path.c_str(), &text, true, 0, &size, 10000) != OS_STS_SUCCESS) return "";
    std::string result(text, size);
    OsMemFree(text);
    return result;
  }
  std::string ListText(const std::string& a_name) { return Locked(m_lists + "/" + a_name); }

  std::string Output() { return m_dir / "service.out"; }
  std::string OutputText() { return testsupport::ReadFileText(Output()); }
  bool InLists(const std::string& a_name) { return testsupport::FileExists(m_lists + "/" + a_name); }
  bool InFilters(const std::string& a_name) { return testsupport::FileExists(m_filters + "/" + a_name); }
  // The scanner of the lsusb and udevadm stand-ins in the model's list.
  bool Listed() {
    return InLists("simduplex.pnp.list") &&
           ListText("simduplex.pnp.list").find("A0001234") != std::string::npos;
  }
  void Stop(testsupport::ChildProcess* a_pchild) {
    kill(a_pchild->pid(), SIGTERM);
    EXPECT_TRUE(a_pchild->WaitForOutput(Output(), "stopped", 30000)) << OutputText();
  }
  // The program has ended: gone, or a zombie until this process reaps it.
  bool Ended(const testsupport::ChildProcess& a_child) {
    const std::string state = "/proc/" + std::to_string(a_child.pid()) + "/stat";
    return Eventually([&] {
      std::string stat = testsupport::ReadFileText(state);
      return stat.empty() || stat.find(") Z ") != std::string::npos;
    });
  }

  std::string m_common, m_system, m_lists, m_filters;
  int m_input = -1;
};

TEST_F(ServiceProgram, RunsTheMonitorFromStartToStop) {
  if (!ToolsUsable()) GTEST_SKIP() << "no private mount namespace with overlays here (root needed)";
  testsupport::ChildProcess service;
  ASSERT_TRUE(StartWithTheDuplexModel(&service)) << testsupport::ReadFileText(Output());
  EXPECT_NE(std::string::npos, testsupport::ReadFileText(Output()).find("filterload success"));

  // The scanner lsusb lists, with its model folder merged in.
  std::string usb = ListText("usb.list");
  EXPECT_EQ(1u, testsupport::CountOf(usb, "<device>")) << usb;
  EXPECT_NE(std::string::npos, usb.find("<folder><![CDATA[simduplex]]></folder>"));
  std::string out;
  EXPECT_EQ(0, testsupport::RunProgram({"xmllint", "--noout", m_lists + "/usb.list"}, &out)) << out;
  EXPECT_TRUE(InLists("simduplex.pnp.list"));

  // Its write lock on byte 0 of the online file, as others see it.
  EXPECT_TRUE(HoldsWriteLockOnByteZero(service.pid(), m_lists + "/online"));
  testsupport::WriteFileText(m_dir / "try.py",
                             "import fcntl, os, sys\nfd = os.open(sys.argv[1], os.O_RDWR)\ntry:\n"
                             "    fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, 0)\n    print('locked')\n"
                             "except OSError:\n    print('refused')\n");
  testsupport::RunProgram({"python3", m_dir / "try.py", m_lists + "/online"}, &out);
  EXPECT_EQ("refused\n", out);
  COsMonitorOnline client(OS_USBMONITORMODE_CALLBACK);
  EXPECT_TRUE(client.IsOnline());

  // A user change, and a filter whose text changed, which builds the
  // monitor anew.
  ASSERT_EQ(18, write(m_input, "user true 7 alice\n", 18));
  EXPECT_TRUE(service.WaitForOutput(Output(), "user alice", 30000));
  testsupport::WriteFileText(m_filters + "/simduplex.filter", UsbFilter("simduplex") + "\n");
  EXPECT_TRUE(service.WaitForOutput(Output(), "reloaded", 30000));
  EXPECT_TRUE(Eventually([&] { return Listed(); })) << OutputText();

  // SIGTERM: the service's files go with it.
  testsupport::WriteFileText(m_lists + "/simduplex.events", "{}");
  kill(service.pid(), SIGTERM);
  ASSERT_TRUE(service.WaitForOutput(Output(), "stopped", 30000));
  for (const char* name : {"online", "usb.list", "simduplex.pnp.list", "simduplex.events"})
    EXPECT_FALSE(InLists(name)) << name;
}

// A client's handshake that writes its filter again as it was disconnects
// nobody: the program builds nothing anew, the model's list and the online
// marker stay the same files, and the client hears of no removal or
// arrival.  A filter whose text changed builds the monitor anew.
TEST_F(ServiceProgram, AFilterWrittenAgainUnchangedRebuildsNothing) {
  if (!ToolsUsable()) GTEST_SKIP() << "no private mount namespace with overlays here (root needed)";
  Cfg(OS_CFGTAG_ROOTCOMMONDIRECTORY, m_common);
  Cfg(OS_CFGTAG_MODELDIRECTORYREAL, "simduplex");
  Client client;
  ASSERT_TRUE(client.Start());
  testsupport::ChildProcess service;
  ASSERT_TRUE(StartWithTheDuplexModel(&service)) << OutputText();
  ASSERT_TRUE(Eventually([&] { return Listed(); })) << OutputText();
  ASSERT_TRUE(Eventually([&] { return !client.Connections().empty(); })) << "the client hears of the scanner";
  const std::vector<std::string> texts = client.Texts();
  const std::vector<unsigned> connections = client.Connections();
  EXPECT_EQ(std::vector<std::string>{"connected"}, texts);
  EXPECT_EQ(std::vector<unsigned>{1}, connections);
  const std::string list = m_lists + "/simduplex.pnp.list", online = m_lists + "/online";
  struct stat listBefore = {}, onlineBefore = {};
  ASSERT_EQ(0, stat(list.c_str(), &listBefore));
  ASSERT_EQ(0, stat(online.c_str(), &onlineBefore));
  const std::string listText = testsupport::ReadFileText(list);

  testsupport::WriteFileText(m_filters + "/simduplex.filter", UsbFilter("simduplex"));
  ASSERT_TRUE(service.WaitForOutput(Output(), "unchanged simduplex.filter", 30000)) << OutputText();
  EXPECT_EQ(std::string::npos, OutputText().find("reloaded")) << OutputText();
  struct stat listAfter = {}, onlineAfter = {};
  ASSERT_EQ(0, stat(list.c_str(), &listAfter)) << "the scanner's list is still there";
  ASSERT_EQ(0, stat(online.c_str(), &onlineAfter)) << "the service stayed online";
  EXPECT_EQ(listBefore.st_ino, listAfter.st_ino);
  EXPECT_EQ(listBefore.st_mtim.tv_sec, listAfter.st_mtim.tv_sec);
  EXPECT_EQ(listBefore.st_mtim.tv_nsec, listAfter.st_mtim.tv_nsec) << "the list was not written again";
  EXPECT_EQ(listText, testsupport::ReadFileText(list));
  EXPECT_EQ(onlineBefore.st_ino, onlineAfter.st_ino) << "the monitor was not built anew";
  EXPECT_EQ(texts, client.Texts()) << "no removal, no arrival";
  EXPECT_EQ(connections, client.Connections()) << "no removal, no arrival";

  testsupport::WriteFileText(m_filters + "/simduplex.filter", UsbFilter("simduplex") + "\n");
  ASSERT_TRUE(service.WaitForOutput(Output(), "reloaded", 30000)) << OutputText();
  EXPECT_EQ(2u, testsupport::CountOf(OutputText(), "filterload success")) << "the monitor was built anew";
  EXPECT_TRUE(Eventually([&] { return InLists("online"); })) << OutputText();
  EXPECT_TRUE(Eventually([&] { return Listed(); })) << OutputText();
  std::string out;
  EXPECT_EQ(0, testsupport::RunProgram({"xmllint", "--noout", list}, &out)) << out;
  Stop(&service);
}

// A filter of the model's name in another case is another model's: one
// that is not installed, so the rebuild it brings deletes it as stale.  The
// model's own scanner stays listed, also when it is unplugged and plugged
// in again.
TEST_F(ServiceProgram, AFilterNamedInAnotherCaseLeavesTheModelListed) {
  if (!ToolsUsable()) GTEST_SKIP() << "no private mount namespace with overlays here (root needed)";
  ASSERT_NO_FATAL_FAILURE(MakeUdevFifo());
  testsupport::ChildProcess service;
  ASSERT_TRUE(StartWithTheDuplexModel(&service)) << OutputText();
  ASSERT_TRUE(Eventually([&] { return Listed(); })) << OutputText();

  // The filter brings a rebuild, which deletes it as stale, and its
  // deletion another.
  testsupport::WriteFileText(m_filters + "/SIMDUPLEX.filter", UsbFilter("SIMDUPLEX", "0x299"));
  EXPECT_TRUE(Eventually([&] { return testsupport::CountOf(OutputText(), "reloaded\n") == 2; })) << OutputText();
  EXPECT_FALSE(InFilters("SIMDUPLEX.filter")) << "a filter of no installed model is stale";
  EXPECT_TRUE(InFilters("simduplex.filter"));
  EXPECT_TRUE(Eventually([&] { return Listed(); })) << OutputText();

  Send(UdevBlock("] remove "));
  EXPECT_TRUE(Eventually([&] { return !Listed(); })) << "unplugged";
  Send(UdevBlock("] add      /devices/pci0000:00/0000:00:14.0/usb1/1-2 (usb)"));
  EXPECT_TRUE(Eventually([&] { return Listed(); })) << "plugged in again: " << OutputText();
  Stop(&service);
}

// Started before any model is installed, the program comes online once a
// model and its filter are there.
TEST_F(ServiceProgram, StartedWithoutAModelItComesOnlineWhenOneIsInstalled) {
  if (!ToolsUsable()) GTEST_SKIP() << "no private mount namespace with overlays here (root needed)";
  testsupport::ChildProcess service;
  ASSERT_TRUE(Start(&service)) << OutputText();
  ASSERT_NE(std::string::npos, OutputText().find("filterload uninstall"));
  ASSERT_FALSE(InLists("online"));

  ASSERT_TRUE(InstallTheDuplexModel());
  testsupport::WriteFileText(m_filters + "/simduplex.filter", UsbFilter("simduplex"));
  ASSERT_TRUE(service.WaitForOutput(Output(), "reloaded", 30000)) << OutputText();
  EXPECT_NE(std::string::npos, OutputText().find("filterload success"));
  EXPECT_TRUE(Eventually([&] { return InLists("online"); })) << OutputText();
  COsMonitorOnline client(OS_USBMONITORMODE_CALLBACK);
  EXPECT_TRUE(client.IsOnline());
  EXPECT_TRUE(Eventually([&] { return Listed(); })) << OutputText();
  Stop(&service);
}

// Started with only a USB filter, the program watches USB alone although
// its mask allows the network; a filter that names the model's network
// wire brings the DNS-SD browser and the adapter watcher.
TEST_F(ServiceProgram, ANetworkFilterWrittenLaterStartsTheNetworkSources) {
  if (!ToolsUsable()) GTEST_SKIP() << "no private mount namespace with overlays here (root needed)";
  // The browser stand-in reads a FIFO and keeps its name while it runs.
  ASSERT_NO_FATAL_FAILURE(MakeToolFifo("avahi.fifo", "MONITORTOOLS_AVAHI_FIFO"));
  m_env.emplace_back("VSQ_MONITORMASK", "15");
  const std::string device = "<group>models</group><devicetype>adf</devicetype><folder>simduplex</folder>"
                             "<vsscannerservice>true</vsscannerservice>";
  const std::string usb = "<usb><vid>0x40</vid><pid>0x201</pid></usb>";
  const std::string ether = "<ether><vid>0x40</vid><pid>0x201</pid></ether>";
  ASSERT_TRUE(InstallTheDuplexModel("<deviceconfig><devdevicelist><device><model>simduplex</model>" + device + usb +
                                    "</device><device><model>simduplex</model>" + device + ether +
                                    "</device></devdevicelist></deviceconfig>"));
  testsupport::WriteFileText(m_filters + "/simduplex.filter", UsbFilter("simduplex"));
  testsupport::ChildProcess service;
  ASSERT_TRUE(Start(&service)) << OutputText();
  auto browsing = [&] {
    for (const std::string& command : ChildCommands(service.pid()))
      if (command.find("avahi-browse") != std::string::npos) return true;
    return false;
  };
  // The sources are started before "started" is printed.
  ASSERT_FALSE(browsing()) << "no network filter, no browser";

  testsupport::WriteFileText(m_filters + "/simduplex.filter",
                             "<devicelist><device>" + device + usb + "</device><device>" + device + ether +
                                 "</device></devicelist>");
  ASSERT_TRUE(service.WaitForOutput(Output(), "reloaded", 30000)) << OutputText();
  EXPECT_TRUE(Eventually(browsing)) << "the DNS-SD browser runs for the network filter";
  Stop(&service);
}

// A client's filter handshake as a driver process makes it: the empty
// filter and then the client's are each answered by a rebuild within the
// handshake's waits, and the scanner is listed again.
TEST_F(ServiceProgram, AClientsFilterHandshakeIsAnsweredByTheRebuilds) {
  if (!ToolsUsable()) GTEST_SKIP() << "no private mount namespace with overlays here (root needed)";
  Cfg(OS_CFGTAG_ROOTCOMMONDIRECTORY, m_common);
  Cfg(OS_CFGTAG_MODELDIRECTORYREAL, "simduplex");
  testsupport::ChildProcess service;
  ASSERT_TRUE(StartWithTheDuplexModel(&service)) << OutputText();
  ASSERT_TRUE(Eventually([&] { return Listed(); })) << OutputText();
  COsMonitor client(OS_USBMONITORMODE_CALLBACK, nullptr, "client", nullptr, nullptr, false, nullptr, 0, true, false);
  ASSERT_TRUE(client.IsValid());
  EXPECT_EQ(OS_STS_SUCCESS,
            client.FilterSet(UsbFilter("simduplex").c_str(), "", "false", nullptr, nullptr, nullptr))
      << OutputText();
  EXPECT_NE(std::string::npos, OutputText().find("reloaded")) << OutputText();
  EXPECT_TRUE(Listed()) << "the filled list ended the handshake";
  std::string out;
  EXPECT_EQ(0, testsupport::RunProgram({"xmllint", "--noout", m_lists + "/simduplex.pnp.list"}, &out)) << out;
  Stop(&service);
}

// A stop that comes while a changed filter is being taken, before or during
// the rebuild, ends the program as any stop does.
TEST_F(ServiceProgram, AStopDuringARebuildEndsTheProgram) {
  if (!ToolsUsable()) GTEST_SKIP() << "no private mount namespace with overlays here (root needed)";
  testsupport::ChildProcess service;
  ASSERT_TRUE(StartWithTheDuplexModel(&service)) << OutputText();
  testsupport::WriteFileText(m_filters + "/simduplex.filter", UsbFilter("simduplex") + "\n");
  kill(service.pid(), SIGTERM);
  ASSERT_TRUE(service.WaitForOutput(Output(), "stopped", 30000)) << OutputText();
  EXPECT_TRUE(Ended(service)) << "the program ended: " << OutputText();
  for (const char* name : {"online", "usb.list", "simduplex.pnp.list"}) EXPECT_FALSE(InLists(name)) << name;
}

// A FIFO named as a filter in the filters folder: there before the program
// starts, moved in under a name of its own while it runs, or moved over the
// model's filter.  A filter is a regular file: the program takes the FIFO
// for none, goes past it without waiting for a writer, and a stop ends it.
struct FifoRoad {
  const char* szRoad;
  const char* szName;  // the FIFO's name in the filters folder
  bool blBeforeStart;
  const char* szPast;  // the line that tells the program went past it
};

void PrintTo(const FifoRoad& a_road, std::ostream* a_pos) { *a_pos << a_road.szRoad; }

class ServiceProgramFifo : public ServiceProgram, public ::testing::WithParamInterface<FifoRoad> {};

TEST_P(ServiceProgramFifo, AStopEndsTheProgramWithAFifoAmongTheFilters) {
  if (!ToolsUsable()) GTEST_SKIP() << "no private mount namespace with overlays here (root needed)";
  const FifoRoad& road = GetParam();
  ASSERT_TRUE(InstallTheDuplexModel());
  testsupport::WriteFileText(m_filters + "/simduplex.filter", UsbFilter("simduplex"));
  // Made beside the folder and moved in, as a file is laid there whole.
  const std::string made = m_dir / "laid.fifo", laid = m_filters + "/" + road.szName;
  ASSERT_EQ(0, mkfifo(made.c_str(), 0600));
  if (road.blBeforeStart) {
    ASSERT_EQ(0, rename(made.c_str(), laid.c_str()));
  }
  testsupport::ChildProcess service;
  ASSERT_TRUE(Start(&service)) << "the program did not start: " << OutputText();
  if (!road.blBeforeStart) {
    ASSERT_EQ(0, rename(made.c_str(), laid.c_str()));
    EXPECT_TRUE(service.WaitForOutput(Output(), road.szPast, 30000))
        << "the program did not go past the FIFO: " << OutputText();
  }
  kill(service.pid(), SIGTERM);
  EXPECT_TRUE(service.WaitForOutput(Output(), "stopped", 30000))
      << "the stop did not end the program: " << OutputText();
  EXPECT_TRUE(Ended(service)) << OutputText();
}

INSTANTIATE_TEST_SUITE_P(EachRoad, ServiceProgramFifo,
                         ::testing::Values(FifoRoad{"ThereAtTheStart", "held.filter", true, "started"},
                                           FifoRoad{"MovedInWhileItRuns", "held.filter", false,
                                                    "unchanged held.filter"},
                                           FifoRoad{"MovedOverTheModelsFilter", "simduplex.filter", false,
                                                    "reloaded"}),
                         [](const ::testing::TestParamInfo<FifoRoad>& a_info) { return a_info.param.szRoad; });

// The service keeps each user's copy of a model's list in the data folder
// of the device the list names first, below the application root: the
// folder's name is that device's serial number, from its USB descriptor or
// from its network announcement.  The one serial check decides: a serial
// number it refuses makes no folder (the line written is the unit test's),
// one it takes names the folder exactly as it is written and the copy is
// the list; another device's copy is not written (its copy is an empty
// one, as the program empties stale copies whenever its list names no
// device).  Each name runs the program anew; its stop ends the monitor's
// work, after which the folder is looked at.
class ServiceProgramSerial : public ServiceProgram {
 protected:
  std::string Data() { return m_dir / "var/velmora/simduplex/data"; }

  // The names from outside, and a plain serial number that is taken.
  static std::vector<std::string> Serials() {
    std::vector<std::string> serials = hostilenames::Names();
    serials.push_back("SN-0001");
    return serials;
  }

  // Another device's (emptied) copy, laid out before the program starts.
  void PlantOther() {
    ASSERT_EQ(0, testsupport::RunProgram({"mkdir", "-p", Data() + "/OTHER"}, nullptr));
    testsupport::WriteFileText(Data() + "/OTHER/.pnp.list", "");
  }

  // While the program runs with the list written: a serial number the
  // check takes has its copy, and the other device's copy is as it was.
  void ExpectCopy(const std::string& a_serial) {
    const std::string list = ListText("simduplex.pnp.list");
    if (OsFileIsSerialName(a_serial.c_str())) {
      EXPECT_TRUE(Eventually([&] { return Locked(Data() + "/" + a_serial + "/.pnp.list") == list; }))
          << "no copy of the list in the device's folder";
    }
    EXPECT_EQ("", Locked(Data() + "/OTHER/.pnp.list")) << "another device's copy was written";
  }

  // After the program has stopped: the data folder holds the other
  // device's folder, and the serial number's only when the check took it.
  void ExpectFolders(const std::string& a_serial) {
    std::set<std::string> expected = {"OTHER"};
    if (OsFileIsSerialName(a_serial.c_str())) expected.insert(a_serial);
    EXPECT_EQ(expected, replacedfile::Entries(Data()));
    EXPECT_EQ(std::set<std::string>{".pnp.list"}, replacedfile::Entries(Data() + "/OTHER"));
    EXPECT_EQ("", Locked(Data() + "/OTHER/.pnp.list")) << "another device's copy was written";
    ASSERT_EQ(0, testsupport::RunProgram({"rm", "-rf", Data()}, nullptr));
  }
};

TEST_F(ServiceProgramSerial, AUsbDescriptorsSerialNumberNamesADataFolderOnlyAsItIsWritten) {
  if (!ToolsUsable()) GTEST_SKIP() << "no private mount namespace with overlays here (root needed)";
  const std::string recorded = testsupport::ReadFileText(MonitorTool("lsusb-v.txt"));
  m_env.emplace_back("MONITORTOOLS_LSUSB_FILE", (m_dir / "lsusb.txt").c_str());
  ASSERT_TRUE(InstallTheDuplexModel());
  testsupport::WriteFileText(m_filters + "/simduplex.filter", UsbFilter("simduplex"));
  for (const std::string& serial : Serials()) {
    SCOPED_TRACE(hostilenames::Shown(serial));
    ASSERT_NO_FATAL_FAILURE(PlantOther());
    std::string lsusb = recorded;
    lsusb.replace(lsusb.find("A0001234"), 8, serial);
    testsupport::WriteFileText(m_dir / "lsusb.txt", lsusb);
    testsupport::ChildProcess service;
    ASSERT_TRUE(Start(&service)) << OutputText();
    ASSERT_TRUE(Eventually([&] { return InLists("simduplex.pnp.list"); })) << OutputText();
    ExpectCopy(serial);
    Stop(&service);
    ExpectFolders(serial);
    close(m_input);
    m_input = -1;
    unlink((m_dir / "input.fifo").c_str());
  }
}

TEST_F(ServiceProgramSerial, ANetworkAnnouncementsSerialNumberNamesADataFolderOnlyAsItIsWritten) {
  if (!ToolsUsable()) GTEST_SKIP() << "no private mount namespace with overlays here (root needed)";
  // No USB scanner: the announced device is the list's first.
  const std::string recorded = testsupport::ReadFileText(MonitorTool("lsusb-v.txt"));
  testsupport::WriteFileText(m_dir / "lsusb.txt", recorded.substr(0, recorded.find("\nBus 001 Device 004")) + "\n");
  m_env.emplace_back("MONITORTOOLS_LSUSB_FILE", (m_dir / "lsusb.txt").c_str());
  m_env.emplace_back("VSQ_MONITORMASK", "15");
  m_env.emplace_back("MONITORTOOLS_AVAHI_RECORD", "");
  const std::string device = "<group>models</group><devicetype>adf</devicetype><folder>simduplex</folder>"
                             "<vsscannerservice>true</vsscannerservice>";
  const std::string ether = "<ether><vid>0x40</vid><pid>0x201</pid></ether>";
  ASSERT_TRUE(InstallTheDuplexModel("<deviceconfig><devdevicelist><device><model>simduplex</model>" + device + ether +
                                    "</device></devdevicelist></deviceconfig>"));
  testsupport::WriteFileText(m_filters + "/simduplex.filter",
                             "<devicelist><device>" + device + ether + "</device></devicelist>");
  int number = 0;
  for (const std::string& serial : Serials()) {
    SCOPED_TRACE(hostilenames::Shown(serial));
    ASSERT_NO_FATAL_FAILURE(PlantOther());
    const std::string fifo = "avahi" + std::to_string(++number) + ".fifo";
    ASSERT_NO_FATAL_FAILURE(MakeToolFifo(fifo.c_str(), "MONITORTOOLS_AVAHI_FIFO"));
    testsupport::ChildProcess service;
    ASSERT_TRUE(Start(&service)) << OutputText();
    Send("=;eth0;IPv4;Scan01;_scanner._tcp;local;scan01.local;192.168.1.20;80;\"vid=0x40\" \"pid=0x201\" \"sn=" +
         serial + "\" \"displayname=Desk\"\n");
    ASSERT_TRUE(Eventually([&] {
      return ListText("simduplex.pnp.list").find("192.168.1.20") != std::string::npos;
    })) << OutputText();
    ExpectCopy(serial);
    Stop(&service);
    ExpectFolders(serial);
    close(m_fd);
    m_fd = -1;
    close(m_input);
    m_input = -1;
    unlink((m_dir / "input.fifo").c_str());
  }
}

TEST_F(ServiceProgram, WithoutAnyModelItAsksForUninstallAndStaysOffline) {
  if (!ToolsUsable()) GTEST_SKIP() << "no private mount namespace with overlays here (root needed)";
  testsupport::ChildProcess service;
  ASSERT_TRUE(Start(&service)) << testsupport::ReadFileText(Output());
  EXPECT_NE(std::string::npos, testsupport::ReadFileText(Output()).find("filterload uninstall"));
  EXPECT_FALSE(InLists("online"));
}

}  // namespace

namespace {

// What the kernel says a process holds.
struct ProcessCost {
  size_t descriptors = 0;
  long rssKb = 0;
  size_t threads = 0;
};

size_t EntriesOf(const std::string& a_folder) {
  size_t count = 0;
  DIR* dir = opendir(a_folder.c_str());
  if (!dir) return 0;
  while (dirent* entry = readdir(dir))
    if (entry->d_name[0] != '.') ++count;
  closedir(dir);
  return count;
}

ProcessCost CostOf(int a_iPid) {
  ProcessCost cost;
  const std::string proc = "/proc/" + std::to_string(a_iPid);
  cost.descriptors = EntriesOf(proc + "/fd");
  cost.threads = EntriesOf(proc + "/task");
  std::string status = testsupport::ReadFileText(proc + "/status");
  size_t at = status.find("\nVmRSS:");
  if (at != std::string::npos) cost.rssKb = strtol(status.c_str() + at + 7, nullptr, 10);
  return cost;
}

std::string Serial(int a_iDevice) {
  char serial[16];
  snprintf(serial, sizeof serial, "NET%05d", a_iDevice);
  return serial;
}

// The browser's resolved line of one network scanner of the model, each
// with its own name, address and serial number.
std::string Announcement(int a_iDevice) {
  char line[512];
  snprintf(line, sizeof line,
           "=;eth0;IPv4;Scan%05d;_scanner._tcp;local;scan%05d.local;10.0.%d.%d;80;\"vid=0x40\" \"pid=0x301\" "
           "\"sn=%s\" \"displayname=Desk %d\"\n",
           a_iDevice, a_iDevice, a_iDevice / 250 % 250, a_iDevice % 250 + 1, Serial(a_iDevice).c_str(), a_iDevice);
  return line;
}

class ServiceProgramNetwork : public ServiceProgram {
 protected:
  // The model installed and filtered on Ethernet, the browser stand-in
  // reading the test's FIFO, the program started.
  bool StartWithTheNetworkModel(testsupport::ChildProcess* a_pchild) {
    MakeToolFifo("avahi.fifo", "MONITORTOOLS_AVAHI_FIFO");
    m_env.emplace_back("VSQ_MONITORMASK", "15");
    // Memory freed is used again at once, so that what the program holds
    // is what its resident size shows.
    const char* asan = getenv("ASAN_OPTIONS");
    m_env.emplace_back("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":quarantine_size_mb=0").c_str());
    const std::string device = "<group>models</group><devicetype>adf</devicetype><folder>simduplex</folder>"
                               "<vsscannerservice>true</vsscannerservice>";
    const std::string ether = "<ether><vid>0x40</vid><pid>0x301</pid></ether>";
    if (!InstallTheDuplexModel("<deviceconfig><devdevicelist><device><model>simduplex</model>" + device + ether +
                               "</device></devdevicelist></deviceconfig>"))
      return false;
    testsupport::WriteFileText(m_filters + "/simduplex.filter",
                               "<devicelist><device>" + device + ether + "</device></devicelist>");
    return Start(a_pchild);
  }

  // Devices [a_iFirst, a_iEnd) announced; true once net.list, which the
  // program writes after it has made the last one's cache, names the last.
  bool Announce(int a_iFirst, int a_iEnd) {
    std::string lines;
    for (int i = a_iFirst; i < a_iEnd; ++i) lines += Announcement(i);
    if (!WriteWithin(lines)) return false;
    const std::string last = "<serialnumber><![CDATA[" + Serial(a_iEnd - 1) + "]]></serialnumber>";
    // The bound only keeps a program that stopped listing from holding the
    // run: a thousand arrivals take minutes in the sanitizer build.
    for (int waited = 0; waited < 900000; waited += 50) {
      if (ListText("net.list").find(last) != std::string::npos) return true;
      usleep(50000);
    }
    return false;
  }

  // The FIFO takes the text as the browser reads it; a browser that stopped
  // reading fails the write rather than blocking the test.
  bool WriteWithin(const std::string& a_text) {
    int flags = fcntl(m_fd, F_GETFL);
    if (flags < 0 || fcntl(m_fd, F_SETFL, flags | O_NONBLOCK) != 0) return false;
    for (size_t at = 0; at < a_text.size();) {
      ssize_t n = write(m_fd, a_text.data() + at, a_text.size() - at);
      if (n > 0) {
        at += (size_t)n;
        continue;
      }
      pollfd out = {m_fd, POLLOUT, 0};
      if (n < 0 && errno != EAGAIN) return false;
      if (poll(&out, 1, 60000) <= 0) return false;
    }
    return true;
  }
};

// Every network scanner announced stays listed until its removal is
// announced, so what each one costs the program is what anyone on the link
// can make it spend: no descriptor, no thread beyond the one reconnection
// thread that the model's preferred scanner runs, and its records only.
// The costs are taken once the first scanner is in (what the first arrival
// sets up once is not counted), half-way and at the end; memory is judged
// on the second half, where the program's heap has settled.
TEST_F(ServiceProgramNetwork, EachNetworkScannerCostsOnlyItsRecords) {
  if (!ToolsUsable()) GTEST_SKIP() << "no private mount namespace with overlays here (root needed)";
  // Every arrival rewrites net.list and the model's list whole, each of
  // which names every scanner: the program's time grows with the square of
  // the count, and 2,000 scanners take about two minutes in the sanitizer
  // build.  A link may well carry that many.
  const int kDevices = 2000;
  // What one scanner rightly holds: its record in the browser's list and
  // in the connected list (6,200 bytes each), its cache entry and its text,
  // its entries in the texts of net.list and of the model's list kept to
  // compare the next write with, and the sanitizer's red zones and shadow
  // around each of them in the test build.
  const long kMostKbPerDevice = 32;
  // A descriptor or two may be open for a write at the moment of looking.
  const size_t kDescriptorSlack = 4;
  testsupport::ChildProcess service;
  ASSERT_TRUE(StartWithTheNetworkModel(&service)) << OutputText();
  ASSERT_TRUE(Announce(0, 1)) << "the first scanner is listed: " << OutputText();
  const ProcessCost first = CostOf(service.pid());
  ASSERT_TRUE(Announce(1, kDevices / 2)) << "half of the scanners are listed: " << OutputText();
  const ProcessCost half = CostOf(service.pid());
  ASSERT_TRUE(Announce(kDevices / 2, kDevices)) << "every scanner is listed: " << OutputText();
  const ProcessCost all = CostOf(service.pid());
  const std::string figures = "descriptors " + std::to_string(first.descriptors) + " -> " +
                              std::to_string(half.descriptors) + " -> " + std::to_string(all.descriptors) +
                              ", resident KB " + std::to_string(first.rssKb) + " -> " + std::to_string(half.rssKb) +
                              " -> " + std::to_string(all.rssKb) + ", threads " + std::to_string(first.threads) +
                              " -> " + std::to_string(half.threads) + " -> " + std::to_string(all.threads);
  RecordProperty("costs", figures);
  EXPECT_LE(half.descriptors, first.descriptors + kDescriptorSlack) << figures;
  EXPECT_LE(all.descriptors, first.descriptors + kDescriptorSlack) << figures;
  EXPECT_LE(all.rssKb - half.rssKb, kMostKbPerDevice * (kDevices - kDevices / 2)) << figures;
  // The model's one reconnection thread runs from the first arrival on (its
  // start is awaited before net.list is written) and moves to the newest
  // scanner of the model.
  EXPECT_LE(half.threads, first.threads) << figures;
  EXPECT_LE(all.threads, first.threads) << figures;

  // The program still answers: both lists name every scanner and parse.
  for (const std::string& name : {std::string("net.list"), std::string("simduplex.pnp.list")}) {
    std::string text = ListText(name);
    EXPECT_EQ((size_t)kDevices, testsupport::CountOf(text, "<device>")) << name;
    std::string out;
    EXPECT_EQ(0, testsupport::RunProgram({"xmllint", "--noout", m_lists + "/" + name}, &out)) << name << out;
  }
  Stop(&service);
}

}  // namespace
