#include "db/id/db_id_frameyoffset.h"

#include "db/id/db_id_frame.h"

EOSSTS CFRAMEYOFFSET::Validate(int a_iWindow, int a_iValue) { return dbframe::ValidateOffset(this, a_iWindow, a_iValue); }
EOSSTS CFRAMEYOFFSET::FixAccess() { return dbframe::FixAccess(this); }

EOSSTS CFRAMEYOFFSET::FixCurrent() { return dbframe::FixCurrent(this); }

EOSSTS CFRAMEYOFFSET::FixDefault() { return dbframe::FixDefault(this); }

void CFRAMEYOFFSET::MakeXml(long, unsigned int a_edbdevicedata) {
  CDbRange::MakeXml(dbframe::DeviceValue(this, a_edbdevicedata), a_edbdevicedata);
}
