// One sort-manager setting-changed command on multifeed sorting, command
// text to reply text, beside pugixml parsing the same command and building
// the same reply.
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstring>
#include <string>

#include "bench/bench_pugi.h"
#include "db/db_cdbsorter.h"
#include "os/os_cosmem.h"

namespace {

// Times CDbSorter::ProcessSortmgrSend on a sorter that is configured before the loop, so setup
// stays out of the measurement. The first benchmark and the pugixml one share this command, and
// both give their rate in reply bytes, not command bytes. Their rates therefore compare fairly
// only while the two replies are about equally long. The set of all features reports time alone.
const char kCommand[] =
    "<sortmgrsettingchanged><sortmultifeedconfig><sortmultifeedenable>true</sortmultifeedenable>"
    "</sortmultifeedconfig></sortmgrsettingchanged>";

struct Services {
  COsMem mem{OS_MEM_METHOD_MALLOC, 1};
};

void BM_SortmgrSettingChanged(benchmark::State& a_state) {
  // The library may call this function several times while it settles on an iteration count. The
  // static is built on the first call and never deleted, so later calls reuse it.
  static Services* services = new Services();
  (void)services;
  CDbSorter sorter(nullptr);
  sorter.Set(DB_GROUP_SORTALL, DB_SORTER_DATATYPE_INQUIRY, "<sortmultifeed></sortmultifeed>");
  sorter.LoadSorterDbConfig();
  size_t bytes = 0;
  for (auto _ : a_state) {
    char* reply = sorter.ProcessSortmgrSend(kCommand);
    benchmark::DoNotOptimize(reply);
    bytes = reply ? strlen(reply) : 0;
    // The caller owns each reply, so it is freed in every iteration, after its length has been
    // taken.
    OsMemFree(reply);
  }
  a_state.SetBytesProcessed((int64_t)a_state.iterations() * (int64_t)bytes);
}
BENCHMARK(BM_SortmgrSettingChanged);

// A set of every feature's switch on a sorter of all four features: the
// command, the features' readers and the check that a full get's reply
// still fits, to the reply text.
const char kSetAll[] =
    "<sortmgrset><sortbarcodeconfig><sortbarcodeenable>true</sortbarcodeenable></sortbarcodeconfig>"
    "<sortmultifeedconfig><sortmultifeedenable>true</sortmultifeedenable></sortmultifeedconfig>"
    "<sortpatchconfig><sortpatchenable>true</sortpatchenable></sortpatchconfig>"
    "<sortsizeconfig><sortsizeenable>true</sortsizeenable></sortsizeconfig></sortmgrset>";

void BM_SortmgrSetEveryFeature(benchmark::State& a_state) {
  static Services* services = new Services();
  (void)services;
  CDbSorter sorter(nullptr);
  sorter.Set(DB_GROUP_SORTALL, DB_SORTER_DATATYPE_INQUIRY,
             "<sortbarcode></sortbarcode><sortmultifeed></sortmultifeed><sortpatch></sortpatch><sortsize></sortsize>");
  sorter.LoadSorterDbConfig();
  for (auto _ : a_state) {
    char* reply = sorter.ProcessSortmgrSend(kSetAll);
    if (!reply) a_state.SkipWithError("the set failed");
    benchmark::DoNotOptimize(reply);
    OsMemFree(reply);
  }
}
BENCHMARK(BM_SortmgrSetEveryFeature);

// Appends one reportenum to the parent, its children in the order of the calls. With no values,
// the enumitemlist is still written, but empty.
void AddEnum(pugi::xml_node a_parent, const char* a_szId, const char* a_szAccess, const char* a_szCurrent,
             std::initializer_list<const char*> a_values) {
  pugi::xml_node report = a_parent.append_child("reportenum");
  report.append_child("id").text() = a_szId;
  report.append_child("access").text() = a_szAccess;
  report.append_child("valuecurrent").text() = a_szCurrent;
  pugi::xml_node list = report.append_child("enumitemlist");
  for (const char* value : a_values) {
    pugi::xml_node item = list.append_child("enumitem");
    item.append_child("value").text() = value;
    // Assigning through text() would make an ordinary escaped text node, so the CDATA node is
    // appended explicitly.
    item.append_child("text").append_child(pugi::node_cdata).set_value("???");
  }
}

void BM_PugiSettingChanged(benchmark::State& a_state) {
  const std::string command = kCommand;
  pugi::xml_document in;
  pugi::xml_document out;
  PugiStringWriter writer;
  for (auto _ : a_state) {
    in.load_buffer(command.data(), command.size());
    // This points into the input document and holds until the next load_buffer. For kCommand it is
    // "true", which becomes valuecurrent beside the items false and true.
    const char* enable =
        in.child("sortmgrsettingchanged").child("sortmultifeedconfig").child("sortmultifeedenable").child_value();
    // Without the reset, each iteration would append another sortmultifeedconfig to the last one's
    // tree.
    out.reset();
    pugi::xml_node config = out.append_child("sortmultifeedconfig");
    AddEnum(config, "sortmultifeedenable", "enabled", enable, {"false", "true"});
    AddEnum(config, "sortmultifeedpaperdestination", "enabled", "uppertray", {});
    writer.text.clear();
    out.save(writer, "\t", pugi::format_indent | pugi::format_no_declaration);
    benchmark::DoNotOptimize(writer.text.data());
  }
  a_state.SetBytesProcessed((int64_t)a_state.iterations() * (int64_t)writer.text.size());
}
BENCHMARK(BM_PugiSettingChanged);

}  // namespace

BENCHMARK_MAIN();
