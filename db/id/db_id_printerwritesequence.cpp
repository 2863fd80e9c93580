#include "db/id/db_id_printerwritesequence.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_printer.h"

EOSSTS CPRINTERWRITESEQUENCE::FixAccess() {
  return dbidrule::PrinterAccess(this);
}

EOSSTS CPRINTERWRITESEQUENCE::FixCurrent() {
  if (dbidrule::PrinterFollowUp(this)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERWRITESEQUENCE::FixDefault() {
  if (!dbidrule::PrintingConfigured()) return dbidrule::SupportedWhen(this, false);
  if (dbidrule::Db()->GetDbIa()) return OS_STS_SUCCESS;
  static const int kImageAddressItems[] = {8, 6, 2, 4, 3, 30, 31, 32, 33, 7};
  for (int item : kImageAddressItems) DeleteDefaultItem(item);
  FixDefaultReset();
  return OS_STS_SUCCESS;
}
