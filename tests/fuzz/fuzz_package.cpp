// The package reader over arbitrary bytes: the input is written as a
// package file and extracted into a fresh folder, which goes afterwards.
#include <cstdint>
#include <string>

#include "os/os_cosfile.h"
#include "os/os_cosmem.h"
#include "tests/support/support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  static COsMem* mem = new COsMem(OS_MEM_METHOD_MALLOC, 1);
  (void)mem;
  testsupport::TempDir dir;
  std::string package = dir / "in.pkg";
  testsupport::WriteFileText(package, std::string(reinterpret_cast<const char*>(a_data), a_size));
  COsFile file;
  file.Unpackage((dir / "dest").c_str(), package.c_str(), false, nullptr, false);
  return 0;
}
