// The package reader over arbitrary bytes.  The first byte chooses the
// input: a script text (even) or a package file (odd), which is opened,
// read field by field, streamed and unpacked into a scratch folder.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "os/os_cosfile.h"
#include "os/os_cosmem.h"
#include "pg/pg_cpackage.h"

namespace {

// A private folder for the run, removed with what was unpacked into it when
// the program ends.
struct ScratchFolder {
  std::string path;
  ScratchFolder() {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/fuzzpkgXXXXXX";
    if (mkdtemp(&pattern[0])) path = pattern;
  }
  ~ScratchFolder() {
    if (!path.empty()) COsFile::Delete(path.c_str(), OS_FILETYPE_DIRECTORY, 1, false);
  }
};

const std::string& Scratch() {
  static ScratchFolder folder;
  return folder.path;
}

void ReadPackage(const uint8_t* a_data, size_t a_size) {
  std::string path = Scratch() + "/input.rupgfw";
  std::ofstream(path, std::ios::binary | std::ios::trunc).write((const char*)a_data, (std::streamsize)a_size);
  CPackage package;
  if (package.OpenPackage(path.c_str()) != PG_STS_SUCCESS) return;
  char buffer[256];
  do {
    for (int field = PG_FIELD_DATA; field <= PG_FIELD_PACKAGEVERSION; ++field)
      package.Get((EPGFIELD)field, buffer, field == PG_FIELD_EXTRA ? 16 : 64);
  } while (package.FileNext() == PG_STS_SUCCESS);
  unsigned long got = 0;
  int percent = 0;
  bool done = false;
  for (int i = 0; i < 64 && percent < 100; ++i)
    if (package.GetPacket(buffer, sizeof buffer, &got, &percent, &done, PG_DESTINATION_SCANNER) != PG_STS_SUCCESS)
      break;
  package.GetPacket(buffer, 0, &got, &percent, &done, PG_DESTINATION_SCANNER);
  package.Unpack();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  static COsMem* memory = g_posmem = new COsMem(OS_MEM_METHOD_MALLOC, 1);
  (void)memory;
  if (a_size == 0 || Scratch().empty()) return 0;
  if (a_data[0] & 1) {
    ReadPackage(a_data + 1, a_size - 1);
  } else {
    std::string text((const char*)a_data + 1, a_size - 1);
    CPackage package;
    package.ParseScriptData(&text[0]);
  }
  return 0;
}
