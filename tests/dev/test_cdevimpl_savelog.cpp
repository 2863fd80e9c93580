// The diagnostic log package of a utility (no device of the driver's own):
// built at once or on its thread with progress and cancel, read back by
// the project's package reader, the model folder it is named after, and
// the driver's own log, which no job deletes.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <regex>
#include <string>

#include "dev/dev_cdev.h"
#include "os/os_costime.h"
#include "os/os_cosxmltask.h"
#include "tests/dev/test_cdevdata_support.h"

namespace {

using testsupport::FileExists;
using testsupport::ReadFileText;
using testsupport::RunProgram;
using testsupport::WriteFileText;

using devdatatest::Element;

// Collects logs and model data into a package, in one call through SaveLog or as a background job
// steered through SaveLogProgress, and reads the result back. The fixture lays out a model's
// folders with small known files, so that tests can look for their exact content. Contents are
// compared in hexadecimal; Hex makes the expected side, two lowercase digits for each byte, taken
// as unsigned so that bytes from 0x80 up are not sign-extended. A job must be begun and then
// polled to its end before its file is examined.
std::string Hex(const std::string& a_text) {
  std::string hex;
  char digits[3];
  for (unsigned char c : a_text) {
    snprintf(digits, sizeof digits, "%02x", c);
    hex += digits;
  }
  return hex;
}

class LogPackage : public devdatatest::DevDataTest {
 protected:
  void SetUp() override {
    DevDataTest::SetUp();
    Cfg(OS_CFGTAG_SYSTEMDIRECTORY, m_dir / "system");
    ASSERT_EQ(0, RunProgram({"mkdir", "-p", m_dir / "system/simduplex/install", m_dir / "root/simduplex/data"}, nullptr));
    WriteFileText(m_dir / "system/simduplex/install/setup.log", "installed");
    WriteFileText(m_dir / "root/simduplex/data/device.xml", "<device/>");
    // A known text in the driver's own log lets tests notice a job that deletes or rewrites it.
    WriteFileText(VsqLog(), "the driver's own log\n");
    m_data = std::make_unique<CDevData>(nullptr, nullptr);
    ASSERT_TRUE(m_data->IsConstructed());
    // Only the data object is handed over, as a raw pointer, so m_data has to be built before the
    // device and outlive it.
    m_dev = std::make_unique<CDev>(nullptr, nullptr, nullptr, m_data.get(), nullptr);
  }
  void TearDown() override {
    // The device goes first because it was given a pointer to the data object.
    m_dev.reset();
    m_data.reset();
    DevDataTest::TearDown();
  }
  std::string VsqLog() const {
    return std::string(g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY)) + "/vsq.log";
  }
  // Sends one action and returns the XML reply. Each call has a task of its own, finalized before
  // its buffer is read, and the text is copied into the result before the task is destroyed.
  std::string Progress(const char* a_szAction, const std::string& a_file = "", bool a_blSkipCreation = false) {
    COsXmlTask task("progress", 65536);
    task.StartTask(1, 1, nullptr);
    m_dev->SaveLogProgress(a_szAction, &task, a_file.c_str(), "the user's words", false, false, "simduplex",
                           a_blSkipCreation);
    task.FinalizeTask();
    return task.GetTaskBuffer();
  }
  // Polls until the job has ended; its last status reply.
  std::string WaitForEnd() {
    const long long deadline = OsTimeMonotonicMs() + 120000;
    std::string status = Progress("status");
    // Without the limit of 120000 ms a stuck job would hang the test. When it runs out, the reply
    // still says "notcomplete" and the caller's expectation fails.
    while (Element(status, "proressstatus") == "notcomplete" && OsTimeMonotonicMs() < deadline) {
      COsTime::Sleep(20);
      status = Progress("status");
    }
    return status;
  }
  // The package as the project's reader lists it: name and content (hex).
  std::map<std::string, std::string> ReadPackage(const std::string& a_file) {
    std::string out;
    EXPECT_EQ(0, RunProgram({"python3", DRV_SOURCE_DIR "/tests/os/package_reader.py", a_file}, &out)) << out;
    std::map<std::string, std::string> entries;
    std::istringstream lines(out);
    std::string line;
    // The first line is the package's header and not an entry, so it is taken off before the loop.
    std::getline(lines, line);
    EXPECT_EQ(0u, line.find("VSQPKG01")) << line;
    while (std::getline(lines, line)) {
      // A line holds type, name, size and content, separated by tabs. Type and size are read only
      // to get past them; if a name comes twice, the last content stays.
      std::istringstream fields(line);
      std::string type, name, size, content;
      std::getline(fields, type, '\t');
      std::getline(fields, name, '\t');
      std::getline(fields, size, '\t');
      std::getline(fields, content, '\t');
      entries[name] = content;
    }
    return entries;
  }

  std::unique_ptr<CDevData> m_data;
  std::unique_ptr<CDev> m_dev;
};

TEST_F(LogPackage, StatusBeforeAnyJobReportsNothingDone) {
  const std::string status = Progress("status");
  EXPECT_EQ("success", Element(status, "status"));
  EXPECT_EQ("success", Element(status, "proressstatus"));
  // Before the first job the step is "undefined"; after a finished one it is empty, as the
  // threaded test expects.
  EXPECT_EQ("undefined", Element(status, "proressstep"));
  for (const char* counter : {"proressstepstotal", "progressstepssofar", "progressitemcounttotal",
                              "progressitemcountsofar", "progressitemsizetotal", "progressitemsizesofar"})
    EXPECT_EQ("0", Element(status, counter)) << counter;
  EXPECT_EQ(std::string::npos, status.find("reportdatafile"));
  EXPECT_EQ("fail", Element(Progress("restart"), "status"));
  EXPECT_TRUE(Logged("Unsupported action for export restart..."));
  EXPECT_EQ("success", Element(Progress("cancel"), "status")) << "nothing to cancel";
}

TEST_F(LogPackage, APackageIsReadBackWithWhatWasCollected) {
  const std::string file = m_dir / "out/rulog.pkg";
  ASSERT_EQ(0, RunProgram({"mkdir", "-p", m_dir / "out"}, nullptr));
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->SaveLog(file.c_str(), "hello from the user", false, false, "simduplex", false))
      << LogText();
  const std::map<std::string, std::string> entries = ReadPackage(file);
  // Each flag turns true only for an entry with the expected content, so a missing entry and a
  // wrong one both fail. Names are matched by a part of the path.
  bool text = false, device = false, install = false;
  for (const auto& entry : entries) {
    if (entry.first.find("rulog_data/text.log") != std::string::npos) text = entry.second == Hex("hello from the user");
    if (entry.first.find("data/device.xml") != std::string::npos) device = entry.second == Hex("<device/>");
    if (entry.first.find("setup.log") != std::string::npos) install = entry.second == Hex("installed");
  }
  EXPECT_TRUE(text);
  EXPECT_TRUE(device);
  EXPECT_TRUE(install);
  EXPECT_EQ("the driver's own log\n", ReadFileText(VsqLog()));
}

// Without a model folder the package is named after the folder the
// program runs from, which must be a model's "lib".
TEST_F(LogPackage, WithoutAModelFolderTheProgramFolderNamesThePackage) {
  const std::string file = m_dir / "named.pkg";
  // The program's folder is home/simduplex here, which does not end in "lib", so no model can be
  // derived and the call fails.
  EXPECT_EQ(DEV_STS_FAIL, m_dev->SaveLog(file.c_str(), "", false, false, "", false));
  EXPECT_TRUE(Logged("SaveLog: we don't know where we are...<" + std::string(m_dir / "home/simduplex") + ">"));
  // Now the path ends in simduplex/lib: "lib" is accepted and the folder above it gives the model,
  // so the user's text lands under root/simduplex.
  Cfg(OS_CFGTAG_HOMEDIRECTORY, m_dir / "system/simduplex/lib");
  EXPECT_EQ(DEV_STS_SUCCESS, m_dev->SaveLog(file.c_str(), "", false, false, "", false)) << LogText();
  EXPECT_TRUE(FileExists(m_dir / "root/simduplex/rulog_data/text.log"));
}

TEST_F(LogPackage, SkippingCreationCollectsButWritesNoPackage) {
  const std::string file = m_dir / "skipped.pkg";
  EXPECT_EQ("success", Element(Progress("begin", file, true), "status"));
  // "begin" only starts the job, so nothing on disk may be checked before the wait is over.
  const std::string status = WaitForEnd();
  EXPECT_EQ("success", Element(status, "proressstatus")) << status;
  EXPECT_EQ("rulog", Element(status, "id"));
  const size_t datafile = status.find("<reportdatafile>");
  ASSERT_NE(std::string::npos, datafile) << status;
  // The search starts at the data file's element, so that a "filename" earlier in the reply is not
  // taken instead. The name is reported although no file was written, with a size of 0.
  EXPECT_EQ(file, Element(status.substr(datafile), "filename"));
  EXPECT_EQ("0", Element(status, "size"));
  EXPECT_FALSE(FileExists(file));
  EXPECT_TRUE(FileExists(m_dir / "root/simduplex/rulog_data/text.log"));
}

// The job runs on its own thread while the caller polls and cancels.
TEST_F(LogPackage, SaveLogProgressThreadPollsToTheEndAndCancels) {
  const std::string file = m_dir / "threaded.pkg";
  EXPECT_EQ("success", Element(Progress("begin", file), "status"));
  std::string status = WaitForEnd();
  EXPECT_EQ("success", Element(status, "proressstatus")) << status << LogText();
  EXPECT_EQ("", Element(status, "proressstep"));
  EXPECT_EQ("3", Element(status, "proressstepstotal"));
  EXPECT_EQ("3", Element(status, "progressstepssofar"));
  // The totals depend on what was collected, so they are only compared with the amounts done so
  // far: at the end both must be equal.
  EXPECT_EQ(Element(status, "progressitemcounttotal"), Element(status, "progressitemcountsofar"));
  EXPECT_EQ(Element(status, "progressitemsizetotal"), Element(status, "progressitemsizesofar"));
  EXPECT_EQ(std::to_string(ReadFileText(file).size()), Element(status, "size"));
  EXPECT_FALSE(ReadPackage(file).empty());

  const std::string cancelled = m_dir / "cancelled.pkg";
  // The same device object takes a second job once the first has ended.
  EXPECT_EQ("success", Element(Progress("begin", cancelled), "status"));
  EXPECT_EQ("success", Element(Progress("cancel"), "status"));
  // The reply to "cancel" only accepts the request; the job's thread ends on its own time, so the
  // final state has to be polled for.
  status = WaitForEnd();
  EXPECT_EQ("cancel", Element(status, "proressstatus")) << status;
  // A cancelled job reports no data file, just as before the first job, and leaves no package
  // under its name.
  EXPECT_EQ(std::string::npos, status.find("reportdatafile"));
  EXPECT_FALSE(FileExists(cancelled));
  EXPECT_EQ("the driver's own log\n", ReadFileText(VsqLog()));
}

}  // namespace
