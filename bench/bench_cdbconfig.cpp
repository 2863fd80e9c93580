// The model configuration store beside well-known references: the whole
// merge at session begin (the common section when the store is made, the
// model's section and two device inquiry texts) beside pugixml parsing the
// same texts into a std::map of the same keys; and Exists / EnumExists
// look-ups in the merged store beside std::map::find of the same keys.
#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "db/db_cdbconfig.h"
#include "os/os_cosmem.h"

namespace {

// Two timings run in pairs here, a store and its reference, over the same three texts: the
// resource read from disk and the two inquiries below. TheText installs the allocator and caches
// the resource, Merged builds a store from it, and MergeReference builds the std::map counterpart
// through MergeInto. The merge benchmarks rebuild and free their result in each pass, while the
// look-up benchmarks keep one merged object for the whole run and time only the questions.
const char kFeeder[] =
    "<reportinquiry><string><id>model</id><value>simduplex</value></string>"
    "<enum><id>cameratype</id><value>front</value><value>rear</value></enum>"
    "<enum><id>language</id><value>en_usa</value><value>de_deu</value><value>fr_fra</value></enum>"
    "<enum><id>printer</id><value>none</value><value>rear</value></enum>"
    "<range><id>sheetheight</id><rangemin>600</rangemin><rangemax>39000</rangemax></range>"
    "<range><id>brightness</id><rangemin>0</rangemin><rangemax>100</rangemax></range>"
    "<supported><id>ultrasonic</id><id>ecdo</id></supported></reportinquiry>";
// Shares sheetheight with kFeeder but with another maximum, 14040 against 39000, so the merge has
// to keep feeder and flatbed bounds apart.
const char kFlatbed[] =
    "<reportinquiry><range><id>sheetwidth</id><rangemin>600</rangemin><rangemax>10200</rangemax></range>"
    "<range><id>sheetheight</id><rangemin>600</rangemin><rangemax>14040</rangemax></range>"
    "<supported><id>calibrationtypeenabled</id></supported></reportinquiry>";

// Finds the resource relative to this source file, so the path compiled in through __FILE__ must
// still resolve when the program runs. A file that cannot be opened gives an empty string, not an
// error.
std::string DbConfigText() {
  std::string path = std::string(__FILE__);
  path = path.substr(0, path.rfind('/')) + "/../res/dbconfig.xml";
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Sets g_posmem before handing out the text, so a store made from it finds the allocator in place.
// Both statics are allocated once and kept until exit; repeated calls assign the same pointer
// again.
const std::string& TheText() {
  static COsMem* s_mem = new COsMem(OS_MEM_METHOD_MALLOC, 1);
  g_posmem = s_mem;
  static std::string* s_text = new std::string(DbConfigText());
  return *s_text;
}

// The caller owns the result. Both inquiries are loaded, each under its own firmware target,
// before ProcessReportInquiry runs over them.
CDbConfig* Merged() {
  CDbConfig* config = new CDbConfig(nullptr, TheText().c_str());
  config->LoadReportInquiry(kFeeder, 0, false, false, DB_FIRMWARE_ADF);
  config->LoadReportInquiry(kFlatbed, 0, false, false, DB_FIRMWARE_FLATBED);
  config->ProcessReportInquiry(nullptr, nullptr);
  return config;
}

// The reference: every range bound, list member, text and flag of the same
// texts as one std::map entry each, keyed as the store keys them.
void MergeInto(std::map<std::string, std::string>* a_pmap, const pugi::xml_node& a_inquiry, const char* a_szSuffix) {
  // Elements of other kinds are passed over. A key met again overwrites the earlier value, so the
  // text merged last wins.
  for (pugi::xml_node node : a_inquiry.children()) {
    std::string kind = node.name();
    std::string id = node.child_value("id");
    if (kind == "range") {
      // The suffix keeps the devices apart: sheetheight gives sheetheight_adf_rangemax = 39000
      // from kFeeder and sheetheight_flatbed_rangemax = 14040 from kFlatbed.
      for (const char* bound : {"rangemin", "rangemax"})
        if (node.child(bound)) (*a_pmap)[id + a_szSuffix + "_" + bound] = node.child_value(bound);
    } else if (kind == "enum") {
      // Membership lies in the key alone, without the suffix: cameratype with front and rear gives
      // cameratype_enum_front and cameratype_enum_rear, both with empty values.
      for (pugi::xml_node value : node.children("value")) (*a_pmap)[id + "_enum_" + value.child_value()] = "";
    } else if (kind == "string") {
      (*a_pmap)[id] = node.child_value("value");
    } else if (kind == "supported") {
      for (pugi::xml_node flag : node.children("id")) (*a_pmap)[flag.child_value()] = "";
    } else if (kind == "inquiryflatbed" || kind == "stamp") {
      // Nested sections take the flatbed suffix whatever suffix the caller passed.
      MergeInto(a_pmap, node, "_flatbed");
    }
  }
}

// Merges from general to specific: common, then the model, then the inquiries. A section that is
// absent yields a null pugixml node without children and so adds nothing.
void MergeReference(std::map<std::string, std::string>* a_pmap) {
  pugi::xml_document resource;
  resource.load_string(TheText().c_str());
  MergeInto(a_pmap, resource.child("dbconfig").child("common").child("reportinquiry"), "");
  MergeInto(a_pmap, resource.child("dbconfig").child("simduplex").child("reportinquiry"), "");
  for (const char* text : {kFeeder, kFlatbed}) {
    pugi::xml_document inquiry;
    inquiry.load_string(text);
    // Compares addresses, not contents, which works because the loop holds pointers to these very
    // arrays.
    MergeInto(a_pmap, inquiry.child("reportinquiry"), text == kFeeder ? "_adf" : "_flatbed");
  }
}

// The call ahead of the loop keeps the file read out of the timing; making, merging and deleting
// the store are all timed.
void BM_SessionMerge_DbConfig(benchmark::State& a_state) {
  (void)TheText();
  for (auto _ : a_state) {
    CDbConfig* config = Merged();
    benchmark::DoNotOptimize(config);
    delete config;
  }
}

// Parses all three texts anew in each pass, and the map is destroyed inside the loop, matching the
// delete on the store's side.
void BM_SessionMerge_PugixmlStdMap(benchmark::State& a_state) {
  (void)TheText();
  for (auto _ : a_state) {
    std::map<std::string, std::string> map;
    MergeReference(&map);
    benchmark::DoNotOptimize(map.size());
  }
}

// Half the questions find their key, half do not.
const char* const kFlags[] = {"duplex", "ultrasonic", "imagetest", "inquiryflatbed", "stamp",
                              "missing1", "missing2", "missing3", "missing4", "missing5"};
struct EnumQuestion {
  const char* szId;
  const char* szValue;
};
// Ten entries, like kFlags; the item counts below use a literal 10, so a change in either table's
// length needs the same change there.
const EnumQuestion kEnums[] = {{"imageformat", "bw"},     {"xresolution", "300_dpi"}, {"papersource", "adf"},
                               {"compression", "jpeg"},   {"cameratype", "rear"},     {"imageformat", "cmyk"},
                               {"xresolution", "75_dpi"}, {"papersource", "tray"},    {"compression", "lzw"},
                               {"barcodetype", "upc"}};

void BM_Exists_DbConfig(benchmark::State& a_state) {
  // Static because the library may call the function several times while it settles on an
  // iteration count; the merge then happens once.
  static CDbConfig* config = Merged();
  for (auto _ : a_state)
    for (const char* flag : kFlags) benchmark::DoNotOptimize(config->Exists(flag, DB_CONFIG_TARGET_NONE));
  a_state.SetItemsProcessed((int64_t)a_state.iterations() * 10);
}

// Each find turns the C text into a temporary std::string, and that cost is part of the figure.
void BM_Exists_StdMap(benchmark::State& a_state) {
  static std::map<std::string, std::string>* map = [] {
    auto* m = new std::map<std::string, std::string>;
    MergeReference(m);
    return m;
  }();
  for (auto _ : a_state)
    for (const char* flag : kFlags) benchmark::DoNotOptimize(map->find(flag) != map->end());
  a_state.SetItemsProcessed((int64_t)a_state.iterations() * 10);
}

void BM_EnumExists_DbConfig(benchmark::State& a_state) {
  static CDbConfig* config = Merged();
  for (auto _ : a_state)
    for (const EnumQuestion& q : kEnums)
      benchmark::DoNotOptimize(config->EnumExists(q.szId, q.szValue, DB_CONFIG_TARGET_NONE));
  a_state.SetItemsProcessed((int64_t)a_state.iterations() * 10);
}

// The reference forms the same member key and finds it.
void BM_EnumExists_StdMap(benchmark::State& a_state) {
  static std::map<std::string, std::string>* map = [] {
    auto* m = new std::map<std::string, std::string>;
    MergeReference(m);
    return m;
  }();
  for (auto _ : a_state)
    for (const EnumQuestion& q : kEnums) {
      // Built inside the timed loop on purpose, since EnumExists also receives id and value
      // separately; cameratype and rear become cameratype_enum_rear.
      std::string key = std::string(q.szId) + "_enum_" + q.szValue;
      benchmark::DoNotOptimize(map->find(key) != map->end());
    }
  a_state.SetItemsProcessed((int64_t)a_state.iterations() * 10);
}

}  // namespace

// Benchmarks run in order of registration, so each store figure is followed by its reference.
BENCHMARK(BM_SessionMerge_DbConfig);
BENCHMARK(BM_SessionMerge_PugixmlStdMap);
BENCHMARK(BM_Exists_DbConfig);
BENCHMARK(BM_Exists_StdMap);
BENCHMARK(BM_EnumExists_DbConfig);
BENCHMARK(BM_EnumExists_StdMap);
BENCHMARK_MAIN();
