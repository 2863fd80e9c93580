/*
 * Keeps the width of a fill band within the sheet and lets it be edited only while its bin has a
 * fill colour. FixDefault builds the range, FixAccess opens or closes it by the fill setting, and
 * FixCurrent reacts to later changes. MakeXml clamps the value once more on its way to the device.
 * The two static helpers take the range and a sheet key as parameters, so other edge settings can
 * share them.
 */
#include "db/id/db_id_imageedgetop.h"

#include "db/id/rule/db_rule.h"

using namespace dbrule;

bool CIMAGEEDGETOP::IsFilled(int a_iBin) {
  int fill = Read(DB_ID_IMAGEEDGEFILL, a_iBin);
  return fill == DB_ID_IMAGEEDGEFILL_ENUM_WHITE || fill == DB_ID_IMAGEEDGEFILL_ENUM_BLACK;
}

// A width reaches at most across the sheet: from the band's default minimum
// to the scanner's sheet maximum.
EOSSTS CIMAGEEDGETOP::EdgeDefault(CDbRange* a_pdbrange, const char* a_szSheetKey, bool a_blHeight) {
  CDatabase* db = Db();
  if (db->FixAccessEdgeFill(a_pdbrange) == DB_ACCESS_UNDEFINED) return OS_STS_SUCCESS;
  int min = a_pdbrange->GetDefaultMin();
  a_pdbrange->SetDefault(min, min, (int)db->ConfigRangeGetMax(a_szSheetKey, DB_CONFIG_TARGET_SCANNER),
                         a_pdbrange->GetDefaultStep());
  a_pdbrange->FixDefaultReset();
  if (a_blHeight) db->FixRangeFromPhysicalHeightAdjust(a_pdbrange, false);
  // The qualified call runs the base version; a virtual call would come back to FixDefault of this
  // class and recurse without end.
  return a_pdbrange->CDbRange::FixDefault();
}

// The device receives a width no larger than the sheet of the unit that
// scans.
void CIMAGEEDGETOP::EdgeMakeXml(CDbRange* a_pdbrange, long a_lValue, unsigned int a_edbdevicedata,
                                const char* a_szSheetKey) {
  CDatabase* db = Db();
  EDBCONFIGTARGET unit = db->NeedScanFromFlatbed(false) ? DB_CONFIG_TARGET_FLATBED : DB_CONFIG_TARGET_ADF;
  long limit = db->ConfigRangeGetMax(a_szSheetKey, unit);
  // With a limit of 2000, a width of 2500 goes out as 2000 while the stored setting keeps its
  // value.
  a_pdbrange->CDbRange::MakeXml(a_lValue < limit ? a_lValue : limit, a_edbdevicedata);
}

EOSSTS CIMAGEEDGETOP::FixAccess() {
  SetAccess(IsFilled(GetBin()) ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS CIMAGEEDGETOP::FixCurrent() {
  if (WasModified())
    Db()->FixRangeFromPhysicalHeightAdjust(this, true);
  else if (Changed(DB_ID_IMAGEEDGEFILL) || Changed(DB_ID_IMAGEEDGEFILLALLSIDES))
    FixAccess();
  else if (Changed(DB_ID_PHYSICALHEIGHTADJUST))
    Db()->FixRangeFromPhysicalHeightAdjust(this, false);
  return OS_STS_SUCCESS;
}

EOSSTS CIMAGEEDGETOP::FixDefault() { return EdgeDefault(this, "sheetheight", true); }

void CIMAGEEDGETOP::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  EdgeMakeXml(this, a_lValue, a_edbdevicedata, "sheetheight");
}
