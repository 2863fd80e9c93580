// A button press from the device library's callback to the written events
// record (the button found in the button file, the PC id read, the JSON
// record built and the events file replaced and flushed), beside the same
// work in plain POSIX file I/O with RapidJSON building the record.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "bench/bench_folder.h"
#include "bench/bench_posix.h"
#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosmonitorcache.h"
#include "os/os_cosusbpnplist.h"
#include "tests/support/usb_records.h"

namespace {

// The service's folders in a private temporary folder, a model's button
// file of eight buttons and the PC id.
struct Layout {
  std::string root;
  std::string filters;
  std::string lists;
  // These three objects belong to the layout and are deleted in the reverse order of their
  // creation.
  COsMem* pmem;
  COsLog* plog;
  COsCfg* pcfg;
  Layout() {
    root = BenchTempFolder("/tmp/benchbutton.XXXXXX");
    // The layout the configuration works out stays inside the bench's folder.
    setenv("VSQ_SHGETFOLDERPATH", root.c_str(), 1);
    filters = root + "/vsscannerservice/filters";
    lists = root + "/vsscannerservice/lists";
    // mkdir makes one level at a time, so the parent has to come before filters and lists.
    mkdir((root + "/vsscannerservice").c_str(), 0755);
    mkdir(filters.c_str(), 0755);
    mkdir(lists.c_str(), 0755);
    pmem = new COsMem(OS_MEM_METHOD_MALLOC, 0);
    plog = new COsLog("benchbutton", (root + "/bench.log").c_str(), 0, "");
    // The log is made the global one before the configuration object is built, so that it is in
    // place for anything logged from there on.
    g_poslog = plog;
    OsCfgVersion version = {};
    pcfg = new COsCfg("benchbutton", OS_CFG_ENTITY_UTILITY, nullptr, &version, false, nullptr);
    for (unsigned int tag : {OS_CFGTAG_ROOTCOMMONDIRECTORY, OS_CFGTAG_ROOTCOMMONDIRECTORYSHARED})
      g_poscfg->Set(OS_CFGSECTION_MAIN, tag, root.c_str());
    std::string buttons = "<ocpbuttons>\n";
    // Buttons are numbered 1 to 8 and each has its own program, so button 7 starts /opt/app/scan7.
    // Pressing number 7 makes a search from the top pass six other entries first.
    for (int i = 1; i <= 8; ++i)
      buttons += "\t\t<button>\n\t\t\t<buttonnumber>" + std::to_string(i) +
                 "</buttonnumber>\n\t\t\t<text>Scan</text>\n\t\t\t<program>/opt/app/scan" + std::to_string(i) +
                 "</program>\n\t\t\t<owner>any</owner>\n\t\t\t<argument>-p</argument>\n"
                 "\t\t\t<papersource>adf</papersource>\n\t\t</button>\n";
    buttons += "</ocpbuttons>";
    // The name model1 ties three places together: this file, the device's szFolder in the
    // benchmark and the events file it looks for. Change them together.
    Write(filters + "/model1.buttons", buttons);
    Write(filters + "/pcid.txt", "6f1c2e9a-0b7d-4c55-9e21-3a8d5b7c0f14");
  }
  ~Layout() {
    delete pcfg;
    // Cleared before the log is deleted, so that the global never points at a freed object.
    g_poslog = nullptr;
    delete plog;
    delete pmem;
  }
  static void Write(const std::string& a_path, const std::string& a_text) {
    FILE* file = fopen(a_path.c_str(), "we");
    if (!file) return;
    fwrite(a_text.data(), 1, a_text.size(), file);
    fclose(file);
  }
};

// Built by whichever benchmark runs first and shared by both. It is never deleted, so the globals
// set by its constructor stay valid until the process ends.
Layout& TheLayout() {
  static Layout* s_layout = new Layout();
  return *s_layout;
}

// Builds the list entry for one connected scanner, which the monitor cache is constructed from.
// Returning a std::string copies the text out of the local buffer.
std::string Record() {
  OsUsbFind record = testsupport::ConnectedScanner(OS_USBWIRE_USB, "S1");
  char entry[4096];
  BuildPnpListEntry(entry, sizeof entry, &record, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr);
  return entry;
}

void BM_ButtonPressToEventsRecord(benchmark::State& a_state) {
  // Has to come before the cache, because it sets the log, the configuration and the folder the
  // cache works with.
  Layout& layout = TheLayout();
  COsMonitorCache cache(false, Record().c_str(), "true", "1", "ann", nullptr, nullptr);
  OsUsbFind device = {};
  strcpy(device.szFolder, "model1");
  char text[256];
  // ButtonEventLaunchpad is static and gets just this text and the device, so the cache's address
  // travels in the text as the user argument. The cache must therefore outlive the loop.
  snprintf(text, sizeof text,
           "<callbackname>buttonevent</callbackname><userargumentptr>%p</userargumentptr>"
           "<buttonnumber>7</buttonnumber>",
           (void*)&cache);
  std::string events = layout.lists + "/model1.events";
  for (auto _ : a_state) COsMonitorCache::ButtonEventLaunchpad(text, &device);
  struct stat status;
  // The loop takes no result from the callback, so the file on disk is what shows that a record
  // was written.
  if (stat(events.c_str(), &status) != 0) a_state.SkipWithError("no events record was written");
  a_state.SetItemsProcessed(a_state.iterations());
}
BENCHMARK(BM_ButtonPressToEventsRecord);

void BM_Reference_PosixAndRapidJson(benchmark::State& a_state) {
  Layout& layout = TheLayout();
  // A separate name keeps the reference from writing over the record of the measured code.
  std::string events = layout.lists + "/model1.events.ref";
  unsigned sequence = 0;
  for (auto _ : a_state) {
    // Both files are read again in each round, so the reference pays for the file access every
    // time.
    std::string buttons = BenchReadAll(layout.filters + "/model1.buttons");
    size_t at = buttons.find("<buttonnumber>7</buttonnumber>");
    // From the number found, the search goes back to the opening tag and forward to the closing
    // one, which cuts out just that button's entry. The closing bracket in the search text
    // matters: <button> does not match <buttonnumber>, and </button> does not match
    // </buttonnumber>.
    size_t begin = buttons.rfind("<button>", at), end = buttons.find("</button>", at);
    std::string button = buttons.substr(begin, end - begin);
    std::string pcid = BenchReadAll(layout.filters + "/pcid.txt");
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    // Every value is written as a JSON string, the time and the sequence number included. The
    // sequence is raised before use, so the first record carries 1.
    std::string members[][2] = {{"timestamp", std::to_string((unsigned long long)time(nullptr))},
                                {"username", "ann"},
                                {"owner", BenchElement(button, "owner")},
                                {"program", BenchElement(button, "program")},
                                {"PCID", pcid},
                                {"Source", "ADF"},
                                {"Event", BenchElement(button, "buttonnumber")},
                                {"EventSeqNum", std::to_string(++sequence)}};
    for (auto& member : members) {
      writer.Key(member[0].c_str());
      writer.String(member[1].c_str());
    }
    writer.EndObject();
    int fd = open(events.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The record has to go out in a single write; a short count is treated as a failure.
    if (fd < 0 || write(fd, buffer.GetString(), buffer.GetSize()) != (ssize_t)buffer.GetSize())
      a_state.SkipWithError("the reference could not write");
    if (fd >= 0) {
      // Puts the flush to the storage device inside the measured time, to match the flushed events
      // file of the other benchmark.
      fsync(fd);
      close(fd);
    }
  }
  a_state.SetItemsProcessed(a_state.iterations());
}
BENCHMARK(BM_Reference_PosixAndRapidJson);

}  // namespace

BENCHMARK_MAIN();
