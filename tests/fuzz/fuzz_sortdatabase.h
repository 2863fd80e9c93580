// The settings database the sorter's fuzz targets give their scanner: the
// sorting blocks of its inquiry (a null one leaves the feature out), the
// sheet and barcode limits the barcode rules are checked against, and the
// sorter made from them.  The caller owns the database.
#ifndef FUZZ_SORTDATABASE_H
#define FUZZ_SORTDATABASE_H

#include "db/db_cdatabase.h"
#include "db/db_cdbsorter.h"
#include "db/db_def.h"

inline CDatabase* FuzzSortingDatabase(const char* a_szBarcode, const char* a_szMultifeed, const char* a_szPatch,
                                      const char* a_szSize) {
  CDatabase* database = new CDatabase();
  const char* const keys[] = {"sortbarcode", "sortmultifeed", "sortpatch", "sortsize"};
  const char* const blocks[] = {a_szBarcode, a_szMultifeed, a_szPatch, a_szSize};
  for (int feature = 0; feature < 4; feature++)
    if (blocks[feature]) database->ConfigSetString(keys[feature], blocks[feature], DB_CONFIG_TARGET_NONE);
  database->ConfigRangeSetMax("sheetwidth", 10200, DB_CONFIG_TARGET_SCANNER);
  database->ConfigRangeSetMax("sheetheight", 14000, DB_CONFIG_TARGET_SCANNER);
  database->ConfigRangeSetMax("barcodecount", 6, DB_CONFIG_TARGET_ADF);
  for (const char* mode : {"horizontal", "horizontalandvertical"})
    database->ConfigEnumAdd("barcodesearchmode", mode, DB_CONFIG_TARGET_ADF);
  for (const char* area : {"entiredocument", "partialdocument"})
    database->ConfigEnumAdd("barcodesearcharea", area, DB_CONFIG_TARGET_ADF);
  CDbSorter* sorter = database->GetDbSorter();
  sorter->Set(DB_GROUP_SORTALL, DB_SORTER_DATATYPE_INQUIRY,
              "<sortbarcode></sortbarcode><sortmultifeed></sortmultifeed><sortpatch></sortpatch><sortsize></sortsize>");
  sorter->LoadSorterDbConfig();
  return database;
}

#endif
