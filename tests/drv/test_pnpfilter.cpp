// The driver's filter of PnP-change lists by its flatbed arrangement.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "drv/drv_pnpfilter.h"
#include "tests/support/platform_test.h"

namespace {

// Each test describes one flatbed with Arrange, runs lists built by Device through Filter and
// compares what is kept as exact text. The filter works on m_flatbed itself and may change it, so
// successive Filter calls within a test build on each other and their order matters.
class PnpFilterTest : public testsupport::PlatformTest {
 protected:
  PnpFilterTest() : PlatformTest({"pnp", "pnp.log", 1, nullptr, true, false}) {}

  // Zeroes the record first, so no file or removed mark survives from an earlier arrangement. The
  // model is "fb1" whatever the kind, which makes "fb2" a foreign flatbed.
  void Arrange(const char* a_szKind, const char* a_szFile, bool a_blRemoved = false) {
    m_flatbed = {};
    strcpy(m_flatbed.szModel, "fb1");
    strcpy(m_flatbed.szKind, a_szKind);
    strcpy(m_flatbed.szFile, a_szFile);
    m_flatbed.blRemoved = a_blRemoved;
  }

  // The kept list, or "" when nothing is kept.
  std::string Filter(const std::string& a_list) {
    char out[4096];
    // The buffer has no initial value and is read only after a true return.
    return DrvPnpFilter(&m_flatbed, a_list.c_str(), out, sizeof out) ? out : "";
  }

  // The values go in unescaped, so they must hold no markup characters.
  static std::string Device(const char* a_szPnp, const char* a_szModel, const char* a_szType, const char* a_szFile) {
    return std::string("<device><pnp>") + a_szPnp + "</pnp><model>" + a_szModel + "</model><devicetype>" + a_szType +
           "</devicetype><devicefilename>" + a_szFile + "</devicefilename></device>";
  }

  DrvPnpFlatbed m_flatbed = {};
};

TEST_F(PnpFilterTest, WithoutAFlatbedEveryDeviceIsKept) {
  // An empty kind stands for no flatbed, although the model is still "fb1".
  Arrange("", "");
  const std::string list = Device("added", "m1", "adf", "usb:1") + Device("removed", "m2", "adf", "usb:2");
  EXPECT_EQ("<pnpchange>" + list + "</pnpchange>", Filter(list));
}

TEST_F(PnpFilterTest, IntegratedFlatbedComesAndGoes) {
  Arrange("flatbedintegrated", "usb:fb");
  // The configured flatbed added again is no news.
  EXPECT_EQ("", Filter(Device("added", "fb1", "flatbedintegrated", "usb:fb")));
  EXPECT_TRUE(Logged("pnp: flatbed integrated, discard adding flatbed..."));
  // Another integrated flatbed is dropped; any other device is kept.
  const std::string scanner = Device("added", "m1", "adf", "usb:1");
  // One list holds both devices, which shows that a drop takes out a single device and not the
  // whole list.
  EXPECT_EQ("<pnpchange>" + scanner + "</pnpchange>",
            Filter(Device("added", "fb2", "flatbedintegrated", "usb:x") + scanner));
  // The flatbed leaves: kept, its file forgotten.
  const std::string gone = Device("removed", "fb1", "flatbedintegrated", "usb:fb");
  EXPECT_EQ("<pnpchange>" + gone + "</pnpchange>", Filter(gone));
  // The next step rests on this state: an added "fb1" was discarded above while the flatbed was
  // present, but is kept once it is marked removed.
  EXPECT_STREQ("", m_flatbed.szFile);
  EXPECT_TRUE(m_flatbed.blRemoved);
  // It comes back on another file: kept, and that file is the flatbed's.
  const std::string back = Device("added", "fb1", "flatbedintegrated", "usb:fb2");
  EXPECT_EQ("<pnpchange>" + back + "</pnpchange>", Filter(back));
  EXPECT_STREQ("usb:fb2", m_flatbed.szFile);
  EXPECT_FALSE(m_flatbed.blRemoved);
}

TEST_F(PnpFilterTest, AccessoryFlatbedKeepsOnlyItsOwnComings) {
  Arrange("flatbedaccessory", "usb:fb");
  EXPECT_EQ("", Filter(Device("added", "fb2", "flatbedintegrated", "usb:x")));
  EXPECT_EQ("", Filter(Device("added", "m1", "adf", "usb:1")));
  EXPECT_TRUE(Logged("pnp: flatbed accessory, unrecognized device..."));
  const std::string gone = Device("removed", "fb1", "flatbedaccessory", "usb:fb");
  EXPECT_EQ("<pnpchange>" + gone + "</pnpchange>", Filter(gone));
  EXPECT_TRUE(m_flatbed.blRemoved);
}

TEST_F(PnpFilterTest, AnUnknownKindDropsEverything) {
  // Unlike the empty kind, which keeps every device, a kind that is set but unknown drops even a
  // plain "adf" scanner.
  Arrange("flatbedwireless", "usb:fb");
  EXPECT_EQ("", Filter(Device("added", "m1", "adf", "usb:1")));
  EXPECT_TRUE(Logged("pnp: unrecognized devicetype...<flatbedwireless>"));
}

}  // namespace
