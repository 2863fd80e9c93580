#include "db/id/db_id_patchcodedetectionenabled.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_ia.h"

EOSSTS CPATCHCODEDETECTIONENABLED::FixAccess() {
  return dbidrule::IaFixAccess(this);
}

EOSSTS CPATCHCODEDETECTIONENABLED::FixCurrent() {
  return dbidrule::IaFixCurrent(this);
}

EOSSTS CPATCHCODEDETECTIONENABLED::FixDefault() {
  if (!dbidrule::Db()->GetDbIa()) return dbidrule::SupportedWhen(this, false);
  // ForcePatchCodeDetectionEnabled, of the driver's own section.
  if (dbidrule::CfgNumber(1001, 1023) != 0) {
    SetDefaultLong(DB_ID_PATCHCODEDETECTIONENABLED_ENUM_FALSE);
    SetCurrentLong(DB_ID_PATCHCODEDETECTIONENABLED_ENUM_FALSE);
  }
  return dbidrule::IaFixDefault(this);
}
