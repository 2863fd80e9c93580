// Lines of the wireless tools through the network-name reader and the hex
// form: names stay within 255 characters and their hex is two digits a
// byte.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os/os_coslinuxiwlist.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  FuzzServices::Get();
  std::string line(reinterpret_cast<const char*>(a_data), a_size);
  char name[256];
  bool essid = OsIwlistEssid(line.c_str(), name, sizeof name);
  size_t length = strlen(name);
  if (length > 255 || (!essid && length)) abort();
  char hex[512];
  if (!OsSsidHex(name, hex, sizeof hex) || strlen(hex) != 2 * length) abort();
  return 0;
}
