// The setting dictionary's reader over arbitrary bytes: a LOOKUP text is
// loaded from memory and, when it is taken, searched by id, word and value.
#include <cstdint>

#include "db/db_cdblookup.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  FuzzServices::Get();
  CDbLookup lookup;
  if (lookup.Open2(DB_API_1, nullptr, a_data, a_size, false) != OS_STS_SUCCESS) return 0;
  for (int id = 0; id < 520; id++) {
    DbLookup2* record = lookup.FindEdbid(id);
    if (!record) continue;
    lookup.FindLexicon(record->szLexicon);
    lookup.FindDriverLexicon(record->szDriverLexicon);
    for (int i = 0; i <= (int)record->u32EnumCount; i++) {
      DbLookupEnum* value = lookup.FindDbEnumIndex(record, i);
      if (!value) continue;
      lookup.FindDbEnum(record, (int)value->u32Value);
      lookup.FindLexiconEnum(record, value->szLexicon);
    }
  }
  return 0;
}
