// A scanner's address looked up by its mDNS name in the service's net.list
// of 64 network scanners, as the resolver does before any DNS query,
// beside pugixml loading the same file and finding the device by XPath.
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/bench_devicerecord.h"
#include "bench/bench_platform.h"
#include "os/os_coscfg.h"
#include "os/os_cosdevicelist.h"
#include "os/os_cosdnsresolver.h"
#include "os/os_cosfile.h"
#include "os/os_cosmonitor.h"

namespace {

// Writes a device list file into a temporary folder once, then times finding one device's address
// in it by name, through the resolver and through pugixml. The shared fixture prepares the
// configuration, the folder and the file on first use, and both benchmarks ask for it before their
// loops. If the platform could not be set up, both are skipped with an error.
const int kDevices = 64;

struct Fixture {
  std::string folder, netList;
  COsCfg* pcfg = nullptr;
  Fixture() {
    pcfg = BenchDriverPlatform("/tmp/benchdnsXXXXXX", &folder);
    // Leaves netList empty and pcfg null; the benchmarks test pcfg before using anything else.
    if (!pcfg) return;
    g_poscfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_ROOTCOMMONDIRECTORY, folder.c_str());
    std::string lists = folder + "/vsscannerservice/lists";
    // The folder has to exist before net.list is written into it.
    COsFile::Create(lists.c_str(), nullptr);
    netList = lists + "/net.list";
    COsDeviceList list;
    for (int i = 0; i < kDevices; ++i) {
      OsUsbFind r = BenchDeviceRecord(i, OS_USBWIRE_ETHER, OS_USBWIRE_WIFI, "._scanner._tcp.local");
      list.LinkCreate(&r);
    }
    char* text = COsDeviceList::CreateDeviceList(&list, false, nullptr, nullptr, 0, nullptr, false, false, nullptr,
                                                 false, false);
    COsFile::WriteFile(netList.c_str(), text, true, false, -1, 0);
    OsMemFree(text);
    g_u32OsMonitorWireMask = COsMonitor::kMaskUsb | COsMonitor::kMaskMdns;
  }
};

Fixture& Files() {
  static Fixture fixture;
  return fixture;
}

void BM_QueryA_NetList64(benchmark::State& a_state) {
  if (!Files().pcfg) return a_state.SkipWithError("no platform");
  COsDnsResolver resolver;
  char address[64];
  for (auto _ : a_state) {
    // Asks for number 63, the last of the 64 records added. The name is given in its short form,
    // without the service part that the records' suffix carries.
    resolver.QueryA("scanner63.local", address, sizeof address);
    benchmark::DoNotOptimize(address);
  }
  // Tested after the loop, so the comparison is not timed; it sees the answer of the last query.
  if (strcmp(address, "192.0.2.63")) a_state.SkipWithError("the address was not found");
}
BENCHMARK(BM_QueryA_NetList64);

void BM_Pugixml_LoadAndXPath_NetList64(benchmark::State& a_state) {
  if (!Files().pcfg) return a_state.SkipWithError("no platform");
  // Compiled once, outside the timed loop. The "*" steps match whatever wire element holds the
  // name and the address.
  pugi::xpath_query query("//device[*/mdnsname='scanner63._scanner._tcp.local']/*/ipv4");
  std::string address;
  for (auto _ : a_state) {
    pugi::xml_document document;
    // The file is read and parsed again in each iteration.
    document.load_file(Files().netList.c_str());
    address = query.evaluate_string(document);
    benchmark::DoNotOptimize(address);
  }
  if (address != "192.0.2.63") a_state.SkipWithError("the address was not found");
}
BENCHMARK(BM_Pugixml_LoadAndXPath_NetList64);

}  // namespace

BENCHMARK_MAIN();
