// The JSON document over arbitrary bytes: a load with the edit list, a few
// path look-ups, and every writer of the tree (XML form, edit text, dump).
#include <cstdint>
#include <string>

#include "os/os_cosjson.h"
#include "os/os_cosmem.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  FuzzServices::Get();
  std::string text(reinterpret_cast<const char*>(a_data), a_size);
  COsJson json;
  unsigned int position = 0;
  if (!json.Load(text.c_str(), &position, true)) return 0;
  char value[256];
  EPROPERTYTYPE type;
  unsigned int count = 0;
  for (const char* path : {"", "a", "[0]", "actions[0].action", "a.b.c", "a[1].[0]"})
    json.Get(path, value, sizeof value, &type, false, &count);
  json.FindGet("actions[].action", 0, 0, value, sizeof value, &type, false, &count);
  char* xml = nullptr;
  if (json.GetXml(&xml)) OsMemFree(xml);
  wchar_t* edited = nullptr;
  if (json.EditMakeString(&edited)) OsMemFree(edited);
  json.Dump(false);
  return 0;
}
