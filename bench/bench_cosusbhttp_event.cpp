// A long-poll answer of a scanner's event channel to the written events
// record (its sequence number read, the button file read, the record built
// with who, when, owner and program in front, the events file replaced and
// flushed), beside RapidJSON parsing the answer and building the record and
// plain POSIX read() and write() of the same files.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <rapidjson/document.h>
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
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosusbhttp_impl.h"

namespace {

// Two benchmarks turn this answer into an events record, one through the toolbox and one through
// RapidJSON and POSIX calls. Both take sequence number 42 from it, read the button file, look up
// button 7, and write a record with extra members ahead of the answer's own. They share one
// folder, built on first use, but write to different files. File reading and writing are inside
// the timed loops, so disk flushes count in the results.
const char kAnswer[] = "{\"EventSeqNum\":\"42\",\"Event\":\"7\",\"Source\":\"ADF\",\"PCID\":"
                       "\"6f1c2e9a-0b7d-4c55-9e21-3a8d5b7c0f14\"}";

// A private folder with a button file of eight buttons.
struct Layout {
  std::string root, buttons, events, reference;
  COsMem* pmem;
  COsLog* plog;
  Layout() {
    root = BenchTempFolder("/tmp/benchusbhttp.XXXXXX");
    setenv("VSQ_SHGETFOLDERPATH", root.c_str(), 1);
    buttons = root + "/model1.buttons";
    events = root + "/model1.events";
    reference = root + "/model1.events.ref";
    pmem = new COsMem(OS_MEM_METHOD_MALLOC, 0);
    plog = new COsLog("benchusbhttp", (root + "/bench.log").c_str(), 0, "");
    g_poslog = plog;
    std::string text = "<ocpbuttons>\n";
    // The buttons differ in number and program only, so event 7 must lead to /opt/app//scan7.
    for (int i = 1; i <= 8; ++i)
      text += "\t<button>\n\t\t<buttonnumber>" + std::to_string(i) + "</buttonnumber>\n\t\t<text>Scan</text>\n"
              "\t\t<program>/opt/app//scan" + std::to_string(i) + "</program>\n\t\t<owner>/opt/app/owner</owner>\n"
              "\t</button>\n";
    text += "</ocpbuttons>";
    FILE* file = fopen(buttons.c_str(), "we");
    if (file) {
      fwrite(text.data(), 1, text.size(), file);
      fclose(file);
    }
  }
};

Layout& TheLayout() {
  // Built once, however often the library calls the benchmarks, and never deleted, so the log that
  // g_poslog points to lasts until the process ends.
  static Layout* s_layout = new Layout();
  return *s_layout;
}

void BM_LongPollAnswerToEventsRecord(benchmark::State& a_state) {
  Layout& layout = TheLayout();
  unsigned int sequence = 0;
  for (auto _ : a_state) {
    // The previous number is passed back in: 0 on the first pass, 42 afterwards.
    sequence = OsUsbHttpSequenceNumber(kAnswer, sequence);
    char* buttons = nullptr;
    unsigned long length = 0;
    COsFile::ReadFile(layout.buttons.c_str(), &buttons, true, 0, &length, 3000);
    std::string record =
        OsUsbHttpEventRecord(kAnswer, buttons, "ann", (unsigned long long)time(nullptr), nullptr);
    // ReadFile hands over a buffer that is released on every pass. The record is a separate
    // string, so it can still be written afterwards.
    OsMemFree(buttons);
    if (COsFile::WriteFile(layout.events.c_str(), record.c_str(), true, true, 10000, 0) != OS_STS_SUCCESS)
      a_state.SkipWithError("the events record could not be written");
  }
  // The number starts at 0, so 42 shows that it really was read from the answer.
  if (sequence != 42) a_state.SkipWithError("the sequence number was not read");
  a_state.SetItemsProcessed(a_state.iterations());
}
BENCHMARK(BM_LongPollAnswerToEventsRecord);

void BM_Reference_RapidJsonAndPosix(benchmark::State& a_state) {
  Layout& layout = TheLayout();
  unsigned int sequence = 0;
  for (auto _ : a_state) {
    rapidjson::Document answer;
    answer.Parse(kAnswer);
    // The answer carries its numbers as JSON strings, so the text "42" has to be converted.
    sequence = (unsigned int)strtoul(answer["EventSeqNum"].GetString(), nullptr, 10);
    std::string buttons = BenchReadAll(layout.buttons);
    // The search includes both tags, so 7 cannot match inside another number or the program path
    // scan7.
    std::string number = std::string("<buttonnumber>") + answer["Event"].GetString() + "</buttonnumber>";
    size_t at = buttons.find(number);
    // From the matching number, the search goes back to the nearest opening tag and forward to the
    // next closing one, which isolates a single button. "<button>" does not match
    // "<buttonnumber>", because the bracket must follow directly.
    size_t begin = buttons.rfind("<button>", at), end = buttons.find("</button>", at);
    std::string button = buttons.substr(begin, end - begin);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    // These four members are written before the answer's own, which follow in their original
    // order.
    std::string front[][2] = {{"timestamp", std::to_string((unsigned long long)time(nullptr))},
                              {"username", "ann"},
                              {"owner", BenchElement(button, "owner")},
                              {"program", BenchElement(button, "program")}};
    for (auto& member : front) {
      writer.Key(member[0].c_str());
      writer.String(member[1].c_str());
    }
    // GetString is valid here because every value in kAnswer is a string.
    for (auto& member : answer.GetObject()) {
      writer.Key(member.name.GetString());
      writer.String(member.value.GetString());
    }
    writer.EndObject();
    int fd = open(layout.reference.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, buffer.GetString(), buffer.GetSize()) != (ssize_t)buffer.GetSize())
      a_state.SkipWithError("the reference could not write");
    // Tested separately from the write, so a descriptor whose write failed is still closed.
    if (fd >= 0) {
      // Waits for the data to reach the storage device, so this side pays for a flush as well.
      fsync(fd);
      close(fd);
    }
  }
  if (sequence != 42) a_state.SkipWithError("the sequence number was not read");
  a_state.SetItemsProcessed(a_state.iterations());
}
BENCHMARK(BM_Reference_RapidJsonAndPosix);

}  // namespace

BENCHMARK_MAIN();
