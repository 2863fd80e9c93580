// The OpenUSB binding over the stand-in library installed where the layer
// loads it: the entry points, the debug callback, string descriptors and
// the line speed read from a device's first bulk endpoint.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "os/os_copenusb.h"
#include "os/os_cosusbimpl.h"
#include "tests/os/test_cosusb_support.h"

namespace {

class OpenUsb : public DeviceAccessTest {
 protected:
  void SetUp() override {
    std::string output;
    // A traced run leaves the installing to the test that traces it.
    int rc = getenv("DRV_OPENUSB_UNDER_STRACE") ? 0 : InstallOpenUsb(&output);
    // Installer results 2 and 3 skip the test and any other non-zero result fails it. Both macros
    // return from SetUp, so the base's SetUp below has not run then.
    if (rc == 2 || rc == 3) GTEST_SKIP() << output;
    ASSERT_EQ(0, rc) << output;
    DeviceAccessTest::SetUp();
    m_devices = m_dir / "devices.txt";
    setenv("OPENUSB_SIM_DEVICES", m_devices.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("OPENUSB_SIM_DEVICES");
    // gtest calls TearDown even after SetUp skipped or failed, so the base is torn down only when
    // its log exists.
    if (m_log) DeviceAccessTest::TearDown();
  }

  void Devices(const std::string& a_text) { testsupport::WriteFileText(m_devices, a_text); }

  // A body with a freshly loaded binding, as the facade's initialisation
  // leaves it.
  COpenUsb* Bind(COsUsbImpl* a_pimpl) {
    a_pimpl->State()->popenusb = new COpenUsb();
    return a_pimpl->State()->popenusb;
  }

  std::string m_devices;
};

// A string descriptor has two header bytes and two bytes per UTF-16 unit, so "Scan" gets bLength 2
// + 2 * 4 = 10. A length given by the caller overrides this, to declare fewer units than are
// stored. The list must fit wData, as nothing here checks it.
usb_string_desc Desc(std::initializer_list<uint16_t> a_units, int a_iLength = -1) {
  usb_string_desc desc = {};
  size_t i = 0;
  for (uint16_t unit : a_units) desc.wData[i++] = unit;
  desc.bLength = (uint8_t)(a_iLength >= 0 ? a_iLength : 2 + 2 * (int)i);
  desc.bDescriptorType = 3;
  return desc;
}

// A unit above 0xFF becomes '?', while 0xE9 stays one byte. Size 3 leaves room for two characters
// and the terminator, and size 1 for the terminator alone. bLength limits the units read: 4 bytes
// less the header of 2 is one unit, hence "a".
TEST(GnuConvertString, Table) {
  struct Case {
    usb_string_desc desc;
    size_t size;
    const char* expected;
  } cases[] = {
      {Desc({'S', 'c', 'a', 'n'}), 64, "Scan"},
      {Desc({'a', 0x20AC, 'b'}), 64, "a?b"},
      {Desc({'a', 0xE9}), 64, "a\xE9"},
      {Desc({'a', 'b', 'c', 'd'}), 3, "ab"},
      {Desc({'a', 'b'}, 2), 64, ""},
      {Desc({'a', 'b'}, 4), 64, "a"},
      {Desc({'a', 'b'}), 1, ""},
  };
  for (const Case& c : cases) {
    char text[64];
    // Filled with 'x' so that the terminator can only come from the conversion.
    memset(text, 'x', sizeof(text));
    EXPECT_EQ(OS_STS_SUCCESS, GnuConvertString(text, c.size, &c.desc));
    EXPECT_STREQ(c.expected, text);
  }
  char text[4];
  usb_string_desc desc = Desc({'a'});
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, GnuConvertString(nullptr, 4, &desc));
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, GnuConvertString(text, 4, nullptr));
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, GnuConvertString(text, 0, &desc));
}

// The strace test below starts this test by its name in a gtest filter, so a rename must be made
// there too.
TEST_F(OpenUsb, LoadsEveryEntryPointAndInitialises) {
  Devices("device 040a 6004\n");
  COpenUsb openusb;
  ASSERT_NE(nullptr, openusb.pvLibrary);
  EXPECT_NE(0u, openusb.handle);
  EXPECT_NE(nullptr, openusb.pfnopenusb_bulk_xfer);
  EXPECT_NE(nullptr, openusb.pfnopenusb_stop);
  EXPECT_EQ(nullptr, openusb.pfnusbi_find_handle) << "looked up only when ForceUsbReset32 asks";
  openusb_devid_t* devids = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(0, openusb.pfnopenusb_get_devids_by_bus(openusb.handle, 1, &devids, &count));
  EXPECT_EQ(1u, count);
  // The list came from the library and goes back through the library's own free function.
  openusb.pfnopenusb_free_devid_list(devids);
}

TEST_F(OpenUsb, FailuresOfTheLibraryAreReported) {
  Devices("fail init\n");
  {
    // A failed openusb_init leaves the library loaded and the handle 0, so a loaded library alone
    // does not mean a usable binding.
    COpenUsb openusb;
    EXPECT_NE(nullptr, openusb.pvLibrary);
    EXPECT_EQ(0u, openusb.handle);
  }
  EXPECT_TRUE(Logged("openusb_init failed: OpenUSB platform failure"));
  Devices("fail devids\ndevice 040a 6004\n");
  COpenUsb openusb;
  openusb_devid_t* devids = nullptr;
  uint32_t count = 0;
  EXPECT_NE(0, openusb.pfnopenusb_get_devids_by_bus(openusb.handle, 1, &devids, &count));
}

TEST_F(OpenUsb, OptionalSwitchesFromTheConfiguration) {
  // Cleared first, so that the value found later can only come from the binding's constructor. The
  // configured "0x1" must arrive as "1", so the configured text is not passed on as written.
  unsetenv("OPENUSB_FORCE_JUST_ONE_FETCH_AND_PARSE");
  Cfg(OS_CFGTAG_FORCE_OPENUSBJUSTONEFETCHANDPARSE, "0x1");
  Cfg(OS_CFGTAG_FORCE_USBRESET32, "1");
  Devices("");
  COpenUsb openusb;
  const char* value = getenv("OPENUSB_FORCE_JUST_ONE_FETCH_AND_PARSE");
  EXPECT_STREQ("1", value ? value : "");
  EXPECT_NE(nullptr, openusb.pfnusbi_find_handle);
  EXPECT_NE(nullptr, openusb.pfnusb_clear_halt);
  unsetenv("OPENUSB_FORCE_JUST_ONE_FETCH_AND_PARSE");
}

TEST_F(OpenUsb, DebugMessagesAreLoggedAsTheyAre) {
  // The message holds conversions on purpose: used as a printf format, %s would read an argument
  // that was not passed and %n would write through one.
  Devices("debug 100% of the %s devices %n found\n");
  COpenUsb openusb;
  openusb.pfnopenusb_set_debug(openusb.handle, 2, 0, OsUsbDebugCallback);
  EXPECT_TRUE(Logged("openusb: 100% of the %s devices %n found (7)")) << LogText();
}

// The speed follows the packet size of the first bulk endpoint (type 2): 512 gives 0x200, 1024
// gives 0x300 and 64 gives 0x101. Size 8 also gives 0x101 but logs a line. With only an interrupt
// endpoint (type 3) the version is 0x200.
TEST_F(OpenUsb, DeviceDescriptionAndLineSpeed) {
  struct Case {
    const char* endpoints;
    unsigned int version;
    bool unrecognized;
  } cases[] = {
      {"endpoint 81 3 16\nendpoint 82 2 512\n", 0x200, false},
      {"endpoint 82 2 1024\n", 0x300, false},
      {"endpoint 82 2 64\n", 0x101, false},
      {"endpoint 82 2 8\n", 0x101, true},
      {"endpoint 81 3 16\n", 0x200, false},
  };
  for (const Case& c : cases) {
    Devices(std::string("device 040a 6004\nmfg Kodak\nproduct Scan\\u20ACner\nserial 21A0123\n"
                        "xfer 4096 1048576 64 0\ninterface 0 0\n") +
            c.endpoints);
    // The log is emptied for each case, or the line logged for packet size 8 would still be found
    // in the last case, which expects none.
    testsupport::WriteFileText(m_logPath, "");
    COsUsbImpl impl;
    COpenUsb* openusb = Bind(&impl);
    OsUsbInfo info = {};
    // A value other than 0 shows that success resets the revision, and further down that a failure
    // leaves it alone.
    info.osusbfind.iRevision = 9;
    ASSERT_EQ(OS_STS_SUCCESS, impl.GnuGetInfo(openusb->handle, 0x100, &info)) << c.endpoints;
    EXPECT_EQ(c.version, (unsigned)info.osusbfind.eosusbversion) << c.endpoints;
    EXPECT_EQ(c.unrecognized, Logged("usb>>> unrecognized wMaxPacketSize...8")) << c.endpoints;
    EXPECT_STREQ("Kodak", info.osusbfind.szMfg);
    EXPECT_STREQ("Scan?ner", info.osusbfind.szMdl);
    EXPECT_STREQ("21A0123", info.osusbfind.szSerialNumber);
    EXPECT_EQ(1048576u, info.u32MaxBulkXfer);
    EXPECT_EQ(64u, info.u32MaxIntrXfer);
    EXPECT_EQ(0, info.osusbfind.iRevision);
  }
  // An unknown device leaves the record as it was.
  COsUsbImpl impl;
  COpenUsb* openusb = Bind(&impl);
  OsUsbInfo info = {};
  info.osusbfind.iRevision = 9;
  EXPECT_EQ(OS_STS_FAIL, impl.GnuGetInfo(openusb->handle, 0x999, &info));
  EXPECT_EQ(9, info.osusbfind.iRevision);
  EXPECT_TRUE(Logged("usb>>> openusb_get_device_data failed...-11"));
}

TEST_F(OpenUsb, TheSixtyFourBitFolderIsTriedFirst) {
  if (getenv("DRV_OPENUSB_UNDER_STRACE")) GTEST_SKIP() << "already traced";
  char self[512] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
  std::string trace = m_dir / "trace.txt";
  std::string output;
  // The program runs itself again under strace with one test. The variable keeps the child's SetUp
  // from installing the library, which this process has already done.
  testsupport::RunProgram({"strace", "-f", "-e", "trace=openat", "-o", trace, self,
                           "--gtest_filter=OpenUsb.LoadsEveryEntryPointAndInitialises"},
                          &output, {"DRV_OPENUSB_UNDER_STRACE=1"});
  std::string text = testsupport::ReadFileText(trace);
  size_t lib64 = text.find("/usr/local/lib64/libopenusb.so");
  size_t lib = text.find("\"/usr/local/lib/libopenusb.so\"");
  ASSERT_NE(std::string::npos, lib64) << output;
  ASSERT_NE(std::string::npos, lib);
  // The trace lists the opens in the order they were made, so the smaller offset is the earlier
  // attempt.
  EXPECT_LT(lib64, lib);
}

}  // namespace
