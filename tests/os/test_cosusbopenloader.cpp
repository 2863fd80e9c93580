// The open description: an "osusbopen" text read into the open record, the
// first text kept by the facade for a reopen.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "os/os_cosusbimpl.h"
#include "os/os_cosusbopenloader.h"
#include "tests/os/test_cosusb_support.h"

namespace {

// Feeds short XML texts to the facade's LoadOsUsbOpen and checks what lands in an OsUsbOpen
// record. Doc and Pipe wrap the elements a test cares about, Load hands the text over, and the
// test then reads the record and the log. The record belongs to the caller, and top-level fields
// the text does not name keep their values, so the tests start from a zeroed one. The facade keeps
// the first text it was given, so SetUp builds a new facade for each test.
class OpenLoader : public DeviceAccessTest {
 protected:
  void SetUp() override {
    DeviceAccessTest::SetUp();
    // The pointers are all null and the monitor mode is NONE: loading a text needs no device,
    // callback or monitor thread.
    m_pusb = std::make_unique<COsUsb>(nullptr, nullptr, nullptr, nullptr, false, OS_USBMONITORMODE_NONE, nullptr,
                                      nullptr, nullptr, nullptr, false, nullptr, 0, false);
  }
  void TearDown() override {
    // The facade goes before the base class takes down what its SetUp prepared, the reverse of the
    // order of building.
    m_pusb.reset();
    DeviceAccessTest::TearDown();
  }

  EOSSTS Load(const std::string& a_xml, OsUsbOpen* a_popen) { return m_pusb->LoadOsUsbOpen(a_xml.c_str(), a_popen); }

  static std::string Pipe(const std::string& a_inner) { return "<pipe>" + a_inner + "</pipe>"; }
  static std::string Doc(const std::string& a_inner) { return "<osusbopen>" + a_inner + "</osusbopen>"; }

  std::unique_ptr<COsUsb> m_pusb;
};

TEST_F(OpenLoader, ReadsConfigurationInterfaceAlternateAndPipesInDocumentOrder) {
  OsUsbOpen open = {};
  std::string xml = Doc(
      "<configuration>1</configuration><interface>2</interface><alternate>3</alternate>" +
      Pipe("<eosusbpipe>OS_USBPIPE_BULKIN</eosusbpipe><endpoint>1</endpoint>") +
      Pipe("<eosusbpipe>OS_USBPIPE_INTERRUPT</eosusbpipe><endpoint>4</endpoint>"
           "<flag>OS_USBPIPEFLAGS_PAUSE</flag><flag>OS_USBPIPEFLAGS_BULKINTERRUPT</flag>"
           "<socketport>9101</socketport>"));
  ASSERT_EQ(OS_STS_SUCCESS, Load(xml, &open)) << LogText();
  EXPECT_EQ(1, open.configuration);
  EXPECT_EQ(2, open.interface);
  EXPECT_EQ(3, open.alternate);
  EXPECT_EQ((uint32_t)OS_USBPIPE_BULKIN, open.apipe[0].eosusbpipe);
  EXPECT_EQ(1, open.apipe[0].endpoint);
  EXPECT_EQ(0u, open.apipe[0].flags);
  EXPECT_STREQ("", open.apipe[0].socketport);
  EXPECT_EQ((uint32_t)OS_USBPIPE_INTERRUPT, open.apipe[1].eosusbpipe);
  EXPECT_EQ(4, open.apipe[1].endpoint);
  // The flag elements of one pipe add up in a single word: the two named here give 0x11, while the
  // first pipe, which has none, stays at 0.
  EXPECT_EQ(0x11u, open.apipe[1].flags);
  EXPECT_STREQ("9101", open.apipe[1].socketport);
  // Nothing was stored behind the second pipe, and type 0 is what ends the list.
  EXPECT_EQ(0u, open.apipe[2].eosusbpipe);
}

TEST_F(OpenLoader, PipeAndFlagValues) {
  // Each case loads one pipe with one element and gives the whole outcome: a type must leave the
  // flags at 0, and a flag must leave the type at 0.
  struct Case {
    const char* szElement;
    const char* szText;
    uint32_t u32Pipe;
    uint32_t u32Flags;
  } cases[] = {
      {"eosusbpipe", "os_usbpipe_bulkout", 2, 0},   // case is ignored
      {"eosusbpipe", "2", 2, 0},
      {"eosusbpipe", "OS_USBPIPE_LAST", 13, 0},
      {"eosusbpipe", "77", 77, 0},                  // a number is taken unchanged
      {"eosusbpipe", "0x81", 0, 0},                 // decimal only
      {"eosusbpipe", "OS_USBPIPE_NOSUCH", 0, 0},    // logged, pipe unchanged
      {"flag", "OS_USBPIPEFLAGS_LAST", 0, 0x41},
      {"flag", "32", 0, 0x20},
      {"flag", "os_usbpipeflags_removefromnet", 0, 0x40},
      {"flag", "OS_USBPIPEFLAGS_NOSUCH", 0, 0},
  };
  for (const Case& c : cases) {
    OsUsbOpen open = {};
    std::string element = std::string("<") + c.szElement + ">" + c.szText + "</" + c.szElement + ">";
    // An unknown name does not fail the load. It is logged, and the field keeps the 0 it had.
    ASSERT_EQ(OS_STS_SUCCESS, Load(Doc(Pipe(element)), &open)) << c.szText;
    EXPECT_EQ(c.u32Pipe, open.apipe[0].eosusbpipe) << c.szText;
    EXPECT_EQ(c.u32Flags, open.apipe[0].flags) << c.szText;
  }
  // Both kinds of element log the same words, "pipe flag", so an unknown pipe type is looked for
  // under them too.
  EXPECT_TRUE(Logged("Unrecognized pipe flag...<OS_USBPIPE_NOSUCH>")) << LogText();
  EXPECT_TRUE(Logged("Unrecognized pipe flag...<OS_USBPIPEFLAGS_NOSUCH>"));
}

TEST_F(OpenLoader, NumbersKeepTheirLowEightBitsAndLongPortsAreNotTaken) {
  OsUsbOpen open = {};
  // 257 is 0x101 and keeps 1; 258 is 0x102 and keeps 2. The interface "0x81" is read as decimal,
  // which stops at the x and leaves 0.
  ASSERT_EQ(OS_STS_SUCCESS,
            Load(Doc("<configuration>257</configuration><interface>0x81</interface>" +
                     Pipe("<eosusbpipe>1</eosusbpipe><endpoint>258</endpoint><socketport>80</socketport>"
                          "<socketport>1234567890123456</socketport>") +
                     Pipe("<eosusbpipe>2</eosusbpipe><socketport>123456789012345</socketport>")),
                 &open));
  EXPECT_EQ(1, open.configuration);
  EXPECT_EQ(0, open.interface);
  EXPECT_EQ(2, open.apipe[0].endpoint);
  // The second port has 16 characters and is passed over, so the 80 read before it stays. The 15
  // characters of the next pipe still fit.
  EXPECT_STREQ("80", open.apipe[0].socketport);
  EXPECT_STREQ("123456789012345", open.apipe[1].socketport);
}

TEST_F(OpenLoader, FieldsTheTextDoesNotNameKeepTheCallersValues) {
  OsUsbOpen open = {};
  open.configuration = 7, open.interface = 8, open.alternate = 9;
  open.apipe[0].eosusbpipe = 5;
  ASSERT_EQ(OS_STS_SUCCESS, Load(Doc(""), &open));
  EXPECT_EQ(7, open.configuration);
  EXPECT_EQ(9, open.alternate);
  EXPECT_EQ(5u, open.apipe[0].eosusbpipe);
  // A pipe without an eosusbpipe is stored as pipe 0, which ends the list.
  ASSERT_EQ(OS_STS_SUCCESS, Load(Doc(Pipe("<endpoint>3</endpoint>")), &open));
  // The caller's 5 is overwritten with 0 although the text names no type, and the endpoint beside
  // it is stored all the same.
  EXPECT_EQ(0u, open.apipe[0].eosusbpipe);
  EXPECT_EQ(3, open.apipe[0].endpoint);
}

TEST_F(OpenLoader, PipesBeyondTheRecordsFourteenAreRefused) {
  // The zeroed bytes behind the record show a write past its end: a surplus pipe stored there
  // would leave its type 1 or its endpoint in them.
  struct Guarded {
    OsUsbOpen open;
    uint8_t after[64];
  } guarded;
  memset(&guarded, 0, sizeof(guarded));
  std::string pipes;
  for (int i = 0; i < 16; ++i) pipes += Pipe("<eosusbpipe>1</eosusbpipe><endpoint>" + std::to_string(i) + "</endpoint>");
  ASSERT_EQ(OS_STS_SUCCESS, Load(Doc(pipes), &guarded.open));
  // Pipe i carries endpoint i, so 13 in the last element shows that the first fourteen were kept
  // in order and that pipes 14 and 15 replaced none of them.
  EXPECT_EQ(13, guarded.open.apipe[13].endpoint);
  EXPECT_EQ(0, guarded.open.blCloseFlag);
  for (uint8_t b : guarded.after) EXPECT_EQ(0, b);
  EXPECT_TRUE(Logged("too many pipes")) << LogText();
}

// The surplus is told once per load, with its count, however many pipes
// there are: a line per pipe, each forced to disk, made a long description
// take minutes to load.
TEST_F(OpenLoader, SurplusPipesAreLoggedOncePerLoadWithTheirCount) {
  std::string pipes;
  // The remainder keeps the endpoints within eight bits and makes the text repeat itself every 200
  // pipes, which the halving below relies on.
  for (int i = 0; i < 2000; ++i) pipes += Pipe("<eosusbpipe>1</eosusbpipe><endpoint>" + std::to_string(i % 200) + "</endpoint>");
  OsUsbOpen open = {};
  ASSERT_EQ(OS_STS_SUCCESS, Load(Doc(pipes), &open));
  EXPECT_EQ(13, open.apipe[13].endpoint);
  EXPECT_EQ(1u, testsupport::CountOf(LogText(), "too many pipes")) << "one line for the load";
  EXPECT_TRUE(Logged("usb>>> too many pipes in the open description, ignored...1986"));
  // 2000 pipes are ten equal runs of 200, so half the text is exactly 1000 whole pipes; less the
  // 14 stored, 986 are surplus.
  ASSERT_EQ(OS_STS_SUCCESS, Load(Doc(pipes.substr(0, pipes.size() / 2)), &open));
  EXPECT_EQ(2u, testsupport::CountOf(LogText(), "too many pipes")) << "and one for the next";
  EXPECT_TRUE(Logged("usb>>> too many pipes in the open description, ignored...986"));
}

TEST_F(OpenLoader, TheFirstTextIsKeptForAReopen) {
  OsUsbOpen open = {};
  std::string first = Doc("<configuration>1</configuration>");
  ASSERT_EQ(OS_STS_SUCCESS, Load(first, &open));
  ASSERT_EQ(OS_STS_SUCCESS, Load(Doc("<configuration>2</configuration>"), &open));
  EXPECT_EQ(2, open.configuration);
  // The second load filled the record as usual, yet the kept text is still the first one.
  EXPECT_STREQ(first.c_str(), m_pusb->Body()->State()->szOpenDescription);
}

TEST_F(OpenLoader, MissingArgumentsAndBrokenTextsFail) {
  OsUsbOpen open = {};
  // Called without Load, whose std::string argument cannot be made from a null pointer.
  EXPECT_EQ(OS_STS_FAIL, m_pusb->LoadOsUsbOpen(nullptr, &open));
  EXPECT_TRUE(Logged("a_szXml is null..."));
  EXPECT_EQ(OS_STS_FAIL, m_pusb->LoadOsUsbOpen("<osusbopen/>", nullptr));
  EXPECT_TRUE(Logged("a_osusbopen is null..."));
  EXPECT_NE(OS_STS_SUCCESS, Load("<osusbopen><pipe>", &open));
  COsUsb* bodiless = nullptr;
  {
    // A facade whose body is gone answers 1.
    COsUsb empty(nullptr, nullptr, nullptr, nullptr, false, OS_USBMONITORMODE_NONE, nullptr, nullptr, nullptr,
                 nullptr, false, nullptr, 0, false);
    // The body is remembered so that it can be put back before the scope ends: the destructor of
    // the facade needs the pointer it was built with.
    COsUsbImpl* body = empty.Body();
    *reinterpret_cast<COsUsbImpl**>(&empty) = nullptr;
    bodiless = &empty;
    EXPECT_EQ(OS_STS_FAIL, bodiless->LoadOsUsbOpen("<osusbopen/>", &open));
    *reinterpret_cast<COsUsbImpl**>(&empty) = body;
  }
  EXPECT_TRUE(Logged("usb>>> m_posusbimpl is null..."));
}

}  // namespace
