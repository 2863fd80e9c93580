// The device-manager library stand-in in a test's relocated layout: one
// copy per model of the library's DBCONFIG source (res/dbconfig.xml) at
// SystemDirectory/<model>/lib/<name>.so, a model with a flatbed also in
// its flatbed folder <model>flatbed, and the steering exports of a copy the
// driver has loaded.  Header-only: it needs the build's paths.
#ifndef TEST_DEVICELIB_INSTALL_H
#define TEST_DEVICELIB_INSTALL_H

#include <dlfcn.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/support.h"

namespace testsupport {

// The stand-in as the build made it, beside the driver.
inline std::string DeviceLibraryBuilt() {
  std::string lib = DRV_LIBRARY_PATH;
  return lib.substr(0, lib.rfind('/')) + "/sim/devicelib/libdevicelib.so";
}

struct DbConfigModel {
  std::string name;
  bool blFlatbed;  // its inquiry has a flatbed part
  bool blDuplex;   // it supports duplex
};

// The model sections of the DBCONFIG source, "common" left out.
inline std::vector<DbConfigModel> DbConfigModels() {
  const std::string text = ReadFileText(std::string(DRV_SOURCE_DIR) + "/res/dbconfig.xml");
  std::vector<DbConfigModel> models;
  size_t at = text.find("<dbconfig>");
  at = at == std::string::npos ? 0 : at + 10;
  for (;;) {
    const size_t open = text.find('<', at);
    if (open == std::string::npos || text.compare(open, 2, "</") == 0) break;
    const size_t end = text.find('>', open);
    const std::string name = text.substr(open + 1, end - open - 1);
    const size_t close = text.find("</" + name + ">", end);
    if (close == std::string::npos) break;
    if (name != "common") {
      const std::string section = text.substr(end, close - end);
      models.push_back({name, section.find("<inquiryflatbed>") != std::string::npos,
                        section.find("<id>duplex</id>") != std::string::npos});
    }
    at = close + name.size() + 3;
  }
  return models;
}

// Copies the stand-in to <system>/<folder>/lib/<name>.so.
inline bool InstallDeviceLibrary(const std::string& a_system, const std::string& a_folder, const std::string& a_name) {
  const std::string folder = a_system + "/" + a_folder;
  mkdir(a_system.c_str(), 0755);
  mkdir(folder.c_str(), 0755);
  mkdir((folder + "/lib").c_str(), 0755);
  const std::string built = ReadFileText(DeviceLibraryBuilt());
  if (built.empty()) return false;
  WriteFileText(folder + "/lib/" + a_name + ".so", built);
  return FileExists(folder + "/lib/" + a_name + ".so");
}

// Every model of the DBCONFIG source, and the flatbeds when asked.
inline bool InstallDeviceLibraries(const std::string& a_system, const std::string& a_name, bool a_blFlatbeds) {
  const std::vector<DbConfigModel> models = DbConfigModels();
  if (models.empty()) return false;
  for (const DbConfigModel& model : models) {
    if (!InstallDeviceLibrary(a_system, model.name, a_name)) return false;
    if (a_blFlatbeds && model.blFlatbed && !InstallDeviceLibrary(a_system, model.name + "flatbed", a_name))
      return false;
  }
  return true;
}

// One copy of the stand-in, the one the driver loads from the path: what a
// test steers it with and reads back from it.  Made before the driver loads
// the copy, it loads it first (the driver then shares it).
class DeviceLibrary {
 public:
  explicit DeviceLibrary(const std::string& a_path) : m_handle(dlopen(a_path.c_str(), RTLD_NOW)) {
    if (!m_handle) return;
    Bind(pfnAnswer, "DevicelibAnswer");
    Bind(pfnAnswerAt, "DevicelibAnswerAt");
    Bind(pfnAnswerAtWith, "DevicelibAnswerAtWith");
    Bind(pfnAnswerUntil, "DevicelibAnswerUntil");
    Bind(pfnJobEnds, "DevicelibJobEnds");
    Bind(pfnExtraReport, "DevicelibExtraReport");
    Bind(pfnCallback, "DevicelibCallback");
    Bind(pfnOnline, "DevicelibOnline");
    Bind(pfnWaitDelivered, "DevicelibWaitDelivered");
    Bind(pfnRegistered, "DevicelibRegistered");
    Bind(pfnTaskCount, "DevicelibTaskCount");
    Bind(pfnTask, "DevicelibTask");
    Bind(pfnReset, "DevicelibReset");
    Bind(pfnScannerEntry, "ScannerEntry");
    Bind(pfnScanBatch, "DevicelibScanBatch");
    Bind(pfnScanTrouble, "DevicelibScanTrouble");
    Bind(pfnEcdo, "DevicelibEcdo");
    Bind(pfnValue, "DevicelibValue");
    Bind(pfnMaintenance, "DevicelibMaintenance");
    Bind(pfnAutoColor, "DevicelibAutoColor");
    Bind(pfnHold, "DevicelibHold");
    Bind(pfnHeld, "DevicelibHeld");
    Bind(pfnRelease, "DevicelibRelease");
    Bind(pfnLocked, "DevicelibLocked");
    Bind(pfnLockCount, "DevicelibLockCount");
    Bind(pfnReplaceReport, "DevicelibReplaceReport");
    Bind(pfnInquiryElements, "DevicelibInquiryElements");
  }
  ~DeviceLibrary() {
    if (m_handle) dlclose(m_handle);
  }
  DeviceLibrary(const DeviceLibrary&) = delete;
  DeviceLibrary& operator=(const DeviceLibrary&) = delete;

  bool IsLoaded() const { return m_handle && pfnReset && pfnTask && pfnTaskCount; }
  std::vector<std::string> Tasks() const {
    std::vector<std::string> tasks;
    if (!IsLoaded()) return tasks;
    for (int i = 0; i < pfnTaskCount(); i++)
      if (const char* task = pfnTask(i)) tasks.push_back(task);
    return tasks;
  }

  void (*pfnAnswer)(const char*, const char*) = nullptr;
  // The word of one later task of a command: its n-th from now (1: the
  // next); a null command forgets every such word.
  void (*pfnAnswerAt)(const char*, int, const char*) = nullptr;
  // The same, with that answer's reports in place of its own (null: its
  // own) and the callback of the name delivered after it (null: none, but
  // for noimageready, which is followed by imageavailable).
  void (*pfnAnswerAtWith)(const char*, int, const char*, const char*, const char*) = nullptr;
  // The command answered with the word (and the reports, when given) until
  // the device receives a task of the other command: a device that asks
  // the user and waits for the answer.  A null command forgets it.
  void (*pfnAnswerUntil)(const char*, const char*, const char*, const char*) = nullptr;
  // How many tasks it answered endofoutput: the ends of a job it said
  // itself.
  int (*pfnJobEnds)() = nullptr;
  void (*pfnExtraReport)(const char*, const char*) = nullptr;
  void (*pfnCallback)(const char*, const char*, int) = nullptr;
  void (*pfnOnline)(int) = nullptr;
  int (*pfnWaitDelivered)(int) = nullptr;
  int (*pfnRegistered)(const char*) = nullptr;
  int (*pfnTaskCount)() = nullptr;
  const char* (*pfnTask)(int) = nullptr;
  void (*pfnReset)() = nullptr;
  char* (*pfnScannerEntry)(char*) = nullptr;
  void (*pfnScanBatch)(int, const char*) = nullptr;
  void (*pfnScanTrouble)(const char*, int) = nullptr;
  void (*pfnEcdo)(const char*) = nullptr;
  const char* (*pfnValue)(const char*) = nullptr;
  void (*pfnMaintenance)(const char*, int) = nullptr;
  void (*pfnAutoColor)(int, int) = nullptr;
  // A command whose tasks wait in the stand-in until the release.
  void (*pfnHold)(const char*) = nullptr;
  int (*pfnHeld)() = nullptr;
  void (*pfnRelease)() = nullptr;
  // Whether the device resource lock is held (taken by a resourcelock the
  // device accepted, until a resourceunlock).
  int (*pfnLocked)() = nullptr;
  // The lock counted: accepted locks less accepted unlocks (the lock
  // itself is a flag).
  int (*pfnLockCount)() = nullptr;
  // Reports a command answers with in place of its own; elements the
  // feeder's inquiry carries besides its own.
  void (*pfnReplaceReport)(const char*, const char*) = nullptr;
  void (*pfnInquiryElements)(const char*) = nullptr;

 private:
  template <class F>
  void Bind(F& a_pfn, const char* a_szName) {
    a_pfn = reinterpret_cast<F>(dlsym(m_handle, a_szName));
  }
  void* m_handle;
};

}  // namespace testsupport

#endif
