// A client's filter-setting handshake with the scanner service, played here
// by a thread that rewrites the model's PnP list when the filter changes
// and answers the pairing status.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "os/os_cosmonitor.h"
#include "tests/os/test_cosusbhttp_support.h"

namespace {

class FilterSet : public UsbHttpTest {
 protected:
  void SetUp() override {
    UsbHttpTest::SetUp();
    m_monitor = new COsMonitor(OS_USBMONITORMODE_CALLBACK, nullptr, "client", nullptr, nullptr, false, nullptr, 0,
                               true, false);
    ASSERT_TRUE(m_monitor->IsValid());
    m_monitorFilter = std::string(m_monitor->FiltersFolder()) + "/model1.filter";
  }
  void TearDown() override {
    StopService();
    delete m_monitor;
    UsbHttpTest::TearDown();
  }
  std::string ModelFile(const std::string& a_suffix) const { return Filters() + "/model1" + a_suffix; }
  std::string PnpList() const { return Lists() + "/model1.pnp.list"; }

  // The service: a filter naming devices gives a filled PnP list, an empty
  // one an empty list; a pairing id once written gets the status word.
  void StartService(const std::string& a_status) {
    m_thread = std::thread([this, a_status] {
      while (!m_stop) {
        std::string filter = testsupport::FileExists(m_monitorFilter) ? testsupport::ReadFileText(m_monitorFilter) : "";
        if (filter.find("</devicelist>") != std::string::npos)
          testsupport::WriteFileText(PnpList(), filter.find("<devicelist></devicelist>") == 0
                                                    ? "<devicelist>\n</devicelist>"
                                                    : "<devicelist>\n\t<device>" + std::string(80, ' ') +
                                                          "</device>\n</devicelist>");
        if (testsupport::FileExists(ModelFile(".pi")) && !testsupport::FileExists(ModelFile(".pistatus")))
          testsupport::WriteFileText(ModelFile(".pistatus"), a_status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }
  void StopService() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
  }

  COsMonitor* m_monitor = nullptr;
  std::string m_monitorFilter;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
};

TEST_F(FilterSet, NoFilterAndNoPairingIdRemovesTheModelsFiles) {
  for (const char* suffix : {".filter", ".pi", ".inquiry", ".buttons", ".anything"})
    testsupport::WriteFileText(ModelFile(suffix), "x");
  testsupport::WriteFileText(Filters() + "/model2.filter", "kept");
  char* reply = nullptr;
  EXPECT_EQ(OS_STS_SUCCESS, m_monitor->FilterSet("", "", "false", &reply, nullptr, nullptr));
  EXPECT_EQ(nullptr, reply);
  for (const char* suffix : {".filter", ".pi", ".inquiry", ".buttons", ".anything", ".pifilterset"})
    EXPECT_FALSE(testsupport::FileExists(ModelFile(suffix))) << suffix;
  EXPECT_TRUE(testsupport::FileExists(Filters() + "/model2.filter"));
}

// The pairing id names the scanner by host name, then by dotted address:
// the first does not answer, the second does.  The scanner is single-user
// and the service reports it busy.
TEST_F(FilterSet, APairingIdFindsTheScannerAndItsBusyStatusFailsTheCall) {
  StartWeb("{\"GET api/config/settings\":[{\"status\":500,\"body\":\"\"},{\"status\":200,\"body\":"
           "\"{\\\"SystemStatus\\\":{\\\"Vid\\\":\\\"0x40\\\",\\\"Pid\\\":\\\"0x201\\\",\\\"SerialNum\\\":\\\"S9\\\","
           "\\\"HostName\\\":\\\"scan9\\\",\\\"UserMode\\\":\\\"single\\\"}}\"}]}");
  StartService("busy");
  std::string pairing = "localhost:" + std::to_string(m_web.Port()) + " " + m_web.Address();
  char* reply = nullptr;
  EXPECT_EQ(OS_STS_BUSY, m_monitor->FilterSet("", pairing.c_str(), "false", &reply, nullptr, nullptr));
  OsMemFree(reply);
  std::vector<std::string> gets = RequestsOf("GET", "api/config/settings");
  ASSERT_EQ(2u, gets.size());
  EXPECT_NE(std::string::npos, gets[0].find("\"Host\": \"localhost:")) << gets[0];
  EXPECT_NE(std::string::npos, gets[1].find("\"Host\": \"127.0.0.1:")) << gets[1];
  EXPECT_TRUE(Logged("event>>> COsMonitor::FilterSet: match found...<" + m_web.Address() + ">"));
  EXPECT_TRUE(Logged("event>>> COsMonitor::FilterSet: bounce 2 of 2 (usb/net)..."));
  for (const char* suffix : {".pi", ".pistatus", ".pifilterset"})
    EXPECT_FALSE(testsupport::FileExists(ModelFile(suffix))) << suffix;
}

// The caller's own filter goes through the empty-filter bounce.
TEST_F(FilterSet, TheCallersFilterIsWrittenWhenTheServiceHasTakenTheEmptyOne) {
  StartService("success");
  std::string filter =
      "<devicelist><device><folder>model1</folder><ether><vid>0x40</vid><pid>0x201</pid><ipv4>10.0.0.7</ipv4>"
      "<adapterindex>3</adapterindex></ether></device></devicelist>";
  EXPECT_EQ(OS_STS_SUCCESS, m_monitor->FilterSet(filter.c_str(), "", "false", nullptr, nullptr, nullptr));
  std::string written = testsupport::ReadFileText(m_monitorFilter);
  EXPECT_NE(std::string::npos, written.find("<ipv4></ipv4>")) << written;
  EXPECT_NE(std::string::npos, written.find("<adapterindex></adapterindex>"));
  EXPECT_TRUE(PassesXmllint(written, m_dir.path()));
}

// Asked not to wait, the handshake writes the library's own USB feeder
// devices as the filter at once: no service runs here to answer it.
TEST_F(FilterSet, NoWaitWritesTheLibrarysUsbDevicesAtOnce) {
  ASSERT_TRUE(InstallModel("model1", ModelKind::kService));
  const std::string feeder = "<device><devicetype>adf</devicetype><folder>model1</folder><usb><vid>0x40</vid><pid>0x201"
                             "</pid></usb></device>";
  std::string config = "<deviceconfig><devicelist>" + feeder.substr(0, feeder.size() - 9) +
                       "<usenewpnplist>true</usenewpnplist></device><device><devicetype>flatbed</devicetype><usb><vid>"
                       "0x40</vid><pid>0x202</pid></usb></device><device><devicetype>adf</devicetype><ether><vid>0x40"
                       "</vid><pid>0x301</pid></ether></device></devicelist></deviceconfig>";
  COsResource resource;
  ASSERT_EQ(OS_STS_SUCCESS, resource.Update(DeviceLibraryPath().c_str(), "DEVICECONFIG", OS_RESOURCETYPE_FILE,
                                            config.size(), &config[0], 0, nullptr));
  // The library that runs this code is the model's.
  Cfg(OS_CFGTAG_DRIVERPATH, DeviceLibraryPath());
  // With a reply asked for, the filter text only says that this is no
  // removal.
  char* reply = nullptr;
  EXPECT_EQ(OS_STS_SUCCESS, m_monitor->FilterSet("usb", "", "true", &reply, nullptr, nullptr));
  ASSERT_NE(nullptr, reply);
  std::string text = reply;
  OsMemFree(reply);
  EXPECT_EQ("<devicelist>" + feeder + "</devicelist>", text);
  EXPECT_EQ(text, testsupport::ReadFileText(m_monitorFilter));
  EXPECT_TRUE(PassesXmllint(text, m_dir.path()));
  EXPECT_FALSE(Logged("event>>> COsMonitor::FilterSet: .pnp.list file never got updated"));
  for (const char* suffix : {".pi", ".pistatus", ".pifilterset"})
    EXPECT_FALSE(testsupport::FileExists(ModelFile(suffix))) << suffix;
}

}  // namespace
