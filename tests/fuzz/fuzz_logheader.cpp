// The log collector's first read from a connection: whatever bytes a local
// process sends, the file it names is accepted only inside the log folder.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os/os_coslogcollectorimpl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  static const char kFolder[] = "/var/logs";
  // The collector's reads always end in a zero byte.
  std::string first(reinterpret_cast<const char*>(a_data), a_size);
  char name[512];
  if (OsLogCollectorHeaderFile(first.c_str(), kFolder, name, sizeof name)) {
    std::string accepted = name;
    if (accepted.compare(0, sizeof kFolder, std::string(kFolder) + "/") != 0) abort();
    if (accepted.find("/../") != std::string::npos || accepted.find("/./") != std::string::npos) abort();
    size_t length = accepted.size();
    if (accepted.compare(length >= 3 ? length - 3 : 0, 3, "/..") == 0) abort();
  }
  return 0;
}
