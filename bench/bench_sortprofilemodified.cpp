// The sorter's profile comparison, run on every GUI refresh: a 16-rule
// patch feature and a 2-rule size feature build their device forms, trim
// them and compare them with their profile copies, beside pugixml
// building the same two documents and comparing std::string copies.
#include <benchmark/benchmark.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include <pugixml.hpp>

#include "bench/bench_folder.h"
#include "bench/bench_pugi.h"
#include "bench/bench_self.h"
#include "db/db_cdatabase.h"
#include "db/db_cdbsorter.h"
#include "os/os_coscfg.h"
#include "os/os_cosmem.h"

namespace {

// What the model is said to offer; TheSorter loads it before any rule is set. The benchmark
// configurations stay inside its limits: 16 patch rules meet the rangemax of 16, two size rules
// meet the rangemax of 2, and the lengths 3000 and 9000 lie within both length ranges. Keep them
// in step when either side changes.
const char kInquiry[] =
    "<reportinquiry><string><id>model</id><value>simduplex</value></string>"
    "<sortpatch><range><id>sortpatchrulecount</id><rangemin>0</rangemin><rangemax>16</rangemax></range>"
    "<enum><id>sortpatchtype</id><value>all</value><value>patchtype1</value><value>patchtype2</value></enum>"
    "<enum><id>sortpatchdeleteimage</id><value>false</value><value>true</value></enum>"
    "<enum><id>sortpatchpaperdestination</id><value>uppertray</value><value>rearexit</value></enum>"
    "<enum><id>sortpatchfollowingmode</id><value>none</value><value>some</value></enum>"
    "<range><id>sortpatchfollowingcount</id><rangemin>0</rangemin><rangemax>8</rangemax></range></sortpatch>"
    "<sortsize><range><id>sortsizerulecount</id><rangemin>0</rangemin><rangemax>2</rangemax></range>"
    "<enum><id>sortsizepaperdestination</id><value>uppertray</value><value>rearexit</value></enum>"
    "<enum><id>sortsizelengthmode</id><value>lessthan</value><value>greaterthan</value></enum>"
    "<range><id>sortsizeuppertraylength</id><rangemin>1200</rangemin><rangemax>14400</rangemax></range>"
    "<range><id>sortsizerearexitlength</id><rangemin>600</rangemin><rangemax>120000</rangemax></range></sortsize>"
    "</reportinquiry>";

// Even rules take patchtype1 and odd ones patchtype2, so rule 0 and rule 15 differ. Only the type
// is given for each rule; the pugixml side writes all six fields itself.
std::string PatchConfig() {
  std::string text = "<sortpatchconfig><sortpatchenable>true</sortpatchenable>";
  for (int rule = 0; rule < 16; rule++)
    text += std::string("<sortpatchrule><sortpatchtype>") + (rule % 2 ? "patchtype2" : "patchtype1") +
            "</sortpatchtype></sortpatchrule>";
  return text + "</sortpatchconfig>";
}

// Neither rule names a paper destination or a second length.
const char kSizeConfig[] =
    "<sortsizeconfig><sortsizeenable>true</sortsizeenable>"
    "<sortsizerule><sortsizelengthmode>lessthan</sortsizelengthmode><sortsizelength1>3000</sortsizelength1>"
    "</sortsizerule><sortsizerule><sortsizelengthmode>greaterthan</sortsizelengthmode>"
    "<sortsizelength1>9000</sortsizelength1></sortsizerule></sortsizeconfig>";

// The static's initializer runs once, on the first call, and later calls return the same pointer.
// The sorter belongs to the database, whose destructor deletes it, so the database is left alive
// until the process ends.
CDbSorter* TheSorter() {
  static CDbSorter* s_psorter = [] {
    g_posmem = new COsMem(OS_MEM_METHOD_MALLOC, 1);
    // Static, so the pointer handed to the configuration below stays valid after the initializer
    // returns.
    static std::string library = BenchLibraryPath();
    static std::string root = BenchTempFolder("/tmp/benchsortXXXXXX");
    setenv("VSQ_SHGETFOLDERPATH", root.c_str(), 1);
    OsCfgVersion version = {};
    COsCfg* cfg = new COsCfg("benchsort", OS_CFG_ENTITY_UTILITY, nullptr, &version, false, nullptr);
    // Must precede Load, which takes the settings dictionary from this library's resources.
    cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_DRIVERPATH, library.c_str());
    CDatabase* database = new CDatabase();
    // The status says little here: Load reports success even when the dictionary cannot be opened,
    // and fails only for an api other than 1.
    database->Load(1, DB_LOADMETHOD_RESOURCE, "OsResourceGetLocal", false);
    database->ConfigSetString("model", "simduplex", DB_CONFIG_TARGET_ADF);
    database->ConfigLoadReportInquiry(kInquiry, 0, false, false, DB_FIRMWARE_ADF);
    database->ConfigProcessReportInquiry(nullptr, nullptr);
    // The rules follow the processed inquiry, one call for each feature's document, both under the
    // same group.
    database->SorterSetXml(DB_GROUP_SORTALL, PatchConfig().c_str(), true);
    database->SorterSetXml(DB_GROUP_SORTALL, kSizeConfig, true);
    return database->GetDbSorter();
  }();
  return s_psorter;
}

void BM_SorterIsProfileModified(benchmark::State& a_state) {
  // Fetched ahead of the timed loop, so building the database is not measured.
  CDbSorter* sorter = TheSorter();
  if (!sorter || !sorter->FeatureExists(DB_SORTER_FEATURE_PATCH)) {
    a_state.SkipWithError("no patch sorting");
    return;
  }
  for (auto _ : a_state) benchmark::DoNotOptimize(sorter->IsProfileModified());
}
BENCHMARK(BM_SorterIsProfileModified);

// Text that is empty or all blanks gives "", decided by first before last is used. For a newline,
// <a/> and a tab, first is 1 and last is 4, so four characters are kept.
std::string Trimmed(const std::string& a_text) {
  const size_t first = a_text.find_first_not_of(" \t\r\n");
  const size_t last = a_text.find_last_not_of(" \t\r\n");
  return first == std::string::npos ? "" : a_text.substr(first, last - first + 1);
}

// The two device forms built from values in memory, trimmed and compared
// with their stored copies.
void BM_PugiIsProfileModified(benchmark::State& a_state) {
  pugi::xml_document patch;
  pugi::xml_document size;
  PugiStringWriter writer;
  auto build = [&]() {
    // Without the reset a second build would append another root beside the first, and the text
    // would no longer match the profile.
    patch.reset();
    pugi::xml_node config = patch.append_child("sortpatchconfig");
    config.append_child("sortpatchenable").text() = "true";
    for (int rule = 0; rule < 16; rule++) {
      pugi::xml_node node = config.append_child("sortpatchrule");
      node.append_child("sortpatchtype").text() = rule % 2 ? "patchtype2" : "patchtype1";
      node.append_child("sortpatchdeleteimage").text() = "false";
      node.append_child("sortpatchpaperdestination").text() = "rearexit";
      node.append_child("sortpatchfollowingmode").text() = "none";
      node.append_child("sortpatchfollowingpaperdestination").text() = "uppertray";
      node.append_child("sortpatchfollowingcount").text() = 0;
    }
    size.reset();
    pugi::xml_node sizes = size.append_child("sortsizeconfig");
    sizes.append_child("sortsizeenable").text() = "true";
    for (int rule = 0; rule < 2; rule++) {
      pugi::xml_node node = sizes.append_child("sortsizerule");
      node.append_child("sortsizepaperdestination").text() = "uppertray";
      // Rule 0 becomes lessthan 3000 and rule 1 greaterthan 9000, the same pair as kSizeConfig.
      node.append_child("sortsizelengthmode").text() = rule ? "greaterthan" : "lessthan";
      node.append_child("sortsizelength1").text() = rule ? 9000 : 3000;
      node.append_child("sortsizelength2").text() = 14400;
    }
    std::string texts[2];
    for (int which = 0; which < 2; which++) {
      // One writer serves both documents, so it is emptied before each save.
      writer.text.clear();
      (which ? size : patch).save(writer, "\t", pugi::format_indent | pugi::format_no_declaration);
      texts[which] = Trimmed(writer.text);
    }
    return std::make_pair(texts[0], texts[1]);
  };
  // Built once outside the timing, this pair plays the stored profile copies.
  const auto profile = build();
  for (auto _ : a_state) {
    const auto current = build();
    // Both builds use the same values, so the first comparison finds no difference and the second
    // one always runs too: each iteration compares both texts to their full length.
    benchmark::DoNotOptimize(current.first != Trimmed(profile.first) || current.second != Trimmed(profile.second));
  }
}
BENCHMARK(BM_PugiIsProfileModified);

}  // namespace

BENCHMARK_MAIN();
