// The whole device configuration series of a duplex model with a flatbed
// (machine settings twice, stamp settings, two cameras, a window per
// enabled camera and the window order), beside pugixml building the same
// documents: the same elements, texts and nesting, each serialized.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <cctype>
#include <cstring>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbenum.h"
#include "db/db_cdbmakexml.h"
#include "db/db_cdbrange.h"
#include "os/os_cosmem.h"
#include "os/os_cosxmltask.h"

namespace {

// A duplex model whose every setting has a record and a value.
struct Model {
  CDatabase* pdatabase;
  // Adding at the end of a deque leaves earlier elements where they are, so the record addresses
  // given to SetLookup2 and the c_str() pointers kept in the records stay valid. A vector would
  // move them as it grew, and a short string's characters move with its string object.
  std::deque<std::string> texts;
  std::deque<DbLookup2> records;
  std::deque<DbLookupEnum> values;
  std::vector<std::string> documents;

  Model() {
    static COsMem* s_mem = new COsMem(OS_MEM_METHOD_MALLOC, 1);
    g_posmem = s_mem;
    pdatabase = new CDatabase();
    pdatabase->ConfigAdd("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER);
    pdatabase->ConfigAdd("duplex", DB_CONFIG_TARGET_SCANNER);
    pdatabase->ConfigAdd("stamp", DB_CONFIG_TARGET_SCANNER);
    pdatabase->ConfigEnumAdd("illumination", "white", DB_CONFIG_TARGET_ADF);
    for (int id = 1; id < DB_ID_LAST; id++)
      for (int bin = DB_BIN_MACHINE; bin <= DB_BIN_COLOR_REAR; bin++) Give(id, bin);
    // This has to follow the loop above: Give leaves the current value of each enumeration it sets
    // up at 1, which would undo the 2 chosen here.
    CDbEnum* source = static_cast<CDbEnum*>(CDbDatum::DbDatumFind(0, DB_ID_PAPERSOURCE, DB_BIN_MACHINE));
    source->AddDefaultItem(2);
    source->AddDefaultItem(3);
    source->CopyCurrentLong(2);
    for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++) {
      CDbDatum* camera = CDbDatum::DbDatumFind(0, DB_ID_CAMERAENABLE, bin);
      // Give pairs the value 2 with "true" and 1 with "false", so this moves the setting from
      // "false" to "true" for each of these bins.
      camera->CopyCurrentLong(2);
      // Replaces the DB_DEVICEDATA_FWADFFLATBED that Give sets on every datum it accepts.
      camera->SetDeviceData(0);
    }
    // One untimed run fills documents, which the pugixml side later reads back as its input.
    pdatabase->MakeXmlAll(nullptr, Capture, this);
  }

  void Give(int a_edbid, int a_edbbin) {
    CDbDatum* datum = CDbDatum::DbDatumFind(0, a_edbid, a_edbbin);
    // The find may answer with a datum of another id or bin; only an exact match is set up, so no
    // datum is configured on behalf of another.
    if (!datum || datum->GetId() != a_edbid || datum->GetBin() != a_edbbin) return;
    std::string lexicon;
    // The name comes from the id's DB_BIN_SEARCH datum, whichever bin is being filled. The cast to
    // unsigned char matters because tolower is undefined for negative char values.
    for (const char* c = CDbDatum::DbDatumFind(0, a_edbid, DB_BIN_SEARCH)->GetName(); *c; c++)
      lexicon += (char)tolower((unsigned char)*c);
    texts.push_back(lexicon);
    records.push_back(DbLookup2{});
    DbLookup2& record = records.back();
    record.szName = texts.back().c_str();
    record.szLexicon = texts.back().c_str();
    record.u32Id = (unsigned int)a_edbid;
    datum->SetLookup2(&record);
    datum->SetAccess(DB_ACCESS_READWRITE);
    datum->SetDeviceData(DB_DEVICEDATA_FWADFFLATBED);
    if (datum->GetContainerType() == DB_CONTAINERTYPE_ENUM) {
      for (int value : {1, 2, 3}) values.push_back(DbLookupEnum{"", (unsigned int)value, value == 2 ? "true" : "false", ""});
      record.pdblookupenum = &values[values.size() - 3];
      record.u32EnumCount = 3;
      CDbEnum* e = static_cast<CDbEnum*>(datum);
      for (int value : {1, 2, 3}) e->AddCurrentItem(value);
      e->CopyCurrentLong(1);
    } else if (datum->GetContainerType() == DB_CONTAINERTYPE_RANGE) {
      datum->CopyCurrentLong(1200);
    } else if (datum->GetContainerType() == DB_CONTAINERTYPE_STRING) {
      datum->SetSizetMaxString(64);
      // An ampersand must be escaped in XML, so these texts cannot simply be copied into a
      // document.
      datum->CopyCurrentString("text & more");
    }
  }

  static EOSSTS Capture(void* a_pv) {
    // push_back builds a std::string, so the captured text no longer depends on the task buffer.
    static_cast<Model*>(a_pv)->documents.push_back(CDbDatum::GetDbMakeXml()->GetXmlTask()->GetTaskBuffer());
    return OS_STS_SUCCESS;
  }
};

// Built on the first call and shared by both benchmarks, which call it before their timed loops so
// that the setup is not measured.
Model& TheModel() {
  static Model* s_model = new Model();
  return *s_model;
}

EOSSTS Consume(void* a_pv) {
  *static_cast<size_t*>(a_pv) += strlen(CDbDatum::GetDbMakeXml()->GetXmlTask()->GetTaskBuffer());
  return OS_STS_SUCCESS;
}

void BM_MakeXmlAll_Ours(benchmark::State& a_state) {
  Model& model = TheModel();
  size_t bytes = 0;
  for (auto _ : a_state) {
    // Consume serves as both callbacks and adds up text lengths, so bytes grows over all
    // iterations.
    if (model.pdatabase->MakeXmlAll(Consume, Consume, &bytes) != DB_STS_SUCCESS) a_state.SkipWithError("series failed");
  }
  benchmark::DoNotOptimize(bytes);
  a_state.counters["documents"] = (double)model.documents.size();
}

// The documents the series wrote, read back once, then built again node
// by node with pugixml and serialized.
struct Element {
  std::string szName;
  std::string szText;
  // A vector of the still incomplete Element is allowed since C++17.
  std::vector<Element> children;
};

// Copies names and texts, so the result outlives the parsed document. Attributes are not kept.
Element Read(const pugi::xml_node& a_node) {
  Element element{a_node.name(), a_node.child_value(), {}};
  for (pugi::xml_node child : a_node.children())
    if (child.type() == pugi::node_element) element.children.push_back(Read(child));
  return element;
}

// The parent is a light handle passed by value; appending through it still changes the document.
// Text is written only for elements without children: for a holding b with text x, only b gets
// text.
void Build(pugi::xml_node a_parent, const Element& a_element) {
  pugi::xml_node node = a_parent.append_child(a_element.szName.c_str());
  if (a_element.children.empty()) {
    node.text().set(a_element.szText.c_str());
    return;
  }
  for (const Element& child : a_element.children) Build(node, child);
}

void BM_MakeXmlAll_Pugixml(benchmark::State& a_state) {
  Model& model = TheModel();
  std::vector<Element> documents;
  for (const std::string& text : model.documents) {
    pugi::xml_document document;
    if (!document.load_string(text.c_str())) {
      a_state.SkipWithError("a document of the series is not well-formed");
      return;
    }
    documents.push_back(Read(document.document_element()));
  }
  size_t bytes = 0;
  for (auto _ : a_state) {
    for (const Element& element : documents) {
      pugi::xml_document document;
      // The root is made here rather than by Build because it carries attributes, which Element
      // does not hold.
      pugi::xml_node task = document.append_child("task");
      task.append_attribute("bytes") = "00000000000000000000";
      task.append_attribute("id") = "00000000000000000000";
      task.append_attribute("reply") = "00000000000000000000";
      for (const Element& child : element.children) Build(task, child);
      std::ostringstream out;
      document.save(out, "\t", pugi::format_indent | pugi::format_no_declaration);
      // str() copies the serialized text, and that copy is part of the measured time.
      bytes += out.str().size();
    }
  }
  benchmark::DoNotOptimize(bytes);
}

BENCHMARK(BM_MakeXmlAll_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MakeXmlAll_Pugixml)->Unit(benchmark::kMicrosecond);

}  // namespace

// Stays outside the unnamed namespace because it defines main, which must be global.
BENCHMARK_MAIN();
