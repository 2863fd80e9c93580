/*
 * Works out which calibrations a unit offers and which one is current. RebuildList fills the
 * current list, and SettleList then derives value and access from it, so they must run in that
 * order. The default pass picks the unit by whether the model has a flatbed, a firmware change by
 * the firmware now addressed.
 */
#include "db/id/db_id_calibrationtype.h"

#include "db/id/rule/db_rule.h"

namespace {

const char kList[] = "calibrationtype";
const char kEnabled[] = "calibrationtypeenabled";
// What a flatbed unit without a list of its own cannot calibrate; a change
// of unit also drops the magnification test.
const int kFlatbedOutAtLoad[] = {DB_ID_CALIBRATIONTYPE_ENUM_UDDS, DB_ID_CALIBRATIONTYPE_ENUM_MAGNIFICATION,
                                 DB_ID_CALIBRATIONTYPE_ENUM_PATCHREADER};
const int kFlatbedOutOnChange[] = {DB_ID_CALIBRATIONTYPE_ENUM_UDDS, DB_ID_CALIBRATIONTYPE_ENUM_MAGNIFICATION,
                                   DB_ID_CALIBRATIONTYPE_ENUM_MAGNIFICATIONTEST,
                                   DB_ID_CALIBRATIONTYPE_ENUM_PATCHREADER};

}  // namespace

int BuildListFromDbConfig(CCALIBRATIONTYPE* a_pdatum, EDBCONFIGTARGET a_etarget) {
  CDatabase* db = dbrule::Db();
  const DbLookup2* record = a_pdatum->GetLookup2();
  for (const char* word = db->ConfigEnumGetFirst(kList, a_etarget); word;
       word = db->ConfigEnumGetNext(kList, word, a_etarget)) {
    // Words unknown to the lexicon or absent from the default list are skipped; without a lookup
    // record nothing is added.
    const DbLookupEnum* value = record ? db->LookupLexiconEnum(record, word) : nullptr;
    if (value && a_pdatum->HasDefaultItem((int)value->u32Value)) a_pdatum->AddCurrentItem((int)value->u32Value);
  }
  return 0;
}

void CCALIBRATIONTYPE::RebuildList(EDBCONFIGTARGET a_etarget, const int* a_aiFlatbedOut, int a_iCount) {
  // Emptied first, because both ways of filling the list only add to it.
  DeleteAllCurrentItems();
  // This key only tells that the unit has a list of its own; the words come from kList, and the
  // exclusions further down do not apply to them.
  if (dbrule::Db()->ConfigExists(kEnabled, a_etarget)) {
    BuildListFromDbConfig(this, a_etarget);
    return;
  }
  for (int i = 0; i < GetDefaultItemCount(); i++) AddCurrentItem(GetDefaultItem(i));
  if (a_etarget == DB_CONFIG_TARGET_FLATBED)
    for (int i = 0; i < a_iCount; i++) DeleteCurrentItem(a_aiFlatbedOut[i]);
  // Calibrating without a target is the fallback for a unit that cannot
  // calibrate on one.
  if (HasCurrentItem(DB_ID_CALIBRATIONTYPE_ENUM_IMAGE) && HasCurrentItem(DB_ID_CALIBRATIONTYPE_ENUM_IMAGENOTARGET))
    DeleteCurrentItem(DB_ID_CALIBRATIONTYPE_ENUM_IMAGENOTARGET);
}

void CCALIBRATIONTYPE::SettleList(bool a_blPreferDefault) {
  if (GetCurrentItemCount() == 0) {
    AddCurrentItem(DB_ID_CALIBRATIONTYPE_ENUM_IMAGE);
    SetCurrentLong(DB_ID_CALIBRATIONTYPE_ENUM_IMAGE);
    SetAccess(DB_ACCESS_HIDDEN);
    return;
  }
  SetAccess(DB_ACCESS_READWRITE);
  // A list without the default falls to its first item. With it, a firmware change selects the
  // default, while the default pass leaves the current value alone.
  if (HasCurrentItem(GetDefaultLong())) {
    if (a_blPreferDefault) SetCurrentLong(GetDefaultLong());
  } else {
    SetCurrentLong(GetCurrentItem(0));
  }
}

EOSSTS CCALIBRATIONTYPE::FixAccess() {
  // An undefined setting is not brought back by the contents of its list.
  if (GetAccess() == DB_ACCESS_UNDEFINED) return OS_STS_SUCCESS;
  SetAccess(GetCurrentItemCount() > 0 ? DB_ACCESS_READWRITE : DB_ACCESS_HIDDEN);
  return OS_STS_SUCCESS;
}

EOSSTS CCALIBRATIONTYPE::FixCurrent() {
  if (WasModified() || !dbrule::Changed(DB_ID_FIRMWARE)) return OS_STS_SUCCESS;
  // Unlike the session's default pass, a change follows the unit addressed.
  bool flatbed = dbrule::Db()->GetFirmware() == DB_FIRMWARE_FLATBED;
  RebuildList(flatbed ? DB_CONFIG_TARGET_FLATBED : DB_CONFIG_TARGET_ADF, kFlatbedOutOnChange,
              (int)(sizeof kFlatbedOutOnChange / sizeof kFlatbedOutOnChange[0]));
  SettleList(true);
  CDbDatum* keep = CDbDatum::DbDatumFind(0, DB_ID_CALIBRATEKEEPIMAGE, DB_BIN_MACHINE);
  // SettleList may just have changed the type, so the access of the keep-image setting, which
  // depends on it, is redone here.
  if (keep && keep->GetAccess() != DB_ACCESS_UNDEFINED) static_cast<CDbEnum*>(keep)->FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CCALIBRATIONTYPE::FixDefault() {
  bool flatbed = dbrule::HasKey("modeldirectoryflatbed");
  RebuildList(flatbed ? DB_CONFIG_TARGET_FLATBED : DB_CONFIG_TARGET_ADF, kFlatbedOutAtLoad,
              (int)(sizeof kFlatbedOutAtLoad / sizeof kFlatbedOutAtLoad[0]));
  SettleList(false);
  return CDbEnum::FixDefault();
}
