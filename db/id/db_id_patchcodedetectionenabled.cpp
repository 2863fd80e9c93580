/*
 * Leaves patch-code detection to the image-address engine, apart from what FixDefault settles
 * first.
 */
#include "db/id/db_id_patchcodedetectionenabled.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_ia.h"

EOSSTS CPATCHCODEDETECTIONENABLED::FixAccess() {
  return dbrule::IaFixAccess(this);
}

EOSSTS CPATCHCODEDETECTIONENABLED::FixCurrent() {
  return dbrule::IaFixCurrent(this);
}

EOSSTS CPATCHCODEDETECTIONENABLED::FixDefault() {
  // Without the engine the setting is marked unsupported and the configuration is not read.
  if (!dbrule::Db()->GetDbIa()) return dbrule::SupportedWhen(this, false);
  // ForcePatchCodeDetectionEnabled, of the driver's own section.
  long forced = 0;
  // Default and current are both set before the engine's rule runs, so it starts from FALSE.
  if (dbrule::CfgNumber(1001, 1023, &forced) && forced != 0) {
    SetDefaultLong(DB_ID_PATCHCODEDETECTIONENABLED_ENUM_FALSE);
    SetCurrentLong(DB_ID_PATCHCODEDETECTIONENABLED_ENUM_FALSE);
  }
  return dbrule::IaFixDefault(this);
}
