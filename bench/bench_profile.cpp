// Writing a profile beside a well-known reference: the whole profile text
// of a duplex model (every setting the profiles keep, per camera, with the
// window order and the barcode lists) generated from the settings, beside
// pugixml building the same document from the same values held in memory
// and printing it with the same indentation.
#include <benchmark/benchmark.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "bench/bench_folder.h"
#include "bench/bench_self.h"
#include "db/db_cdatabase.h"
#include "db/db_cdbprofileitem.h"
#include "os/os_coscfg.h"
#include "os/os_cosmem.h"
#include "os/os_cosxmltask.h"

namespace {

const char kInquiry[] =
    "<reportinquiry><string><id>model</id><value>simduplex</value></string>"
    "<enum><id>cameratype</id><value>front</value><value>rear</value></enum></reportinquiry>";

struct Profile {
  std::string library;
  std::string folder;
  COsCfg* pcfg = nullptr;
  CDatabase* pdatabase = nullptr;
  CDbProfileItem* pitem = nullptr;
};

// The database of the simulated duplex model after its session's model
// pass, rooted in a folder of its own.
Profile* TheProfile() {
  static Profile* s_profile = [] {
    Profile* profile = new Profile();
    g_posmem = new COsMem(OS_MEM_METHOD_MALLOC, 1);
    profile->library = BenchLibraryPath();
    profile->folder = BenchTempFolder("/tmp/benchprofileXXXXXX");
    setenv("VSQ_SHGETFOLDERPATH", profile->folder.c_str(), 1);
    OsCfgVersion version = {};
    profile->pcfg = new COsCfg("benchprofile", OS_CFG_ENTITY_UTILITY, nullptr, &version, false, nullptr);
    profile->pcfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_DRIVERPATH, profile->library.c_str());
    profile->pdatabase = new CDatabase();
    profile->pdatabase->Load(1, DB_LOADMETHOD_RESOURCE, "OsResourceGetLocal", false);
    profile->pdatabase->ConfigSetString("model", "simduplex", DB_CONFIG_TARGET_ADF);
    profile->pdatabase->ConfigLoadReportInquiry(kInquiry, 0, false, false, DB_FIRMWARE_ADF);
    profile->pdatabase->ConfigProcessReportInquiry(nullptr, nullptr);
    profile->pdatabase->FixDefaultAll();
    profile->pitem = new CDbProfileItem(nullptr, nullptr, profile->folder.c_str(), profile->folder.c_str(),
                                        profile->folder.c_str(), profile->folder.c_str(), profile->pdatabase, nullptr);
    profile->pitem->SetName("Bench");
    profile->pitem->SetId("bench");
    return profile;
  }();
  return s_profile;
}

// One element of the document in writing order: its depth, name and, for
// an element that holds a value, the value and whether it is CDATA.
struct Element {
  int iDepth;
  std::string name;
  std::string attribute;  // the value of the attribute i, when there is one
  std::string value;
  bool blLeaf;
  bool blCdata;
};

void Flatten(const pugi::xml_node& a_node, int a_iDepth, std::vector<Element>* a_pelements) {
  for (pugi::xml_node child : a_node.children()) {
    if (child.type() != pugi::node_element) continue;
    pugi::xml_node first = child.first_child();
    bool leaf = !first || first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata;
    a_pelements->push_back({a_iDepth, child.name(), child.attribute("i").value(), leaf && first ? first.value() : "",
                            leaf, first && first.type() == pugi::node_cdata});
    if (!leaf) Flatten(child, a_iDepth + 1, a_pelements);
  }
}

// The document the generator wrote, as the reference builds it.
const std::vector<Element>& Elements(const std::string& a_text, size_t* a_psettings) {
  static std::vector<Element>* s_elements = [&] {
    auto* elements = new std::vector<Element>();
    pugi::xml_document document;
    document.load_buffer(a_text.data(), a_text.size(), pugi::parse_default | pugi::parse_cdata);
    Flatten(document, 0, elements);
    return elements;
  }();
  *a_psettings = 0;
  for (const Element& element : *s_elements) *a_psettings += element.name == "d";
  return *s_elements;
}

struct StringWriter : pugi::xml_writer {
  std::string text;
  void write(const void* a_pvData, size_t a_size) override { text.append(static_cast<const char*>(a_pvData), a_size); }
};

void BM_Generate_DuplexProfile(benchmark::State& a_state) {
  Profile* profile = TheProfile();
  COsXmlTask task(nullptr, 0x40000);
  size_t bytes = 0;
  for (auto _ : a_state) {
    if (profile->pitem->Generate("profilenormalsave", &task) != DB_STS_SUCCESS) {
      a_state.SkipWithError("the profile was not generated (is libdrv.so beside the program?)");
      break;
    }
    bytes = task.Size();
    benchmark::DoNotOptimize(task.GetTaskBuffer());
  }
  a_state.SetBytesProcessed((int64_t)(a_state.iterations() * bytes));
  a_state.counters["bytes"] = (double)bytes;
}
BENCHMARK(BM_Generate_DuplexProfile);

void BM_Pugixml_BuildAndPrintSameDocument(benchmark::State& a_state) {
  Profile* profile = TheProfile();
  COsXmlTask task(nullptr, 0x40000);
  profile->pitem->Generate("profilenormalsave", &task);
  size_t settings = 0;
  const std::vector<Element>& elements = Elements(std::string(task.GetTaskBuffer(), task.Size() - 1), &settings);
  size_t bytes = 0;
  for (auto _ : a_state) {
    pugi::xml_document document;
    std::vector<pugi::xml_node> open(1, document);
    for (const Element& element : elements) {
      open.resize((size_t)element.iDepth + 1);
      pugi::xml_node node = open.back().append_child(element.name.c_str());
      if (!element.attribute.empty()) node.append_attribute("i").set_value(element.attribute.c_str());
      if (element.blLeaf && !element.value.empty())
        node.append_child(element.blCdata ? pugi::node_cdata : pugi::node_pcdata).set_value(element.value.c_str());
      open.push_back(node);
    }
    StringWriter writer;
    document.save(writer, "\t", pugi::format_indent | pugi::format_no_declaration);
    bytes = writer.text.size();
    benchmark::DoNotOptimize(writer.text.data());
  }
  a_state.SetBytesProcessed((int64_t)(a_state.iterations() * bytes));
  a_state.counters["bytes"] = (double)bytes;
  a_state.counters["settings"] = (double)settings;
}
BENCHMARK(BM_Pugixml_BuildAndPrintSameDocument);

}  // namespace
BENCHMARK_MAIN();
