// Sort-manager command texts over arbitrary bytes, sent to the sorter of a
// database whose scanner reported barcode, multifeed, patch and size
// sorting (with room for a few barcode groups and rules, patch rules and
// size rules, and the model's barcode lists); then the configuration is
// read back in both forms, as the scan history and the GUI read it, and
// kept as the profile copy.  Every text the sorter gives back must be one
// XML document (a reply's several elements inside a root of ours), whatever
// the command held.  The edit state and the configuration carry over from
// one input to the next, as they do between a GUI's commands.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "db/db_cdatabase.h"
#include "db/db_cdbsorter.h"
#include "db/db_dbxmltext.h"
#include "tests/db/test_sortinquiry.h"
#include "tests/fuzz/fuzz_sortdatabase.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The scanner's sorting blocks, as the model configuration keeps them.
const char kBarcode[] =
    "<sortbarcode><range><id>sortbarcoderulegroupcount</id><rangemin>0</rangemin><rangemax>4</rangemax></range>"
    "<range><id>sortbarcoderulecount</id><rangemin>0</rangemin><rangemax>3</rangemax></range>"
    "<enum><id>sortbarcodetype</id><value>any1d</value><value>nonedetected</value><value>qrcode</value></enum>"
    "<enum><id>sortbarcodecomparemode</id><value>none</value><value>number</value><value>string</value></enum>"
    "<enum><id>sortbarcodecomparemodenumber</id><value>equal</value></enum>"
    "<enum><id>sortbarcodecomparemodestring</id><value>equal</value></enum>"
    "<enum><id>sortbarcodelengthmode</id><value>any</value><value>between</value><value>equal</value></enum>"
    "<range><id>sortbarcodelength</id><rangemin>1</rangemin><rangemax>40</rangemax></range>"
    "<enum><id>sortbarcodepaperdestination</id><value>uppertray</value><value>lowertray</value></enum>"
    "<enum><id>sortbarcodefollowingmode</id><value>none</value><value>some</value><value>all</value></enum>"
    "<range><id>sortbarcodefollowingcount</id><rangemin>1</rangemin><rangemax>8</rangemax></range></sortbarcode>";

// Patch sorting of a few rules, over types that sort apart from the
// display order.
const char kPatch[] =
    "<sortpatch><range><id>sortpatchrulecount</id><rangemin>0</rangemin><rangemax>4</rangemax></range>"
    "<enum><id>sortpatchtype</id><value>all</value><value>patchtransfer</value><value>patchtype1</value>"
    "<value>patchtype10</value><value>patchtype2</value></enum>"
    "<enum><id>sortpatchdeleteimage</id><value>false</value><value>true</value></enum>"
    "<enum><id>sortpatchpaperdestination</id><value>uppertray</value><value>rearexit</value></enum>"
    "<enum><id>sortpatchfollowingmode</id><value>none</value><value>some</value><value>all</value></enum>"
    "<range><id>sortpatchfollowingcount</id><rangemin>1</rangemin><rangemax>8</rangemax></range></sortpatch>";

CDbSorter* Sorter() {
  static CDbSorter* s_psorter =
      FuzzSortingDatabase(kBarcode, nullptr, kPatch, sortertest::kSizeInquiry)->GetDbSorter();
  return s_psorter;
}

// A text of the sorter's: a document, or nothing.
void MustParse(const char* a_szText) {
  if (a_szText && !DbXmlDocumentIsWellFormed(("<r>" + std::string(a_szText) + "</r>").c_str())) abort();
}

void MustParseAndFree(char* a_szText) {
  MustParse(a_szText);
  OsMemFree(a_szText);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  FuzzServices::Get();
  if (a_size > 65536) return 0;
  CDbSorter* sorter = Sorter();
  std::string command(reinterpret_cast<const char*>(a_data), a_size);
  MustParseAndFree(sorter->ProcessSortmgrSend(command.c_str()));
  MustParseAndFree(sorter->GetAll(DB_SORTER_DATATYPE_CURRENT, false));
  MustParseAndFree(sorter->Get(DB_SORTER_FEATURE_BARCODE, DB_SORTER_DATATYPE_CURRENT, true));
  MustParseAndFree(sorter->Get(DB_SORTER_FEATURE_MULTIFEED, DB_SORTER_DATATYPE_CURRENT, true));
  MustParseAndFree(sorter->ReconstructXML(DB_SORTER_FEATURE_PATCH, true));
  MustParseAndFree(sorter->ReconstructXML(DB_SORTER_FEATURE_SIZE, true));
  sorter->SaveProfile();
  for (int feature = DB_SORTER_FEATURE_BARCODE; feature <= DB_SORTER_FEATURE_SIZE; feature++) {
    MustParse(sorter->Get((EDB_SORTER_FEATURE)feature, DB_SORTER_DATATYPE_PROFILE));
    MustParse(sorter->Get((EDB_SORTER_FEATURE)feature, DB_SORTER_DATATYPE_CURRENT));
  }
  sorter->IsProfileModified();
  return 0;
}
