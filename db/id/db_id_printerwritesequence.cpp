/*
 * Trims the offered print items to what the model can print and follows the shared printer access
 * rules.
 */
#include "db/id/db_id_printerwritesequence.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_printer.h"

EOSSTS CPRINTERWRITESEQUENCE::FixAccess() {
  return dbrule::PrinterAccess(this);
}

EOSSTS CPRINTERWRITESEQUENCE::FixCurrent() {
  if (dbrule::PrinterFollowUp(this)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERWRITESEQUENCE::FixDefault() {
  if (!dbrule::PrintingConfigured()) return dbrule::SupportedWhen(this, false);
  // With image-address data the full list stays; the deletions and the reset after them are for
  // models without it.
  if (dbrule::Db()->GetDbIa()) return OS_STS_SUCCESS;
  static const int kImageAddressItems[] = {8, 6, 2, 4, 3, 30, 31, 32, 33, 7};
  for (int item : kImageAddressItems) DeleteDefaultItem(item);
  FixDefaultReset();
  return OS_STS_SUCCESS;
}
