/*
 * Keeps the sheet count in step with the image count and paper source, and writes it for the
 * device as sheets or as a computed number of images.
 */
#include "db/id/db_id_pagecount.h"

#include <cstdint>
#include <string>

#include "db/id/rule/db_rule_counts.h"
#include "db/id/rule/db_rule.h"
#include "os/os_coslog.h"

EOSSTS CPAGECOUNT::FixAccess() {
  int source = dbrule::Read(CDbDatum::DbDatumFind(0, DB_ID_PAPERSOURCE, DB_BIN_MACHINE));
  SetAccess(dbrule::counts::AccessFor(source, GetCurrentLong(), DB_ACCESS_DISABLED));
  return OS_STS_SUCCESS;
}

EOSSTS CPAGECOUNT::FixCurrent() {
  if (dbrule::counts::ClearsCount(DB_ID_XFERCOUNT)) SetCurrentLong(0);
  if (dbrule::Changed(DB_ID_PAPERSOURCE)) FixAccess();
  return OS_STS_SUCCESS;
}

namespace {

void WriteNamed(CDbDatum* a_pdbdatum, const char* a_szName, long a_lValue, unsigned int a_edbdevicedata) {
  std::string text = std::to_string(a_lValue);
  // The text travels as a pointer inside a long, so the string must outlive the call. The
  // qualified name runs CDbDatum's own version, not an override.
  a_pdbdatum->CDbDatum::MakeXml((long)(intptr_t)text.c_str(), a_edbdevicedata, a_szName);
}

}  // namespace

void CPAGECOUNT::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  CDatabase* database = dbrule::Db();
  if (!database) return;
  long forced = dbrule::CfgNumber("ForceSheetCount");
  bool quiet = dbrule::counts::Quiet();
  if (database->ConfigExists("sheetcount", DB_CONFIG_TARGET_SCANNER)) {
    // A scan sends 0 unless a count is forced: with a count of 3 and ForceSheetCount 5, 5 is
    // written either way.
    long value = CDbDatum::TestDbState(DB_STATE_SCAN) ? 0 : a_lValue;
    WriteNamed(this, "sheetcount", forced >= 1 ? forced : value, a_edbdevicedata);
    if ((forced > 0 || value > 0) && quiet) WriteNamed(this, "imagecount", 0, a_edbdevicedata);
    return;
  }
  // A count of 0 writes no element on this path.
  if (a_lValue == 0 || !quiet) return;
  int images = database->GetOutputImageCountGivenPageCount((int)a_lValue);
  if (images == 0) {
    OSLOG(OS_LOG_PROGRAM, "There are no cameras enabled...");
    return;
  }
  WriteNamed(this, "imagecount", forced > 0 ? forced : images, a_edbdevicedata);
}
