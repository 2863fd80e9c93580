#include "db/id/db_id_printerindexincrement.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_printer.h"

EOSSTS CPRINTERINDEXINCREMENT::FixAccess() {
  return dbidrule::PrinterAccess(this);
}

EOSSTS CPRINTERINDEXINCREMENT::FixCurrent() {
  if (dbidrule::PrinterFollowUp(this)) return FixAccess();
  if (!dbidrule::ChangedId(DB_ID_PRINTERINDEXRESET)) return OS_STS_SUCCESS;
  int other = dbidrule::Current(DB_ID_PRINTERINDEXRESET);
  // The patch values 2 to 6 are shared; the one changed last keeps its patch.
  if (other >= 2 && other <= 6 && other == GetCurrentLong()) SetCurrentLong(DB_ID_PRINTERINDEXINCREMENT_ENUM_EVERYSHEET);
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERINDEXINCREMENT::FixDefault() {
  if (!dbidrule::Db()->ConfigEnumGetFirst("printerindexincrement", DB_CONFIG_TARGET_SCANNER)) return dbidrule::SupportedWhen(this, false);
  dbidrule::Db()->BuildOrderedListFromDbConfig(this, 1, 7, "printerindexincrement", DB_CONFIG_TARGET_SCANNER);
  return CDbEnum::FixDefault();
}
