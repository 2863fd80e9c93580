#include "db/id/db_id_frameheight.h"

#include "db/id/db_id_frame.h"

EOSSTS CFRAMEHEIGHT::FixAccess() { return dbframe::FixAccess(this); }

EOSSTS CFRAMEHEIGHT::FixCurrent() { return dbframe::FixCurrent(this); }

EOSSTS CFRAMEHEIGHT::FixDefault() { return dbframe::FixDefault(this); }

void CFRAMEHEIGHT::MakeXml(long, unsigned int a_edbdevicedata) {
  CDbRange::MakeXml(dbframe::DeviceValue(this, a_edbdevicedata), a_edbdevicedata);
}
