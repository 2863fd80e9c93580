// One refresh of the scanner service's lists: an 80-device list written as a
// devicelist text and read back into a list, beside pugixml building the
// same document as a tree and printing it, and parsing it and walking it
// into records.
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "bench/bench_devicerecord.h"
#include "os/os_cosdevicelist.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"

namespace {

// Compares a device list's own text writer and reader with pugixml doing equivalent work on the
// same 80 records. One shared list, filled on first use, feeds both writing benchmarks, and its
// text, produced once before the timed loop, feeds both reading benchmarks. The pugixml side goes
// through a tree in each direction: records become nodes that are printed, and parsed nodes become
// records linked into a list. The memory object defined here is set up before main, ahead of the
// shared list.
COsMem s_mem(OS_MEM_METHOD_MALLOC, 0);

OsUsbFind Device(int a_i) { return BenchDeviceRecord(a_i, OS_USBWIRE_ETHER, OS_USBWIRE_USB, ".local"); }

struct Fixture {
  COsDeviceList list;
  Fixture() {
    for (int i = 0; i < 80; ++i) {
      OsUsbFind r = Device(i);
      list.LinkCreate(&r);
    }
  }
};

// Built on first use, so after s_mem, and therefore destroyed before it at exit.
Fixture& Devices() {
  static Fixture fixture;
  return fixture;
}

// The text belongs to the caller, so it is copied into a string and then released with OsMemFree.
std::string Written() {
  char* text = COsDeviceList::CreateDeviceList(&Devices().list, false, nullptr, nullptr, 0, nullptr, false, false,
                                               nullptr, false, true);
  std::string result = text;
  OsMemFree(text);
  return result;
}

// The value becomes a child node of the new element. As pcdata its special characters are escaped
// when printed; as cdata it is written unescaped inside a CDATA section.
void AddText(pugi::xml_node a_parent, const char* a_szName, const char* a_szValue, bool a_blCdata) {
  pugi::xml_node node = a_parent.append_child(a_szName);
  node.append_child(a_blCdata ? pugi::node_cdata : pugi::node_pcdata).set_value(a_szValue);
}

// child_value gives an empty string for an absent child, so a missing element ends as an empty
// field or a zero id rather than a failure.
void Fill(OsUsbFind* a_p, pugi::xml_node a_device) {
  COsString::SStrCpy(a_p->szGroup, sizeof a_p->szGroup, a_device.child_value("group"));
  COsString::SStrCpy(a_p->szDeviceType, sizeof a_p->szDeviceType, a_device.child_value("devicetype"));
  COsString::SStrCpy(a_p->szModelName, sizeof a_p->szModelName, a_device.child_value("model"));
  COsString::SStrCpy(a_p->szFolder, sizeof a_p->szFolder, a_device.child_value("folder"));
  // A usb element wins over an ether one. With neither, the node is null and each read from it
  // yields an empty string.
  pugi::xml_node wire = a_device.child("usb") ? a_device.child("usb") : a_device.child("ether");
  // Base 16 accepts the "0x" prefix that the writer puts before the number. The mask keeps the low
  // 16 bits, so "0x12345" would become 0x2345.
  a_p->lVid = (int)(strtoul(wire.child_value("vid"), nullptr, 16) & 0xFFFF);
  a_p->lPid = (int)(strtoul(wire.child_value("pid"), nullptr, 16) & 0xFFFF);
  COsString::SStrCpy(a_p->szSerialNumber, sizeof a_p->szSerialNumber, wire.child_value("serialnumber"));
  COsString::SStrCpy(a_p->szIpv4, sizeof a_p->szIpv4, wire.child_value("ipv4"));
}

}  // namespace

static void BM_DeviceListWrite(benchmark::State& state) {
  for (auto _ : state) {
    char* text = COsDeviceList::CreateDeviceList(&Devices().list, false, nullptr, nullptr, 0, nullptr, false, false,
                                                 nullptr, false, true);
    benchmark::DoNotOptimize(text);
    // Freed inside the loop, so the time covers the release as well as the writing.
    OsMemFree(text);
  }
}
BENCHMARK(BM_DeviceListWrite);

static void BM_DeviceListRead(benchmark::State& state) {
  std::string text = Written();
  // One list serves all iterations and is loaded again each time.
  COsDeviceList list;
  for (auto _ : state) {
    list.Load(false, text.c_str());
    benchmark::DoNotOptimize(list.LinkIsEmpty());
  }
}
BENCHMARK(BM_DeviceListRead);

// The reference: the same document built as a pugixml tree and printed.
static void BM_PugixmlBuild(benchmark::State& state) {
  for (auto _ : state) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("devicelist");
    COsDeviceList& list = Devices().list;
    // The list stays locked from here until LinkUnlock. The loop has no early exit, so the unlock
    // is reached on each pass.
    for (OsUsbFind* p = list.LinkGetFirstAndLock("bench", __FILE__, __LINE__, true); p; p = list.LinkGetNext(p)) {
      pugi::xml_node device = root.append_child("device");
      AddText(device, "group", p->szGroup, false);
      AddText(device, "devicetype", p->szDeviceType, false);
      AddText(device, "model", p->szModelName, true);
      AddText(device, "devicefriendlyname", p->szDeviceFriendlyName, true);
      AddText(device, "folder", p->szFolder, true);
      AddText(device, "vsscannerservice", "true", false);
      pugi::xml_node wire = device.append_child(p->eosusbwire == OS_USBWIRE_USB ? "usb" : "ether");
      // Room enough: "0x", at most eight hex digits of a 32-bit value and the terminator take 11
      // bytes.
      char number[16];
      snprintf(number, sizeof number, "0x%x", (unsigned)p->lVid);
      AddText(wire, "vid", number, false);
      snprintf(number, sizeof number, "0x%x", (unsigned)p->lPid);
      AddText(wire, "pid", number, false);
      AddText(wire, "mfg", p->szMfg, true);
      AddText(wire, "mdl", p->szMdl, true);
      AddText(wire, "serialnumber", p->szSerialNumber, true);
      // The network fields are written for any wire other than USB, matching the choice of the
      // ether element above.
      if (p->eosusbwire != OS_USBWIRE_USB) {
        AddText(wire, "ipv4", p->szIpv4, true);
        AddText(wire, "mdnsname", p->szMdnsName, true);
        AddText(wire, "lockportout", p->szLockPortOut, false);
      }
    }
    list.LinkUnlock();
    std::ostringstream out;
    doc.save(out, "\t");
    benchmark::DoNotOptimize(out.str().size());
  }
}
BENCHMARK(BM_PugixmlBuild);

// The reference: the same text parsed by pugixml and walked into records.
static void BM_PugixmlParse(benchmark::State& state) {
  std::string text = Written();
  COsDeviceList list;
  for (auto _ : state) {
    // Without this the list would grow by 80 records with each iteration.
    list.LinkRemoveAll();
    pugi::xml_document doc;
    // load_buffer parses a private copy, so the text is intact for the next iteration.
    doc.load_buffer(text.data(), text.size());
    for (pugi::xml_node device : doc.child("devicelist").children("device")) {
      // Zeroed first because Fill sets only some of the fields.
      OsUsbFind r = {};
      Fill(&r, device);
      list.LinkCreate(&r);
    }
    benchmark::DoNotOptimize(list.LinkIsEmpty());
  }
}
BENCHMARK(BM_PugixmlParse);

BENCHMARK_MAIN();
