// The adapter list of the mDNS discovery in a private network with dummy
// adapters: entries per address with their sockets on the mDNS groups, the
// 5-second limit, removal of a vanished address and the forced indexes.
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <net/if.h>

#include <string>
#include <thread>
#include <vector>

#include "os/os_cosdnsnics.h"
#include "os/os_costime.h"
#include "tests/os/test_cosusb_support.h"
#include "tests/os/test_netns_support.h"

namespace {

// Checks which addresses COsDnsNics lists and which sockets it opens, using dummy adapters in a
// private network. MakeNetwork creates the adapters, a test builds a QuietNics and calls
// UpdateList, and ListOf copies the entries out under the list's lock. If the network cannot be
// made, the test is skipped with the reason in m_skip. The tests without a network cover interface
// names and the cancel reason, which one thread may set while another enumerates. This count
// includes ".", ".." and the directory's own descriptor, so only the difference between two counts
// has a meaning.
int OpenDescriptors() {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  while (dir && readdir(dir)) ++count;
  if (dir) closedir(dir);
  return count;
}

// A plain copy of what the tests compare, usable after the adapter list is unlocked.
struct Listed {
  uint32_t uIndex;
  std::string address;
  EOSUSBWIRE eosusbwire;
};

std::vector<Listed> ListOf(COsDnsNics* a_pnics) {
  std::vector<Listed> listed;
  // GetFirstAndLock takes the lock and the walk keeps it. Unlock follows the loop unconditionally,
  // so an empty list is released too.
  for (SocketInfoList* entry = a_pnics->GetFirstAndLock(); entry; entry = a_pnics->GetNext(entry)) {
    char text[INET6_ADDRSTRLEN] = "";
    const SocketInfo& info = entry->socketinfo;
    // The family decides which of the two socket addresses holds the entry's value.
    if (info.iFamily == AF_INET)
      inet_ntop(AF_INET, &info.sockaddrin.sin_addr, text, sizeof text);
    else
      inet_ntop(AF_INET6, &info.sockaddrin6.sin6_addr, text, sizeof text);
    listed.push_back({info.uIndex, text, info.eosusbwire});
  }
  a_pnics->Unlock();
  return listed;
}

// Compares text, so an IPv6 address has to be given in the short form that inet_ntop writes, such
// as fd00:1::1.
bool Has(const std::vector<Listed>& a_listed, const std::string& a_address) {
  for (const Listed& l : a_listed)
    if (l.address == a_address) return true;
  return false;
}

// No udev watcher in these tests: only the addresses are looked at.
class QuietNics : public COsDnsNics {
 public:
  using COsDnsNics::COsDnsNics;

 protected:
  COsLinuxUdevadm* NewNicMonitor(COsDeviceList*) override { return nullptr; }
};

class DnsNics : public DeviceAccessTest {
 protected:
  bool MakeNetwork(const std::vector<std::string>& a_names) {
    if (!netns::EnterPrivateNetwork(&m_skip)) return false;
    int n = 0;
    for (const std::string& name : a_names) {
      ++n;
      if (!netns::AddDummy(name, "10.9." + std::to_string(n) + ".1/24", "fd00:" + std::to_string(n) + "::1/64",
                           &m_skip))
        return false;
    }
    return true;
  }
  std::string m_skip;
};

TEST(DnsNicsWire, EnNamesAreEthernetEveryOtherNameWifi) {
  struct Case {
    const char* szName;
    EOSUSBWIRE eosusbwire;
  } cases[] = {{"enp3s0", OS_USBWIRE_ETHER}, {"eno1", OS_USBWIRE_ETHER}, {"ENX1", OS_USBWIRE_ETHER},
               {"eth0", OS_USBWIRE_WIFI},    {"wlan0", OS_USBWIRE_WIFI}, {"lo", OS_USBWIRE_WIFI}};
  // ENX1 shows that case does not matter. By this rule eth0 is Wi-Fi, whereas
  // COsDnsMonitor::ParseLine reports the same name as Ethernet; the two must not be taken for one
  // rule.
  for (const Case& c : cases) EXPECT_EQ(c.eosusbwire, COsDnsNics::WireOfInterface(c.szName)) << c.szName;
}

TEST_F(DnsNics, EachAddressHasItsEntryAndSocketsOnTheMdnsGroups) {
  if (!MakeNetwork({"eth0", "wlan0"})) GTEST_SKIP() << m_skip;
  QuietNics nics(nullptr);
  bool changed = false;
  nics.UpdateList(&changed, nullptr, nullptr);
  EXPECT_TRUE(changed);
  std::vector<Listed> listed = ListOf(&nics);
  unsigned eth0 = if_nametoindex("eth0");
  int eth0Entries = 0;
  for (const Listed& l : listed) {
    if (l.uIndex == eth0) ++eth0Entries;
    EXPECT_EQ(OS_USBWIRE_WIFI, l.eosusbwire);
  }
  EXPECT_TRUE(Has(listed, "10.9.1.1"));
  EXPECT_TRUE(Has(listed, "fd00:1::1"));
  EXPECT_TRUE(Has(listed, "10.9.2.1"));
  // One entry for the IPv4 and one for the IPv6 address. It is a lower bound because the system
  // may add a link-local IPv6 address of its own.
  EXPECT_GE(eth0Entries, 2);
  SocketInfo info;
  ASSERT_TRUE(nics.FindSocketInfo(eth0, &info));
  EXPECT_EQ(eth0, info.uIndex);

  std::string out;
  ASSERT_EQ(0, testsupport::RunProgram({"sh", "-c", "ss -ulpn 2>&1"}, &out));
  // 5353 is the mDNS port; the two addresses looked for below are the mDNS groups for IPv4 and
  // IPv6.
  EXPECT_NE(std::string::npos, out.find(":5353")) << out;
  ASSERT_EQ(0, testsupport::RunProgram({"sh", "-c", "ip maddr show dev eth0 2>&1"}, &out));
  EXPECT_NE(std::string::npos, out.find("224.0.0.251")) << out;
  EXPECT_NE(std::string::npos, out.find("ff02::fb")) << out;

  // Within 5 seconds of the first enumeration nothing is looked at again.
  std::string why;
  ASSERT_TRUE(netns::Ip("addr add 10.9.1.2/24 dev eth0", &why)) << why;
  nics.UpdateList(&changed, nullptr, nullptr);
  // The first call left this true, so UpdateList writes its answer even when it skips the
  // enumeration.
  EXPECT_FALSE(changed);
  EXPECT_FALSE(Has(ListOf(&nics), "10.9.1.2"));
}

// Called by UpdateList for a removed entry, with the caller's vector as a_pv. It notes the family,
// so the test sees both how many entries went and which kind.
void CountRemoved(void* a_pv, SocketInfoList* a_pentry) {
  static_cast<std::vector<std::string>*>(a_pv)->push_back(a_pentry->socketinfo.iFamily == AF_INET ? "ipv4" : "ipv6");
}

// A vanished IPv6 address takes its own entry and sockets away; the IPv4
// entry of the same interface stays.
TEST_F(DnsNics, AVanishedAddressIsDroppedAfterFiveSecondsAloneWithItsSockets) {
  if (!MakeNetwork({"eth0"})) GTEST_SKIP() << m_skip;
  QuietNics nics(nullptr);
  bool changed = false;
  nics.UpdateList(&changed, nullptr, nullptr);
  ASSERT_TRUE(Has(ListOf(&nics), "fd00:1::1"));
  // Counted after the first enumeration, while the sockets of both addresses are open.
  int before = OpenDescriptors();
  std::string why;
  ASSERT_TRUE(netns::Ip("-6 addr del fd00:1::1/64 dev eth0", &why)) << why;
  std::vector<std::string> removed;
  // The limit and the freshness of an entry are both 5 seconds: wait until
  // the enumeration runs again, with a generous bound.
  long long deadline = OsTimeMonotonicMs() + 60000;
  while (removed.empty() && OsTimeMonotonicMs() < deadline) {
    COsTime::Sleep(250);
    nics.UpdateList(&changed, &CountRemoved, &removed);
  }
  ASSERT_EQ(std::vector<std::string>{"ipv6"}, removed);
  // The loop ends right after the call that removed the entry, so this is the answer of that very
  // call.
  EXPECT_TRUE(changed);
  std::vector<Listed> listed = ListOf(&nics);
  EXPECT_FALSE(Has(listed, "fd00:1::1"));
  EXPECT_TRUE(Has(listed, "10.9.1.1"));
  // The dropped entry owned two sockets; those of the IPv4 entry stay open.
  EXPECT_EQ(before - 2, OpenDescriptors());
}

TEST_F(DnsNics, ForcedAdapterIndexesAloneAreListed) {
  if (!MakeNetwork({"eth0", "eth1", "eth2"})) GTEST_SKIP() << m_skip;
  unsigned first = if_nametoindex("eth0"), third = if_nametoindex("eth2");
  // The zero in the middle is passed over and the rest close up: with indexes 2 and 4 the text
  // "2,0,4" gives 2, 4, 0.
  Cfg(OS_CFGTAG_FORCE_NETADAPTERINDEX, std::to_string(first) + ",0," + std::to_string(third));
  QuietNics nics(nullptr);
  EXPECT_EQ(first, nics.ForcedIndexes()[0]);
  EXPECT_EQ(third, nics.ForcedIndexes()[1]);
  EXPECT_EQ(0u, nics.ForcedIndexes()[2]);
  bool changed = false;
  nics.UpdateList(&changed, nullptr, nullptr);
  std::vector<Listed> listed = ListOf(&nics);
  ASSERT_FALSE(listed.empty());
  // eth1 has addresses too but is not named in the setting, so no entry may carry its index.
  for (const Listed& l : listed) EXPECT_TRUE(l.uIndex == first || l.uIndex == third) << l.address;
  EXPECT_TRUE(Has(listed, "10.9.1.1"));
  EXPECT_TRUE(Has(listed, "10.9.3.1"));
}

TEST_F(DnsNics, AScanRequestCancelsWithItsTimeAndExitIsFinal) {
  QuietNics nics(nullptr);
  unsigned long detail = 0;
  EXPECT_EQ(OSDNS_CANCEL_NONE, nics.CancelReason(&detail));
  // An unknown command is also answered with true; it just leaves the cancel reason as it was.
  EXPECT_TRUE(nics.NicsScanSsid("other", nullptr, nullptr));
  EXPECT_EQ(OSDNS_CANCEL_NONE, nics.CancelReason(nullptr));
  EXPECT_TRUE(nics.NicsScanSsid("UpdateList", nullptr, nullptr));
  EXPECT_EQ(OSDNS_CANCEL_SCANSSID, nics.CancelReason(&detail));
  EXPECT_NE(0u, detail);
  nics.Cancel(OSDNS_CANCEL_EXIT);
  // A later, weaker reason must not replace the exit, or the discovery could miss its order to
  // end.
  nics.Cancel(OSDNS_CANCEL_UPDATE);
  EXPECT_EQ(OSDNS_CANCEL_EXIT, nics.CancelReason(nullptr));
  // Starts as true so that the false below has to come from UpdateList, which reports no change
  // once the exit is set.
  bool changed = true;
  nics.UpdateList(&changed, nullptr, nullptr);
  EXPECT_FALSE(changed);
  EXPECT_FALSE(nics.NicsSet("a", "b"));
  EXPECT_FALSE(nics.NicsRevert("a", "b"));
}

}  // namespace

namespace {

// The discovery's threads read the cancel reason while the service's
// thread sets it.
TEST_F(DnsNics, ThreadsCancelWhileAnotherEnumerates) {
  if (!MakeNetwork({"eth0"})) GTEST_SKIP() << m_skip;
  QuietNics nics(nullptr);
  std::thread canceller([&] {
    nics.Cancel(OSDNS_CANCEL_UPDATE);
    nics.NicsScanSsid("UpdateList", nullptr, nullptr);
    // The exit comes last and is final, so the reason after the join is the same however the two
    // threads interleave.
    nics.Cancel(OSDNS_CANCEL_EXIT);
  });
  for (int i = 0; i < 50; ++i) {
    bool changed = false;
    nics.UpdateList(&changed, nullptr, nullptr);
    unsigned long detail = 0;
    nics.CancelReason(&detail);
  }
  canceller.join();
  EXPECT_EQ(OSDNS_CANCEL_EXIT, nics.CancelReason(nullptr));
}

}  // namespace
