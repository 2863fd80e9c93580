// A getecdo reply over arbitrary bytes, parsed into the standard and the
// custom colour-dropout lists.
#include <cstdint>
#include <string>

#include "db/db_dbrecords.h"
#include "dev/dev_cdevimpl.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  FuzzServices::Get();
  if (a_size > (1u << 20)) return 0;
  static DbEcdoHeader* s_pstandard = new DbEcdoHeader();
  static DbEcdoCustomHeader* s_pcustom = new DbEcdoCustomHeader();
  const std::string reply(reinterpret_cast<const char*>(a_data), a_size);
  CDevImpl::ParseEcdo(reply.c_str(), s_pstandard, s_pcustom);
  // Every list the parse leaves ends within its capacity.
  if (s_pstandard->aentry[DB_ECDO_ENTRIES - 1].szName[0] || s_pcustom->aentry[DB_ECDO_CUSTOM_ENTRIES - 1].szName[0])
    __builtin_trap();
  return 0;
}
