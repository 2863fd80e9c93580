// The label reader over arbitrary bytes: a LABELS text is loaded in German
// (or its fall-back) and, when it is taken, walked by id and by index.
#include <cstdint>
#include <cstring>

#include "db/db_cdblabelimpl.h"
#include "os/os_coslocale.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  FuzzServices::Get();
  static COsLocale* locale = [] {
    COsLocale* made = new COsLocale();
    made->SetLanguage(OS_LANGUAGE_DE_DEU);
    return made;
  }();
  CDbLabelImpl labels;
  if (labels.LoadText(locale->GetLanguageName(), reinterpret_cast<const char*>(a_data), a_size) != OS_STS_SUCCESS)
    return 0;
  for (int i = 0; i <= labels.GetCount(); i++) {
    const char* block = labels.Get(nullptr, i);
    if (block) labels.Get(block, -1);
  }
  return 0;
}
