/*
 * Trims preset lists to the model's sheet and tells the frame rules whether a preset has a size.
 * Both rest on Fits, which asks the database for a preset's width and height.
 */
#include "db/id/rule/db_rule_presets.h"

#include <climits>
#include <vector>

#include "db/id/rule/db_rule.h"
#include "os/os_coslog.h"

namespace dbrule::presets {

namespace {

// Whether the preset has a width and a height, both within the sheet.
bool Fits(CDatabase* a_pdatabase, int a_iPreset, long a_lWidth, long a_lHeight) {
  // The size is asked for uncentred with a 0 by 0 sheet, as only the preset's own measures matter.
  // A result below 1 means there is no such size.
  int width = a_pdatabase->Convert1200FromSupportedSizes(a_iPreset, false, 0, 0, DB_ID_FRAMEWIDTH);
  if (width < 1 || width > a_lWidth) return false;
  int height = a_pdatabase->Convert1200FromSupportedSizes(a_iPreset, false, 0, 0, DB_ID_FRAMEHEIGHT);
  return height >= 1 && height <= a_lHeight;
}

}  // namespace

int BuildDefaultList(CDbEnum* a_pdbenum) {
  CDatabase* database = dbrule::Db();
  if (!database) return CDatabase::GetDefaultSupportedSizes();
  long width = database->ConfigRangeGetMax("sheetwidth", DB_CONFIG_TARGET_SCANNER);
  long height = database->ConfigRangeGetMax("sheetheight", DB_CONFIG_TARGET_SCANNER);
  std::vector<int> presets;
  // The items are copied first because deleting from the list while indexing it would skip
  // entries.
  for (int i = 0; i < a_pdbenum->GetDefaultItemCount(); i++) presets.push_back(a_pdbenum->GetDefaultItem(i));
  for (int preset : presets)
    if (preset != kNone && !Fits(database, preset, width, height)) a_pdbenum->DeleteDefaultItem(preset);
  // The user sizes must be loaded before Fits can measure them in the loop below.
  database->ConvertLoadCustomSupportedSizes();
  // Ids 75 to 84 are tried in turn; one with no size defined fails Fits and is not added.
  for (int preset = kUserFirst; preset <= kUserLast; preset++)
    if (Fits(database, preset, width, height)) a_pdbenum->AddDefaultItem(preset);
  return CDatabase::GetDefaultSupportedSizes();
}

bool CustomSizesAllowed() {
  CDbDatum* machine = CDbDatum::DbDatumFind(0, DB_ID_SUPPORTEDSIZES, DB_BIN_MACHINE);
  // The container type is checked before the cast, which would be undefined on a datum that is not
  // an enum.
  return machine && machine->GetContainerType() == DB_CONTAINERTYPE_ENUM &&
         static_cast<CDbEnum*>(machine)->HasCurrentItem(kNone);
}

bool HasSize(int a_iPreset) {
  if (a_iPreset == kNone) return true;
  CDatabase* database = dbrule::Db();
  // With limits of LONG_MAX no size is too large, so Fits only tests that both measures exist.
  return database && Fits(database, a_iPreset, LONG_MAX, LONG_MAX);
}

EOSSTS ValidatePreset(CDbEnum* a_pdbenum, int a_iWindow, int a_iValue) {
  if (!HasSize(a_iValue)) {
    OSLOG(OS_LOG_ERROR, "db>>> preset without a size refused...%d %d", (int)a_pdbenum->GetId(), a_iValue);
    return (EOSSTS)DB_STS_BADVALUE;
  }
  return a_pdbenum->CDbEnum::Validate(a_iWindow, a_iValue);
}

bool BoxAllowed(int a_iMode) { return CDatabase::IsCroppingBoxAllow(a_iMode); }

CDbDatum* InWindowOf(CDbDatum* a_pdbdatum, EDBID a_edbid) {
  return CDbDatum::DbDatumFind(a_pdbdatum->GetWindow(), a_edbid, a_pdbdatum->GetBin());
}

}  // namespace dbrule::presets
