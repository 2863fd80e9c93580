// The texts the host gives the setting rules, over arbitrary bytes: the
// printer's specific date and time forms and the stamp template the device
// takes, which must stay within its 63 bytes and keep its length.
#include <cstdint>
#include <string>

#include "db/id/rule/db_rule_printerclock.h"
#include "db/id/rule/db_rule_stamp.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  FuzzServices::Get();
  std::string text(reinterpret_cast<const char*>(a_data), a_size);
  text = text.c_str();  // the rules see a terminated text
  bool date = dbrule::IsPrinterDate(text.c_str());
  bool time = dbrule::IsPrinterTime(text.c_str());
  if ((date && text.size() != 10) || (time && text.size() != 5)) __builtin_trap();
  std::string normal = dbrule::StampTemplateNormal(text.c_str());
  if (normal.size() > 63 || normal.size() > text.size()) __builtin_trap();
  return 0;
}
