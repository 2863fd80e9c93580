// A batch through the device layer whose pages the device-manager stand-in
// reads from its scanner through the driver's device access gives the very
// files of a batch whose pages it makes itself.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "os/os_cosusb.h"
#include "sim/netscanner/netscanner_launch.h"
#include "tests/dev/test_deviceaccess_support.h"
#include "tests/dev/test_scan_support.h"
#include "tests/support/support.h"

namespace {

using devtest::Element;
using devtest::Output;

class ScanOverDeviceAccess : public devtest::ScanTest {
 protected:
  // What device access decides once per process (the probe) is decided
  // again for each test.
  void SetUp() override {
    OsUsbCleanupStatic();
    ScanTest::SetUp();
    mkdir((m_dir / "common").c_str(), 0755);
    Cfg(OS_CFGTAG_COMMONDIRECTORY, m_dir / "common");
  }
  void TearDown() override {
    ScanTest::TearDown();
    OsUsbCleanupStatic();
  }

  // One batch into its own folder: the device's page files there, and the
  // bytes of each output image in the order they came.
  struct Batch {
    std::string szFolder;
    std::vector<std::string> aszPage;
    std::vector<std::string> aszOutput;
  };
  Batch Scan(int a_iSheets, const std::string& a_name) {
    Batch batch;
    batch.szFolder = m_dir / a_name;
    mkdir(batch.szFolder.c_str(), 0755);
    m_feeder->pfnScanBatch(a_iSheets, batch.szFolder.c_str());
    EXPECT_EQ(DEV_STS_SUCCESS, m_dev->ScanBegin());
    const std::vector<Output> outputs = Drain();
    m_dev->ScanEnd();
    EXPECT_FALSE(outputs.empty());
    if (!outputs.empty()) {
      EXPECT_EQ(DEV_STS_ENDOFJOB, outputs.back().edevsts);
    }
    for (const Output& output : outputs) {
      if (output.edevsts == DEV_STS_SUCCESS)
        batch.aszOutput.push_back(testsupport::ReadFileText(Element(output.szReport, "imagefilename")));
    }
    for (int sheet = 1; sheet <= a_iSheets; ++sheet)
      for (const char* side : {"front", "rear"}) {
        char name[64];
        snprintf(name, sizeof name, "/sheet%04d_%s.tif", sheet, side);
        batch.aszPage.push_back(batch.szFolder + name);
      }
    return batch;
  }

  std::string FeederPath(const std::string& a_model) const { return m_system + "/" + a_model + "/lib/device.so"; }

  // The two batches agree: each device page (cmp) and each output image.
  void ExpectSameFiles(const Batch& a_simulated, const Batch& a_scanned, size_t a_outputs) {
    ASSERT_EQ(a_simulated.aszPage.size(), a_scanned.aszPage.size());
    for (size_t i = 0; i < a_simulated.aszPage.size(); ++i) {
      if (!testsupport::FileExists(a_simulated.aszPage[i])) {
        EXPECT_FALSE(testsupport::FileExists(a_scanned.aszPage[i])) << a_scanned.aszPage[i];
        continue;
      }
      std::string output;
      EXPECT_EQ(0, testsupport::RunProgram({"cmp", a_simulated.aszPage[i], a_scanned.aszPage[i]}, &output)) << output;
    }
    ASSERT_EQ(a_outputs, a_simulated.aszOutput.size());
    ASSERT_EQ(a_outputs, a_scanned.aszOutput.size());
    for (size_t i = 0; i < a_outputs; ++i) {
      EXPECT_FALSE(a_simulated.aszOutput[i].empty());
      EXPECT_TRUE(a_simulated.aszOutput[i] == a_scanned.aszOutput[i]) << "output image " << i;
    }
  }

  // The device's interface opened again, now asked to reach its scanner.
  void ReopenWithScanner() {
    m_link->InterfaceClose(DB_FIRMWARE_ADF);
    testsupport::ScopedEnv access("DEVICELIB_DEVICEACCESS", "1");
    ASSERT_EQ(DEV_STS_SUCCESS, m_link->InterfaceOpen(DB_FIRMWARE_ADF)) << LogText();
  }
};

TEST_F(ScanOverDeviceAccess, ADuplexBatchOverUsbGivesTheFilesOfASimulatedRun) {
  devtest::OpenUsbStandin openusb;
  std::string reason;
  if (!openusb.Hold(&reason)) GTEST_SKIP() << reason;
  testsupport::WriteFileText(m_dir / "devices.txt", devtest::DuplexScannerTable());
  testsupport::ScopedEnv devices("OPENUSB_SIM_DEVICES", (m_dir / "devices.txt").c_str());
  testsupport::ScopedEnv probe("VSQ_FORCEPROBE", "0");
  Open("simduplex");
  // 200 dpi bitonal on both sides, colour in front.
  Cameras({DB_BIN_BITONAL_FRONT, DB_BIN_BITONAL_REAR, DB_BIN_COLOR_FRONT}, 4, true);
  SendConfiguration();
  devtest::PageSource source(FeederPath("simduplex"));
  EXPECT_EQ("simulated", source.Source());
  const Batch simulated = Scan(3, "simulated");

  ASSERT_NO_FATAL_FAILURE(ReopenWithScanner()) << "the scanner did not open: nothing to compare";
  EXPECT_EQ("usb", source.Source());
  const Batch overUsb = Scan(3, "usb");
  EXPECT_EQ(6, source.Read()) << "both sides of three sheets";
  EXPECT_EQ(6u, openusb.Pages());
  ExpectSameFiles(simulated, overUsb, 9);
  // A page read again into the same folder is a new file: a link left at
  // its name leads nowhere it writes.
  const std::string elsewhere = m_dir / "elsewhere";
  testsupport::WriteFileText(elsewhere, "not a page");
  ASSERT_EQ(0, unlink(overUsb.aszPage[0].c_str()));
  ASSERT_EQ(0, symlink(elsewhere.c_str(), overUsb.aszPage[0].c_str()));
  const Batch again = Scan(3, "usb");
  EXPECT_TRUE(testsupport::ReadFileText(elsewhere) == "not a page") << "the page was written through its link";
  ExpectSameFiles(simulated, again, 9);
  m_link->InterfaceClose(DB_FIRMWARE_ADF);
  EXPECT_EQ("simulated", source.Source()) << "the scanner is let go at the interface close";
}

TEST_F(ScanOverDeviceAccess, ASimplexBatchOverTheNetworkGivesTheFilesOfASimulatedRun) {
  // Device access starts OpenUSB whatever the wire.
  devtest::OpenUsbStandin openusb;
  std::string reason;
  if (!openusb.Hold(&reason)) GTEST_SKIP() << reason;
  NetScannerProcess scanner;
  ASSERT_TRUE(scanner.Start(std::string(DRV_SOURCE_DIR) + "/sim/netscanner/netscanner.py",
                            {"--record", m_dir / "record.txt", "--no-echo", "--simpage",
                             devtest::BuiltBesideDriver("sim/simpage/simpagewrite")}))
      << scanner.Ports();
  mkdir((m_dir / "common/vsscannerservice").c_str(), 0755);
  mkdir((m_dir / "common/vsscannerservice/lists").c_str(), 0755);
  testsupport::WriteFileText(m_dir / "common/vsscannerservice/lists/simsimplex.pnp.list",
                             devtest::SimplexScannerList(scanner.Port("lockout"), scanner.Port("lockin")));
  // A scanner that stops answering fails the test soon.
  for (unsigned tag : {OS_CFGTAG_FORCE_NETTIMEOUTLOCKOUTCONNECT, OS_CFGTAG_FORCE_NETTIMEOUTLOCKINCONNECT,
                       OS_CFGTAG_FORCE_NETTIMEOUTLOCKINREAD, OS_CFGTAG_FORCE_NETTIMEOUTBULKINCONNECT,
                       OS_CFGTAG_FORCE_NETTIMEOUTBULKINREAD, OS_CFGTAG_FORCE_NETTIMEOUTBULKOUTCONNECT})
    Cfg(tag, "10000");
  testsupport::ScopedEnv probe("VSQ_FORCEPROBE", "1");
  Open("simsimplex");
  Cameras({DB_BIN_BITONAL_FRONT}, 4, false);
  SendConfiguration();
  devtest::PageSource source(FeederPath("simsimplex"));
  const Batch simulated = Scan(2, "simulated");

  ASSERT_NO_FATAL_FAILURE(ReopenWithScanner()) << "the scanner did not open: nothing to compare";
  EXPECT_EQ("ether", source.Source());
  const Batch overNetwork = Scan(2, "network");
  EXPECT_EQ(2, source.Read()) << "the front of two sheets";
  ExpectSameFiles(simulated, overNetwork, 2);
  m_link->InterfaceClose(DB_FIRMWARE_ADF);
}

}  // namespace
