// Plain POSIX and string helpers of the reference sides of the benchmarks:
// a whole file read with read(), and an element's content found by text.
#ifndef BENCH_POSIX_H
#define BENCH_POSIX_H

#include <fcntl.h>
#include <unistd.h>

#include <string>

inline std::string BenchReadAll(const std::string& a_path) {
  std::string text;
  int fd = open(a_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, (size_t)n);
  close(fd);
  return text;
}

inline std::string BenchElement(const std::string& a_text, const char* a_szName) {
  std::string open = std::string("<") + a_szName + ">", close = std::string("</") + a_szName + ">";
  size_t from = a_text.find(open);
  if (from == std::string::npos) return "";
  from += open.size();
  return a_text.substr(from, a_text.find(close, from) - from);
}

#endif
