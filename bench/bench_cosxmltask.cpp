// Building a 20-command reply with the task builder, beside the same text
// written with snprintf into a std::string.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "os/os_cosmem.h"
#include "os/os_cosxmltask.h"

namespace {

// Times two ways of writing one fixed reply text: the task builder on one side, snprintf and
// string appends on the other. Both fill functions walk the same settings table and start over
// from an empty reply on each call, so their output can be compared and repeated. The program
// first builds the reply once each way and stops with exit code 1 if they differ, so no timing is
// reported for unequal work.
const int kCommands = 20;

struct Setting {
  const char* id;
  const char* value;
};

// A getvalue-style reply: one command per setting with three arguments.
const Setting kSettings[kCommands] = {
    {"resolution", "300"},     {"colormode", "color"},   {"papersource", "adf"},  {"duplex", "on"},
    {"brightness", "0"},       {"contrast", "0"},        {"threshold", "128"},    {"compression", "jpeg"},
    {"jpegquality", "85"},     {"cropping", "auto"},     {"rotation", "0"},       {"deskew", "on"},
    {"multifeed", "ultrasonic"}, {"imprinter", "off"},   {"barcode", "off"},      {"patch", "off"},
    {"pagesize", "a4"},        {"orientation", "portrait"}, {"sharpening", "normal"}, {"blankpage", "off"},
};

// The calls must nest as the XML does: task, then command, then its arguments, with each command
// finalized before the next starts and the status added before the task is finalized.
void BuildWithTaskBuilder(COsXmlTask& a_task) {
  a_task.StartTask(1234, 567, nullptr);
  for (int i = 0; i < kCommands; ++i) {
    a_task.StartCommand("getvalue", 1);
    a_task.AddArgument("id", kSettings[i].id);
    a_task.AddArgument("value", kSettings[i].value);
    a_task.AddArgument("index", i);
    a_task.FinalizeCommand("getvalue");
  }
  a_task.AddStatus("success");
  a_task.FinalizeTask();
}

// The first text is passed twice because the format names the element in both its opening and its
// closing tag: "id" and "duplex" give <id>duplex</id>.
void Append(std::string& a_out, const char* a_szFormat, const char* a_sz1, const char* a_sz2 = "") {
  char line[512];
  const int n = snprintf(line, sizeof line, a_szFormat, a_sz1, a_sz2, a_sz1);
  a_out.append(line, (size_t)n);
}

void BuildWithSnprintf(std::string& a_out) {
  char line[512];
  a_out.clear();
  // The twenty # signs hold the place of the byte count, which is known only once the whole text
  // is written.
  int n = snprintf(line, sizeof line, "<task bytes='####################' id='%020d' reply='%020d'>\n", 1234, 567);
  a_out.append(line, (size_t)n);
  for (int i = 0; i < kCommands; ++i) {
    a_out.append("\t<getvalue>\n");
    Append(a_out, "\t\t<%s>%s</%s>\n", "id", kSettings[i].id);
    Append(a_out, "\t\t<%s>%s</%s>\n", "value", kSettings[i].value);
    n = snprintf(line, sizeof line, "\t\t<index>%d</index>\n", i);
    a_out.append(line, (size_t)n);
    a_out.append("\t</getvalue>\n");
  }
  a_out.append("\t<reportstatus>\n\t\t<status>success</status>\n\t</reportstatus>\n</task>\n");
  n = snprintf(line, sizeof line, "%020zu", a_out.size());
  // The opening "<task bytes='" is 13 characters long, so the placeholder starts at index 13. The
  // count is zero-padded to exactly 20 digits, so replacing it leaves the length just measured
  // unchanged.
  a_out.replace(13, 20, line, 20);
}

void BM_ReplyTaskBuilder(benchmark::State& a_state) {
  // Built outside the loop, so its construction is not timed and each pass reuses the same object.
  COsXmlTask task(nullptr, 393216);  // the driver's reply task
  for (auto _ : a_state) {
    BuildWithTaskBuilder(task);
    benchmark::DoNotOptimize(task.GetTaskBuffer());
  }
  a_state.SetBytesProcessed((int64_t)a_state.iterations() * (int64_t)task.Size());
}
BENCHMARK(BM_ReplyTaskBuilder);

void BM_ReplySnprintfString(benchmark::State& a_state) {
  std::string out;
  // Reserved before timing starts, so growth of the string is kept out of the measured loop.
  out.reserve(65536);
  for (auto _ : a_state) {
    BuildWithSnprintf(out);
    benchmark::DoNotOptimize(out.data());
  }
  a_state.SetBytesProcessed((int64_t)a_state.iterations() * (int64_t)out.size());
}
BENCHMARK(BM_ReplySnprintfString);

}  // namespace

int main(int argc, char** argv) {
  COsMem mem(OS_MEM_METHOD_MALLOC, 1);
  // Both ways must write the same text, or the comparison means nothing.
  {
    COsXmlTask task(nullptr, 393216);
    BuildWithTaskBuilder(task);
    std::string reference;
    BuildWithSnprintf(reference);
    if (task.IsError() || reference != task.GetTaskBuffer()) {
      fprintf(stderr, "the two replies differ\n%s\n%s\n", task.GetTaskBuffer(), reference.c_str());
      return 1;
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
