// Fresh temporary folders for a benchmark, removed (links not followed)
// when the program ends.
#ifndef BENCH_FOLDER_H
#define BENCH_FOLDER_H

#include <ftw.h>
#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

inline std::vector<std::string>& BenchFoldersToRemove() {
  static std::vector<std::string>* s_folders = new std::vector<std::string>();
  return *s_folders;
}

inline int BenchRemoveEntry(const char* a_szPath, const struct stat*, int, struct FTW*) { return remove(a_szPath); }

inline void BenchRemoveFolders() {
  for (const std::string& folder : BenchFoldersToRemove())
    nftw(folder.c_str(), BenchRemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// A new folder from the template (which ends in "XXXXXX").  No benchmark
// runs without its folder: the program ends when it cannot be made.
inline std::string BenchTempFolder(const char* a_szTemplate) {
  std::string name = a_szTemplate;
  if (!mkdtemp(&name[0])) {
    perror(a_szTemplate);
    exit(1);
  }
  if (BenchFoldersToRemove().empty()) atexit(BenchRemoveFolders);
  BenchFoldersToRemove().push_back(name);
  return name;
}

#endif
