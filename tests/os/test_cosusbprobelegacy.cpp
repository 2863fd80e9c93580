// The legacy probe: the device library's list read into model entries, and
// the USB devices OpenUSB lists (the stand-in's) matched against them,
// through a facade as device code uses it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "os/os_cosusbprobe.h"
#include "os/os_cosusbprobelegacy.h"
#include "tests/os/test_cosusb_harness.h"

namespace {

// The group picks the device type: "models" gives "adf", and other text, even an unknown group
// such as "other", gives "flatbedaccessory". An entry with an unknown group therefore still
// carries a known type. The ids go in as text, so a test can vary their prefix or pass something
// that is no number. Extra elements land beside the model, outside the usb element.
std::string Entry(const char* a_szGroup, const char* a_szModel, const char* a_szVid, const char* a_szPid,
                  const std::string& a_extra = "") {
  return std::string("<device><group>") + a_szGroup + "</group><devicetype>" +
         (strcmp(a_szGroup, "models") ? "flatbedaccessory" : "adf") + "</devicetype><model>" + a_szModel +
         "</model>" + a_extra + "<usb><vid>" + a_szVid + "</vid><pid>" + a_szPid + "</pid></usb></device>";
}

std::string List(const std::string& a_entries) { return "<devicelist>" + a_entries + "</devicelist>"; }

// Callers mostly pass a list built in the same statement, which is gone when the statement ends.
// What they read from the probe afterwards must therefore not depend on that text.
EOSSTS Register(COsUsbProbeLegacy* a_pprobe, const std::string& a_list, const char* a_szOptions) {
  return a_pprobe->RegisterDevicesForProbe(a_list.c_str(), a_szOptions);
}

// The device list's reader needs the platform's tracked memory.
class LegacyRegistration : public DeviceAccessTest {};

TEST_F(LegacyRegistration, EntriesAreReadIntoTheFilterTable) {
  COsUsbProbeLegacy probe(nullptr, nullptr);
  // The file name is given twice, with different values, to show which one the table keeps.
  std::string extra = "<devicefilename>f1</devicefilename><devicefilename>f2</devicefilename>"
                      "<minimumserialnumber>200</minimumserialnumber><folder>m1</folder>";
  // The first two entries write the same vendor id with and without "0x". The third has no usb
  // element, so registration has to succeed without an id for it.
  ASSERT_EQ(OS_STS_SUCCESS,
            Register(&probe, 
                List(Entry("models", "a", "0x1234", "1", extra) + Entry("flatbed", "b", "1234", "zz") +
                     "<device><group>models</group><devicetype>adf</devicetype><model>nowire</model></device>"),
                nullptr));
  OsUsbInfo* entry = probe.GetFirstFilter();
  ASSERT_NE(nullptr, entry);
  EXPECT_EQ(0x1234, entry->osusbfind.lVid);
  EXPECT_EQ(1, entry->osusbfind.lPid);
  EXPECT_STREQ("f1", entry->osusbfind.szDeviceFileName) << "the first value is kept";
  EXPECT_STREQ("200", entry->osusbfind.szMinimumSerialNumber);
  EXPECT_EQ(1u, entry->u32EntryState);
  EXPECT_EQ(OS_USBCONNECTION_DISCONNECTED, entry->osusbfind.eosusbconnection);
  entry = probe.GetNextFilter();
  ASSERT_NE(nullptr, entry);
  // The text "1234" is read as hexadecimal. Taken as decimal it would be 0x4d2 and this check
  // would fail.
  EXPECT_EQ(0x1234, entry->osusbfind.lVid) << "with or without the prefix";
  EXPECT_EQ(0, entry->osusbfind.lPid) << "no hexadecimal digit";
  EXPECT_EQ(nullptr, probe.GetNextFilter()) << "an entry without a usb element ends the walk";
  // Null options leave simulation off, and without a probe nothing is online.
  EXPECT_FALSE(probe.IsSimulation());
  EXPECT_FALSE(probe.Online());
}

// Overflow is not an error to the caller: registration still succeeds, and the log is where the
// ignored entry shows.
TEST_F(LegacyRegistration, ThirtyThreeEntriesKeepThirtyTwo) {
  std::string entries;
  // The entries differ in model name but share one vendor and product id, so a count of 32 also
  // shows that equal ids are not merged. The pointer into the temporary name is good until the
  // statement ends, and by then Entry has copied the text.
  for (int i = 0; i < 33; ++i) entries += Entry("models", ("m" + std::to_string(i)).c_str(), "0x40", "0x1");
  COsUsbProbeLegacy probe(nullptr, nullptr);
  EXPECT_EQ(OS_STS_SUCCESS, Register(&probe, List(entries), nullptr));
  int count = 0;
  for (OsUsbInfo* entry = probe.GetFirstFilter(); entry; entry = probe.GetNextFilter()) ++count;
  EXPECT_EQ(32, count);
  EXPECT_TRUE(Logged("usbpnp>>> filter table is full, entry ignored..."));
}

// Reading goes in list order and is not rolled back. "a" is stored, "other" fails, and "c" is not
// reached although it is well formed.
TEST_F(LegacyRegistration, UnknownGroupOrTypeStopsTheReading) {
  COsUsbProbeLegacy probe(nullptr, nullptr);
  EXPECT_NE(OS_STS_SUCCESS,
            Register(&probe, List(Entry("models", "a", "1", "1") + Entry("other", "b", "2", "2") +
                                               Entry("models", "c", "3", "3")),
                                          nullptr));
  ASSERT_NE(nullptr, probe.GetFirstFilter());
  EXPECT_EQ(nullptr, probe.GetNextFilter()) << "the entries before stay";
  // Here the group is known and the type alone is wrong: "ADF" does not match "adf", so case
  // matters.
  EXPECT_NE(OS_STS_SUCCESS,
            Register(&probe, 
                List("<device><group>models</group><devicetype>ADF</devicetype></device>"), nullptr));
}

// The mdl option picks the simulated device by model name. With "a" and "b" registered, "b" gives
// "b", while "zz" matches nothing and falls back to the first entry, "a". The value "once" turns
// simulation on as "true" does, and giving both is accepted.
TEST_F(LegacyRegistration, SimulationOptions) {
  struct Case {
    const char* szOptions;
    bool blSimulation;
    EOSSTS sts;
    const char* szModel;
  } cases[] = {
      {"<simulation>true</simulation><mdl>b</mdl>", true, OS_STS_SUCCESS, "b"},
      {"<simulation>true</simulation><mdl>zz</mdl>", true, OS_STS_SUCCESS, "a"},
      {"<simulation>once</simulation>", true, OS_STS_SUCCESS, "a"},
      {"<simulation>true</simulation><simulation>once</simulation><mdl>b</mdl>", true, OS_STS_SUCCESS, "b"},
  };
  for (const Case& c : cases) {
    // A new probe for each row keeps entries and options of the row before out of the result.
    COsUsbProbeLegacy probe(nullptr, nullptr);
    ASSERT_EQ(OS_STS_SUCCESS,
              Register(&probe, List(Entry("models", "a", "1", "1") + Entry("models", "b", "2", "2")),
                                            c.szOptions));
    EXPECT_EQ(c.blSimulation, probe.IsSimulation()) << c.szOptions;
    // Probe has to run before GetFirst. Simulation then yields a single device with a made-up
    // serial number of sixteen zeros, so GetNext returns null even though two entries are
    // registered.
    ASSERT_EQ(c.sts, probe.Probe()) << c.szOptions;
    OsUsbInfo* first = probe.GetFirst();
    ASSERT_NE(nullptr, first);
    EXPECT_STREQ(c.szModel, first->osusbfind.szModelName) << c.szOptions;
    EXPECT_STREQ("0000000000000000", first->osusbfind.szSerialNumber);
    EXPECT_EQ(0x200u, (unsigned)first->osusbfind.eosusbversion);
    EXPECT_EQ(nullptr, probe.GetNext());
  }
  // Simulation without a model name: nothing registered gives 6, and a
  // fresh probe's first entry holds only the fixed values.
  COsUsbProbeLegacy empty(nullptr, nullptr);
  // An empty list registers without error; the lack of entries shows up at Probe.
  EXPECT_EQ(OS_STS_SUCCESS, Register(&empty, List(""), "<simulation>true</simulation>"));
  EXPECT_EQ(OS_STS_NO_SUCH_ITEM, empty.Probe());
  // Compare the "once" row above, which also has no mdl but yields "a". With "true" and no mdl,
  // Probe succeeds and GetFirst still returns null, so success alone does not promise a device
  // here.
  COsUsbProbeLegacy unnamed(nullptr, nullptr);
  EXPECT_EQ(OS_STS_SUCCESS,
            Register(&unnamed, List(Entry("models", "a", "1", "1")), "<simulation>true</simulation>"));
  EXPECT_EQ(OS_STS_SUCCESS, unnamed.Probe());
  EXPECT_EQ(nullptr, unnamed.GetFirst());
}

// ---------------------------------------------------------------------------
// Enumeration through OpenUSB.

class Legacy : public DeviceAccessTest {
 protected:
  // The install step comes before the base SetUp, so a skip or failure there returns with the base
  // part not yet run. TearDown has to cope with that. The devices path needs m_dir, hence its
  // place after the base call.
  void SetUp() override {
    std::string output;
    int rc = InstallOpenUsb(&output);
    // Results 2 and 3 skip the test; another nonzero result fails it.
    if (rc == 2 || rc == 3) GTEST_SKIP() << output;
    ASSERT_EQ(0, rc) << output;
    DeviceAccessTest::SetUp();
    m_devices = m_dir / "devices.txt";
    setenv("OPENUSB_SIM_DEVICES", m_devices.c_str(), 1);
    setenv("VSQ_FORCEPROBE", "0", 1);
  }
  void TearDown() override {
    unsetenv("OPENUSB_SIM_DEVICES");
    unsetenv("VSQ_FORCEPROBE");
    // The facade's blocks go back before the tracked memory does.
    m_usb.reset();
    // TearDown runs even after a skip in SetUp. A null m_log means the base SetUp did not get far
    // enough to be undone.
    if (m_log) DeviceAccessTest::TearDown();
  }

  // A facade initialised with the list over the given devices.
  COsUsb* Facade(const std::string& a_devices, const std::string& a_entries) {
    testsupport::WriteFileText(m_devices, a_devices);
    // The text is kept in a member so that the pointer given to Init stays good until the next
    // Facade call.
    m_list = List(a_entries);
    // The new facade is built before the assignment destroys the old one. Pointers returned by
    // earlier calls dangle from here on.
    m_usb = std::make_unique<COsUsb>(nullptr, nullptr, nullptr, nullptr, true, OS_USBMONITORMODE_NONE, nullptr,
                                     nullptr, nullptr, nullptr, false, nullptr, 0, false);
    // No entries means a null list, not an empty devicelist element. That is what makes the probe
    // accept unlisted devices.
    EXPECT_EQ(OS_STS_SUCCESS, m_usb->Init(OS_USBWIRE_USB, a_entries.empty() ? nullptr : m_list.c_str(), nullptr,
                                          nullptr));
    return m_usb.get();
  }

  // The online entries of the last probe, in order.
  std::vector<OsUsbFind> Online() {
    // This walks results without probing, so a FindFirstConnected call must come first. The first
    // status other than success ends the walk, whether it means the end or an error.
    std::vector<OsUsbFind> found;
    OsUsbFind find;
    for (EOSSTS sts = m_usb->FindFirstDeviceSelection(&find); sts == OS_STS_SUCCESS;
         sts = m_usb->FindNextDeviceSelection(&find))
      found.push_back(find);
    return found;
  }

  std::string m_devices;
  std::string m_list;
  std::unique_ptr<COsUsb> m_usb;
};

TEST_F(Legacy, WithoutEntriesEveryDeviceIsAnAdfScanner) {
  // Ids in the devices file are hexadecimal without a prefix, and the checks below expect the
  // results in file order.
  COsUsb* usb = Facade("device 040a 6004\ndevice 1234 5678\n", "");
  OsUsbFind find = {};
  ASSERT_EQ(OS_STS_SUCCESS, usb->FindFirstConnected(&find, "models"));
  std::vector<OsUsbFind> online = Online();
  ASSERT_EQ(2u, online.size());
  int ids[][2] = {{0x040a, 0x6004}, {0x1234, 0x5678}};
  for (int i = 0; i < 2; ++i) {
    EXPECT_STREQ("models", online[i].szGroup);
    EXPECT_STREQ("adf", online[i].szDeviceType);
    EXPECT_EQ(ids[i][0], online[i].lVid);
    EXPECT_EQ(ids[i][1], online[i].lPid);
    EXPECT_EQ(OS_USBCONNECTION_CONNECTED, online[i].eosusbconnection);
    // Neither device has a serial line, so the reported number is sixteen zeros.
    EXPECT_STREQ("0000000000000000", online[i].szSerialNumber);
  }
  // Probing again reports each device once.
  ASSERT_EQ(OS_STS_SUCCESS, usb->FindFirstConnected(&find, nullptr));
  EXPECT_EQ(2u, Online().size());
  // FindFirstConnected left the first device current, so this step reaches the second, and the
  // next ones find the end.
  EXPECT_EQ(OS_STS_SUCCESS, usb->FindNextConnected(&find, nullptr));
  EXPECT_EQ(0x1234, find.lVid);
  EXPECT_EQ(OS_STS_NO_SUCH_ITEM, usb->FindNextConnected(&find, nullptr));
  EXPECT_EQ(OS_STS_NO_SUCH_ITEM, usb->FindNextConnected(&find, nullptr)) << "the current device stays";
}

// Serial numbers compare as numbers: "0123" becomes 123 and fails a minimum of 200, while "0250"
// passes. A device without a serial number passes too, although it has a minimum to meet. With
// both bounds set, the range message is logged instead of the one-sided ones.
TEST_F(Legacy, SerialNumberRange) {
  struct Case {
    const char* szSerialLine;
    const char* szRange;
    EOSSTS sts;
    const char* szLogged;
  } cases[] = {
      {"serial 0123\n", "<minimumserialnumber>200</minimumserialnumber>", OS_STS_NO_SUCH_ITEM,
       "usbpnp>>> scanner doesn't meet the minimum serial number value...<123> < <200> fails"},
      {"", "<minimumserialnumber>200</minimumserialnumber>", OS_STS_SUCCESS, nullptr},
      {"serial 0250\n", "<minimumserialnumber>200</minimumserialnumber>", OS_STS_SUCCESS, nullptr},
      {"serial 500\n", "<maximumserialnumber>400</maximumserialnumber>", OS_STS_NO_SUCH_ITEM,
       "usbpnp>>> scanner doesn't meet the maximum serial number value...<500> > <400> fails"},
      {"serial 500\n", "<minimumserialnumber>1</minimumserialnumber><maximumserialnumber>400</maximumserialnumber>",
       OS_STS_NO_SUCH_ITEM, "usbpnp>>> scanner doesn't meet the serial number range...<1> < <500> < <400> fails"},
  };
  for (const Case& c : cases) {
    // Rows share one log file. Without emptying it, a message from an earlier row could satisfy a
    // later check.
    testsupport::WriteFileText(m_logPath, "");
    COsUsb* usb = Facade(std::string("device 040a 6004\n") + c.szSerialLine, Entry("models", "s", "40a", "6004", c.szRange));
    OsUsbFind find = {};
    EXPECT_EQ(c.sts, usb->FindFirstConnected(&find, "models")) << c.szSerialLine << c.szRange;
    if (c.szLogged) {
      EXPECT_TRUE(Logged(c.szLogged)) << LogText();
      EXPECT_TRUE(Logged("usbpnp>>> probe failed because the serial number is out of range..."));
      // A failed search clears the current device, which gives OS_STS_FAIL; running off the end of
      // a list gives OS_STS_NO_SUCH_ITEM.
      EXPECT_EQ(OS_STS_FAIL, usb->FindNextConnected(&find, nullptr)) << "no current device";
      EXPECT_TRUE(Logged("usb>>> must call FindFirst first..."));
    } else {
      EXPECT_STREQ("s", find.szModelName);
    }
  }
}

TEST_F(Legacy, ModelsComeBeforeFlatbedsOfTheSameDevice) {
  // The flatbed is registered first on purpose: the order expected below cannot come from the
  // list. Both entries match the device 0040 0101, and none matches 0099 0001.
  COsUsb* usb = Facade("device 0040 0101\ndevice 0099 0001\n",
                       Entry("flatbed", "fb", "0x40", "0x101") + Entry("models", "sc", "0x40", "0x101"));
  OsUsbFind find = {};
  ASSERT_EQ(OS_STS_SUCCESS, usb->FindFirstConnected(&find, nullptr));
  EXPECT_STREQ("sc", find.szModelName) << "the selected entry comes first";
  std::vector<OsUsbFind> online = Online();
  ASSERT_EQ(2u, online.size()) << "an unlisted device is not online";
  EXPECT_STREQ("models", online[0].szGroup);
  EXPECT_STREQ("flatbed", online[1].szGroup);
  COsUsbProbe* probe = BodyOf(usb)->Probe();
  EXPECT_STREQ("sc", probe->GetFirst()->osusbfind.szModelName);
  EXPECT_STREQ("fb", probe->GetNext()->osusbfind.szModelName);
  EXPECT_EQ(nullptr, probe->GetNext());
  // The group asked for picks the entry.
  ASSERT_EQ(OS_STS_SUCCESS, usb->FindFirstConnected(&find, "flatbed"));
  EXPECT_STREQ("fb", find.szModelName);
  // A group without a match also drops the current device left by the search before, so the next
  // call fails.
  EXPECT_EQ(OS_STS_NO_SUCH_ITEM, usb->FindFirstConnected(&find, "other"));
  EXPECT_EQ(OS_STS_FAIL, usb->FindNextConnected(&find, nullptr));
}

TEST_F(Legacy, OpenUsbThatCannotListKeepsTheTables) {
  COsUsb* usb = Facade("device 0040 0101\n", Entry("models", "sc", "0x40", "0x101"));
  OsUsbFind find = {};
  // This facade is destroyed by the second Facade call below, so it must not be used after that.
  ASSERT_EQ(OS_STS_SUCCESS, usb->FindFirstConnected(&find, nullptr));
  testsupport::WriteFileText(m_devices, "fail devids\n");
  // The stand-in reads its devices when it starts: a new facade sees the
  // failure.
  COsUsb* failing = Facade("fail devids\ndevice 0040 0101\n", Entry("models", "sc", "0x40", "0x101"));
  // The listed device matches the entry, so the failure comes from the listing itself. It is
  // reported as OS_STS_FAIL, distinct from finding no device.
  EXPECT_EQ(OS_STS_FAIL, failing->FindFirstConnected(&find, nullptr));
  EXPECT_TRUE(Logged("usbpnp>>> probe: Couldn't get device id list..."));
}

}  // namespace
