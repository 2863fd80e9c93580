// Profile packages beside a plain copy: a user profile folder of 200 files
// in 10 folders, 8 MB in all, exported into one package and imported back
// (unpacked, swapped in place of the folder and the old folder deleted),
// beside copying the same tree into a fresh folder with plain read and
// write calls and deleting the previous copy.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_folder.h"
#include "db/db_cdbprofilelistimpl.h"
#include "os/os_cosfile.h"
#include "os/os_cosmem.h"

namespace {

const int kFolders = 10;
const int kFiles = 200;
const size_t kTreeBytes = 8 * 1024 * 1024;

struct Tree {
  std::string root;
  std::string user;
  std::string package;
  CDbProfileListImpl* plist = nullptr;
};

void WriteFile(const std::string& a_path, const std::string& a_bytes) {
  FILE* file = fopen(a_path.c_str(), "wb");
  if (!file) return;
  fwrite(a_bytes.data(), 1, a_bytes.size(), file);
  fclose(file);
}

Tree* TheTree();

// The list takes its user folder from VSQ_PROFILESDIR; nothing is modified
// without a loaded list, and the import keeps the list as it is.
Tree* TheTree() {
  static Tree* s_tree = [] {
    Tree* tree = new Tree();
    g_posmem = new COsMem(OS_MEM_METHOD_MALLOC, 1);
    tree->root = BenchTempFolder("/tmp/benchpackageXXXXXX");
    tree->user = tree->root + "/profiles";
    tree->package = tree->root + "/tree.pkg";
    mkdir(tree->user.c_str(), 0755);
    std::string bytes(kTreeBytes / kFiles, 'p');
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = (char)(i * 31 % 251);
    for (int f = 0; f < kFolders; f++) mkdir((tree->user + "/folder" + std::to_string(f)).c_str(), 0755);
    for (int i = 0; i < kFiles; i++)
      WriteFile(tree->user + "/folder" + std::to_string(i % kFolders) + "/file" + std::to_string(i) + ".profile",
                bytes);
    setenv("VSQ_PROFILESDIR", tree->user.c_str(), 1);
    atexit([] { COsFile::Delete(TheTree()->root.c_str(), OS_FILETYPE_DIRECTORY, 1, false); });
    tree->plist = new CDbProfileListImpl(nullptr, 1);
    return tree;
  }();
  return s_tree;
}

void CopyFilePlain(const std::string& a_from, const std::string& a_to) {
  int in = open(a_from.c_str(), O_RDONLY | O_CLOEXEC);
  int out = open(a_to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  static char buffer[64 * 1024];
  ssize_t got = 0;
  while (in >= 0 && out >= 0 && (got = read(in, buffer, sizeof buffer)) > 0)
    if (write(out, buffer, (size_t)got) != got) break;
  if (in >= 0) close(in);
  if (out >= 0) close(out);
}

void CopyTreePlain(const std::string& a_from, const std::string& a_to) {
  mkdir(a_to.c_str(), 0755);
  DIR* dir = opendir(a_from.c_str());
  if (!dir) return;
  while (struct dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    if (lstat((a_from + "/" + name).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      CopyTreePlain(a_from + "/" + name, a_to + "/" + name);
    else if (S_ISREG(st.st_mode))
      CopyFilePlain(a_from + "/" + name, a_to + "/" + name);
  }
  closedir(dir);
}

void BM_Export_Tree(benchmark::State& a_state) {
  Tree* tree = TheTree();
  for (auto _ : a_state) {
    if (tree->plist->Export(tree->package.c_str(), nullptr, 0) != DB_STS_SUCCESS) {
      a_state.SkipWithError("the export failed");
      break;
    }
  }
  a_state.SetBytesProcessed((int64_t)(a_state.iterations() * kTreeBytes));
}
BENCHMARK(BM_Export_Tree)->Unit(benchmark::kMillisecond);

void BM_Import_Tree(benchmark::State& a_state) {
  Tree* tree = TheTree();
  if (tree->plist->Export(tree->package.c_str(), nullptr, 0) != DB_STS_SUCCESS) a_state.SkipWithError("no package");
  for (auto _ : a_state) {
    if (tree->plist->Import(tree->package.c_str(), true, nullptr) != DB_STS_SUCCESS) {
      a_state.SkipWithError("the import failed");
      break;
    }
  }
  a_state.SetBytesProcessed((int64_t)(a_state.iterations() * kTreeBytes));
}
BENCHMARK(BM_Import_Tree)->Unit(benchmark::kMillisecond);

// The reference: the same tree copied with read and write, the previous
// copy deleted as the import deletes the folder it replaced.
void BM_PlainReadWrite_CopyTree(benchmark::State& a_state) {
  Tree* tree = TheTree();
  const std::string copy = tree->root + "/copy";
  for (auto _ : a_state) {
    COsFile::Delete(copy.c_str(), OS_FILETYPE_DIRECTORY, 1, false);
    CopyTreePlain(tree->user, copy);
  }
  a_state.SetBytesProcessed((int64_t)(a_state.iterations() * kTreeBytes));
}
BENCHMARK(BM_PlainReadWrite_CopyTree)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
