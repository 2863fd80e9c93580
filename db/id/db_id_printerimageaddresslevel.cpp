#include "db/id/db_id_printerimageaddresslevel.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_printer.h"

EOSSTS CPRINTERIMAGEADDRESSLEVEL::HideUnlessImageAddress() {
  bool imageAddress = dbidrule::Current(DB_ID_INDEXINGFORMAT) == DB_ID_INDEXINGFORMAT_ENUM_IMAGEADDRESS;
  if (dbidrule::Db()->Find(DB_ID_INDEXINGFORMAT) && !imageAddress) SetAccess(DB_ACCESS_READWRITEHIDDEN);
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERIMAGEADDRESSLEVEL::FixAccess() {
  dbidrule::PrinterAccess(this);
  return HideUnlessImageAddress();
}

EOSSTS CPRINTERIMAGEADDRESSLEVEL::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_INDEXINGFORMAT)) {
    dbidrule::PrinterFollowUp(this);
    return HideUnlessImageAddress();
  }
  if (dbidrule::PrinterAccessTrigger()) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERIMAGEADDRESSLEVEL::FixDefault() {
  return dbidrule::SupportedWhen(this, dbidrule::Db()->GetDbIa() && dbidrule::PrintingConfigured());
}
