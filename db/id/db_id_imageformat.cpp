#include "db/id/db_id_imageformat.h"

#include <cstring>

#include "db/id/rule/db_rule.h"

EOSSTS CIMAGEFORMAT::FixDefault() {
  if (!dbrule::ConfigEnumExists("imageformat", "bw")) {
    DeleteDefaultItem(DB_ID_IMAGEFORMAT_ENUM_BW);
    FixDefaultReset();
  }
  if (!dbrule::ConfigEnumExists("imageformat", "gray_8")) {
    DeleteDefaultItem(DB_ID_IMAGEFORMAT_ENUM_GRAY_8);
    FixDefaultReset();
  }
  if (CDbDatum::GetWindowCount() > 1) dbrule::SpreadToWindows(GetId(), GetBin(), GetCurrentLong());
  return CDbEnum::FixDefault();
}

// A format chosen in a window of this bin reaches the other windows of the
// bin.  A change in another bin is not followed: its value may be one this
// bin's list does not hold (a colour format in a bitonal bin).
EOSSTS CIMAGEFORMAT::FixCurrent() {
  CDbDatum* modified = dbrule::Changed(DB_ID_IMAGEFORMAT);
  if (!modified || modified == this || modified->GetBin() != GetBin() || CDbDatum::GetWindowCount() < 2)
    return OS_STS_SUCCESS;
  dbrule::SpreadToWindows(GetId(), GetBin(), modified->GetCurrentLong());
  return OS_STS_SUCCESS;
}

void CIMAGEFORMAT::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  // Learning the variability of a dropout colour needs a colour image.
  CDatabase* database = dbrule::Db();
  if (database && CDbDatum::TestDbState(DB_STATE_ECDOLEARN) &&
      strcmp(database->GetEcdoCustomSettings()->szEcdo, "(none)") == 0)
    a_lValue = DB_ID_IMAGEFORMAT_ENUM_RGB_24;
  CDbEnum::MakeXml(a_lValue, a_edbdevicedata);
}
