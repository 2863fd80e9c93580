// The per-device cache: tasks to the device library, the USB and network
// sessions, the preferred wire's reconnection thread, and the callbacks a
// library makes.
#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "os/os_cosmonitorcache.h"
#include "os/os_cosmonitorcache_body.h"
#include "os/os_costhread.h"
#include "tests/os/test_cosmonitorcache_support.h"
#include "tests/support/support.h"
#include "tests/support/thread_ends.h"

namespace {

using Cache = CacheTest;

std::string IdOf(const std::string& a_task) {
  size_t at = a_task.find("id='");
  return at == std::string::npos ? "" : a_task.substr(at + 4, 20);
}

size_t BytesOf(const std::string& a_task) {
  size_t at = a_task.find("bytes='");
  return at == std::string::npos ? 0 : std::stoul(a_task.substr(at + 7, 20));
}

TEST_F(Cache, ReadsItsIdentityFromTheRecordAndMatchesEntries) {
  ScannerEntryText usb;
  COsMonitorCache cache(true, EntryText(usb).c_str(), "true", "7", "ann", nullptr, nullptr);
  EXPECT_EQ(OS_USBWIRE_USB, cache.GetWire());
  EXPECT_EQ(0x40u, cache.GetVid());
  EXPECT_EQ(0x201u, cache.GetPid());
  EXPECT_STREQ("S1", cache.GetSerialnumber());
  struct Case {
    ScannerEntryText other;
    bool blSame;
  } cases[] = {
      {{OS_USBWIRE_USB, "model1", "s1", 0x201}, true},     // serial compared ignoring case
      {{OS_USBWIRE_ETHER, "model1", "S1", 0x201}, false},  // another wire
      {{OS_USBWIRE_USB, "model1", "S2", 0x201}, false},
      {{OS_USBWIRE_USB, "model1", "", 0x201}, true},       // an empty serial matches any
      {{OS_USBWIRE_USB, "model1", "S1", 0x202}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.blSame, cache.CheckPnpList(EntryText(c.other).c_str())) << c.other.serial;
  COsMonitorCache nowire(false, "<device><vid>0x40</vid></device>", "", "", "", nullptr, nullptr);
  EXPECT_EQ(OS_USBWIRE_UNDEFINED, nowire.GetWire());
  EXPECT_TRUE(Logged("unrecognized wire..."));
}

TEST_F(Cache, BusyEveryTimeIsTriedFiveTimesUnderOneId) {
  ASSERT_TRUE(InstallModel("model1", ModelKind::kService));
  MonitorLibrary library(DeviceLibraryPath());
  ASSERT_TRUE(library.IsLoaded());
  library.pfnBusy("interfaceopen", -1);
  COsMonitorCache cache(true, EntryText({}).c_str(), "false", "", "", nullptr, nullptr);
  int delay = 0;
  EXPECT_TRUE(cache.InitializeButtonMonitoring(&delay));
  EXPECT_EQ(-1, delay);
  std::vector<std::string> tasks = library.Tasks();
  ASSERT_EQ(6u, tasks.size()) << "five opens, then the close of the cleanup";
  for (int i = 0; i < 5; ++i) {
    EXPECT_NE(std::string::npos, tasks[i].find("<interfaceopen>"));
    EXPECT_EQ(IdOf(tasks[0]), IdOf(tasks[i]));
  }
  EXPECT_NE(std::string::npos, tasks[5].find("<interfaceclose>"));
  EXPECT_TRUE(Logged("interfaceopen failed...<"));
  EXPECT_TRUE(Logged("<status>busy</status>"));
}

TEST_F(Cache, UsbSessionOpensWithTheButtonCallbacksAndClosesAgain) {
  ASSERT_TRUE(InstallModel("model1", ModelKind::kService));
  Cfg(OS_CFGTAG_DEFAULTLANGUAGE, "L_de_deu");
  MonitorLibrary library(DeviceLibraryPath());
  ASSERT_TRUE(library.IsLoaded());
  std::string program = WriteButtonProgram(m_dir, "cache-press", m_dir / "pressed");
  WriteButtons({{"1", program}});
  {
    COsMonitorCache cache(true, EntryText({}).c_str(), "true", "7", "ann", nullptr, nullptr);
    int delay = 0;
    EXPECT_TRUE(cache.InitializeButtonMonitoring(&delay));
    std::vector<std::string> expected = {"interfaceopen",    "resourcelock",     "sessionbegin",
                                         "setocpbuttons",    "registercallback", "registercallback",
                                         "resourceunlock",   "resourceunlock"};
    ASSERT_EQ(expected, library.Commands()) << "the tasks below are read by their places";
    std::vector<std::string> tasks = library.Tasks();
    for (const std::string& task : tasks) {
      EXPECT_TRUE(PassesXmllint(task, m_dir.path())) << task;
      EXPECT_EQ(task.size(), BytesOf(task)) << task;
    }
    EXPECT_NE(std::string::npos, tasks[0].find("\t\t<devicefilename><![CDATA[usb1]]></devicefilename>\n"));
    EXPECT_NE(std::string::npos, tasks[0].find("\t\t<debug>\n\t\t\t<imagesfromscanner>off</imagesfromscanner>\n"));
    EXPECT_NE(std::string::npos, tasks[2].find("\t\t<language>de_deu</language>\n"));
    EXPECT_NE(std::string::npos, tasks[3].find("<ocpbuttonitem>"));
    EXPECT_EQ(IdOf(tasks[6]), IdOf(tasks[7])) << "the unlock is sent twice as one task";
    // With a button file, clients learn that the scanner is monitored.
    std::string events = testsupport::ReadFileText(CommonLists() + "/model1.events");
    EXPECT_NE(std::string::npos, events.find("\"username\":\"ann\",\"EventSeqNum\":\"skip\",\"Event\":\"monitoring\"}"));
    // A user change on USB rewrites user.list only.
    cache.MonitorUserChanged("true", "8", "bob");
    EXPECT_EQ("true\n8\nbob", testsupport::ReadFileText(CommonLists() + "/user.list"));
    EXPECT_EQ(8u, library.Tasks().size());
    EXPECT_TRUE(cache.CleanupButtonMonitoring(nullptr));
  }
  std::vector<std::string> commands = library.Commands();
  ASSERT_EQ(10u, commands.size());
  EXPECT_EQ("sessionend", commands[8]);
  EXPECT_EQ("interfaceclose", commands[9]);
}

TEST_F(Cache, NetworkSessionGoesThroughDeviceEventHttp) {
  ASSERT_TRUE(InstallModel("model1", ModelKind::kService));
  ASSERT_TRUE(InstallDevnotify("model1", true));
  std::string record = m_dir / "devnotify.tasks";
  testsupport::ScopedEnv recording("SIM_DEVNOTIFY_RECORD", record.c_str());
  ScannerEntryText ether;
  ether.eosusbwire = OS_USBWIRE_ETHER;
  {
    COsMonitorCache cache(true, EntryText(ether).c_str(), "true", "7", "a]]>b", nullptr, nullptr);
    int delay = 0;
    EXPECT_TRUE(cache.InitializeButtonMonitoring(&delay));
    cache.MonitorUserChanged("false", "<8>", "bob");
  }
  std::string tasks = testsupport::ReadFileText(record);
  const char* order[] = {"<interfaceopen>", "<monitorbegin>", "<userchanged>", "<userchanged>", "<monitorend>",
                         "<interfaceclose>"};
  size_t at = 0;
  for (const char* command : order) {
    at = tasks.find(command, at);
    ASSERT_NE(std::string::npos, at) << command;
    ++at;
  }
  EXPECT_NE(std::string::npos,
            tasks.find("\t<monitorbegin>\n\t    <devicelist>\n\t        <device>\n\n\t\t<wire>ether</wire>"));
  EXPECT_NE(std::string::npos, tasks.find("</ether>\n\t\t        </device>\n\t    </devicelist>\n\t</monitorbegin>\n"));
  size_t from = 0;
  for (size_t end; (end = tasks.find("\n==== end of task ====\n", from)) != std::string::npos; from = end + 23)
    EXPECT_TRUE(PassesXmllint(tasks.substr(from, end - from), m_dir.path())) << tasks.substr(from, end - from);
  EXPECT_EQ("false\n<8>\nbob", testsupport::ReadFileText(CommonLists() + "/user.list"));
}

TEST_F(Cache, NoLibraryIsOpenedWhereTheScannerIsNotMonitored) {
  ASSERT_TRUE(InstallModel("model1", ModelKind::kService));
  ASSERT_TRUE(InstallModel("vsq_ovikwn", ModelKind::kService));
  ASSERT_TRUE(InstallDevnotify("model1", false));
  ScannerEntryText family{OS_USBWIRE_ETHER, "vsq_ovikwn", "S1", 0x201};
  ScannerEntryText ether{OS_USBWIRE_ETHER, "model1", "S1", 0x201};
  for (const ScannerEntryText& text : {family, ether}) {
    MonitorLibrary library(DeviceLibraryPath(text.folder));
    COsMonitorCache cache(true, EntryText(text).c_str(), "false", "", "", nullptr, nullptr);
    int delay = 0;
    EXPECT_TRUE(cache.InitializeButtonMonitoring(&delay)) << text.folder;
    EXPECT_TRUE(library.Tasks().empty()) << text.folder;
  }
}

TEST_F(Cache, RefusedResourceLockIsRetriedLater) {
  ASSERT_TRUE(InstallModel("model1", ModelKind::kService));
  MonitorLibrary library(DeviceLibraryPath());
  library.pfnAnswer("resourcelock", "fail");
  COsMonitorCache cache(true, EntryText({}).c_str(), "false", "", "", nullptr, nullptr);
  int delay = -1;
  EXPECT_FALSE(cache.InitializeButtonMonitoring(&delay));
  EXPECT_EQ(0, delay);
  std::vector<std::string> expected = {"interfaceopen", "resourcelock", "interfaceclose"};
  EXPECT_EQ(expected, library.Commands());
}

// Which entries of a model run the reconnection thread.
class Preference : public CacheTest {
 protected:
  COsMonitorCache* Add(EOSUSBWIRE a_wire, const std::string& a_serial) {
    ScannerEntryText text{a_wire, "model1", a_serial, 0x201};
    return m_mgr->New(true, true, EntryText(text).c_str(), "false", "", "", nullptr, nullptr);
  }
  void TearDown() override {
    m_mgr.reset();
    CacheTest::TearDown();
  }
  std::unique_ptr<COsMonitorCacheMgr> m_mgr{new COsMonitorCacheMgr()};
};

TEST_F(Preference, TheBestWireRunsTheThreadAndHandsItOn) {
  COsMonitorCache* ether = Add(OS_USBWIRE_ETHER, "S1");
  ASSERT_NE(nullptr, ether);
  EXPECT_TRUE(ether->HasReconnectionThread());
  COsMonitorCache* usb = Add(OS_USBWIRE_USB, "S1");
  EXPECT_TRUE(usb->HasReconnectionThread());
  EXPECT_FALSE(ether->HasReconnectionThread());
  COsMonitorCache* wifi = Add(OS_USBWIRE_WIFI, "S1");
  EXPECT_FALSE(wifi->HasReconnectionThread()) << "USB came first, and stays preferred";
  EXPECT_TRUE(usb->HasReconnectionThread());
  m_mgr->Delete(&wifi);
  m_mgr->Delete(&usb);
  EXPECT_EQ(nullptr, usb);
  EXPECT_TRUE(ether->HasReconnectionThread()) << "the network entry of that serial";
}

// A reconnection thread that ended before it reported its start (it died
// at once): the entry's creation returns instead of waiting for it for
// ever, keeps no thread, and a later start makes a new one.
TEST_F(Preference, AnEntryWhoseReconnectionThreadDiedBeforeItsReportKeepsNoThread) {
  COsMonitorCache* usb = nullptr;
  {
    testsupport::ProcedureDies dies("reconnectionthread");
    usb = testsupport::ReturnsWithin<COsMonitorCache*>("the entry's creation", [&] { return Add(OS_USBWIRE_USB, "S1"); });
    EXPECT_EQ(1, dies.Died());
  }
  ASSERT_NE(nullptr, usb);
  EXPECT_FALSE(usb->HasReconnectionThread());
  usb->ReconnectionStart();
  EXPECT_TRUE(usb->HasReconnectionThread());
}

// A network scanner's entry lives until its removal is announced, which
// may be never: the entries of many scanners of a model hold no descriptor,
// and only the newest runs the model's thread.
TEST_F(Preference, EntriesOfManyNetworkScannersHoldNoDescriptor) {
  auto descriptors = [] {
    size_t count = 0;
    DIR* dir = opendir("/proc/self/fd");
    while (dirent* entry = dir ? readdir(dir) : nullptr)
      if (entry->d_name[0] != '.') ++count;
    if (dir) closedir(dir);
    return count;
  };
  std::vector<COsMonitorCache*> entries = {Add(OS_USBWIRE_ETHER, "N0")};
  ASSERT_NE(nullptr, entries[0]);
  const size_t before = descriptors();
  for (int i = 1; i < 64; ++i) entries.push_back(Add(OS_USBWIRE_ETHER, "N" + std::to_string(i)));
  EXPECT_EQ(before, descriptors());
  size_t running = 0;
  for (COsMonitorCache* entry : entries) running += entry->HasReconnectionThread() ? 1 : 0;
  EXPECT_EQ(1u, running);
  EXPECT_TRUE(entries.back()->HasReconnectionThread());
}

// The entry keeps its text as it came, up to the bound of 65,536 bytes
// with its end; a longer one is refused whole, never cut.
TEST_F(Cache, AnEntryKeepsItsTextUpToTheBoundAndRefusesALongerOne) {
  const std::string entry = EntryText({});
  struct Case {
    size_t length;
    bool blKept;
  } cases[] = {{65535, true}, {65536, false}, {100000, false}};
  for (const Case& c : cases) {
    std::string text = entry + std::string(c.length - entry.size(), ' ');
    COsMonitorCache cache(false, text.c_str(), "", "", "", nullptr, nullptr);
    EXPECT_EQ(c.blKept ? text : std::string(), cache.GetRecord()) << c.length;
    EXPECT_STREQ(c.blKept ? "S1" : "", cache.GetSerialnumber()) << c.length;
  }
  EXPECT_TRUE(Logged("record does not fit..."));
}

TEST_F(Preference, TwoUsbScannersOfAModelTheNewerRuns) {
  COsMonitorCache* first = Add(OS_USBWIRE_USB, "S1");
  COsMonitorCache* second = Add(OS_USBWIRE_USB, "S2");
  EXPECT_FALSE(first->HasReconnectionThread());
  EXPECT_TRUE(second->HasReconnectionThread());
  m_mgr->Delete(&second);
  EXPECT_TRUE(first->HasReconnectionThread());
  COsMonitorCache* unlisted = first;
  m_mgr->Delete(&first);
  EXPECT_FALSE(m_mgr->DeleteMatching(EntryText({}).c_str())) << "nothing left to match";
  m_mgr->Delete(&unlisted);  // no longer listed: nothing happens
}

TEST_F(Preference, NoThreadWhenReconnectionIsSwitchedOff) {
  Cfg(OS_CFGTAG_FORCE_RECONENCTIONSTART, "0");
  COsMonitorCache* usb = Add(OS_USBWIRE_USB, "S1");
  ASSERT_NE(nullptr, usb);
  EXPECT_FALSE(usb->HasReconnectionThread());
  COsMonitorCache* found = m_mgr->GetFirstAndLock("test", __FILE__, __LINE__);
  m_mgr->Unlock();
  EXPECT_EQ(usb, found) << "still created and listed";
}

TEST_F(Preference, TheThreadOpensTheSessionAndRebuildsItWhenTheScannerGoesOffline) {
  ASSERT_TRUE(InstallModel("model1", ModelKind::kService));
  Cfg(OS_CFGTAG_FORCE_NETINITIALIZEBUTTONCHANGINGWIRES, "1");
  Cfg(OS_CFGTAG_FORCE_NETINITIALIZEBUTTONMONITORINGDELAY, "1");
  MonitorLibrary library(DeviceLibraryPath());
  // While the button file stays, the session stays as it is.
  WriteButtons({{"1", "/bin/true"}});
  COsMonitorCache* usb = Add(OS_USBWIRE_USB, "S1");
  ASSERT_TRUE(Eventually([&] { return library.Count("resourceunlock") == 2; }));
  library.pfnPress("offline");
  // The library reports the scanner gone: the session is closed and opened
  // again.
  ASSERT_TRUE(Eventually([&] { return library.Count("resourceunlock") == 4; }));
  EXPECT_EQ(1u, library.Count("sessionend"));
  m_mgr->Delete(&usb);
  EXPECT_EQ(2u, library.Count("sessionend"));
}

// The halt ends every wait of the thread at once, whatever the retry delay:
// an hour here, far beyond the bound this test waits.  A halt that ends the
// idle wait still passes through the recheck, which closes the session.
TEST_F(Preference, ThreadHaltedInItsIdleWaitEndsAtOnceWithTheSessionClosed) {
  ASSERT_TRUE(InstallModel("model1", ModelKind::kService));
  Cfg(OS_CFGTAG_FORCE_NETINITIALIZEBUTTONCHANGINGWIRES, "1");
  Cfg(OS_CFGTAG_FORCE_NETINITIALIZEBUTTONMONITORINGDELAY, "3600000");
  MonitorLibrary library(DeviceLibraryPath());
  ASSERT_TRUE(library.IsLoaded());
  // With a button file the thread idles in a wait of its own.
  WriteButtons({{"1", "/bin/true"}});
  COsMonitorCache* usb = Add(OS_USBWIRE_USB, "S1");
  ASSERT_NE(nullptr, usb);
  ASSERT_TRUE(Eventually([&] { return library.Count("resourceunlock") == 2; }));
  std::atomic<bool> deleted{false};
  std::thread remover([&] {
    m_mgr->Delete(&usb);
    deleted = true;
  });
  // Told before the join, whatever the join then does.
  EXPECT_TRUE(Eventually([&] { return deleted.load(); }))
      << "the halted reconnection thread did not end: it waits out its retry delay";
  remover.join();
  EXPECT_EQ(1u, library.Count("sessionend"));
  EXPECT_EQ(1u, library.Count("interfaceclose"));
}

// Every wait a reconnection thread comes to, as it tells it before the
// wait looks at the halt, while the object is there.  The first wait of
// the network path holds the thread until the halt has been asked for, so
// that the halt is the one that wait takes, whatever the machine's pace.
class Waits {
 public:
  static const int kNetwork = 1000;
  Waits() {
    Told& told = Record();
    std::lock_guard<std::mutex> guard(told.mutex);
    told.Clear();
    g_pfnOsMonitorCacheWaitReached = &Waits::Reached;
  }
  ~Waits() { g_pfnOsMonitorCacheWaitReached = nullptr; }
  bool HeldInTheNetworkPath() {
    Told& told = Record();
    std::unique_lock<std::mutex> lock(told.mutex);
    return told.changed.wait_for(lock, std::chrono::seconds(30), [&told] { return told.blHeld; });
  }
  bool HeldUntilTheHalt() {
    Told& told = Record();
    std::lock_guard<std::mutex> guard(told.mutex);
    return told.blHaltSeen;
  }
  // The times of the waits the thread came to with the halt asked for.
  std::vector<int> AfterTheHalt() {
    Told& told = Record();
    std::lock_guard<std::mutex> guard(told.mutex);
    return told.afterHalt;
  }

 private:
  struct Told {
    void Clear() {
      blHeld = blHaltSeen = false;
      afterHalt.clear();
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool blHeld = false;
    bool blHaltSeen = false;
    std::vector<int> afterHalt;
  };
  // Never destroyed: a thread that took the hook just before a failed
  // test let it go may still tell it.
  static Told& Record() {
    static Told* told = new Told();
    return *told;
  }
  static void Reached(COsThread* a_posthread, int a_iMs, EOSTHREADCMD a_eCommand) {
    Told& told = Record();
    {
      std::lock_guard<std::mutex> guard(told.mutex);
      if (a_eCommand != OS_THREADCMD_NONE) {
        told.afterHalt.push_back(a_iMs);
        return;
      }
      if (a_iMs != kNetwork || told.blHeld) return;
      told.blHeld = true;
      told.changed.notify_all();
    }
    for (int waited = 0; waited < 60000 && a_posthread->GetCommand() == OS_THREADCMD_NONE; ++waited)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::lock_guard<std::mutex> guard(told.mutex);
    told.blHaltSeen = a_posthread->GetCommand() != OS_THREADCMD_NONE;
  }
};

// A halt that ends the network path's wait for another entry's library
// ends the thread, and no wait begins after it: the idle wait that follows
// the finished attempt (10 s with a button file) and the recheck's wait
// both come to the halt first, and neither begins.  A wait that went round
// the one that looks at the halt would be missing here, and would run its
// whole time on a signal an earlier wait had taken.
TEST_F(Preference, ThreadHaltedInTheNetworkPathWaitBeginsNoWaitAfterIt) {
  const int kIdle = 10000, kRecheck = 3600000;
  ASSERT_TRUE(InstallModel("model1", ModelKind::kService));
  ASSERT_TRUE(InstallDevnotify("model1", true));
  Cfg(OS_CFGTAG_FORCE_NETINITIALIZEBUTTONCHANGINGWIRES, "1");
  Cfg(OS_CFGTAG_FORCE_NETINITIALIZEBUTTONMONITORINGDELAY, std::to_string(kRecheck));
  WriteButtons({{"1", "/bin/true"}});
  // This process holds the network library already, as another entry
  // would: the thread waits in 1 s steps for it to go.
  void* held = dlopen((System() + "/model1/lib/devnotify.so").c_str(), RTLD_NOW);
  ASSERT_NE(nullptr, held) << dlerror();
  Waits waits;
  COsMonitorCache* ether = Add(OS_USBWIRE_ETHER, "S1");
  ASSERT_NE(nullptr, ether);
  ASSERT_TRUE(waits.HeldInTheNetworkPath()) << "the thread waits for the library";
  std::atomic<bool> deleted{false};
  std::thread remover([&] {
    m_mgr->Delete(&ether);
    deleted = true;
  });
  // Told before the join, whatever the join then does.
  EXPECT_TRUE(Eventually([&] { return deleted.load(); })) << "the halted reconnection thread did not end";
  remover.join();
  EXPECT_TRUE(waits.HeldUntilTheHalt());
  EXPECT_EQ((std::vector<int>{kIdle, kRecheck}), waits.AfterTheHalt())
      << "the waits the thread came to after the halt, each of which looks at it before it begins";
  EXPECT_FALSE(Logged("already loaded")) << "the thread waited out the other entry's library";
  dlclose(held);
}

// A thread deaf to the halt: it runs until the test opens its gate.
struct DeafThread {
  static void* Run(void* a_pvThread) {
    COsThread* thread = static_cast<COsThread*>(a_pvThread);
    DeafThread* self = static_cast<DeafThread*>(thread->GetArg());
    self->tid = COsThread::GetThreadId();
    OsMonitorCacheThreadEndMark mark(self->end);
    {
      std::unique_lock<std::mutex> lock(self->mutex);
      self->entered = true;
      self->changed.notify_all();
      self->changed.wait(lock, [self] { return self->open; });
    }
    self->sawStopReturn = self->stopReturned.load();
    // Its object must still be there.
    thread->GetCommand();
    thread->Exit();
    return nullptr;
  }
  void Open() {
    std::lock_guard<std::mutex> guard(mutex);
    open = true;
    changed.notify_all();
  }
  std::shared_ptr<OsMonitorCacheThreadEnd> end{new OsMonitorCacheThreadEnd()};
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool open = false;
  std::atomic<bool> stopReturned{false};
  std::atomic<bool> sawStopReturn{false};
  std::atomic<unsigned long long> tid{0};
};

// A stop that gives up (here at once) leaves the thread running: the stop
// waits for its end before the caller deletes its object.
TEST_F(Cache, ThreadThatDoesNotStopInTimeIsWaitedForBeforeItsObjectGoes) {
  DeafThread deaf;
  COsThread* thread = new COsThread();
  ASSERT_EQ(OS_STS_SUCCESS, thread->Start("deafthread", &DeafThread::Run, &deaf));
  ASSERT_TRUE(Eventually([&] {
    std::lock_guard<std::mutex> guard(deaf.mutex);
    return deaf.entered;
  }));
  std::thread stopper([&] {
    OsMonitorCacheStopThread(thread, deaf.end.get(), 0);
    deaf.stopReturned = true;
    delete thread;
  });
  bool gaveUp = Eventually([&] { return deaf.stopReturned || Logged("we wait for its end before deleting it"); });
  deaf.Open();
  bool ended = Eventually([&] { return deaf.stopReturned.load(); });
  // Told before the join, whatever the join then does.
  EXPECT_TRUE(gaveUp) << "the stop neither gave up nor returned";
  EXPECT_TRUE(ended) << "the stop did not return once the thread had ended";
  stopper.join();
  EXPECT_FALSE(deaf.sawStopReturn) << "the stop returned, and the thread's object went, while the thread ran";
  // The stop left the thread detached: it still ends its run, and logs, after
  // the stop returned; the platform services go only once it is gone.
  EXPECT_TRUE(testsupport::AwaitThreadGone(deaf.tid)) << "the detached thread did not end";
}

TEST_F(Cache, CallbacksNamingNoLiveEntryAreDropped) {
  ScannerEntryText usb;
  auto* cache = new COsMonitorCache(true, EntryText(usb).c_str(), "", "", "", nullptr, nullptr);
  char text[256];
  snprintf(text, sizeof text, "<callbackname>connectionchange</callbackname><userargumentptr>%p</userargumentptr>"
                              "<deviceonline>false</deviceonline>", (void*)cache);
  EXPECT_EQ(0, COsMonitorCache::ConnectionChangeLaunchpad(text));
  EXPECT_FALSE(Logged("names no cache entry"));
  delete cache;
  EXPECT_EQ(0, COsMonitorCache::ConnectionChangeLaunchpad(text));
  EXPECT_TRUE(Logged("userargumentptr names no cache entry"));
  EXPECT_EQ(0, COsMonitorCache::ButtonEventLaunchpad("<callbackname>other</callbackname>", nullptr));
  EXPECT_TRUE(Logged("Unknown callbackname <other>..."));
}

}  // namespace
