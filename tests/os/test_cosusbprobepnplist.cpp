// The probe over the shared plug-and-play list: devices registered by other
// owners are read from what changed since the last poll, matched with the
// device code's list, ordered models first; and the online decision after a
// change of the list.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "os/os_cosfile.h"
#include "os/os_cosusbpnplist.h"
#include "os/os_cosusbprobepnplist.h"
#include "tests/os/test_cosusb_support.h"

namespace {

// Fixture and tests that play both sides of the plug-and-play list. Own() registers devices as
// their owners would, and Probe() builds the object under test and hands it a device list. A test
// then polls with Probe(), walks the result with GetFirst() and GetNext(), or asks Online()
// whether the device found earlier is still there. Each poll consumes the changes made since the
// last one, so the order of registering, removing and polling decides what a test sees.
class PnpProbe : public DeviceAccessTest {
 protected:
  void TearDown() override {
    // googletest calls TearDown() before it destroys the fixture's members. Without these two
    // resets the registrations and the probe would outlive the base class's teardown.
    m_owners.clear();
    m_probe.reset();
    DeviceAccessTest::TearDown();
  }

  // Another process's registration of a device, for as long as it is kept.
  COsUsbPnpList* Own(const PnpDevice& a_device) {
    std::string entry = PnpEntryOf(a_device);
    // Held by pointer, so the address returned here stays valid when a later Own() makes the
    // vector grow.
    m_owners.push_back(std::make_unique<COsUsbPnpList>(nullptr, entry.c_str(), nullptr));
    return m_owners.back().get();
  }

  COsUsbProbePnpList* Probe(const char* a_szList = nullptr) {
    m_probe = std::make_unique<COsUsbProbePnpList>(nullptr, nullptr);
    std::string list = a_szList ? a_szList
                                : "<devicelist><device><group>models</group><devicetype>adf</devicetype>"
                                  "<model>model1</model><vsscannerservice>true</vsscannerservice>"
                                  "<usb><vid>0x40</vid><pid>0x101</pid><speed>0x200</speed></usb></device>"
                                  "</devicelist>";
    // EXPECT rather than ASSERT, because a fatal assertion returns void and this method returns a
    // pointer.
    EXPECT_EQ(OS_STS_SUCCESS, m_probe->RegisterDevicesForProbe(list.c_str(), nullptr));
    return m_probe.get();
  }

  std::vector<std::unique_ptr<COsUsbPnpList>> m_owners;
  std::unique_ptr<COsUsbProbePnpList> m_probe;
};

// The flatbed is registered first, yet model1 must come out first. Only model1 matches the default
// list, by vid 0x40 and pid 0x101, and takes its speed 0x200 from there; the flatbed's pid 0x201
// matches nothing, so its speed stays 0.
TEST_F(PnpProbe, FlatbedListedBeforeItsScannerComesSecond) {
  PnpDevice flatbed;
  flatbed.szGroup = "flatbed";
  flatbed.szModel = "fb1";
  flatbed.szName = "fbdev";
  flatbed.lPid = 0x201;
  Own(flatbed);
  Own(PnpDevice());
  COsUsbProbePnpList* probe = Probe();
  ASSERT_EQ(OS_STS_SUCCESS, probe->Probe());
  OsUsbInfo* first = probe->GetFirst();
  ASSERT_NE(nullptr, first);
  EXPECT_STREQ("model1", first->osusbfind.szModelName);
  EXPECT_STREQ("dev1", first->osusbfind.szDeviceFileName);
  EXPECT_EQ(0x200u, (unsigned)first->osusbfind.eosusbversion) << "the registered entry supplies the speed";
  OsUsbInfo* second = probe->GetNext();
  ASSERT_NE(nullptr, second);
  EXPECT_STREQ("fb1", second->osusbfind.szModelName);
  EXPECT_EQ(0u, (unsigned)second->osusbfind.eosusbversion) << "no registered entry of its own";
  EXPECT_EQ(nullptr, probe->GetNext());
  // Nothing changed since: the next probe sees nothing.
  EXPECT_EQ(OS_STS_NO_SUCH_ITEM, probe->Probe());
  // The empty poll also leaves the online table empty; the two devices of the first poll are not
  // carried over.
  EXPECT_EQ(nullptr, probe->GetFirstOnline());
}

TEST_F(PnpProbe, RemovedFromTheWireInUseIsOffline) {
  COsUsbPnpList* owner = Own(PnpDevice());
  COsUsbProbePnpList* probe = Probe();
  ASSERT_EQ(OS_STS_SUCCESS, probe->Probe());
  OsUsbFind found = {};
  EXPECT_TRUE(probe->Online(&found, nullptr)) << "nothing changed: still there";
  EXPECT_STREQ("dev1", found.szDeviceFileName);
  // Withdraws the registration only; the object itself stays in m_owners until teardown.
  owner->Remove();
  EXPECT_FALSE(probe->Online(&found, nullptr));
  // This poll brings no change, so the answer has to come from the offline state kept by the call
  // before.
  EXPECT_FALSE(probe->Online(&found, nullptr)) << "and stays away while nothing changes";
}

TEST_F(PnpProbe, RemovedOnAnotherWireWhileAddedOnUsbMovesToUsb) {
  Cfg(OS_CFGTAG_FORCE_ONLINEIGNOREWIRE, "1");
  PnpDevice wired;
  wired.eosusbwire = OS_USBWIRE_ETHER;
  wired.szName = "scanner._scanner._tcp.local";
  COsUsbPnpList* owner = Own(wired);
  COsUsbProbePnpList* probe = Probe();
  ASSERT_EQ(OS_STS_SUCCESS, probe->Probe());
  ASSERT_EQ(OS_USBWIRE_ETHER, probe->GetFirst()->osusbfind.eosusbwire);
  // The removal and the new registration both happen before the next poll, so one Online() call
  // meets them together and can switch wires instead of reporting the device gone.
  owner->Remove();
  PnpDevice usb;
  usb.szName = "usbdev";
  Own(usb);
  OsUsbFind found = {};
  EXPECT_TRUE(probe->Online(&found, nullptr)) << LogText();
  EXPECT_STREQ("usbdev", found.szDeviceFileName);
  EXPECT_TRUE(Logged("usbpnp>>> changing device:  --> usbdev"));
}

TEST_F(PnpProbe, ThirtyThreeDevicesKeepThirtyTwo) {
  std::vector<std::string> names;
  for (int i = 0; i < 33; ++i) names.push_back("dev" + std::to_string(i));
  for (const std::string& name : names) {
    PnpDevice device;
    device.szName = name.c_str();
    Own(device);
  }
  // Built after all the owners, so a single poll meets all 33 entries. The one too many is logged
  // and dropped, and the probe still succeeds.
  COsUsbProbePnpList* probe = Probe();
  ASSERT_EQ(OS_STS_SUCCESS, probe->Probe());
  int count = 0;
  for (OsUsbInfo* entry = probe->GetFirstOnline(); entry; entry = probe->GetNextOnline()) ++count;
  EXPECT_EQ(32, count);
  EXPECT_TRUE(Logged("usbpnp>>> online table is full, device ignored..."));
}

TEST_F(PnpProbe, DeviceTextsMissingWhatTheirWireNeedsAreSkipped) {
  // Leaves the usb element open, so that each case can add or omit its last fields and close it.
  const std::string usb = "<model>m</model><devicefriendlyname>f</devicefriendlyname><devicetype>adf</devicetype>"
                          "<group>models</group><directory></directory><usb><vid>0x40</vid><pid>0x101</pid>"
                          "<devicefilename>d</devicefilename>";
  // An empty serialnumber is accepted where an absent one is not. A 40-character model is reported
  // as missing, just like one that isn't there. The 4100 spaces push the element's length into the
  // four thousands, so the expected message needs only the first digit.
  struct Case {
    std::string szDevice;
    const char* szLogged;  // null: kept
  } cases[] = {
      {usb + "<serialnumber></serialnumber></usb>", nullptr},
      {usb + "</usb>", "usbpnp>>> Missing serialnumber..."},
      {"<devicefriendlyname>f</devicefriendlyname><devicetype>adf</devicetype>", "usbpnp>>> Missing model..."},
      {"<model>m</model><devicefriendlyname>f</devicefriendlyname><devicetype>adf</devicetype><ether></ether>",
       "usbpnp>>> Missing mdnsname..."},
      {"<model>m</model><devicefriendlyname>f</devicefriendlyname><devicetype>adf</devicetype><staticip></staticip>",
       "usbpnp>>> Missing ipdns..."},
      {"<model>m</model><devicefriendlyname>f</devicefriendlyname><devicetype>adf</devicetype><wifi>"
       "<mdnsname>n</mdnsname></wifi>",
       "usbpnp>>> Missing ssidname..."},
      {"<model>" + std::string(40, 'x') + "</model><devicefriendlyname>f</devicefriendlyname>",
       "usbpnp>>> Missing model..."},
      {std::string(usb).replace(usb.find("0x40"), 4, "0x0") + "<serialnumber>1</serialnumber></usb>",
       "usbpnp>>> vid is zero..."},
      {usb + "<serialnumber>1</serialnumber>" + std::string(4100, ' ') + "</usb>",
       "device element of 4"},
  };
  COsUsbProbePnpList* probe = Probe();
  for (const Case& c : cases) {
    // Emptied for each case, so that a message left by an earlier one can't satisfy the check;
    // "Missing model..." is expected twice.
    testsupport::WriteFileText(m_logPath, "");
    std::string text = "<pnpchange><device><pnp>added</pnp>" + c.szDevice + "</device></pnpchange>";
    EOSSTS sts = probe->ProbeText(text.c_str());
    if (!c.szLogged) {
      EXPECT_EQ(OS_STS_SUCCESS, sts) << c.szDevice;
      continue;
    }
    EXPECT_EQ(OS_STS_NO_SUCH_ITEM, sts) << c.szDevice;
    EXPECT_TRUE(Logged(c.szLogged)) << c.szDevice << LogText();
  }
}

TEST_F(PnpProbe, ServiceListFileNamedByTheMonitor) {
  Own(PnpDevice());
  COsUsbProbePnpList* probe = Probe();
  ASSERT_EQ(OS_STS_SUCCESS, probe->Probe());
  std::string path = m_dir / "common/model1.pnp.list";
  // The same device as the registered one, but with another device file name, so the result shows
  // which source answered.
  testsupport::WriteFileText(path,
                             "<devicelist><device><group>models</group><devicetype>adf</devicetype>"
                             "<model>model1</model><vsscannerservice>true</vsscannerservice><usb><vid>0x40</vid>"
                             "<pid>0x101</pid><devicefilename>moved</devicefilename></usb></device></devicelist>");
  COsFile monitor;
  // The callback does nothing; the monitor serves here to carry the path to Online().
  ASSERT_EQ(OS_STS_SUCCESS, monitor.MonitorStart("t", path.c_str(), [](void*) { return OS_STS_SUCCESS; }, nullptr));
  OsUsbFind found = {};
  EXPECT_TRUE(probe->Online(&found, &monitor));
  EXPECT_STREQ("moved", found.szDeviceFileName);
  // The owner's registration still stands, so the false below comes from the emptied file alone.
  testsupport::WriteFileText(path, "<devicelist></devicelist>");
  EXPECT_FALSE(probe->Online(&found, &monitor));
}

}  // namespace
