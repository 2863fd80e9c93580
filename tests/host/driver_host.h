// A host of libdrv.so as the host-road programs play it: the library
// installed for one model in a private layout as "make demo" lays it out
// (the library in the model's folder, the device-manager stand-in and, when
// asked, the image-processing stand-in in its "lib", the override file
// moving every tree into a temporary folder), loaded with dlopen and driven
// through its exported entry points alone.  Every reply is kept, to be read
// back by xmllint at the end.  The platform services start once per
// process, so each road runs in a child process of its own.  Header-only:
// it needs the build's paths.
#ifndef TEST_HOST_DRIVER_HOST_H
#define TEST_HOST_DRIVER_HOST_H

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/checks_in_child.h"
#include "tests/support/devicelib_install.h"
#include "tests/support/support.h"
#include "tests/support/zibro_standin.h"

namespace hostroad {

using EntryFn = const char* (*)(const char*);

using testsupport::Element;
using testsupport::Status;

// Error lines that the design itself asks for on these roads, by the start
// of their text: the multifeed sorting feature (of the duplex models)
// refuses an inquiry value every time the model's configuration is built; a
// device from which no meter can be read (the simplex model keeps none)
// leaves device.xml as it is, with an error line, at every update.
const char* const kErrorLinesAsked[] = {"Can't set 'Inquiry' value...1",
                                        "Our device isn't online, so we're not going to write device.xml...<"};

// Where the roads differ in what they install and bind.
struct HostOptions {
  bool blComponent = true;   // the image-processing component is installed
  bool blDataEntry = false;  // DataEntry is bound beside DriverEntry
};

// Whether the host asks for its events while it waits for an image.
enum class Events { Polled, Ignored };

// The library installed for one model and loaded as a host loads it, in the
// child process that runs the road.
class Host {
 public:
  Host(const std::string& a_root, const std::string& a_model, const HostOptions& a_options = {})
      : m_root(a_root), m_model(a_model), m_options(a_options) {}

  const std::string& Root() const { return m_root; }

  void Install() {
    const std::string model = ModelFolder();
    for (const std::string& folder : {m_root + "/opt", m_root + "/opt/velmora", model, model + "/lib", m_root + "/batch"})
      ASSERT_EQ(0, mkdir(folder.c_str(), 0755)) << folder;
    ASSERT_EQ(0, symlink(DRV_LIBRARY_PATH, (model + "/libdrv.so").c_str()));
    const std::string device = testsupport::ReadFileText(testsupport::DeviceLibraryBuilt());
    ASSERT_FALSE(device.empty());
    testsupport::WriteFileText(model + "/lib/device.so", device);
    if (m_options.blComponent) {
      const std::string zibro = testsupport::ReadFileText(testsupport::ZibroBuildFolder() + "/zibro.so");
      ASSERT_FALSE(zibro.empty());
      testsupport::WriteFileText(model + "/lib/zibro.so", zibro);
    }
    testsupport::WriteFileText(m_root + "/override.ini", "[main]\nroot=" + m_root + "\nwriteable=" + m_root + "\n");
    setenv("VSQ_SHGETFOLDERPATH", m_root.c_str(), 1);
    setenv("VSQ_OVERRIDEINI", (m_root + "/override.ini").c_str(), 1);
  }

  // The device stand-in first (the driver shares the loaded copy and the
  // batch laid in its feeder), then the driver, by absolute path.
  void Load() {
    m_device = std::make_unique<testsupport::DeviceLibrary>(ModelFolder() + "/lib/device.so");
    ASSERT_TRUE(m_device->IsLoaded() && m_device->pfnAnswer && m_device->pfnScanBatch) << dlerror();
    void* driver = dlopen((ModelFolder() + "/libdrv.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, driver) << dlerror();
    m_pfnDriverEntry = reinterpret_cast<EntryFn>(dlsym(driver, "DriverEntry"));
    ASSERT_NE(nullptr, m_pfnDriverEntry);
    if (m_options.blDataEntry) {
      m_pfnDataEntry = reinterpret_cast<EntryFn>(dlsym(driver, "DataEntry"));
      ASSERT_NE(nullptr, m_pfnDataEntry);
    }
    // The host names its log as the demo's host does.
    auto slot = reinterpret_cast<const char**>(dlsym(driver, "g_szOsXml"));
    ASSERT_NE(nullptr, slot);
    *slot = "<arguments><uniquename>drv</uniquename><entity>driver</entity><loglevel>1</loglevel></arguments>";
  }

  // The task body that opens the interface on the simulated model.
  std::string OpenTask() const {
    return "<interfaceopen><callername>demo</callername><simulate><simulation>on</simulation><simmodel>" + m_model +
           "</simmodel></simulate></interfaceopen>";
  }

  // The interface opened on the model; the reply, when asked for.
  void Open(std::string* a_pReply = nullptr) {
    const std::string open = Driver(OpenTask());
    if (a_pReply) *a_pReply = open;
    ASSERT_EQ("success", Status(open)) << open;
  }

  // Installed, loaded and opened, as every road on an open driver begins.
  void Start(std::string* a_pReply = nullptr) {
    ASSERT_NO_FATAL_FAILURE(Install());
    ASSERT_NO_FATAL_FAILURE(Load());
    ASSERT_NO_FATAL_FAILURE(Open(a_pReply));
  }

  std::string Driver(const std::string& a_body) { return Send(m_pfnDriverEntry, a_body); }
  std::string Data(const std::string& a_body) {
    EXPECT_NE(nullptr, m_pfnDataEntry) << "DataEntry was not bound";
    return m_pfnDataEntry ? Send(m_pfnDataEntry, a_body) : "";
  }

  testsupport::DeviceLibrary& Device() { return *m_device; }

  // A batch of sheets fed under the name and its scan begun.
  void StartScan(int a_iSheets, const std::string& a_name) {
    const std::string pages = m_root + "/batch/" + a_name;
    ASSERT_EQ(0, mkdir(pages.c_str(), 0755));
    m_device->pfnScanBatch(a_iSheets, pages.c_str());
    const std::string scan = Driver("<scanbegin/>");
    ASSERT_EQ("success", Status(scan)) << scan;
  }

  // The host's side of a scan: poll for the next image, hand its reply to
  // the check, end it; the scan is over at the first status that is
  // neither an image, an end of sheet nor "not yet".  Gives the images
  // counted.
  int TakeImages(const std::function<void(const std::string& a_reply)>& a_checkImage, Events a_events) {
    int images = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string reply = Driver("<getoutput/>");
      const std::string status = Status(reply);
      if (status == "noimageready") {
        // A host polls its events meanwhile, as the named event tells it.
        if (a_events == Events::Polled) Driver("<get><id>eventlist</id></get>");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      if (status == "endofsheet") continue;
      if (status != "success") {
        EXPECT_EQ("endofoutput", status) << "the scan ended with " << reply;
        return images;
      }
      ++images;
      a_checkImage(reply);
      const std::string file = Element(reply, "imagefilename");
      const std::string ended = Driver("<imageend><imagefilename>" + file + "</imagefilename></imageend>");
      EXPECT_EQ("success", Status(ended)) << ended;
    }
    ADD_FAILURE() << "the scan did not end within two minutes";
    return images;
  }

  // Every reply read back by xmllint, each distinct text once (none when
  // the road stopped before its first task).
  void CheckReplies() {
    if (m_replies.empty()) return;
    std::vector<std::string> args = {"xmllint", "--noout"};
    int n = 0;
    for (const std::string& reply : m_replies) {
      const std::string file = m_root + "/reply" + std::to_string(++n) + ".xml";
      testsupport::WriteFileText(file, reply);
      args.push_back(file);
    }
    std::string out;
    EXPECT_EQ(0, testsupport::RunProgram(args, &out)) << "replies that are not well-formed XML:\n" << out;
  }
  size_t RepliesSeen() const { return m_replies.size(); }

  // The error-level lines of every log the run wrote: none but the ones the
  // design asks for; gives how many of those it saw, when asked.
  void CheckErrorLines(size_t* a_pAsked = nullptr) {
    size_t asked = 0;
    if (!a_pAsked) a_pAsked = &asked;
    *a_pAsked = 0;
    std::string logs;
    ASSERT_EQ(0, testsupport::RunProgram({"find", m_root + "/var", "-name", "*.log", "-type", "f"}, &logs));
    ASSERT_FALSE(logs.empty()) << "no log was written";
    for (size_t at = 0, end; (end = logs.find('\n', at)) != std::string::npos; at = end + 1) {
      std::istringstream text(testsupport::ReadFileText(logs.substr(at, end - at)));
      for (std::string line; std::getline(text, line);) {
        // The log's lines end with a carriage return and a line feed.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The level word follows the thread and state fields: "VE" error,
        // "VA" programming error.
        static const std::regex kLevel(" T\\d+ S\\d+ V[EA] (.*)$");
        std::smatch match;
        if (line.find(" V") == std::string::npos || !std::regex_search(line, match, kLevel)) continue;
        const std::string message = match[1].str();
        bool asked = false;
        for (const char* allowed : kErrorLinesAsked) asked |= message.compare(0, strlen(allowed), allowed) == 0;
        if (!asked) ADD_FAILURE() << "error line: " << line;
        ++*a_pAsked;
      }
    }
  }

 private:
  std::string ModelFolder() const { return m_root + "/opt/velmora/" + m_model; }

  // A road may send from more than one thread: the numbers and the kept
  // replies are shared, the call itself is not under the lock.
  std::string Send(EntryFn a_pfn, const std::string& a_body) {
    char head[96];
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      snprintf(head, sizeof head, "<task bytes='00000000000000000000' id='%020d' reply='00000000000000000000'>",
               ++m_iTaskId);
    }
    const char* reply = a_pfn((head + a_body + "</task>").c_str());
    EXPECT_NE(nullptr, reply) << a_body;
    const std::string text = reply ? reply : "";
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replies.insert(text);
    return text;
  }

  std::string m_root;
  std::string m_model;
  HostOptions m_options;
  std::unique_ptr<testsupport::DeviceLibrary> m_device;
  EntryFn m_pfnDriverEntry = nullptr;
  EntryFn m_pfnDataEntry = nullptr;
  std::mutex m_mutex;
  int m_iTaskId = 0;
  std::set<std::string> m_replies;
};

// A model the scan roads run on: the sides its host sets for a scan and the
// images one sheet gives.
struct ScanModel {
  const char* szName;
  const char* szSides;  // the inputdocument of its scans
  int iImagesPerSheet;
};

// The session begin the scan roads send.
const char kSessionBegin[] = "<sessionbegin><language>en_usa</language></sessionbegin>";

const ScanModel kScanModels[] = {{"simduplex", "twosided", 2}, {"simsimplex", "onesidedfront", 1}};

inline void PrintTo(const ScanModel& a_model, std::ostream* a_pstream) { *a_pstream << a_model.szName; }

// The host of a scan model, with what its scan roads share.
class ModelHost : public Host {
 public:
  ModelHost(const std::string& a_root, const ScanModel& a_model) : Host(a_root, a_model.szName), m_scanModel(a_model) {}

  const ScanModel& GetModel() const { return m_scanModel; }

  // The tasks the device received that hold the command.
  size_t DeviceTasks(const std::string& a_command) {
    size_t count = 0;
    for (const std::string& task : Device().Tasks()) count += task.find("<" + a_command + ">") != std::string::npos;
    return count;
  }

  // The host's sides set for its scans.
  void SetSides() {
    const std::string set =
        Driver("<set><id>inputdocument</id><valuecurrent>" + std::string(m_scanModel.szSides) + "</valuecurrent></set>");
    ASSERT_EQ("success", Status(set)) << set;
  }

  // The host's side of a scan up to its end: every image polled for, read
  // back by tiffinfo and ended.  Gives the images counted.
  int TakeTiffImages() {
    return TakeImages(
        [](const std::string& a_reply) {
          const std::string file = Element(a_reply, "imagefilename");
          std::string info;
          EXPECT_EQ(0, testsupport::RunProgram({"tiffinfo", file}, &info)) << file << "\n" << info;
        },
        Events::Ignored);
  }

 private:
  const ScanModel& m_scanModel;
};

// Runs the road in a child, rooted in the folder given (or, below, in a
// fresh temporary folder): its
// failures are reported there, and its exit status tells the parent whether
// it had any of its own (a test may run a table of roads, one child each,
// and a child does not fail by the failures of the roads before it).
inline void RunInChildAt(const std::string& a_root, const std::function<void(const std::string& a_root)>& a_road) {
  testsupport::ExpectChecksPassed(testsupport::RunChecksInChild([&] { a_road(a_root); }), "the road");
}

inline void RunInChild(const std::function<void(const std::string& a_root)>& a_road) {
  testsupport::TempDir dir;
  RunInChildAt(dir.path(), a_road);
}

// Runs one road per name, each in a child of its own rooted in a fresh
// temporary folder, all at once, so that roads that wait out a bound take
// it together.  Each child's exit status tells whether it had failures of
// its own.
inline void RunInChildrenAtOnce(const std::vector<std::string>& a_names,
                                const std::function<void(size_t a_index, const std::string& a_root)>& a_road) {
  std::vector<std::unique_ptr<testsupport::TempDir>> roots;
  std::vector<pid_t> children;
  for (size_t i = 0; i < a_names.size(); i++) {
    roots.push_back(std::make_unique<testsupport::TempDir>());
    const std::string root = roots.back()->path();
    const pid_t child = testsupport::ForkChecks([&] { a_road(i, root); });
    ASSERT_NE(-1, child);
    children.push_back(child);
  }
  for (size_t i = 0; i < children.size(); i++)
    testsupport::ExpectChecksPassed(testsupport::WaitForChecks(children[i]), (a_names[i] + ": the road").c_str());
}

// Runs the road in a child on the opened interface of a host of the model;
// every reply is read back by xmllint at its end.
template <class HostOfModel>
void RunOpened(const ScanModel& a_model, const std::function<void(HostOfModel&)>& a_road) {
  RunInChild([&](const std::string& a_root) {
    HostOfModel host(a_root, a_model);
    host.Start();
    if (!::testing::Test::HasFailure()) a_road(host);
    host.CheckReplies();
  });
}

// How many lines of the run's logs grep finds with the given pattern flags
// and pattern.
inline int LogLinesFound(const std::string& a_root, const std::vector<std::string>& a_pattern) {
  std::vector<std::string> args = {"grep", "-rh"};
  args.insert(args.end(), a_pattern.begin(), a_pattern.end());
  args.push_back(a_root + "/var");
  std::string found;
  testsupport::RunProgram(args, &found);
  int lines = 0;
  std::istringstream text(found);
  for (std::string line; std::getline(text, line);) lines++;
  return lines;
}

}  // namespace hostroad

#endif
