/*
 * Hands its rules to the shared frame code, and lets DeviceValue replace the value that MakeXml
 * was called with.
 */
#include "db/id/db_id_frameyoffset.h"

#include "db/id/rule/db_rule_frame.h"

// The proposed value is checked per window by the same function as the x offset, told apart by the
// datum passed in.
EOSSTS CFRAMEYOFFSET::Validate(int a_iWindow, int a_iValue) { return dbrule::frame::ValidateOffset(this, a_iWindow, a_iValue); }
EOSSTS CFRAMEYOFFSET::FixAccess() { return dbrule::frame::FixAccess(this); }

EOSSTS CFRAMEYOFFSET::FixCurrent() { return dbrule::frame::FixCurrent(this); }

EOSSTS CFRAMEYOFFSET::FixDefault() { return dbrule::frame::FixDefault(this); }

void CFRAMEYOFFSET::MakeXml(long, unsigned int a_edbdevicedata) {
  CDbRange::MakeXml(dbrule::frame::DeviceValue(this, a_edbdevicedata), a_edbdevicedata);
}
