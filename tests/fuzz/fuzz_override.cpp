// Override documents over arbitrary bytes: parsed against the override
// grammar, whose handlers look names up in the database's dictionary and
// colour-dropout lists and fill its override record.
#include <cstdint>
#include <string>

#include "db/db_cdatabase.h"
#include "drv/drv_cdrvoverride.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  FuzzServices::Get();
  static CDatabase* s_pdatabase = new CDatabase();
  static COverride* s_poverride = [] {
    COverride* parser = new COverride();
    parser->SetupDispatchTemplate();
    return parser;
  }();
  const std::string text(reinterpret_cast<const char*>(a_data), a_size);
  s_poverride->Process(text.c_str(), s_pdatabase);
  return 0;
}
