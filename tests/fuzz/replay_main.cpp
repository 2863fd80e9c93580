// Replays a fuzz target's seed corpus without libFuzzer: every file of the
// folders (or the files) named on the command line is fed to the target once,
// so that `make test` keeps each corpus passing under the sanitizers.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size);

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

int main(int argc, char** argv) {
  int failures = 0, count = 0;
  for (int i = 1; i < argc; ++i) failures += ReplayPath(argv[i], &count);
  std::printf("replayed %d inputs\n", count);
  return failures ? 1 : 0;
}
