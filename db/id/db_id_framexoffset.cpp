#include "db/id/db_id_framexoffset.h"

#include "db/id/db_id_frame.h"

EOSSTS CFRAMEXOFFSET::Validate(int a_iWindow, int a_iValue) { return dbframe::ValidateOffset(this, a_iWindow, a_iValue); }
EOSSTS CFRAMEXOFFSET::FixAccess() { return dbframe::FixAccess(this); }

EOSSTS CFRAMEXOFFSET::FixCurrent() { return dbframe::FixCurrent(this); }

EOSSTS CFRAMEXOFFSET::FixDefault() { return dbframe::FixDefault(this); }

void CFRAMEXOFFSET::MakeXml(long, unsigned int a_edbdevicedata) {
  CDbRange::MakeXml(dbframe::DeviceValue(this, a_edbdevicedata), a_edbdevicedata);
}
