/*
 * Chooses the default unit from the flatbed keys in the configuration, then lets the base class
 * finish the default pass.
 */
#include "db/id/db_id_firmware.h"

#include <cstring>

#include "db/id/rule/db_rule.h"

using namespace dbrule;

EOSSTS CFIRMWARE::FixDefault() {
  CDatabase* db = Db();
  if (HasKey("modeldirectoryflatbed")) {
    const char* type =
        HasKey("devicetypeflatbed") ? db->ConfigGetString("devicetypeflatbed", DB_CONFIG_TARGET_SCANNER) : nullptr;
    // A missing type counts as not integrated, so the flatbed becomes the default; an integrated
    // one leaves the default as it was.
    if (!type || strcmp(type, "flatbedintegrated") != 0) {
      SetDefaultLong(DB_ID_FIRMWARE_ENUM_FLATBED);
      FixDefaultReset();
    }
  } else if (!HasKey("inquiryflatbed")) {
    // With neither flatbed key present, the list is reduced to the feeder alone.
    DeleteAllDefaultItems();
    AddDefaultItem(DB_ID_FIRMWARE_ENUM_ADF);
    SetDefaultLong(DB_ID_FIRMWARE_ENUM_ADF);
    SetAccess(DB_ACCESS_READWRITEDISABLED);
    FixDefaultReset();
  } else if (HasDefaultItem(DB_ID_FIRMWARE_ENUM_ADF)) {
    SetDefaultLong(DB_ID_FIRMWARE_ENUM_ADF);
    FixDefaultReset();
  }
  return CDbEnum::FixDefault();
}
