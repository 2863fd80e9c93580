// A device's answers to a scan's getoutput calls in mixes decoded from
// arbitrary bytes: each input is a walk of tests/host/scanwords_walk.h (a
// model, a plain or automatic scan of 1 to 3 sheets, up to 12 first
// answers of the device drawn from its own, useraction with no report, a
// user action with no image, endofsheet and noimageready, with or without
// the callback after them), run as a host runs it: libdrv.so loaded with
// dlopen from a private installation of the model, its device stand-in
// steered beside it.  A broken rule stops the run with the walk's answers
// up to the getoutput call it broke at.
//
// The platform services start once per process, and a poll that never
// answers leaves a thread inside the library: every input walks in a
// process of its own, in a fresh private layout.  The process is this
// program started afresh (posix_spawn of its own file), never a fork of
// the fuzzing process: beside libFuzzer's own thread a forked child may
// inherit the sanitizer allocator's lock held.  The started child finds the
// input and its folder in its environment and walks from
// LLVMFuzzerInitialize, before the fuzzer starts anything.
//
// The library and the stand-ins are those the build put beside this
// program: libdrv.so, sim/devicelib/libdevicelib.so and sim/zibro/zibro.so
// (build the drv, devicelib and zibro targets with this one).
#include <dirent.h>
#include <dlfcn.h>
#include <ftw.h>
#include <libxml/parser.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/host/scanwords_walk.h"
#include "tests/fuzz/walk_child.h"
#include "tests/support/support.h"

namespace {

const char* const kModelNames[wordwalk::kModels] = {"simsimplex", "simduplex", "simsort"};
const char* const kSides[wordwalk::kModels] = {"onesidedfront", "twosided", "twosided"};
const char* const kCameras[wordwalk::kModels] = {"front", "frontrear", "frontrear"};
const int kImagesPerSheet[wordwalk::kModels] = {1, 2, 2};

using EntryFn = const char* (*)(const char*);

// The folder of this program's file.
std::string OwnFolder() {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return "";
  self[length] = 0;
  std::string path = self;
  return path.substr(0, path.rfind('/'));
}

bool CopyFile(const std::string& a_from, const std::string& a_to) {
  const std::string content = testsupport::ReadFileText(a_from);
  if (content.empty()) return false;
  testsupport::WriteFileText(a_to, content);
  return true;
}

// The library, the device stand-in and its steering, loaded as a host
// loads them.
struct Installed {
  EntryFn pfnDriver = nullptr;
  void (*pfnAnswerAtWith)(const char*, int, const char*, const char*, const char*) = nullptr;
  void (*pfnAnswerUntil)(const char*, const char*, const char*, const char*) = nullptr;
  void (*pfnScanBatch)(int, const char*) = nullptr;
  int (*pfnCommandCount)(const char*) = nullptr;
  int iTaskId = 0;
};

std::string Install(const std::string& a_root, const std::string& a_model, Installed* a_pinstalled) {
  const std::string built = OwnFolder();
  const std::string model = a_root + "/opt/velmora/" + a_model;
  for (const std::string& folder : {a_root + "/opt", a_root + "/opt/velmora", model, model + "/lib", a_root + "/batch",
                                    a_root + "/tmp"})
    if (mkdir(folder.c_str(), 0755) != 0) return "cannot make " + folder;
  if (symlink((built + "/libdrv.so").c_str(), (model + "/libdrv.so").c_str()) != 0) return "cannot link libdrv.so";
  if (!CopyFile(built + "/sim/devicelib/libdevicelib.so", model + "/lib/device.so")) return "no device stand-in built";
  if (!CopyFile(built + "/sim/zibro/zibro.so", model + "/lib/zibro.so")) return "no zibro stand-in built";
  testsupport::WriteFileText(a_root + "/override.ini", "[main]\nroot=" + a_root + "\nwriteable=" + a_root + "\n");
  setenv("VSQ_SHGETFOLDERPATH", a_root.c_str(), 1);
  setenv("VSQ_OVERRIDEINI", (a_root + "/override.ini").c_str(), 1);
  setenv("TMPDIR", (a_root + "/tmp").c_str(), 1);
  unsetenv("VSQ_OSSERVICESARGUMENTS");
  unsetenv("VSQ_NOLOGGING");
  // The stand-in first: the driver shares the loaded copy.
  void* device = dlopen((model + "/lib/device.so").c_str(), RTLD_NOW);
  if (!device) return std::string("the stand-in does not load: ") + dlerror();
  a_pinstalled->pfnAnswerAtWith = reinterpret_cast<decltype(a_pinstalled->pfnAnswerAtWith)>(
      dlsym(device, "DevicelibAnswerAtWith"));
  a_pinstalled->pfnAnswerUntil =
      reinterpret_cast<decltype(a_pinstalled->pfnAnswerUntil)>(dlsym(device, "DevicelibAnswerUntil"));
  a_pinstalled->pfnScanBatch =
      reinterpret_cast<decltype(a_pinstalled->pfnScanBatch)>(dlsym(device, "DevicelibScanBatch"));
  a_pinstalled->pfnCommandCount =
      reinterpret_cast<decltype(a_pinstalled->pfnCommandCount)>(dlsym(device, "DevicelibCommandCount"));
  if (!a_pinstalled->pfnAnswerAtWith || !a_pinstalled->pfnAnswerUntil || !a_pinstalled->pfnScanBatch ||
      !a_pinstalled->pfnCommandCount)
    return "the stand-in lacks a steering export";
  void* driver = dlopen((model + "/libdrv.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!driver) return std::string("libdrv.so does not load: ") + dlerror();
  a_pinstalled->pfnDriver = reinterpret_cast<EntryFn>(dlsym(driver, "DriverEntry"));
  auto slot = reinterpret_cast<const char**>(dlsym(driver, "g_szOsXml"));
  if (!a_pinstalled->pfnDriver || !slot) return "libdrv.so lacks DriverEntry or g_szOsXml";
  *slot = "<arguments><uniquename>drv</uniquename><entity>driver</entity><loglevel>0</loglevel></arguments>";
  return "";
}

std::set<std::string> MadeImages(const std::string& a_folder) {
  std::set<std::string> made;
  static const std::regex kDevicePage("sheet[0-9]+_(front|rear)\\.tif");
  if (DIR* dir = opendir(a_folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name[0] != '.' && !std::regex_match(name, kDevicePage)) made.insert(a_folder + "/" + name);
    }
    closedir(dir);
  }
  return made;
}

// The child's part: the layout rooted in the folder, the walk; its exit
// status is 1 when a rule broke, 2 when the walk could not be set up.
int WalkInChild(const std::string& a_root, const wordwalk::Plan& a_plan) {
  static Installed s_installed;
  const std::string model = kModelNames[a_plan.iModel];
  const std::string failed = Install(a_root, model, &s_installed);
  if (!failed.empty()) {
    std::fprintf(stderr, "the walk's set-up: %s\n", failed.c_str());
    return 2;
  }
  xmlInitParser();
  wordwalk::Runner runner;
  runner.driver = [](const std::string& a_body) {
    static std::mutex s_mutex;
    int id;
    {
      std::lock_guard<std::mutex> lock(s_mutex);
      id = ++s_installed.iTaskId;
    }
    char head[96];
    snprintf(head, sizeof head, "<task bytes='00000000000000000000' id='%020d' reply='00000000000000000000'>", id);
    const char* reply = s_installed.pfnDriver((head + a_body + "</task>").c_str());
    return std::string(reply ? reply : "");
  };
  runner.status = walkchild::ParsedStatus;
  runner.element = [](const std::string& a_reply, const char* a_szName) {
    return testsupport::Element(a_reply, a_szName);
  };
  runner.answerAt = [](int a_iTask, const char* a_szWord, const char* a_szReport, const char* a_szCallback) {
    s_installed.pfnAnswerAtWith(a_szWord ? "getoutput" : nullptr, a_iTask, a_szWord, a_szReport, a_szCallback);
  };
  runner.answerUntilInput = [](const char* a_szWord, const char* a_szReport) {
    s_installed.pfnAnswerUntil(a_szWord ? "getoutput" : nullptr, a_szWord, a_szReport,
                               a_szWord ? "userinput" : nullptr);
  };
  runner.scanBatch = [](int a_iSheets, const std::string& a_folder) {
    s_installed.pfnScanBatch(a_iSheets, a_folder.c_str());
  };
  runner.commands = [](const char* a_szCommand) { return s_installed.pfnCommandCount(a_szCommand); };
  runner.madeImages = MadeImages;
  runner.readsBack = [](const std::string& a_file, std::string* a_pinfo) {
    return testsupport::RunProgram({"tiffinfo", a_file}, a_pinfo) == 0;
  };
  runner.makeFolder = [](const std::string& a_folder) { return mkdir(a_folder.c_str(), 0755) == 0; };
  runner.root = a_root;
  runner.iImagesPerSheet = kImagesPerSheet[a_plan.iModel];

  auto onHang = [&](const wordwalk::Finding& a_finding) {
    std::fprintf(stderr, "%s", wordwalk::Account("the input", a_plan, kModelNames, a_finding).c_str());
  };
  const std::string open = runner.driver(
      "<interfaceopen><callername>demo</callername><simulate><simulation>on</simulation><simmodel>" + model +
      "</simmodel></simulate></interfaceopen>");
  std::vector<std::string> setup = {"<sessionbegin><language>en_usa</language></sessionbegin>",
                                    std::string("<set><id>inputdocument</id><valuecurrent>") + kSides[a_plan.iModel] +
                                        "</valuecurrent></set>"};
  for (const char* id : {"imagewidth", "imageheight"})
    setup.push_back(std::string("<set><id>") + id + "</id><cameratype>" + kCameras[a_plan.iModel] +
                    "</cameratype><windowtype>bitonal</windowtype><valuecurrent>1200</valuecurrent></set>");
  if (walkchild::ParsedStatus(open) != "success") {
    std::fprintf(stderr, "the walk's set-up: interfaceopen: %s\n", open.substr(0, 400).c_str());
    return 2;
  }
  for (const std::string& body : setup) {
    const std::string reply = runner.driver(body);
    if (walkchild::ParsedStatus(reply) != "success") {
      std::fprintf(stderr, "the walk's set-up: %s: %s\n", body.c_str(), reply.substr(0, 400).c_str());
      return 2;
    }
  }
  const wordwalk::Finding finding = wordwalk::Walk(runner, a_plan, onHang);
  runner.driver("<sessionend/>");
  const std::string close = runner.driver("<interfaceclose/>");
  if (!finding.blFound && walkchild::ParsedStatus(close) == "success") return 0;
  std::fprintf(stderr, "%s",
               finding.blFound ? wordwalk::Account("the input", a_plan, kModelNames, finding).c_str()
                               : ("interfaceclose: " + close.substr(0, 400) + "\n").c_str());
  std::fflush(stderr);
  return 1;
}

// The variables that tell a started child to walk.
const walkchild::Variables kWalk = {"SCANWORDWALK_INPUT", "SCANWORDWALK_ROOT", 64};

}  // namespace

// In a started child: the walk of the input its environment holds, and the
// process's end with the walk's status.  Otherwise nothing.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::vector<uint8_t> bytes;
  std::string folder;
  if (!walkchild::TakeInput(kWalk, &bytes, &folder)) return 0;
  wordwalk::ByteChooser chooser(bytes.data(), bytes.size());
  const wordwalk::Plan plan = wordwalk::MakePlan(&chooser);
  std::fflush(stdout);
  _exit(WalkInChild(folder, plan));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  return walkchild::RunInput(kWalk, "scanwordwalk", a_data, a_size);
}
