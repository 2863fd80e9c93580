// DNS answers as a server sends them, through the resolver's A-record
// reader: it stays within the answer, and what it reports is a dotted IPv4
// address.
#include <arpa/inet.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "os/os_cosdnsresolver.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  FuzzServices::Get();
  static COsDnsResolver* s_presolver = new COsDnsResolver();
  if (!s_presolver->HasLibrary()) return 0;
  // An exact copy, so that a read past the answer's end is caught.
  std::vector<unsigned char> answer(a_data, a_data + a_size);
  char out[64];
  if (s_presolver->AnswerA(answer.data(), (int)answer.size(), out, sizeof out)) {
    in_addr address;
    if (inet_pton(AF_INET, out, &address) != 1) abort();
  } else if (out[0]) {
    abort();
  }
  return 0;
}
