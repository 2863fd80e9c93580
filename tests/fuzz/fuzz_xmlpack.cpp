// Packed XML over arbitrary bytes: the first byte chooses between unpacking
// the rest as a token stream and packing it as an XML text, both with the
// dictionary the device layer uses the form with.
#include <cstdint>
#include <string>

#include "os/os_cosmem.h"
#include "os/os_cosxml.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

const char s_szDictionary[] = "sortmgr\0enabled\0mode\0all\0none\0barcode\0patchcodes\0odd\0";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  FuzzServices::Get();
  if (a_size < 1) return 0;
  std::string rest(reinterpret_cast<const char*>(a_data) + 1, a_size - 1);
  if (a_data[0] & 1) {
    char* text = nullptr;
    if (!rest.empty() &&
        COsXml::Unpack(&text, reinterpret_cast<unsigned char*>(&rest[0]), rest.size(), s_szDictionary, a_data[0] >> 4))
      OsMemFree(text);
  } else {
    unsigned char* packed = nullptr;
    unsigned long length = 0;
    COsXml::Pack(&packed, &length, rest.c_str(), s_szDictionary);
    if (packed) {
      char* text = nullptr;
      if (COsXml::Unpack(&text, packed, length, s_szDictionary, 0)) OsMemFree(text);
      OsMemFree(packed);
    }
  }
  return 0;
}
