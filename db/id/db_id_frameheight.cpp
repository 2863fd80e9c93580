/*
 * Forwards its rules to the shared frame code. MakeXml ignores the value it is given and sends
 * what DeviceValue returns for this datum and device data.
 */
#include "db/id/db_id_frameheight.h"

#include "db/id/rule/db_rule_frame.h"

EOSSTS CFRAMEHEIGHT::FixAccess() { return dbrule::frame::FixAccess(this); }

EOSSTS CFRAMEHEIGHT::FixCurrent() { return dbrule::frame::FixCurrent(this); }

EOSSTS CFRAMEHEIGHT::FixDefault() { return dbrule::frame::FixDefault(this); }

void CFRAMEHEIGHT::MakeXml(long, unsigned int a_edbdevicedata) {
  CDbRange::MakeXml(dbrule::frame::DeviceValue(this, a_edbdevicedata), a_edbdevicedata);
}
