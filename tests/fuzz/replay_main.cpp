// Replays a fuzz target's seed corpus without libFuzzer: every file of the
// folders (or the files) named on the command line is fed to the target once,
// so that `make test` keeps each corpus passing under the sanitizers.
#include <dirent.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size);
// Called first when the target has one, as libFuzzer does.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* a_piArgc, char*** a_pargv);

static int ReplayFile(const std::string& a_path) {
  std::ifstream in(a_path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "replay: cannot read %s\n", a_path.c_str());
    return 1;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  return 0;
}

static int ReplayPath(const std::string& a_path, int* a_pCount) {
  struct stat st;
  if (lstat(a_path.c_str(), &st) != 0) {
    std::fprintf(stderr, "replay: no such corpus %s\n", a_path.c_str());
    return 1;
  }
  if (!S_ISDIR(st.st_mode)) {
    ++*a_pCount;
    return ReplayFile(a_path);
  }
  DIR* dir = opendir(a_path.c_str());
  if (!dir) return 1;
  int failures = 0;
  while (struct dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    failures += ReplayPath(a_path + "/" + name, a_pCount);
  }
  closedir(dir);
  return failures;
}

static int RemoveEntry(const char* a_path, const struct stat*, int, struct FTW*) { return remove(a_path); }

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  // The targets keep their services, and the private folder they make under
  // TMPDIR, for the whole process, as under libFuzzer: the replay gives them
  // a folder of its own and removes it when it is done.
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/drvreplay.XXXXXX";
  std::vector<char> folder(pattern.begin(), pattern.end());
  folder.push_back(0);
  const bool own = mkdtemp(folder.data()) != nullptr;
  if (own) setenv("TMPDIR", folder.data(), 1);
  int failures = 0, count = 0;
  for (int i = 1; i < argc; ++i) failures += ReplayPath(argv[i], &count);
  std::printf("replayed %d inputs\n", count);
  if (own) nftw(folder.data(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  return failures ? 1 : 0;
}
