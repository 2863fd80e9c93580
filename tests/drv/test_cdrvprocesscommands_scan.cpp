// Scans from the host through the driver's task road on the simulated
// models: session begin, scan begin, images polled, ended and counted,
// scan end and session end; encrypted copies; flatbed after the feeder;
// and a host thread polling events while the scan runs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "tests/drv/test_drv_scan_support.h"

using drvtest::Element;
using drvtest::Status;

namespace {

class ScanCommandTest : public drvtest::DriverSessionTest {
 protected:
  std::string Set(const std::string& a_id, const std::string& a_value) {
    return Command("<set><id>" + a_id + "</id><valuecurrent>" + a_value + "</valuecurrent></set>");
  }
  void Duplex() { ASSERT_EQ("success", Status(Set("inputdocument", "twosided"))); }
};

TEST_F(ScanCommandTest, ADuplexBatchComesOutImageByImage) {
  Open("simduplex");
  if (HasFatalFailure()) return;
  Duplex();
  const std::string begun = Command("<scanbegin/>");
  ASSERT_EQ("success", Status(begun)) << begun;
  // The stand-in's scans are not limited in their image count.
  EXPECT_EQ("0", Element(begun, "outputimagecount"));
  std::string final;
  const std::vector<Image> images = Drain(&final);
  EXPECT_EQ("endofoutput", Status(final)) << final;
  ASSERT_EQ(4u, images.size());
  for (size_t i = 0; i < images.size(); i++) {
    SCOPED_TRACE(i);
    const std::string& reply = images[i].szReply;
    EXPECT_TRUE(drvtest::WellFormed(m_dir, reply)) << reply;
    EXPECT_EQ(std::to_string(i + 1), Element(reply, "outputimagecount"));
    EXPECT_EQ(std::to_string(i / 2 + 1), Element(reply, "outputsheetcount"));
    EXPECT_TRUE(testsupport::FileExists(images[i].szFile)) << images[i].szFile;
  }
  EXPECT_NE(std::string::npos, Element(images[1].szReply, "cameratype").find("rear"));
  const std::string ended = Command("<scanend/>");
  EXPECT_EQ("success", Status(ended));
  EXPECT_EQ("0", Element(ended, "multifeedcount"));
  const std::string session = Command("<sessionend/>");
  EXPECT_EQ("success", Status(session));
  EXPECT_NE(std::string::npos, session.find("<reportsessionend>")) << session;
}

// Scanning on a model the driver knows fully is no fault: neither the
// session's scans nor their ends log an error or a programming error (each
// of which would also be forced to disk, line by line).
TEST_F(ScanCommandTest, ScansOfAFullyDescribedModelLogNoFault) {
  Open("simduplex");
  if (HasFatalFailure()) return;
  Duplex();
  const size_t before = LogText().size();
  // The device file the session wrote: a scan end that finds it as it would
  // write it leaves it alone.
  const std::string deviceXml = m_dir / "root/simduplex/data/SIM00000009/device.xml";
  const std::string written = testsupport::ReadFileText(deviceXml);
  struct stat first = {};
  ASSERT_EQ(0, stat(deviceXml.c_str(), &first)) << deviceXml;
  for (int scan = 0; scan < 2; scan++) {
    SCOPED_TRACE(scan);
    ASSERT_EQ("success", Status(Command("<scanbegin/>")));
    std::string final;
    EXPECT_EQ(4u, Drain(&final).size());
    EXPECT_EQ("success", Status(Command("<scanend/>")));
  }
  const std::string scans = LogText().substr(before);
  for (const char* kind : {" VE ", " VA "}) EXPECT_EQ(std::string::npos, scans.find(kind)) << scans;
  struct stat after = {};
  ASSERT_EQ(0, stat(deviceXml.c_str(), &after));
  EXPECT_EQ(first.st_ino, after.st_ino);
  EXPECT_EQ(written, testsupport::ReadFileText(deviceXml));
}

// A sheet held in the transport: the host polls and nothing moves; asked to
// stop, the device ends the job.
TEST_F(ScanCommandTest, GetOutputBeforeTheFirstImageChangesNothing) {
  Open("simduplex");
  if (HasFatalFailure()) return;
  // With paper on demand (the default profile's) a get output waits for
  // the next image instead of answering.
  ASSERT_EQ("success", Status(Set("autoscan", "false")));
  m_device->pfnScanTrouble("hold", 1);
  ASSERT_EQ("success", Status(Command("<scanbegin><useendofsheet>true</useendofsheet></scanbegin>")));
  for (int i = 0; i < 3; i++) {
    const std::string reply = Command("<getoutput/>");
    EXPECT_EQ("noimageready", Status(reply));
    EXPECT_EQ("", Element(reply, "reportimage"));
  }
  EXPECT_EQ("success", Status(Command("<scanrequeststop/>")));
  std::string final;
  EXPECT_TRUE(Drain(&final).empty());
  EXPECT_NE("noimageready", Status(final));
  EXPECT_EQ("success", Status(Command("<scanend/>")));
}

TEST_F(ScanCommandTest, SessionEndDuringAScanEndsTheScanFirst) {
  Open("simduplex");
  if (HasFatalFailure()) return;
  m_device->pfnScanTrouble("hold", 1);
  ASSERT_EQ("success", Status(Command("<scanbegin/>")));
  const std::string reply = Command("<sessionend/>");
  EXPECT_EQ("success", Status(reply)) << reply;
  EXPECT_NE(std::string::npos, reply.find("<reportsessionend>")) << reply;
  EXPECT_EQ(std::string::npos, reply.find("<reportscanend>")) << reply;
  bool scanEnded = false;
  for (const std::string& task : m_device->Tasks()) scanEnded |= task.find("<scanend") != std::string::npos;
  EXPECT_TRUE(scanEnded);
}

// With an encryption profile every image also goes into the log folder as
// an encrypted PDF/raster copy, numbered from 0 in each scan; the next scan
// begin deletes them.
TEST_F(ScanCommandTest, EncryptedCopiesOfOneScanOpenOnlyWithThePassword) {
#ifndef DRV_PDFRAS_WRITER_PATH
  GTEST_SKIP() << "the PDF/raster stand-in libraries were not built (OpenSSL missing)";
#else
  const std::string lib = m_dir / "lib";
  mkdir(lib.c_str(), 0755);
  testsupport::WriteFileText(lib + "/libpdfras_writer.so", testsupport::ReadFileText(DRV_PDFRAS_WRITER_PATH));
  testsupport::WriteFileText(lib + "/libpdfras_reader.so", testsupport::ReadFileText(DRV_PDFRAS_READER_PATH));
  ASSERT_EQ(0, symlink(DRV_LIBRARY_PATH, (lib + "/libdrv.so").c_str()));
  Cfg(OS_CFGTAG_DRIVERPATH, lib + "/libdrv.so");
  Cfg(OS_CFGTAG_FORCE_PDFRASTERSUPPORTED, "1");
  Open("simduplex", "", 1);
  if (HasFatalFailure()) return;
  Duplex();
  CDbDatum::GetDatabase()->SetEncryptionProfile(
      "<name>p</name><profile>x</profile><type>password</type><passwordUser>us3r pw</passwordUser>"
      "<passwordOwner>0wnerPw9</passwordOwner>");
  ASSERT_EQ("success", Status(Command("<scanbegin/>")));
  std::string final;
  ASSERT_EQ(2u, Drain(&final).size()) << final;
  const std::string logs = m_cfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY);
  std::string out;
  for (const char* name : {"tmp00000000.pdf", "tmp00000001.pdf"}) {
    SCOPED_TRACE(name);
    const std::string copy = logs + "/" + name;
    ASSERT_TRUE(testsupport::FileExists(copy));
    EXPECT_EQ(0, testsupport::RunProgram({"qpdf", "--password=us3r pw", "--check", copy}, &out)) << out;
    EXPECT_NE(0, testsupport::RunProgram({"qpdf", "--check", copy}, &out));
  }
  EXPECT_FALSE(testsupport::FileExists(logs + "/tmp00000002.pdf"));
  EXPECT_FALSE(Logged("0wnerPw9"));
  // The scan end clears the profile; the next scan begin takes the copies.
  EXPECT_EQ("success", Status(Command("<scanend/>")));
  EXPECT_STREQ("", CDbDatum::GetDatabase()->GetEncryptionProfile());
  m_device->pfnScanTrouble("hold", 1);
  ASSERT_EQ("success", Status(Command("<scanbegin/>")));
  EXPECT_FALSE(testsupport::FileExists(logs + "/tmp00000000.pdf"));
  EXPECT_FALSE(testsupport::FileExists(logs + "/tmp00000001.pdf"));
  EXPECT_EQ("success", Status(Command("<scanend/>")));
#endif
}

// ForceFbAfterAdf 1 goes on from the flatbed without asking the device;
// 0 ends the job with the feeder.
TEST_F(ScanCommandTest, ForceFbAfterAdfDecidesWhetherTheFlatbedFollows) {
  for (const char* force : {"0", "1"}) {
    SCOPED_TRACE(force);
    m_cfg->Set(DRV_CFGSECTION_DSIDENTITY, DRV_CFGTAG_FORCEFBAFTERADF, force);
    if (!m_driver) {
      Open("simduplex", "", 1);
      if (HasFatalFailure()) return;
      ASSERT_EQ("success", Status(Set("papersource", "adfflatbed")));
    }
    ASSERT_EQ("success", Status(Command("<scanbegin/>")));
    std::string final;
    // One two-sided sheet in the feeder.
    EXPECT_EQ(2u, Drain(&final).size());
    if (force[0] == '0') {
      EXPECT_EQ("endofoutput", Status(final)) << final;
    } else {
      // The flatbed's own batch follows.
      EXPECT_TRUE(Logged("CDrvFbAfterAdf")) << final;
    }
    EXPECT_EQ("success", Status(Command("<scanend/>")));
  }
}

// The host polls the event list on a thread of its own while the host road
// fetches the images and the scan thread and the device callbacks run.
TEST_F(ScanCommandTest, HostThreadPollsEventsWhileTheScanRuns) {
  Open("simduplex", "", 3);
  if (HasFatalFailure()) return;
  std::atomic<bool> stop{false};
  std::atomic<int> polls{0};
  std::thread poller([&] {
    const std::string task = drvtest::Task(1000, "<get><id>eventlist</id></get>");
    while (!stop) {
      const char* reply = nullptr;
      m_driver->CheckForGetEvent(task.c_str(), &reply);
      if (reply) polls++;
    }
  });
  ASSERT_EQ("success", Status(Command("<scanbegin/>")));
  std::string final;
  EXPECT_EQ(6u, Drain(&final).size()) << "three two-sided sheets";
  EXPECT_EQ("success", Status(Command("<scanend/>")));
  stop = true;
  poller.join();
  EXPECT_GT(polls.load(), 0);
}

}  // namespace
