// The text decoders over arbitrary bytes: Base64 and URI decoding into
// buffers of every size, hexadecimal numbers and GUIDs; and Base64 both
// ways gives the bytes back.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  FuzzServices::Get();
  if (a_size < 1 || a_size > 65536) return 0;
  const int room = 1 + a_data[0];  // the destination's size, small ones included
  const unsigned char* src = a_data + 1;
  const int length = (int)a_size - 1;
  std::vector<unsigned char> out((size_t)room);
  int written = 0;
  COsMem::ConvertFromBase64(out.data(), room, &written, src, length);
  COsMem::ConvertFromUri(out.data(), room, &written, src, length);

  std::string text(reinterpret_cast<const char*>(src), (size_t)length);
  COsString::StrToFastHex(text.c_str());
  COsString::StrToFastHex64(text.c_str());
  COsString::StrToHex(text.c_str(), a_data[0] % 20);
  GUID guid;
  COsString::StrToGuid(&guid, text.c_str(), (a_data[0] & 1) != 0);

  std::vector<unsigned char> encoded((size_t)length * 4 / 3 + 8), decoded((size_t)length + 4);
  int encodedLength = 0, decodedLength = 0;
  if (COsMem::ConvertToBase64(encoded.data(), (int)encoded.size(), &encodedLength, src, length, false) == OS_STS_SUCCESS &&
      COsMem::ConvertFromBase64(decoded.data(), (int)decoded.size(), &decodedLength, encoded.data(), encodedLength) ==
          OS_STS_SUCCESS) {
    if (decodedLength != length || memcmp(decoded.data(), src, (size_t)length) != 0) __builtin_trap();
  }
  return 0;
}
