// The devicelist and pnplist documents: written lists pass xmllint and read
// back field by field; the reader's conversions; crafted texts stay
// well-formed.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "os/os_cosdevicelist.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cosusbpnplist.h"
#include "tests/os/test_cosusb_support.h"

namespace {

// Checks the text form of device records in both directions: records are written by COsDeviceList,
// judged by xmllint, read back through Load and compared with what went in. Most tests build a
// record with Base, change the fields under test and pass it through Write and ReadOne; the
// reader's conversions and rejections are tested with hand-written documents, many of them wrapped
// by Device. WellFormed puts a text into the test's own directory and runs the external xmllint on
// it. The last test leaves records aside and inspects the symbols that the built library exports.
class OsDeviceListXml : public DeviceAccessTest {
 protected:
  // The whole list as the list files carry it.
  std::string Write(COsDeviceList* a_plist, bool a_blPnpList = false) {
    // With no buffer and size 0 the writer allocates the text itself, so the caller owns it and
    // must release it with OsMemFree once the copy is made.
    char* text = COsDeviceList::CreateDeviceList(a_plist, a_blPnpList, nullptr, nullptr, 0, nullptr, false, false,
                                                 nullptr, false, false);
    // ASSERT_NE cannot be used in a function that returns a value, so a null text is recorded as a
    // failure here and the next line turns it into an empty string instead of reading through it.
    EXPECT_NE(nullptr, text);
    std::string result = text ? text : "";
    OsMemFree(text);
    return result;
  }

  // The exit code of xmllint is the verdict. --noout keeps it from echoing the document, and the
  // same doc.xml is overwritten by each call.
  bool WellFormed(const std::string& a_text) {
    std::string path = m_dir / "doc.xml";
    testsupport::WriteFileText(path, a_text);
    std::string output;
    return testsupport::RunProgram({"xmllint", "--noout", path}, &output) == 0;
  }

  // The first record a text reads into.
  bool ReadOne(const std::string& a_text, OsUsbFind* a_precord, int* a_piCount = nullptr) {
    // Returns false and leaves *a_precord untouched when the text yields no record, so callers
    // with an uninitialised record must assert the result before they read a field.
    COsDeviceList list;
    EXPECT_EQ(OS_STS_SUCCESS, list.Load(false, a_text.c_str()));
    int count = 0;
    // The walk goes on past the first record because the count covers the whole list. The lock
    // taken with the first element is held until LinkUnlock, which also runs when the list turned
    // out empty.
    for (OsUsbFind* p = list.LinkGetFirstAndLock("t", __FILE__, __LINE__, true); p; p = list.LinkGetNext(p)) {
      if (!count) *a_precord = *p;
      ++count;
    }
    list.LinkUnlock();
    if (a_piCount) *a_piCount = count;
    return count > 0;
  }
};

// N is deduced from the array, so the copy is bounded by the field's real size. A plain char
// pointer does not compile here, which is why the loops over pointers further down call SStrCpy
// with a size.
template <size_t N>
void Set(char (&a_field)[N], const std::string& a_text) {
  COsString::SStrCpy(a_field, N, a_text.c_str());
}

// Starts from an all-zero record, so each field that is not set here is an empty string or zero.
// Group and device type are filled in because the reader drops devices without them, and the
// product id has hexadecimal letters so that a decimal conversion would show.
OsUsbFind Base(EOSUSBWIRE a_wire, const char* a_szSerial) {
  OsUsbFind r = {};
  r.eosusbwire = a_wire;
  r.blComplete = true;
  Set(r.szGroup, "models");
  Set(r.szDeviceType, "adf");
  Set(r.szModelName, "Model S2");
  Set(r.szDeviceFriendlyName, "Front desk");
  Set(r.szFolder, "model1");
  Set(r.szSerialNumber, a_szSerial);
  Set(r.szMfg, "Maker");
  Set(r.szMdl, "S2");
  r.lVid = 0x40;
  r.lPid = 0x1a2b;
  return r;
}

// Supplies what the reader wants of a device apart from its connection: a_body must bring an
// element such as <usb> or <ether>, or the device is dropped.
std::string Device(const std::string& a_body) {
  return "<devicelist><device><group>models</group><devicetype>adf</devicetype>"
         "<vsscannerservice>true</vsscannerservice>" + a_body + "</device></devicelist>";
}

}  // namespace

TEST_F(OsDeviceListXml, WrittenListsPassXmllintAndReadBackFieldByField) {
  OsUsbFind usb = Base(OS_USBWIRE_USB, "1001");
  Set(usb.szDeviceFileName, "/dev/bus/usb/001/004");
  Set(usb.szMinimumSerialNumber, "100");
  Set(usb.szMaximumSerialNumber, "2000");
  usb.eosusbversion = OS_USBVERSION_20;
  OsUsbFind ether = Base(OS_USBWIRE_ETHER, "2002");
  Set(ether.szIpv4, "192.0.2.7");
  Set(ether.szMdnsName, "scanner.local");
  Set(ether.szNicGuid, "nic-7");
  Set(ether.szNicFriendlyName, "eth0");
  Set(ether.szLockPortIn, "5001");
  Set(ether.szLockPortOut, "5000");
  Set(ether.szEventPortIn, "5002");
  ether.uAdapterIndex = 2;
  ether.eossockettls = OS_SOCKETTLS_TRY;
  ether.eosmdnsneeded = OS_MDNSNEEDED_TRUE;
  OsUsbFind wifi = Base(OS_USBWIRE_WIFI, "3003");
  ASSERT_TRUE(COsUsb::SsidNameSetFromName(&wifi.ossidname, "office"));
  Set(wifi.szIpv4, "192.0.2.8");
  OsUsbFind fixed = Base(OS_USBPIPE_STATICIP, "4004");
  Set(fixed.szIpDns, "192.0.2.9");
  Set(fixed.szHostName, "frontdesk");
  Set(fixed.szFolder, "model2");
  fixed.eossockettls = OS_SOCKETTLS_ON;

  COsDeviceList list;
  for (OsUsbFind* r : {&usb, &ether, &wifi, &fixed}) ASSERT_TRUE(list.LinkCreate(r));
  std::string text = Write(&list);
  ASSERT_TRUE(WellFormed(text)) << text;
  // The last closing tag must start exactly its own length before the end, so even one trailing
  // line feed would fail.
  EXPECT_EQ(text.size() - strlen("</devicelist>"), text.rfind("</devicelist>")) << "no line feed after the root";

  COsDeviceList back;
  ASSERT_EQ(OS_STS_SUCCESS, back.Load(false, text.c_str()));
  std::vector<OsUsbFind> read;
  for (OsUsbFind* p = back.LinkGetFirstAndLock("t", __FILE__, __LINE__, true); p; p = back.LinkGetNext(p))
    read.push_back(*p);
  back.LinkUnlock();
  // The loop below indexes read[0] to read[3], so a wrong count has to stop the test here.
  // Comparing by index also requires that writing and reading keep the order of the list.
  ASSERT_EQ(4u, read.size());
  const OsUsbFind* originals[] = {&usb, &ether, &wifi, &fixed};
  for (size_t i = 0; i < 4; ++i) {
    const OsUsbFind& a = *originals[i];
    const OsUsbFind& b = read[i];
    EXPECT_EQ(a.eosusbwire, b.eosusbwire) << i;
    EXPECT_STREQ(a.szGroup, b.szGroup);
    EXPECT_STREQ(a.szDeviceType, b.szDeviceType);
    EXPECT_STREQ(a.szModelName, b.szModelName);
    EXPECT_STREQ(a.szDeviceFriendlyName, b.szDeviceFriendlyName);
    EXPECT_STREQ(a.szFolder, b.szFolder);
    EXPECT_STREQ(a.szSerialNumber, b.szSerialNumber);
    EXPECT_STREQ(a.szMfg, b.szMfg);
    EXPECT_STREQ(a.szMdl, b.szMdl);
    EXPECT_EQ(a.lVid, b.lVid);
    EXPECT_EQ(a.lPid, b.lPid);
    EXPECT_STREQ(a.szMinimumSerialNumber, b.szMinimumSerialNumber);
    EXPECT_STREQ(a.szMaximumSerialNumber, b.szMaximumSerialNumber);
    EXPECT_STREQ(a.szLockPortIn, b.szLockPortIn);
    EXPECT_STREQ(a.szLockPortOut, b.szLockPortOut);
    EXPECT_STREQ(a.szEventPortIn, b.szEventPortIn);
    // An undefined TLS setting does not come back as undefined but as off. The wifi record takes
    // this path, while ether keeps TRY and the static address keeps ON. USB records are left out
    // of the comparison.
    if (a.eosusbwire != OS_USBWIRE_USB) {
      EXPECT_EQ(a.eossockettls == OS_SOCKETTLS_UNDEFINED ? OS_SOCKETTLS_OFF : a.eossockettls, b.eossockettls);
    }
    EXPECT_TRUE(b.blComplete);
  }
  EXPECT_STREQ("/dev/bus/usb/001/004", read[0].szDeviceFileName);
  EXPECT_EQ(OS_USBVERSION_20, read[0].eosusbversion);
  EXPECT_STREQ("192.0.2.7", read[1].szIpv4);
  // One address element fills two fields: the reader stores it as the IPv4 address and also as the
  // address to reach.
  EXPECT_STREQ("192.0.2.7", read[1].szNetAddress);
  EXPECT_STREQ("scanner.local", read[1].szMdnsName);
  EXPECT_STREQ("nic-7", read[1].szNicGuid);
  EXPECT_STREQ("eth0", read[1].szNicFriendlyName);
  EXPECT_EQ(2u, read[1].uAdapterIndex);
  EXPECT_EQ(OS_MDNSNEEDED_TRUE, read[1].eosmdnsneeded);
  EXPECT_EQ(OS_MDNSNEEDED_UNDEFINED, read[0].eosmdnsneeded);
  // Compares the whole structure byte for byte, so unused bytes behind the name must match as
  // well, not just the visible text.
  EXPECT_EQ(0, memcmp(&wifi.ossidname, &read[2].ossidname, sizeof wifi.ossidname));
  EXPECT_STREQ("frontdesk", read[3].szHostName);
  EXPECT_STREQ("192.0.2.9", read[3].szIpDns);
  EXPECT_STREQ("192.0.2.9", read[3].szIpv4);
}

TEST_F(OsDeviceListXml, ReaderConversions) {
  struct IdCase {
    const char* szText;
    int iExpected;
  } ids[] = {{"1a2b", 0x1a2b}, {"0x1a2b", 0x1a2b}, {"0X1A2B", 0x1a2b}, {"0x", 0}, {"12345", 0x2345}, {"zz", 0}};
  // Ids are read as hexadecimal with or without a 0x prefix in either case. Only the last four
  // digits count, so "12345" gives 0x2345, and a text without any digit gives 0.
  for (const IdCase& c : ids) {
    OsUsbFind r;
    ASSERT_TRUE(ReadOne(Device(std::string("<usb><vid>") + c.szText + "</vid><speed>0x300</speed></usb>"), &r));
    EXPECT_EQ(c.iExpected, r.lVid) << c.szText;
    EXPECT_EQ(OS_USBVERSION_30, r.eosusbversion);
  }
  OsUsbFind r;
  ASSERT_TRUE(ReadOne(Device("<ether><tls>ON</tls><mdnsneeded>undefined</mdnsneeded><adapterindex>12x"
                             "</adapterindex><lockportin>1234567890123456789</lockportin></ether><pnp>removed</pnp>"),
                      &r));
  // The keyword is matched with its case: "ON" is not taken for on and leaves the setting
  // undefined.
  EXPECT_EQ(OS_SOCKETTLS_UNDEFINED, r.eossockettls);
  EXPECT_EQ(OS_MDNSNEEDED_UNDEFINED, r.eosmdnsneeded);
  // The number ends at the first character that is no digit, so "12x" gives 12.
  EXPECT_EQ(12u, r.uAdapterIndex);
  EXPECT_STREQ("123456789012345", r.szLockPortIn) << "ports keep their first 15 characters";
  EXPECT_EQ(OS_USBMONITORACTION_REMOVED, r.eosusbmonitoraction);

  // The later of two elements wins, and a text too long for its field is not
  // stored at all.
  ASSERT_TRUE(ReadOne(Device("<usb><serialnumber>1234</serialnumber><serialnumber>" + std::string(300, '9') +
                             "</serialnumber></usb>"),
                      &r));
  // The 300 nines do not fit, so the second element is ignored and the first value stays. Ports
  // behave differently: they are cut to what fits.
  EXPECT_STREQ("1234", r.szSerialNumber);

  // A static-IP DNS text given before the address is resolved; the address
  // is kept only as the address to reach.
  ASSERT_TRUE(ReadOne(Device("<staticip><ipdns>10.0.0.9</ipdns><ipv4>10.0.0.1</ipv4></staticip>"), &r));
  EXPECT_STREQ("10.0.0.9", r.szIpv4);
  EXPECT_STREQ("10.0.0.1", r.szNetAddress);
}

TEST_F(OsDeviceListXml, IncompleteDevicesAreDropped) {
  // Each text breaks one condition: the first has no device type, the second has no connection
  // element, and the third has a group other than "models".
  const char* texts[] = {
      "<devicelist><device><group>models</group><vsscannerservice>true</vsscannerservice><usb/></device>"
      "</devicelist>",
      "<devicelist><device><group>models</group><devicetype>adf</devicetype>"
      "<vsscannerservice>true</vsscannerservice></device></devicelist>",
      "<devicelist><device><group>printers</group><devicetype>adf</devicetype>"
      "<vsscannerservice>true</vsscannerservice><usb/></device></devicelist>",
  };
  for (const char* text : texts) {
    COsDeviceList list;
    // Dropping a device is not an error: Load still reports success, so only the empty list shows
    // that it happened.
    EXPECT_EQ(OS_STS_SUCCESS, list.Load(false, text));
    EXPECT_TRUE(list.LinkIsEmpty()) << text;
  }
  // Without the scanner-service marker the text is skipped.
  COsDeviceList list;
  EXPECT_EQ(OS_STS_SUCCESS, list.Load(false, "<devicelist><device><group>models</group><devicetype>adf</devicetype>"
                                             "<usb/></device></devicelist>"));
  EXPECT_TRUE(list.LinkIsEmpty());
  // The marker has to be in this text, since a text without it is skipped with success. With it
  // the text is parsed, and the root that is never closed makes Load fail.
  EXPECT_EQ(OS_STS_FAIL, list.Load(false, "<devicelist><vsscannerservice>true</vsscannerservice>"));
}

TEST_F(OsDeviceListXml, CraftedTextsAreWrittenWellFormed) {
  // The serial number holds the sequence that ends a CDATA section, so the writer has to split it
  // over two sections to keep the document well-formed.
  OsUsbFind r = Base(OS_USBWIRE_WIFI, "12]]>34");
  Set(r.szModelName, "a<b&c");
  Set(r.szDeviceFriendlyName, "tab\there\x01\x1f end");
  Set(r.szNicGuid, "<guid>]]>&");
  Set(r.szMfg, "\xff\xfe broken utf-8 \xc3");
  Set(r.szLockPortIn, "]]>");
  Set(r.szMinimumSerialNumber, "1<2");
  // A network name is a string of octets and need not be text: the 5 counts 0x01, 0xff and the
  // three characters of the CDATA end.
  ASSERT_TRUE(COsUsb::SsidNameSetFromOctet(&r.ossidname, (const unsigned char*)"\x01\xff]]>", 5));
  COsDeviceList list;
  ASSERT_TRUE(list.LinkCreate(&r));
  for (bool pnplist : {false, true}) {
    std::string text = Write(&list, pnplist);
    EXPECT_TRUE(WellFormed(text)) << text;
  }
  OsUsbFind back;
  ASSERT_TRUE(ReadOne(Write(&list), &back));
  // Markup characters come back unchanged, but each control character and each byte that is not
  // valid UTF-8 comes back as one '?'. The tab counts as a control character, so "tab", 0x01 and
  // 0x1f give three question marks in the friendly name.
  EXPECT_STREQ("12]]>34", back.szSerialNumber);
  EXPECT_STREQ("a<b&c", back.szModelName);
  EXPECT_STREQ("tab?here?? end", back.szDeviceFriendlyName);
  EXPECT_STREQ("<guid>]]>&", back.szNicGuid);
  EXPECT_STREQ("]]>", back.szLockPortIn);
  EXPECT_STREQ("1<2", back.szMinimumSerialNumber);
  EXPECT_STREQ("?? broken utf-8 ?", back.szMfg);
  // The hexadecimal form carries the network name exactly.
  EXPECT_EQ(0, memcmp(&r.ossidname, &back.ossidname, sizeof r.ossidname));
}

TEST_F(OsDeviceListXml, WriterForms) {
  OsUsbFind fixed = Base(OS_USBPIPE_STATICIP, "1");
  // The empty folder is the one thing that keeps this otherwise complete record out of the list;
  // the root element is still written around nothing.
  fixed.szFolder[0] = 0;
  Set(fixed.szIpDns, "192.0.2.1");
  COsDeviceList list;
  ASSERT_TRUE(list.LinkCreate(&fixed));
  EXPECT_EQ("<devicelist>\n</devicelist>", Write(&list)) << "static-IP records without a folder are not written";

  // One entry, pnplist form, in the caller's buffer.
  MakeLogDirectory();
  OsUsbFind usb = Base(OS_USBWIRE_USB, "77");
  char buffer[4096];
  char* text = COsDeviceList::CreateDeviceList(nullptr, true, &usb, buffer, sizeof buffer, nullptr, false, false,
                                               nullptr, false, false);
  // When the caller passes a buffer, the returned pointer is that buffer, so there is nothing to
  // free.
  ASSERT_EQ(buffer, text);
  std::string entry = text;
  EXPECT_EQ(0u, entry.find("<device>\n\t\t<wire>usb</wire>\n\t\t<version>1</version>\n")) << entry;
  EXPECT_NE(std::string::npos, entry.find("<directory><![CDATA[" + m_logDir + "]]></directory>"));
  EXPECT_TRUE(WellFormed(entry));

  // A buffer too small is left empty: the text is never handed on cut, and
  // nothing runs past the buffer's end.
  char small[64];
  // The writer is told 48 of the 64 bytes, which makes small[48] the first byte it must not touch.
  // It has to still hold the 'x' from this fill.
  memset(small, 'x', sizeof small);
  COsDeviceList one;
  ASSERT_TRUE(one.LinkCreate(&usb));
  COsDeviceList::CreateDeviceList(&one, false, nullptr, small, 48, nullptr, false, false, nullptr, false, false);
  EXPECT_EQ(0u, strlen(small));
  EXPECT_EQ('x', small[48]);
}

// One device's entry with every field of its record at its longest, of
// plain characters and of characters that each need a CDATA split: the
// entry as it comes is whole and reads back; written into the fixed
// buffers of the device information (8,192 bytes) and of a PnP list entry
// (4,096), it is whole or not there at all, never cut.
TEST_F(OsDeviceListXml, AnEntryAtEveryFieldsLongestIsWholeOrNotThereAtAll) {
  for (const char* unit : {"x", "]]>"})
    for (EOSUSBWIRE wire : {OS_USBWIRE_USB, OS_USBWIRE_ETHER, OS_USBWIRE_WIFI}) {
      SCOPED_TRACE(std::string(unit) + " " + std::to_string((int)wire));
      // Adds whole units while one more still leaves room for the terminator. For a size of 32,
      // "x" gives 31 characters and "]]>" gives ten units, 30 characters, so a unit is never cut
      // in half.
      auto longest = [unit](size_t a_size) {
        std::string text;
        while (text.size() + strlen(unit) < a_size) text += unit;
        return text;
      };
      OsUsbFind r = Base(wire, "1");
      // In a braced list the arrays decay to pointers and lose their size, so the 32 here and the
      // 256 below are given by hand and must agree with the declared fields.
      for (auto* field : {r.szModelName, r.szDeviceFileName, r.szFolder, r.szResourceModelName,
                          r.szResourceDeviceFileName, r.szIpv4})
        COsString::SStrCpy(field, 32, longest(32).c_str());
      for (auto* field : {r.szSerialNumber, r.szMfg, r.szMdl, r.szIpDns, r.szMdnsName})
        COsString::SStrCpy(field, 256, longest(256).c_str());
      Set(r.szDeviceFriendlyName, longest(sizeof r.szDeviceFriendlyName));
      Set(r.szNicFriendlyName, longest(sizeof r.szNicFriendlyName));
      Set(r.ossidname.szName, longest(sizeof r.ossidname.szName));
      Set(r.szMinimumSerialNumber, std::string(255, 'm'));
      Set(r.szMaximumSerialNumber, std::string(255, 'n'));
      for (bool pnp : {false, true}) {
        // EntryText has no buffer limit, so its result is the reference that the fixed-buffer
        // variants are measured against.
        const std::string entry = COsDeviceList::EntryText(&r, pnp);
        ASSERT_TRUE(WellFormed(entry)) << entry;
        // The ten characters are "</device>" and its line feed; an entry cut anywhere would lack
        // them.
        EXPECT_EQ("</device>\n", entry.substr(entry.size() - 10)) << entry;
        char buffer[8192];
        // The PnP entry is given only 4,096 bytes of the larger buffer, to match the size named
        // above.
        if (pnp)
          BuildPnpListEntry(buffer, 4096, &r, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        else
          COsDeviceList::CreateDeviceList(nullptr, false, &r, buffer, sizeof buffer, nullptr, false, false, nullptr,
                                          false, false);
        // Both outcomes are accepted, empty or equal to the reference, because which one occurs
        // depends on whether the entry fits. The comparison is by content, since entry is a
        // std::string.
        EXPECT_TRUE(buffer[0] == 0 || buffer == entry) << pnp << "\n" << buffer;
      }
      OsUsbFind back = {};
      // EntryText yields a bare device element, so the root is added here before the reader can
      // take it. Getting "]]>" back in these fields shows that split CDATA sections are joined
      // again.
      ASSERT_TRUE(ReadOne("<devicelist>" + COsDeviceList::EntryText(&r, false) + "</devicelist>", &back));
      EXPECT_STREQ(r.szMfg, back.szMfg);
      EXPECT_STREQ(r.szSerialNumber, back.szSerialNumber);
      EXPECT_STREQ(r.szDeviceFriendlyName, back.szDeviceFriendlyName);
    }
}

TEST(OsDeviceListExports, EveryReaderHandlerHasAnExportedEntryPoint) {
  std::string out;
  // nm lists the library's dynamic symbols (-D) with demangled names (-C), and --defined-only
  // leaves out those it merely imports.
  ASSERT_EQ(0, testsupport::RunProgram({"nm", "-DC", "--defined-only", DRV_LIBRARY_PATH}, &out));
  std::set<std::string> entries;
  // Each name runs up to its opening parenthesis, so parameters are dropped, and the set counts a
  // name once even if nm prints it more than once.
  for (size_t at = out.find("COsDeviceList::COsDeviceList_"); at != std::string::npos;
       at = out.find("COsDeviceList::COsDeviceList_", at + 1))
    entries.insert(out.substr(at, out.find('(', at) - at));
  // This number has to be changed along with any handler that is added or removed. The names below
  // are checked too, because a renamed handler would leave the count as it is.
  EXPECT_EQ(75u, entries.size());
  for (const char* name : {"EnterDevicelist", "ExitDevicelistDevice", "EnterDevicelistDeviceUsbSpeed",
                           "EnterDevicelistDeviceWifiSsidnamehex", "EnterDevicelistDeviceStaticipEventportin"})
    EXPECT_TRUE(entries.count(std::string("COsDeviceList::COsDeviceList_") + name)) << name;
}
