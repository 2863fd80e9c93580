// One line of lsof's output against the names asked for: the entry is
// filled only within its bounds and only for a process id that is a number.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os/os_cosfile.h"
#include "os/os_cosfile_impl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  std::string line(reinterpret_cast<const char*>(a_data), a_size);
  const char* names[] = {"/tmp/held", "log", nullptr};
  static OsFileAndProcess list[2];
  memset(list, 0, sizeof list);
  list[0].u64Pid = 7;  // a process already listed
  strcpy(list[0].szCommand, "first");
  for (bool once : {false, true}) {
    if (!osfile::FilesInUseMatchLine(line.c_str(), names, list, 1, once)) continue;
    if (list[1].u64Pid == 0 || (once && list[1].u64Pid == 7)) abort();
    if (!memchr(list[1].szCommand, 0, sizeof list[1].szCommand) || !memchr(list[1].szMatch, 0, sizeof list[1].szMatch))
      abort();
    memset(&list[1], 0, sizeof list[1]);
  }
  return 0;
}
