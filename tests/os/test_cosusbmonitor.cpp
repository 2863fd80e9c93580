// The USB source of the scanner service: the lsusb and udev parsers, the
// reader over the stand-ins, usb.list, the cache and the debug dump.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "os/os_cosdevicelist.h"
#include "os/os_cosusbmonitor.h"
#include "tests/os/test_cosmonitor_support.h"
#include "tests/os/test_cosusbmonitor_support.h"
#include "tests/support/usb_records.h"

namespace {

// Fixture for the parsers without a running reader. Its supported list holds one scanner, product
// 0x201 with folder simduplex, and the two helpers push text through a parser and collect the
// records it completes. A test shows the filtering by passing either this list or a null one,
// which lets unsupported devices through too.
class UsbSource : public MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    OsUsbFind scanner = testsupport::SupportedUsbScanner(0x201, "simduplex");
    m_psupported = new COsDeviceList();
    m_psupported->LinkCreate(&scanner);
  }
  // The list's memory belongs to the fixture's tracked allocator.
  void TearDown() override {
    // Has to come before the base TearDown, which ends the tracking that this memory is counted
    // under.
    delete m_psupported;
    MonitorTest::TearDown();
  }

  // Parses a text line by line; the records of the lines that completed
  // an event.
  std::vector<OsUsbFind> ParseUdev(COsLinuxUdevadm* a_pudevadm, const std::string& a_text) {
    std::vector<OsUsbFind> events;
    // One record lives across all the lines, because an event's properties arrive one per line and
    // the parser returns true only on the line that completes it.
    OsUsbFind record = {};
    for (const std::string& line : Lines(a_text))
      if (a_pudevadm->ParseLineUsb(&record, line.c_str())) events.push_back(record);
    return events;
  }

  // Item collects the fields of one device over many lines. When ParseLine returns true the
  // finished device is copied out and item is zeroed, so that no serial number or endpoint leaks
  // into the next device. A null supported list turns the filter off.
  std::vector<OsUsbOpen> ParseLsUsb(const std::string& a_text, COsDeviceList* a_psupported) {
    COsLinuxLsUsb lsusb(a_psupported);
    std::vector<OsUsbOpen> devices;
    OsUsbOpen* item = new OsUsbOpen();
    for (const std::string& line : Lines(a_text)) {
      if (!lsusb.ParseLine(item, line.c_str())) continue;
      devices.push_back(*item);
      memset(item, 0, sizeof *item);
    }
    // The end of the output ends the last device, as the lister does.
    if (lsusb.ParseLine(item, "\n")) devices.push_back(*item);
    delete item;
    return devices;
  }

  // Owned by the fixture. Parsers and monitors in the tests only borrow it, so they must be gone
  // before TearDown deletes it.
  COsDeviceList* m_psupported = nullptr;
};

TEST_F(UsbSource, LsUsbListsSupportedScannersWithEndpointsAndVersion) {
  std::string recorded = testsupport::ReadFileText(MonitorTool("lsusb-v.txt"));
  std::vector<OsUsbOpen> devices = ParseLsUsb(recorded, m_psupported);
  ASSERT_EQ(1u, devices.size()) << "the hub and the mouse are not supported";
  const OsUsbOpen& scanner = devices[0];
  EXPECT_EQ(0x40, scanner.osusbfind.lVid);
  EXPECT_EQ(0x201, scanner.osusbfind.lPid);
  EXPECT_STREQ("simduplex", scanner.osusbfind.szFolder);
  EXPECT_STREQ("A0001234", scanner.osusbfind.szSerialNumber);
  EXPECT_STREQ("A0001234", scanner.osusbfind.szUsbSerialNumber);
  EXPECT_EQ(OS_USBMONITORACTION_ADDED, scanner.osusbfind.eosusbmonitoraction);
  EXPECT_EQ(OS_USBVERSION_20, scanner.osusbfind.eosusbversion);
  EXPECT_EQ(0x81, scanner.apipe[0].endpoint);
  EXPECT_EQ(0x02, scanner.apipe[1].endpoint);
  EXPECT_EQ(0x83, scanner.apipe[2].endpoint);
  // Without a supported list every device with ids is listed.
  EXPECT_EQ(3u, ParseLsUsb(recorded, nullptr).size());

  // Through lsusb itself, with the scanner last in its output.
  std::string scannerLast = recorded.substr(0, recorded.find("\nBus 001 Device 005"));
  // The cut falls right before the header of device 005, so nothing follows the scanner in the
  // file and its record has to be completed by the end of the output.
  testsupport::WriteFileText(m_dir / "lsusb.txt", scannerLast);
  testsupport::ScopedEnv file("MONITORTOOLS_LSUSB_FILE", (m_dir / "lsusb.txt").c_str());
  StandInLsUsb lsusb(m_psupported);
  OsUsbOpen* first = lsusb.GetFirstAndLock();
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(0x201, first->osusbfind.lPid);
  // The null shows that the scanner is the sole entry. The entry is used only until Unlock, which
  // pairs with GetFirstAndLock.
  EXPECT_EQ(nullptr, lsusb.GetNext(first));
  lsusb.Unlock();
}

TEST_F(UsbSource, LsUsbPacketSizesSerialsAndEndpointIndexes) {
  // Builds a device header with ids from the supported list and a serial number line, where a_body
  // is the serial text. The caller appends the interfaces and the blank line that ends the device.
  auto device = [](const std::string& a_body) {
    return "Bus 001 Device 004: ID 0040:0201 Simulated\n  iSerial                 3 " + a_body + "\n";
  };
  // Maps wMaxPacketSize to the expected USB version as a plain number. The sizes act as
  // thresholds, not exact matches: 0x03ff is 1023, one short of the 0x0400 that means 0x300, so it
  // still gives 0x200. 0x0008 is below 64 and falls back to 0x101.
  struct Case {
    const char* szPacket;
    unsigned int u32Version;
  } cases[] = {{"0x0200", 0x200}, {"0x0040", 0x101}, {"0x0400", 0x300}, {"0x0008", 0x101}, {"0x03ff", 0x200}};
  for (const Case& c : cases) {
    std::string text = device("S1") + "    Interface Descriptor:\n      Endpoint Descriptor:\n        wMaxPacketSize     " +
                       c.szPacket + "  1x\n\n";
    std::vector<OsUsbOpen> devices = ParseLsUsb(text, m_psupported);
    ASSERT_EQ(1u, devices.size()) << c.szPacket;
    EXPECT_EQ(c.u32Version, (unsigned)devices[0].osusbfind.eosusbversion) << c.szPacket;
  }
  // The 8 at the end is the packet size of the 0x0008 case.
  EXPECT_TRUE(Logged("Invalid uReadDataAlignment, assuming 64 (USB 1.1)...8"));

  // "iSerial" ending in a blank: no serial number.
  std::vector<OsUsbOpen> blank = ParseLsUsb("Bus 001 Device 004: ID 0040:0201 S\n  iSerial                 0 \n\n",
                                            m_psupported);
  ASSERT_EQ(1u, blank.size());
  EXPECT_STREQ("", blank[0].osusbfind.szSerialNumber);

  // An address before the first endpoint, and endpoints past the pipe
  // table, leave the table alone; the third interface is not read.
  std::string text = device("S2") + "    Interface Descriptor:\n        bEndpointAddress     0x85  EP 5 IN\n";
  // The addresses run from 0x80 to 0x87 and repeat, so the slot of an endpoint can be told from
  // its address: endpoint 0 has 0x80 and endpoint 13 has 0x85, as 13 % 8 is 5.
  for (int i = 0; i < 20; ++i) text += "      Endpoint Descriptor:\n        bEndpointAddress     0x8" + std::to_string(i % 8) + "\n";
  text += "    Interface Descriptor:\n    Interface Descriptor:\n      Endpoint Descriptor:\n"
          "        wMaxPacketSize     0x0400  1x\n\n";
  std::vector<OsUsbOpen> many = ParseLsUsb(text, m_psupported);
  ASSERT_EQ(1u, many.size());
  // The stray 0x85 came before any endpoint descriptor. Had it been stored or counted, slot 0
  // would not hold the 0x80 of the first real endpoint.
  EXPECT_EQ(0x80, many[0].apipe[0].endpoint);
  EXPECT_EQ(0x85, many[0].apipe[13].endpoint);
  // The only packet size in this text is the 0x0400 of the third interface. Reading it would have
  // given version 0x300.
  EXPECT_EQ(OS_USBVERSION_NONE, many[0].osusbfind.eosusbversion);
}

TEST_F(UsbSource, UdevEventsOfWholeSupportedDevicesAreReported) {
  COsLinuxUdevadm udevadm(m_psupported);
  struct Case {
    const char* szHead;
    size_t count;
    EOSUSBMONITORACTION action;
  } cases[] = {
      {"] add      /devices/pci0000:00/0000:00:14.0/usb1/1-2 (usb)", 1, OS_USBMONITORACTION_ADDED},
      {"1-2:1.0 (usb)", 0, OS_USBMONITORACTION_NONE},  // an interface: no ids
      {"] bind ", 1, OS_USBMONITORACTION_NONE},
      {"] remove ", 1, OS_USBMONITORACTION_REMOVED},
  };
  // One parser reads all four blocks in turn, so anything it kept from one event would show in the
  // next. The interface block follows a complete add and must still report nothing.
  for (const Case& c : cases) {
    std::vector<OsUsbFind> events = ParseUdev(&udevadm, UdevBlock(c.szHead));
    ASSERT_EQ(c.count, events.size()) << c.szHead;
    // The interface case has no event, so events[0] must not be touched.
    if (!c.count) continue;
    EXPECT_EQ(c.action, events[0].eosusbmonitoraction) << c.szHead;
    EXPECT_EQ(OS_USBWIRE_USB, events[0].eosusbwire);
    EXPECT_EQ(0x40, events[0].lVid);
    EXPECT_EQ(0x201, events[0].lPid);
    EXPECT_EQ(0x100, events[0].iRevision);
    EXPECT_STREQ("A0001234", events[0].szSerialNumber);
    EXPECT_STREQ("A0001234", events[0].szUsbSerialNumber);
    EXPECT_STREQ("simduplex", events[0].szFolder) << "the supported entry is merged in";
  }
  // Not supported: never reported.
  std::string other = UdevBlock("] add ");
  // Replaces exactly the 16 characters of the property with a text of the same length, so the
  // block differs only in its product id.
  other.replace(other.find("ID_MODEL_ID=0201"), 16, "ID_MODEL_ID=0999");
  EXPECT_TRUE(ParseUdev(&udevadm, other).empty());
  COsLinuxUdevadm any(nullptr);
  EXPECT_EQ(1u, ParseUdev(&any, other).size());
}

// Adds what a running reader needs: a fifo through which Send delivers udev text, and the flag
// that arms the writing of usb.list.
class UsbReader : public UsbSource {
 protected:
  void SetUp() override {
    UsbSource::SetUp();
    s_blOsDeviceListUpdateFileArmed = true;
    // A fatal assertion inside a helper returns only from that helper. The wrapper makes SetUp
    // stop as well.
    ASSERT_NO_FATAL_FAILURE(MakeUdevFifo());
  }
  void TearDown() override {
    // Cleared again so that the arming does not carry over to tests that do not expect a usb.list.
    s_blOsDeviceListUpdateFileArmed = false;
    UsbSource::TearDown();
  }

  std::string UsbList() { return testsupport::ReadFileText(Lists() + "/usb.list"); }

};

TEST_F(UsbReader, AttachedScannersThenEventsKeepUsbListInStep) {
  // Declared before the monitor and so destroyed after it, because the reader calls back into it
  // until the monitor has ended. The count is cumulative: start, bind, remove and add make 1 to 4.
  Reports reports;
  StandInUsbMonitor monitor(m_psupported);
  ASSERT_EQ(OS_STS_SUCCESS, monitor.MonitorStart(&Reports::Callback, &reports));
  // The attached scanner, reported by the start itself.
  ASSERT_EQ(1u, reports.Count());
  EXPECT_EQ(OS_USBMONITORACTION_ADDED, reports.At(0).eosusbmonitoraction);
  std::string list = UsbList();
  EXPECT_EQ(1u, testsupport::CountOf(list, "<device>"));
  EXPECT_NE(std::string::npos, list.find("simduplex"));
  std::string out;
  EXPECT_EQ(0, testsupport::RunProgram({"xmllint", "--noout", Lists() + "/usb.list"}, &out)) << out;
  COsDeviceList* snapshot = monitor.CacheGetSnapshot();
  ASSERT_NE(nullptr, snapshot) << "the enumeration fills the reader's list";
  // The snapshot belongs to the caller.
  delete snapshot;

  // A bind changes nothing but is reported.
  Send(UdevBlock("] bind "));
  ASSERT_TRUE(reports.WaitFor(2));
  EXPECT_EQ(OS_USBMONITORACTION_NONE, reports.At(1).eosusbmonitoraction);
  EXPECT_EQ(1u, testsupport::CountOf(UsbList(), "<device>"));

  // An over-long line is dropped; the event after it still arrives.
  Send("ID_VENDOR_ENC=" + std::string(600, 'x') + "\n");
  Send(UdevBlock("] remove "));
  ASSERT_TRUE(reports.WaitFor(3));
  EXPECT_EQ(OS_USBMONITORACTION_REMOVED, reports.At(2).eosusbmonitoraction);
  // Read straight after the report, so this check counts on usb.list being rewritten before the
  // callback is made.
  EXPECT_EQ(0u, testsupport::CountOf(UsbList(), "<device>"));
  EXPECT_TRUE(Logged("line too long, skipped"));

  // There is no report to wait for here. The fifo keeps the order, so the add below arriving as
  // the fourth report shows that the interface was passed over.
  Send(UdevBlock("1-2:1.0 (usb)"));  // an interface: not reported
  Send(UdevBlock("] add      /devices/pci0000:00/0000:00:14.0/usb1/1-2 (usb)"));
  ASSERT_TRUE(reports.WaitFor(4));
  EXPECT_EQ(OS_USBMONITORACTION_ADDED, reports.At(3).eosusbmonitoraction);
  EXPECT_EQ(1u, testsupport::CountOf(UsbList(), "<device>"));
  monitor.MonitorStop();
  // Counted once more after the stop, to catch a late or doubled report.
  EXPECT_EQ(4u, reports.Count());
}

TEST_F(UsbReader, UpdateCacheAddsAndRemovesAgainstTheAttachedList) {
  Reports reports;
  StandInUsbMonitor monitor(m_psupported);
  COsDeviceList current;
  OsUsbFind attached = {};
  attached.eosusbwire = OS_USBWIRE_USB;
  attached.lVid = 0x40;
  attached.lPid = 0x201;
  // The folder stays empty in this record, so the simduplex expected later can only come from the
  // supported entry.
  strcpy(attached.szSerialNumber, "77");
  current.LinkCreate(&attached);
  ASSERT_EQ(OS_STS_SUCCESS, monitor.MonitorStart(&Reports::Callback, &reports));
  ASSERT_EQ(1u, reports.Count());  // A0001234, attached at the start
  // Runs on the test's own thread, and its reports are counted without a wait, so they must be
  // made before the call returns. The removal comes before the arrival.
  monitor.UpdateCache(&current);
  // A0001234 is gone, 77 came: one removal, one arrival with the
  // supported entry merged in.
  ASSERT_EQ(3u, reports.Count());
  EXPECT_EQ(OS_USBMONITORACTION_REMOVED, reports.At(1).eosusbmonitoraction);
  EXPECT_STREQ("A0001234", reports.At(1).szSerialNumber);
  EXPECT_EQ(OS_USBMONITORACTION_ADDED, reports.At(2).eosusbmonitoraction);
  EXPECT_STREQ("77", reports.At(2).szSerialNumber);
  EXPECT_STREQ("simduplex", reports.At(2).szFolder);
  std::string list = UsbList();
  EXPECT_NE(std::string::npos, list.find("77"));
  EXPECT_EQ(std::string::npos, list.find("A0001234"));
  // The same list again: 77 is now in the cache and matches, so neither a removal nor an arrival
  // is due.
  monitor.UpdateCache(&current);
  EXPECT_EQ(3u, reports.Count()) << "nothing changed";
}

// The burst holds 20 events but the test waits for only 2, so that callbacks can still be under
// way when the reader ends. Rounds 0 and 2 delete it while running, leaving the stop to the
// destructor; round 1 stops it first. Reports and list outlive the reader in each round.
TEST_F(UsbReader, ThreadReaderCallingBackWhileStoppedAndDestroyed) {
  for (int round = 0; round < 3; ++round) {
    Reports reports;
    auto* udevadm = new StandInUdevadm(m_psupported);
    COsDeviceList list;
    ASSERT_TRUE(udevadm->MonitorStart(OS_USBWIRE_USB, &list, &Reports::Callback, &reports));
    std::string burst;
    for (int i = 0; i < 20; ++i) burst += UdevBlock("] bind ");
    Send(burst);
    ASSERT_TRUE(reports.WaitFor(2));
    if (round % 2) udevadm->MonitorStop();
    delete udevadm;
  }
}

// The dump under the maker's test program, whose name asks for standard
// output too.
template <int kLevel>
class PrintEventAt : public DeviceAccessTest {
 protected:
  // The level is a template argument because the test framework creates fixtures without
  // constructor arguments.
  PrintEventAt() : DeviceAccessTest(kLevel) {}
  void SetUp() override {
    DeviceAccessTest::SetUp();
    Cfg(OS_CFGTAG_APPLICATION, "/opt/x/quortxt");
  }
  std::string Print() {
    OsUsbFind record = {};
    record.eosusbwire = OS_USBWIRE_USB;
    record.lVid = 0x40;
    strcpy(record.achText, "txt=1");
    // The text field packs several strings one after the other. "txt=1" takes 5 characters and its
    // terminator, so the second string starts at offset 6, and the zeroed record leaves an empty
    // string behind it.
    strcpy(record.achText + 6, "ty=scanner");
    testing::internal::CaptureStdout();
    PrintEvent("title", &record);
    return testing::internal::GetCapturedStdout();
  }
};
using PrintEventQuiet = PrintEventAt<0>;
using PrintEventLoud = PrintEventAt<1>;

// Level 0 wins over the application name: even the echo to standard output stays away.
TEST_F(PrintEventQuiet, WritesNothingAnywhere) {
  EXPECT_EQ("", Print());
  EXPECT_FALSE(Logged("*** title ***"));
}

TEST_F(PrintEventLoud, LogsEveryGroupAndEchoesForTheTestProgram) {
  std::string console = Print();
  // Position 0 means that nothing is printed ahead of the title.
  EXPECT_EQ(0u, console.find("\r\n*** title ***\r\n"));
  EXPECT_NE(std::string::npos, console.find("Text....................................ty=scanner\r\n"));
  EXPECT_TRUE(Logged("*** title ***"));
  EXPECT_TRUE(Logged("eosusbwire.................................OS_USBWIRE_USB 0"));
  // Only the vendor id was set, so the other numbers show how zero fields are printed.
  EXPECT_TRUE(Logged("Version/VID/PID/Rev........................0x0 0x0040 0x0000 0x0000"));
  EXPECT_TRUE(Logged("Text.......................................txt=1"));
  // The second packed string gets a line of its own, so the dump does not end at the first
  // terminator.
  EXPECT_TRUE(Logged("Text.......................................ty=scanner"));
}

}  // namespace
