// The resource compiler on the library's own sources beside pugixml parsing
// the same three sources; and opening one appended resource beside reading
// the same bytes with pread.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "drv/drv_dbcentry.h"
#include "os/os_cosresource.h"

namespace {

// Measures two pairs: the resource compiler against pugixml on the same source texts, and opening
// an appended resource against a plain pread. Inputs are prepared before each timed loop by helper
// structs that create a temporary folder in their constructor and delete it in their destructor,
// so each benchmark works on files of its own. Source paths are derived from where this source
// file was compiled.
std::string SourceRoot() {
  std::string file = __FILE__;
  // Cuts at the last "/bench/", so "/work/lib/bench/bench_dbc.cpp" gives "/work/lib". This relies
  // on the compiler recording a path that contains that folder.
  return file.substr(0, file.rfind("/bench/"));
}

std::string ReadAll(const std::string& a_path) {
  std::ifstream in(a_path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A scratch folder for the compiler's outputs and the services' layout.
struct Scratch {
  Scratch() {
    // A writable array, because mkdtemp replaces the six X characters in place.
    char folder[] = "/tmp/benchdbcXXXXXX";
    path = mkdtemp(folder);
    setenv("VSQ_SHGETFOLDERPATH", path.c_str(), 1);
    unsetenv("VSQ_OSSERVICESARGUMENTS");
    // The two headers are copied into the folder that the compile task later names as its include
    // path.
    std::system(("mkdir -p " + path + "/include && cp " + SourceRoot() + "/db/db_def.h " + SourceRoot() +
                 "/os/os_coslocale.h " + path + "/include/").c_str());
  }
  ~Scratch() { std::system(("rm -rf " + path).c_str()); }
  std::string path;
};

void BM_DbcCompileLibrarySources(benchmark::State& state) {
  Scratch scratch;
  const std::string task = "<dbc><source>" + SourceRoot() + "/res</source><destination>" + scratch.path +
                           "</destination><target>product</target><include>" + scratch.path +
                           "/include</include></dbc>";
  for (auto _ : state) {
    const char* reply = DbcEntry(task.c_str());
    // The reply is compared whole, so any text beyond the success status also counts as a failure.
    if (std::string(reply) != "<status>success</status>") state.SkipWithError("compile failed");
  }
}
BENCHMARK(BM_DbcCompileLibrarySources)->Unit(benchmark::kMillisecond);

void BM_PugixmlParseLibrarySources(benchmark::State& state) {
  // The texts are read before the loop, so pugixml is timed on memory alone, while the compiler is
  // handed folder names.
  std::vector<std::string> texts;
  for (const char* name : {"lookup.dbc", "database.dbc", "labels.dbc"})
    texts.push_back(ReadAll(SourceRoot() + "/res/" + name));
  for (auto _ : state) {
    for (const std::string& text : texts) {
      pugi::xml_document doc;
      // load_buffer parses a private copy, so the same text can be parsed again on the next pass.
      benchmark::DoNotOptimize(doc.load_buffer(text.data(), text.size()));
    }
  }
}
BENCHMARK(BM_PugixmlParseLibrarySources)->Unit(benchmark::kMillisecond);

// A file carrying a 64 KiB resource behind 1 MiB of host bytes.
struct ResourceFile {
  ResourceFile() {
    char folder[] = "/tmp/benchresXXXXXX";
    folderPath = mkdtemp(folder);
    path = folderPath + "/host.bin";
    // The temporary stream is closed at the end of this statement, so the host bytes are on file
    // before the resource is added to it.
    std::ofstream(path, std::ios::binary) << std::string(1 << 20, 'h');
    data.assign(65536, 'r');
    COsResource r;
    r.Update(path.c_str(), "LABELS", OS_RESOURCETYPE_FILE, data.size(), &data[0], 0, nullptr);
    COsResource open;
    open.Open(path.c_str(), "LABELS", OS_RESOURCETYPE_FILE);
    // 1048576, the length of the host bytes, so the pread starts directly behind them.
    offset = (1 << 20);
  }
  ~ResourceFile() { std::system(("rm -rf " + folderPath).c_str()); }
  std::string folderPath, path, data;
  off_t offset;
};

void BM_ResourceOpenAndRead(benchmark::State& state) {
  ResourceFile file;
  for (auto _ : state) {
    // Declared inside the loop, so each pass also pays for constructing and destroying the
    // resource object.
    COsResource r;
    r.Open(file.path.c_str(), "LABELS", OS_RESOURCETYPE_FILE);
    const unsigned char* bytes = static_cast<const unsigned char*>(r.GetPointer());
    unsigned long sum = 0;
    // Reads one byte in every 4096, so that the data is really touched: 65536 bytes take 16 reads.
    // The sum is kept alive below, or the compiler could drop the loop.
    for (unsigned long i = 0; i < r.GetSize(); i += 4096) sum += bytes[i];
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ResourceOpenAndRead);

void BM_PreadSameBytes(benchmark::State& state) {
  ResourceFile file;
  std::vector<char> buffer(file.data.size());
  for (auto _ : state) {
    // Opening and closing stay inside the loop to match the open made on each pass of the resource
    // benchmark.
    const int fd = open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
    benchmark::DoNotOptimize(pread(fd, buffer.data(), buffer.size(), file.offset));
    close(fd);
  }
}
BENCHMARK(BM_PreadSameBytes);

}  // namespace

BENCHMARK_MAIN();
