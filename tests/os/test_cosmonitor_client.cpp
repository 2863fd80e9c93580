// A client monitor's callbacks: the model's events and device-list changes
// from the scanner service's lists folder turned into callback texts and
// PnP callback records, and the legacy shared list's change text.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "os/os_cosdevicelist.h"
#include "os/os_cosmem.h"
#include "os/os_cosmonitor.h"
#include "os/os_cosmonitorcache.h"
#include "sim/scannerweb/scannerweb_launch.h"
#include "tests/os/test_cosmonitorcache_support.h"
#include "tests/support/process_namespace.h"

namespace {

// Drives a COsMonitor in callback mode the way a client program would and checks the texts it
// hands back. The Client fixture builds the monitor with Texts::Callback and a pointer to m_texts,
// so each text sent ends up in one vector behind a mutex, which the test bodies read through All.
// Input arrives either as a JSON event passed to MonitorNewPnpListRegistercallback, or as list
// files written to the common lists folder and followed by the same call with null. The legacy
// test feeds MonitorPnpListChanges instead. Two of the tests also start the monitor; the others
// rely on direct calls.
struct Texts {
  // The second argument is the pointer given to the monitor's constructor, here a Texts. The text
  // is copied into a std::string, so the caller's buffer is not needed after the return.
  static int Callback(const char* a_szText, void* a_pv) {
    Texts* self = static_cast<Texts*>(a_pv);
    std::lock_guard<std::mutex> guard(self->mutex);
    self->texts.push_back(a_szText);
    return 0;
  }
  // Returns a copy made under the lock, so a test can index it while a started monitor may still
  // be adding texts. Two calls in a row can therefore differ in size.
  std::vector<std::string> All() {
    std::lock_guard<std::mutex> guard(mutex);
    return texts;
  }
  std::mutex mutex;
  std::vector<std::string> texts;
};

// The PnP callback's record, kept as bytes.
std::string s_record;
// This callback gets no user pointer, so the bytes go to a string outside the fixture. The
// explicit length keeps the zero bytes of the binary record, and it means that the record must be
// at least 400 bytes long.
EOSSTS KeepRecord(void* a_pvRecord) {
  s_record.assign(static_cast<const char*>(a_pvRecord), 400);
  return OS_STS_SUCCESS;
}

class Client : public CacheTest {
 protected:
  void SetUp() override {
    CacheTest::SetUp();
    // The configuration and the model are put in place before the monitor is constructed, so that
    // the constructor already finds them.
    Cfg(OS_CFGTAG_APPLICATION, "/usr/bin/scanapp");
    ASSERT_TRUE(InstallModel("model1", ModelKind::kService));
    m_monitor = new COsMonitor(OS_USBMONITORMODE_CALLBACK, nullptr, "client", &Texts::Callback, &m_texts, false,
                               nullptr, 0, true, false);
    ASSERT_TRUE(m_monitor->IsValid());
  }
  // Reverse order of SetUp: the monitor goes first, while what the base fixture set up is still
  // there. A test that replaces the monitor must leave the new one in m_monitor to be deleted
  // here.
  void TearDown() override {
    delete m_monitor;
    CacheTest::TearDown();
  }
  // The service has listed a scanner of the model.
  void Connect() {
    OsUsbFind record = testsupport::ConnectedScanner(OS_USBWIRE_USB, "S1");
    COsDeviceList list;
    list.LinkCreate(&record);
    // The text is allocated for the caller, who releases it with OsMemFree once it has been
    // written to the file.
    char* text = COsDeviceList::CreateDeviceList(&list, false, nullptr, nullptr, 0, nullptr, false, false, nullptr,
                                                 false, false);
    ASSERT_NE(nullptr, text);
    testsupport::WriteFileText(CommonLists() + "/model1.pnp.list", text);
    OsMemFree(text);
  }
  // Passes one event straight to the monitor. The call succeeds even for an event that is dropped,
  // so a test has to look at the texts or the log to tell the difference.
  void Event(const std::string& a_json) {
    EXPECT_EQ(OS_STS_SUCCESS, m_monitor->MonitorNewPnpListRegistercallback(a_json.c_str()));
  }
  // Seconds since the epoch. An event stamped with this value is not older than the test process
  // and so gets past the age check.
  std::string Now() const { return std::to_string((unsigned long long)time(nullptr)); }

  Texts m_texts;
  COsMonitor* m_monitor = nullptr;
};

// The timestamp is current, so age cannot be the reason for the discard; the missing
// model1.pnp.list is. No monitoring text is sent either.
TEST_F(Client, AnEventWithoutAConnectedScannerIsDiscarded) {
  Event("{\"timestamp\":\"" + Now() + "\",\"username\":\"ann\",\"Event\":\"3\"}");
  EXPECT_TRUE(m_texts.All().empty());
  EXPECT_TRUE(Logged("event>>> discarded (empty pnp.list file)"));
}

TEST_F(Client, EventsBecomeCallbackTexts) {
  Connect();
  Event("{\"timestamp\":\"" + Now() + "\",\"username\":\"ann\",\"owner\":\"/opt/a\",\"Source\":\"ADF\",\"Event\":\"3\"}");
  std::vector<std::string> texts = m_texts.All();
  ASSERT_EQ(2u, texts.size());
  // One event in, two texts out: the monitor puts a monitoring text for the same user in front of
  // the first button press.
  EXPECT_EQ("<callback><event>monitoring</event><username><![CDATA[ann]]></username></callback>", texts[0])
      << "asked for once, before the first other event";
  // The value of Source comes out in lower case, ADF as adf, while the owner path keeps its
  // spelling.
  EXPECT_EQ("<callback><event>button</event><username><![CDATA[ann]]></username><owner><![CDATA[/opt/a]]></owner>"
            "<source>adf</source><button>3</button></callback>",
            texts[1]);
  // Markup in every free field. The count goes from 2 to 3, not 4, so a different user name does
  // not bring a second monitoring text.
  Event("{\"timestamp\":\"" + Now() + "\",\"username\":\"a]]>b\",\"Source\":\"]]><x>\",\"Event\":\"<e&>\"}");
  texts = m_texts.All();
  ASSERT_EQ(3u, texts.size());
  EXPECT_TRUE(PassesXmllint(texts[2], m_dir.path())) << texts[2];
  // A CDATA section ends at its first "]]>", so that sequence is split over two sections: "]]"
  // closes the first and ">" opens the second. The source "]]><x>" thus reads back unchanged.
  EXPECT_NE(std::string::npos, texts[2].find("<source><![CDATA[]]]]><![CDATA[><x>]]></source>"));
}

TEST_F(Client, StaleEventsAreDroppedButMonitoringIsNever) {
  Connect();
  // Both events carry timestamp 1, long before the process began. The monitoring event passes all
  // the same, and the button event "2" after it leaves just the log line.
  Event("{\"timestamp\":\"1\",\"username\":\"ann\",\"Event\":\"monitoring\"}");
  Event("{\"timestamp\":\"1\",\"username\":\"ann\",\"Event\":\"2\"}");
  std::vector<std::string> texts = m_texts.All();
  ASSERT_EQ(1u, texts.size());
  EXPECT_EQ("<callback><event>monitoring</event><username><![CDATA[ann]]></username></callback>", texts[0]);
  EXPECT_TRUE(Logged("eventp>>> We spotted an event older than our process, skipping it..."));
}

TEST_F(Client, ListChangesReachTheClientAndThePnpCallback) {
  // The test program stands in for the service, which the watcher's poll
  // asks for; that is decided once, so the monitor is made again.
  testsupport::ScopedEnv service("VSQ_QUORTSTASVSSCANNERSERVICE", "1");
  delete m_monitor;
  // Comes after the old monitor is gone and before the new one is made, with the variable already
  // set, so that the new monitor decides afresh.
  OsUsbCleanupStatic();
  m_monitor = new COsMonitor(OS_USBMONITORMODE_CALLBACK, nullptr, "client", &Texts::Callback, &m_texts, false,
                             nullptr, 0, true, false);
  // Only the address of this int matters. The monitor has to carry it through to the record as it
  // is, since there is no real COsUsb behind it.
  int owner = 0;
  // Registered before the start, so that the first change found already has a callback to go to.
  m_monitor->MonitorNewPnpListSetCallback(&KeepRecord, (void*)0x1234, reinterpret_cast<COsUsb*>(&owner));
  ASSERT_TRUE(m_monitor->MonitorStart(false));
  // The third line is the user name that shows up in the connected text below, so this file has to
  // be there before the scanner is listed.
  testsupport::WriteFileText(CommonLists() + "/user.list", "true\n5\nann");
  Connect();
  EXPECT_EQ(OS_STS_SUCCESS, m_monitor->MonitorNewPnpListRegistercallback(nullptr));
  ASSERT_TRUE(Eventually([&] { return !m_texts.All().empty(); }));
  std::string connected = m_texts.All()[0];
  // A find result of 0 makes this a prefix check; the device entry that follows is left to the XML
  // check.
  EXPECT_EQ(0u, connected.find("<callback><event>connected</event><username><![CDATA[ann]]></username>"
                               "<ocpgraphicformat><![CDATA[png]]></ocpgraphicformat><ocpgraphicwidth>64"
                               "</ocpgraphicwidth><ocpgraphicheight>64</ocpgraphicheight><device>"))
      << connected;
  EXPECT_TRUE(PassesXmllint(connected, m_dir.path()));
  std::string path = m_dir / "record.bin";
  testsupport::WriteFileText(path, s_record);
  std::string output;
  // Unpacked as little-endian fields without padding: 8, 4, 4 and 8 bytes from offset 0, then 4
  // bytes at 368 and 8 bytes at 392, which end exactly at 400.
  ASSERT_EQ(0, testsupport::RunProgram(
                   {"python3", "-c",
                    "import struct,sys;d=open(sys.argv[1],'rb').read();"
                    "print(len(d),*struct.unpack_from('<QIIQ',d,0),struct.unpack_from('<I',d,368)[0],"
                    "struct.unpack_from('<Q',d,392)[0])",
                    path},
                   &output));
  // The first 400 is the file's length and the second the record's own leading field. 4660 is the
  // 0x1234 given at registration, 1 is the value for an arrival, and the last number is the
  // address of owner.
  EXPECT_EQ("400 400 0 2 4660 1 " + std::to_string((unsigned long long)(uintptr_t)&owner) + "\n", output);
  testsupport::WriteFileText(CommonLists() + "/model1.pnp.list", "<devicelist>\n</devicelist>");
  EXPECT_EQ(OS_STS_SUCCESS, m_monitor->MonitorNewPnpListRegistercallback(nullptr));
  ASSERT_TRUE(Eventually([&] { return m_texts.All().size() >= 2; }));
  EXPECT_EQ(0u, m_texts.All()[1].find("<callback><event>disconnected</event>"));
  // KeepRecord has overwritten the arrival's record by now. Offset 368 is the low byte of the
  // field that held 1 before, and a removal makes it 2.
  EXPECT_EQ(2u, (unsigned)s_record[368]);
  m_monitor->MonitorStop();
}

// A network scanner in single-user mode that another computer owns answers
// the release of its registration with 403: the client hears nothing of it,
// nor of any change after it, until a scanner is added again.
TEST_F(Client, AScannerOwnedElsewhereIsSilentUntilAnAddedRecord) {
  testsupport::ScopedEnv service("VSQ_QUORTSTASVSSCANNERSERVICE", "1");
  delete m_monitor;
  OsUsbCleanupStatic();
  // Plain HTTP to the stand-in: the installation's const.ini asks for no TLS.
  mkdir((System() + "/common").c_str(), 0755);
  testsupport::WriteFileText(System() + "/common/const.ini", "[dsidentity]\ntlssecuritylevel=0\n");
  testsupport::WriteFileText(Filters() + "/pcid.txt", "0f8fad5b-d9cb-469f-a165-70867728950e");
  std::string script = m_dir / "script.json", log = m_dir / "web.log";
  auto answers = [&](int a_iDelete) {
    testsupport::WriteFileText(script, "{\"GET api/config/settings\":[{\"status\":200,\"body\":"
                                       "\"{\\\"SystemStatus\\\":{\\\"UserMode\\\":\\\"SINGLE\\\"}}\"}],"
                                       "\"DELETE api/scanner/event\":[{\"status\":" +
                                           std::to_string(a_iDelete) + "}]}");
  };
  answers(403);
  ScannerWebProcess web;
  ASSERT_TRUE(web.Start(script, log, ""));
  m_monitor = new COsMonitor(OS_USBMONITORMODE_CALLBACK, nullptr, "client", &Texts::Callback, &m_texts, false,
                             nullptr, 0, true, false);
  ASSERT_TRUE(m_monitor->MonitorStart(false));
  auto list = [&](std::vector<const char*> a_serials) {
    COsDeviceList devices;
    for (const char* serial : a_serials) {
      OsUsbFind record = testsupport::ConnectedScanner(OS_USBWIRE_ETHER, serial);
      strcpy(record.szIpv4, web.Address().c_str());
      devices.LinkCreate(&record);
    }
    char* text = COsDeviceList::CreateDeviceList(&devices, false, nullptr, nullptr, 0, nullptr, false, false,
                                                 nullptr, false, false);
    // No text may come back for a list without devices; an empty devicelist is written then, which
    // the monitor reads as the removal of what was listed.
    testsupport::WriteFileText(CommonLists() + "/model1.pnp.list", text ? text : "<devicelist>\n</devicelist>");
    OsMemFree(text);
    EXPECT_EQ(OS_STS_SUCCESS, m_monitor->MonitorNewPnpListRegistercallback(nullptr));
  };
  list({"N1"});
  // The log is read without waiting, so the release must have been sent by the time the call in
  // list returns. Its PCID is the content of pcid.txt.
  std::string requests = testsupport::ReadFileText(log);
  EXPECT_NE(std::string::npos, requests.find("\"method\": \"DELETE\", \"path\": \"api/scanner/event\", "
                                             "\"query\": \"PCID=0f8fad5b-d9cb-469f-a165-70867728950e\""))
      << requests;
  list({});
  EXPECT_TRUE(m_texts.All().empty()) << "neither the owned scanner's arrival nor its removal is told";
  answers(200);
  list({"N2"});
  // N2 is the first scanner the client hears of. A count of exactly 1 also shows that nothing held
  // back for N1 is delivered late.
  std::vector<std::string> texts = m_texts.All();
  ASSERT_EQ(1u, texts.size());
  EXPECT_EQ(0u, texts[0].find("<callback><event>connected</event>")) << texts[0];
  EXPECT_NE(std::string::npos, texts[0].find("N2"));
  m_monitor->MonitorStop();
}

// While the service is being uninstalled its online file is gone: the next
// list change tells the client once, with the uninstaller's process id.
// The uninstaller is a stand-in process found by name among all of the
// machine's processes: the test runs in a process namespace of its own,
// where no other test's processes are seen and no other test sees the name.
TEST_F(Client, AnUninstallIsToldOnceWithItsProcessId) {
  RUN_IN_OWN_PROCESS_NAMESPACE();
  // Declared outside the block because the process object ends with it, while the expected text
  // still needs the id.
  pid_t uninstaller;
  {
    // Process names are matched in lower case.
    testsupport::NamedProcess process("/opt/x/unwise.exe");
    uninstaller = process.Pid();
    testsupport::WriteFileText(CommonLists() + "/user.list", "true\n5\nann");
    // Two identical calls while the process is alive. The second adds no text, which the count of
    // 1 below confirms.
    EXPECT_EQ(OS_STS_SUCCESS, m_monitor->MonitorNewPnpListRegistercallback(nullptr));
    EXPECT_EQ(OS_STS_SUCCESS, m_monitor->MonitorNewPnpListRegistercallback(nullptr));
  }
  std::vector<std::string> texts = m_texts.All();
  ASSERT_EQ(1u, texts.size());
  // The user name is empty here although user.list names ann.
  EXPECT_EQ("<callback><event>unregister</event><username><![CDATA[]]></username><reason>uninstall</reason><pid>" +
                std::to_string(uninstaller) + "</pid></callback>",
            texts[0]);
}

TEST_F(Client, LegacyChangesMakeAndDeleteCaches) {
  WriteFilter("model1.filter", UsbFilter("model1"));
  // Puts the pnp element just inside the end of the device entry. Searching from the back finds
  // the outermost closing tag.
  auto change = [](const char* a_szSerial, const char* a_szPnp) {
    std::string entry = EntryText({OS_USBWIRE_USB, "model1", a_szSerial, 0x201});
    return entry.insert(entry.rfind("</device>"), std::string("<pnp>") + a_szPnp + "</pnp>");
  };
  m_monitor->MonitorPnpListChanges(("<pnplist>" + change("S1", "added") + change("S2", "added") + "</pnplist>").c_str());
  std::vector<std::string> texts = m_texts.All();
  ASSERT_EQ(2u, texts.size());
  // Texts on this path are laid out with line breaks and tabs, unlike the compact ones made from
  // the lists folder, so the two prefixes cannot be shared.
  EXPECT_EQ(0u, texts[0].find("<callback>\n\t<event>connected</event>\n\t<username><![CDATA[]]></username>\n\t<device>"));
  EXPECT_TRUE(PassesXmllint(texts[0], m_dir.path())) << texts[0];
  COsMonitorCacheMgr* mgr = m_monitor->CacheMgr();
  // GetFirstAndLock takes the lock even when the walk finds nothing, so Unlock follows the loop in
  // every case.
  auto count = [mgr] {
    int n = 0;
    for (COsMonitorCache* c = mgr->GetFirstAndLock("t", __FILE__, __LINE__); c; c = mgr->GetNext()) ++n;
    mgr->Unlock();
    return n;
  };
  EXPECT_EQ(2, count());
  // The removal of S1 deletes the newest cache, whichever scanner it follows.
  m_monitor->MonitorPnpListChanges(("<pnplist>" + change("S1", "removed") + "</pnplist>").c_str());
  EXPECT_EQ(1, count());
  COsMonitorCache* left = mgr->GetFirstAndLock("t", __FILE__, __LINE__);
  // The record is copied into a string before Unlock, since the cache pointer should not be used
  // once the lock is released. S1 and S2 were added in that order, so S1's cache is the one that
  // stays.
  std::string record = left ? left->GetRecord() : "";
  mgr->Unlock();
  EXPECT_NE(std::string::npos, record.find("S1"));
}

}  // namespace
