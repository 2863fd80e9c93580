// Arrival and removal in the scanner service: the sources' reports turned
// into the connected-device list, the per-model ".pnp.list" files and the
// per-device caches.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "os/os_cosdevicelist.h"
#include "os/os_cosmonitor.h"
#include "os/os_cosmonitorcache.h"
#include "tests/os/test_cosmonitorcache_support.h"
#include "tests/os/test_cosusbmonitor_support.h"

namespace {

class Arrival : public CacheTest {
 protected:
  void SetUp() override {
    // The mask is set before any monitor exists. Start is left to each test, because the filters
    // differ from test to test.
    CacheTest::SetUp();
    // No source of its own: the test is the source.
    m_env.emplace_back("VSQ_MONITORMASK", "8");
    ASSERT_TRUE(InstallModel("model1", ModelKind::kService));
  }
  void TearDown() override {
    // Null when a test never called Start or has just deleted the monitor itself. A running
    // monitor is stopped before it is deleted.
    if (m_monitor) {
      m_monitor->MonitorStop();
      delete m_monitor;
    }
    CacheTest::TearDown();
  }

  void Start() {
    char reply[512];
    m_monitor = new COsMonitor(OS_USBMONITORMODE_SERVICE, nullptr, nullptr, nullptr, nullptr, true, reply,
                               sizeof reply, true, false);
    ASSERT_TRUE(m_monitor->IsValid());
    ASSERT_TRUE(m_monitor->MonitorStart(false));
  }

  // Builds a report for either wire. The address and the mDNS name are filled in for USB as well,
  // so records for the two wires differ in the wire alone when the serial is the same.
  static OsUsbFind Record(EOSUSBWIRE a_wire, EOSUSBMONITORACTION a_action, const char* a_szSerial = "S1",
                          const char* a_szFolder = "model1") {
    OsUsbFind r = testsupport::ConnectedScanner(a_wire, a_szSerial, a_szFolder);
    r.eosusbmonitoraction = a_action;
    strcpy(r.szIpv4, "10.0.0.5");
    strcpy(r.szMdnsName, "scanner");
    return r;
  }
  // The record is taken by value, so the monitor gets a pointer to a private copy and the caller's
  // record stays as it was.
  void Usb(OsUsbFind a_record) { m_monitor->CallbackUsb(&a_record); }
  void Dns(OsUsbFind a_record) { m_monitor->CallbackDns(&a_record); }

  // Lists the wires in list order, which the better-wire test depends on. The first call takes the
  // lock even for an empty list, hence the unlock after the loop.
  std::vector<EOSUSBWIRE> Connected() {
    std::vector<EOSUSBWIRE> wires;
    COsDeviceList* list = m_monitor->ConnectedList();
    for (OsUsbFind* p = list->LinkGetFirstAndLock("t", __FILE__, __LINE__, true); p; p = list->LinkGetNext(p))
      wires.push_back(p->eosusbwire);
    list->LinkUnlock();
    return wires;
  }
  // Copies each record's text while the lock is held, so the result stays valid when caches are
  // deleted later.
  std::vector<std::string> Caches() {
    std::vector<std::string> records;
    COsMonitorCacheMgr* mgr = m_monitor->CacheMgr();
    for (COsMonitorCache* c = mgr->GetFirstAndLock("t", __FILE__, __LINE__); c; c = mgr->GetNext())
      records.push_back(c->GetRecord());
    mgr->Unlock();
    return records;
  }
  // A missing file and an empty one both give an empty string, so a comparison with "" means that
  // nothing is listed, not that no file exists.
  std::string PnpList(const std::string& a_model = "model1") {
    std::string path = Lists() + "/" + a_model + ".pnp.list";
    return testsupport::FileExists(path) ? testsupport::ReadFileText(path) : std::string();
  }

  // Two entries for the same folder and the same vendor and product ids, one per wire, so a single
  // model can be listed over USB, over the network or over both.
  static std::string BothWiresFilter(const std::string& a_model) {
    return "<devicelist><device><group>models</group><devicetype>adf</devicetype><folder>" + a_model +
           "</folder><vsscannerservice>true</vsscannerservice><usb><vid>0x40</vid><pid>0x201</pid></usb></device>"
           "<device><group>models</group><devicetype>adf</devicetype><folder>" + a_model +
           "</folder><vsscannerservice>true</vsscannerservice><ether><vid>0x40</vid><pid>0x201</pid>"
           "<mdnsneeded>false</mdnsneeded></ether></device></devicelist>";
  }

  COsMonitor* m_monitor = nullptr;
};

TEST_F(Arrival, AUsbScannerIsListedWrittenAndGivenACache) {
  WriteFilter("model1.filter", BothWiresFilter("model1"));
  Start();
  Usb(Record(OS_USBWIRE_USB, OS_USBMONITORACTION_ADDED));
  EXPECT_EQ(std::vector<EOSUSBWIRE>{OS_USBWIRE_USB}, Connected());
  std::string list = PnpList();
  EXPECT_NE(std::string::npos, list.find("<serialnumber><![CDATA[S1]]></serialnumber>"));
  EXPECT_TRUE(PassesXmllint(list, m_dir.path()));
  ASSERT_EQ(1u, Caches().size());
  EXPECT_NE(std::string::npos, Caches()[0].find("<usb>"));
  // Listed already: no second cache, no write.
  testsupport::WriteFileText(Lists() + "/model1.pnp.list", "kept");
  Usb(Record(OS_USBWIRE_USB, OS_USBMONITORACTION_ADDED));
  EXPECT_EQ(1u, Caches().size());
  EXPECT_EQ("kept", PnpList());
  Usb(Record(OS_USBWIRE_USB, OS_USBMONITORACTION_REMOVED));
  EXPECT_TRUE(Connected().empty());
  EXPECT_TRUE(Caches().empty());
  // The removal does write. The marker is not XML, so passing the check also proves that it was
  // replaced by a proper list without S1.
  list = PnpList();
  EXPECT_EQ(std::string::npos, list.find("S1"));
  EXPECT_TRUE(PassesXmllint(list, m_dir.path()));
}

// A service that reloads its filters builds its monitor again in the same
// process; the filter load empties the model's list, and the scanner still
// there, reported again, is written into it again although its text is the
// one the first monitor wrote.
TEST_F(Arrival, AMonitorBuiltAgainInTheProcessListsAPresentScannerAgain) {
  WriteFilter("model1.filter", BothWiresFilter("model1"));
  Start();
  Usb(Record(OS_USBWIRE_USB, OS_USBMONITORACTION_ADDED));
  // The whole file is kept for comparison, so a later listing must match it byte for byte.
  const std::string listed = PnpList();
  ASSERT_NE(std::string::npos, listed.find("<serialnumber><![CDATA[S1]]></serialnumber>"));
  // The second round starts from a monitor that was itself a rebuild, which shows that the first
  // rebuild leaves nothing behind that would hold back the write.
  for (int rebuild = 1; rebuild <= 2; ++rebuild) {
    m_monitor->MonitorStop();
    delete m_monitor;
    // Cleared at once, so that TearDown does not delete the old monitor again if the new one is
    // never made.
    m_monitor = nullptr;
    Start();
    EXPECT_EQ("", PnpList()) << "emptied by the filter load, rebuild " << rebuild;
    Usb(Record(OS_USBWIRE_USB, OS_USBMONITORACTION_ADDED));
    EXPECT_EQ(listed, PnpList()) << "the scanner is listed again, rebuild " << rebuild;
  }
}

TEST_F(Arrival, AModelTheServiceIgnoresLeavesNoTrace) {
  WriteFilter("model1.filter", BothWiresFilter("model1"));
  Start();
  // Set after Start, so it takes effect when the arriving scanner is looked at and not while the
  // filters are loaded.
  testsupport::ScopedEnv probe("VSQ_FORCEPROBE", "0");
  Usb(Record(OS_USBWIRE_USB, OS_USBMONITORACTION_ADDED));
  // The filter does name this model, so the empty results come from the probe's answer and not
  // from a missing match.
  EXPECT_TRUE(Connected().empty());
  EXPECT_TRUE(Caches().empty());
  EXPECT_EQ("", PnpList());
}

TEST_F(Arrival, ASupportedScannerNoFilterNamesGetsOnlyACache) {
  ASSERT_TRUE(InstallModel("model2", ModelKind::kService));
  // Model2's filter asks for product 0x299 and model1 has no filter at all, so the arriving record
  // matches neither.
  WriteFilter("model2.filter", UsbFilter("model2", "0x299"));
  Start();
  Usb(Record(OS_USBWIRE_USB, OS_USBMONITORACTION_ADDED));
  // The list and the caches part ways here: nothing counts as connected and no file names S1, yet
  // one cache exists.
  EXPECT_TRUE(Connected().empty());
  ASSERT_EQ(1u, Caches().size());
  EXPECT_EQ(std::string::npos, PnpList().find("S1"));
  EXPECT_EQ(std::string::npos, PnpList("model2").find("S1"));
  OsUsbFind removed = Record(OS_USBWIRE_USB, OS_USBMONITORACTION_REMOVED);
  // The mark is set by hand on this removal. The same case with a removal made by the USB source
  // follows in UdevArrival.
  removed.u8ConfigOnly = 1;
  Usb(removed);
  EXPECT_TRUE(Caches().empty());
}

// The USB source as the service runs it, over the udevadm and lsusb
// stand-ins: each report reaches the monitor, then is counted.
class UdevArrival : public Arrival {
 protected:
  void SetUp() override {
    Arrival::SetUp();
    // A fatal failure inside a helper ends just the helper; the wrapper makes it end SetUp too.
    ASSERT_NO_FATAL_FAILURE(MakeUdevFifo());
  }
  void TearDown() override {
    // The source goes before the monitor, because Forward passes its reports to m_monitor and the
    // source was built on the monitor's supported list.
    if (m_source) {
      m_source->MonitorStop();
      delete m_source;
    }
    Arrival::TearDown();
  }

  // Needs a monitor, so Start has to come first.
  void StartSource() {
    m_source = new StandInUsbMonitor(m_monitor->SupportedList());
    ASSERT_EQ(OS_STS_SUCCESS, m_source->MonitorStart(&UdevArrival::Forward, this));
  }
  // The order matters. As the count is raised last, a test that has waited for a report can read
  // the caches at once; counting first would let it look before the monitor had acted.
  static void Forward(OsUsbFind* a_posusbfind, void* a_pv) {
    UdevArrival* self = static_cast<UdevArrival*>(a_pv);
    COsMonitor::CallbackUsbLaunchpad(a_posusbfind, self->m_monitor);
    Reports::Callback(a_posusbfind, &self->m_reports);
  }

  StandInUsbMonitor* m_source = nullptr;
  Reports m_reports;
};

// A scanner a device library supports but no filter names gets a cache of
// its own; the removal the USB source reports deletes it again, so that
// replugging never piles caches up.
TEST_F(UdevArrival, ASupportedScannerNoFilterNamesLosesItsCacheWhenUnplugged) {
  ASSERT_TRUE(InstallModel("model2", ModelKind::kService));
  WriteFilter("model2.filter", UsbFilter("model2", "0x299"));
  Start();
  StartSource();
  // The scanner attached at the start, reported by the enumeration.
  ASSERT_TRUE(m_reports.WaitFor(1));
  ASSERT_EQ(OS_USBMONITORACTION_ADDED, m_reports.At(0).eosusbmonitoraction);
  EXPECT_TRUE(Connected().empty());
  EXPECT_EQ(1u, Caches().size());
  const std::string remove = UdevBlock("] remove ");
  const std::string add = UdevBlock("] add      /devices/pci0000:00/0000:00:14.0/usb1/1-2 (usb)");
  // Report 0 is the scanner found at the start. Round 0 then waits for 2 reports and reads index 1
  // for the removal, and for 3 after the plug-in; round 1 waits for 4, reads index 3, and then
  // waits for 5.
  for (size_t round = 0; round < 2; ++round) {
    Send(remove);
    ASSERT_TRUE(m_reports.WaitFor(2 + 2 * round));
    ASSERT_EQ(OS_USBMONITORACTION_REMOVED, m_reports.At(1 + 2 * round).eosusbmonitoraction);
    EXPECT_EQ(0u, Caches().size()) << "unplugged, round " << round;
    Send(add);
    ASSERT_TRUE(m_reports.WaitFor(3 + 2 * round));
    EXPECT_EQ(1u, Caches().size()) << "plugged again, round " << round;
  }
  EXPECT_TRUE(Connected().empty());
  EXPECT_EQ(std::string::npos, PnpList("model2").find("A0001234"));
}

TEST_F(Arrival, TheBetterWireGoesFirstAndTakesTheButtons) {
  WriteFilter("model1.filter", BothWiresFilter("model1"));
  Start();
  // The network report comes first on purpose: USB has to move ahead of an entry that is already
  // there, so arrival order alone would give the wrong result.
  Dns(Record(OS_USBWIRE_ETHER, OS_USBMONITORACTION_ADDED));
  EXPECT_EQ(std::vector<EOSUSBWIRE>{OS_USBWIRE_ETHER}, Connected());
  Usb(Record(OS_USBWIRE_USB, OS_USBMONITORACTION_ADDED));
  EXPECT_EQ((std::vector<EOSUSBWIRE>{OS_USBWIRE_USB, OS_USBWIRE_ETHER}), Connected());
  EXPECT_TRUE(Logged("usbpnp>>> closing buttons for a better wire: (1 < 2)"));
  // One cache per wire, although both reports carry the serial S1.
  EXPECT_EQ(2u, Caches().size());
  EXPECT_TRUE(PassesXmllint(PnpList(), m_dir.path()));
  // Over ether after USB: behind it, and nothing closed.
  Dns(Record(OS_USBWIRE_ETHER, OS_USBMONITORACTION_REMOVED));
  Dns(Record(OS_USBWIRE_ETHER, OS_USBMONITORACTION_ADDED, "S1"));
  EXPECT_EQ((std::vector<EOSUSBWIRE>{OS_USBWIRE_USB, OS_USBWIRE_ETHER}), Connected());
  // Still 1, the message from USB's arrival above. A network arrival behind USB adds no second
  // one.
  EXPECT_EQ(1u, testsupport::CountOf(LogText(), "closing buttons for a better wire"));
}

TEST_F(Arrival, AnUnlistedNetworkRemovalChangesNothing) {
  WriteFilter("model1.filter", BothWiresFilter("model1"));
  Start();
  testsupport::WriteFileText(Lists() + "/model1.pnp.list", "kept");
  // S9 was never added, so there is no entry to take out and the marker in the list file must
  // survive.
  Dns(Record(OS_USBWIRE_ETHER, OS_USBMONITORACTION_REMOVED, "S9"));
  EXPECT_EQ("kept", PnpList());
  EXPECT_TRUE(Caches().empty());
}

TEST_F(Arrival, TheServiceCallbackDeletesACacheOnce) {
  WriteFilter("model1.filter", BothWiresFilter("model1"));
  Start();
  // Both messages hold the same device entry, so the second one finds the cache that the first one
  // made.
  std::string entry = EntryText({});
  std::string connected = "<callback>\n\t<event>connected</event>\n\t" + entry + "\n</callback>";
  std::string disconnected = "<callback>\n\t<event>disconnected</event>\n\t" + entry + "\n</callback>";
  EXPECT_EQ(0, m_monitor->MonitorCallback(connected.c_str()));
  EXPECT_EQ(1u, Caches().size());
  EXPECT_EQ(0, m_monitor->MonitorCallback(disconnected.c_str()));
  // By now the cache is gone. The repeated removal finds nothing to delete and still returns 0.
  EXPECT_EQ(0, m_monitor->MonitorCallback(disconnected.c_str()));
  EXPECT_TRUE(Caches().empty());
  // An event of another kind also returns 0; the log line is the sole sign of it.
  EXPECT_EQ(0, m_monitor->MonitorCallback("<callback><event>other</event></callback>"));
  EXPECT_TRUE(Logged("usbpnp>>> Urecognized event: <"));
}

TEST_F(Arrival, ThreadCachesComeAndGoWhileTheLibraryPressesAndTheUserChanges) {
  // Both settings and the button file are written before Start, so they hold for all of the caches
  // made below. The button's program, /bin/true, exits at once.
  Cfg(OS_CFGTAG_FORCE_NETINITIALIZEBUTTONCHANGINGWIRES, "1");
  Cfg(OS_CFGTAG_FORCE_NETINITIALIZEBUTTONMONITORINGDELAY, "1");
  WriteFilter("model1.filter", BothWiresFilter("model1"));
  WriteButtons({{"1", "/bin/true"}});
  MonitorLibrary library(DeviceLibraryPath());
  ASSERT_TRUE(library.IsLoaded());
  Start();
  std::atomic<bool> done{false};
  // Each pass ends with a removal, so when the thread is done its scanner has to be gone, whatever
  // the other threads did in between.
  std::thread usb([&] {
    for (int i = 0; i < 20; ++i) {
      Usb(Record(OS_USBWIRE_USB, OS_USBMONITORACTION_ADDED));
      Usb(Record(OS_USBWIRE_USB, OS_USBMONITORACTION_REMOVED));
    }
  });
  std::thread network([&] {
    for (int i = 0; i < 20; ++i) {
      // Even passes use S2 and odd ones S1. S1 is also the USB thread's serial, so half of the
      // passes can meet the same scanner on the other wire, while S2 comes and goes alone.
      Dns(Record(OS_USBWIRE_ETHER, OS_USBMONITORACTION_ADDED, i % 2 ? "S1" : "S2"));
      Dns(Record(OS_USBWIRE_ETHER, OS_USBMONITORACTION_REMOVED, i % 2 ? "S1" : "S2"));
    }
  });
  // Runs until told to stop, so user changes and button presses go on for as long as the other two
  // threads make and delete caches. The flag is atomic because it is set from the test's own
  // thread.
  std::thread user([&] {
    for (int i = 0; !done; ++i) {
      m_monitor->MonitorUserChanged(i % 2 ? "true" : "false", "1", i % 2 ? "ann" : "bob");
      library.pfnPress("button 1");
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  // The two bounded threads are joined first and the flag is set after them. Joining the user
  // thread before that would wait for ever.
  usb.join();
  network.join();
  done = true;
  user.join();
  // Threads may interleave in many ways, so no middle state is checked. Each arrival had its
  // removal, and what must hold at the end is that nothing is left over.
  EXPECT_TRUE(Connected().empty());
  EXPECT_TRUE(Caches().empty());
}

}  // namespace
