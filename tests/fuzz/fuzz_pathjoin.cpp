// The one-component check and the joiner over arbitrary bytes: the first
// byte chooses the buffer's size, the rest is a folder and a name split at
// the first NUL.  Every name the check passes is joined exactly as it is
// written, or refused only for want of room (cosfile_pathjoin_property.h).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/os/cosfile_pathjoin_property.h"

namespace {

// Small buffers, where a name only just fits or does not, and the size of
// the library's own path buffers.
const unsigned long kSizes[] = {0, 1, 2, 3, 8, 16, 64, 255, 256, 257, 512, 4096};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  if (a_size == 0) return 0;
  const unsigned long size = kSizes[a_data[0] % (sizeof kSizes / sizeof kSizes[0])];
  const std::string rest(reinterpret_cast<const char*>(a_data + 1), a_size - 1);
  const size_t split = rest.find('\0');
  if (split == std::string::npos) return 0;
  const std::string folder = rest.substr(0, split), name = rest.substr(split + 1);
  if (name.find('\0') != std::string::npos) return 0;
  const std::string broken = pathjoin::Violation(folder, name, size);
  if (broken.empty()) return 0;
  fprintf(stderr, "folder <%s> name <%s> in %lu bytes: %s\n", folder.c_str(), name.c_str(), size, broken.c_str());
  abort();
}
