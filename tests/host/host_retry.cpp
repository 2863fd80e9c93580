// What a host does next, through the exported entry points alone: it
// retries a session begin the device refused, sends an open to a driver
// already open, sends a task of two commands, sends a setmany where the
// state admits no set.  The library is loaded with dlopen from a private
// installation laid out as "make demo" lays it out (the library in the
// model's folder, the device-manager and image-processing stand-ins in its
// "lib", the override file moving every tree into a temporary folder); the
// device-manager stand-in is the copy the driver loads, steered through its
// own exports.  Every reply is read back by xmllint and every image by
// tiffinfo.  The platform services start once per process, so each road
// runs in a child process of its own.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/devicelib_install.h"
#include "tests/support/support.h"
#include "tests/support/zibro_standin.h"

namespace {

using EntryFn = const char* (*)(const char*);
using testsupport::ReadFileText;
using testsupport::RunProgram;
using testsupport::WriteFileText;

struct Model {
  const char* szName;
  const char* szSides;  // the inputdocument of its scans
  int iImagesPerSheet;
};

const Model kModels[] = {{"simduplex", "twosided", 2}, {"simsimplex", "onesidedfront", 1}};

std::string Element(const std::string& a_text, const std::string& a_name) {
  const std::string open = "<" + a_name + ">", close = "</" + a_name + ">";
  const size_t start = a_text.find(open);
  if (start == std::string::npos) return "";
  const size_t end = a_text.find(close, start + open.size());
  return end == std::string::npos ? "" : a_text.substr(start + open.size(), end - start - open.size());
}

std::string Status(const std::string& a_reply) { return Element(a_reply, "status"); }

// The library installed for one model and loaded as a host loads it, in
// the child process that runs the road.
class Host {
 public:
  Host(const Model& a_model, const std::string& a_root) : m_model(a_model), m_root(a_root) {}
  ~Host() { CheckReplies(); }

  void Install() {
    const std::string model = m_root + "/opt/velmora/" + m_model.szName;
    for (const std::string& folder : {m_root + "/opt", m_root + "/opt/velmora", model, model + "/lib", m_root + "/batch"})
      ASSERT_EQ(0, mkdir(folder.c_str(), 0755)) << folder;
    ASSERT_EQ(0, symlink(DRV_LIBRARY_PATH, (model + "/libdrv.so").c_str()));
    const std::string device = ReadFileText(testsupport::DeviceLibraryBuilt());
    ASSERT_FALSE(device.empty());
    WriteFileText(model + "/lib/device.so", device);
    const std::string zibro = ReadFileText(testsupport::ZibroBuildFolder() + "/zibro.so");
    ASSERT_FALSE(zibro.empty());
    WriteFileText(model + "/lib/zibro.so", zibro);
    WriteFileText(m_root + "/override.ini", "[main]\nroot=" + m_root + "\nwriteable=" + m_root + "\n");
    setenv("VSQ_SHGETFOLDERPATH", m_root.c_str(), 1);
    setenv("VSQ_OVERRIDEINI", (m_root + "/override.ini").c_str(), 1);
    // The stand-in first: the driver then shares this copy.
    m_device = std::make_unique<testsupport::DeviceLibrary>(model + "/lib/device.so");
    ASSERT_TRUE(m_device->IsLoaded() && m_device->pfnAnswer && m_device->pfnScanBatch);
    void* driver = dlopen((model + "/libdrv.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, driver) << dlerror();
    m_pfnDriverEntry = reinterpret_cast<EntryFn>(dlsym(driver, "DriverEntry"));
    ASSERT_NE(nullptr, m_pfnDriverEntry);
    // The host names its log as the demo's host does.
    auto slot = reinterpret_cast<const char**>(dlsym(driver, "g_szOsXml"));
    ASSERT_NE(nullptr, slot);
    *slot = kOsXml;
  }

  // The interface opened on the model.
  void Open() {
    const std::string open = Driver("<interfaceopen><callername>demo</callername><simulate><simulation>on</simulation>"
                                    "<simmodel>" + std::string(m_model.szName) + "</simmodel></simulate></interfaceopen>");
    ASSERT_EQ("success", Status(open)) << open;
  }

  std::string Driver(const std::string& a_body) {
    char head[96];
    snprintf(head, sizeof head, "<task bytes='00000000000000000000' id='%020d' reply='00000000000000000000'>",
             ++m_iTaskId);
    const char* reply = m_pfnDriverEntry((head + a_body + "</task>").c_str());
    EXPECT_NE(nullptr, reply) << a_body;
    const std::string text = reply ? reply : "";
    m_replies.insert(text);
    return text;
  }

  // The tasks the device received that hold the command.
  size_t DeviceTasks(const std::string& a_command) {
    size_t count = 0;
    for (const std::string& task : m_device->Tasks()) count += task.find("<" + a_command + ">") != std::string::npos;
    return count;
  }

  // A session on the model and the host's sides set for its scans.
  void BeginSession() {
    const std::string begin = Driver("<sessionbegin><language>en_usa</language></sessionbegin>");
    ASSERT_EQ("success", Status(begin)) << begin;
    ASSERT_NE("", Element(begin, "reportinquiry")) << begin;
    const std::string set =
        Driver("<set><id>inputdocument</id><valuecurrent>" + std::string(m_model.szSides) + "</valuecurrent></set>");
    ASSERT_EQ("success", Status(set)) << set;
  }

  // A batch of sheets fed and its scan begun.
  void StartScan(int a_iSheets, const std::string& a_name) {
    const std::string pages = m_root + "/batch/" + a_name;
    ASSERT_EQ(0, mkdir(pages.c_str(), 0755));
    m_device->pfnScanBatch(a_iSheets, pages.c_str());
    const std::string scan = Driver("<scanbegin/>");
    ASSERT_EQ("success", Status(scan)) << scan;
  }

  // The host's side of a scan up to its end: every image polled for, read
  // back by tiffinfo and ended.  Gives the images counted.
  int TakeImages() {
    int images = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string reply = Driver("<getoutput/>");
      const std::string status = Status(reply);
      if (status == "noimageready") {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      if (status == "endofsheet") continue;
      if (status != "success") {
        EXPECT_EQ("endofoutput", status) << "the scan ended with " << reply;
        return images;
      }
      ++images;
      const std::string file = Element(reply, "imagefilename");
      std::string info;
      EXPECT_EQ(0, RunProgram({"tiffinfo", file}, &info)) << file << "\n" << info;
      const std::string ended = Driver("<imageend><imagefilename>" + file + "</imagefilename></imageend>");
      EXPECT_EQ("success", Status(ended)) << ended;
    }
    ADD_FAILURE() << "the scan did not end within two minutes";
    return images;
  }

  // A scan of two fed sheets hands over every image, and ends.
  void ScanTwoSheets(const std::string& a_name) {
    ASSERT_NO_FATAL_FAILURE(StartScan(2, a_name));
    EXPECT_EQ(2 * m_model.iImagesPerSheet, TakeImages()) << "images of two sheets, " << m_model.szSides;
    const std::string end = Driver("<scanend/>");
    EXPECT_EQ("success", Status(end)) << end;
  }

  testsupport::DeviceLibrary& Device() { return *m_device; }

 private:
  // Every reply read back by xmllint, each distinct text once.
  void CheckReplies() {
    std::vector<std::string> args = {"xmllint", "--noout"};
    int n = 0;
    for (const std::string& reply : m_replies) {
      const std::string file = m_root + "/reply" + std::to_string(++n) + ".xml";
      WriteFileText(file, reply);
      args.push_back(file);
    }
    if (n == 0) return;
    std::string out;
    EXPECT_EQ(0, RunProgram(args, &out)) << "replies that are not well-formed XML:\n" << out;
  }

  static constexpr const char* kOsXml =
      "<arguments><uniquename>drv</uniquename><entity>driver</entity><loglevel>1</loglevel></arguments>";

  const Model& m_model;
  std::string m_root;
  std::unique_ptr<testsupport::DeviceLibrary> m_device;
  EntryFn m_pfnDriverEntry = nullptr;
  int m_iTaskId = 0;
  std::set<std::string> m_replies;
};

// Runs the road in a child: its failures are reported there, and its exit
// status tells the parent whether it had any.
void RunInChild(const Model& a_model, const std::function<void(Host&)>& a_road) {
  testsupport::TempDir dir;
  fflush(stdout);
  const pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    {
      Host host(a_model, dir.path());
      host.Install();
      if (!::testing::Test::HasFailure()) host.Open();
      if (!::testing::Test::HasFailure()) a_road(host);
    }
    fflush(stdout);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status)) << "the road's process ended by signal " << WTERMSIG(status);
  EXPECT_EQ(0, WEXITSTATUS(status)) << "the road failed: see its lines above";
}

void PrintTo(const Model& a_model, std::ostream* a_pstream) { *a_pstream << a_model.szName; }

class HostRetry : public ::testing::TestWithParam<Model> {};

// A session begin the device refuses is answered with the device's word,
// as often as the host retries while the device still refuses; the
// device interface stays open meanwhile, so that once the device recovers
// the host's next session begin opens a session that scans.
TEST_P(HostRetry, ASessionBeginTheDeviceRefusedIsRetriedIntoAWorkingSession) {
  const std::vector<std::vector<const char*>> refusals = {{"busy", "busy", "fail"}, {"fail", "busy"}};
  for (const std::vector<const char*>& words : refusals) {
    SCOPED_TRACE(std::string(words[0]) + " first");
    RunInChild(GetParam(), [&](Host& host) {
      for (const char* word : words) {
        host.Device().pfnAnswer(nullptr, nullptr);
        host.Device().pfnAnswer("sessionbegin", word);
        const size_t asked = host.DeviceTasks("sessionbegin");
        const std::string begin = host.Driver("<sessionbegin><language>en_usa</language></sessionbegin>");
        EXPECT_EQ(word, Status(begin)) << begin;
        EXPECT_EQ("", Element(begin, "reportinquiry")) << begin;
        EXPECT_LT(asked, host.DeviceTasks("sessionbegin")) << "the device was not asked again";
        // No session: a scan is refused by the state, never begun.
        EXPECT_EQ("invalidstate", Status(host.Driver("<scanbegin/>")));
        // The lock taken for the refused begin is let go, so the device's
        // other users are not kept out while the host waits to retry.
        EXPECT_EQ(host.DeviceTasks("resourcelock"), host.DeviceTasks("resourceunlock"))
            << "the device resource stays locked after a refused begin";
      }
      EXPECT_EQ(0u, host.DeviceTasks("interfaceclose")) << "the device interface was closed under the host";
      host.Device().pfnAnswer(nullptr, nullptr);
      ASSERT_NO_FATAL_FAILURE(host.BeginSession());
      host.ScanTwoSheets("retried");
      EXPECT_EQ("success", Status(host.Driver("<sessionend/>")));
      EXPECT_EQ("success", Status(host.Driver("<interfaceclose/>")));
    });
  }
}

// An open sent to an open driver is refused by the state and leaves the
// driver as it was, with or without a session.
TEST_P(HostRetry, ASecondOpenIsRefusedAndTheDriverGoesOn) {
  RunInChild(GetParam(), [&](Host& host) {
    const std::string open = "<interfaceopen><callername>demo</callername><simulate><simulation>on</simulation>"
                             "<simmodel>" + std::string(GetParam().szName) + "</simmodel></simulate></interfaceopen>";
    const std::string again = host.Driver(open);
    EXPECT_EQ("invalidstate", Status(again)) << again;
    EXPECT_EQ(1u, host.DeviceTasks("interfaceopen"));
    ASSERT_NO_FATAL_FAILURE(host.BeginSession());
    const std::string inSession = host.Driver(open);
    EXPECT_EQ("invalidstate", Status(inSession)) << inSession;
    EXPECT_EQ("success", Status(host.Driver("<get><id>contrast</id></get>")));
    host.ScanTwoSheets("after a second open");
    EXPECT_EQ("success", Status(host.Driver("<interfaceclose/>")));
  });
}

// A task runs only when the state admits every command in it: a second
// session begin in a task whose <get> the session admits reaches no
// handler and no device, while a task of two admitted commands runs.
TEST_P(HostRetry, ATaskRunsOnlyWhenTheStateAdmitsEveryCommand) {
  RunInChild(GetParam(), [&](Host& host) {
    ASSERT_NO_FATAL_FAILURE(host.BeginSession());
    const size_t begun = host.DeviceTasks("sessionbegin");
    const int tasks = host.Device().pfnTaskCount();
    const std::string two = host.Driver("<sessionbegin/><get><id>contrast</id></get>");
    EXPECT_EQ("invalidstate", Status(two)) << two;
    EXPECT_EQ(begun, host.DeviceTasks("sessionbegin"));
    EXPECT_EQ(tasks, host.Device().pfnTaskCount()) << "the refused task reached the device";
    const std::string gets = host.Driver("<get><id>contrast</id></get><get><id>inputdocument</id></get>");
    EXPECT_EQ("success", Status(gets)) << gets;
    EXPECT_EQ("success", Status(host.Driver("<setmany><set><id>contrast</id><valuecurrent>10</valuecurrent></set>"
                                            "</setmany>")));
    host.ScanTwoSheets("after the refusal");
    EXPECT_EQ("success", Status(host.Driver("<interfaceclose/>")));
  });
}

// A setmany where the state admits no set is refused and changes nothing:
// the values an earlier setmany remembered are not put back over a later
// set, neither during the scan nor after it.
TEST_P(HostRetry, ASetmanyRefusedByTheStateChangesNothing) {
  RunInChild(GetParam(), [&](Host& host) {
    ASSERT_NO_FATAL_FAILURE(host.BeginSession());
    const std::string many =
        host.Driver("<setmany><set><id>contrast</id><valuecurrent>10</valuecurrent></set></setmany>");
    ASSERT_EQ("success", Status(many)) << many;
    ASSERT_EQ("success", Status(host.Driver("<set><id>contrast</id><valuecurrent>20</valuecurrent></set>")));
    const std::string cropping = Element(host.Driver("<get><id>imagecroppingmode</id></get>"), "valuecurrent");
    ASSERT_NE("", cropping);
    ASSERT_NO_FATAL_FAILURE(host.StartScan(2, "during the scan"));
    const std::string refused =
        host.Driver("<setmany><set><id>imagecroppingmode</id><valuecurrent>fixed</valuecurrent></set></setmany>");
    EXPECT_EQ("invalidstate", Status(refused)) << refused;
    EXPECT_EQ("20", Element(host.Driver("<get><id>contrast</id></get>"), "valuecurrent"));
    EXPECT_EQ(cropping, Element(host.Driver("<get><id>imagecroppingmode</id></get>"), "valuecurrent"));
    host.TakeImages();
    EXPECT_EQ("success", Status(host.Driver("<scanend/>")));
    EXPECT_EQ("20", Element(host.Driver("<get><id>contrast</id></get>"), "valuecurrent"));
    EXPECT_EQ("success", Status(host.Driver("<interfaceclose/>")));
  });
}

INSTANTIATE_TEST_SUITE_P(Models, HostRetry, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<Model>& a_info) { return std::string(a_info.param.szName); });

}  // namespace
