/*
 * Leaves access, reactions and default to the shared frame code. The value passed to MakeXml is
 * unused, because DeviceValue supplies the one that is sent.
 */
#include "db/id/db_id_framewidth.h"

#include "db/id/rule/db_rule_frame.h"

EOSSTS CFRAMEWIDTH::FixAccess() { return dbrule::frame::FixAccess(this); }

EOSSTS CFRAMEWIDTH::FixCurrent() { return dbrule::frame::FixCurrent(this); }

EOSSTS CFRAMEWIDTH::FixDefault() { return dbrule::frame::FixDefault(this); }

void CFRAMEWIDTH::MakeXml(long, unsigned int a_edbdevicedata) {
  CDbRange::MakeXml(dbrule::frame::DeviceValue(this, a_edbdevicedata), a_edbdevicedata);
}
