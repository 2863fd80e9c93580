/*
 * Limits the background colours to those the model lists, copies a change between cameras and
 * picks the colour sent to the device. FromModel is static and takes its target, so another
 * background setting can use it with a different one.
 */
#include "db/id/db_id_background.h"

#include <cstring>

#include "db/id/rule/db_rule.h"

void CBACKGROUND::FromModel(CDbEnum* a_pdbenum, EDBCONFIGTARGET a_etarget) {
  CDatabase* database = dbrule::Db();
  if (!database) return;
  database->FixDefaultEnumFromDbConfig(a_pdbenum, a_etarget, nullptr);
  int count = a_pdbenum->GetDefaultItemCount();
  if (count == 0) {
    a_pdbenum->SetAccess(DB_ACCESS_UNDEFINED);
  } else if (count == 1) {
    a_pdbenum->SetAccess(DB_ACCESS_READONLY);
  } else if (a_pdbenum->HasDefaultItem(DB_ID_BACKGROUND_ENUM_BLACK)) {
    a_pdbenum->SetDefaultLong(DB_ID_BACKGROUND_ENUM_BLACK);
  }
}

EOSSTS CBACKGROUND::FixDefault() {
  FromModel(this, DB_CONFIG_TARGET_ADF);
  return CDbEnum::FixDefault();
}

EOSSTS CBACKGROUND::FixCurrent() {
  CDbDatum* changed = dbrule::Changed(DB_ID_BACKGROUND);
  // A change to this very setting leaves nothing to copy.
  if (!changed || changed == this) return OS_STS_SUCCESS;
  CDatabase* database = dbrule::Db();
  const char* same = database ? database->ConfigEnumGetFirst("backgroundsidessame", DB_CONFIG_TARGET_SCANNER) : nullptr;
  bool sidesSame = same && strcmp(same, "true") == 0;
  // When the model gives both sides one background, a change in any other bin is copied; otherwise
  // only one from the camera on the same side.
  if (sidesSame || changed->GetBin() == CDatabase::GetBinSameSide(GetBin())) SetCurrentLong(changed->GetCurrentLong());
  return OS_STS_SUCCESS;
}

void CBACKGROUND::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  CDatabase* database = dbrule::Db();
  if (database && database->NeedScanFromFlatbed(false)) {
    CDbDatum* platen = database->Find(DB_ID_BACKGROUNDPLATEN);
    // With no flatbed background to read, nothing is sent.
    if (!platen) return;
    a_lValue = platen->GetCurrentLong();
  }
  CDbEnum::MakeXml(a_lValue, a_edbdevicedata);
}
