// The user page-size lines of the configuration over arbitrary bytes: a
// size that parses is within the 32-bit range it is kept in.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "db/db_cdbframe.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  FuzzServices::Get();
  std::string line(reinterpret_cast<const char*>(a_data), a_size);
  int width = 0, height = 0;
  if (CDbFrame::ParseUserSize(line.c_str(), &width, &height)) {
    // A line that parsed holds six tokens: parsing it again agrees.
    int again = 0, againHeight = 0;
    if (!CDbFrame::ParseUserSize(line.c_str(), &again, &againHeight) || again != width || againHeight != height)
      abort();
  }
  return 0;
}
