// Snapshots for device code and the adapter and user requests of clients:
// from the list files of a running (stand-in) scanner service, from the
// monitor's own lists, and the answers of each mode.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>

#include "os/os_cosdevicelist.h"
#include "os/os_cosmem.h"
#include "os/os_cosmonitor.h"
#include "os/os_cosusbimpl.h"
#include "tests/os/test_cosmonitor_support.h"

namespace {

std::string NetDevice(const char* a_szWire, const char* a_szVid, const char* a_szPid, const char* a_szSerial,
                      const char* a_szExtra = "") {
  return std::string("<device><group>models</group><devicetype>adf</devicetype><folder>netmodel</folder>"
                     "<vsscannerservice>true</vsscannerservice><") + a_szWire + "><vid>" + a_szVid +
         "</vid><pid>" + a_szPid + "</pid><serialnumber>" + a_szSerial + "</serialnumber>" + a_szExtra + "</" +
         a_szWire + "></device>";
}

class MonitorRequests : public MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    // Common and shared are one folder, as in an installation.
    Cfg(OS_CFGTAG_ROOTCOMMONDIRECTORY, m_dir / "shared");
    // A client program, not the service.
    Cfg(OS_CFGTAG_APPLICATION, "/usr/bin/scanapp");
    // The process id keeps test programs running side by side from sharing a service name. The
    // same string goes into the configuration and to StartScannerService, so the two must not
    // drift apart.
    m_serviceName = "vsqsvc" + std::to_string(getpid());
    Cfg(OS_CFGTAG_SERVICENAME, m_serviceName, OS_CFGSECTION_BRAND);
    // mkdir creates a single level, so this folder has to exist before anything below it. The
    // static-IP test adds its filters folder here and relies on that.
    mkdir((m_dir / "shared/vsscannerservice").c_str(), 0755);
    mkdir(Lists().c_str(), 0755);
  }
  bool StartService() {
    return StartScannerService(&m_service, InstallScannerService(m_dir / "system"), Lists(), m_serviceName,
                               m_dir / "service.out");
  }
  // The caller owns the monitor. Held in a local of the test body, it is destroyed before TearDown
  // runs.
  std::unique_ptr<COsMonitor> Client(EOSUSBMONITORMODE a_mode, const char* a_szFilter = nullptr) {
    return std::unique_ptr<COsMonitor>(
        new COsMonitor(a_mode, a_szFilter, nullptr, nullptr, nullptr, false, nullptr, 0, false, false));
  }
  // Walks the list under its lock. A null list counts as 0, so a missing snapshot and an empty one
  // look the same here; a test that cares about the difference compares the pointer itself.
  static int Count(COsDeviceList* a_plist) {
    int count = 0;
    if (!a_plist) return 0;
    for (OsUsbFind* p = a_plist->LinkGetFirstAndLock("t", __FILE__, __LINE__, true); p; p = a_plist->LinkGetNext(p))
      ++count;
    // The lock taken by LinkGetFirstAndLock lasts through the whole walk and is released here,
    // also when the list had no first entry.
    a_plist->LinkUnlock();
    return count;
  }

  void TearDown() override {
    if (HasFailure()) std::cerr << LogText();
    MonitorTest::TearDown();
  }
  std::string m_serviceName;
  testsupport::ChildProcess m_service;
};

TEST_F(MonitorRequests, AStoppedServiceGivesNoSnapshotAndNothingIsRead) {
  // The list holds a complete ethernet record, so the null snapshot below comes from the service
  // being offline and not from an empty file.
  testsupport::WriteFileText(Lists() + "/net.list",
                             "<devicelist>" + NetDevice("ether", "0x40", "0x301", "1") + "</devicelist>");
  auto client = Client(OS_USBMONITORMODE_CALLBACK);
  EXPECT_EQ(nullptr, client->MonitorGetSnapshot(true, false, OS_USBWIRE_ETHER));
  EXPECT_TRUE(Logged("usbpnp>>> vsscannerservice is offline..."));
  EXPECT_FALSE(Logged("OsFileReadFile failed"));
  // The connected list of a client is always empty; wire 0 has nothing.
  EXPECT_EQ(nullptr, client->MonitorGetSnapshot(false, true, OS_USBWIRE_ETHER));
  EXPECT_EQ(nullptr, client->MonitorGetSnapshot(false, false, OS_USBWIRE_UNDEFINED));
  EXPECT_EQ(nullptr, client->MonitorGetSnapshot(false, false, OS_USBWIRE_ETHER)) << "no mDNS source in a client";
  EXPECT_EQ(nullptr, client->NicsGet());
  EXPECT_TRUE(Logged("unsupported mode...3"));
}

TEST_F(MonitorRequests, AFilterClientSeesOnlySupportedScannersACallbackClientSeesAll) {
  // The installed library's configuration names vendor 0x40 and product 0x301, the ids of the
  // first and third records below. The second, 0x99 and 0x1, belongs to no installed model.
  ASSERT_TRUE(InstallModel("netmodel", ModelKind::kNetwork));
  ASSERT_TRUE(StartService()) << testsupport::ReadFileText(m_dir / "service.out");
  testsupport::WriteFileText(Lists() + "/net.list", "<devicelist>" + NetDevice("ether", "0x40", "0x301", "1") +
                                                        NetDevice("ether", "0x99", "0x1", "2") +
                                                        NetDevice("wifi", "0x40", "0x301", "3") + "</devicelist>");
  auto filter = Client(OS_USBMONITORMODE_FILTER, UsbFilter("netmodel").c_str());
  auto callback = Client(OS_USBMONITORMODE_CALLBACK);
  struct Case {
    COsMonitor* pmonitor;
    EOSUSBWIRE eosusbwire;
    int iCount;
  } cases[] = {{filter.get(), OS_USBWIRE_ETHER, 1},
               {callback.get(), OS_USBWIRE_ETHER, 2},
               {filter.get(), OS_USBWIRE_WIFI, 1},
               {filter.get(), OS_USBWIRE_USB, 0}};
  for (const Case& c : cases) {
    COsDeviceList* snapshot = c.pmonitor->MonitorGetSnapshot(true, false, c.eosusbwire);
    EXPECT_EQ(c.iCount, Count(snapshot)) << c.pmonitor->Mode() << " wire " << c.eosusbwire;
    // Each snapshot belongs to the caller. Deleting a null one does nothing, so the case that
    // counts 0 needs no check of its own.
    delete snapshot;
  }
  // The filter client's own USB filters, whether connected or not.
  COsDeviceList* usb = filter->MonitorGetSnapshot(false, false, OS_USBWIRE_USB);
  EXPECT_EQ(1, Count(usb));
  delete usb;
}

TEST_F(MonitorRequests, StaticipScannersTakeTheHostNameOfTheLastFilterOfTheirModel) {
  ASSERT_TRUE(StartService()) << testsupport::ReadFileText(m_dir / "service.out");
  testsupport::WriteFileText(Lists() + "/net.list",
                             "<devicelist>" + NetDevice("staticip", "0x40", "0x301", "1", "<ipv4>10.0.0.9</ipv4>") +
                                 "</devicelist>");
  mkdir((m_dir / "shared/vsscannerservice/filters").c_str(), 0755);
  // Both entries have the ids of the listed scanner and differ only in host name, so the result
  // tells which one was taken: the later, 10.0.0.2.
  testsupport::WriteFileText(m_dir / "shared/vsscannerservice/filters/model1.filter",
                             "<devicelist>" +
                                 NetDevice("staticip", "0x40", "0x301", "", "<hostname>10.0.0.1</hostname>") +
                                 NetDevice("staticip", "0x40", "0x301", "", "<hostname>10.0.0.2</hostname>") +
                                 "</devicelist>");
  auto client = Client(OS_USBMONITORMODE_ONLINE);
  COsDeviceList* snapshot = client->MonitorGetSnapshot(true, false, OS_USBPIPE_STATICIP);
  // A fatal check, because the record fetched next is dereferenced.
  ASSERT_EQ(1, Count(snapshot));
  OsUsbFind* record = snapshot->LinkGetFirstAndLock("t", __FILE__, __LINE__, true);
  EXPECT_STREQ("10.0.0.2", record->szHostName);
  // The address is replaced along with the host name: the list file said 10.0.0.9.
  EXPECT_STREQ("10.0.0.2", record->szIpv4);
  // The record belongs to the list, so its fields are read before the unlock and the delete.
  snapshot->LinkUnlock();
  delete snapshot;
}

TEST_F(MonitorRequests, AdapterRequestsOfAFilterClient) {
  ASSERT_TRUE(InstallModel("model1", ModelKind::kService));
  ASSERT_TRUE(StartService()) << testsupport::ReadFileText(m_dir / "service.out");
  auto client = Client(OS_USBMONITORMODE_FILTER, UsbFilter("model1").c_str());
  // With the service running but no nic.list written yet, the answer is an empty list and not
  // null. Once the file exists its text comes back unchanged, final newline included.
  char* text = client->NicsGet();
  ASSERT_NE(nullptr, text);
  EXPECT_STREQ("<niclist>\n</niclist>", text);
  OsMemFree(text);
  testsupport::WriteFileText(Lists() + "/nic.list", "<niclist>\n\t<nic/>\n</niclist>\n");
  text = client->NicsGet();
  ASSERT_NE(nullptr, text);
  EXPECT_STREQ("<niclist>\n\t<nic/>\n</niclist>\n", text);
  OsMemFree(text);

  // A filter client may not set adapters, yet the revert and scan requests below are accepted in
  // the same mode.
  EXPECT_FALSE(client->NicsSet("a", "b"));
  EXPECT_TRUE(Logged("not valid for this mode...1"));
  std::string revert = m_dir / "revert.xml", scan = m_dir / "scan.xml";
  EXPECT_TRUE(client->NicsRevert(revert.c_str(), nullptr));
  EXPECT_EQ("<net>\n\t<revert>true</revert>\n</net>", testsupport::ReadFileText(revert));
  EXPECT_TRUE(client->NicsScanSsid(scan.c_str(), nullptr, nullptr));
  std::string request = testsupport::ReadFileText(scan);
  EXPECT_EQ(0u, request.find("<net>\n\t<scanssid>true</scanssid>\n\t<timestamp>"));
  // The opening tag is 11 characters long, so stamp is the index of the first character of the
  // value, and the distance to the closing tag is its length, 17.
  size_t stamp = request.find("<timestamp>") + 11;
  EXPECT_EQ(17u, request.find("</timestamp>") - stamp) << request;
  std::string out;
  EXPECT_EQ(0, testsupport::RunProgram({"xmllint", "--noout", scan}, &out)) << out;
  // The folder does not exist, so the request file cannot be created and the call reports failure.
  EXPECT_FALSE(client->NicsRevert((m_dir / "missing/x.xml").c_str(), nullptr));
}

TEST_F(MonitorRequests, TheUserIsStoredExactlyAndAppliedOnceTheMonitorStarts) {
  COsUsb usb(nullptr, nullptr, nullptr, nullptr, false, OS_USBMONITORMODE_ONLINE, nullptr, nullptr, nullptr, nullptr,
             false, nullptr, 0, false);
  // Borrowed from the facade, which made it; the test must not delete it.
  COsMonitor* monitor = usb.Body()->State()->posmonitor;
  ASSERT_NE(nullptr, monitor);
  usb.MonitorUserChanged("TRUE", "3", "bob");
  OsMonitorUser who;
  monitor->CopyUser(&who);
  EXPECT_STREQ("false", who.szLoggedIn);
  // Told before the start: the monitor forgets, the facade repeats it.
  usb.MonitorUserChanged("true", "7", "alice");
  // This goes straight to the monitor, past the facade, and wipes the monitor's own copy. The
  // values for alice found after MonitorStart can therefore only come from what the facade kept.
  monitor->MonitorUserChanged("false", "", "");
  EXPECT_EQ(OS_STS_SUCCESS, usb.MonitorStart(false));
  monitor->CopyUser(&who);
  EXPECT_STREQ("true", who.szLoggedIn);
  EXPECT_STREQ("7", who.szSessionId);
  EXPECT_STREQ("alice", who.szUser);
  usb.MonitorStop();
}

}  // namespace

namespace {

// The service's static-IP thread starts beside the USB source and ends at
// the monitor's destruction, in its first wait.
TEST_F(MonitorRequests, StaticipThreadRunsBesideTheUsbSourceAndEndsWithTheMonitor) {
  ASSERT_TRUE(InstallModel("model1", ModelKind::kService));
  ASSERT_TRUE(InstallModel("netmodel", ModelKind::kNetwork));
  // SetUp pointed the common root at the shared folder, but WriteFilter writes below common, so
  // the root has to be set back before the monitor is built.
  Cfg(OS_CFGTAG_ROOTCOMMONDIRECTORY, m_dir / "common");
  WriteFilter("model1.filter",
              "<devicelist><device><group>models</group><devicetype>adf</devicetype><folder>model1</folder>"
              "<vsscannerservice>true</vsscannerservice><staticip><vid>0x40</vid><pid>0x201</pid>"
              "<ipv4>10.0.0.9</ipv4></staticip></device></devicelist>");
  testsupport::ScopedEnv mask("VSQ_MONITORMASK", "13");
  // Replaces the client program name from SetUp, since this monitor runs in service mode.
  Cfg(OS_CFGTAG_APPLICATION, "/opt/x/vsscannerservice/vsscannerservice");
  // The monitor is handed this buffer with its size. It is a local that outlives the monitor,
  // which is deleted before the test returns.
  char reply[512] = "";
  COsMonitor* monitor = new COsMonitor(OS_USBMONITORMODE_SERVICE, nullptr, nullptr, nullptr, nullptr, false, reply,
                                       sizeof reply, true, false);
  // The thread object is there as soon as the constructor returns, before MonitorStart is called.
  ASSERT_NE(nullptr, monitor->StaticipThread());
  EXPECT_TRUE(monitor->MonitorStart(false));
  EXPECT_NE(nullptr, monitor->UsbSource());
  monitor->MonitorStop();
  delete monitor;
  // Looked for only after the delete, because the destruction is what makes the thread write its
  // shutdown line.
  EXPECT_TRUE(Logged("staticip>>> started..."));
  EXPECT_TRUE(Logged("staticip>>> early shutdown..."));
}

}  // namespace
