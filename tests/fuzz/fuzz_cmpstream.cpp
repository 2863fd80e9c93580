// The block decoder over arbitrary bytes: a VSQCMP01 stream decoded into a
// buffer of one piece's room, the way the split reader decodes its pieces.
#include <cstdint>
#include <vector>

#include "os/os_cosfile_impl.h"
#include "os/os_cosmem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  static COsMem* mem = new COsMem(OS_MEM_METHOD_MALLOC, 1);
  (void)mem;
  if (a_size == 0 || a_size > (1u << 20)) return 0;
  static std::vector<unsigned char> output(1u << 20), work(65536);
  unsigned int length = (unsigned int)output.size();
  COsFileImpl::Decompress(output.data(), &length, a_data, (unsigned int)a_size, work.data());
  return 0;
}
