/*
 * Combines the shared printer access with a hiding rule of its own, which is applied last so that
 * the hidden access stands.
 */
#include "db/id/db_id_printerimageaddresslevel.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_printer.h"

EOSSTS CPRINTERIMAGEADDRESSLEVEL::HideUnlessImageAddress() {
  bool imageAddress = dbrule::Current(DB_ID_INDEXINGFORMAT) == DB_ID_INDEXINGFORMAT_ENUM_IMAGEADDRESS;
  // When the database has no indexing format at all, there is nothing to hide for and the access
  // is left alone.
  if (dbrule::Db()->Find(DB_ID_INDEXINGFORMAT) && !imageAddress) SetAccess(DB_ACCESS_READWRITEHIDDEN);
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERIMAGEADDRESSLEVEL::FixAccess() {
  dbrule::PrinterAccess(this);
  return HideUnlessImageAddress();
}

EOSSTS CPRINTERIMAGEADDRESSLEVEL::FixCurrent() {
  if (dbrule::Changed(DB_ID_INDEXINGFORMAT)) {
    dbrule::PrinterFollowUp(this);
    return HideUnlessImageAddress();
  }
  if (dbrule::PrinterAccessTrigger()) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERIMAGEADDRESSLEVEL::FixDefault() {
  return dbrule::SupportedWhen(this, dbrule::Db()->GetDbIa() && dbrule::PrintingConfigured());
}
