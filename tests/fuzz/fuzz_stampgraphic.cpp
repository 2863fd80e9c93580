// The stamp graphic size check over arbitrary file contents: the header of
// a file the user names is read, whatever its length and bytes.
#include <cstdint>
#include <fstream>
#include <string>

#include "db/db_cdatabase.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

CDatabase* Database() {
  static CDatabase* s_pdatabase = [] {
    CDatabase* database = new CDatabase();
    database->ConfigRangeSetMax("stampgraphicsize", 1 << 20, DB_CONFIG_TARGET_SCANNER);
    return database;
  }();
  return s_pdatabase;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  FuzzServices& services = FuzzServices::Get();
  std::string path = services.dir / "graphic.png";
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(a_data), (long)a_size);
  Database()->IsStampGraphicSizeValid(path.c_str());
  return 0;
}
