// JSON: parse plus 20 path look-ups of a 4 KB and a 200 KB task, beside
// RapidJSON doing the same work in the same program.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <string>

#include "os/os_cosjson.h"
#include "os/os_cosmem.h"

namespace {

// A TWAIN Direct-like task with a given number of actions.
std::string MakeTask(int a_iActions) {
  std::string s = "{\"actions\":[";
  for (int i = 0; i < a_iActions; ++i) {
    // One action takes about 180 characters with its comma and a three-digit value, so it fits; a
    // longer template needs a larger buffer, as snprintf would cut it and leave broken JSON.
    char item[256];
    snprintf(item, sizeof item,
             "%s{\"action\":\"configure\",\"streams\":[{\"sources\":[{\"source\":\"feederFront\","
             "\"pixelFormats\":[{\"pixelFormat\":\"rgb24\",\"attributes\":[{\"attribute\":\"resolution\","
             "\"values\":[{\"value\":%d}]}]}]}]}]}",
             i ? "," : "", 100 + i);
    s += item;
  }
  return s + "]}";
}

// The paths reach up to actions[2], so a task needs at least three actions. The last one finds 102
// there, from 100 + i. The order must match the cases of RapidPath, since both are picked with i %
// 4.
const char* kPaths[] = {"actions[0].action", "actions[0].streams[0].sources[0].source",
                        "actions[1].streams[0].sources[0].pixelFormats[0].pixelFormat",
                        "actions[2].streams[0].sources[0].pixelFormats[0].attributes[0].values[0].value"};

void OursParseAndGet(benchmark::State& a_state, const std::string& a_text) {
  COsMem mem(OS_MEM_METHOD_MALLOC, 1);
  char buf[128];
  for (auto _ : a_state) {
    // A new object each round puts construction, parsing and release inside the measured time, as
    // the Document does on the other side.
    COsJson json;
    json.Load(a_text.c_str(), nullptr, false);
    // Twenty look-ups over four paths ask for each path five times.
    for (int i = 0; i < 20; ++i) json.Get(kPaths[i % 4], buf, sizeof buf, nullptr, false, nullptr);
    benchmark::DoNotOptimize(buf);
  }
  a_state.SetBytesProcessed((int64_t)a_state.iterations() * a_text.size());
}

// Returns a pointer into the document, valid only while a_doc lives; no value is copied out. The
// members must exist, as RapidJSON's operator[] asserts on a missing name.
const rapidjson::Value* RapidPath(const rapidjson::Document& a_doc, int a_iWhich) {
  const rapidjson::Value& a = a_doc["actions"];
  switch (a_iWhich) {
    case 0: return &a[0]["action"];
    case 1: return &a[0]["streams"][0]["sources"][0]["source"];
    case 2: return &a[1]["streams"][0]["sources"][0]["pixelFormats"][0]["pixelFormat"];
    default: return &a[2]["streams"][0]["sources"][0]["pixelFormats"][0]["attributes"][0]["values"][0]["value"];
  }
}

void RapidParseAndGet(benchmark::State& a_state, const std::string& a_text) {
  for (auto _ : a_state) {
    rapidjson::Document doc;
    doc.Parse(a_text.c_str());
    for (int i = 0; i < 20; ++i) benchmark::DoNotOptimize(RapidPath(doc, i % 4));
  }
  a_state.SetBytesProcessed((int64_t)a_state.iterations() * a_text.size());
}

// Built before main starts, so making the text is not timed.
const std::string kSmall = MakeTask(16);    // about 4 KB
const std::string kLarge = MakeTask(800);   // about 200 KB

}  // namespace

BENCHMARK_CAPTURE(OursParseAndGet, task_4kb, kSmall);
BENCHMARK_CAPTURE(RapidParseAndGet, task_4kb, kSmall);
BENCHMARK_CAPTURE(OursParseAndGet, task_200kb, kLarge);
BENCHMARK_CAPTURE(RapidParseAndGet, task_200kb, kLarge);
BENCHMARK_MAIN();
