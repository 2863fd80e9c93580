#include "db/id/db_id_framewidth.h"

#include "db/id/db_id_frame.h"

EOSSTS CFRAMEWIDTH::FixAccess() { return dbframe::FixAccess(this); }

EOSSTS CFRAMEWIDTH::FixCurrent() { return dbframe::FixCurrent(this); }

EOSSTS CFRAMEWIDTH::FixDefault() { return dbframe::FixDefault(this); }

void CFRAMEWIDTH::MakeXml(long, unsigned int a_edbdevicedata) {
  CDbRange::MakeXml(dbframe::DeviceValue(this, a_edbdevicedata), a_edbdevicedata);
}
