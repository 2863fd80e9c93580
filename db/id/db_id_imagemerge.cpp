/*
 * Decides whether merging is offered, editable and sent to the device. FixDefault takes the list
 * from the configuration or marks the setting undefined, which FixAccess then leaves alone.
 * FixCurrent judges the access again when a setting that MergeIsDisabled depends on has changed.
 * MakeXml replaces only the value being written, so the user's choice survives a preview or a
 * disabled spell.
 */
#include "db/id/db_id_imagemerge.h"

#include "db/id/rule/db_rule.h"

namespace {

CDbDatum* Machine(EDBID a_edbid) { return CDbDatum::DbDatumFind(0, a_edbid, DB_BIN_MACHINE); }

// A setting that is missing or not read-write counts as not having the value, so a disabled
// setting cannot block merging.
bool ReadWriteWith(EDBID a_edbid, int a_iValue) {
  CDbDatum* datum = Machine(a_edbid);
  return datum && datum->GetAccess() == DB_ACCESS_READWRITE && datum->GetCurrentLong() == a_iValue;
}

// This is not the negation of ReadWriteWith: both return false for a setting that is missing or
// locked.
bool ReadWriteWithout(EDBID a_edbid, int a_iValue) {
  CDbDatum* datum = Machine(a_edbid);
  return datum && datum->GetAccess() == DB_ACCESS_READWRITE && datum->GetCurrentLong() != a_iValue;
}

// Looser than ReadWriteWithout: a disabled or read-only setting still counts here, and only a
// missing or undefined one does not.
bool SupportedWithout(CDbDatum* a_pdbdatum, int a_iValue) {
  return a_pdbdatum && a_pdbdatum->GetAccess() != DB_ACCESS_UNDEFINED && a_pdbdatum->GetCurrentLong() != a_iValue;
}

bool CameraOnInLaterWindow() {
  // Window 0 is left out because OneKindOnBothSides judges it. The inner loop relies on the camera
  // bins being numbered in one run.
  for (int w = 1; w < CDbDatum::GetWindowCount(); w++)
    for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++)
      if (dbrule::CameraOn(w, bin)) return true;
  return false;
}

// Merging takes exactly one image kind, the same on both sides, and both
// colour images alike in grey or not.
bool OneKindOnBothSides() {
  bool cf = dbrule::CameraOn(0, DB_BIN_COLOR_FRONT), cr = dbrule::CameraOn(0, DB_BIN_COLOR_REAR);
  bool bf = dbrule::CameraOn(0, DB_BIN_BITONAL_FRONT), br = dbrule::CameraOn(0, DB_BIN_BITONAL_REAR);
  // Once front and rear agree for each kind, cr != br means that exactly one kind is on. Both
  // colour cameras on and both bitonal ones off passes; all four on, or none, fails.
  return cf == cr && bf == br && cr != br &&
         dbrule::IsGrayOutput(DB_BIN_COLOR_FRONT) == dbrule::IsGrayOutput(DB_BIN_COLOR_REAR);
}

bool AutoColorOn() {
  for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++)
    if (SupportedWithout(CDbDatum::DbDatumFind(0, DB_ID_AUTOCOLORCONTENT, bin), DB_ID_AUTOCOLORCONTENT_ENUM_NONE))
      return true;
  return false;
}

bool MergeIsDisabled() {
  CDbDatum* sleeve = Machine(DB_ID_SLEEVEDOCUMENT);
  int sleeveValue = dbrule::Read(sleeve);
  // One true condition is enough to disable merging. Among the sleeve values, both none and folded
  // leave it possible.
  return SupportedWithout(Machine(DB_ID_INPUTDOCUMENT), DB_ID_INPUTDOCUMENT_ENUM_TWOSIDED) ||
         (sleeve && sleeve->GetAccess() == DB_ACCESS_READWRITE && sleeveValue != DB_ID_SLEEVEDOCUMENT_ENUM_NONE &&
          sleeveValue != DB_ID_SLEEVEDOCUMENT_ENUM_FOLDED) ||
         dbrule::Read(Machine(DB_ID_SIDESDIFFERENT)) == DB_ID_SIDESDIFFERENT_ENUM_TRUE ||
         dbrule::Read(Machine(DB_ID_PAPERSOURCE)) == DB_ID_PAPERSOURCE_ENUM_FLATBED ||
         ReadWriteWith(DB_ID_SLEEVEMULTIDOCLOCATE, DB_ID_SLEEVEMULTIDOCLOCATE_ENUM_ON) ||
         ReadWriteWith(DB_ID_FLATBEDMULTIDOCLOCATE, DB_ID_FLATBEDMULTIDOCLOCATE_ENUM_ON) ||
         ReadWriteWithout(DB_ID_SPLITDOCUMENTCOUNT, DB_ID_SPLITDOCUMENTCOUNT_ENUM_NONE) || CameraOnInLaterWindow() ||
         !OneKindOnBothSides() || AutoColorOn() ||
         SupportedWithout(Machine(DB_ID_TOGGLEPATCH), DB_ID_TOGGLEPATCH_ENUM_NONE);
}

// Runs the rule of another setting ahead of its turn. The container type is tested first because
// the static cast to CDbEnum is unchecked.
void RunFixCurrent(EDBID a_edbid) {
  CDbDatum* datum = Machine(a_edbid);
  if (datum && datum->GetAccess() != DB_ACCESS_UNDEFINED && datum->GetContainerType() == DB_CONTAINERTYPE_ENUM)
    static_cast<CDbEnum*>(datum)->FixCurrent();
}

}  // namespace

EOSSTS CIMAGEMERGE::FixDefault() {
  CDatabase* database = dbrule::Db();
  bool listed = dbrule::ConfigEnumGetFirstExists("imagemerge");
  if (!dbrule::HasKey("duplex")) {
    // Without the duplex key merging is undefined, whatever the configuration lists. With the key
    // but no configured entry, the default list stays as it was.
    SetAccess(DB_ACCESS_UNDEFINED);
  } else if (listed) {
    database->BuildOrderedListFromDbConfig(this, DB_ID_IMAGEMERGE_ENUM_NONE, 6, "imagemerge",
                                           DB_CONFIG_TARGET_SCANNER);
    if (GetDefaultItemCount() == 0) SetAccess(DB_ACCESS_UNDEFINED);
  }
  return CDbEnum::FixDefault();
}

EOSSTS CIMAGEMERGE::FixAccess() {
  if (GetAccess() == DB_ACCESS_UNDEFINED) return OS_STS_SUCCESS;
  SetAccess(MergeIsDisabled() ? DB_ACCESS_READWRITEDISABLED : DB_ACCESS_READWRITE);
  return OS_STS_SUCCESS;
}

EOSSTS CIMAGEMERGE::FixCurrent() {
  CDbDatum* modified = CDbDatum::GetModified();
  if (!modified) return OS_STS_SUCCESS;
  switch (modified->GetId()) {
    case DB_ID_SLEEVEDOCUMENT:
      // The settings that follow the sleeve must have moved before merging
      // is judged.
      RunFixCurrent(DB_ID_INPUTDOCUMENT);
      RunFixCurrent(DB_ID_SLEEVEMULTIDOCLOCATE);
      RunFixCurrent(DB_ID_SPLITDOCUMENTCOUNT);
      return FixAccess();
    case DB_ID_AUTOCOLORCONTENT:
    case DB_ID_CAMERAENABLE:
    case DB_ID_FLATBEDMULTIDOCLOCATE:
    case DB_ID_INPUTDOCUMENT:
    case DB_ID_PAPERSOURCE:
    case DB_ID_SIDESDIFFERENT:
    case DB_ID_SLEEVEMULTIDOCLOCATE:
    case DB_ID_SPLITDOCUMENTCOUNT:
    case DB_ID_TOGGLEPATCH:
    case DB_ID_WINDOWBIN: return FixAccess();
    default: return OS_STS_SUCCESS;
  }
}

void CIMAGEMERGE::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  if (dbrule::Preview() || GetAccess() != DB_ACCESS_READWRITE) a_lValue = DB_ID_IMAGEMERGE_ENUM_NONE;
  CDbEnum::MakeXml(a_lValue, a_edbdevicedata);
}
