// Finding the model of a scanner at a fixed address: the network scanner
// stand-in on loopback answers the lock exchange with its ids, and the
// installed model's static-IP entry of those ids comes back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/os_cosdnsresolver.h"
#include "tests/os/test_cosusb_harness.h"
#include "tests/os/test_cosusbio_support.h"

namespace {

class StaticipDiscovery : public DeviceIoTest {
 protected:
  void SetUp() override {
    DeviceIoTest::SetUp();
    mkdir((m_dir / "common").c_str(), 0755);
  }

  // A model whose device list holds a USB entry and a static-IP entry.
  void InstallModel(const std::string& a_folder, const std::string& a_vid, const std::string& a_model) {
    // The pid is fixed at 0xab, so only the vid tells two installed models apart. Ports 9101 to
    // 9103 are the entry's own values, which lets a test see which ones the call replaced and
    // which it kept.
    std::string list =
        "<devicelist><device><group>models</group><devicetype>adf</devicetype><model>" + a_model +
        "</model><devicefriendlyname>" + a_model + "</devicefriendlyname><folder>" + a_folder +
        "</folder><vsscannerservice>true</vsscannerservice><staticip><vid>" + a_vid +
        "</vid><pid>0xab</pid><ipdns></ipdns><lockportout>9101</lockportout><lockportin>9102</lockportin>"
        "<eventportin>9103</eventportin></staticip></device></devicelist>";
    m_libraries.emplace_back(new DeviceLibraryHarness());
    // A failed ASSERT here returns from InstallModel only; the calling test is marked failed but
    // runs on.
    ASSERT_TRUE(m_libraries.back()->Install(m_dir / ("system/" + a_folder), list));
  }

  std::string Discover(const char* a_szAddress, const std::string& a_lockOut, const std::string& a_lockIn,
                       const char* a_szEvent = nullptr) {
    // Filled with 'x' so that an empty result proves the call itself wrote a terminator at the
    // first byte.
    std::vector<char> buffer(16384, 'x');
    m_pusb->DiscoverStaticipModel(a_szAddress, a_lockOut.c_str(), a_lockIn.c_str(), a_szEvent, buffer.data(),
                                  buffer.size());
    return buffer.data();
  }

  // Keeps each installed library's harness alive until the fixture is destroyed, since the scan
  // happens after InstallModel has returned.
  std::vector<std::unique_ptr<DeviceLibraryHarness>> m_libraries;
};

TEST_F(StaticipDiscovery, TheScannersIdsChooseTheModelAndTheAddressIsWrittenAsGiven) {
  // A decoy with the same pid but another vid: picking the first static-IP entry found would
  // return "other".
  InstallModel("model1", "0x1111", "other");
  InstallModel("model2", "0x1234", "wanted");
  StartScanner({"--vid", "0x1234", "--pid", "0xab"});
  std::string out = std::to_string(Port("lockout")), in = std::to_string(Port("lockin"));
  std::string text = Discover("127.0.0.1", out, in);
  EXPECT_NE(std::string::npos, text.find("<model><![CDATA[wanted]]></model>")) << text << LogText();
  EXPECT_NE(std::string::npos, text.find("<ipdns><![CDATA[127.0.0.1]]></ipdns>")) << text;
  // The lock ports passed in take the place of the entry's 9101 and 9102.
  EXPECT_NE(std::string::npos, text.find("<lockportout>" + out + "</lockportout>")) << text;
  EXPECT_NE(std::string::npos, text.find("<lockportin>" + in + "</lockportin>")) << text;
  EXPECT_NE(std::string::npos, text.find("<eventportin>9103</eventportin>")) << "the entry's own port stays";
  std::string path = m_dir / "entry.xml";
  testsupport::WriteFileText(path, text);
  std::string output;
  EXPECT_EQ(0, testsupport::RunProgram({"xmllint", "--noout", path}, &output)) << output;
  EXPECT_EQ(nullptr, m_pst->posusbinfo) << "the body is left without a device record";
}

// A body without a probe holds a record of its own, which Init made: the
// call replaces it, so it frees it, rather than leaving it to the next Init
// to allocate another over it.  A probe's entry is the probe's and stays.
TEST_F(StaticipDiscovery, TheRecordTheBodyHadIsFreedWhenItIsItsOwn) {
  InstallModel("model2", "0x1234", "wanted");
  StartScanner({"--vid", "0x1234", "--pid", "0xab"});
  std::string out = std::to_string(Port("lockout")), in = std::to_string(Port("lockin"));
  // The first call leaves both pointers null, so the second pass starts from a fresh record and
  // shows that the release can be repeated.
  for (int call = 0; call < 2; ++call) {
    auto* own = static_cast<OsUsbInfo*>(OsMemAlloc(sizeof(OsUsbInfo)));
    ASSERT_NE(nullptr, own);
    memset(own, 0, sizeof(*own));
    // Both pointers name the same record, which is what marks it as the body's own. It comes from
    // OsMemAlloc because the call, not the test, frees it.
    m_pst->posusbinfo = m_pst->posusbinfoOwned = own;
    EXPECT_NE(std::string::npos, Discover("127.0.0.1", out, in).find("wanted")) << LogText();
    EXPECT_EQ(nullptr, m_pst->posusbinfo);
    EXPECT_EQ(nullptr, m_pst->posusbinfoOwned) << "call " << call << ": the body's own record was left behind";
  }
  // posusbinfoOwned is still null from the loop, so this record counts as borrowed: the call only
  // clears the pointer to it.
  m_pst->posusbinfo = m_pinfo;
  EXPECT_NE(std::string::npos, Discover("127.0.0.1", out, in).find("wanted"));
  EXPECT_EQ(nullptr, m_pst->posusbinfo);
}

TEST_F(StaticipDiscovery, ANameIsResolvedButWrittenBackAsGiven) {
  char address[32] = "";
  COsDnsResolver resolver;
  // The lookup only finds out whether this machine can run the test; the address it yields is not
  // used afterwards.
  if (resolver.QueryA("localhost", address, sizeof(address)) != OS_STS_SUCCESS)
    GTEST_SKIP() << "the system resolver answers no A record for localhost here";
  InstallModel("model1", "0x1234", "wanted");
  StartScanner({"--vid", "0x1234", "--pid", "0xab"});
  // An event port of "0" acts like the null pointer of the first test: the entry's 9103 is kept.
  std::string text = Discover("localhost", std::to_string(Port("lockout")), std::to_string(Port("lockin")), "0");
  EXPECT_NE(std::string::npos, text.find("<ipdns><![CDATA[localhost]]></ipdns>")) << text << LogText();
  EXPECT_NE(std::string::npos, text.find("<eventportin>9103</eventportin>")) << "port 0 keeps the entry's";
}

TEST_F(StaticipDiscovery, UnsafeAddressesAndPortsAreRefusedBeforeAnyTraffic) {
  InstallModel("model1", "0x1234", "wanted");
  StartScanner({"--vid", "0x1234", "--pid", "0xab"});
  std::string out = std::to_string(Port("lockout")), in = std::to_string(Port("lockin"));
  struct Case {
    const char* szAddress;
    std::string lockOut;
    std::string lockIn;
  } cases[] = {{"127.0.0.1]]><x>", out, in}, {"127.0.0.1", "80<x", in}, {"127.0.0.1", out, "70000"},
               {"", out, in},                {"a b", out, in}};
  for (const Case& c : cases) EXPECT_EQ("", Discover(c.szAddress, c.lockOut, c.lockIn)) << c.szAddress;
  // The scanner was running and reachable, so the absence of a lock request shows that the refusal
  // came before the exchange.
  EXPECT_EQ(std::string::npos, Record().find("resourcelock")) << Record();
}

TEST_F(StaticipDiscovery, NoMatchingModelOrNoAnswerLeavesTheBufferEmpty) {
  // With no model installed there is no static-IP entry to compare, so the ports need no listener.
  EXPECT_EQ("", Discover("127.0.0.1", "1", "2"));
  EXPECT_TRUE(Logged("upbpnp>>> DiscoverStaticipModel: no staticip's found...")) << LogText();
  InstallModel("model1", "0x1111", "other");
  StartScanner({"--vid", "0x1234", "--pid", "0xab"});
  // The scanner reports vid 0x1234 while the only installed entry has 0x1111.
  EXPECT_EQ("", Discover("127.0.0.1", std::to_string(Port("lockout")), std::to_string(Port("lockin"))));
  StopScanner();
  StartScanner({});
  EXPECT_EQ("", Discover("127.0.0.1", std::to_string(Port("lockout")), std::to_string(Port("lockin"))));
  EXPECT_TRUE(Logged("usbpnp>>> DiscoverStaticipModel: no device found..."));
}

}  // namespace
