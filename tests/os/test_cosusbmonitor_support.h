// The USB source over the udevadm and lsusb stand-ins of sim/monitortools:
// subclasses that start the stand-ins in place of the system's programs,
// and a recorder of what the source reports.
#ifndef TEST_COSUSBMONITOR_SUPPORT_H
#define TEST_COSUSBMONITOR_SUPPORT_H

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "os/os_coslinuxlsusb.h"
#include "os/os_coslinuxudevadm.h"
#include "os/os_costhread.h"
#include "os/os_cosusbmonitor.h"
#include "tests/support/support.h"

inline std::string MonitorTool(const std::string& a_name) { return DRV_SOURCE_DIR "/sim/monitortools/" + a_name; }

// A text's lines, each with its line feed, as the readers get them.
inline std::vector<std::string> Lines(const std::string& a_text) {
  std::vector<std::string> lines;
  std::istringstream in(a_text);
  for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
  return lines;
}

// The recorded udev block whose header holds a_szHead.
inline std::string UdevBlock(const char* a_szHead) {
  std::string text = testsupport::ReadFileText(MonitorTool("udev-events.txt"));
  size_t at = text.rfind("UDEV ", text.find(a_szHead));
  return text.substr(at, text.find("\n\n", at) + 2 - at);
}

class StandInLsUsb : public COsLinuxLsUsb {
 public:
  using COsLinuxLsUsb::COsLinuxLsUsb;

 protected:
  EOSSTS SpawnLsUsb(COsThread* a_posthreadChild) override {
    std::string program = MonitorTool("bin/lsusb");
    return a_posthreadChild->Spawn(OS_SPAWNFLAGS_PIPES, program.c_str(), program.c_str(), "-v", nullptr);
  }
};

class StandInUdevadm : public COsLinuxUdevadm {
 public:
  using COsLinuxUdevadm::COsLinuxUdevadm;

 protected:
  EOSSTS SpawnUdevadm(COsThread* a_posthreadChild) override {
    std::string program = MonitorTool("sbin/udevadm");
    return a_posthreadChild->Spawn(OS_SPAWNFLAGS_PIPES, "/usr/bin/stdbuf", "/usr/bin/stdbuf", "-oL", "-eL",
                                   program.c_str(), "monitor", "--udev", "--property", nullptr);
  }
  COsLinuxLsUsb* NewLsUsb(COsDeviceList* a_poslistSupported) override {
    return new StandInLsUsb(a_poslistSupported);
  }
};

class StandInUsbMonitor : public COsUsbMonitor {
 public:
  using COsUsbMonitor::COsUsbMonitor;

 protected:
  COsLinuxUdevadm* NewSource(COsDeviceList* a_poslistSupported) override {
    return new StandInUdevadm(a_poslistSupported);
  }
};

// What a source reported, in order.
struct Reports {
  static void Callback(OsUsbFind* a_posusbfind, void* a_pv) {
    Reports* self = static_cast<Reports*>(a_pv);
    std::lock_guard<std::mutex> guard(self->mutex);
    self->records.push_back(*a_posusbfind);
    self->changed.notify_all();
  }
  // Waits up to 30 s for the n-th report; false when it does not come.
  bool WaitFor(size_t a_count) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [&] { return records.size() >= a_count; });
  }
  OsUsbFind At(size_t a_index) {
    std::lock_guard<std::mutex> guard(mutex);
    return records.at(a_index);
  }
  size_t Count() {
    std::lock_guard<std::mutex> guard(mutex);
    return records.size();
  }
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<OsUsbFind> records;
};

#endif
