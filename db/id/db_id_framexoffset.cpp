/*
 * Forwards its rules to the shared frame code; MakeXml sends the result of DeviceValue and not its
 * own argument.
 */
#include "db/id/db_id_framexoffset.h"

#include "db/id/rule/db_rule_frame.h"

// Offsets have a check of their own, which gets the window as well as the proposed value.
EOSSTS CFRAMEXOFFSET::Validate(int a_iWindow, int a_iValue) { return dbrule::frame::ValidateOffset(this, a_iWindow, a_iValue); }
EOSSTS CFRAMEXOFFSET::FixAccess() { return dbrule::frame::FixAccess(this); }

EOSSTS CFRAMEXOFFSET::FixCurrent() { return dbrule::frame::FixCurrent(this); }

EOSSTS CFRAMEXOFFSET::FixDefault() { return dbrule::frame::FixDefault(this); }

void CFRAMEXOFFSET::MakeXml(long, unsigned int a_edbdevicedata) {
  CDbRange::MakeXml(dbrule::frame::DeviceValue(this, a_edbdevicedata), a_edbdevicedata);
}
