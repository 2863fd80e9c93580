// One recorded udev event block of a scanner plug-in (its property lines)
// through the USB event parser and the supported-list match, beside
// splitting the same lines into a std::map of properties.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "os/os_cosdevicelist.h"
#include "os/os_coslinuxudevadm.h"
#include "os/os_cosmem.h"
#include "tests/support/usb_records.h"

namespace {

COsMem s_mem(OS_MEM_METHOD_MALLOC, 0);

// The first block of the recorded events: a scanner's add.
std::vector<std::string> RecordedBlock() {
  std::ifstream in(DRV_SOURCE_DIR "/sim/monitortools/udev-events.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line + "\n");
    if (line.empty()) break;
  }
  return lines;
}

// The supported scanners of a few installed models, the recorded one last.
COsDeviceList* Supported() {
  COsDeviceList* list = new COsDeviceList();
  for (int pid = 0x100; pid < 0x201; pid += 0x21) {
    OsUsbFind record = testsupport::SupportedUsbScanner(pid, "model");
    list->LinkCreate(&record);
  }
  OsUsbFind scanner = testsupport::SupportedUsbScanner(0x201, "simduplex");
  list->LinkCreate(&scanner);
  return list;
}

void BM_ParseLineUsb(benchmark::State& a_state) {
  std::vector<std::string> lines = RecordedBlock();
  COsDeviceList* supported = Supported();
  COsLinuxUdevadm udevadm(supported);
  OsUsbFind* record = new OsUsbFind();
  for (auto _ : a_state) {
    bool reported = false;
    for (const std::string& line : lines) reported |= udevadm.ParseLineUsb(record, line.c_str());
    if (!reported) a_state.SkipWithError("the recorded scanner was not reported");
    benchmark::DoNotOptimize(record);
  }
  a_state.SetItemsProcessed(a_state.iterations() * (int64_t)lines.size());
  delete record;
  delete supported;
}
BENCHMARK(BM_ParseLineUsb);

void BM_Reference_StdMapSplit(benchmark::State& a_state) {
  std::vector<std::string> lines = RecordedBlock();
  for (auto _ : a_state) {
    std::map<std::string, std::string> properties;
    for (const std::string& line : lines) {
      size_t equals = line.find('=');
      if (equals == std::string::npos) continue;
      properties[line.substr(0, equals)] = line.substr(equals + 1, line.size() - equals - 2);
    }
    benchmark::DoNotOptimize(properties);
  }
  a_state.SetItemsProcessed(a_state.iterations() * (int64_t)lines.size());
}
BENCHMARK(BM_Reference_StdMapSplit);

}  // namespace

BENCHMARK_MAIN();
