// The device list in memory: locking contract, matching rules, removal,
// snapshots, found marks and surprise removal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "os/os_cosdevicelist.h"
#include "os/os_cosstring.h"
#include "tests/os/test_cosusb_support.h"

namespace {

class OsDeviceList : public DeviceAccessTest {};

// Everything not passed in is zero, so the other texts are empty and the marks false. Tests set
// further fields on the returned copy before they hand its address to a list.
OsUsbFind Record(EOSUSBWIRE a_wire, int a_vid, int a_pid, const char* a_szSerial = "") {
  OsUsbFind record = {};
  record.eosusbwire = a_wire;
  record.lVid = a_vid;
  record.lPid = a_pid;
  COsString::SStrCpy(record.szSerialNumber, sizeof record.szSerialNumber, a_szSerial);
  return record;
}

std::vector<std::string> Serials(COsDeviceList* a_plist) {
  std::vector<std::string> serials;
  // The last argument true makes this call take the lock. It is held even when the list is empty
  // and null comes back, so the unlock after the loop must run in either case.
  for (OsUsbFind* p = a_plist->LinkGetFirstAndLock("Serials", __FILE__, __LINE__, true); p; p = a_plist->LinkGetNext(p))
    serials.push_back(p->szSerialNumber);
  // The serial numbers were copied into strings under the lock, so the result stays valid after
  // the records change or go.
  a_plist->LinkUnlock();
  return serials;
}

// The index in list order of the record FindAndLock returns, -1 for none.
int Found(COsDeviceList* a_plist, OsUsbFind* a_pkey, bool a_vidpid, bool a_vidpidonly) {
  // FindAndLock returns with the lock held whether or not it finds a record. That is why the walk
  // below passes false, so as not to take the lock again, and why one unlock is enough.
  OsUsbFind* found = a_plist->FindAndLock("Found", __FILE__, __LINE__, a_pkey, a_vidpid, a_vidpidonly);
  // The walk compares addresses, not contents, so it tells apart records with equal fields. A null
  // result equals no record and leaves -1.
  int index = -1, i = 0;
  for (OsUsbFind* p = a_plist->LinkGetFirstAndLock("Found", __FILE__, __LINE__, false); p;
       p = a_plist->LinkGetNext(p), ++i)
    if (p == found) index = i;
  a_plist->LinkUnlock();
  return index;
}

}  // namespace

TEST_F(OsDeviceList, LockIsHeldOnReturnAndInsertionsKeepOrder) {
  COsDeviceList list;
  EXPECT_EQ(nullptr, list.LinkGetFirstAndLock("t", __FILE__, __LINE__, true));
  list.LinkUnlock();
  EXPECT_TRUE(list.LinkIsEmpty());
  OsUsbFind a = Record(OS_USBWIRE_USB, 1, 1, "A"), b = Record(OS_USBWIRE_USB, 1, 1, "B"),
            c = Record(OS_USBWIRE_USB, 1, 1, "C"), h = Record(OS_USBWIRE_USB, 1, 1, "H");
  ASSERT_TRUE(list.LinkCreate(&a));
  ASSERT_TRUE(list.LinkCreate(&c));
  // The list holds A and C here. The record returned is the list's own, and it may serve as the
  // insertion point only while the lock is held.
  OsUsbFind* first = list.LinkGetFirstAndLock("t", __FILE__, __LINE__, true);
  // Inserting after a record, with the lock held, releases it.
  ASSERT_TRUE(list.LinkCreate(&b, first, false));
  list.LinkGetFirstAndLock("t", __FILE__, __LINE__, true);
  // With no record to insert after and the last argument true, the new record goes to the front,
  // which gives H, A, B, C.
  ASSERT_TRUE(list.LinkCreate(&h, nullptr, true));
  EXPECT_EQ((std::vector<std::string>{"H", "A", "B", "C"}), Serials(&list));
  // A second record with serial A is accepted, as the list does not refuse duplicates. The lock
  // stays held so that the caller can use the stored record, and it must be released before
  // LinkRemoveAll.
  OsUsbFind* stored = list.LinkCreateAndLock(&a);
  ASSERT_NE(nullptr, stored);
  EXPECT_STREQ("A", stored->szSerialNumber);
  list.LinkUnlock();
  list.LinkRemoveAll();
  EXPECT_TRUE(list.LinkIsEmpty());
}

TEST_F(OsDeviceList, DeviceRulesMatchSerialRangesWiresAndAdhocNetworks) {
  COsDeviceList list;
  OsUsbFind low = Record(OS_USBWIRE_USB, 0x40, 0x10);
  COsString::SStrCpy(low.szMinimumSerialNumber, sizeof low.szMinimumSerialNumber, "100");
  OsUsbFind capped = low;
  COsString::SStrCpy(capped.szMaximumSerialNumber, sizeof capped.szMaximumSerialNumber, "120");
  // The order matters: the record limited to 100 through 120 is at index 0 and the one without an
  // upper limit at index 1. Serial 110 fits both, and the first in the list wins.
  ASSERT_TRUE(list.LinkCreate(&capped));
  ASSERT_TRUE(list.LinkCreate(&low));

  // An undefined wire in the key leaves the wire out of the comparison, so the USB records can
  // match.
  OsUsbFind key = Record(OS_USBWIRE_UNDEFINED, 0x40, 0x10, "150");
  EXPECT_EQ(1, Found(&list, &key, false, false)) << "150 is above 120 and at least 100";
  COsString::SStrCpy(key.szSerialNumber, sizeof key.szSerialNumber, "110");
  EXPECT_EQ(0, Found(&list, &key, false, false));
  // Serials are compared by value here. As text, 99 would sort after 100 and the record without an
  // upper limit would match.
  COsString::SStrCpy(key.szSerialNumber, sizeof key.szSerialNumber, "99");
  EXPECT_EQ(-1, Found(&list, &key, false, false));
  key.szSerialNumber[0] = 0;
  EXPECT_EQ(0, Found(&list, &key, false, false)) << "no serial number matches any range";
  key.eosusbwire = OS_USBWIRE_ETHER;
  EXPECT_EQ(-1, Found(&list, &key, false, false)) << "a wire given must match";
  key.eosusbwire = OS_USBWIRE_UNDEFINED;
  COsString::SStrCpy(key.szSsidAdhoc, sizeof key.szSsidAdhoc, "false");
  EXPECT_EQ(-1, Found(&list, &key, false, false)) << "an ad-hoc mark other than true matches nothing";
}

// In this mode two serials that are both numbers must be equal as text, so 0042 and 42 do not
// match. If either is empty or not a number, vendor and product decide, and ABC matches XYZ. With
// the last flag set, serials are not compared at all.
TEST_F(OsDeviceList, VidPidModesCompareSerialsOnlyWhenBothAreNumbers) {
  struct Case {
    const char* szList;
    const char* szKey;
    bool blOnly;
    int iExpected;
  } cases[] = {
      {"0042", "42", false, -1}, {"ABC", "XYZ", false, 0}, {"", "42", false, 0},
      {"42", "42", false, 0},    {"0042", "42", true, 0},
  };
  for (const Case& c : cases) {
    // Each case has its own list, so index 0 can only mean the record of that case.
    COsDeviceList list;
    OsUsbFind record = Record(OS_USBWIRE_USB, 7, 8, c.szList);
    ASSERT_TRUE(list.LinkCreate(&record));
    OsUsbFind key = Record(OS_USBWIRE_USB, 7, 8, c.szKey);
    EXPECT_EQ(c.iExpected, Found(&list, &key, true, c.blOnly)) << c.szList << " / " << c.szKey;
  }
  COsDeviceList list;
  OsUsbFind record = Record(OS_USBWIRE_USB, 7, 8, "0042");
  ASSERT_TRUE(list.LinkCreate(&record));
  OsUsbFind key = Record(OS_USBWIRE_USB, 7, 8, "42");
  // The same pair, 0042 and 42, was refused in the first row of the table. With this setting it
  // matches although the last flag is false.
  Cfg(OS_CFGTAG_FORCE_USBSKIPSERIALNUMBERLOCK, "1");
  EXPECT_EQ(0, Found(&list, &key, true, false));
}

TEST_F(OsDeviceList, DnsMatchAndRemovalRules) {
  COsDeviceList list;
  OsUsbFind first = Record(OS_USBWIRE_ETHER, 1, 1, "A"), second = Record(OS_USBWIRE_ETHER, 1, 1, "B");
  first.uAdapterIndex = second.uAdapterIndex = 3;
  COsString::SStrCpy(first.szMdnsName, sizeof first.szMdnsName, "one.local");
  COsString::SStrCpy(second.szMdnsName, sizeof second.szMdnsName, "two.local");
  ASSERT_TRUE(list.LinkCreate(&first));
  ASSERT_TRUE(list.LinkCreate(&second));
  // Vendor and product are 0 here and 1 in both records, so the DNS search finds its record
  // without them.
  OsUsbFind key = Record(OS_USBWIRE_ETHER, 0, 0);
  key.uAdapterIndex = 3;
  COsString::SStrCpy(key.szMdnsName, sizeof key.szMdnsName, "two.local");
  // Both have empty host names, so the first record matches by host name.
  OsUsbFind* found = list.FindDnsAndLock("t", __FILE__, __LINE__, 99, &key, nullptr);
  ASSERT_NE(nullptr, found);
  EXPECT_STREQ("A", found->szSerialNumber);
  list.LinkUnlock();

  // This key carries serial B and is used only for the last removal.
  OsUsbFind removeA = Record(OS_USBWIRE_ETHER, 1, 1, "B");
  OsUsbFind keyA = Record(OS_USBWIRE_ETHER, 1, 1, "A");
  list.LinkRemove(&keyA, true);
  EXPECT_EQ((std::vector<std::string>{"B"}), Serials(&list));
  // A record without a serial is the fallback for a key whose serial is not in the list. The first
  // removal with Z takes it. The second finds neither Z nor an empty serial and changes nothing,
  // although B has the same vendor and product.
  OsUsbFind empty = Record(OS_USBWIRE_ETHER, 1, 1, "");
  list.LinkCreate(&empty);
  keyA = Record(OS_USBWIRE_ETHER, 1, 1, "Z");
  list.LinkRemove(&keyA, true);
  list.LinkRemove(&keyA, true);
  EXPECT_EQ((std::vector<std::string>{"B"}), Serials(&list)) << "Z removes the empty serial, not B";
  list.LinkRemove(&removeA, true);
  EXPECT_TRUE(list.LinkIsEmpty());
}

TEST_F(OsDeviceList, SnapshotsAndFoundMarks) {
  COsDeviceList list;
  OsUsbFind usb = Record(OS_USBWIRE_USB, 1, 1, "U"), net = Record(OS_USBWIRE_ETHER, 1, 1, "N"),
            fixed = Record(OS_USBPIPE_STATICIP, 1, 1, "S");
  ASSERT_TRUE(list.LinkCreate(&usb));
  ASSERT_TRUE(list.LinkCreate(&net));
  ASSERT_TRUE(list.LinkCreate(&fixed));
  OsUsbFind key = Record(OS_USBWIRE_WIFI, 0, 0);
  // When no record fits the key the result is null and not an empty list, so callers must test for
  // it.
  EXPECT_EQ(nullptr, COsDeviceList::GetSnapshot(&list, &key));
  key.eosusbwire = OS_USBWIRE_ETHER;
  COsDeviceList* snapshot = COsDeviceList::GetSnapshot(&list, &key);
  ASSERT_NE(nullptr, snapshot);
  EXPECT_EQ((std::vector<std::string>{"N"}), Serials(snapshot));
  // A snapshot is a separate list that belongs to the caller, who must delete it.
  delete snapshot;
  snapshot = COsDeviceList::GetSnapshot(&list, nullptr);
  ASSERT_NE(nullptr, snapshot);
  EXPECT_EQ(3u, Serials(snapshot).size());
  delete snapshot;

  // Static-IP records keep their mark through the clearing.
  for (OsUsbFind* p = list.LinkGetFirstAndLock("t", __FILE__, __LINE__, true); p; p = list.LinkGetNext(p))
    p->blFound = true;
  list.LinkUnlock();
  list.DeviceFoundClearAll();
  // All three records share vendor and product, and U is the first of them. Its mark is set again
  // under the lock, so now U and S are marked and N is not.
  OsUsbFind* u = list.FindAndLock("t", __FILE__, __LINE__, &usb, true, true);
  ASSERT_NE(nullptr, u);
  u->blFound = true;
  list.LinkUnlock();
  std::vector<std::string> removed;
  // Each record without a mark is reported to the callback and dropped from the list. The last
  // argument is handed through untouched, here to collect the serials.
  list.DeviceFoundRemoveIfNotFound(
      [](OsUsbFind* a_p, void* a_pv) {
        // Record left this field false, so the list has to set it before the callback sees the
        // record.
        EXPECT_TRUE(a_p->blComplete);
        EXPECT_EQ(OS_USBMONITORACTION_REMOVED, a_p->eosusbmonitoraction);
        static_cast<std::vector<std::string>*>(a_pv)->push_back(a_p->szSerialNumber);
      },
      &removed);
  EXPECT_EQ((std::vector<std::string>{"N"}), removed);
  EXPECT_EQ((std::vector<std::string>{"U", "S"}), Serials(&list));
}

// With a countdown of 2, the first two settings only use up the count: the getter answers false
// and sets its flag. The third setting makes the removal real, and then the getter answers true
// and clears the flag.
TEST_F(OsDeviceList, SurpriseRemovalCountsDown) {
  Cfg(OS_CFGTAG_FORCE_NETSURPRISECOUNTDOWN, "2");
  OsUsbFind record = Record(OS_USBWIRE_ETHER, 1, 1);
  // Setting false loads the countdown from the configuration, so it must come before the first
  // true.
  COsDeviceList::SetSurpriseRemoval(&record, false);
  EXPECT_EQ(2, record.iSurpriseCountdown);
  for (int round = 0; round < 2; ++round) {
    COsDeviceList::SetSurpriseRemoval(&record, true);
    bool reported = false;
    EXPECT_FALSE(COsDeviceList::GetSurpriseRemoval(&record, &reported));
    EXPECT_TRUE(reported) << round;
  }
  COsDeviceList::SetSurpriseRemoval(&record, true);
  // The flag starts with the opposite of the expected value, which proves that the call writes it.
  bool reported = true;
  EXPECT_TRUE(COsDeviceList::GetSurpriseRemoval(&record, &reported));
  EXPECT_FALSE(reported);
  EXPECT_TRUE(record.blSurpriseRemoval);

  OsUsbFind fixed = Record(OS_USBPIPE_STATICIP, 1, 1);
  COsDeviceList::SetSurpriseRemoval(&fixed, true);
  EXPECT_FALSE(fixed.blSurpriseRemoval);
  EXPECT_TRUE(Logged("Denied attempt to set surprise removal on staticip..."));
}

// Update fills the destination from the source but does not copy every field. An empty source text
// leaves the destination's text alone, the inquiry data is copied, and the surprise mark and the
// cache time stay as they were.
TEST_F(OsDeviceList, MergeTakesTheUsbSerialOverTheNetworkSerial) {
  OsUsbFind source = {}, destination = {};
  COsString::SStrCpy(source.szNetSerialNumber, sizeof source.szNetSerialNumber, "NET");
  COsString::SStrCpy(source.szUsbSerialNumber, sizeof source.szUsbSerialNumber, "USB");
  source.osscsiinquiry.au8Data[0] = 9;
  source.blSurpriseRemoval = true;
  source.timeCacheChange = 77;
  COsString::SStrCpy(destination.szModelName, sizeof destination.szModelName, "kept");
  ASSERT_TRUE(COsDeviceList::Update(&destination, &source));
  EXPECT_STREQ("USB", destination.szSerialNumber);
  EXPECT_STREQ("kept", destination.szModelName);
  EXPECT_EQ(9, destination.osscsiinquiry.au8Data[0]);
  EXPECT_FALSE(destination.blSurpriseRemoval);
  EXPECT_EQ(0, destination.timeCacheChange);
}
