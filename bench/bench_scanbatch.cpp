// A duplex batch scanned through DriverEntry on the simulated duplex model
// (scanbegin, getoutput polled, imageend, scanend), the device stand-in
// writing each page as a TIFF file; beside it, the same bytes written to
// files with plain write().
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "db/db_cdbdatum.h"
#include "drv/driverentry.h"
#include "drv/drv_cdriver.h"
#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_costime.h"
#include "bench/bench_platform.h"

namespace {

const int kSheets = 4;

std::string Element(const std::string& a_text, const std::string& a_name) {
  const std::string open = "<" + a_name + ">", close = "</" + a_name + ">";
  const size_t start = a_text.find(open);
  if (start == std::string::npos) return "";
  const size_t end = a_text.find(close, start + open.size());
  return end == std::string::npos ? "" : a_text.substr(start + open.size(), end - start - open.size());
}

std::string ReadFile(const std::string& a_path) {
  std::ifstream in(a_path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool CopyFile(const std::string& a_from, const std::string& a_to) {
  const std::string bytes = ReadFile(a_from);
  if (bytes.empty()) return false;
  std::ofstream out(a_to, std::ios::binary);
  out << bytes;
  return (bool)out;
}

// The model's name for its device library is the device's own value; the
// benchmark answers it as an installation would.
EOSSTS DeviceLibraryName(void* a_pv) {
  static_cast<DbCallbackInfo*>(a_pv)->pdbdatum->CopyCurrentString("device");
  return OS_STS_SUCCESS;
}

// The driver opened on the simulated duplex model, in a private folder, with
// a session begun and both sides on.
class ScanBench {
 public:
  static ScanBench& Get() {
    static ScanBench* s_pbench = new ScanBench();
    return *s_pbench;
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
        COsTime::Sleep(1);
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
  ScanBench() {
    COsCfg* cfg = BenchDriverPlatform("/tmp/bench_scanbatch.XXXXXX", &m_folder);
    if (!cfg) return;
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
    for (const std::string& value : {system, m_folder + "/logs", m_folder + "/common", std::string("simduplex")})
      m_values.push_back(value);
    cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_SYSTEMDIRECTORY, m_values[0].c_str());
    cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY, m_values[1].c_str());
    cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_ROOTCOMMONDIRECTORY, m_values[2].c_str());
    cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL, m_values[3].c_str());
    cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORY, m_values[3].c_str());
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
    const char* steps[] = {
        "<interfaceopen><callername>bench</callername><simulate><simulation>on</simulation>"
        "<simmodel>simduplex</simmodel></simulate></interfaceopen>",
        "<sessionbegin/>", "<set><id>inputdocument</id><valuecurrent>twosided</valuecurrent></set>",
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
  static std::string Status(const std::string& a_reply) { return Element(a_reply, "status"); }

  std::string m_folder;
  std::string m_images;
  std::vector<std::string> m_values;
  std::string m_error = "the driver could not be opened";
  CDevData* m_pdevdata = nullptr;
  CDriver* m_pdriver = nullptr;
  long m_lTask = 0;
  bool m_blReady = false;
};

void BM_DuplexBatchThroughDriverEntry(benchmark::State& a_state) {
  ScanBench& bench = ScanBench::Get();
  if (!bench.Ready()) {
    a_state.SkipWithError(bench.Error().c_str());
    return;
  }
  int64_t bytes = 0;
  for (auto _ : a_state) {
    std::vector<std::string> files;
    if (!bench.Batch(&files) || files.size() != 2 * kSheets) {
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
BENCHMARK(BM_DuplexBatchThroughDriverEntry)->Unit(benchmark::kMillisecond);

// The reference: the bytes of one batch's pages written to as many files.
void BM_PlainWriteSameBytes(benchmark::State& a_state) {
  ScanBench& bench = ScanBench::Get();
  std::vector<std::string> files, pages;
  if (!bench.Ready() || !bench.Batch(&files)) {
    a_state.SkipWithError(bench.Error().c_str());
    return;
  }
  for (const std::string& file : files) pages.push_back(ReadFile(file));
  const std::string out = bench.Folder() + "/plain";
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
BENCHMARK(BM_PlainWriteSameBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
