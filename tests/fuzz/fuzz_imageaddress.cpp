// Image addresses and print templates from the host, the GUI and the
// scanner over arbitrary bytes: a starting address checked against the
// fields of template 1, a scanner address converted, a field definition
// validated and a print template turned into printer strings.
#include <cstdint>
#include <string>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbia.h"
#include "db/db_cdbiaimpl.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

CDatabase* Database() {
  static CDatabase* s_database = [] {
    FuzzServices::Get();
    CDatabase* database = new CDatabase();
    database->ConfigEnumAdd("indexingformat", "none", DB_CONFIG_TARGET_SCANNER);
    database->ConfigAdd("printer", DB_CONFIG_TARGET_SCANNER);
    database->MakeDbIa();
    const char* fields[] = {"FFFFFFFFF", "333333", "222222", ""};
    for (int i = 0; i < 4; i++) {
      CDbDatum* field = CDbDatum::DbDatumFind(0, DB_ID_IMAGEADDRESS_A + i, DB_BIN_MACHINE);
      field->SetAccess(DB_ACCESS_READWRITE);
      field->SetSizetMaxString(9);
      field->CopyCurrentString(fields[i]);
    }
    for (EDBID id : {DB_ID_IMAGEADDRESS, DB_ID_PRINTERWRITESEQUENCESTRING}) {
      CDbDatum* text = CDbDatum::DbDatumFind(0, id, DB_BIN_MACHINE);
      text->SetAccess(DB_ACCESS_READWRITE);
      text->SetSizetMaxString(160);
      text->CopyCurrentString("A");
    }
    return database;
  }();
  return s_database;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  CDatabase* database = Database();
  std::string text(reinterpret_cast<const char*>(a_data), a_size < 600 ? a_size : 600);
  text = text.c_str();
  database->GetDbIa()->ValidateStartingAddress(text.c_str());
  char address[1024];
  CDbIaImpl::ScannerToStartingAddress(text.c_str(), address, sizeof address);
  database->GetDbIa()->Validate(CDbDatum::DbDatumFind(0, DB_ID_IMAGEADDRESS_D, DB_BIN_MACHINE), 0, text.c_str());
  char out[4][512];
  database->ConstructPrinterStrings(out, &text[0], 2, 1, 1020, 6, 3, 2, 7, 3, "one", "two", nullptr, nullptr, nullptr,
                                    nullptr, "A", "B", "C", "D");
  return 0;
}
