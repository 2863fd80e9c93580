// A sortmgrget of barcode sorting with 10 rule groups of 6 rules each in
// report form (some 320,000 bytes: near the most a reply of a full get can
// carry, which ten groups of ten rules would pass), beside pugixml building
// the same text: a tree of the same elements and values, made node by node
// and saved.  The reply is whole: "rules" counts the rules it holds (60).
// And a change of one rule of that configuration, begun and ended.
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstring>
#include <string>

#include "bench/bench_pugi.h"
#include "db/db_cdatabase.h"
#include "db/db_cdbsorter.h"
#include "os/os_cosmem.h"

namespace {

const char kBarcode[] =
    "<sortbarcode><range><id>sortbarcoderulegroupcount</id><rangemin>0</rangemin><rangemax>10</rangemax></range>"
    "<range><id>sortbarcoderulecount</id><rangemin>0</rangemin><rangemax>10</rangemax></range>"
    "<enum><id>sortbarcodetype</id><value>any1d</value><value>code128</value><value>qrcode</value></enum>"
    "<enum><id>sortbarcodecomparemode</id><value>none</value><value>number</value><value>string</value></enum>"
    "<enum><id>sortbarcodecomparemodenumber</id><value>equal</value><value>lessthan</value></enum>"
    "<enum><id>sortbarcodecomparemodestring</id><value>equal</value><value>contains</value></enum>"
    "<enum><id>sortbarcodelengthmode</id><value>any</value><value>between</value></enum>"
    "<range><id>sortbarcodelength</id><rangemin>1</rangemin><rangemax>40</rangemax></range>"
    "<enum><id>sortbarcodepaperdestination</id><value>uppertray</value><value>lowertray</value></enum>"
    "<enum><id>sortbarcodefollowingmode</id><value>none</value><value>some</value></enum>"
    "<range><id>sortbarcodefollowingcount</id><rangemin>1</rangemin><rangemax>8</rangemax></range></sortbarcode>";

const char kGet[] = "<sortmgrget><sortbarcodeconfig></sortbarcodeconfig></sortmgrget>";

struct Services {
  COsMem mem{OS_MEM_METHOD_MALLOC, 1};
};

// A database whose scanner sorts by barcode, holding 10 groups of 6 rules.
CDbSorter* Sorter() {
  static Services* services = new Services();
  (void)services;
  static CDbSorter* s_psorter = [] {
    CDatabase* database = new CDatabase();
    database->ConfigSetString("sortbarcode", kBarcode, DB_CONFIG_TARGET_NONE);
    database->ConfigRangeSetMax("sheetwidth", 10200, DB_CONFIG_TARGET_SCANNER);
    database->ConfigRangeSetMax("sheetheight", 14000, DB_CONFIG_TARGET_SCANNER);
    database->ConfigRangeSetMax("barcodecount", 6, DB_CONFIG_TARGET_ADF);
    for (const char* mode : {"horizontal", "vertical", "horizontalandvertical"})
      database->ConfigEnumAdd("barcodesearchmode", mode, DB_CONFIG_TARGET_ADF);
    for (const char* area : {"entiredocument", "partialdocument"})
      database->ConfigEnumAdd("barcodesearcharea", area, DB_CONFIG_TARGET_ADF);
    CDbSorter* sorter = database->GetDbSorter();
    sorter->Set(DB_GROUP_SORTALL, DB_SORTER_DATATYPE_INQUIRY, "<sortbarcode></sortbarcode>");
    sorter->LoadSorterDbConfig();
    std::string groups;
    for (int group = 0; group < 10; group++) {
      groups += "<sortbarcoderulegroup>";
      for (int rule = 0; rule < 6; rule++)
        groups += "<sortbarcoderule><sortbarcodecomparemode>string</sortbarcodecomparemode>"
                  "<sortbarcodecomparestring>ABC</sortbarcodecomparestring></sortbarcoderule>";
      groups += "</sortbarcoderulegroup>";
    }
    const std::string set = "<sortmgrset><sortbarcodeconfig><sortbarcodeenable>true</sortbarcodeenable>" + groups +
                            "</sortbarcodeconfig></sortmgrset>";
    OsMemFree(sorter->ProcessSortmgrSend(set.c_str()));
    return sorter;
  }();
  return s_psorter;
}

void BM_SortmgrGetBarcode(benchmark::State& a_state) {
  CDbSorter* sorter = Sorter();
  size_t bytes = 0;
  for (auto _ : a_state) {
    char* reply = sorter->ProcessSortmgrSend(kGet);
    benchmark::DoNotOptimize(reply);
    bytes = reply ? strlen(reply) : 0;
    OsMemFree(reply);
  }
  a_state.SetBytesProcessed((int64_t)a_state.iterations() * (int64_t)bytes);
}
BENCHMARK(BM_SortmgrGetBarcode);

// A change of one rule on that configuration, begin and end, as the GUI
// sends them: the end checks that a full get of what it keeps still fits a
// reply, the report of every group.
const char kChangeBegin[] =
    "<sortmgrchangebegin><sortbarcodeconfig><sortbarcoderulegroup><sortmgrid>3</sortmgrid><sortbarcoderule>"
    "<sortmgrid>2</sortmgrid><sortbarcodecomparestring>ABC</sortbarcodecomparestring></sortbarcoderule>"
    "</sortbarcoderulegroup></sortbarcodeconfig></sortmgrchangebegin>";
const char kChangeEnd[] =
    "<sortmgrchangeend><sortbarcodeconfig><sortbarcoderulegroup><sortmgrid>3</sortmgrid><sortbarcoderule>"
    "<sortmgrid>2</sortmgrid></sortbarcoderule></sortbarcoderulegroup></sortbarcodeconfig></sortmgrchangeend>";

void BM_SortmgrChangeOfARule(benchmark::State& a_state) {
  CDbSorter* sorter = Sorter();
  for (auto _ : a_state) {
    char* begun = sorter->ProcessSortmgrSend(kChangeBegin);
    char* ended = sorter->ProcessSortmgrSend(kChangeEnd);
    if (!begun || !ended) a_state.SkipWithError("the change failed");
    benchmark::DoNotOptimize(ended);
    OsMemFree(begun);
    OsMemFree(ended);
  }
}
BENCHMARK(BM_SortmgrChangeOfARule);

void Copy(const pugi::xml_node& a_from, pugi::xml_node a_to) {
  for (pugi::xml_node child = a_from.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element)
      Copy(child, a_to.append_child(child.name()));
    else
      a_to.append_child(child.type()).set_value(child.value());
  }
}

void BM_PugiBuildBarcodeReport(benchmark::State& a_state) {
  char* reply = Sorter()->ProcessSortmgrSend(kGet);
  pugi::xml_document shape;
  shape.load_string(reply ? reply : "");
  a_state.counters["rules"] = (double)shape.select_nodes("//sortbarcoderule").size();
  OsMemFree(reply);
  pugi::xml_document out;
  PugiStringWriter writer;
  for (auto _ : a_state) {
    out.reset();
    Copy(shape, out);
    writer.text.clear();
    out.save(writer, "\t", pugi::format_indent | pugi::format_no_declaration);
    benchmark::DoNotOptimize(writer.text.data());
  }
  a_state.SetBytesProcessed((int64_t)a_state.iterations() * (int64_t)writer.text.size());
}
BENCHMARK(BM_PugiBuildBarcodeReport);

}  // namespace
BENCHMARK_MAIN();
