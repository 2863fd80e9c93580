/*
 * Opens the border setting for the automatic and fixed cropping modes, and turns it off and locks
 * it when the mode changes to another one.
 */
#include "db/id/db_id_addborder.h"

#include "db/id/rule/db_rule_cropping.h"
#include "db/id/rule/db_rule.h"

namespace {

bool AllowsBorder(int a_iMode) {
  return a_iMode == DB_ID_CROPPINGMODE_ENUM_AUTOMATIC || a_iMode == DB_ID_CROPPINGMODE_ENUM_FIXED;
}

}  // namespace

EOSSTS CADDBORDER::FixAccess() {
  SetAccess(AllowsBorder(dbrule::cropping::ModeOf(this)) ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS CADDBORDER::FixCurrent() {
  // During a profile load neither the value nor the access is adjusted to the cropping mode.
  if (CDbDatum::TestDbState(DB_STATE_PROFILELOAD)) return OS_STS_SUCCESS;
  if (CDbDatum* mode = dbrule::cropping::ChangedMode(this)) {
    if (AllowsBorder(mode->GetCurrentLong())) {
      SetAccess(DB_ACCESS_READWRITE);
    } else {
      SetCurrentLong(DB_ID_ADDBORDER_ENUM_FALSE);
      SetAccess(DB_ACCESS_DISABLED);
    }
  } else if (dbrule::cropping::AutomaticFillChosen(this)) {
    SetAccess(DB_ACCESS_READWRITE);
  }
  return OS_STS_SUCCESS;
}

void CADDBORDER::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  // A locked setting or a preview sends false to the device, whatever value was passed in.
  bool send = GetAccess() == DB_ACCESS_READWRITE && !dbrule::Preview();
  CDbEnum::MakeXml(send ? a_lValue : (long)DB_ID_ADDBORDER_ENUM_FALSE, a_edbdevicedata);
}
