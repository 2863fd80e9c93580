/*
 * Opens the time-out for editing while its enabling switch is true, and writes it out twice: as
 * the base range does and again for the first page. The access rule is static and takes the datum
 * to change, so another setting can share it.
 */
#include "db/id/db_id_transporttimeout.h"

#include <cstdio>

#include "db/id/rule/db_rule.h"

using namespace dbrule;

namespace {

// The paper source that takes the feeder and the flatbed together.
const int kPaperSourceAdfFlatbed = 1;

}  // namespace

// The feeder waits for paper only while its time-out is switched on.
EOSSTS CTRANSPORTTIMEOUT::TimeoutAccess(CDbDatum* a_pdbdatum) {
  a_pdbdatum->SetAccess(Read(DB_ID_ADFTIMEOUTENABLED, DB_BIN_MACHINE) == DB_ID_ADFTIMEOUTENABLED_ENUM_TRUE
                            ? DB_ACCESS_READWRITE
                            : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS CTRANSPORTTIMEOUT::FixAccess() { return TimeoutAccess(this); }

EOSSTS CTRANSPORTTIMEOUT::FixCurrent() {
  if (Changed(DB_ID_ADFTIMEOUTENABLED)) FixAccess();
  return OS_STS_SUCCESS;
}

void CTRANSPORTTIMEOUT::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  CDbRange::MakeXml(a_lValue, a_edbdevicedata);
  // The "0" remains only when all three conditions below hold. A time-out of 30 is then written as
  // 30 in general but as 0 for the first page.
  char text[32] = "0";
  bool noFirstPageWait = !CDbDatum::TestDbState(DB_STATE_ECDOLEARN) &&
                         Read(DB_ID_PAPERSOURCE, DB_BIN_MACHINE) == kPaperSourceAdfFlatbed &&
                         Read(DB_ID_INPUTDOCUMENT, DB_BIN_MACHINE) != DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDREAR;
  if (!noFirstPageWait) snprintf(text, sizeof text, "%d", (int)a_lValue);
  // The long parameter carries the address of the text here, not a number.
  CDbDatum::MakeXml((long)text, a_edbdevicedata, "adftimeoutfirstpage");
}
