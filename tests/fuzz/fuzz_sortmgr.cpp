// Sort-manager command texts over arbitrary bytes, sent to a sorter whose
// scanner reported multifeed, patch and size sorting; then the
// configuration is read back in both forms, as the scan history and the
// GUI read it.  Without a database the inquiry allows no rules, so the
// patch and size commands exercise the switches, the readers and their
// refusals.
#include <cstdint>
#include <string>

#include "db/db_cdbsorter.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  FuzzServices::Get();
  if (a_size > 65536) return 0;
  static CDbSorter* sorter = [] {
    CDbSorter* made = new CDbSorter(nullptr);
    made->Set(DB_GROUP_SORTALL, DB_SORTER_DATATYPE_INQUIRY,
              "<sortmultifeed></sortmultifeed><sortpatch></sortpatch><sortsize></sortsize>");
    made->LoadSorterDbConfig();
    return made;
  }();
  std::string command(reinterpret_cast<const char*>(a_data), a_size);
  { char* text = sorter->ProcessSortmgrSend(command.c_str()); OsMemFree(text); }
  { char* text = sorter->GetAll(DB_SORTER_DATATYPE_CURRENT, false); OsMemFree(text); }
  { char* text = sorter->Get(DB_SORTER_FEATURE_MULTIFEED, DB_SORTER_DATATYPE_CURRENT, true); OsMemFree(text); }
  { char* text = sorter->ReconstructXML(DB_SORTER_FEATURE_PATCH, true); OsMemFree(text); }
  { char* text = sorter->ReconstructXML(DB_SORTER_FEATURE_SIZE, true); OsMemFree(text); }
  sorter->IsProfileModified();
  return 0;
}
