// The network frame header reader over arbitrary bytes: the input is read
// as a stream of frames, each header checked before its data length is used
// to step to the next one, as the pipes and the event thread do.
#include <cstdint>
#include <cstdlib>

#include "os/os_cosusbxfer.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  FuzzServices::Get();
  size_t at = 0;
  while (at + OS_USBFRAME_HEADER <= a_size) {
    OsUsbSocketHeader header;
    uint32_t length = 0;
    if (OsUsbFrameParse(a_data + at, a_size - at, &header, &length) != OS_STS_SUCCESS) break;
    if (header.u32TotalLength != length + OS_USBFRAME_HEADER) abort();
    at += OS_USBFRAME_HEADER;
    if (length > a_size - at) break;
    at += length;
  }
  return 0;
}
