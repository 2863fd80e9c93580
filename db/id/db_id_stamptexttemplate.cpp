#include "db/id/db_id_stamptexttemplate.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_stamp.h"

EOSSTS CSTAMPTEXTTEMPLATE::FixAccess() {
  return dbidrule::StampSwitchAccess(this, DB_ID_STAMPTEXT);
}

EOSSTS CSTAMPTEXTTEMPLATE::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_STAMPTEXT)) return FixAccess();
  if (!WasModified()) return OS_STS_SUCCESS;
  // Stored directly: the device takes the template only in this form.
  SetCurrentString(dbidrule::StampTemplateNormal(GetCurrentString()).c_str());
  return OS_STS_SUCCESS;
}

EOSSTS CSTAMPTEXTTEMPLATE::FixDefault() {
  return dbidrule::StampDefault(this);
}
