/*
 * Writes the pixel flavour, folding in the flavour codes when the same window and bin compresses
 * with group 4.
 */
#include "db/id/db_id_pixelflavor.h"

#include "db/id/rule/db_rule.h"

namespace {

bool IsFlavor(int a_iValue) {
  return a_iValue == DB_ID_PIXELFLAVOR_ENUM_FALSE || a_iValue == DB_ID_PIXELFLAVOR_ENUM_TRUE;
}

}  // namespace

void CPIXELFLAVOR::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  int window = GetWindow();
  if (dbrule::Read(CDbDatum::DbDatumFind(window, DB_ID_COMPRESSION, GetBin())) != DB_ID_COMPRESSION_ENUM_GROUP4) {
    CDbEnum::MakeXml(a_lValue, a_edbdevicedata);
    return;
  }
  int flavor = GetCurrentLong();
  int codes = dbrule::Read(CDbDatum::DbDatumFind(window, DB_ID_PIXELFLAVORCODES, GetBin()));
  // Nothing is written unless both values are real flavours.
  if (!IsFlavor(flavor) || !IsFlavor(codes)) return;
  // TRUE with TRUE gives FALSE; TRUE with FALSE gives TRUE.
  CDbEnum::MakeXml(flavor == codes ? DB_ID_PIXELFLAVOR_ENUM_FALSE : DB_ID_PIXELFLAVOR_ENUM_TRUE, a_edbdevicedata);
}
