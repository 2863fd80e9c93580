#include "db/id/db_id_printerindexreset.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_printer.h"

EOSSTS CPRINTERINDEXRESET::FixAccess() {
  return dbidrule::PrinterAccess(this);
}

EOSSTS CPRINTERINDEXRESET::FixCurrent() {
  if (dbidrule::PrinterFollowUp(this)) return FixAccess();
  if (!dbidrule::ChangedId(DB_ID_PRINTERINDEXINCREMENT)) return OS_STS_SUCCESS;
  int other = dbidrule::Current(DB_ID_PRINTERINDEXINCREMENT);
  // The patch values 2 to 6 are shared; the one changed last keeps its patch.
  if (other >= 2 && other <= 6 && other == GetCurrentLong()) SetCurrentLong(DB_ID_PRINTERINDEXRESET_ENUM_NEVER);
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERINDEXRESET::FixDefault() {
  if (!dbidrule::Db()->ConfigEnumGetFirst("printerindexreset", DB_CONFIG_TARGET_SCANNER)) return dbidrule::SupportedWhen(this, false);
  dbidrule::Db()->BuildOrderedListFromDbConfig(this, 1, 7, "printerindexreset", DB_CONFIG_TARGET_SCANNER);
  return CDbEnum::FixDefault();
}
