// The facade as device code builds and uses it: construction in each monitor
// mode with its plug-and-play entry, Init with wires, OpenUSB, simulation and
// the library's simulation callback, and the road of a device library to its
// scanner under each scanner-service decision.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "os/os_cosmonitor.h"
#include "os/os_cosusbpnplist.h"
#include "os/os_cosxmltask.h"
#include "os/os_cosusbprobe.h"
#include "tests/os/test_cosusb_harness.h"

namespace {

class Facade : public DeviceAccessTest {
 protected:
  // The base runs first because the lines after it use m_dir and Cfg. TearDown goes the other way
  // round.
  void SetUp() override {
    DeviceAccessTest::SetUp();
    // One common folder: the plug-and-play list, the scanner service's lists
    // and its online file all live there.
    Cfg(OS_CFGTAG_ROOTCOMMONDIRECTORY, m_dir / "shared");
    m_devices = m_dir / "devices.txt";
    setenv("OPENUSB_SIM_DEVICES", m_devices.c_str(), 1);
  }
  void TearDown() override {
    // The variable belongs to the whole process, so without this line later tests would still be
    // pointed at this test's device file.
    unsetenv("OPENUSB_SIM_DEVICES");
    DeviceAccessTest::TearDown();
  }

  // False (and the test skipped) where OpenUSB cannot be put in place.
  bool WithOpenUsb(const std::string& a_devices) {
    std::string output;
    // Result 0 means OpenUSB is in place, and 2 or 3 means it cannot be had here and the output
    // becomes the skip reason. Any other result fails the test.
    int rc = InstallOpenUsb(&output);
    m_skip = rc == 2 || rc == 3 ? output : "";
    EXPECT_TRUE(rc == 0 || rc == 2 || rc == 3) << output;
    // The file is rewritten on each call, so an empty argument leaves no devices listed.
    testsupport::WriteFileText(m_devices, a_devices);
    return rc == 0;
  }

  std::string PnpListText() { return testsupport::ReadFileText(m_dir / "shared/pnp.list"); }

  static std::string List(const HarnessDevice& a_device) {
    return "<devicelist>" + HarnessDeviceElement(a_device) + "</devicelist>";
  }

  std::string m_devices;
  // The reason is kept here because GTEST_SKIP returns only from the function it stands in. It has
  // to be called in the test body, not in WithOpenUsb.
  std::string m_skip;
};

// The caller owns the returned facade. The device name dev1 and serial number 1001 are fixed, and
// the tests look for both in the plug-and-play entry.
COsUsb* Session(COsResource* a_posresource, const char* a_szFriendly, const char* a_szList = nullptr) {
  return new COsUsb(a_posresource, "dev1", a_szFriendly, "1001", false, OS_USBMONITORMODE_NONE, a_szList, nullptr,
                    nullptr, nullptr, false, nullptr, 0, false);
}

TEST_F(Facade, QueryFacadeHasLockFilesAndAProbeButNoEntry) {
  // The value 0 selects the legacy probe, so the outcome does not depend on whether a scanner
  // service happens to run on the machine.
  testsupport::ScopedEnv force("VSQ_FORCEPROBE", "0");
  COsUsb usb(nullptr, nullptr, nullptr, nullptr, true, OS_USBMONITORMODE_NONE, nullptr, nullptr, nullptr, nullptr,
             false, nullptr, 0, false);
  COsUsbImpl* body = BodyOf(&usb);
  ASSERT_NE(nullptr, body);
  OsUsbState* st = body->State();
  EXPECT_EQ(&usb, st->posusb);
  EXPECT_NE(nullptr, st->posfileDeviceLock);
  EXPECT_NE(nullptr, st->posfileThirdLock);
  EXPECT_NE(nullptr, st->posusbprobe);
  EXPECT_EQ(nullptr, st->posusbpnplist);
  EXPECT_EQ(nullptr, st->posmonitor);
  EXPECT_TRUE(st->blSkipClose);
  EXPECT_EQ(15u, st->u32TimeStamp);
  EXPECT_EQ(1, st->u16NetVersion);
  // The prepared lock requests carry the PC identifier the service keeps.
  std::string pcid = testsupport::ReadFileText(m_dir / "shared/vsscannerservice/filters/pcid.txt");
  // This has to stop the test: with an empty text the search for the identifier below would look
  // for "" and succeed on any request.
  ASSERT_FALSE(pcid.empty());
  std::string inquiry = st->posxmltaskLockInquiry->GetTaskBuffer();
  EXPECT_NE(std::string::npos, inquiry.find("resourcelock")) << inquiry;
  EXPECT_NE(std::string::npos, inquiry.find("getinquiry")) << inquiry;
  // Only the first 36 characters are the identifier. Whatever follows it in the file, such as a
  // line end, is not expected in the request.
  EXPECT_NE(std::string::npos, inquiry.find(pcid.substr(0, 36))) << inquiry;
  // Both requests are prepared during construction, and getinquiry must appear in the inquiry one
  // alone.
  EXPECT_EQ(std::string::npos, std::string(st->posxmltaskLock->GetTaskBuffer()).find("getinquiry"));
  // No device until Init: a time-out cannot be set yet.
  EXPECT_EQ(0, usb.SetTimeout(OS_USBPIPE_BULKIN, 5000));
  EXPECT_TRUE(Logged("usb>>> COsUsbImpl::SetTimeout: must call init first..."));
  // The check before an open reads the running library's configuration,
  // or in the test program the list Init kept.
  EXPECT_TRUE(body->Validate(nullptr));
  Cfg(OS_CFGTAG_APPLICATION, "/usr/bin/usbtst");
  EXPECT_TRUE(body->Validate(nullptr));
}

TEST_F(Facade, PlugAndPlayEntryFromTheConfigurationsFriendlyName) {
  testsupport::ScopedEnv force("VSQ_FORCEPROBE", "0");
  HarnessDevice other, wanted;
  other.szFriendlyName = "Scanner Zero";
  other.szVid = "0x1111";
  // The id is read as a number and written back in its shortest lower-case form, so 0x040A in the
  // configuration becomes 0x40a in the list.
  wanted.szVid = "0x040A";
  DeviceLibraryHarness library;
  ASSERT_TRUE(library.Install(m_dir / "system/model1",
                              "<devicelist>" + HarnessDeviceElement(other) + HarnessDeviceElement(wanted) +
                                  "</devicelist>"));
  COsResource resource;
  ASSERT_EQ(OS_STS_SUCCESS, resource.Open(library.Path().c_str(), "DEVICECONFIG", 0));
  struct Case {
    const char* szFriendly;
    bool blEntry;
  } cases[] = {{"Scanner One", true}, {"scanner one", false}};
  // The order matters. The log adds up over the test, so the matching name has to run first,
  // before the other one writes its "can't find friendly name" line. The second name differs only
  // in case, which is enough to miss.
  for (const Case& c : cases) {
    // The facade ends with each round. The second round expects no 0x40a in the list, so
    // destroying the first facade has to take its entry out again. A name that is not found still
    // yields a facade with a body, only without an entry.
    std::unique_ptr<COsUsb> usb(Session(&resource, c.szFriendly));
    ASSERT_NE(nullptr, BodyOf(usb.get())) << c.szFriendly;
    std::string pnp = PnpListText();
    EXPECT_EQ(c.blEntry, BodyOf(usb.get())->State()->posusbpnplist != nullptr) << c.szFriendly;
    EXPECT_EQ(c.blEntry, pnp.find("<vid>0x40a</vid>") != std::string::npos) << pnp;
    EXPECT_EQ(std::string::npos, pnp.find("0x1111")) << "the first element names another scanner";
    EXPECT_EQ(!c.blEntry, Logged("Bad device config (can't find friendly name)...<scanner one>")) << c.szFriendly;
    if (c.blEntry) {
      EXPECT_NE(std::string::npos, pnp.find("<devicefilename><![CDATA[dev1]]></devicefilename>")) << pnp;
      EXPECT_NE(std::string::npos, pnp.find("<serialnumber><![CDATA[1001]]></serialnumber>")) << pnp;
      EXPECT_EQ(OS_STS_SUCCESS, usb->IsResourceAvailable("dev1"));
    }
  }
  // The same id without its prefix reads the same.
  wanted.szVid = "40a";
  wanted.szFriendlyName = "Scanner Two";
  DeviceLibraryHarness second;
  ASSERT_TRUE(second.Install(m_dir / "system/model2", List(wanted)));
  second.Build("Scanner Two", "dev2", "2002");
  EXPECT_NE(std::string::npos, PnpListText().find("<vid>0x40a</vid>"));
}

TEST_F(Facade, MonitorModesBuildTheirMonitor) {
  testsupport::ScopedEnv force("VSQ_FORCEPROBE", "0");
  for (unsigned int mode = 1; mode <= 4; ++mode) {
    COsUsb usb(nullptr, nullptr, nullptr, nullptr, false, (EOSUSBMONITORMODE)mode, nullptr, "client", nullptr,
               nullptr, false, nullptr, 0, true);
    OsUsbState* st = BodyOf(&usb)->State();
    ASSERT_NE(nullptr, st->posmonitor) << mode;
    EXPECT_EQ((EOSUSBMONITORMODE)mode, st->posmonitor->Mode());
    EXPECT_NE(nullptr, st->posfileMonitor) << mode;
    // Mode 4 is the exception: it has a probe and a device lock file beside its monitor. Modes 1
    // to 3 have the monitor and its file only.
    EXPECT_EQ(mode == 4, st->posusbprobe != nullptr) << mode;
    EXPECT_EQ(mode == 4, st->posfileDeviceLock != nullptr) << mode;
    EXPECT_EQ(nullptr, st->posfileThirdLock) << mode;
    // Without a probe Init gives the facade a device of its own.
    EXPECT_EQ(OS_STS_SUCCESS, usb.Init(OS_USBWIRE_ETHER, nullptr, "<simulation>true</simulation>", nullptr));
    EXPECT_EQ(mode != 4, st->posusbinfo != nullptr) << mode;
    if (mode != 4) {
      // The answer is 120000 and not the 5000 passed in, so a caller cannot read its own request
      // back from the result. Before Init the same call gives 0.
      EXPECT_EQ(120000, usb.SetTimeout(OS_USBPIPE_BULKIN, 5000));
    }
  }
}

TEST_F(Facade, InitRefusesWiresOutsideTheMask) {
  testsupport::ScopedEnv force("VSQ_FORCEPROBE", "0");
  DeviceLibraryHarness library;
  ASSERT_TRUE(library.Install(m_dir / "system/model1", List(HarnessDevice())));
  COsUsb* usb = library.Build("Scanner One", "dev1", "1001");
  // 0 selects no wire, 18 is one above the last wire value, 17, and -1 has every bit set.
  for (int wires : {0, 18, -1}) {
    EXPECT_EQ(OS_STS_FAIL, library.Init(wires)) << wires;
    EXPECT_TRUE(Logged("usb>>> please specify one or more valid wires..." + std::to_string(wires)));
  }
  // The same facade accepts a good value after three refusals, so a failed Init does not use it
  // up. The mask is kept as given.
  EXPECT_EQ(OS_STS_SUCCESS, library.Init(17, "<simulation>true</simulation>"));
  EXPECT_EQ(17u, BodyOf(usb)->State()->u32WireMask);
}

TEST_F(Facade, SimulatedDeviceNeedsNoOpenUsbAndHandsTransfersToTheLibrary) {
  testsupport::ScopedEnv force("VSQ_FORCEPROBE", "0");
  DeviceLibraryHarness library;
  ASSERT_TRUE(library.Install(m_dir / "system/model1", List(HarnessDevice())));
  COsUsb* usb = library.Build("Scanner One", "dev1", "1001");
  ASSERT_EQ(OS_STS_SUCCESS,
            library.Init(OS_USBWIRE_USB, "<simulation>true</simulation><mdl>model1</mdl>"));
  OsUsbState* st = BodyOf(usb)->State();
  EXPECT_EQ(nullptr, st->popenusb);
  EXPECT_FALSE(Logged("new COpenUsb"));
  for (unsigned int pipe = 1; pipe <= 12; ++pipe) EXPECT_NE(nullptr, st->apfnCallback[pipe][5]) << pipe;

  OsUsbFind find = {};
  ASSERT_EQ(OS_STS_SUCCESS, usb->FindFirstConnected(&find, "models"));
  EXPECT_STREQ("model1", find.szModelName);
  // The simulated device reports sixteen zeros, not the 1001 the facade was built with.
  EXPECT_STREQ("0000000000000000", find.szSerialNumber);
  EXPECT_STREQ("USBSCAN/2.0", usb->GetWire(&find));
  EXPECT_TRUE(st->blSimulation);

  // A transfer of the simulated device reaches the library's callback.
  auto calls = reinterpret_cast<int (*)()>(library.Library()->SharedLibraryGetProc(
      "DeviceLibSimulationCalls", OS_FILE_THIS_LIBRARY, OS_FILE_MANGLE_NONE));
  ASSERT_NE(nullptr, calls);
  unsigned char data[8] = {};
  unsigned long returned = 0;
  EXPECT_EQ(OS_STS_SUCCESS, BodyOf(usb)->DeviceIoSimulation(1, OS_USBPIPE_BULKIN, 0, nullptr, 0, data, sizeof data,
                                                            &returned, 0, nullptr, nullptr));
  // The counter stands at exactly 1, so neither Init nor the searches above raised it.
  EXPECT_EQ(1, calls());
  // The transfer reports all 8 bytes of the buffer as returned.
  EXPECT_EQ(sizeof data, returned);

  // A second Init keeps the first list: only the first registered.
  HarnessDevice other;
  other.szModel = "model9";
  std::string otherList = List(other);
  EXPECT_EQ(OS_STS_SUCCESS, usb->Init(OS_USBWIRE_USB, otherList.c_str(), nullptr, library.Library()));
  // FindFirstConstraint walks the configured list, not the devices present, which is why its
  // record says disconnected although FindFirstConnected succeeded before.
  ASSERT_EQ(OS_STS_SUCCESS, usb->FindFirstConstraint(&find));
  EXPECT_STREQ("model1", find.szModelName);
  EXPECT_EQ(OS_USBCONNECTION_DISCONNECTED, find.eosusbconnection);
  // The end of the list after one item shows that model9 was neither swapped in nor appended. The
  // second Init still answered success, so its result does not tell a caller that the new list was
  // ignored.
  EXPECT_EQ(OS_STS_NO_SUCH_ITEM, usb->FindNextConstraint(&find));
}

TEST_F(Facade, SimulationWithoutTheLibrarysCallbackIsRefused) {
  testsupport::ScopedEnv force("VSQ_FORCEPROBE", "0");
  std::string list = List(HarnessDevice());
  const char* config = "<simulation>once</simulation>";
  {
    COsUsb usb(nullptr, nullptr, nullptr, nullptr, true, OS_USBMONITORMODE_NONE, list.c_str(), nullptr, nullptr,
               nullptr, false, nullptr, 0, false);
    // This file object has loaded nothing. Passing it is refused, while passing no library at all
    // is accepted for a simulation in the monitor-mode test.
    COsFile empty;
    EXPECT_EQ(OS_STS_FAIL, usb.Init(OS_USBWIRE_USB, list.c_str(), "<simulation>true</simulation>", &empty));
    EXPECT_TRUE(Logged("usb>>> osfile provided, but no library loaded..."));
  }
  // A second facade is built so that the failed Init above cannot influence this one.
  COsUsb usb(nullptr, nullptr, nullptr, nullptr, true, OS_USBMONITORMODE_NONE, list.c_str(), nullptr, nullptr,
             nullptr, false, nullptr, 0, false);
  COsFile other;
  ASSERT_EQ(OS_STS_SUCCESS,
            other.SharedLibraryLoad(BuiltBesideDriver("sim/openusb/libopenusb.so").c_str(), OS_FILEOPEN_CREATE,
                                    nullptr, 0));
  EXPECT_EQ(OS_STS_FAIL, usb.Init(OS_USBWIRE_USB, list.c_str(), config, &other))
      << "a simulation that once uses the first model still needs the callback";
  EXPECT_TRUE(Logged("usb>>> SimulationCallback not found..."));
}

// ---------------------------------------------------------------------------
// A device library's road to its scanner under each decision.

class LibraryRoad : public Facade {
 protected:
  // The facade built, registered, initialised and finding its scanner.
  void Road(const HarnessDevice& a_device, const char* a_szModel, const char* a_szSerial, const char* a_szFileName,
            EOSUSBCONNECTION a_eosusbconnection = OS_USBCONNECTION_CONNECTED) {
    // A failed ASSERT leaves only this function, so the calling test still goes on to its own log
    // check. The library object is local, and the facade is not used after the function ends.
    DeviceLibraryHarness library;
    ASSERT_TRUE(library.Install(m_dir / "system/model1", List(a_device)));
    COsUsb* usb = library.Build(a_device.szFriendlyName.c_str(), "dev1", "1001");
    ASSERT_NE(nullptr, BodyOf(usb));
    // The entry is already in the list before Init is called, so registration belongs to
    // construction.
    EXPECT_NE(std::string::npos, PnpListText().find("<![CDATA[Scanner One]]>")) << "the entry is registered";
    ASSERT_EQ(OS_STS_SUCCESS, library.Init());
    OsUsbFind find = {};
    ASSERT_EQ(OS_STS_SUCCESS, usb->FindFirstConnected(&find, "models")) << LogText();
    EXPECT_EQ(OS_USBWIRE_USB, find.eosusbwire);
    EXPECT_STREQ("models", find.szGroup);
    EXPECT_STREQ(a_szModel, find.szModelName);
    // These are the ids of the default HarnessDevice. The legacy test writes the same pair as
    // "device 0040 0101" in its device file.
    EXPECT_EQ(0x40, find.lVid);
    EXPECT_EQ(0x101, find.lPid);
    EXPECT_STREQ(a_szSerial, find.szSerialNumber);
    EXPECT_STREQ(a_szFileName, find.szDeviceFileName);
    // The search can succeed for an entry marked disconnected, so callers must read this field and
    // not take the result of FindFirstConnected for it.
    EXPECT_EQ(a_eosusbconnection, find.eosusbconnection);
    EXPECT_EQ(0x400000u, find.sizetMaxChunkSize) << "no open description yet: no sixth pipe";
    EXPECT_STREQ("USBSCAN/2.0", usb->GetWire(&find));
    // A null record is allowed after a search and gives the same wire text.
    EXPECT_STREQ("USBSCAN/2.0", usb->GetWire(nullptr));

    size_t needed = 0;
    // The size is asked for first, with no buffer. The answer, 8192, is room enough and not the
    // exact length; the second call reports what was written, the text and its terminator.
    EXPECT_EQ(OS_STS_SUCCESS, BodyOf(usb)->GetDeviceInfo(nullptr, 0, &needed));
    EXPECT_EQ(8192u, needed);
    std::vector<unsigned char> info(needed);
    size_t written = 0;
    EXPECT_EQ(OS_STS_SUCCESS, BodyOf(usb)->GetDeviceInfo(info.data(), info.size(), &written));
    std::string text(reinterpret_cast<char*>(info.data()));
    EXPECT_EQ(text.size() + 1, written);
    EXPECT_EQ(0u, text.find("<device>")) << text;
    EXPECT_NE(std::string::npos, text.find("\n\t<model><![CDATA[" + std::string(a_szModel) + "]]></model>")) << text;
    std::string path = m_dir / "deviceinfo.xml";
    testsupport::WriteFileText(path, text);
    std::string output;
    // xmllint returns 0 only when the text is well-formed XML, so a value that is not properly
    // enclosed would show here.
    EXPECT_EQ(0, testsupport::RunProgram({"xmllint", "--noout", path}, &output)) << output << text;
  }
};

TEST_F(LibraryRoad, LegacyProbeFindsTheOpenUsbDevice) {
  testsupport::ScopedEnv force("VSQ_FORCEPROBE", "0");
  if (!WithOpenUsb("device 1234 0001\ndevice 0040 0101\nserial 1001\n")) GTEST_SKIP() << m_skip;
  // The device file lists another scanner first, and the probe has to pass over it. This road
  // reports sixteen zeros as serial number, even though the file says 1001, and gives no device
  // file name.
  Road(HarnessDevice(), "model1", "0000000000000000", "");
  EXPECT_TRUE(Logged("usbpnp>>> vsscannerservice ForceProbe=0, legacy path..."));
}

TEST_F(LibraryRoad, PlugAndPlayListProbeFindsTheRegisteredEntry) {
  testsupport::ScopedEnv force("VSQ_FORCEPROBE", "1");
  // OpenUSB lists no device here, so what the search finds can only come from the plug-and-play
  // list.
  if (!WithOpenUsb("")) GTEST_SKIP() << m_skip;
  // The list carries no entry state, and the registered entry it is merged
  // with says "not connected".
  Road(HarnessDevice(), "model1", "1001", "dev1", OS_USBCONNECTION_DISCONNECTED);
  EXPECT_TRUE(Logged("usbpnp>>> vsscannerservice ForceProbe=1, force pnp.list path..."));
}

TEST_F(LibraryRoad, ScannerServiceListProbeFindsTheServicesDevice) {
  testsupport::ScopedEnv force("VSQ_FORCEPROBE", nullptr);
  if (!WithOpenUsb("")) GTEST_SKIP() << m_skip;
  // The process id in the name keeps test programs that run at the same time from reaching each
  // other's service.
  std::string name = "vsqsvc" + std::to_string(getpid());
  Cfg(OS_CFGTAG_SERVICENAME, name, OS_CFGSECTION_BRAND);
  testsupport::ChildProcess service;
  // The service has to be running before Road builds the facade, because with no forced value the
  // probe goes by whether it finds one.
  ASSERT_TRUE(StartScannerService(&service, InstallScannerService(m_dir / "system"), Lists(), name,
                                  m_dir / "service.out"))
      << testsupport::ReadFileText(m_dir / "service.out");
  HarnessDevice device;
  device.blUseNewPnpList = true;
  Road(device, "model1", "1001", "");
  EXPECT_TRUE(Logged("usbpnp>>> vsscannerservice is running..."));
}

// ---------------------------------------------------------------------------

TEST_F(Facade, FacadeThreadDestroyedWhileItsMonitorFiresOnAPnpListChange) {
  testsupport::ScopedEnv force("VSQ_FORCEPROBE", "1");
  // The monitor watches the shared common folder's list.
  DeviceLibraryHarness library;
  ASSERT_TRUE(library.Install(m_dir / "system/model1", List(HarnessDevice())));
  // Whether the monitor is busy at the moment of destruction is a matter of timing, so the same
  // sequence runs three times, each with a new facade.
  for (int round = 0; round < 3; ++round) {
    COsUsb* usb = library.Build("Scanner One", "dev1", "1001");
    // The probe belongs to the facade and must not be used after library.Destroy below.
    COsUsbProbe* probe = BodyOf(usb)->Probe();
    ASSERT_NE(nullptr, probe);
    ASSERT_TRUE(probe->MonitorStart());
    EXPECT_TRUE(probe->MonitorStart()) << "a second start starts nothing";
    std::atomic<bool> stop{false};
    std::thread writer([&stop] {
      // With 2 ms per entry the 400 rounds last at least 800 ms, far longer than the 60 ms wait
      // below, so entries are still being written when the facade goes. The bound ends the thread
      // even if stop were never set.
      for (int i = 0; !stop && i < 400; ++i) {
        std::string name = "w" + std::to_string(i);
        PnpDevice device;
        device.szName = name.c_str();
        // The scanner itself has product id 0x101, so these entries change the list without
        // describing it.
        device.lPid = 0x102;
        std::string entry = PnpEntryOf(device);
        COsUsbPnpList list(nullptr, entry.c_str(), nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    // Destroy must come before stop is set. The other way round the list would be quiet by then
    // and the facade would end with nothing for its monitor to react to.
    library.Destroy();
    stop = true;
    // The thread refers to stop, a local of this round, so it has to finish before the round ends.
    writer.join();
  }
  // Without this check the test could pass with a monitor that never noticed a change, and the
  // destruction would have met no activity.
  EXPECT_TRUE(Logged("usbpnp>>> pnp.list update detected")) << "the monitor probed on a change";
}

}  // namespace
