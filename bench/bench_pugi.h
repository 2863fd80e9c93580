// The reference measure of the XML benchmarks: pugixml parsing a text and
// walking every element of its tree, looking at the name and first text,
// the least a reader of the tree would do.
#ifndef BENCH_PUGI_H
#define BENCH_PUGI_H

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <string>

// A pugixml writer collecting what a document saves into a string.
struct PugiStringWriter : pugi::xml_writer {
  std::string text;
  void write(const void* a_pv, size_t a_size) override { text.append(static_cast<const char*>(a_pv), a_size); }
};

inline long PugiVisit(const pugi::xml_node& a_node) {
  long visited = 1 + (a_node.name()[0] != 0) + (a_node.child_value()[0] != 0);
  for (pugi::xml_node child = a_node.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element) visited += PugiVisit(child);
  return visited;
}

inline void PugiParseAndWalk(benchmark::State& a_state, const std::string& a_text) {
  pugi::xml_document document;
  for (auto _ : a_state) {
    pugi::xml_parse_result result = document.load_buffer(a_text.data(), a_text.size());
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(PugiVisit(document.document_element()));
  }
  a_state.SetBytesProcessed((int64_t)a_state.iterations() * (int64_t)a_text.size());
}

// A host task parsed into a fresh document each time, as a driver parses
// each task it is given.
inline void PugiParseTask(benchmark::State& a_state, const std::string& a_task) {
  for (auto _ : a_state) {
    pugi::xml_document document;
    benchmark::DoNotOptimize(document.load_string(a_task.c_str()));
  }
  a_state.SetBytesProcessed(a_state.iterations() * (int64_t)a_task.size());
}

// Two host tasks run in turn, so that each set changes a value; skipped
// with the message when the road is not ready.
template <class Run>
void BenchTaskPair(benchmark::State& a_state, bool a_blReady, const std::string& a_first,
                   const std::string& a_second, Run a_run) {
  if (!a_blReady) {
    a_state.SkipWithError("the task did not succeed");
    return;
  }
  const std::string* tasks[] = {&a_first, &a_second};
  int i = 0;
  for (auto _ : a_state) benchmark::DoNotOptimize(a_run(*tasks[++i & 1]));
  a_state.SetBytesProcessed(a_state.iterations() * (int64_t)a_first.size());
}

#endif
