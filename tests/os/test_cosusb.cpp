// The device record, the wire tables, wireless network names and the
// reachability test of network scanners.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "os/os_cosdevicelist.h"
#include "os/os_cossocket.h"
#include "os/os_cosusb.h"
#include "os/os_cosusbhttp.h"
#include "tests/os/test_cosusb_support.h"

namespace {

using testsupport::CountOf;

// Adds nothing to DeviceAccessTest. The tests below take Logged, m_dir and the rest from that
// base, and the separate name only groups them in the results.
class OsUsbRecord : public DeviceAccessTest {};

}  // namespace

// The field-by-field merge with only a serial number given.
static bool MergeSerial(OsUsbFind* a_precord, const char* a_szSerial) {
  // Arguments match by position and most neighbours are nullptr or 0, so a parameter added to or
  // moved in Update may still compile here while the serial number lands in another field. Check
  // this call whenever that signature changes.
  return COsDeviceList::Update(a_precord, OS_USBWIRE_UNDEFINED, nullptr, nullptr, a_szSerial, 0, nullptr,
                               OS_USBVERSION_NONE, 0, 0, nullptr, OS_USBCONNECTION_UNDEFINED, nullptr, nullptr,
                               nullptr, nullptr, OS_USBFINDFLAGS_NONE, OS_USBMONITORACTION_NONE, false, nullptr,
                               nullptr, nullptr, nullptr, false, false, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0, 0, nullptr,
                               nullptr, false, OS_SOCKETTLS_UNDEFINED, OS_MDNSNEEDED_UNDEFINED, 0, nullptr, nullptr,
                               nullptr, 0);
}

TEST_F(OsUsbRecord, SerialNumberTooLongKeepsThePreviousText) {
  std::string serial300(300, '7');
  OsUsbFind fresh = {};
  // Update answers true even though the 300 characters do not fit. The failed copy shows only in
  // the log and in the field, which stays empty in a fresh record.
  ASSERT_TRUE(MergeSerial(&fresh, serial300.c_str()));
  EXPECT_STREQ("", fresh.szSerialNumber);
  EXPECT_TRUE(Logged("SStrCpy failed..."));

  OsUsbFind record = {};
  ASSERT_TRUE(MergeSerial(&record, "1234"));
  ASSERT_TRUE(MergeSerial(&record, serial300.c_str()));
  EXPECT_STREQ("1234", record.szSerialNumber);
  // An empty text never clears a field.
  ASSERT_TRUE(MergeSerial(&record, ""));
  EXPECT_STREQ("1234", record.szSerialNumber);
  // A missing record is the one input here that makes the merge return false. A text that is too
  // long or empty does not.
  EXPECT_FALSE(MergeSerial(nullptr, "1"));
}

TEST_F(OsUsbRecord, WireTablesAreIndexedByValue) {
  // Code may use a wire value directly as the row number, so a new wire must go into both tables
  // at the row equal to its value. Row 18 has a null name and follows the last wire, 17.
  for (unsigned int value = 0; value <= 17; ++value) {
    EXPECT_EQ(value, s_aosusblookupwire[value].u32Value);
    EXPECT_EQ(value, s_aosusblookupwireFriendly[value].u32Value);
  }
  EXPECT_STREQ("OS_USBPIPE_STATICIP", s_aosusblookupwire[16].szName);
  EXPECT_STREQ("wifi", s_aosusblookupwireFriendly[4].szName);
  EXPECT_EQ(nullptr, s_aosusblookupwire[18].szName);
  EXPECT_EQ(nullptr, s_aosusblookupwireFriendly[18].szName);
  // A mask of 5 selects usb and wifi.
  EXPECT_TRUE(5 & OS_USBWIRE_USB);
  EXPECT_TRUE(5 & OS_USBWIRE_WIFI);
  EXPECT_FALSE(5 & OS_USBWIRE_ETHER);
}

// szLogged is read only when blAccepted is false, so the accepted rows leave it null.
struct SsidCase {
  const char* szWhat;
  int iKind;  // 0 name, 1 hex
  std::string text;
  bool blAccepted;
  const char* szLogged;
};

TEST_F(OsUsbRecord, SsidSettersAcceptUpToTheirLimits) {
  // Two digits make one octet, so 64 digits meet the same limit of 32 as a 32-character name. 65
  // digits are both odd and too long and are expected to be refused for their length, while 63
  // would fit and fail only for being odd.
  const SsidCase cases[] = {
      {"32-character name", 0, std::string(32, 'n'), true, nullptr},
      {"33-character name", 0, std::string(33, 'n'), false, "ssid is too big"},
      {"64 digits", 1, std::string(64, 'a'), true, nullptr},
      {"65 digits", 1, std::string(65, 'a'), false, "ssid is too big"},
      {"66 digits", 1, std::string(66, 'a'), false, "ssid is too big"},
      {"63 digits", 1, std::string(63, 'a'), false, "odd number of hexits"},
      {"empty name", 0, "", true, nullptr},
  };
  for (const SsidCase& c : cases) {
    OsUsbSsidName ssid;
    // 0x5A is 90, which is above the limit of 32, so a length byte that still holds it after a
    // refusal cannot have been written by the setter.
    memset(&ssid, 0x5A, sizeof ssid);
    bool accepted = c.iKind == 0 ? COsUsb::SsidNameSetFromName(&ssid, c.text.c_str())
                                 : COsUsb::SsidNameSetFromHex(&ssid, c.text.c_str());
    EXPECT_EQ(c.blAccepted, accepted) << c.szWhat;
    if (!accepted) {
      EXPECT_EQ(0x5A, ssid.u8Length) << c.szWhat << ": a refused setter leaves the record";
      EXPECT_TRUE(Logged(c.szLogged)) << c.szWhat;
    } else {
      // A name counts one octet per character, hex text one per two digits: 64 digits give 64 / 2
      // = 32. The empty name is accepted with length 0.
      EXPECT_EQ(c.iKind == 0 ? c.text.size() : c.text.size() / 2, ssid.u8Length) << c.szWhat;
    }
  }
}

TEST_F(OsUsbRecord, SsidFormsAgree) {
  OsUsbSsidName byName, byHex, byOctets;
  ASSERT_TRUE(COsUsb::SsidNameSetFromName(&byName, "office"));
  EXPECT_EQ(6, byName.u8Length);
  EXPECT_STREQ("6f6666696365", byName.szHex);
  EXPECT_EQ(0, memcmp("office", byName.au8Octets, 6));
  ASSERT_TRUE(COsUsb::SsidNameSetFromHex(&byHex, byName.szHex));
  // The records start uninitialised and are compared whole, so a setter has to fill the bytes
  // behind the name as well. Leaving the unused tail alone would make equal names differ here.
  EXPECT_EQ(0, memcmp(&byName, &byHex, sizeof byName));
  ASSERT_TRUE(COsUsb::SsidNameSetFromOctet(&byOctets, (const unsigned char*)"office", 6));
  EXPECT_EQ(0, memcmp(&byName, &byOctets, sizeof byName));

  // UTF-8 octets give two digits each; upper-case digits stay as given.
  ASSERT_TRUE(COsUsb::SsidNameSetFromName(&byName, "\xC3\xA9t\xC3\xA9"));
  EXPECT_STREQ("c3a974c3a9", byName.szHex);
  ASSERT_TRUE(COsUsb::SsidNameSetFromHex(&byHex, "4F"));
  EXPECT_EQ(0x4F, byHex.au8Octets[0]);
  // A name set as text gets lower-case digits, as the 6f above shows. The same octets given as
  // upper-case hex therefore produce a different szHex, and a memcmp of the two records would not
  // match.
  EXPECT_STREQ("4F", byHex.szHex);
  // 33 octets are one over the limit. Zero octets are refused too, although SsidNameSetFromName
  // takes an empty name.
  unsigned char tooMany[33] = {};
  EXPECT_FALSE(COsUsb::SsidNameSetFromOctet(&byOctets, tooMany, 33));
  EXPECT_FALSE(COsUsb::SsidNameSetFromOctet(&byOctets, tooMany, 0));
  EXPECT_FALSE(COsUsb::SsidNameClear(nullptr));
  EXPECT_FALSE(COsUsb::SsidNameCopy(&byName, nullptr));
}

class OsUsbPing : public DeviceAccessTest {
 protected:
  // A loopback endpoint on a port the system chose.
  static int Bind(COsSocket* a_psocket) {
    // Port 0 lets the system pick a free port, and GetAddress reads the choice back. EXPECT is
    // used because ASSERT cannot stand in a function that returns a value, so callers check for
    // port 0 themselves.
    EXPECT_EQ(OS_STS_SUCCESS, a_psocket->Create("127.0.0.1", "0", OS_SOCKETTYPE_TCP, "ping"));
    char address[64], port[16];
    EXPECT_EQ(OS_STS_SUCCESS, a_psocket->GetAddress(address, sizeof address, port, sizeof port));
    return atoi(port);
  }
};

TEST_F(OsUsbPing, ReachesAListenerAndGivesItsAddress) {
  COsSocket server;
  int port = Bind(&server);
  ASSERT_NE(0, port);
  // Nothing ever calls accept. The system completes the handshake for a listening socket, so the
  // connect succeeds without a serving thread.
  ASSERT_EQ(OS_STS_SUCCESS, server.Listen(4));
  char address[32];
  EXPECT_TRUE(COsUsb::Ping("127.0.0.1", port, 0, 3, 1000, nullptr, address, sizeof address, true,
                           OS_SOCKETTLS_OFF));
  EXPECT_STREQ("127.0.0.1", address);
  // With a TLS output the name is reached as given; the platform never
  // secures the connection.
  EOSSOCKETTLS tls = OS_SOCKETTLS_ON;
  EXPECT_TRUE(COsUsb::Ping("127.0.0.1", port, 0, 1, 1000, &tls, nullptr, 0, true, OS_SOCKETTLS_TRY));
  // tls started as OS_SOCKETTLS_ON, so OFF here can only have been written by Ping.
  EXPECT_EQ(OS_SOCKETTLS_OFF, tls);
}

TEST_F(OsUsbPing, RefusedPortTriesThreeTimesAndThrottlesTheNotFoundLine) {
  int port;
  {
    COsSocket server;
    port = Bind(&server);
    // The socket never listens, so a connect to its port is refused at once and the time-out of
    // 500 does not have to run out three times.
    ASSERT_NE(0, port);
  }
  Cfg(OS_CFGTAG_FORCE_STATICIPLOGTHROTTLE, "3600");
  char address[32] = "junk";
  EXPECT_FALSE(COsUsb::Ping("127.0.0.1", port, 0, 3, 500, nullptr, address, sizeof address, true,
                            OS_SOCKETTLS_OFF));
  EXPECT_STREQ("", address);
  std::string log = LogText();
  EXPECT_EQ(3u, CountOf(log, "connect failed"));
  EXPECT_EQ(1u, CountOf(log, "Scanner not found"));
  // Another host within the throttle period writes no second line.
  EXPECT_FALSE(COsUsb::Ping("127.0.0.2", port, 0, 1, 500, nullptr, nullptr, 0, true, OS_SOCKETTLS_OFF));
  EXPECT_EQ(1u, CountOf(LogText(), "Scanner not found"));
  // No tries, or no time-out, answers at once.
  EXPECT_TRUE(COsUsb::Ping("127.0.0.1", port, 0, 0, 500, nullptr, nullptr, 0, true, OS_SOCKETTLS_OFF));
  EXPECT_TRUE(COsUsb::Ping("127.0.0.1", port, 0, 3, 0, nullptr, nullptr, 0, true, OS_SOCKETTLS_OFF));
}

TEST_F(OsUsbPing, DottedAddressesResolveToThemselves) {
  char out[32];
  EXPECT_EQ(OS_STS_SUCCESS, COsUsb::DnsLookup("10.1.2.3", out, sizeof out));
  EXPECT_STREQ("10.1.2.3", out);
  EXPECT_EQ(OS_STS_FAIL, COsUsb::DnsLookup(nullptr, out, sizeof out));
  EXPECT_STREQ("", out);
  // The address needs 9 bytes with its terminator and the buffer has 4. The result is an empty
  // text, not a shortened address that could be mistaken for a real one.
  char small[4] = "xyz";
  EXPECT_EQ(OS_STS_FAIL, COsUsb::DnsLookup("10.1.2.3", small, sizeof small));
  EXPECT_STREQ("", small);
  EXPECT_EQ(OS_STS_FAIL, COsUsb::GetDnsName("host", OS_USBPIPE_STATICIP, "10.1.2.3", out, sizeof out,
                                            OS_SOCKETTLS_OFF));
  EXPECT_STREQ("", out);
}

TEST_F(OsUsbRecord, PcIdentifierIsMadeOnceAndKept) {
  // The different starting texts keep the later comparison from passing on buffers that were never
  // written.
  char first[64] = "x", second[64] = "y";
  { COsUsbHttp http(0xFFFFFFFFu, nullptr, nullptr, false, first, sizeof first); }
  std::string file = m_dir / "common/vsscannerservice/filters/pcid.txt";
  ASSERT_TRUE(testsupport::FileExists(file));
  // 36 is the text length of a GUID: 32 digits and 4 hyphens.
  EXPECT_EQ(36u, strlen(first));
  EXPECT_NE(std::string::npos, testsupport::ReadFileText(file).find(first));
  { COsUsbHttp http(0xFFFFFFFFu, nullptr, nullptr, false, second, sizeof second); }
  EXPECT_STREQ(first, second);
  // A file that does not hold an identifier gets a new one.
  testsupport::WriteFileText(file, "not a guid");
  { COsUsbHttp http(0xFFFFFFFFu, nullptr, nullptr, false, second, sizeof second); }
  EXPECT_EQ(36u, strlen(second));
  EXPECT_STRNE(first, second);
}
