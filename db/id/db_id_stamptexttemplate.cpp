#include "db/id/db_id_stamptexttemplate.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_stamp.h"

EOSSTS CSTAMPTEXTTEMPLATE::FixAccess() {
  return dbrule::StampSwitchAccess(this, DB_ID_STAMPTEXT);
}

EOSSTS CSTAMPTEXTTEMPLATE::FixCurrent() {
  if (dbrule::Changed(DB_ID_STAMPTEXT)) return FixAccess();
  if (!WasModified()) return OS_STS_SUCCESS;
  // Stored directly: the device takes the template only in this form.
  SetCurrentString(dbrule::StampTemplateNormal(GetCurrentString()).c_str());
  return OS_STS_SUCCESS;
}

EOSSTS CSTAMPTEXTTEMPLATE::FixDefault() {
  return dbrule::StampDefault(this);
}
