// The per-device caches' world: a model whose device library is the
// device-manager stand-in (its monitor exports bound), the PnP-list entry
// texts the monitor hands a cache, button files with program scripts that
// write their arguments to a marker, and checks with xmllint and jq.
#ifndef TEST_COSMONITORCACHE_SUPPORT_H
#define TEST_COSMONITORCACHE_SUPPORT_H

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "os/os_cosmonitorcache.h"
#include "os/os_cosresource.h"
#include "os/os_cosusbpnplist.h"
#include "tests/os/test_cosmonitor_support.h"
#include "tests/support/usb_records.h"

// Waits up to 30 s for the condition; false when it never holds.
inline bool Eventually(const std::function<bool()>& a_condition) {
  for (int waited = 0; waited < 30000; waited += 10) {
    if (a_condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return a_condition();
}

// One scanner as the monitor's PnP-list entry names it.
struct ScannerEntryText {
  EOSUSBWIRE eosusbwire = OS_USBWIRE_USB;
  std::string folder = "model1";
  std::string serial = "S1";
  int32_t lPid = 0x201;
};

inline std::string EntryText(const ScannerEntryText& a_s) {
  OsUsbFind record =
      testsupport::ConnectedScanner(a_s.eosusbwire, a_s.serial.c_str(), a_s.folder.c_str(), a_s.lPid);
  strcpy(record.szDeviceFileName, "usb1");
  strcpy(record.szIpv4, "127.0.0.1");
  strcpy(record.szMdnsName, "scanner");
  char entry[4096];
  BuildPnpListEntry(entry, sizeof entry, &record, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr);
  return entry;
}

// The monitor exports of one installed copy of the stand-in, bound before
// the cache loads it (which then shares the copy).
class MonitorLibrary {
 public:
  explicit MonitorLibrary(const std::string& a_path) : m_handle(dlopen(a_path.c_str(), RTLD_NOW)) {
    if (!m_handle) return;
    Bind(pfnBusy, "DevicelibBusy");
    Bind(pfnPress, "DevicelibPress");
    Bind(pfnMonitoring, "DevicelibMonitoring");
    Bind(pfnTaskCount, "DevicelibTaskCount");
    Bind(pfnTask, "DevicelibTask");
    Bind(pfnAnswer, "DevicelibAnswer");
  }
  ~MonitorLibrary() {
    if (m_handle) dlclose(m_handle);
  }
  bool IsLoaded() const { return pfnBusy && pfnPress && pfnTask && pfnTaskCount; }
  std::vector<std::string> Tasks() const {
    std::vector<std::string> tasks;
    for (int i = 0; IsLoaded() && i < pfnTaskCount(); i++)
      if (const char* task = pfnTask(i)) tasks.push_back(task);
    return tasks;
  }
  // The commands received, in order.
  std::vector<std::string> Commands() const {
    std::vector<std::string> commands;
    for (const std::string& task : Tasks()) {
      size_t open = task.find("\n");
      if (open == std::string::npos || (open = task.find('<', open)) == std::string::npos) continue;
      ++open;
      commands.push_back(task.substr(open, task.find('>', open) - open));
    }
    return commands;
  }
  size_t Count(const std::string& a_command) const {
    size_t n = 0;
    for (const std::string& c : Commands()) n += c == a_command;
    return n;
  }

  void (*pfnBusy)(const char*, int) = nullptr;
  void (*pfnPress)(const char*) = nullptr;
  int (*pfnMonitoring)() = nullptr;
  int (*pfnTaskCount)() = nullptr;
  const char* (*pfnTask)(int) = nullptr;
  void (*pfnAnswer)(const char*, const char*) = nullptr;

 private:
  template <class F>
  void Bind(F& a_pfn, const char* a_szName) {
    a_pfn = reinterpret_cast<F>(dlsym(m_handle, a_szName));
  }
  void* m_handle;
};

inline bool PassesXmllint(const std::string& a_text, const std::string& a_folder) {
  std::string path = a_folder + "/xmllint-input.xml";
  testsupport::WriteFileText(path, a_text);
  std::string output;
  return testsupport::RunProgram({"xmllint", "--noout", path}, &output) == 0;
}

// A program's file name of this test's own, in the test's folder.  A button
// program already running is found by its file name in any command line on
// the machine, so a name that another test, or this test in another build
// tree, also runs keeps this one from starting.  The process id and the
// folder's unique part tell them apart; all in lower case, because the
// search lowers the name it looks for but not the command lines it reads.
inline std::string OwnProgramPath(const testsupport::TempDir& a_dir, const std::string& a_stem) {
  const std::string& folder = a_dir.path();
  std::string unique = folder.substr(folder.find_last_of("./") + 1);
  for (char& c : unique) c = (char)tolower((unsigned char)c);
  return a_dir / (a_stem + "-" + std::to_string(getpid()) + "-" + unique + ".sh");
}

// A shell script that writes each argument on a line of the marker file
// (then renames it into place, so a reader never sees half of it), under a
// name of the test's own; returns its path.
inline std::string WriteButtonProgram(const testsupport::TempDir& a_dir, const std::string& a_stem,
                                      const std::string& a_marker) {
  std::string path = OwnProgramPath(a_dir, a_stem);
  testsupport::WriteFileText(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + a_marker + ".tmp'\nmv '" + a_marker +
                                       ".tmp' '" + a_marker + "'\n");
  chmod(path.c_str(), 0755);
  return path;
}

class CacheTest : public MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    // The reconnection thread waits long enough that a test acts first.
    Cfg(OS_CFGTAG_FORCE_NETINITIALIZEBUTTONCHANGINGWIRES, "60000");
    // The coded defaults of what the caches read.
    Cfg(OS_CFGTAG_FORCE_RECONENCTIONSTART, "1");
    Cfg(OS_CFGTAG_FORCE_NETINITIALIZEBUTTONMONITORINGDELAY, "10000");
    Cfg(OS_CFGTAG_FORCE_NETINITIALIZEBUTTONMONITORINGRETRIES, "10");
    Cfg(OS_CFGTAG_FORCE_BUTTONEVENTGRACEPERIOD, "1");
    Cfg(OS_CFGTAG_FORCE_BUTTONTIMESTAMPWINDOW, "10");
    Cfg(OS_CFGTAG_LOGINNAME, "root");
    mkdir((m_dir / "common/vsscannerservice").c_str(), 0755);
    mkdir(Filters().c_str(), 0755);
    mkdir(CommonLists().c_str(), 0755);
    mkdir((m_dir / "shared/vsscannerservice").c_str(), 0755);
    mkdir(Lists().c_str(), 0755);
  }

  std::string CommonLists() const { return m_dir / "common/vsscannerservice/lists"; }
  std::string DeviceLibraryPath(const std::string& a_model = "model1") const {
    return System() + "/" + a_model + "/lib/device.so";
  }

  // The network library of a model: the device-event stand-in with a
  // configuration naming the wire it needs, or one without it.
  bool InstallDevnotify(const std::string& a_model, bool a_blBulkOutInterrupt) {
    std::string library = System() + "/" + a_model + "/lib/devnotify.so";
    mkdir((System() + "/" + a_model).c_str(), 0755);
    mkdir((System() + "/" + a_model + "/lib").c_str(), 0755);
    testsupport::WriteFileText(library, testsupport::ReadFileText(BuiltBesideDriver("devnotify.dll.so")));
    std::string config = a_blBulkOutInterrupt ? "<deviceconfig><pipe>OS_USBPIPE_BULKOUTINTERRUPT</pipe></deviceconfig>"
                                              : "<deviceconfig><pipe>OS_USBPIPE_BULKOUT</pipe></deviceconfig>";
    COsResource resource;
    return resource.Update(library.c_str(), "DEVICECONFIG", OS_RESOURCETYPE_FILE, config.size(),
                           const_cast<char*>(config.data()), 0, nullptr) == OS_STS_SUCCESS;
  }

  // A button file with one button per program ("" for a button without).
  void WriteButtons(const std::vector<std::pair<std::string, std::string>>& a_buttons,
                    const std::string& a_model = "model1") {
    std::string text = "<ocpbuttons>\n";
    for (const auto& button : a_buttons)
      text += "\t\t<button>\n\t\t\t<buttonnumber>" + button.first + "</buttonnumber>\n\t\t\t<text>Scan</text>\n" +
              "\t\t\t<program><![CDATA[" + button.second + "]]></program>\n\t\t\t<owner>any</owner>\n" +
              "\t\t\t<argument>-a</argument>\n\t\t\t<papersource>adf</papersource>\n\t\t</button>\n";
    text += "</ocpbuttons>";
    // Written whole and renamed into place, as the programs that keep the
    // file write it: the watcher reads the file as soon as it changes, and
    // one caught half written, or truncated and still empty, would be
    // taken for a file without buttons.
    const std::string path = Filters() + "/" + a_model + ".buttons";
    testsupport::WriteFileText(path + ".new", text);
    rename((path + ".new").c_str(), path.c_str());
  }
};

#endif
