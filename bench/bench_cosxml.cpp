// Load and dispatch of a 2 KB task and a 60 KB device report through the
// callback templates, beside pugixml parsing the same texts (alone, and
// followed by a walk over its tree); and the load of texts of 1, 4 and 16 MB
// made of many small elements or of one processing instruction with many
// properties, each into a fresh document (and into one document again and
// again), beside pugixml parsing the same text into a fresh document: their
// times grow as their sizes do.
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <climits>
#include <cstdio>
#include <map>
#include <string>

#include "bench/bench_largetext.h"
#include "bench/bench_pugi.h"
#include "os/os_cosmem.h"
#include "os/os_cosxml.h"

class CBenchReader {
 public:
  static OS_EXPORT EOSSTS CBenchReader_Enter(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CBenchReader_Exit(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CBenchReader_Leaf(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CBenchReader_Unknown(OsXmlCallback* a_posxmlcallback);
  long calls = 0;
  long characters = 0;
};

EOSSTS CBenchReader::CBenchReader_Enter(OsXmlCallback* p) {
  ++static_cast<CBenchReader*>(p->pvObject)->calls;
  return OS_STS_SUCCESS;
}
EOSSTS CBenchReader::CBenchReader_Exit(OsXmlCallback* p) {
  ++static_cast<CBenchReader*>(p->pvObject)->calls;
  return OS_STS_SUCCESS;
}
// A leaf handler looks at its content, as readers do.
EOSSTS CBenchReader::CBenchReader_Leaf(OsXmlCallback* p) {
  CBenchReader* reader = static_cast<CBenchReader*>(p->pvObject);
  ++reader->calls;
  reader->characters += p->szContent[0] != 0;
  return OS_STS_SUCCESS;
}
EOSSTS CBenchReader::CBenchReader_Unknown(OsXmlCallback* p) {
  ++static_cast<CBenchReader*>(p->pvObject)->calls;
  return OS_STS_SUCCESS;
}

namespace {

COsMem s_mem(OS_MEM_METHOD_MALLOC, 0);

std::string Envelope(const std::string& a_body) {
  std::string text = "<task bytes='00000000000000000000' id='00000000000000000012' reply='00000000000000000000'>\n" +
                     a_body + "</task>\n";
  char bytes[21];
  snprintf(bytes, sizeof bytes, "%020zu", text.size());
  text.replace(13, 20, bytes);
  return text;
}

// A host task of about 2 KB: a list of setting changes.
std::string Task() {
  static const char* const ids[] = {"xresolution", "yresolution", "colormode", "duplex", "jpegquality",
                                    "cropping", "multifeed", "imprinter"};
  std::string body;
  for (int i = 0; body.size() < 1900; ++i) {
    body += "\t<set>\n\t\t<id>";
    body += ids[i % 8];
    body += "</id>\n\t\t<value>" + std::to_string(100 + i * 7) + "</value>\n\t\t<bin>1</bin>\n\t</set>\n";
  }
  return Envelope(body);
}

// A device report of about 60 KB: image records with attributes, numbers
// and free text in CDATA.
std::string Report() {
  std::string body = "\t<reportimage>\n";
  for (int i = 0; body.size() < 60 * 1024; ++i) {
    body += "\t\t<image index='" + std::to_string(i) + "' camera='front' kind='bitonal'>\n";
    body += "\t\t\t<file><![CDATA[/var/spool/scan/img" + std::to_string(i) + ".tif]]></file>\n";
    body += "\t\t\t<width>2480</width>\n\t\t\t<height>3508</height>\n";
    body += "\t\t\t<xresolution>300</xresolution>\n\t\t\t<yresolution>300</yresolution>\n";
    body += "\t\t\t<barcode type='code128'><![CDATA[A<" + std::to_string(i * 31) + ">]]></barcode>\n";
    body += "\t\t\t<status>success</status>\n\t\t</image>\n";
  }
  body += "\t</reportimage>\n";
  return Envelope(body);
}

const char s_szTaskTemplate[] =
    "<task enter='this.Enter' exit='this.Exit' unknown='this.Unknown'>"
    "<set enter='this.Enter' exit='this.Exit'><id enter='this.Leaf'/><value enter='this.Leaf'/>"
    "<bin enter='this.Leaf'/></set></task>";

const char s_szReportTemplate[] =
    "<task enter='this.Enter' exit='this.Exit' unknown='this.Unknown'>"
    "<reportimage enter='this.Enter' exit='this.Exit'><image enter='this.Enter' exit='this.Exit'>"
    "<file enter='this.Leaf'/><width enter='this.Leaf'/><height enter='this.Leaf'/>"
    "<xresolution enter='this.Leaf'/><yresolution enter='this.Leaf'/><barcode enter='this.Leaf'/>"
    "<status enter='this.Leaf'/></image></reportimage></task>";

void OurLoadAndDispatch(benchmark::State& a_state, const std::string& a_text, const char* a_szTemplate) {
  CBenchReader reader;
  COsXml xml;
  xml.SetAtomIncrement(4096);
  if (xml.DispatchAddObject("this", "CBenchReader", &reader) != OS_STS_SUCCESS ||
      xml.DispatchLoad(a_szTemplate) != OS_STS_SUCCESS) {
    a_state.SkipWithError("template not bound");
    return;
  }
  for (auto _ : a_state) {
    EOSSTS sts = xml.DocumentLoadAndDispatch(a_text.c_str(), (int)a_text.size(), nullptr);
    benchmark::DoNotOptimize(sts);
  }
  a_state.SetBytesProcessed((int64_t)a_state.iterations() * (int64_t)a_text.size());
  a_state.counters["calls/doc"] = (double)reader.calls / (double)a_state.iterations();
}

// The walk alone, over a document loaded once.
void OurDispatch(benchmark::State& a_state, const std::string& a_text, const char* a_szTemplate) {
  CBenchReader reader;
  COsXml xml;
  xml.SetAtomIncrement(4096);
  if (xml.DispatchAddObject("this", "CBenchReader", &reader) != OS_STS_SUCCESS ||
      xml.DispatchLoad(a_szTemplate) != OS_STS_SUCCESS ||
      xml.DocumentLoad(a_text.c_str(), (int)a_text.size()) != OS_STS_SUCCESS) {
    a_state.SkipWithError("document not loaded");
    return;
  }
  for (auto _ : a_state) {
    xml.NodeRewind();
    EOSSTS sts = xml.Dispatch(nullptr);
    benchmark::DoNotOptimize(sts);
  }
  a_state.SetBytesProcessed((int64_t)a_state.iterations() * (int64_t)a_text.size());
}

void OurLoad(benchmark::State& a_state, const std::string& a_text) {
  COsXml xml;
  xml.SetAtomIncrement(4096);
  for (auto _ : a_state) {
    EOSSTS sts = xml.DocumentLoad(a_text.c_str(), (int)a_text.size());
    benchmark::DoNotOptimize(sts);
  }
  a_state.SetBytesProcessed((int64_t)a_state.iterations() * (int64_t)a_text.size());
}

void PugiParse(benchmark::State& a_state, const std::string& a_text) {
  pugi::xml_document document;
  for (auto _ : a_state) {
    pugi::xml_parse_result result = document.load_buffer(a_text.data(), a_text.size());
    benchmark::DoNotOptimize(result);
  }
  a_state.SetBytesProcessed((int64_t)a_state.iterations() * (int64_t)a_text.size());
}

// The large texts, by size in MB: a task of many <get> commands (two atoms
// each), and a declaration of many properties before a one-element
// document.  Made once per size.
std::string ManyElements(int a_iMegabytes) {
  return Envelope(BenchRepeated("<get><id>contrast</id></get>", ((size_t)a_iMegabytes << 20) - 128));
}

std::string ManyProperties(int a_iMegabytes) {
  return BenchDeclaration((size_t)a_iMegabytes << 20, INT_MAX) + "<a/>";
}

const std::string& Large(std::string (*a_pfnMake)(int), int a_iMegabytes) {
  static std::map<std::pair<std::string (*)(int), int>, std::string> s_texts;
  std::string& text = s_texts[{a_pfnMake, a_iMegabytes}];
  if (text.empty()) text = a_pfnMake(a_iMegabytes);
  return text;
}

// Each load starts from a fresh document, so the arrays grow every time,
// as they do for the first large task a reader meets.
void OurFreshLoad(benchmark::State& a_state, const std::string& a_text) {
  for (auto _ : a_state) {
    COsXml xml;
    if (xml.DocumentLoad(a_text.c_str(), (int)a_text.size()) != OS_STS_SUCCESS) {
      a_state.SkipWithError("not loaded");
      return;
    }
    a_state.counters["atoms"] = xml.GetAtomsInuse();
  }
  a_state.SetBytesProcessed((int64_t)a_state.iterations() * (int64_t)a_text.size());
}

// The declaration's properties are attributes to pugixml only when it is
// asked to keep the declaration.
void PugiFreshParse(benchmark::State& a_state, const std::string& a_text) {
  for (auto _ : a_state) {
    pugi::xml_document document;
    pugi::xml_parse_result result =
        document.load_buffer(a_text.data(), a_text.size(), pugi::parse_default | pugi::parse_declaration);
    if (!result) {
      a_state.SkipWithError("pugixml refused the text");
      return;
    }
  }
  a_state.SetBytesProcessed((int64_t)a_state.iterations() * (int64_t)a_text.size());
}

void BM_ManyElements_OurLoad(benchmark::State& s) { OurFreshLoad(s, Large(ManyElements, (int)s.range(0))); }
void BM_ManyElements_Pugixml(benchmark::State& s) { PugiFreshParse(s, Large(ManyElements, (int)s.range(0))); }
// The same texts into one document loaded again and again: its arrays have
// grown once, as a reader's do after its first large task.
void BM_ManyElements_OurLoadReused(benchmark::State& s) { OurLoad(s, Large(ManyElements, (int)s.range(0))); }
void BM_ManyProperties_OurLoadReused(benchmark::State& s) { OurLoad(s, Large(ManyProperties, (int)s.range(0))); }
void BM_ManyProperties_OurLoad(benchmark::State& s) { OurFreshLoad(s, Large(ManyProperties, (int)s.range(0))); }
void BM_ManyProperties_Pugixml(benchmark::State& s) { PugiFreshParse(s, Large(ManyProperties, (int)s.range(0))); }

const std::string s_task = Task();
const std::string s_report = Report();

void BM_Task2K_OurLoadAndDispatch(benchmark::State& s) { OurLoadAndDispatch(s, s_task, s_szTaskTemplate); }
void BM_Task2K_OurLoad(benchmark::State& s) { OurLoad(s, s_task); }
void BM_Task2K_OurDispatch(benchmark::State& s) { OurDispatch(s, s_task, s_szTaskTemplate); }
void BM_Task2K_Pugixml(benchmark::State& s) { PugiParse(s, s_task); }
void BM_Task2K_PugixmlAndWalk(benchmark::State& s) { PugiParseAndWalk(s, s_task); }
void BM_Report60K_OurLoadAndDispatch(benchmark::State& s) { OurLoadAndDispatch(s, s_report, s_szReportTemplate); }
void BM_Report60K_OurLoad(benchmark::State& s) { OurLoad(s, s_report); }
void BM_Report60K_OurDispatch(benchmark::State& s) { OurDispatch(s, s_report, s_szReportTemplate); }
void BM_Report60K_Pugixml(benchmark::State& s) { PugiParse(s, s_report); }
void BM_Report60K_PugixmlAndWalk(benchmark::State& s) { PugiParseAndWalk(s, s_report); }

BENCHMARK(BM_Task2K_OurLoadAndDispatch);
BENCHMARK(BM_Task2K_OurLoad);
BENCHMARK(BM_Task2K_OurDispatch);
BENCHMARK(BM_Task2K_Pugixml);
BENCHMARK(BM_Task2K_PugixmlAndWalk);
BENCHMARK(BM_Report60K_OurLoadAndDispatch);
BENCHMARK(BM_Report60K_OurLoad);
BENCHMARK(BM_Report60K_OurDispatch);
BENCHMARK(BM_Report60K_Pugixml);
BENCHMARK(BM_Report60K_PugixmlAndWalk);
BENCHMARK(BM_ManyElements_OurLoad)->Apply(BenchLargeSizes);
BENCHMARK(BM_ManyElements_Pugixml)->Apply(BenchLargeSizes);
BENCHMARK(BM_ManyProperties_OurLoad)->Apply(BenchLargeSizes);
BENCHMARK(BM_ManyProperties_Pugixml)->Apply(BenchLargeSizes);
BENCHMARK(BM_ManyElements_OurLoadReused)->Apply(BenchLargeSizes);
BENCHMARK(BM_ManyProperties_OurLoadReused)->Apply(BenchLargeSizes);

}  // namespace

BENCHMARK_MAIN();
