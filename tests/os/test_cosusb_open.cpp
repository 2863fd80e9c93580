// Opening a found USB device through the exported interface, over the
// OpenUSB stand-in, and following it as it is unplugged and plugged in.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <ostream>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "os/os_copenusb.h"
#include "os/os_cosfile.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbimpl.h"
#include "os/os_cosusblock.h"
#include "tests/os/test_cosusb_harness.h"

namespace {

const char kDevices[] =
    "device 1234 00ab\nserial AB12\nconfigurations 2\nxfer 4096 65536 64 0\ninterface 0 0\n"
    "endpoint 81 3 8\nendpoint 82 2 512\nendpoint 03 2 512\n";

std::string Description(int a_iConfiguration, const std::string& a_extraPipes = "") {
  return "<osusbopen><configuration>" + std::to_string(a_iConfiguration) +
         "</configuration><interface>0</interface><alternate>0</alternate>"
         "<pipe><eosusbpipe>OS_USBPIPE_BULKIN</eosusbpipe><endpoint>2</endpoint></pipe>"
         "<pipe><eosusbpipe>OS_USBPIPE_BULKOUT</eosusbpipe><endpoint>3</endpoint></pipe>"
         "<pipe><eosusbpipe>OS_USBPIPE_BULKINTERRUPT</eosusbpipe><endpoint>1</endpoint>"
         "<flag>OS_USBPIPEFLAGS_PAUSE</flag></pipe>" +
         a_extraPipes + "</osusbopen>";
}

// Connection callbacks may come from the event threads and from transfers
// at once.
struct Events {
  std::mutex mutex;
  std::vector<unsigned> seen;
  std::atomic<int> count{0};
};

EOSSTS NoteEvent(void* a_pv) {
  auto* record = static_cast<OsUsbCallback*>(a_pv);
  auto* events = static_cast<Events*>(record->pvArgument);
  std::lock_guard<std::mutex> guard(events->mutex);
  events->seen.push_back(record->u32Event);
  ++events->count;
  return OS_STS_SUCCESS;
}

class UsbOpen : public DeviceAccessTest {
 protected:
  void SetUp() override {
    DeviceAccessTest::SetUp();
    Cfg(OS_CFGTAG_COMMONDIRECTORY, m_dir / "common");
    Cfg(OS_CFGTAG_FORCE_OPENUSBSETCONFIGURATION, "1");
    Cfg(OS_CFGTAG_FORCE_OPENUSBSETALTSETTING, "1");
    Cfg(OS_CFGTAG_FORCE_USBRESET, "1");
    m_devices = m_dir / "devices.txt";
    setenv("OPENUSB_SIM_DEVICES", m_devices.c_str(), 1);
  }
  void TearDown() override {
    m_library.Destroy();
    unsetenv("OPENUSB_SIM_DEVICES");
    DeviceAccessTest::TearDown();
  }

  // The facade built, initialised and finding the stand-in's device; false
  // (with the reason in m_skip) where the stand-in cannot be had.
  bool Found(const std::string& a_devices = kDevices) {
    std::string output;
    int rc = InstallOpenUsb(&output);
    EXPECT_TRUE(rc == 0 || rc == 2 || rc == 3) << output;
    if (rc != 0) {
      m_skip = output;
      return false;
    }
    testsupport::WriteFileText(m_devices, a_devices);
    HarnessDevice device;
    device.szVid = "0x1234";
    device.szPid = "0xab";
    if (!m_library.Install(m_dir / "system/model1", "<devicelist>" + HarnessDeviceElement(device) + "</devicelist>"))
      return false;
    m_pusb = m_library.Build(device.szFriendlyName.c_str(), "dev1", "AB12");
    if (!m_pusb || m_library.Init() != OS_STS_SUCCESS) return false;
    m_pst = BodyOf(m_pusb)->State();
    void* lib = m_pst->popenusb ? m_pst->popenusb->pvLibrary : nullptr;
    m_pfnEvent = lib ? reinterpret_cast<int32_t (*)(openusb_devid_t, int)>(dlsym(lib, "openusb_sim_event")) : nullptr;
    m_pfnHandles = lib ? reinterpret_cast<uint32_t (*)()>(dlsym(lib, "openusb_sim_open_handles")) : nullptr;
    if (!m_pfnEvent || !m_pfnHandles) {
      m_skip = "another build's OpenUSB stand-in without plug events is installed";
      return false;
    }
    return m_pusb->FindFirstConnected(&m_find, "models") == OS_STS_SUCCESS;
  }

  EOSSTS Open(const std::string& a_xml) {
    memset(&m_open, 0, sizeof(m_open));
    EXPECT_EQ(OS_STS_SUCCESS, m_pusb->LoadOsUsbOpen(a_xml.c_str(), &m_open));
    m_open.pvHandle = &m_find;
    return m_pusb->OpenAndLock(&m_open, true);
  }

  // Holds the device's lock file from another open file description, as
  // another process would.
  // The name carries the serial number the record holds when the lock is
  // taken: the probe's placeholder before the open, the device's own after.
  bool HoldLockFile(COsFile* a_pfile, const char* a_szSerial) {
    char name[320];
    OsUsbFind key = m_find;
    strcpy(key.szSerialNumber, a_szSerial);
    if (!OsUsbLockFileName(&key, name, sizeof(name))) return false;
    std::string path = m_dir / (std::string("common/") + name);
    mkdir((m_dir / "common").c_str(), 0755);
    return a_pfile->Open(path.c_str(), OS_FILEOPEN_ALWAYS, OS_FILEACCESS_READWRITE, OS_FILESHARE_READWRITE) ==
               OS_STS_SUCCESS &&
           a_pfile->LockOpenFile(0, 1, 0, "test", true) == OS_STS_SUCCESS;
  }

  DeviceLibraryHarness m_library;
  COsUsb* m_pusb = nullptr;
  OsUsbState* m_pst = nullptr;
  OsUsbFind m_find = {};
  OsUsbOpen m_open = {};
  std::string m_devices;
  std::string m_skip;
  int32_t (*m_pfnEvent)(openusb_devid_t, int) = nullptr;
  uint32_t (*m_pfnHandles)() = nullptr;
};

TEST_F(UsbOpen, OpensTheDeviceFindsItsEndpointsAndReadsPages) {
  if (!Found()) GTEST_SKIP() << m_skip;
  ASSERT_EQ(OS_STS_SUCCESS, Open(Description(1))) << LogText();
  EXPECT_EQ(1u, m_pfnHandles());
  EXPECT_EQ(1u, m_pusb->IsLocked());
  EXPECT_EQ(OS_USBCONNECTION_CONNECTED, (int)OsUsbConnection(m_pst->posusbinfo));
  EXPECT_EQ(1, m_open.blModels);
  // The bulk-interrupt line on an interrupt endpoint became the interrupt
  // line, and its event thread runs.
  EXPECT_EQ((uint32_t)OS_USBPIPE_INTERRUPT, m_pst->osusbopen.apipe[OS_USBPIPE_INTERRUPT].eosusbpipe);
  EXPECT_EQ(0u, m_pst->osusbopen.apipe[OS_USBPIPE_BULKINTERRUPT].eosusbpipe);
  EXPECT_NE(nullptr, m_pst->posthreadInterrupt);
  unsigned char page[4096];
  size_t moved = 0;
  ASSERT_EQ(OS_STS_SUCCESS, m_pusb->Ioctl(OS_USBIOCTL_BULKIN, nullptr, 0, page, sizeof(page), &moved, 0));
  EXPECT_EQ(sizeof(page), moved);
  EXPECT_EQ(0x07, page[7]);
  EXPECT_EQ(OS_STS_FAIL, Open(Description(1)));
  EXPECT_TRUE(Logged("usb>>> device is already open..."));
  EXPECT_EQ(OS_STS_SUCCESS, m_pusb->Close(false, __FILE__, __LINE__));
  EXPECT_EQ(0u, m_pfnHandles());
}

TEST_F(UsbOpen, ABadConfigurationLeavesTheDeviceClosedAndUnlocked) {
  if (!Found()) GTEST_SKIP() << m_skip;
  EXPECT_EQ(OS_STS_FAIL, Open(Description(3)));
  EXPECT_TRUE(Logged("usb>>> bad configuration...3 >= 2")) << LogText();
  EXPECT_EQ(0u, m_pfnHandles());
  EXPECT_EQ(0u, m_pusb->IsLocked());
  EXPECT_EQ(0u, m_pst->u32Open.load());
  // The device can be opened in its second configuration, and the new
  // open follows the device again.
  EXPECT_EQ(OS_STS_SUCCESS, Open(Description(2))) << LogText();
  EXPECT_EQ(2, m_pst->osusbopen.configuration);
  EXPECT_EQ(OS_STS_SUCCESS, m_pfnEvent(m_pst->posusbinfo->u64Devid, 1));
  EXPECT_EQ(OS_USBCONNECTION_DISCONNECTED, (int)OsUsbConnection(m_pst->posusbinfo));
}

TEST_F(UsbOpen, ABusyLockFileIsTriedSixTimes) {
  if (!Found()) GTEST_SKIP() << m_skip;
  COsFile other;
  ASSERT_TRUE(HoldLockFile(&other, m_find.szSerialNumber));
  EXPECT_EQ(OS_STS_BUSY, Open(Description(1)));
  EXPECT_EQ(5u, testsupport::CountOf(LogText(), "usb>>> unable to acquire device lock...<busy>")) << LogText();
  EXPECT_TRUE(Logged("usb>>> unable to acquire device lock...<4>"));
  EXPECT_EQ(0u, m_pfnHandles());
}

TEST_F(UsbOpen, ALockFailureAfterTheOpenLeavesNoDeviceOpen) {
  if (!Found()) GTEST_SKIP() << m_skip;
  COsFile other;
  ASSERT_TRUE(HoldLockFile(&other, "AB12"));
  // With lock pipes the lock is taken once the device is open.
  EXPECT_EQ(OS_STS_BUSY, Open(Description(1, "<pipe><eosusbpipe>OS_USBPIPE_LOCKIN</eosusbpipe><endpoint>2</endpoint>"
                                              "</pipe><pipe><eosusbpipe>OS_USBPIPE_LOCKOUT</eosusbpipe>"
                                              "<endpoint>3</endpoint></pipe>")));
  EXPECT_EQ(0u, m_pfnHandles()) << LogText();
  EXPECT_EQ(0u, m_pusb->IsLocked());
  EXPECT_EQ(0u, m_pst->u32Open.load());
}

TEST_F(UsbOpen, UnpluggedAndPluggedInAgainTheDeviceIsReopened) {
  if (!Found()) GTEST_SKIP() << m_skip;
  Events events;
  ASSERT_EQ(OS_STS_SUCCESS, m_pusb->RegisterCallback(OS_USBPIPE_UNDEFINED, OS_USBCALLBACK_CONNECTIONCHANGED, NoteEvent,
                                                     &events));
  ASSERT_EQ(OS_STS_SUCCESS, Open(Description(1)));
  openusb_devid_t devid = m_pst->posusbinfo->u64Devid;
  // Reported connected while connected: only event 3.
  EXPECT_EQ(OS_STS_SUCCESS, BodyOf(m_pusb)->OsUsbSetConnection(OS_USBCONNECTION_CONNECTED, false, false, false));
  ASSERT_EQ(OS_STS_SUCCESS, m_pfnEvent(devid, 1));
  EXPECT_EQ(OS_USBCONNECTION_DISCONNECTED, (int)OsUsbConnection(m_pst->posusbinfo));
  EXPECT_EQ(0u, m_pusb->IsLocked());
  size_t locks = testsupport::CountOf(LogText(), "device locked (ref=1)");
  ASSERT_EQ(OS_STS_SUCCESS, m_pfnEvent(devid, 0));
  EXPECT_EQ(OS_USBCONNECTION_CONNECTED, (int)OsUsbConnection(m_pst->posusbinfo));
  EXPECT_EQ(locks + 1, testsupport::CountOf(LogText(), "device locked (ref=1)")) << "the reopen locks again";
  EXPECT_EQ((std::vector<unsigned>{3, 2, 1}), events.seen);
  EXPECT_EQ(1u, m_pfnHandles());
  unsigned char page[512];
  size_t moved = 0;
  EXPECT_EQ(OS_STS_SUCCESS, m_pusb->Ioctl(OS_USBIOCTL_BULKIN, nullptr, 0, page, sizeof(page), &moved, 0));
}

TEST_F(UsbOpen, ARebuiltBodyOpensTheDeviceAgainAndItsTransfersWork) {
  if (!Found()) GTEST_SKIP() << m_skip;
  Events events;
  ASSERT_EQ(OS_STS_SUCCESS, m_pusb->RegisterCallback(OS_USBPIPE_UNDEFINED, OS_USBCALLBACK_CONNECTIONCHANGED, NoteEvent,
                                                     &events));
  // The rebuilt body loads OpenUSB again: the copy loaded now is held, so
  // that another build's copy installed meanwhile cannot take its place.
  void* held = dlopen("/usr/local/lib/libopenusb.so", RTLD_NOW | RTLD_NOLOAD);
  std::unique_ptr<void, int (*)(void*)> hold(held, dlclose);
  if (!held || !dlsym(held, "openusb_sim_pages")) GTEST_SKIP() << "another build's OpenUSB stand-in is installed";
  ASSERT_EQ(OS_STS_SUCCESS, Open(Description(1)));
  openusb_devid_t devid = m_pst->posusbinfo->u64Devid;
  ASSERT_EQ(OS_STS_SUCCESS, m_pfnEvent(devid, 1));
  ASSERT_EQ(OS_STS_SUCCESS, m_pfnEvent(devid, 0));
  // The device back, its body is built again and opened with the kept
  // description, as the plug-and-play watch does for a device that comes
  // back on another wire.
  OsUsbFind record = m_find;
  size_t locks = testsupport::CountOf(LogText(), "device locked (ref=1)");
  EXPECT_EQ(OS_STS_SUCCESS, BodyOf(m_pusb)->Reopen(&record)) << LogText();
  m_pst = BodyOf(m_pusb)->State();
  EXPECT_EQ((std::vector<unsigned>{2, 1, 2, 1}), events.seen);
  EXPECT_EQ(OS_USBCONNECTION_CONNECTED, (int)OsUsbConnection(m_pst->posusbinfo));
  EXPECT_EQ(1u, m_pfnHandles()) << "the old body's device was closed";
  EXPECT_EQ(0u, m_pusb->IsLocked()) << "a reopen leaves the device unlocked";
  EXPECT_EQ(locks + 1, testsupport::CountOf(LogText(), "device locked (ref=1)")) << "the open locked it";
  // Both directions move data again: a page asked for on bulk-out comes
  // back on bulk-in as a TIFF file behind its length.
  const char request[] = "simpage 1 0 64 48 100 bitonal";
  size_t moved = 0;
  ASSERT_EQ(OS_STS_SUCCESS, m_pusb->Ioctl(OS_USBIOCTL_BULKOUT, nullptr, 0, (unsigned char*)request, sizeof(request),
                                          &moved, 0));
  EXPECT_EQ(sizeof(request), moved);
  unsigned char answer[4096] = {};
  ASSERT_EQ(OS_STS_SUCCESS, m_pusb->Ioctl(OS_USBIOCTL_BULKIN, nullptr, 0, answer, sizeof(answer), &moved, 0));
  const size_t length = answer[0] | answer[1] << 8 | answer[2] << 16 | (size_t)answer[3] << 24;
  EXPECT_EQ(length + 4, moved);
  EXPECT_EQ(0, memcmp(answer + 4, "II*", 3));
  EXPECT_EQ(OS_STS_SUCCESS, m_pusb->Close(false, __FILE__, __LINE__));
  EXPECT_EQ(0u, m_pfnHandles());
}

TEST_F(UsbOpen, AReopenThatFailsLeavesTheDeviceToComeBackLater) {
  if (!Found()) GTEST_SKIP() << m_skip;
  Events events;
  m_pusb->RegisterCallback(OS_USBPIPE_UNDEFINED, OS_USBCALLBACK_CONNECTIONCHANGED, NoteEvent, &events);
  // With lock pipes the lock is taken once the device is open again.
  ASSERT_EQ(OS_STS_SUCCESS, Open(Description(1, "<pipe><eosusbpipe>OS_USBPIPE_LOCKIN</eosusbpipe><endpoint>2</endpoint>"
                                                "</pipe>")));
  openusb_devid_t devid = m_pst->posusbinfo->u64Devid;
  ASSERT_EQ(OS_STS_SUCCESS, m_pfnEvent(devid, 1));
  {
    COsFile other;
    ASSERT_TRUE(HoldLockFile(&other, "AB12"));
    ASSERT_EQ(OS_STS_SUCCESS, m_pfnEvent(devid, 0));
    EXPECT_EQ(OS_USBCONNECTION_DISCONNECTED, (int)OsUsbConnection(m_pst->posusbinfo));
    EXPECT_EQ(0u, m_pfnHandles());
  }
  ASSERT_EQ(OS_STS_SUCCESS, m_pfnEvent(devid, 0));
  EXPECT_EQ(OS_USBCONNECTION_CONNECTED, (int)OsUsbConnection(m_pst->posusbinfo)) << LogText();
  EXPECT_EQ((std::vector<unsigned>{2, 1}), events.seen);
  EXPECT_EQ(1u, m_pfnHandles());
}

TEST_F(UsbOpen, ConnectedWithoutACallbackAnswersSeven) {
  if (!Found()) GTEST_SKIP() << m_skip;
  ASSERT_EQ(OS_STS_SUCCESS, Open(Description(1)));
  EXPECT_EQ(OS_STS_CONNECTION, BodyOf(m_pusb)->OsUsbSetConnection(OS_USBCONNECTION_CONNECTED, false, false, false));
  EXPECT_FALSE(Logged("!!! Device has been added"));
}

TEST_F(UsbOpen, ASecondScannerOfTheSameIdsDoesNotTakeTheDeviceOver) {
  if (!Found(std::string(kDevices) + "device 1234 00ab\nserial ZZ99\ninterface 0 0\nendpoint 82 2 512\n"))
    GTEST_SKIP() << m_skip;
  Events events;
  m_pusb->RegisterCallback(OS_USBPIPE_UNDEFINED, OS_USBCALLBACK_CONNECTIONCHANGED, NoteEvent, &events);
  ASSERT_EQ(OS_STS_SUCCESS, Open(Description(1)));
  openusb_devid_t ours = m_pst->posusbinfo->u64Devid;
  openusb_devid_t other = ours == 0x100 ? 0x101 : 0x100;
  ASSERT_EQ(OS_STS_SUCCESS, m_pfnEvent(ours, 1));
  ASSERT_EQ(OS_STS_SUCCESS, m_pfnEvent(other, 0));
  EXPECT_EQ(ours, m_pst->posusbinfo->u64Devid);
  EXPECT_EQ(OS_USBCONNECTION_DISCONNECTED, (int)OsUsbConnection(m_pst->posusbinfo));
  ASSERT_EQ(OS_STS_SUCCESS, m_pfnEvent(ours, 0));
  EXPECT_EQ(OS_USBCONNECTION_CONNECTED, (int)OsUsbConnection(m_pst->posusbinfo)) << LogText();
  EXPECT_EQ((std::vector<unsigned>{2, 1}), events.seen);
}

// The configuration is set only when the device's is 0 or 1: a device
// already in its second configuration is left in it.
struct ConfigurationCase {
  int iCurrent;
  int iDescribed;
  int iAfter;
};

class UsbOpenConfiguration : public UsbOpen, public testing::WithParamInterface<ConfigurationCase> {};

TEST_P(UsbOpenConfiguration, IsSetOnlyFromZeroOrOne) {
  const ConfigurationCase& c = GetParam();
  std::string devices = kDevices;
  std::string count = "configurations 2\n";
  devices.replace(devices.find(count), count.size(), count + "config " + std::to_string(c.iCurrent) + "\n");
  if (!Found(devices)) GTEST_SKIP() << m_skip;
  ASSERT_EQ(OS_STS_SUCCESS, Open(Description(c.iDescribed))) << LogText();
  auto get = reinterpret_cast<int32_t (*)(openusb_dev_handle_t, uint8_t*)>(
      dlsym(m_pst->popenusb->pvLibrary, "openusb_get_configuration"));
  ASSERT_NE(nullptr, get);
  uint8_t now = 0;
  ASSERT_EQ(OPENUSB_SUCCESS, get((openusb_dev_handle_t)m_pst->posusbinfo->u64DeviceHandle, &now));
  EXPECT_EQ(c.iAfter, now) << "from " << c.iCurrent << ", described " << c.iDescribed;
}

INSTANTIATE_TEST_SUITE_P(Cases, UsbOpenConfiguration,
                         testing::Values(ConfigurationCase{0, 2, 2}, ConfigurationCase{1, 2, 2},
                                         ConfigurationCase{2, 1, 2}, ConfigurationCase{1, 1, 1}));

// The pipe filter of the USB open, with the scanner service present: a
// pipe meant for the network side stays on USB, and the interrupt line
// follows the button-monitoring switch by its flags.
TEST_F(UsbOpen, TheInterruptLineFollowsTheButtonSwitchByItsFlags) {
  if (!Found()) GTEST_SKIP() << m_skip;
  testsupport::ScopedEnv probe("VSQ_FORCEPROBE", "1");
  OsUsbForgetServiceDecision();
  ASSERT_NE(0u, COsUsb::IsVsScannerServiceAvailable(false, nullptr));
  struct Case {
    const char* szFlag;
    bool blButtons;
    const char* szRemoved;  // the line that says why it went, or null when kept
  } cases[] = {
      {"OS_USBPIPEFLAGS_MONITORBUTTONEVENTS", false, "Removing button monitor interrupt..."},
      {"OS_USBPIPEFLAGS_MONITORBUTTONEVENTS", true, nullptr},
      {"OS_USBPIPEFLAGS_NOTMONITORBUTTONEVENTS", true, "Removing non-button monitor interrupt..."},
      {"OS_USBPIPEFLAGS_NOTMONITORBUTTONEVENTS", false, nullptr},
      {"OS_USBPIPEFLAGS_UNDEFINED", false, "Removing interrupt line (we don't need it)..."},
      {"OS_USBPIPEFLAGS_UNDEFINED", true, nullptr},
  };
  for (const Case& c : cases) {
    std::string xml =
        "<osusbopen><configuration>1</configuration><interface>0</interface><alternate>0</alternate>"
        "<pipe><eosusbpipe>OS_USBPIPE_BULKIN</eosusbpipe><endpoint>2</endpoint>"
        "<flag>OS_USBPIPEFLAGS_REMOVEFROMNET</flag></pipe>"
        "<pipe><eosusbpipe>OS_USBPIPE_BULKOUT</eosusbpipe><endpoint>3</endpoint></pipe>"
        "<pipe><eosusbpipe>OS_USBPIPE_INTERRUPT</eosusbpipe><endpoint>1</endpoint><flag>" +
        std::string(c.szFlag) + "</flag></pipe></osusbopen>";
    size_t before = c.szRemoved ? testsupport::CountOf(LogText(), c.szRemoved) : 0;
    memset(&m_open, 0, sizeof(m_open));
    ASSERT_EQ(OS_STS_SUCCESS, m_pusb->LoadOsUsbOpen(xml.c_str(), &m_open));
    m_open.pvHandle = &m_find;
    m_open.blButtonEvents = c.blButtons;
    ASSERT_EQ(OS_STS_SUCCESS, m_pusb->OpenAndLock(&m_open, true)) << c.szFlag << LogText();
    std::string what = std::string(c.szFlag) + (c.blButtons ? ", buttons on" : ", buttons off");
    EXPECT_EQ((uint32_t)OS_USBPIPE_BULKIN, m_pst->osusbopen.apipe[OS_USBPIPE_BULKIN].eosusbpipe) << what;
    uint32_t interrupt = m_pst->osusbopen.apipe[OS_USBPIPE_INTERRUPT].eosusbpipe;
    EXPECT_EQ(c.szRemoved ? 0u : (uint32_t)OS_USBPIPE_INTERRUPT, interrupt) << what;
    EXPECT_EQ(c.szRemoved == nullptr, m_pst->posthreadInterrupt != nullptr) << what;
    if (c.szRemoved) {
      EXPECT_EQ(before + 1, testsupport::CountOf(LogText(), c.szRemoved)) << what;
    }
    EXPECT_EQ(OS_STS_SUCCESS, m_pusb->Close(false, __FILE__, __LINE__));
  }
  EXPECT_FALSE(Logged("Removing usbhttp endpoint")) << "the network side's pipes stay on USB";
}

// A quiet loss before this object ever sent a lock request is followed by
// a quiet return: no "added" line and no callback.  The next loss and
// return are told as usual.
TEST_F(UsbOpen, AQuietLossBeforeAnyLockRequestComesBackQuietly) {
  if (!Found()) GTEST_SKIP() << m_skip;
  Events events;
  ASSERT_EQ(OS_STS_SUCCESS, m_pusb->RegisterCallback(OS_USBPIPE_UNDEFINED, OS_USBCALLBACK_CONNECTIONCHANGED, NoteEvent,
                                                     &events));
  ASSERT_EQ(OS_STS_SUCCESS, Open(Description(1)));
  ASSERT_EQ(0u, m_pst->osusbxfer.u32TaskCounter) << "no lock request was sent";
  COsUsbImpl* body = BodyOf(m_pusb);
  EXPECT_EQ(OS_STS_SUCCESS, body->OsUsbSetConnection(OS_USBCONNECTION_DISCONNECTED, true, false, false));
  EXPECT_EQ(OS_USBCONNECTION_DISCONNECTED, (int)OsUsbConnection(m_pst->posusbinfo));
  EXPECT_EQ(OS_STS_SUCCESS, body->OsUsbSetConnection(OS_USBCONNECTION_CONNECTED, false, false, false)) << LogText();
  EXPECT_EQ(OS_USBCONNECTION_CONNECTED, (int)OsUsbConnection(m_pst->posusbinfo));
  EXPECT_EQ(1u, m_pfnHandles()) << "reopened";
  EXPECT_FALSE(Logged("!!! Device has been added"));
  EXPECT_FALSE(Logged("!!! Device has been removed"));
  EXPECT_EQ(0, events.count.load());
  EXPECT_EQ(OS_STS_SUCCESS, body->OsUsbSetConnection(OS_USBCONNECTION_DISCONNECTED, false, false, false));
  EXPECT_EQ(OS_STS_SUCCESS, body->OsUsbSetConnection(OS_USBCONNECTION_CONNECTED, false, false, false));
  EXPECT_TRUE(Logged("!!! Device has been removed"));
  EXPECT_TRUE(Logged("!!! Device has been added"));
  std::lock_guard<std::mutex> guard(events.mutex);
  EXPECT_EQ((std::vector<unsigned>{2, 1}), events.seen);
}

TEST_F(UsbOpen, ThreadTransfersRunWhileTheDeviceComesAndGoes) {
  if (!Found()) GTEST_SKIP() << m_skip;
  Events events;
  m_pusb->RegisterCallback(OS_USBPIPE_UNDEFINED, OS_USBCALLBACK_CONNECTIONCHANGED, NoteEvent, &events);
  ASSERT_EQ(OS_STS_SUCCESS, Open(Description(1)));
  openusb_devid_t devid = m_pst->posusbinfo->u64Devid;
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    unsigned char page[1024];
    while (!stop) {
      size_t moved = 0;
      if (m_pusb->Ioctl(OS_USBIOCTL_BULKIN, nullptr, 0, page, sizeof(page), &moved, 0) == OS_STS_SUCCESS) ++reads;
    }
  });
  for (int round = 0; round < 5; ++round) {
    EXPECT_EQ(OS_STS_SUCCESS, m_pfnEvent(devid, 1));
    EXPECT_EQ(OS_STS_SUCCESS, m_pfnEvent(devid, 0));
  }
  stop = true;
  reader.join();
  EXPECT_EQ(OS_USBCONNECTION_CONNECTED, (int)OsUsbConnection(m_pst->posusbinfo)) << LogText();
  EXPECT_EQ(10, events.count.load());
  EXPECT_EQ(OS_STS_SUCCESS, m_pusb->Close(false, __FILE__, __LINE__));
  EXPECT_EQ(0u, m_pfnHandles());
}

// A request that went out before the device was unplugged, and that OpenUSB
// answers ("unknown device") only after the device was plugged in again and
// reopened, concerns the connection that went: the device that came back
// stays connected, and device code hears of one removal and one return.
struct HeldRequestCase {
  const char* szWhat;
  EOSUSBIOCTL eIoctl;
  EOSSTS eAnswer;  // what the held request's caller gets
};

void PrintTo(const HeldRequestCase& a_case, std::ostream* a_pos) { *a_pos << a_case.szWhat; }

class UsbOpenHeldRequest : public UsbOpen, public testing::WithParamInterface<HeldRequestCase> {};

TEST_P(UsbOpenHeldRequest, ThreadFailureAnsweredAfterTheReturnLeavesTheDeviceConnected) {
  const HeldRequestCase& c = GetParam();
  if (!Found()) GTEST_SKIP() << m_skip;
  void* lib = m_pst->popenusb->pvLibrary;
  auto hold = reinterpret_cast<void (*)(int)>(dlsym(lib, "openusb_sim_hold"));
  auto waitHeld = reinterpret_cast<int32_t (*)(uint32_t, uint32_t)>(dlsym(lib, "openusb_sim_wait_held"));
  if (!hold || !waitHeld) GTEST_SKIP() << "another build's OpenUSB stand-in without held requests is installed";
  Events events;
  ASSERT_EQ(OS_STS_SUCCESS, m_pusb->RegisterCallback(OS_USBPIPE_UNDEFINED, OS_USBCALLBACK_CONNECTIONCHANGED, NoteEvent,
                                                     &events));
  ASSERT_EQ(OS_STS_SUCCESS, Open(Description(1)));
  openusb_devid_t devid = m_pst->posusbinfo->u64Devid;
  hold(1);
  // A device-to-host GET_DESCRIPTOR for the control row; the bulk row reads.
  unsigned char setup[8] = {0x80, 6, 0, 1, 0, 0, 18, 0};
  unsigned char data[64] = {};
  std::atomic<int> answer{-1};
  std::thread caller([&] {
    size_t moved = 0;
    bool control = c.eIoctl == OS_USBIOCTL_CONTROL;
    answer = m_pusb->Ioctl(c.eIoctl, control ? setup : nullptr, control ? sizeof(setup) : 0, data, sizeof(data),
                           &moved, 0);
  });
  bool held = waitHeld(1, 30000) == 1;
  EXPECT_TRUE(held) << c.szWhat << ": the request never reached OpenUSB";
  EXPECT_EQ(OS_STS_SUCCESS, m_pfnEvent(devid, 1));
  EXPECT_EQ(OS_STS_SUCCESS, m_pfnEvent(devid, 0));
  EXPECT_EQ(OS_USBCONNECTION_CONNECTED, (int)OsUsbConnection(m_pst->posusbinfo)) << c.szWhat;
  size_t stale = testsupport::CountOf(LogText(), "a request of a connection since renewed found no device");
  hold(0);
  caller.join();
  ASSERT_TRUE(held);
  EXPECT_EQ((int)c.eAnswer, answer.load()) << c.szWhat;
  EXPECT_EQ(OS_USBCONNECTION_CONNECTED, (int)OsUsbConnection(m_pst->posusbinfo)) << c.szWhat << LogText();
  {
    std::lock_guard<std::mutex> guard(events.mutex);
    EXPECT_EQ((std::vector<unsigned>{2, 1}), events.seen) << c.szWhat;
  }
  EXPECT_EQ(stale + 1, testsupport::CountOf(LogText(), "a request of a connection since renewed found no device"))
      << c.szWhat;
  // The device that came back moves data.
  size_t moved = 0;
  EXPECT_EQ(OS_STS_SUCCESS, m_pusb->Ioctl(OS_USBIOCTL_BULKIN, nullptr, 0, data, sizeof(data), &moved, 0)) << c.szWhat;
  EXPECT_EQ(OS_STS_SUCCESS, m_pusb->Close(false, __FILE__, __LINE__));
  EXPECT_EQ(0u, m_pfnHandles());
}

// The bulk read's answer comes on OpenUSB's completion thread, and the
// disconnection's abort of the pipe makes it a cancel for its caller; the
// control request's answer comes on the caller's own thread.
INSTANTIATE_TEST_SUITE_P(Cases, UsbOpenHeldRequest,
                         testing::Values(HeldRequestCase{"BulkRead", OS_USBIOCTL_BULKIN, OS_STS_CANCELLED},
                                         HeldRequestCase{"ControlRead", OS_USBIOCTL_CONTROL, OS_STS_CONNECTION}),
                         [](const testing::TestParamInfo<HeldRequestCase>& a_info) {
                           return std::string(a_info.param.szWhat);
                         });

}  // namespace

// The lock file is named after the device's serial number in the common
// folder: a serial that the path joiner would split at a backslash names no
// lock file; the name begins with "usb", so no drive letter can lead it.
TEST(UsbLockFileName, ASerialTheJoinerWouldSplitNamesNoLockFile) {
  const struct {
    const char* szSerial;
    const char* szName;  // null: no name
  } cases[] = {
      {"SN1", "usb04b80001SN1.lock"},   {"a\\b", nullptr},  {"..\\..\\x", nullptr},
      {"a\\..\\REAL1", nullptr},        {"a/b", nullptr},   {"Q:x", "usb04b80001Q:x.lock"},
      {"C:", "usb04b80001C:.lock"},     {".hid", "usb04b80001.hid.lock"},
  };
  for (const auto& c : cases) {
    OsUsbFind find = {};
    find.lVid = 0x04b8;
    find.lPid = 0x0001;
    strcpy(find.szSerialNumber, c.szSerial);
    char name[320] = "";
    const bool named = OsUsbLockFileName(&find, name, sizeof name);
    EXPECT_EQ(c.szName != nullptr, named) << c.szSerial;
    if (named && c.szName) {
      EXPECT_STREQ(c.szName, name) << c.szSerial;
    }
  }
}
