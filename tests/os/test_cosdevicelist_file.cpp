// List files: written only on change, per-user copies kept inside the
// application root, stale copies emptied, deletes and the armed flag.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "os/os_cosdevicelist.h"
#include "os/os_cosfile.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "tests/os/test_cosusb_support.h"
#include "tests/support/replaced_file.h"

namespace {

class OsDeviceListFile : public DeviceAccessTest {
 protected:
  void SetUp() override {
    DeviceAccessTest::SetUp();
    s_blOsDeviceListUpdateFileArmed = true;
  }
  void TearDown() override {
    s_blOsDeviceListUpdateFileArmed = false;
    DeviceAccessTest::TearDown();
  }

  static OsUsbFind Usb(const char* a_szSerial, const char* a_szFolder = "model1") {
    OsUsbFind r = {};
    r.eosusbwire = OS_USBWIRE_USB;
    r.blComplete = true;
    r.lVid = 0x40;
    r.lPid = 0x10;
    COsString::SStrCpy(r.szGroup, sizeof r.szGroup, "models");
    COsString::SStrCpy(r.szDeviceType, sizeof r.szDeviceType, "adf");
    COsString::SStrCpy(r.szFolder, sizeof r.szFolder, a_szFolder);
    COsString::SStrCpy(r.szSerialNumber, sizeof r.szSerialNumber, a_szSerial);
    return r;
  }

  // The text UpdateFile writes for a one-record list.
  static std::string TextOf(const char* a_szSerial) {
    COsDeviceList list;
    OsUsbFind r = Usb(a_szSerial);
    list.LinkCreate(&r);
    char* text =
        COsDeviceList::CreateDeviceList(&list, false, nullptr, nullptr, 0, nullptr, false, false, nullptr, false, true);
    std::string result = text;
    OsMemFree(text);
    return result;
  }

  std::string UserCopy(const std::string& a_application, const std::string& a_serial) const {
    return m_dir / ("apps/" + a_application + "/data/" + a_serial + "/tester.pnp.list");
  }
};

// The fixture for the thread tests, which set it up and tear it down
// themselves, around the threads they start.
class ThreadsFixture : public OsDeviceListFile {
 public:
  void TestBody() override {}
  using OsDeviceListFile::SetUp;
  using OsDeviceListFile::TearDown;
  using OsDeviceListFile::Lists;
  using OsDeviceListFile::TextOf;
  using OsDeviceListFile::Usb;
};

void MakeFolders(const std::string& a_path) {
  for (size_t at = 1; at != std::string::npos; at = a_path.find('/', at + 1)) mkdir(a_path.substr(0, at).c_str(), 0755);
  mkdir(a_path.c_str(), 0755);
}

}  // namespace

TEST_F(OsDeviceListFile, UnchangedListIsWrittenOnceAndADeletedFileAgain) {
  std::string lists = Lists();
  MakeFolders(lists);
  std::string events = m_dir / "events.txt";
  testsupport::ChildProcess watcher;
  // A list is replaced whole: written to a hidden file of the folder and
  // renamed over its name.
  if (!watcher.Start({"inotifywait", "-m", "-e", "close_write", "-e", "moved_to", "-e", "delete", "--exclude",
                      "/[.]tmp", "--format", "%e %f", lists},
                     events))
    GTEST_SKIP() << "inotifywait cannot be started (package inotify-tools)";
  ASSERT_TRUE(watcher.WaitForOutput(events, "Watches established", 5000));

  COsDeviceList list;
  OsUsbFind r = Usb("1001");
  ASSERT_TRUE(list.LinkCreate(&r));
  // The kernel merges equal events that follow each other, so a marker file
  // is written after each step.
  int step = 0;
  auto mark = [&]() { testsupport::WriteFileText(lists + "/marker" + std::to_string(++step), "x"); };
  COsDeviceList::UpdateFile("usb.list", &list, nullptr, nullptr, nullptr, false, false, "test", __LINE__);
  mark();
  COsDeviceList::UpdateFile("usb.list", &list, nullptr, nullptr, nullptr, false, false, "test", __LINE__);
  mark();
  ASSERT_EQ(0, unlink((lists + "/usb.list").c_str()));
  COsDeviceList::UpdateFile("usb.list", &list, nullptr, nullptr, nullptr, false, false, "test", __LINE__);
  mark();
  ASSERT_TRUE(watcher.WaitForOutput(events, "marker3", 5000));
  watcher.Stop();
  std::string seen = testsupport::ReadFileText(events);
  size_t at = seen.find("Watches established.\n");
  ASSERT_NE(std::string::npos, at);
  EXPECT_EQ("MOVED_TO usb.list\nCLOSE_WRITE,CLOSE marker1\nCLOSE_WRITE,CLOSE marker2\n"
            "DELETE usb.list\nMOVED_TO usb.list\nCLOSE_WRITE,CLOSE marker3\n",
            seen.substr(at + strlen("Watches established.\n")));
  EXPECT_EQ(TextOf("1001"), testsupport::ReadFileText(lists + "/usb.list"));
}

// An emptied list is known to hold nothing: the next write writes the text
// again, also when it is the text written before the emptying.
TEST_F(OsDeviceListFile, AnEmptiedListIsWrittenAgainWithItsFormerText) {
  COsDeviceList list;
  OsUsbFind r = Usb("1001");
  ASSERT_TRUE(list.LinkCreate(&r));
  const std::string path = Lists() + "/model1.pnp.list";
  for (int round = 0; round < 2; ++round) {
    COsDeviceList::UpdateFile("model1.pnp.list", &list, &r, nullptr, nullptr, false, false, "test", __LINE__);
    ASSERT_EQ(TextOf("1001"), testsupport::ReadFileText(path)) << round;
    EXPECT_EQ(OS_STS_SUCCESS, COsDeviceList::EmptyFile("model1.pnp.list", 1000));
    ASSERT_TRUE(testsupport::FileExists(path)) << "emptied, not deleted";
    EXPECT_EQ("", testsupport::ReadFileText(path));
  }
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, COsDeviceList::EmptyFile("../model1.pnp.list", 1000));
  // Emptying needs no armed writer: the service's filter load runs before
  // its start.
  s_blOsDeviceListUpdateFileArmed = false;
  EXPECT_EQ(OS_STS_SUCCESS, COsDeviceList::EmptyFile("model1.pnp.list", 1000));
  EXPECT_EQ("", testsupport::ReadFileText(path));
}

TEST_F(OsDeviceListFile, ATextWithTheSameChecksumIsStillWritten) {
  // Find two serial numbers whose texts share the 16-bit sum.
  std::string first, second;
  std::map<unsigned short, std::string> seen;
  for (int serial = 1000; serial < 9999 && second.empty(); ++serial) {
    std::string text = TextOf(std::to_string(serial).c_str());
    unsigned short sum = COsMem::ChecksumInternet(text.data(), (int)text.size());
    auto it = seen.find(sum);
    if (it == seen.end()) {
      seen[sum] = std::to_string(serial);
      continue;
    }
    first = it->second;
    second = std::to_string(serial);
  }
  ASSERT_FALSE(second.empty());
  for (const std::string& serial : {first, second}) {
    COsDeviceList list;
    OsUsbFind r = Usb(serial.c_str());
    list.LinkCreate(&r);
    COsDeviceList::UpdateFile("net.list", &list, nullptr, nullptr, nullptr, false, false, "test", __LINE__);
    EXPECT_EQ(TextOf(serial.c_str()), testsupport::ReadFileText(Lists() + "/net.list"));
  }
}

TEST_F(OsDeviceListFile, DisarmedWritesNothingButStillDeletes) {
  COsDeviceList list;
  OsUsbFind r = Usb("5");
  list.LinkCreate(&r);
  COsDeviceList::UpdateFile("nic.list", &list, nullptr, nullptr, nullptr, false, false, "test", __LINE__);
  ASSERT_TRUE(testsupport::FileExists(Lists() + "/nic.list"));
  s_blOsDeviceListUpdateFileArmed = false;
  COsDeviceList::UpdateFile("usb.list", &list, nullptr, nullptr, nullptr, false, false, "test", __LINE__);
  EXPECT_FALSE(testsupport::FileExists(Lists() + "/usb.list"));
  COsDeviceList::UpdateFile("nic.list", nullptr, nullptr, nullptr, nullptr, false, false, "test", __LINE__);
  EXPECT_FALSE(testsupport::FileExists(Lists() + "/nic.list"));
}

TEST_F(OsDeviceListFile, PerUserCopiesFollowTheFirstSerialNumber) {
  // Stale copies of other applications, and folders that are never visited.
  for (const char* app : {"other", "common", "setuphelper", "setupwizard", "brx", "vsscannerservice"}) {
    MakeFolders(m_dir / (std::string("apps/") + app + "/data/9"));
    testsupport::WriteFileText(UserCopy(app, "9"), "stale");
  }
  COsDeviceList list;
  OsUsbFind r = Usb("123");
  list.LinkCreate(&r);
  COsDeviceList::UpdateFile("model1.pnp.list", &list, &r, nullptr, nullptr, false, false, "test", __LINE__);
  std::string text = testsupport::ReadFileText(Lists() + "/model1.pnp.list");
  EXPECT_EQ(text, testsupport::ReadFileText(UserCopy("model1", "123")));
  EXPECT_EQ(0644u & ~testsupport::CurrentUmask(), testsupport::ModeOf(UserCopy("model1", "123")));

  // A list without a serial number empties every user's copies instead.
  COsDeviceList noSerial;
  OsUsbFind n = Usb("");
  noSerial.LinkCreate(&n);
  COsDeviceList::UpdateFile("model1.pnp.list", &noSerial, &n, nullptr, nullptr, false, false, "test", __LINE__);
  EXPECT_EQ("", testsupport::ReadFileText(UserCopy("other", "9")));
  EXPECT_EQ("", testsupport::ReadFileText(UserCopy("model1", "123")));
  for (const char* app : {"common", "setuphelper", "setupwizard", "brx", "vsscannerservice"})
    EXPECT_EQ("stale", testsupport::ReadFileText(UserCopy(app, "9"))) << app;
}

TEST_F(OsDeviceListFile, NothingIsWrittenOutsideTheApplicationRoot) {
  std::string outside = m_dir / "outside";
  MakeFolders(outside);
  testsupport::WriteFileText(outside + "/tester.pnp.list", "precious");
  // A serial number that is not one path component, a link in place of the
  // serial folder, and a link in place of the copy itself.
  MakeFolders(m_dir / "apps/model1/data/555");
  ASSERT_EQ(0, symlink(outside.c_str(), (m_dir / "apps/model1/data/444").c_str()));
  ASSERT_EQ(0, symlink((outside + "/tester.pnp.list").c_str(), UserCopy("model1", "555").c_str()));
  for (const char* serial : {"../x", "..", "444", "555"}) {
    COsDeviceList list;
    OsUsbFind r = Usb(serial);
    list.LinkCreate(&r);
    COsDeviceList::UpdateFile("model1.pnp.list", &list, &r, nullptr, nullptr, false, false, "test", __LINE__);
    // A serial number that names no folder is refused before any is made.
    const bool link = serial[0] != '.';
    EXPECT_TRUE(Logged(link ? "OsFileWriteFile failed..." : "serial number refused")) << serial;
  }
  EXPECT_EQ("precious", testsupport::ReadFileText(outside + "/tester.pnp.list"));
  EXPECT_FALSE(testsupport::FileExists(m_dir / "apps/model1/x"));
  // Emptying stale copies does not follow the links either.
  COsDeviceList::ClearUserPnpListFiles();
  EXPECT_EQ("precious", testsupport::ReadFileText(outside + "/tester.pnp.list"));
  // Names given for the lists folder are one component too.
  COsDeviceList list;
  OsUsbFind r = Usb("1");
  list.LinkCreate(&r);
  COsDeviceList::UpdateFile("../escape.list", &list, nullptr, nullptr, nullptr, false, false, "test", __LINE__);
  EXPECT_FALSE(testsupport::FileExists(m_dir / "shared/vsscannerservice/escape.list"));
}

// The per-user copy goes to the device's data folder, named by the first
// serial number of the list: a serial number the check every road asks
// refuses (DataEntry's among them) makes no folder, with one line, and
// leaves the copies there were; one it takes is the folder's name as it is
// written.  The list writes '?' for a control character or a byte that is
// no UTF-8, so such a serial reaches the road as one with a '?', which
// is refused too: devices whose serials differ only there would share
// one folder.
TEST_F(OsDeviceListFile, APerUserCopyIsMadeOnlyForASerialNumberThatNamesADeviceFolder) {
  const std::string data = m_dir / "apps/model1/data";
  MakeFolders(data + "/OTHER");
  testsupport::WriteFileText(UserCopy("model1", "OTHER"), "the copy of another device");
  const std::string refused[] = {".hid", std::string(255, 'S'), std::string(128, 'S'), "m<a>&]]>x", "A\x01" "B",
                                 "A\x02" "B", "A?B", "A\tB", "caf\xc3\xa9", "n\xffn", "a\\b", "..\\..\\x",
                                 "Q:x"};
  for (const std::string& serial : refused) {
    SCOPED_TRACE(OsFileLogName(serial.c_str()));
    // Emptied first: a list written as it was before is not written again.
    ASSERT_EQ(OS_STS_SUCCESS, COsDeviceList::EmptyFile("model1.pnp.list", -1));
    const size_t logged = LogText().size();
    COsDeviceList list;
    OsUsbFind r = Usb(serial.c_str());
    list.LinkCreate(&r);
    COsDeviceList::UpdateFile("model1.pnp.list", &list, &r, nullptr, nullptr, false, false, "test", __LINE__);
    EXPECT_TRUE(testsupport::FileExists(Lists() + "/model1.pnp.list")) << "the list itself is written";
    EXPECT_EQ(1u, testsupport::CountOf(LogText().substr(logged), "serial number refused")) << LogText().substr(logged);
    EXPECT_EQ((std::set<std::string>{"OTHER"}), replacedfile::Entries(data));
    EXPECT_EQ("the copy of another device", testsupport::ReadFileText(UserCopy("model1", "OTHER")));
  }
  for (const std::string& serial : {std::string(127, 'S'), std::string("with blank"), std::string("Q-x:1")}) {
    COsDeviceList list;
    OsUsbFind r = Usb(serial.c_str());
    list.LinkCreate(&r);
    COsDeviceList::UpdateFile("model1.pnp.list", &list, &r, nullptr, nullptr, false, false, "test", __LINE__);
    EXPECT_EQ(testsupport::ReadFileText(Lists() + "/model1.pnp.list"), testsupport::ReadFileText(UserCopy("model1", serial)))
        << serial;
  }
}

TEST_F(OsDeviceListFile, DeletingPnpListsClearsStaticPresence) {
  COsDeviceList statics;
  OsUsbFind a = Usb("1", "model1"), b = Usb("2", "model2");
  a.eosusbwire = b.eosusbwire = OS_USBPIPE_STATICIP;
  a.blStaticipPresent = b.blStaticipPresent = true;
  statics.LinkCreate(&a);
  statics.LinkCreate(&b);
  auto present = [&statics]() {
    std::string marks;
    for (OsUsbFind* p = statics.LinkGetFirstAndLock("t", __FILE__, __LINE__, true); p; p = statics.LinkGetNext(p))
      marks += p->blStaticipPresent ? '1' : '0';
    statics.LinkUnlock();
    return marks;
  };
  COsDeviceList::UpdateFile("model2.pnp.list", nullptr, nullptr, nullptr, &statics, false, false, "t", __LINE__);
  EXPECT_EQ("10", present());
  COsDeviceList::UpdateFile("*.pnp.list", nullptr, nullptr, nullptr, &statics, false, false, "t", __LINE__);
  EXPECT_EQ("00", present());
}

TEST_F(OsDeviceListFile, LoadFromMissingLibrariesLeavesTheListEmpty) {
  COsDeviceList list;
  OsUsbFind r = Usb("1");
  list.LinkCreate(&r);
  EXPECT_EQ(OS_STS_SUCCESS, list.Load(false, nullptr));
  EXPECT_TRUE(list.LinkIsEmpty());
  MakeFolders(m_dir / "system/model1/lib");
  testsupport::WriteFileText(m_dir / "system/model1/lib/device.so", "not a library with resources");
  EXPECT_EQ(OS_STS_SUCCESS, list.Load(true, nullptr));
  EXPECT_TRUE(list.LinkIsEmpty());
}

TEST(OsDeviceListFileThreads, SameNameFromTwoThreadsNeverInterleaves) {
  ThreadsFixture fixture;
  fixture.SetUp();
  std::string a = ThreadsFixture::TextOf("1111"), b = ThreadsFixture::TextOf("2222");
  auto writer = [](const char* a_szSerial) {
    COsDeviceList list;
    for (int i = 0; i < 40; ++i) {
      OsUsbFind r = ThreadsFixture::Usb(a_szSerial);
      list.LinkCreate(&r);
    }
    for (int round = 0; round < 20; ++round)
      COsDeviceList::UpdateFile("usb.list", &list, nullptr, nullptr, nullptr, false, false, "thread", __LINE__);
  };
  std::thread first(writer, "1111"), second(writer, "2222");
  first.join();
  second.join();
  std::string text = testsupport::ReadFileText(fixture.Lists() + "/usb.list");
  EXPECT_TRUE(text.find("1111") == std::string::npos || text.find("2222") == std::string::npos);
  EXPECT_EQ(0u, text.find("<devicelist>"));
  EXPECT_EQ(text.size() - strlen("</devicelist>"), text.rfind("</devicelist>"));
  fixture.TearDown();
}

// Emptying and writing one list from two threads: whatever their order, the
// writer's memory follows the file, so a write after both writes the text.
TEST(OsDeviceListFileThreads, EmptyingAndWritingOneListFromTwoThreadsLeaveTheNextWriteWritten) {
  ThreadsFixture fixture;
  fixture.SetUp();
  {
    // The list goes before the services the fixture stops.
    COsDeviceList list;
    OsUsbFind r = ThreadsFixture::Usb("3333");
    list.LinkCreate(&r);
    std::thread writer([&list] {
      for (int round = 0; round < 40; ++round)
        COsDeviceList::UpdateFile("model1.pnp.list", &list, nullptr, nullptr, nullptr, false, false, "thread",
                                  __LINE__);
    });
    std::thread emptier([] {
      for (int round = 0; round < 40; ++round) COsDeviceList::EmptyFile("model1.pnp.list", 10000);
    });
    writer.join();
    emptier.join();
    const std::string path = fixture.Lists() + "/model1.pnp.list";
    std::string text = testsupport::ReadFileText(path);
    EXPECT_TRUE(text.empty() || text == ThreadsFixture::TextOf("3333")) << text;
    COsDeviceList::UpdateFile("model1.pnp.list", &list, nullptr, nullptr, nullptr, false, false, "thread", __LINE__);
    EXPECT_EQ(ThreadsFixture::TextOf("3333"), testsupport::ReadFileText(path));
  }
  fixture.TearDown();
}
