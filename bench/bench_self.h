// Where the running benchmark was built: the library and the stand-ins lie
// beside it.
#ifndef BENCH_SELF_H
#define BENCH_SELF_H

#include <limits.h>
#include <unistd.h>

#include <string>

// The folder of this program, or "" when /proc cannot tell it.
inline std::string BenchBuildFolder() {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  std::string path(self, (size_t)n);
  return path.substr(0, path.rfind('/'));
}

// The driver library built beside this program.
inline std::string BenchLibraryPath() { return BenchBuildFolder() + "/libdrv.so"; }

#endif
