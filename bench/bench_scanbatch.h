// The driver opened on the simulated duplex model through the driver
// object, in a private folder, with a session begun and both sides on; one
// duplex batch through the host's road (scanbegin, getoutput polled,
// imageend, scanend), and the reference that writes the same bytes with
// plain write().  The pages come from the device-manager stand-in's own
// page source, or, over device access, from the scanner the stand-in opens
// through the driver's exported COsUsb (the OpenUSB stand-in serving it).
#ifndef BENCH_SCANBATCH_H
#define BENCH_SCANBATCH_H

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_openusb.h"
#include "bench/bench_platform.h"
#include "db/db_cdbdatum.h"
#include "drv/driverentry.h"
#include "drv/drv_cdriver.h"
#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_costime.h"
#include "tests/support/support.h"

namespace benchscanbatch {

const int kSheets = 4;
const long kPollNs = 100000;

using testsupport::Element;
using testsupport::Status;

inline std::string ReadFile(const std::string& a_path) {
  std::ifstream in(a_path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline bool CopyFile(const std::string& a_from, const std::string& a_to) {
  const std::string bytes = ReadFile(a_from);
  if (bytes.empty()) return false;
  std::ofstream out(a_to, std::ios::binary);
  out << bytes;
  return (bool)out;
}

// The model's name for its device library is the device's own value; the
// benchmark answers it as an installation would.
inline EOSSTS DeviceLibraryName(void* a_pv) {
  static_cast<DbCallbackInfo*>(a_pv)->pdbdatum->CopyCurrentString("device");
  return OS_STS_SUCCESS;
}

// The driver opened on the simulated duplex model, in a private folder, with
// a session begun and both sides on.
class ScanBench {
 public:
  // The one driver of the program: over device access when a_blDeviceAccess.
  static ScanBench& Get(bool a_blDeviceAccess) {
    if (!Instance()) Instance() = new ScanBench(a_blDeviceAccess);
    return *Instance();
  }
  // The driver's interface closed and the driver gone, so that no thread
  // of the session (the device access's event threads among them) outlives
  // the program's end.
  static void CloseIfOpen() {
    ScanBench* bench = Instance();
    if (!bench || !bench->m_pdriver) return;
    bench->Command("<interfaceclose/>");
    delete bench->m_pdriver;
    bench->m_pdriver = nullptr;
  }

  bool Ready() const { return m_blReady; }
  const std::string& Error() const { return m_error; }

  // One batch through the host road; the image files it named.
  bool Batch(std::vector<std::string>* a_pFiles) {
    if (Status(Command("<scanbegin/>")) != "success") return false;
    const long long deadline = OsTimeMonotonicMs() + 60000;
    while (OsTimeMonotonicMs() < deadline) {
      const std::string reply = Command("<getoutput/>");
      const std::string status = Status(reply);
      if (status == "noimageready") {
        // The host's own poll interval: a page takes about a millisecond
        // to come, so a finer poll hands each one on sooner.
        const struct timespec poll = {0, kPollNs};
        nanosleep(&poll, nullptr);
        continue;
      }
      if (status == "endofsheet") continue;
      if (status != "success") break;
      const std::string file = Element(reply, "imagefilename");
      if (a_pFiles) a_pFiles->push_back(file);
      Command("<imageend><imagefilename>" + file + "</imagefilename></imageend>");
    }
    return Status(Command("<scanend/>")) == "success";
  }

  const std::string& Folder() const { return m_folder; }

 private:
  static ScanBench*& Instance() {
    static ScanBench* s_pbench = nullptr;
    return s_pbench;
  }

  explicit ScanBench(bool a_blDeviceAccess) {
    COsCfg* cfg = BenchDriverPlatform("/tmp/bench_scanbatch.XXXXXX", &m_folder);
    if (!cfg) return;
    if (a_blDeviceAccess) {
      std::string built = DRV_LIBRARY_PATH;
      const char* failed = benchusb::AttachScanner(built.substr(0, built.rfind('/')), m_folder + "/devices.txt");
      if (failed) {
        m_error = failed;
        return;
      }
    }
    const std::string system = m_folder + "/system", model = system + "/simduplex", lib = model + "/lib";
    for (const std::string& path : {system, model, lib, m_folder + "/logs", m_folder + "/images"})
      mkdir(path.c_str(), 0755);
    std::string built = DRV_LIBRARY_PATH;
    built = built.substr(0, built.rfind('/'));
    if (!CopyFile(built + "/sim/devicelib/libdevicelib.so", lib + "/device.so") ||
        !CopyFile(built + "/sim/zibro/zibro.so", lib + "/zibro.so")) {
      m_error = "the device stand-ins were not built";
      return;
    }
    // The image-processing stand-in's record of every task it receives is
    // for the tests; a real component keeps none, so the batch runs without.
    std::ofstream(lib + "/zibro.ini") << "record=0\n";
    for (const std::string& value : {system, m_folder + "/logs", m_folder + "/common", std::string("simduplex"),
                                     m_folder + "/root", m_folder + "/user"})
      m_values.push_back(value);
    cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_SYSTEMDIRECTORY, m_values[0].c_str());
    cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY, m_values[1].c_str());
    cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_ROOTCOMMONDIRECTORY, m_values[2].c_str());
    // The device lock files of pages coming over device access.
    cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_COMMONDIRECTORY, m_values[2].c_str());
    cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL, m_values[3].c_str());
    cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORY, m_values[3].c_str());
    // The device data (scan history, accumulators, device file) and the
    // profiles stay inside the private folder too.
    for (unsigned int tag : {OS_CFGTAG_ROOTPATH, OS_CFGTAG_ROOTPATHSHARED, OS_CFGTAG_LEGACYROOTPATH})
      cfg->Set(OS_CFGSECTION_MAIN, tag, m_values[4].c_str());
    cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_USERROOTDIRECTORY, m_values[5].c_str());
    cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_DRIVERPATH, DRV_LIBRARY_PATH);
    void* device = dlopen((lib + "/device.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    auto batch = device ? reinterpret_cast<void (*)(int, const char*)>(dlsym(device, "DevicelibScanBatch")) : nullptr;
    if (!batch) {
      m_error = "the device stand-in cannot be steered";
      return;
    }
    m_images = m_folder + "/images";
    batch(kSheets, m_images.c_str());
    m_pdriver = new CDriver(&m_pdevdata);
    CDbDatum* dll = CDbDatum::DbDatumFindQuick(0, DB_ID_DEVICEDLL, DB_BIN_MACHINE);
    if (!m_pdriver->IsCreated() || !dll) return;
    dll->RegisterCallback(DB_CALLBACK_GETSTRING, DeviceLibraryName, nullptr);
    // Without a simulation the device-manager stand-in opens its scanner.
    const std::string open = a_blDeviceAccess ? "<interfaceopen><callername>bench</callername></interfaceopen>"
                                              : "<interfaceopen><callername>bench</callername><simulate>"
                                                "<simulation>on</simulation><simmodel>simduplex</simmodel>"
                                                "</simulate></interfaceopen>";
    const char* steps[] = {
        open.c_str(), "<sessionbegin/>", "<set><id>inputdocument</id><valuecurrent>twosided</valuecurrent></set>",
        // Without paper on demand a get output answers at once instead of
        // waiting in steps for the next image.
        "<set><id>autoscan</id><valuecurrent>false</valuecurrent></set>"};
    for (const char* step : steps) {
      const std::string reply = Command(step);
      if (Status(reply) != "success") {
        m_error = std::string("the driver refused ") + step + ": " + Status(reply);
        return;
      }
    }
    m_blReady = true;
  }

  std::string Command(const std::string& a_body) {
    char head[96];
    snprintf(head, sizeof head, "<task bytes='00000000000000000000' id='%020ld' reply='00000000000000000000'>", ++m_lTask);
    const std::string task = head + a_body + "</task>";
    const char* reply = nullptr;
    m_pdriver->DriverEntry(task.c_str(), &reply);
    return reply ? reply : "";
  }

  std::string m_folder;
  std::string m_images;
  std::vector<std::string> m_values;
  std::string m_error = "the driver could not be opened";
  CDevData* m_pdevdata = nullptr;
  CDriver* m_pdriver = nullptr;
  long m_lTask = 0;
  bool m_blReady = false;
};


// The host's road, one batch per iteration.
inline void DuplexBatch(benchmark::State& a_state, ScanBench& a_bench) {
  if (!a_bench.Ready()) {
    a_state.SkipWithError(a_bench.Error().c_str());
    return;
  }
  int64_t bytes = 0;
  for (auto _ : a_state) {
    std::vector<std::string> files;
    if (!a_bench.Batch(&files) || files.size() != 2 * kSheets) {
      a_state.SkipWithError("the batch did not come out whole");
      return;
    }
    a_state.PauseTiming();
    for (const std::string& file : files) {
      struct stat info;
      if (stat(file.c_str(), &info) == 0) bytes += info.st_size;
    }
    a_state.ResumeTiming();
  }
  a_state.SetBytesProcessed(bytes);
}

// The reference: the bytes of one batch's pages written to as many files.
inline void PlainWriteSameBytes(benchmark::State& a_state, ScanBench& a_bench) {
  std::vector<std::string> files, pages;
  if (!a_bench.Ready() || !a_bench.Batch(&files)) {
    a_state.SkipWithError(a_bench.Error().c_str());
    return;
  }
  for (const std::string& file : files) pages.push_back(ReadFile(file));
  const std::string out = a_bench.Folder() + "/plain";
  mkdir(out.c_str(), 0755);
  int64_t bytes = 0;
  for (auto _ : a_state) {
    for (size_t i = 0; i < pages.size(); i++) {
      const std::string path = out + "/page" + std::to_string(i) + ".tif";
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0 || write(fd, pages[i].data(), pages[i].size()) != (ssize_t)pages[i].size()) {
        a_state.SkipWithError("write failed");
        if (fd >= 0) close(fd);
        return;
      }
      close(fd);
      bytes += (int64_t)pages[i].size();
    }
  }
  a_state.SetBytesProcessed(bytes);
}

// The benchmarks of one program run, then the driver closed.
inline int RunAndClose(int a_iArgc, char** a_pszArgv) {
  benchmark::Initialize(&a_iArgc, a_pszArgv);
  if (benchmark::ReportUnrecognizedArguments(a_iArgc, a_pszArgv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ScanBench::CloseIfOpen();
  return 0;
}

}  // namespace benchscanbatch

#endif
