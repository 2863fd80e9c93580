// The event channel's pieces on their own: USB request frames, the events
// record of one event, the scanner status read and written, the filter
// text built from a status, and pairing ids read as addresses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/os_cosmonitor.h"
#include "os/os_coswebapi.h"
#include "tests/os/test_cosusbhttp_support.h"

namespace {

class UsbHttpParts : public UsbHttpTest {
 protected:
  // jq's verdict and output over a text.
  std::string Jq(const std::string& a_text, const std::string& a_filter) {
    // The same input file is overwritten on each call, so results must be taken one at a time.
    // With -c jq prints compact values that end in a newline, which is why the expected strings
    // end in "\n"; the "jq failed" text has none and so cannot match them.
    std::string path = m_dir / "jq-input.json";
    testsupport::WriteFileText(path, a_text);
    std::string output;
    if (testsupport::RunProgram({"jq", "-c", a_filter, path}, &output) != 0) return "jq failed";
    return output;
  }
};

// A frame is an eight-byte header followed by the HTTP text. The GET text has 58 characters, so
// its length field must say 66: the length counts the header too. The kind is a character, '9' for
// GET and POST and '8' for DELETE, and three zero bytes fill the header up.
TEST_F(UsbHttpParts, FramesCarryLengthKindAndHttpText) {
  struct Case {
    const char* method;
    const char* body;
    const char* kind;
    const char* text;
  } cases[] = {
      {"GET", nullptr, "9", "GET http://usb/api/config/settings HTTP/1.1\r\nHost: USB\r\n\r\n"},
      {"DELETE", nullptr, "8",
       "DELETE http://usb/api/config/settings HTTP/1.1\r\nHost: USB\r\nAccept: text/html, */*; q=0.01\r\n\r\n"},
      {"POST", "0123456789", "9",
       "POST http://usb/api/config/settings HTTP/1.1\r\nHost: USB\r\nContent-Length: 10\r\nContent-Type: "
       "application/json; charset=UTF-8\r\n\r\n0123456789"},
  };
  for (const Case& c : cases) {
    std::string frame;
    ASSERT_TRUE(OsUsbHttpFrame(c.method, "http://usb/api/config/settings", c.body, c.body ? strlen(c.body) : 0,
                               &frame));
    std::string path = m_dir / "frame.bin";
    // The frame holds zero bytes in its header, so it has to travel as a std::string with its own
    // length, not as a C string.
    testsupport::WriteFileText(path, frame);
    std::string output;
    // The '<' in the format means little-endian without padding: four bytes of length, one of
    // kind, three of zeros. The script prints its verdicts on one line and then the text from byte
    // 8 on, so one comparison covers header and body.
    ASSERT_EQ(0, testsupport::RunProgram({"python3", "-c",
                                          "import struct,sys;d=open(sys.argv[1],'rb').read();"
                                          "n,k,z=struct.unpack_from('<Ic3s',d);"
                                          "print(n==len(d),n-8,k.decode(),z==b'\\0\\0\\0');"
                                          "sys.stdout.write(d[8:].decode())",
                                          path},
                                         &output));
    EXPECT_EQ("True " + std::to_string(strlen(c.text)) + " " + c.kind + " True\n" + c.text, output) << c.method;
  }
  std::string frame;
  // A method outside the three above is refused with false.
  EXPECT_FALSE(OsUsbHttpFrame("PUT", "http://usb/x", nullptr, 0, &frame));
}

// The record starts with timestamp and username, then owner and program if the event's number
// matches a button in the list, then the event's own members. Events "0" and "7" match no button
// and "monitoring" is no number, so those records get the first two alone.
TEST_F(UsbHttpParts, EventRecordsPutWhoWhenAndTheButtonFirst) {
  // Button 3's program is written with a doubled slash and, once C++ has read the literal, two
  // backslashes. Both pairs must come out as single slashes, giving /opt/scan/app.
  std::string buttons =
      "<ocpbuttons><button><buttonnumber>1</buttonnumber><program>/p/one</program></button>"
      "<button><buttonnumber>3</buttonnumber><program>/opt//scan\\\\app</program><owner>/opt/own</owner>"
      "<argument>-x</argument></button></ocpbuttons>";
  struct Case {
    std::string event;
    std::string keys;  // jq's list of the outer object's keys
  } cases[] = {
      {"{\"EventSeqNum\":\"skip\",\"Event\":\"monitoring\"}", "[\"timestamp\",\"username\",\"EventSeqNum\",\"Event\"]"},
      {"{\"EventSeqNum\":\"4\",\"Event\":\"3\"}",
       "[\"timestamp\",\"username\",\"owner\",\"program\",\"EventSeqNum\",\"Event\"]"},
      {"{\"Event\":\"0\"}", "[\"timestamp\",\"username\",\"Event\"]"},
      {"{\"Event\":\"7\"}", "[\"timestamp\",\"username\",\"Event\"]"},
      {"{\"Event\":\"3\",\"owner\":\"me\",\"program\":\"/bin/sh\"}",
       "[\"timestamp\",\"username\",\"owner\",\"program\",\"Event\"]"},
  };
  for (const Case& c : cases) {
    std::string button;
    // The user name contains a quote, which would end the JSON string early if it were copied in
    // without escaping.
    std::string record = OsUsbHttpEventRecord(c.event.c_str(), buttons.c_str(), "a\"nn", 1700000000ULL, &button);
    // keys_unsorted keeps the order of the text, where jq's plain keys would sort it and hide a
    // wrong position.
    EXPECT_EQ(c.keys + "\n", Jq(record, "keys_unsorted")) << record;
    EXPECT_EQ("\"a\\\"nn\"\n", Jq(record, ".username"));
  }
  std::string button;
  std::string record = OsUsbHttpEventRecord("{\"Event\":\"3\",\"owner\":\"me\",\"program\":\"/bin/sh\"}",
                                            buttons.c_str(), "ann", 17, &button);
  // The key list alone cannot show whether the event's own owner and program were dropped, since
  // jq folds duplicate keys into one. For duplicates it takes the last value, so "/opt/own" proves
  // that no later "me" remained.
  EXPECT_EQ("[\"/opt/own\",\"/opt/scan/app\",\"3\"]\n", Jq(record, "[.owner,.program,.Event]"));
  // The last parameter receives the matching button's XML, including parts such as the argument
  // that do not go into the record.
  EXPECT_NE(std::string::npos, button.find("<argument>-x</argument>"));
  // Nested objects get the members too; a long text is cut first.
  record = OsUsbHttpEventRecord("{\"Registered\":{\"EventSeqNum\":\"2\"}}", "", "ann", 17, nullptr);
  // The timestamp is passed as a number but written as a string, hence "17" in quotes. A null
  // button pointer is accepted when the caller does not want the button.
  EXPECT_EQ("[\"ann\",\"17\",\"2\"]\n", Jq(record, "[.Registered.username,.Registered.timestamp,"
                                                    ".Registered.EventSeqNum]"));
  std::string longEvent = "{\"Event\":\"x\",\"Data\":\"" + std::string(1500, 'd') + "\"}";
  record = OsUsbHttpEventRecord(longEvent.c_str(), "", "ann", 17, nullptr);
  // Cut to 1,023 characters, a record with no room left takes no members.
  EXPECT_EQ(longEvent.substr(0, 1023), record);
  // Text without an object gives an empty record, not an error value.
  EXPECT_EQ("", OsUsbHttpEventRecord("no object", "", "ann", 17, nullptr));
}

TEST_F(UsbHttpParts, StatusIsReadAndWrittenAsJson) {
  WebApiData data{};
  ASSERT_TRUE(COsWebApi::GetWebApiData(
      ("{\"SystemStatus\":{\"Vid\":\"0x4a9\",\"Pid\":\"1a2b\",\"SerialNum\":\"S%20N\",\"HostName\":\"h%2Dx\","
      "\"USB_HOST_CONNECTED\":\"1\",\"WIFI_MODE\":\"" + std::string(40, 'w') + "\"}}")
          .c_str(),
      &data, true));
  // Ids are read as hexadecimal with or without the 0x prefix: "0x4a9" and "1a2b" both work.
  EXPECT_EQ(0x4a9u, data.uVid);
  EXPECT_EQ(0x1a2bu, data.uPid);
  EXPECT_STREQ("S N", data.szSerialNum);
  EXPECT_STREQ("h-x", data.szHostName) << "texts are percent-decoded";
  EXPECT_STREQ("", data.szWifiMode) << "a value too long for its field leaves it as it was";
  // The second answer is wrapped in "Status" instead of "SystemStatus" and is read with the flag
  // false. It goes into the same record without clearing it, so the serial number changes while
  // the ids and the USB flag stay.
  ASSERT_TRUE(COsWebApi::GetWebApiData("{\"Status\":{\"SerialNum\":\"T1\",\"Mdl\":\"m\"}}", &data, false));
  EXPECT_STREQ("T1", data.szSerialNum);
  EXPECT_EQ(1, data.iUsbHostConnected) << "a status answer adds to the record";
  EXPECT_EQ(0x4a9u, data.uVid) << "a key it lacks is kept";
  EXPECT_FALSE(COsWebApi::GetWebApiData("x", &data, false));

  // A scanner's text with a quote cannot break the status file.
  strcpy(data.szHostName, "a\"b");
  char* text = COsWebApi::StatusFileText(&data);
  ASSERT_NE(nullptr, text);
  std::string file = text;
  // The text belongs to the caller; it is copied into file first because the checks below still
  // need it.
  OsMemFree(text);
  // Ids are written with at least four upper-case digits, so 0x4a9 becomes "0x04A9", and the
  // integer flag becomes the string "1".
  EXPECT_EQ("[\"0x04A9\",\"0x1A2B\",\"a\\\"b\",\"1\"]\n",
            Jq(file, "[.SystemStatus.Vid,.SystemStatus.Pid,.SystemStatus.HostName,.SystemStatus.USB_HOST_CONNECTED]"));
  // The slice .[-2:] takes the last two keys, so this pins the order at the end of the object.
  EXPECT_EQ("[\"UserMode\",\"HCC_ENABLE_SSL\"]\n", Jq(file, ".SystemStatus|keys_unsorted|.[-2:]"));
  EXPECT_EQ('}', file.back());

  // The merge keeps what a new answer leaves out, unless the ids changed.
  WebApiData previous{}, current{}, merged{};
  previous.uVid = current.uVid = 0x40;
  strcpy(previous.szWifiIpAddress, "10.1.1.1");
  strcpy(previous.szWifiEssid, "net");
  strcpy(previous.szHostName, "old");
  previous.iUsbHostConnected = 1;
  // Fields empty in current are filled from previous. The ethernet carrier flag comes out as 1
  // although neither input set it.
  OsUsbHttpMergeStatus(&previous, &current, &merged);
  EXPECT_STREQ("10.1.1.1", merged.szWifiIpAddress);
  EXPECT_STREQ("net", merged.szWifiEssid);
  EXPECT_STREQ("old", merged.szHostName);
  EXPECT_EQ(1, merged.iUsbHostConnected);
  EXPECT_EQ(1, merged.iEth0CarrierDetected);
  current.uPid = 7;
  OsUsbHttpMergeStatus(&previous, &current, &merged);
  EXPECT_STREQ("", merged.szWifiIpAddress);
  EXPECT_EQ(1, merged.iEth0CarrierDetected);
}

TEST_F(UsbHttpParts, FilterTextFromAStatus) {
  // The model's devices: a USB and an ether identity.
  COsDeviceList models;
  // The four entries share one vendor and product id and differ in the wire alone, so the model
  // can be found for whichever connection the status describes.
  std::string devices = "<devicelist>";
  for (const char* wire : {"usb", "ether", "wifi", "staticip"})
    devices += std::string("<device><group>models</group><devicetype>adf</devicetype><folder>model1</folder>"
                           "<vsscannerservice>true</vsscannerservice><") +
               wire + "><vid>0x40</vid><pid>0x201</pid></" + wire + "></device>";
  ASSERT_EQ(OS_STS_SUCCESS, models.Load(false, (devices + "</devicelist>").c_str()));

  // The ether flag is expected for DHCP and not for static or OFF. For Wi-Fi, the third row
  // repeats the first row's address with mode AP and loses the flag, and the second loses it with
  // 192.168.0.1. A null tls means that the row does not check it.
  struct Case {
    const char* ipMode;
    const char* wifiMode;
    const char* wifiAddress;
    const char* ssl;
    EOSMDNSNEEDED ether;
    EOSMDNSNEEDED wifi;
    const char* tls;
  } cases[] = {
      {"DHCP", "", "10.0.0.2", "ON", OS_MDNSNEEDED_TRUE, OS_MDNSNEEDED_TRUE, "<tls>on</tls>"},
      {"static", "", "192.168.0.1", "no", OS_MDNSNEEDED_FALSE, OS_MDNSNEEDED_FALSE, "<tls>off</tls>"},
      {"OFF", "AP", "10.0.0.2", "", OS_MDNSNEEDED_FALSE, OS_MDNSNEEDED_FALSE, nullptr},
  };
  for (const Case& c : cases) {
    WebApiData status{};
    status.uVid = 0x40;
    status.uPid = 0x201;
    strcpy(status.szHostName, "scan1");
    strcpy(status.szSerialNum, "SER1");
    strcpy(status.szEth0IpAddress, "10.0.0.9");
    strcpy(status.szEth0IpMode, c.ipMode);
    strcpy(status.szWifiMode, c.wifiMode);
    strcpy(status.szWifiEssid, "net");
    strcpy(status.szWifiIpAddress, c.wifiAddress);
    strcpy(status.szHccEnableSsl, c.ssl);
    OsUsbFind* array = COsWebApi::BuildOsUsbFindArray(&status, &models, "");
    ASSERT_NE(nullptr, array);
    // The checks go by position: entry 1 is the USB identity, 2 the ethernet one and 4 the Wi-Fi
    // one. Changing the order in the builder breaks these indexes.
    EXPECT_EQ(OS_USBWIRE_USB, array[1].eosusbwire);
    EXPECT_STREQ("scan1._scanner._tcp.local", array[2].szMdnsName);
    EXPECT_STREQ("SER1", array[2].szSerialNumber);
    EXPECT_EQ(c.ether, array[2].eosmdnsneeded) << c.ipMode;
    EXPECT_EQ(c.wifi, array[4].eosmdnsneeded) << c.wifiMode << c.wifiAddress;
    EXPECT_EQ(OS_USBPIPE_STATICIP, (int)array[16].eosusbwire);
    char* text = COsWebApi::CreateDeviceList(&status, array, &models);
    ASSERT_NE(nullptr, text);
    std::string filter = text;
    // CreateDeviceList leaves the array with the caller, so the text and the array are two
    // separate blocks to free.
    OsMemFree(text);
    OsMemFree(array);
    EXPECT_TRUE(PassesXmllint(filter, m_dir.path())) << filter;
    EXPECT_NE(std::string::npos, filter.find("<ipv4><![CDATA[10.0.0.9]]></ipv4>")) << filter;
    if (c.tls) {
      EXPECT_NE(std::string::npos, filter.find(c.tls)) << filter;
    }
  }
  // No host name: the USB entries only.
  WebApiData usbOnly{};
  usbOnly.uVid = 0x40;
  usbOnly.uPid = 0x201;
  OsUsbFind* array = COsWebApi::BuildOsUsbFindArray(&usbOnly, &models, "");
  ASSERT_NE(nullptr, array);
  char* text = COsWebApi::CreateDeviceList(&usbOnly, array, &models);
  std::string filter = text ? text : "";
  OsMemFree(text);
  OsMemFree(array);
  EXPECT_NE(std::string::npos, filter.find("<usb>"));
  EXPECT_EQ(std::string::npos, filter.find("<ether>"));
  // A null array yields an empty but complete list, not a null text.
  text = COsWebApi::CreateDeviceList(&usbOnly, nullptr, &models);
  EXPECT_STREQ("<devicelist>\r\n\t</devicelist>", text);
  OsMemFree(text);
}

// An eight-character token of hex digits, with the letter O standing for zero, is an IPv4 address:
// C0OO02OA reads as C0 00 02 0A, which is 192.0.2.10. Ten digits, or eight characters with a
// non-hex letter such as g, come back unchanged.
TEST_F(UsbHttpParts, PairingIdsAsAddresses) {
  struct Case {
    const char* token;
    const char* address;
  } cases[] = {
      {"C0OO02OA", "192.0.2.10"}, {"7f000001", "127.0.0.1"}, {"deadbeef01", "deadbeef01"},
      {"scanner-host", "scanner-host"}, {"192.0.2.4", "192.0.2.4"}, {"abcdefgh", "abcdefgh"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.address, OsMonitorPairingAddress(c.token)) << c.token;
  // The list holds nine names and eight are kept, so "ninth" is dropped and "f" is the last.
  std::vector<std::string> addresses = OsMonitorPairingAddresses("localhost 127.0.0.1 a b c d e f ninth");
  ASSERT_EQ(8u, addresses.size());
  EXPECT_EQ("localhost", addresses[0]);
  EXPECT_EQ("127.0.0.1", addresses[1]);
  EXPECT_EQ("f", addresses[7]);
}

}  // namespace
