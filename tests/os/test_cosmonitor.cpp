// The device monitor: the service's wire mask, its filter load, the filter
// operations, its start and stop, and the facade's entry points.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "os/os_cosdevicelist.h"
#include "os/os_cosfile.h"
#include "os/os_cosmonitor.h"
#include "os/os_cosmonitoronline.h"
#include "os/os_cosusb.h"
#include "os/os_cosusbimpl.h"
#include "tests/os/test_cosmonitor_support.h"
#include "tests/support/thread_ends.h"

namespace {

// Tests the device monitor both directly, as a COsMonitor in service mode, and through the COsUsb
// facade. The constructor does much of the work: it reads the installed models, the filter files
// and VSQ_MONITORMASK, then writes its answer to the reply buffer, so a test prepares all of these
// before it builds the monitor. MonitorStart and MonitorStop then run the sources the wire mask
// allows and manage the files in the lists folder. Results are read from the reply, the monitor's
// lists, the files on disk and the log.
const char kSuccess[] = "\t<reportstatus>\n\t\t<status>success</status>\n\t</reportstatus>\n";
// The replies are compared as whole strings, so the tabs and line ends are part of what is
// checked.
const char kNotConfigured[] = "\t<reportstatus>\n\t\t<status>notconfigured</status>\n\t</reportstatus>\n";
const char kUninstall[] = "\t<reportstatus>\n\t\t<status>uninstall</status>\n\t</reportstatus>\n";

class Monitor : public MonitorTest {
 protected:
  // A service monitor, as the service program builds it.
  COsMonitor* Service(bool a_blSkip = false) {
    // Emptied before each construction, so that the answer to an earlier monitor in the same test
    // can't pass for this one's.
    m_reply[0] = 0;
    // The caller owns the monitor and deletes it. The reply buffer is a member of the fixture and
    // therefore outlives the monitors a test creates. The last argument makes the filter load skip
    // the filter files.
    return new COsMonitor(OS_USBMONITORMODE_SERVICE, nullptr, nullptr, nullptr, nullptr, false, m_reply,
                          sizeof m_reply, true, a_blSkip);
  }

  int FilterCount(COsMonitor* a_pmonitor) {
    int count = 0;
    COsDeviceList* list = a_pmonitor->FilterList();
    for (OsUsbFind* p = list->LinkGetFirstAndLock("t", __FILE__, __LINE__, true); p; p = list->LinkGetNext(p))
      ++count;
    // The list is unlocked even when it was empty and the first call returned null.
    list->LinkUnlock();
    return count;
  }

  bool InLists(const std::string& a_name) { return testsupport::FileExists(Lists() + "/" + a_name); }

  char m_reply[512];
};

TEST_F(Monitor, WireMaskFollowsConfigurationPlatformAndInstalledModels) {
  // Bit 1 is USB and survives the platform's rule. A value that forces the mask loses only its bit
  // 8, so 15 becomes 7 and 8 becomes 0; if no installed model needs the network, 15 falls to 1.
  struct Case {
    const char* szEnv;
    bool blNetworkModel;
    uint32_t u32Mask;
  } cases[] = {
      {nullptr, true, 1},   // the coded default, cut to USB on this platform
      {"15", true, 7},      // forced: bit 8 goes, the rest stays
      {"15", false, 1},     // forced, but nothing installed needs the network
      {"8", true, 0},       // forced to nothing
      {"6", true, 1},       // not forced: the platform's rule
      {"9", true, 1},
  };
  for (const Case& c : cases) {
    // A null szEnv is the case in which the variable is not set.
    testsupport::ScopedEnv mask("VSQ_MONITORMASK", c.szEnv);
    std::string network = m_dir / "system/netmodel";
    if (c.blNetworkModel)
      ASSERT_TRUE(InstallModel("netmodel", ModelKind::kNetwork));
    else
      testsupport::RunProgram({"rm", "-rf", network}, nullptr);
    // InitialWireMask is static and evaluates the environment and the installed models at the
    // call, so the cases need no monitor.
    EXPECT_EQ(c.u32Mask, COsMonitor::InitialWireMask()) << (c.szEnv ? c.szEnv : "(unset)") << c.blNetworkModel;
    // The need for the network follows from the installed models and not from the mask: with "8"
    // the mask is 0, yet the network still counts as needed.
    EXPECT_EQ(c.blNetworkModel, COsMonitor::IsNetworkNeeded());
  }
  EXPECT_TRUE(Logged("usbpnp>>> USB only (Linux/Mac restriction)..."));
  EXPECT_TRUE(Logged("usbpnp>>> ForceMonitorMask forced to 0x7..."));
  EXPECT_TRUE(Logged("usbpnp>>> USB only (we didn't detect any network capable scanners)..."));
}

TEST_F(Monitor, ServiceKeepsNetworkSourcesOnlyForFiltersThatNeedThem) {
  ASSERT_TRUE(InstallModel("model1", ModelKind::kService));
  ASSERT_TRUE(InstallModel("netmodel", ModelKind::kNetwork));
  std::string staticip =
      "<devicelist><device><group>models</group><devicetype>adf</devicetype><folder>model1</folder>"
      "<vsscannerservice>true</vsscannerservice><staticip><vid>0x40</vid>"
      "<pid>0x201</pid><ipv4>10.0.0.9</ipv4></staticip></device></devicelist>";
  struct Case {
    const char* szMask;
    const char* szFilter;
    uint32_t u32Mask;
    bool blStaticThread;
  } cases[] = {
      {"15", nullptr, 5, false},                 // USB filters only: no mDNS, no static-IP thread
      {"15", "static", 5, true},                 // a static-IP filter brings its thread object
      {"9", "static", 1, false},                 // ... but not with mask 1
  };
  for (const Case& c : cases) {
    testsupport::ScopedEnv mask("VSQ_MONITORMASK", c.szMask);
    // The file is rewritten before each construction because the constructor is what loads it.
    WriteFilter("model1.filter", c.szFilter ? staticip : UsbFilter("model1"));
    COsMonitor* monitor = Service();
    EXPECT_TRUE(monitor->IsValid());
    EXPECT_STREQ(kSuccess, m_reply);
    EXPECT_EQ(c.u32Mask, monitor->WireMask()) << c.szMask;
    // The global copy of the mask must agree with the monitor's own.
    EXPECT_EQ(c.u32Mask, g_u32OsMonitorWireMask.load());
    // The thread object exists as soon as the monitor is built; its thread is not waited for until
    // the start.
    EXPECT_EQ(c.blStaticThread, monitor->StaticipThread() != nullptr) << c.szMask;
    // Service() passes null pointers to the constructor, and the monitor ends up with its own
    // static callback.
    EXPECT_EQ(&COsMonitor::MonitorCallbackLaunchpad, monitor->Callback());
    if (c.blStaticThread) {
      // The start waits for the static-IP thread to run; the destruction
      // stops it.
      EXPECT_TRUE(monitor->MonitorStart(false));
      monitor->MonitorStop();
    }
    delete monitor;
  }
}

// A static-IP thread that ended before it reported itself running (it died
// at once): the service's start answers failure instead of waiting for it
// for ever.
TEST_F(Monitor, AServiceStartWhoseStaticIpThreadDiedBeforeItsReportFails) {
  ASSERT_TRUE(InstallModel("model1", ModelKind::kService));
  ASSERT_TRUE(InstallModel("netmodel", ModelKind::kNetwork));
  WriteFilter("model1.filter",
              "<devicelist><device><group>models</group><devicetype>adf</devicetype><folder>model1</folder>"
              "<vsscannerservice>true</vsscannerservice><staticip><vid>0x40</vid>"
              "<pid>0x201</pid><ipv4>10.0.0.9</ipv4></staticip></device></devicelist>");
  // The mask must let network sources through; with a mask of 1 there would be no static-IP thread
  // to die.
  testsupport::ScopedEnv mask("VSQ_MONITORMASK", "15");
  COsMonitor* monitor = Service();
  ASSERT_NE(nullptr, monitor->StaticipThread());
  {
    testsupport::ProcedureDies dies("staticipmonitor");
    EXPECT_FALSE(testsupport::ReturnsWithin<bool>("the service's start", [&] { return monitor->MonitorStart(false); }));
    // Exactly one thread death ties the failed start to the static-IP thread and not to some other
    // cause.
    EXPECT_EQ(1, dies.Died());
  }
  // The stop is called after the failed start as well, before the monitor is deleted.
  monitor->MonitorStop();
  delete monitor;
}

TEST_F(Monitor, FilterLoadAnswersWithItsThreeReplies) {
  // No filter, one model that uses the service.
  ASSERT_TRUE(InstallModel("model1", ModelKind::kService));
  // A list left over from an earlier run. Building the monitor must delete it even though there is
  // no filter to load.
  testsupport::WriteFileText(m_dir / "shared/vsscannerservice/lists/old.pnp.list", "x");
  COsMonitor* monitor = Service();
  EXPECT_STREQ(kNotConfigured, m_reply);
  EXPECT_TRUE(monitor->IsValid());
  // A model that uses the service is installed, so the online marker is created although no filter
  // is configured yet. The uninstall case below has none.
  EXPECT_NE(nullptr, monitor->Online());
  EXPECT_EQ(0, FilterCount(monitor));
  EXPECT_FALSE(InLists("old.pnp.list"));
  delete monitor;

  // A filter present but skipped: the same as none.
  WriteFilter("model1.filter", UsbFilter("model1"));
  // The filter file is on disk this time, so the empty filter list can only come from the skip
  // argument.
  monitor = Service(true);
  EXPECT_STREQ(kNotConfigured, m_reply);
  EXPECT_EQ(0, FilterCount(monitor));
  delete monitor;

  // Loaded: its model's list exists, empty.
  monitor = Service();
  EXPECT_STREQ(kSuccess, m_reply);
  EXPECT_EQ(1, FilterCount(monitor));
  // The folder comes from the filter that was just loaded and takes the first slot of the folder
  // table.
  EXPECT_STREQ("model1", monitor->Folder(0));
  EXPECT_TRUE(InLists("model1.pnp.list"));
  EXPECT_EQ("", testsupport::ReadFileText(Lists() + "/model1.pnp.list"));
  // The scanners the service looks for come from the installed library.
  OsUsbFind* supported = monitor->SupportedList()->LinkGetFirstAndLock("t", __FILE__, __LINE__, true);
  ASSERT_NE(nullptr, supported);
  EXPECT_STREQ("model1", supported->szFolder);
  EXPECT_EQ(0x201, supported->lPid);
  // The record is still part of the locked list, so its fields are read before the lock is given
  // up.
  monitor->SupportedList()->LinkUnlock();
  delete monitor;
}

TEST_F(Monitor, WithoutAModelThatUsesTheServiceTheLoadAsksForUninstall) {
  ASSERT_TRUE(InstallModel("model2", ModelKind::kNoService));
  ASSERT_TRUE(InstallModel("model3", ModelKind::kNoDeviceEvent));
  // Skipping the filters makes no difference here: the uninstall answer depends on the installed
  // models, and neither of these two uses the service.
  for (bool skip : {false, true}) {
    COsMonitor* monitor = Service(skip);
    EXPECT_STREQ(kUninstall, m_reply);
    EXPECT_EQ(nullptr, monitor->Online()) << "no online marker without filters to serve";
    EXPECT_FALSE(monitor->IsValid());
    // Starting does not depend on IsValid, which has just answered false.
    EXPECT_TRUE(monitor->MonitorStart(false)) << "the sources the mask allows still start";
    EXPECT_FALSE(InLists("online"));
    monitor->MonitorStop();
    delete monitor;
  }
  EXPECT_TRUE(Logged("usbpnp>>> FilterLoad failed...<\t<reportstatus>"));
}

TEST_F(Monitor, StaleFiltersGoWithTheirModelsFilesOnly) {
  ASSERT_TRUE(InstallModel("model1", ModelKind::kService));
  ASSERT_TRUE(InstallModel("model2", ModelKind::kNoService));
  ASSERT_TRUE(InstallModel("model3", ModelKind::kNoDeviceEvent));
  ASSERT_TRUE(InstallModel("model4", ModelKind::kService));
  // mkdir creates one level at a time, so the parent folder comes first.
  mkdir((m_dir / "root/model4").c_str(), 0755);
  mkdir((m_dir / "root/model4/device").c_str(), 0755);
  testsupport::WriteFileText(m_dir / "root/model4/device/const.ini", "[dsidentity]\nForceProbe=0\n");
  WriteFilter("model1.filter", UsbFilter("model1"));
  WriteFilter("model1.pi", "keep");
  WriteFilter("model2.filter", UsbFilter("model2"));
  // model2 does not use the service, so its filter is stale, and the other files with its base
  // name are deleted along with it.
  WriteFilter("model2.inquiry", "stale");
  WriteFilter("model3.filter", UsbFilter("model3"));
  WriteFilter("vsq_x.old.filter", UsbFilter("vsq_x"));
  // The base name runs up to the last dot: vsq_x.old.filter takes vsq_x.old.pi with it, while
  // vsq_x.buttons belongs to another base name and stays.
  WriteFilter("vsq_x.old.pi", "stale");
  WriteFilter("vsq_x.buttons", "keep");
  WriteFilter("model4.filter", UsbFilter("model4"));
  // Taken as a pattern, this name would match the other filters too. The load skips it as no model
  // name, so it neither deletes anything nor counts as a second filter for model1.
  WriteFilter("*.filter", UsbFilter("model1"));
  COsMonitor* monitor = Service();
  EXPECT_STREQ(kSuccess, m_reply);
  for (const char* kept : {"model1.filter", "model1.pi", "vsq_x.buttons", "model4.filter", "*.filter"})
    EXPECT_TRUE(testsupport::FileExists(Filters() + "/" + kept)) << kept;
  for (const char* gone : {"model2.filter", "model2.inquiry", "model3.filter", "vsq_x.old.filter", "vsq_x.old.pi"})
    EXPECT_FALSE(testsupport::FileExists(Filters() + "/" + gone)) << gone;
  EXPECT_EQ(1, FilterCount(monitor)) << "model1's only: ForceProbe 0 keeps model4's file but loads nothing";
  EXPECT_FALSE(InLists("model4.pnp.list"));
  EXPECT_TRUE(Logged("usbpnp>>> vsscannerservice is ignoring this scanner: ForceProbe=0 in <model4>"));
  EXPECT_TRUE(Logged("not a model name, skipped...<*.filter>"));
  delete monitor;
}

TEST_F(Monitor, FilterAddRecordsFoldersUpToTheTableAndRemoveKeepsThem) {
  ASSERT_TRUE(InstallModel("model1", ModelKind::kService));
  COsMonitor* monitor = Service();
  // Runs one past the table, from f0 to f128, which makes 129 filters for 128 folder slots. The
  // ids run from 0x100 to 0x228, so each filter has its own.
  for (int i = 0; i <= COsMonitor::kFolderTableSize; ++i)
    ASSERT_TRUE(monitor->FilterAdd(UsbFilter("f" + std::to_string(i), "0x" + std::to_string(100 + i)).c_str()));
  // A full folder table does not stop the load: the 129th filter is in the list even though its
  // folder is not recorded.
  EXPECT_EQ(COsMonitor::kFolderTableSize + 1, FilterCount(monitor));
  EXPECT_STREQ("f0", monitor->Folder(0));
  EXPECT_STREQ("f127", monitor->Folder(127));
  EXPECT_STREQ("", monitor->Folder(128)) << "the 129th folder is not recorded";
  // A folder named again takes no second slot.
  ASSERT_TRUE(monitor->FilterAdd(UsbFilter("f0", "0x99").c_str()));
  EXPECT_STREQ("f1", monitor->Folder(1));

  monitor->FilterRemove(UsbFilter("f0", "0x100").c_str());
  // 129 filters, plus the second one for f0, minus the one just removed, is 129 again. The removal
  // took the filter with id 0x100 and left the one with 0x99 in the same folder.
  EXPECT_EQ(COsMonitor::kFolderTableSize + 1, FilterCount(monitor));
  EXPECT_STREQ("f0", monitor->Folder(0)) << "the folder stays recorded";
  // Null removes all the filters at once.
  monitor->FilterRemove(nullptr);
  EXPECT_EQ(0, FilterCount(monitor));
  // The closing devicelist tag is missing, so the text can't be parsed. FilterAdd answers false
  // and logs the whole text.
  const char* broken = "<devicelist><vsscannerservice>true</vsscannerservice>";
  EXPECT_FALSE(monitor->FilterAdd(broken));
  EXPECT_TRUE(Logged(std::string("usbpnp>>> Load failed...<") + broken + ">"));
  delete monitor;
}

TEST_F(Monitor, FilterGetReadsThisModelsFilter) {
  COsUsb usb(nullptr, nullptr, nullptr, nullptr, false, OS_USBMONITORMODE_ONLINE, nullptr, nullptr, nullptr, nullptr,
             false, nullptr, 0, false);
  // With a monitor but no filter file the answer is an empty string; without a monitor it is null,
  // as the facade test below shows.
  EXPECT_STREQ("", usb.MonitorConfigureGet());
  WriteFilter("model1.filter", UsbFilter("model1"));
  // The file was written after the monitor was built, so the text is read at the call and not kept
  // from the construction.
  EXPECT_EQ(UsbFilter("model1"), usb.MonitorConfigureGet());
  // Too long for the monitor's buffer: empty rather than cut.
  WriteFilter("model1.filter", std::string(9000, 'x'));
  EXPECT_STREQ("", usb.MonitorConfigureGet());
}

TEST_F(Monitor, ServiceStartAndStopOwnTheListFiles) {
  ASSERT_TRUE(InstallModel("model1", ModelKind::kService));
  WriteFilter("model1.filter", UsbFilter("model1"));
  // The value 8 leaves a mask of 0, so no source is created and the start and stop act on the
  // files alone.
  testsupport::ScopedEnv mask("VSQ_MONITORMASK", "8");
  mkdir((m_dir / "shared/vsscannerservice").c_str(), 0755);
  mkdir(Lists().c_str(), 0755);
  // Leftovers of an earlier run, which are expected to be gone once the monitor has started.
  for (const char* name : {"usb.list", "net.list", "nic.list", "model9.events"})
    testsupport::WriteFileText(Lists() + "/" + name, "old");
  char reply[512] = "";
  {
    COsUsb usb(nullptr, nullptr, nullptr, nullptr, false, OS_USBMONITORMODE_SERVICE, nullptr, nullptr, nullptr,
               nullptr, false, reply, sizeof reply, false);
    // The reply is already there after the construction; MonitorStart is not needed for it.
    EXPECT_STREQ(kSuccess, reply);
    EXPECT_FALSE(InLists("online")) << "not online before the start";
    EXPECT_EQ(OS_STS_SUCCESS, usb.MonitorStart(false));
    for (const char* name : {"usb.list", "net.list", "nic.list", "model9.events"}) EXPECT_FALSE(InLists(name)) << name;
    EXPECT_TRUE(InLists("online"));
    // The start clears old lists but leaves the one that the filter load has just made.
    EXPECT_TRUE(InLists("model1.pnp.list"));
    // The start arms the list writer and the stop disarms it; this flag is what
    // COsDeviceList::UpdateFile depends on.
    EXPECT_TRUE(s_blOsDeviceListUpdateFileArmed);
    COsMonitor* monitor = usb.Body()->State()->posmonitor;
    EXPECT_EQ(nullptr, monitor->UsbSource()) << "mask 8: no source";
    EXPECT_TRUE(monitor->Online()->IsOnline());
    usb.MonitorUserChanged("true", "7", "alice");
    EXPECT_STREQ("true", usb.Body()->State()->szMonitorLoggedIn);
    // The value is not stored as given: "yes" is not "true" and ends up as "false".
    usb.MonitorUserChanged("yes", "7", "alice");
    EXPECT_STREQ("false", usb.Body()->State()->szMonitorLoggedIn);
    usb.MonitorStop();
    EXPECT_FALSE(s_blOsDeviceListUpdateFileArmed);
    for (const char* name : {"online", "model1.pnp.list"}) EXPECT_FALSE(InLists(name)) << name;
    // The stop ends the online state but keeps the monitor, which lives until usb goes out of
    // scope.
    EXPECT_FALSE(monitor->Online()->IsOnline());
    // A late write finds the writer disarmed.
    COsDeviceList list;
    // An update that arrives after the stop must not create a file again in the lists folder that
    // was just cleaned up.
    COsDeviceList::UpdateFile("usb.list", &list, nullptr, nullptr, nullptr, false, false, "t", __LINE__);
    EXPECT_FALSE(InLists("usb.list"));
    EXPECT_TRUE(Logged("usbpnp>>> COsDeviceList::UpdateFile: disarmed...<usb.list>"));
  }
}

TEST_F(Monitor, FacadeEntryPointsWithoutAMonitor) {
  testsupport::ScopedEnv force("VSQ_FORCEPROBE", "0");
  COsUsb usb(nullptr, nullptr, nullptr, nullptr, true, OS_USBMONITORMODE_NONE, nullptr, nullptr, nullptr, nullptr,
             false, nullptr, 0, false);
  // With no monitor there is nothing to start, and that counts as success. The calls that would
  // return or change a configuration answer null, false or OS_STS_FAIL instead.
  EXPECT_EQ(OS_STS_SUCCESS, usb.MonitorStart(false));
  EXPECT_TRUE(Logged("m_posmonitor is NULL..."));
  usb.MonitorStop();
  EXPECT_EQ(nullptr, usb.MonitorGetSnapshot(true, true, OS_USBWIRE_USB));
  EXPECT_EQ(nullptr, usb.MonitorConfigureGet());
  EXPECT_EQ(OS_STS_FAIL, usb.MonitorConfigureSet(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(nullptr, usb.MonitorConfigureNicsGet());
  EXPECT_FALSE(usb.MonitorConfigureNicsSet(nullptr, nullptr));
  // Neither a monitor nor a list is given, so there is nothing to walk and the answer is null.
  EXPECT_EQ(nullptr, usb.MonitorLinkGetFirstAndLock("t", __FILE__, __LINE__, nullptr));
  EXPECT_TRUE(Logged("m_posusbimpl is null..."));
  COsDeviceList* list = new COsDeviceList();
  OsUsbFind record = {};
  record.lVid = 0x40;
  list->LinkCreate(&record);
  // A list passed in by the caller can be walked without a monitor.
  OsUsbFind* first = usb.MonitorLinkGetFirstAndLock("t", __FILE__, __LINE__, list);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(0x40, first->lVid);
  // The list holds one record, so there is no next one.
  EXPECT_EQ(nullptr, usb.MonitorLinkGetNext(list, first));
  usb.MonitorLinkUnlock(list);
  // Takes the address of the pointer so that it can set it to null. The second call below then
  // gets a null pointer and must accept it.
  usb.MonitorFreeSnapshot(&list);
  EXPECT_EQ(nullptr, list);
  usb.MonitorFreeSnapshot(&list);
}

TEST_F(Monitor, FilterClientDeletesItsNetFile) {
  WriteFilter("model1.net", "x");
  // In filter mode the filter is passed as text to the constructor; no model1.filter file is
  // written, and yet one filter is counted below.
  COsUsb usb(nullptr, nullptr, nullptr, nullptr, false, OS_USBMONITORMODE_FILTER, UsbFilter("model1").c_str(),
             nullptr, nullptr, nullptr, false, nullptr, 0, false);
  COsMonitor* monitor = usb.Body()->State()->posmonitor;
  EXPECT_EQ(1, FilterCount(monitor));
  // The old .net file is already gone after the construction, before the start.
  EXPECT_FALSE(testsupport::FileExists(Filters() + "/model1.net"));
  EXPECT_EQ(OS_STS_SUCCESS, usb.MonitorStart(false));
}

}  // namespace
