// The probe over the scanner service's list for this model: registered
// "models" devices of the list count, retried a second apart; the first
// one's serial number and range then decide what the online check accepts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "os/os_cosusbprobenewpnplist.h"
#include "tests/os/test_cosusb_support.h"

namespace {

// The defaults agree with kRegistrations, so an unchanged record counts as the registered device.
// Tests change one field to break one condition. The members are bare pointers, so the text they
// point to must outlive the record.
struct Record {
  const char* szGroup = "models";
  const char* szModel = "model1";
  const char* szPid = "0x101";
  const char* szSerial = "1500";
  const char* szRange = "";
};

std::string DeviceOf(const Record& a_record) {
  return std::string("<device><group>") + a_record.szGroup + "</group><devicetype>adf</devicetype><model>" +
         a_record.szModel + "</model><vsscannerservice>true</vsscannerservice>" + a_record.szRange +
         "<usb><vid>0x40</vid><pid>" + a_record.szPid + "</pid><serialnumber>" + a_record.szSerial +
         "</serialnumber></usb></device>";
}

// No serial number or range is registered; both reach the probe through the list file.
const char kRegistrations[] =
    "<devicelist><device><group>models</group><devicetype>adf</devicetype><model>model1</model>"
    "<vsscannerservice>true</vsscannerservice><usb><vid>0x40</vid><pid>0x101</pid></usb></device></devicelist>";

class ServiceListProbe : public DeviceAccessTest {
 protected:
  // The base SetUp supplies m_dir, so it goes first. The list file is not created here: a test
  // that writes none runs without one.
  void SetUp() override {
    DeviceAccessTest::SetUp();
    m_path = m_dir / "model1.pnp.list";
  }
  void TearDown() override {
    m_probe.reset();
    DeviceAccessTest::TearDown();
  }

  // Each call replaces the whole list. Tests do this between Probe and Online to change what the
  // service reports.
  void Write(const std::string& a_devices) {
    testsupport::WriteFileText(m_path, "<devicelist>" + a_devices + "</devicelist>");
  }

  COsUsbProbeNewPnpList* Probe(const char* a_szConfig = nullptr) {
    m_probe = std::make_unique<COsUsbProbeNewPnpList>(m_path.c_str());
    EXPECT_EQ(OS_STS_SUCCESS, m_probe->RegisterDevicesForProbe(kRegistrations, a_szConfig));
    return m_probe.get();
  }

  // Counts what the last Online call stored; Probe's own result is read through GetFirst.
  int OnlineCount() {
    int count = 0;
    for (OsUsbInfo* entry = m_probe->GetFirstOnline(); entry; entry = m_probe->GetNextOnline()) ++count;
    return count;
  }

  std::string m_path;
  std::unique_ptr<COsUsbProbeNewPnpList> m_probe;
};

TEST_F(ServiceListProbe, NoRegisteredModelsDeviceTriesTenTimesASecondApart) {
  // Each record misses one condition: the flatbed has registered ids but the wrong group, the
  // stranger the right group but an unregistered product id.
  Record flatbed, stranger;
  flatbed.szGroup = "flatbed";
  stranger.szPid = "0x999";
  Write(DeviceOf(flatbed) + DeviceOf(stranger));
  COsUsbProbeNewPnpList* probe = Probe();
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(OS_STS_NO_SUCH_ITEM, probe->Probe());
  auto waited = std::chrono::steady_clock::now() - start;
  // Ten attempts a second apart make 9 x 1000 ms, as no wait follows the last one.
  EXPECT_GE(waited, std::chrono::milliseconds(9000)) << "nine waits between ten attempts";
  EXPECT_LT(waited, std::chrono::milliseconds(60000));
  EXPECT_TRUE(Logged("usbpnp>>> failed to find a device in the 'models' group..."));
  EXPECT_EQ(nullptr, probe->GetFirst());
}

TEST_F(ServiceListProbe, FirstDevicesSerialRangeDecidesOnline) {
  Record device;
  device.szRange = "<minimumserialnumber>1000</minimumserialnumber><maximumserialnumber>2000</maximumserialnumber>";
  Write(DeviceOf(device));
  COsUsbProbeNewPnpList* probe = Probe();
  ASSERT_EQ(OS_STS_SUCCESS, probe->Probe());
  OsUsbInfo* first = probe->GetFirst();
  ASSERT_NE(nullptr, first);
  EXPECT_STREQ("1500", first->osusbfind.szSerialNumber);
  EXPECT_EQ(2u, first->u32EntryState);

  // The probed device has serial number 1500 and range 1000 to 2000. With the setting at "0", 1600
  // is refused for differing from 1500; at "1" it passes. The range still holds at "1", so 2500 is
  // refused.
  struct Case {
    const char* szSerial;
    const char* szSkip;
    bool blOnline;
  } cases[] = {{"1500", "0", true}, {"2500", "1", false}, {"1600", "0", false}, {"1600", "1", true}};
  for (const Case& c : cases) {
    Cfg(OS_CFGTAG_FORCE_USBSKIPSERIALNUMBERLOCK, c.szSkip);
    // This record carries no range. The bounds applied are those remembered from the probe, not
    // those of the list being read now.
    Record now;
    now.szSerial = c.szSerial;
    Write(DeviceOf(now));
    OsUsbFind found = {};
    EXPECT_EQ(c.blOnline, probe->Online(&found, nullptr)) << c.szSerial << " " << c.szSkip;
    // A refused check leaves no entries from the row before, so the online table is rebuilt on
    // each call.
    EXPECT_EQ(c.blOnline ? 1 : 0, OnlineCount()) << c.szSerial;
    if (c.blOnline) {
      EXPECT_STREQ(c.szSerial, found.szSerialNumber);
    }
  }
}

TEST_F(ServiceListProbe, OnlineTakesEveryPassingRecordUpToTheTable) {
  Write(DeviceOf(Record()));
  COsUsbProbeNewPnpList* probe = Probe();
  ASSERT_EQ(OS_STS_SUCCESS, probe->Probe());
  // Whatever their group and ids, records with the same serial number
  // stand for the device; past 32 they are ignored.
  Record other;
  other.szGroup = "flatbed";
  other.szPid = "0x777";
  std::string devices;
  // Record 0 is the odd one and the other 32 are defaults, all with serial number 1500. That makes
  // 33 candidates for 32 places, with the odd one first.
  for (int i = 0; i < 33; ++i) devices += DeviceOf(i ? Record() : other);
  Write(devices);
  OsUsbFind found = {};
  EXPECT_TRUE(probe->Online(&found, nullptr));
  EXPECT_EQ(0x777, found.lPid) << "the first accepted record";
  EXPECT_EQ(32, OnlineCount());
  EXPECT_TRUE(Logged("usbpnp>>> online table is full, device ignored..."));
  // A missing file answers false.
  unlink(m_path.c_str());
  // Online reads the file anew, so the earlier successful probe is not enough to answer true.
  EXPECT_FALSE(probe->Online(&found, nullptr));
}

TEST_F(ServiceListProbe, SimulationIsAlwaysOnline) {
  // No list is written, so the device can come only from the registration.
  COsUsbProbeNewPnpList* probe = Probe("<simulation>once</simulation>");
  EXPECT_TRUE(probe->IsSimulation());
  ASSERT_EQ(OS_STS_SUCCESS, probe->Probe());
  OsUsbInfo* first = probe->GetFirst();
  ASSERT_NE(nullptr, first);
  EXPECT_STREQ("model1", first->osusbfind.szModelName);
  EXPECT_STREQ("0000000000000000", first->osusbfind.szSerialNumber);
  EXPECT_EQ(OS_USBCONNECTION_CONNECTED, first->osusbfind.eosusbconnection);
  OsUsbFind found = {};
  // The 7 is a marker: a real check would overwrite it with the accepted record's vendor id.
  // Callers in simulation get true and must not expect the record to be filled.
  found.lVid = 7;
  EXPECT_TRUE(probe->Online(&found, nullptr)) << "no list file exists";
  EXPECT_EQ(7, found.lVid) << "the record is not touched";
}

}  // namespace
